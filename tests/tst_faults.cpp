// SPDX-FileCopyrightText: The Pellory developers
// SPDX-License-Identifier: Apache-2.0

// What the library makes of servers and networks that fail, refuse, move and lie, and what the
// error log says of it.
#include "base/lasterror.h"
#include "hqutil.h"
#include "net/timelimits.h"
#include "openfiles.h"
#include "stoptoken.h"
#include "streamcontent.h"
#include "testmain.h"
#include "testserver.h"

#include <QThreadPool>

namespace {

constexpr int kSmall = 100'000;
constexpr int kMedium = 3'000'000;
constexpr int kLarge = 40 * 1024 * 1024 + 1;
constexpr int kUnknown = 64 * 1024 * 1024 + 1; // too long to find out its size by reading

HQHANDLE openSource(const QByteArray &address)
{
    return hqOSCreateFile(address.constData(), HQ_ACCESS_READ, HQ_SHARE_READ, nullptr,
                          HQ_OPEN_EXISTING, HQ_ATTRIBUTE_NORMAL, nullptr);
}

// Nor is a file without a name still there.
bool isUntouched(const QTemporaryDir &folder)
{
    QThreadPool::globalInstance()->waitForDone(); // which closes large ones
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
    return QDir(folder.path()).isEmpty(all) && openFilesIn(folder.path()).isEmpty();
}

// What is done to an object of its own.
enum What { S3Read, S3Copy, WebRead, WebCopy };

struct Case
{
    const char *name;
    What what;
    int size;
    const char *commands; // to the server, JSON in single quotes; "fault" if they do not say
    uint error = 0;       // 0: done, with the content of `version`
    int version = 0;
    int requests = 0;     // 0: any number
    bool isShort = false; // with short time limits
};

#define EVER "'times':0"
#define HALF_HEAD "'raw':'HTTP/1.1 200 OK\\r\\nContent-Le'"
#define BY(kind) "{'op':'set','validator':'" kind "'}"

constexpr Case kCases[] = {
    {"reset", S3Read, kSmall, "[{'reset':true},{'method':'GET','reset':true}]"},
    {"cut often", S3Read, kMedium, "[{'method':'GET','cut':200000,'times':9}]"},
    {"time-out", S3Read, kSmall, "[{'method':'GET','status':400,'code':'RequestTimeout'}]"},
    {"head refused", S3Read, kSmall, "[{'method':'HEAD','status':403," EVER "}]"},
    {"given up after six", S3Read, kSmall, "[{'status':503," EVER "}]", 12152, 0, 6},
    {"never without reason", S3Read, kSmall, "[{'status':400,'code':'InvalidRequest'," EVER "}]",
     12152, 0, 2},
    {"lies about the size", S3Read, kSmall, "[{'method':'GET','lengthDelta':5," EVER "}]", 12152},
    {"silent", S3Read, kSmall, "[{'delay':60000," EVER "}]", 12002, 0, 0, true},
    {"drips", WebRead, kSmall, "[{'rate':1," EVER "}]", 12002, 0, 0, true},
    {"of unknown size", WebRead, kUnknown, "[{'unsized':'chunked'}]", 0, 0, 1},

    // Answers that are none.
    {"half a head", S3Read, kSmall, "[{" HALF_HEAD "," EVER "}]", 12030, 0, 6},
    {"endless head", WebRead, kSmall,
     "[{'raw':'HTTP/1.1 200 OK\\r\\n','endless':'X-Y: z\\r\\n'," EVER "}]", 12152},
    {"endless refusal", WebRead, kSmall,
     "[{'raw':'HTTP/1.1 403 No\\r\\n\\r\\n<Error><Code>Tired</Code>','endless':'<a/>'}]", 5, 0, 1},

    // Versions.
    {"tag", S3Read, kMedium, "[{'method':'GET','cut':-1},{'method':'GET','change':true}]", 1006},
    {"date", WebCopy, kMedium, "[" BY("date") ",{'cut':-1},{'change':true}]", 1006},
    {"date lies", WebRead, kMedium, "[" BY("date") ",{'cut':-1},{'otherVersion':true}]", 1006},
    {"date too new", WebRead, kMedium, "[" BY("young") ",{'cut':-1}]", 12030},
    {"none", WebRead, kMedium, "[" BY("none") ",{'cut':-1}]", 12030},
    {"none, copy", WebCopy, kMedium, "[" BY("none") ",{'cut':-1},{'change':true}]", 0, 1},
    {"parts", S3Copy, kLarge, "[{'method':'GET','skip':2,'change':true}]", 1006},
    {"parts lie", S3Copy, kLarge, "[{'method':'GET','skip':2,'otherVersion':true}]", 1006},

    // Copies.
    {"chaos", S3Copy, kLarge,
     "[{'op':'chaos','seed':1,'effects':"
     "[[0.025,{'status':503}],[0.025,{'reset':true}],[0.05,{'cut':-1}]]}]"},
    {"empty", S3Copy, 0, "[]"},
    {"other place", S3Copy, kLarge, "[{'method':'GET','skip':1,'wrongRange':true}]", 12152},
    {"waits as told", S3Read, kSmall,
     "[{'method':'GET','status':503,'headers':{'Retry-After':'5'}," EVER "}]", 12152, 0, 2, true},
    {"waits until then", S3Read, kSmall,
     "[{'status':503,'headers':{'Retry-After':'Fri, 01 Jan 2100 00:00:00 GMT'}," EVER "}]", 12152,
     0, 1, true},
    {"long busy", S3Copy, kSmall, "[{'status':503,'times':8},{'method':'GET','cut':-1}]"},
    {"one at once", S3Copy, kLarge, "[{'op':'set','atOnce':1,'latency':20,'rate':100000000}]"},
    {"away", S3Copy, kLarge, "[{'op':'away','ms':500}]"},

    // What is learned of the clock stays.
    {"skewed clock", S3Read, kSmall, "[{'op':'set','skew':7200}]"},
};

} // namespace

class FaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void regions();
    void cases();
    void positions();
    void redirectsTakeNoCredentials();
    void secretsNeedTls();
    void log();

private:
    QByteArray webAddress(const QByteArray &rest) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_server.port()) + rest;
    }
    QByteArray address(const Case &row, const QByteArray &bucket) const
    {
        const bool isS3 = row.what == S3Read || row.what == S3Copy;
        return webAddress("\\" + bucket + "\\o")
            .replace("http://", isS3 ? "s3://AK:SK@" : "http://");
    }
    QString configuration() const
    {
        char directory[HQ_CONFIG_DIR_SIZE] = {};
        return hqOSGetConfigDir(directory, 0) ? directory : "none";
    }

    TestServer m_server{"fault_server.py"};
};

namespace {

bool call(const QByteArray &kind, const QByteArray &address, const QByteArray &target)
{
    const auto goOn = [](void *, const char *, unsigned int) { return 0; };
    if (kind == "copy")
        return hqOSCopyFile(address, target, 1) != 0;
    if (kind == "list")
        return hqOSRecurseDirectory(nullptr, address, goOn, HQ_WALK_ONE_LEVEL) != 0;
    return hqOSCloseFile(openSource(address)) != 0;
}

// The lines since the last call, without date, time and thread.
QByteArray taken()
{
    QFile file(qEnvironmentVariable("XDG_STATE_HOME") + "/Corvane/Pellory/test.log");
    QByteArray lines;
    for (file.open(QIODevice::ReadOnly); !file.atEnd();)
        lines += file.readLine().mid(24).split(' ').mid(1).join(' ');
    file.remove();
    return lines;
}

// Whether the call succeeded, and with the right bytes.
bool copy(const Case &row, const QByteArray &source)
{
    const QTemporaryDir target;
    const QString path = target.filePath("copy");
    if (!hqOSCopyFile(source.constData(), path.toUtf8().constData(), 1))
        return !isUntouched(target) && hq::fail(hq::Error::FileExists);
    return contentOf(path) == TestServer::content(1000 * row.version, row.size) ||
           hq::fail(hq::Error::FileExists);
}

// In pieces, up to the end.
bool read(const Case &row, const QByteArray &source)
{
    const HQHANDLE file = openSource(source);
    int64_t size = row.size;
    if (file == HQ_INVALID_HANDLE || !hqOSGetFileSizeEx(file, &size))
        return false;
    QByteArray content(2 * row.size, '\0');
    int total = 0;
    bool isRead = true;
    for (std::uint32_t part = 1; isRead && part > 0 && total <= row.size; total += int(part))
        isRead = hqOSReadFile(file, content.data() + total, row.size / 4, &part, nullptr);
    const hq::LastErrorKeeper keeper;
    hqOSCloseFile(file);
    content.truncate(total);
    const bool isSized = size == row.size || (size == -1 && row.size == kUnknown);
    return isRead && ((isSized && content == TestServer::content(0, row.size)) ||
                      hq::fail(hq::Error::FileExists));
}

} // namespace

void FaultsTest::initTestCase()
{
    ErrLogSetFileName("test");
    QVERIFY2(m_server.start(), m_server.error());
    m_server.command(
        "bucket", {{"bucket", "media"}, {"count", 1}, {"objects", QJsonObject{{"clip", kSmall}}}});
    qputenv("https_proxy", webAddress(""));
}

