// SPDX-FileCopyrightText: The Pellory developers
// SPDX-License-Identifier: Apache-2.0
#include "access.h"
#include "hqutil.h"
#include "testmain.h"
#include "testserver.h"
#include "transfer.h"

#include <QJsonDocument>
#include <QLibrary>
#include <QProcess>

#include <atomic>
#include <cstdarg>
#include <curl/curl.h>

// What failed calls leave in the error log.
class LogTest : public QObject
{
    Q_OBJECT
private slots:
    void failures();
    void olderLibrary();
    void isNarrowed();
};

namespace {

bool call(const QByteArray &kind, const QByteArray &address, const QByteArray &target = {})
{
    const auto goOn = [](void *, const char *, unsigned int) { return 0; };
    if (kind == "copy")
        return hqOSCopyFile(address, target, 1) != 0;
    if (kind == "list")
        return hqOSRecurseDirectory(nullptr, address, goOn, HQ_WALK_ONE_LEVEL) != 0;
    return hqOSCloseFile(hqOSCreateFile(address, HQ_ACCESS_READ, HQ_SHARE_READ, nullptr,
                                        HQ_OPEN_EXISTING, 0, nullptr)) != 0;
}

// The lines since the last call, without date, time and thread.
QByteArray taken()
{
    QFile file(qEnvironmentVariable("XDG_STATE_HOME") + "/Corvane/Pellory/log.log");
    QByteArray lines;
    for (file.open(QIODevice::ReadOnly); !file.atEnd();)
        lines += file.readLine().mid(24).split(' ').mid(1).join(' ');
    file.remove();
    return lines;
}

std::atomic<int> refusedOption{-1};
constexpr char kOlder[] = "PELLORY_TEST_OLDER_LIBRARY";

template <typename Function>
Function *ofLibcurl(const char *name)
{
    return reinterpret_cast<Function *>(QLibrary::resolve("curl", 4, name));
}

} // namespace

// Stand before libcurl's own, which refuse nothing that is known here.
#undef curl_easy_setopt
CURLcode curl_easy_setopt(CURL *easy, CURLoption option, ...)
{
    static const auto next = ofLibcurl<CURLcode(CURL *, CURLoption, ...)>("curl_easy_setopt");
    std::va_list values;
    va_start(values, option);
    void *value = va_arg(values, void *);
    va_end(values);
    return option == refusedOption ? CURLE_UNKNOWN_OPTION : next(easy, option, value);
}

curl_version_info_data *curl_version_info(CURLversion age)
{
    static auto info = *ofLibcurl<decltype(curl_version_info)>("curl_version_info")(age);
    if (qEnvironmentVariableIsSet(kOlder))
        info.version_num = CURL_VERSION_BITS(7, 86, 0);
    return &info;
}

