// SPDX-FileCopyrightText: The Pellory developers
// SPDX-License-Identifier: Apache-2.0

// What the library makes of servers and networks that fail, refuse, move and lie, and what the
// error log says of it.
#include "base/lasterror.h"
#include "net/timelimits.h"
#include "openfiles.h"
#include "stoptoken.h"
#include "streamcontent.h"
#include "testserver.h"

#include <atomic>
#include <curl/curl.h>

#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>

// `g_ahead` is how many seconds this process's clocks are ahead.
static std::atomic<int> g_refusedOption{-1}, g_ahead{0};

// These two stand before libcurl's and the system's own.
#undef curl_easy_setopt
CURLcode curl_easy_setopt(CURL *easy, CURLoption option, ...)
{
    static const auto next = reinterpret_cast<CURLcode (*)(CURL *, CURLoption, ...)>(
        QLibrary::resolve("curl", 4, "curl_easy_setopt"));
    va_list values;
    va_start(values, option);
    void *value = va_arg(values, void *);
    va_end(values);
    return option == g_refusedOption ? CURLE_UNKNOWN_OPTION : next(easy, option, value);
}
int clock_gettime(clockid_t clock, timespec *time) noexcept
{
    const long result = ::syscall(SYS_clock_gettime, clock, time);
    time->tv_sec += g_ahead;
    return int(result);
}
#endif

namespace {

constexpr int kSmall = 100'000;
constexpr int kLarge = 40 * 1024 * 1024 + 1;
constexpr int kUnknown = 64 * 1024 * 1024 + 1; // too long to find out its size by reading
const std::map<QByteArray, int> kSizes{
    {"0", 0}, {"S", kSmall}, {"M", 3'000'000}, {"L", kLarge}, {"U", kUnknown}};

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

// Name, what is done with an object of its own (where it is "short", with short time limits), the
// object's size, the error (0: done, with the content of the version), the version, the number of
// requests (0: any); commands to the server.
const char kCases[] = R"(
reset|s3 read|S|0|0|0|[{'reset':true},{'method':'GET','reset':true}]
cut often|s3 read|M|0|0|0|[{'method':'GET','cut':200000,'times':9}]
time-out|s3 read|S|0|0|0|[{'method':'GET','status':400,'code':'RequestTimeout'}]
head refused|s3 read|S|0|0|0|[{'method':'HEAD','status':403,'times':0}]
given up after six|s3 read|S|12152|0|6|[{'status':503,'times':0}]
never without reason|s3 read|S|12152|0|2|[{'status':400,'code':'InvalidRequest','times':0}]
lies about the size|s3 read|S|12152|0|0|[{'method':'GET','lengthDelta':5,'times':0}]
silent|s3 read short|S|12002|0|0|[{'delay':60000,'times':0}]
silent, list|s3 list short|S|12002|0|0|[{'delay':60000,'times':0}]
drips|web read short|S|12002|0|0|[{'rate':1,'times':0}]
of unknown size|web read|U|0|0|1|[{'chunked':true}]
half a head|s3 read|S|12030|0|6|[{'raw':'HTTP/1.1 200 OK\r\nContent-Le','times':0}]
endless head|web read|S|12152|0|0|[{'raw':'HTTP/1.1 200 OK\r\n','endless':'X-Y: z\r\n','times':0}]
endless refusal|web read|S|5|0|1|[{'raw':'HTTP/1.1 403 No\r\n\r\n<Error><Code>Tired</Code>','endless':'<a/>'}]
tag|s3 read|M|1006|0|0|[{'method':'GET','cut':-1},{'method':'GET','change':true}]
date|web copy|M|1006|0|0|[{'op':'set','validator':'date'},{'cut':-1},{'change':true}]
date lies|web read|M|1006|0|0|[{'op':'set','validator':'date'},{'cut':-1},{'otherVersion':true}]
date too new|web read|M|12030|0|0|[{'op':'set','validator':'young'},{'cut':-1}]
none|web read|M|12030|0|0|[{'op':'set','validator':'none'},{'cut':-1}]
none, moved|web read|M|12030|0|0|[{'op':'set','validator':'none'},{'status':302,'headers':{'Location':'o','ETag':'x'}},{'cut':-1}]
none, copy|web copy|M|0|1|0|[{'op':'set','validator':'none'},{'cut':-1},{'change':true}]
parts|s3 copy|L|1006|0|0|[{'method':'GET','skip':2,'change':true}]
parts lie|s3 copy|L|1006|0|0|[{'method':'GET','skip':2,'otherVersion':true}]
chaos|s3 copy|L|0|0|0|[{'op':'chaos','seed':1,'effects':[[0.025,{'status':503}],[0.025,{'reset':true}],[0.05,{'cut':-1}]]}]
empty|s3 copy|0|0|0|0|[]
other place|s3 copy|L|12152|0|0|[{'method':'GET','skip':1,'wrongRange':true}]
waits as told|s3 read short|S|12152|0|2|[{'method':'GET','status':503,'headers':{'Retry-After':'5'},'times':0}]
waits until then|s3 read short|S|12152|0|1|[{'status':503,'headers':{'Retry-After':'Fri, 01 Jan 2100 00:00:00 GMT'},'times':0}]
long busy|s3 copy|S|0|0|0|[{'status':503,'times':8},{'method':'GET','cut':-1}]
one at once|s3 copy|L|0|0|0|[{'op':'set','atOnce':1,'latency':20,'rate':100000000}]
away|s3 copy|L|0|0|0|[{'op':'away','ms':500}]
skewed clock|s3 read|S|0|0|0|[{'op':'set','skew':7200}])";