void FaultsTest::init()
{
    m_server.command("calm");
    m_server.requests();
}

// A bucket's region stands in its entry file, or the first refusal names it in its head or body.
void FaultsTest::regions()
{
    const std::tuple<QString, QByteArray, QByteArray, int> rows[] = {
        {"kept", "AWSSecretKey=SK\r\nAWSRegion=eu-north-1\r\n", "[]", 1},
        {"head", "", "[]", 2},
        {"body", "", "[{'status':307,'body':'<Error><Region>eu-north-1</Region></Error>'}]", 2}};
    for (const auto &[bucket, entry, commands, sent] : rows) {
        m_server.command("bucket", {{"bucket", bucket}, {"region", "eu-north-1"}});
        QVERIFY(fill(configuration() + bucket + ".csv", entry) && m_server.tell(commands, bucket));
        const QByteArray address = webAddress('/' + bucket.toUtf8());
        QVERIFY(call("list", QByteArray(address).replace("http://", "s3://AK:SK@"), ""));
        QCOMPARE(m_server.requests().size(), sent);
    }
}

void FaultsTest::cases()
{
    const hq::TimeLimits usual = hq::timeLimits();
    const auto brief = std::chrono::milliseconds(1000);
    int number = 0;
    for (const Case &row : kCases) {
        // Its own, since requests of the row before can still come in.
        const QString bucket = QString("row%1-").arg(++number);
        init();
        m_server.command("bucket", {{"bucket", bucket}, {"objects", QJsonObject{{"o", row.size}}}});
        QVERIFY2(m_server.tell(row.commands, bucket), m_server.error());
        if (row.isShort)
            hq::timeLimits() = {brief, brief * 3 / 5, brief / 2, brief / 2, brief, brief};
        const QByteArray source = address(row, bucket.toUtf8());
        hq::fail(hq::Error::FileExists); // which no row ends with
        const bool isCopy = row.what == S3Copy || row.what == WebCopy;
        const uint error = errorOf(isCopy ? copy(row, source) : read(row, source));
        hq::timeLimits() = usual;
        const QJsonArray all = m_server.requests();
        const int sent = std::count_if(all.begin(), all.end(), [&](const QJsonValue &request) {
            return request["path"].toString().contains(bucket);
        });
        QVERIFY2(error == row.error && (row.requests == 0 || sent == row.requests),
                 row.name + QString(": error %1, %2 requests").arg(error).arg(sent).toUtf8());
    }
}

void FaultsTest::positions()
{
    QByteArray content(100, '\0');
    std::uint32_t read = 1;
    for (const char *commands : {"[]", "[{'times':0,'unsized':'chunked'}]"}) {
        QVERIFY(m_server.tell(commands, "clip"));
        const HQHANDLE file = openSource(webAddress("/media/clip"));
        for (const int64_t position : {int64_t(kSmall), INT64_MAX}) {
            QVERIFY(hqOSSeek(file, position));
            QVERIFY(hqOSReadFile(file, content.data(), 100, &read, nullptr));
            QCOMPARE(read, 0u);
        }
        QVERIFY(hqOSSeek(file, 500) && hqOSReadFile(file, content.data(), 100, &read, nullptr));
        QCOMPARE(content, TestServer::content(500, 100));
        hqOSCloseFile(file);
    }
}

void FaultsTest::redirectsTakeNoCredentials()
{
    const QString target = QString("http://localhost:%1/media/key-000000").arg(m_server.port());
    m_server.command("fault", {{"status", 302}, {"headers", QJsonObject{{"Location", target}}}});
    QVERIFY(call("open", webAddress("/media/clip").replace("//", "//user:word@"), ""));
    const QJsonArray sent = m_server.requests();
    QVERIFY(sent.size() == 2 && sent[0].toObject().contains("authorization"));
    QVERIFY(!sent[1].toObject().contains("authorization"));
}

// A token's server without TLS is none that secrets are sent to.
void FaultsTest::secretsNeedTls()
{
    QVERIFY(fill(configuration() + "repository.example.org.json",
                 R"({"client_id": "id", "client_secret": "word"})"));
    hqCFGValueString(-1, "Tidewell\\OAuth2\\repository.example.org", "oauth2server",
                     "http://login.example.org", nullptr, 1);
    QVERIFY(hqCFGSave(-1, 0, 0));
    QCOMPARE(openSource("https://repository.example.org/"), HQ_INVALID_HANDLE);
    QCOMPARE(hqOSGetLastError(), 50u);
}