// The call, its address, its target, the server's fault; then the line. "%" is the test's folder,
// "#" the server's port, "$" an address's beginning, "~" a long name.
void LogTest::failures()
{
    TestServer server("fault_server.py");
    QVERIFY2(server.start(), server.error());
    const QJsonObject objects{{"large", 40'000'000}};
    server.command("bucket", {{"bucket", "b"}, {"count", 1500}, {"objects", objects}});
    const QTemporaryDir folder;
    QVERIFY(QFile(folder.filePath("here")).open(QIODevice::WriteOnly));
    const auto filled = [&](QByteArray text) {
        text.replace('%', folder.path().toUtf8()).replace('#', QByteArray::number(server.port()));
        return text.replace('$', "s3://AK:").replace('~', QByteArray(300, 'x'));
    };
    ErrLogSetFileName("log");
    const QByteArray table = R"(
open|%/none/a|||<%/none/a>, error 3 (path missing)
open|%|||<%>, error 5 (denied), it is a folder
open| s3://AK:SK@h.org/b|||< s3://AK:***@h.org/b>, error 3 (path missing), the address begins with a blank
open|s3://AK:SK|||<s3://AK:***>, error 123 (malformed or too long name), the address has no "@" behind its secret
open|$SK@127.0.0.1:#/no/k|||<$***@127.0.0.1:#/no/k>, error 3 (path missing), HTTP status 404, server: NoSuchBucket (As told)
open|$SK@127.0.0.1:#/b/k|||<$***@127.0.0.1:#/b/k>, error 2 (missing), HTTP status 404, server: NoSuchKey (As told)
open|$SK@127.0.0.1:#/b/k1||{"contains":"k1","times":2,"status":403,"code":"SignatureDoesNotMatch"}|<$***@127.0.0.1:#/b/k1>, error 5 (denied), HTTP status 403, server: SignatureDoesNotMatch (As told), the secret does not belong to the key
open|http://ann:Secret'1@127.0.0.1:#/b/k2?v=1||{"contains":"k2","status":403,"body":"{\"message\":\"Not Secret'1, token=x\"}"}|<http://***@127.0.0.1:#/b/k2?v=***>, error 5 (denied), HTTP status 403, server: Not ***, token=***
open|s3//AK:SK@h.org/b|||<s3//AK:***@h.org/b>, error 3 (path missing)
copy|https://127.0.0.1:99999/x|%/x||<https://127.0.0.1:99999/x> to <%/x>, error 123 (malformed or too long name)
list|%/none|||<%/none>, error 2 (missing)
list|$SK@127.0.0.1:#/b||{"contains":"continuation","status":403}|Listing of <$***@127.0.0.1:#/b> broke off after 1000 entries, error 5 (denied), HTTP status 403, server: AccessDenied (As told)
copy|$SK@127.0.0.1:#/b/key-000001|%/none/x||<$***@127.0.0.1:#/b/key-000001> to <%/none/x>, error 3 (path missing), the destination's folder is missing
copy|$SK@127.0.0.1:#/b/large|%/x|{"method":"GET","contains":"large","skip":2,"status":403}|<$***@127.0.0.1:#/b/large> to <%/x>, error 5 (denied), HTTP status 403, server: AccessDenied (As told)
copy|%/none|%/x||<%/none> to <%/x>, error 2 (missing)
copy|%/here|%/here||<%/here> to <%/here>, error 80 (exists)
copy|%/here|%/~||<%/here> to <%/~>, error 123 (malformed or too long name), the destination's name is malformed or too long)";
    for (const QByteArray &line : filled(table).mid(1).split('\n')) {
        const QByteArrayList row = line.split('|');
        if (!row[3].isEmpty())
            server.command("fault", QJsonDocument::fromJson(row[3]).object());
        QVERIFY2(!call(row[0], row[1], row[2]), line);
        const QByteArray start = row[4].startsWith('<') ? "Unable to " + row[0] + ' ' : "";
        QCOMPARE(taken(), "ERROR: " + start + row[4] + '\n');
    }

    // Questions, deletions and what was cancelled.
    const QByteArray missing = filled("s3://AK:SK@127.0.0.1:#/b/missing");
    QVERIFY(!hqOSFileExists(missing) && !hqOSFileIsDir(missing) &&
            !hqOSDeleteFile(filled("%/none")));
    QVERIFY(!hqOSFileExists(filled("%/none")) && call("list", filled("%")));
    const hq::StopToken token;
    const hq::ScopedStopToken scope(token);
    token.stop();
    for (const char *kind : {"open", "list", "copy"})
        QVERIFY2(!call(kind, missing, filled("%/x")), kind);
    QCOMPARE(taken(), QByteArray());
}

// With one that is told less than a transfer needs to be safe, none begins.
void LogTest::olderLibrary()
{
    ErrLogSetFileName("log");
    TestServer server("fault_server.py");
    QVERIFY2(server.start(), server.error());
    server.command("bucket", {{"bucket", "b"}, {"count", 1}});
    const QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
    const bool isOlder = qEnvironmentVariableIsSet(kOlder);
    const QList<int> options{CURLOPT_REDIR_PROTOCOLS_STR, CURLOPT_PROTOCOLS_STR,
                             CURLOPT_UNRESTRICTED_AUTH,   CURLOPT_SSL_VERIFYPEER,
                             CURLOPT_SSL_VERIFYHOST,      CURLOPT_SSLVERSION};
    for (const int option : isOlder ? QList<int>{-1} : options) {
        refusedOption = option;
        const bool isS3 = option != CURLOPT_REDIR_PROTOCOLS_STR; // follows none
        const QByteArray address = (isS3 ? "s3://AK:SK@" : "http://") + host + "/b/key-000000";
        for (const char *kind : {"open", "copy", isS3 ? "list" : "open"}) {
            QVERIFY2(!call(kind, address, "x"), kind);
            const QByteArray line = taken();
            QVERIFY2(line.count('\n') == 1 && line.contains(", error 50 (not supported), libcurl"),
                     line);
        }
    }
    refusedOption = -1;
    QCOMPARE(server.command("requests")["requests"].toArray().size(), 0);
    qputenv(kOlder, "1");
    QVERIFY(isOlder || QProcess::execute(qApp->applicationFilePath(), {"olderLibrary"}) == 0);
}

void LogTest::isNarrowed()
{
    ErrOut("a line");
    const QString folder = qEnvironmentVariable("XDG_STATE_HOME") + "/Corvane/Pellory";
    const QString configuration = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Corvane/Pellory";
    QVERIFY(QDir().mkpath(configuration));
    for (const QString &place : {folder, folder + "/log.log", configuration})
        QVERIFY(QFile::setPermissions(place, QFile::Permissions(0x7755)) &&
                othersHaveAccess(place));
    ErrLogSetFileName("log");
    for (const QString &place : {folder, folder + "/log.log", configuration})
        QVERIFY2(!othersHaveAccess(place), qPrintable(place));
}

PELLORY_TEST_MAIN(LogTest, QCoreApplication)
#include "tst_log.moc"