bool call(const QByteArray &kind, const QByteArray &address, const QByteArray &target)
{
    const auto goOn = [](void *, const char *, unsigned int) { return 0; };
    if (kind == "copy")
        return hqOSCopyFile(address, target, 0) != 0;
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
bool copy(int size, int version, const QByteArray &source)
{
    const QTemporaryDir target;
    const QString path = target.filePath("copy");
    if (!hqOSCopyFile(source.constData(), path.toUtf8().constData(), 1))
        return !isUntouched(target) && hq::fail(hq::Error::FileExists);
    return contentOf(path) == TestServer::content(1000 * version, size) ||
           hq::fail(hq::Error::FileExists);
}

// In pieces, up to the end.
bool read(int size, const QByteArray &source)
{
    const HQHANDLE file = openSource(source);
    int64_t told = 0;
    if (file == HQ_INVALID_HANDLE || !hqOSGetFileSizeEx(file, &told))
        return false;
    QByteArray content(2 * size, '\0');
    int total = 0;
    bool isRead = true;
    for (std::uint32_t part = 1; isRead && part > 0 && total <= size; total += int(part))
        isRead = hqOSReadFile(file, content.data() + total, size / 4, &part, nullptr);
    const hq::LastErrorKeeper keeper;
    hqOSCloseFile(file);
    content.truncate(total);
    const bool isSized = told == (size == kUnknown ? -1 : size);
    return isRead && ((isSized && content == TestServer::content(0, size)) ||
                      hq::fail(hq::Error::FileExists));
}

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
    void refusedWays();
    void log();

private:
    QByteArray webAddress(const QByteArray &rest) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_server.port()) + rest;
    }
    QByteArray s3Address(const QByteArray &rest) const
    {
        return webAddress(rest).replace("http://", "s3://AK:SK@");
    }
    QString configuration() const
    {
        char directory[HQ_CONFIG_DIR_SIZE] = {};
        return hqOSGetConfigDir(directory, 0) ? directory : "none";
    }

    TestServer m_server{"fault_server.py"};
};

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
        QVERIFY(call("list", s3Address('/' + bucket.toUtf8()), ""));
        const QJsonArray all = m_server.requests(); // over one connection
        QVERIFY(all.size() == sent && all.first()["connection"] == all.last()["connection"]);
    }
}