// The call, its address, its target, commands to the server; then the line. "%" is the test's
// folder, "#" the server's port, "$" an address's beginning.
void FaultsTest::log()
{
    const QTemporaryDir folder;
    const QJsonObject objects{{"large", kLarge}};
    m_server.command("bucket", {{"bucket", "b"}, {"count", 1500}, {"objects", objects}});
    taken();
    const QByteArray table = R"(
open|%/none/a|||<%/none/a>, error 3 (path missing)
open|%|||<%>, error 5 (denied), it is a folder
open| s3://AK:SK@h.org/b|||< s3://AK:***@h.org/b>, error 3 (path missing), the address begins with a blank
open|s3://AK:SK|||<s3://AK:***>, error 123 (malformed or too long name), the address has no "@" behind its secret
open|$SK@127.0.0.1:#/no/k|||<$***@127.0.0.1:#/no/k>, error 3 (path missing), HTTP status 404, server: NoSuchBucket (As told)
open|$SK@127.0.0.1:#/b/k|||<$***@127.0.0.1:#/b/k>, error 2 (missing), HTTP status 404, server: NoSuchKey (As told)
open|$SK@127.0.0.1:#/b/k1||[{"contains":"k1","times":2,"status":403,"code":"SignatureDoesNotMatch"}]|<$***@127.0.0.1:#/b/k1>, error 5 (denied), HTTP status 403, server: SignatureDoesNotMatch (As told), the secret does not belong to the key
open|http://ann:Secret+1@127.0.0.1:#/b/k2?v=1||[{"contains":"k2","status":403,"body":"{\"message\":\"Not Secret+1, token=x\"}"}]|<http://***@127.0.0.1:#/b/k2?v=***>, error 5 (denied), HTTP status 403, server: Not ***, token=***
list|$SK@127.0.0.1:#/b||[{"contains":"continuation","status":403}]|Listing of <$***@127.0.0.1:#/b> broke off after 1000 entries, error 5 (denied), HTTP status 403, server: AccessDenied (As told)
copy|$SK@127.0.0.1:#/b/key-000001|%/none/x||<$***@127.0.0.1:#/b/key-000001> to <%/none/x>, error 3 (path missing), the destination's folder is missing
copy|$SK@127.0.0.1:#/b/large|%/x|[{"method":"GET","contains":"large","skip":2,"status":403}]|<$***@127.0.0.1:#/b/large> to <%/x>, error 5 (denied), HTTP status 403, server: AccessDenied (As told)
open|http://127.0.0.1:#/b/k3||[{"op":"set","skew":360},{"contains":"k3","status":403}]|<http://127.0.0.1:#/b/k3>, error 5 (denied), HTTP status 403, server: AccessDenied (As told), the clock of this computer is 6 minutes behind the server's
open|$SK@127.0.0.1:#/b/k4||[{"contains":"k4","times":0,"status":301,"headers":{"x-amz-bucket-region":"eu-north-1"}}]|<$***@127.0.0.1:#/b/k4>, error 12152 (answer not understood), HTTP status 301, server: Error (As told), the bucket is in region eu-north-1
open|$SK@127.0.0.1:#/b/k5||[{"contains":"k5","times":0,"status":301,"headers":{"x-amz-bucket-region":"x, token=S"}}]|<$***@127.0.0.1:#/b/k5>, error 12152 (answer not understood), HTTP status 301, server: Error (As told)
open|https://x.example.org/||[{"contains":"x.example","status":407}]|<https://x.example.org/>, error 5 (denied), HTTP status 407, the proxy wants a user name and a password)";
    const QByteArray port = QByteArray::number(m_server.port());
    for (QByteArray line : QByteArray(table).mid(1).split('\n')) {
        line.replace('%', folder.path().toUtf8()).replace('#', port).replace('$', "s3://AK:");
        const QByteArrayList row = line.split('|');
        init();
        QVERIFY2(m_server.tell(row[3]), m_server.error());
        QVERIFY2(!call(row[0], row[1], row[2]), line);
        const QByteArray start = row[4].startsWith('<') ? "Unable to " + row[0] + ' ' : "";
        QCOMPARE(taken(), "ERROR: " + start + row[4] + '\n');
    }
    // Questions, and what was cancelled.
    const QByteArray missing = "s3://AK:SK@127.0.0.1:" + port + "/b/missing";
    QVERIFY(!hqOSFileExists(missing) && !hqOSFileIsDir(missing));
    const hq::StopToken token;
    const hq::ScopedStopToken scope(token);
    token.stop();
    for (const char *kind : {"open", "list", "copy"})
        QVERIFY2(!call(kind, missing, folder.filePath("x").toUtf8()), kind);
    QCOMPARE(taken(), QByteArray());
}

PELLORY_TEST_MAIN(FaultsTest, QCoreApplication)
#include "tst_faults.moc"