void FaultsTest::cases()
{
    const hq::TimeLimits usual = hq::timeLimits();
    const auto brief = std::chrono::milliseconds(1000);
    int number = 0;
    for (const QByteArray &line : QByteArray(kCases).mid(1).split('\n')) {
        const QByteArrayList row = line.split('|');
        const auto does = [&row](const char *what) { return row[1].contains(what); };
        const int size = kSizes.at(row[2]), version = row[4].toInt();
        // Its own, since requests of the row before can still come in.
        const QString bucket = QString("row%1-").arg(++number);
        init();
        m_server.command("bucket", {{"bucket", bucket}, {"objects", QJsonObject{{"o", size}}}});
        QVERIFY2(m_server.tell(row[6], bucket), m_server.error());
        if (does("short"))
            hq::timeLimits() = {brief, brief * 3 / 5, brief / 2, brief / 2, brief, brief};
        const QByteArray place = '\\' + bucket.toUtf8() + (does("list") ? "" : "\\o");
        const QByteArray source = does("s3") ? s3Address(place) : webAddress(place);
        hq::fail(hq::Error::FileExists); // which no row ends with
        QElapsedTimer clock;
        clock.start();
        const uint error = errorOf(does("copy")   ? copy(size, version, source)
                                   : does("list") ? call("list", source, "")
                                                  : read(size, source));
        QVERIFY2(row[5] != "6" || clock.elapsed() > 1000, line); // the server is left alone between
        hq::timeLimits() = usual;
        const QJsonArray all = m_server.requests();
        const int sent = std::count_if(all.begin(), all.end(), [&](const QJsonValue &request) {
            return request["path"].toString().contains(bucket);
        });
        QVERIFY2(error == row[3].toUInt() && (row[5] == "0" || sent == row[5].toInt()),
                 line + QString(": error %1, %2 requests").arg(error).arg(sent).toUtf8());
    }
}

void FaultsTest::positions()
{
    QByteArray content(100, '\0');
    std::uint32_t read = 1;
    // A read that was given up can be made anew, with all its patience.
    QVERIFY(m_server.tell("[{'method':'GET','status':503,'times':7}]", "clip"));
    const HQHANDLE busy = openSource(s3Address("/media/clip"));
    QVERIFY(!hqOSReadFile(busy, content.data(), 100, &read, nullptr));
    QVERIFY(hqOSReadFile(busy, content.data(), 100, &read, nullptr) && hqOSCloseFile(busy));
    QCOMPARE(content, TestServer::content(0, 100));
    for (const char *commands : {"[]", "[{'times':0,'chunked':true}]"}) {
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

// With a libcurl that takes one of these options for an unknown one, no transfer begins; and none
// over a connection that was idle for so long that it may be dead.
void FaultsTest::refusedWays()
{
#ifdef __linux__
    for (const int option :
         {CURLOPT_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS_STR, CURLOPT_UNRESTRICTED_AUTH,
          CURLOPT_SSL_VERIFYPEER, CURLOPT_SSL_VERIFYHOST, CURLOPT_SSLVERSION}) {
        g_refusedOption = option;
        QCOMPARE(openSource(webAddress("/media/clip")), HQ_INVALID_HANDLE);
        QCOMPARE(hqOSGetLastError(), 50u);
        QVERIFY(taken().contains(
            " cannot be told what a transfer must not do; 7.87 is the oldest that can\n"));
    }
    g_refusedOption = -1;
    QVERIFY(m_server.requests().isEmpty());
    for (const int idle : {0, 61}) {
        g_ahead = idle;
        QVERIFY(call("open", s3Address("/media/clip"), ""));
    }
    g_ahead = 0;
    const QJsonArray all = m_server.requests();
    QVERIFY(all.first()["connection"] != all.last()["connection"]);
#endif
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
open|s3://AK:SK@ho st/b|||<s3://AK:***>, error 123 (malformed or too long name), the address is not s3://KEY:SECRET@SITE/BUCKET/OBJECT
open|"http://h.org/x"|||<"http://h.org/x">, error 3 (path missing), the address does not begin with its scheme
open|ftp://h.org/x|||<ftp://h.org/x>, error 3 (path missing), network sources begin with s3://, https:// or http://
open|%/none |||<%/none >, error 2 (missing), the address ends with a blank
open|s3://AK:SK|||<s3://AK:***>, error 123 (malformed or too long name), the address has no "@" behind its secret
open|$SK@127.0.0.1:#/no/k|||<$***@127.0.0.1:#/no/k>, error 3 (path missing), HTTP status 404, server: NoSuchBucket (As told)
open|$SK@127.0.0.1:#/b/k|||<$***@127.0.0.1:#/b/k>, error 2 (missing), HTTP status 404, server: NoSuchKey (As told)
open|$SK@127.0.0.1:#/b/k1||[{"contains":"k1","times":2,"status":403,"code":"SignatureDoesNotMatch"}]|<$***@127.0.0.1:#/b/k1>, error 5 (denied), HTTP status 403, server: SignatureDoesNotMatch (As told), the secret does not belong to the key
open|http://ann:Secret+1@127.0.0.1:#/b/k2?v=1||[{"contains":"k2","status":403,"body":"{\"Code\":\"Odd\",\"message\":\"Not Secret+1, token=x\"}"}]|<http://***@127.0.0.1:#/b/k2?v=***>, error 5 (denied), HTTP status 403, server: Odd: Not ***, token=***
list|$SK@127.0.0.1:#/b||[{"contains":"continuation","status":403}]|Listing of <$***@127.0.0.1:#/b> broke off after 1000 entries, error 5 (denied), HTTP status 403, server: AccessDenied (As told)
open|$SK@127.0.0.1:#/b/k5||[{"contains":"k5","times":2,"status":403,"code":"InvalidAccessKeyId"}]|<$***@127.0.0.1:#/b/k5>, error 5 (denied), HTTP status 403, server: InvalidAccessKeyId (As told), the server does not know the key
copy|%/none|s3://A:S@h.org/b||<%/none> to <s3://A:***@h.org/b>, error 50 (not supported), copies go to local files only
copy|http://h.org/k|%||<http://h.org/k> to <%>, error 5 (denied), the destination is a folder
copy|$SK@127.0.0.1:#/b/key-000001|%/none/x||<$***@127.0.0.1:#/b/key-000001> to <%/none/x>, error 3 (path missing), the destination's folder is missing
copy|$SK@127.0.0.1:#/b/large|%/x|[{"method":"GET","contains":"large","skip":2,"status":403}]|<$***@127.0.0.1:#/b/large> to <%/x>, error 5 (denied), HTTP status 403, server: AccessDenied (As told)
open|http://127.0.0.1:#/b/k3||[{"op":"set","skew":360},{"contains":"k3","status":403}]|<http://127.0.0.1:#/b/k3>, error 5 (denied), HTTP status 403, server: AccessDenied (As told), the clock of this computer is 6 minutes behind the server's
open|$SK@127.0.0.1:#/b/k4||[{"contains":"k4","times":0,"status":301,"headers":{"x-amz-bucket-region":"eu-north-1"}}]|<$***@127.0.0.1:#/b/k4>, error 12152 (answer not understood), HTTP status 301, server: Error (As told), the bucket is in region eu-north-1
open|$SK@127.0.0.1:#/b/r1||[{"contains":"r1","times":0,"status":301,"headers":{"x-amz-bucket-region":"x, token=S"}}]|<$***@127.0.0.1:#/b/r1>, error 12152 (answer not understood), HTTP status 301, server: Error (As told)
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
    std::string words;
    for (std::uint32_t code = 1; code < 12200; ++code)
        if (hq::errorText(code).back() == ')')
            words += hq::errorText(code).substr(6) + ' ';
    QCOMPARE(
        QString::fromStdString(words),
        QString(
            R"(2 (missing) 3 (path missing) 4 (too many open files) 5 (denied) 6 (invalid handle) 8 (out of memory) 32 (in use) 33 (in use) 50 (not supported) 80 (exists) 87 (bad argument) 112 (disk full) 123 (malformed or too long name) 1006 (source changed) 1117 (disk error) 1223 (cancelled) 1392 (configuration store unreadable) 12002 (timed out) 12007 (name not resolved) 12029 (cannot connect) 12030 (connection lost) 12152 (answer not understood) 12157 (TLS failed) 12175 (certificate not trusted) )"));
}

PELLORY_TEST_MAIN(FaultsTest, QCoreApplication)
#include "tst_faults.moc"
