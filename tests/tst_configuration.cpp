// SPDX-FileCopyrightText: The Pellory developers
// SPDX-License-Identifier: Apache-2.0
#include "base/configuration.h"
#include "hqutil.h"
#include "qtmessages.h"
#include "testmain.h"

#include <sys/stat.h>

namespace {

int mode(const QString &path)
{
    struct stat info;
    return ::stat(path.toUtf8(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

QByteArray content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool set(const char *section, const char *value)
{
    int32_t length = 1;
    return hqCFGValueString(-1, section, "oauth2server", value, &length, 1) != 0;
}

} // namespace

class ConfigurationTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void directory();
    void noDirectory_data();
    void noDirectory();
    void store();
    void storeRefuses();
    void log();
    void logMovesOn();

private:
    QString at(const char *name) const { return m_root->path() + '/' + name; }
    QString logPath(const char *end) const { return at("state/Corvane/Pellory/Pellory.log") + end; }

    QScopedPointer<QTemporaryDir> m_root;
};

void ConfigurationTest::init()
{
    ::umask(0);
    m_root.reset(new QTemporaryDir);
    qputenv("XDG_CONFIG_HOME", at("config").toUtf8());
    qputenv("XDG_STATE_HOME", at("state").toUtf8());
    qputenv("HOME", at("home").toUtf8());
}

void ConfigurationTest::directory()
{
    char buffer[HQ_CONFIG_DIR_SIZE] = {};
    QVERIFY(hqOSGetConfigDir(buffer, 0));
    QCOMPARE(QString::fromUtf8(buffer), at("config/Corvane/Pellory/"));
    QCOMPARE(mode(at("config/Corvane/Pellory")), 0700);
    QVERIFY(hqOSGetConfigDir(buffer, 0));
    for (const char *ignored : {"", "relative/folder"}) {
        qputenv("XDG_CONFIG_HOME", ignored);
        QVERIFY(hqOSGetConfigDir(buffer, 0));
        QCOMPARE(QString::fromUtf8(buffer), at("home/.config/Corvane/Pellory/"));
    }
}

void ConfigurationTest::noDirectory_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<uint>("error");
    QTest::newRow("fits") << 259 << 0u;
    QTest::newRow("does not fit") << 260 << 123u;
    QTest::newRow("a file in the way") << 0 << 3u;
}

void ConfigurationTest::noDirectory()
{
    QFETCH(int, length);
    QFETCH(uint, error);
    const QString root = at("");
    const int rest = length - root.size() - int(strlen("/Corvane/Pellory/"));
    const QString folder = length == 0 ? at("file") : root + QString(rest, 'x');
    QVERIFY(length != 0 || QFile(folder).open(QIODevice::WriteOnly));
    qputenv("XDG_CONFIG_HOME", folder.toUtf8());
    char buffer[HQ_CONFIG_DIR_SIZE] = "old";
    QCOMPARE(hqOSGetConfigDir(buffer, 0), error == 0 ? 1 : 0);
    QCOMPARE(strlen(buffer), std::size_t(error == 0 ? length : 0));
    QVERIFY(error == 0 || hqOSGetLastError() == error);
}

void ConfigurationTest::store()
{
    const QString file = at("config/Corvane/Pellory/hqutil.ini");
    const char *value = "https://\xc3\xbc.org/a, b;c=\"d\"%20\\e\n@x";
    QVERIFY(set("Tidewell\\OAuth2\\host.org", value));
    QVERIFY(set("Tidewell\\OAuth2\\", "no host"));
    QVERIFY(!QFile::exists(file));
    const QString section = "Tidewell\\OAuth2\\host.org";
    QCOMPARE(hq::configurationValue(section, "oauth2server").value(), QString::fromUtf8(value));
    QVERIFY(hqCFGSave(-1, 0, 0));
    QCOMPARE(mode(file), 0600);
    QCOMPARE(hq::configurationValue(section, "oauth2server").value(), QString::fromUtf8(value));

    // What another process wrote stays, and a file that was open to all is not any more.
    QVERIFY(content(file).contains("[Tidewell]"));
    QFile other(file);
    QVERIFY(other.open(QIODevice::Append) && other.write("\n[Other]\nkey=1\n") > 0);
    other.close();
    QCOMPARE(::chmod(file.toUtf8(), 0644), 0);
    QVERIFY(set("Tidewell\\OAuth2\\host.org", "short"));
    QVERIFY(hqCFGSave(-1, 0, 0));
    QCOMPARE(mode(file), 0600);
    QCOMPARE(hq::configurationValue(section, "oauth2server").value(), QString("short"));
    QCOMPARE(hq::configurationValue("Other", "key").value(), QString("1"));
    QVERIFY(!hq::configurationValue("Other", "none"));
    QCOMPARE(QDir(at("config/Corvane/Pellory")).entryList(QDir::Files | QDir::Hidden),
             QStringList("hqutil.ini"));
}

void ConfigurationTest::storeRefuses()
{
    int32_t length = 0;
    QVERIFY(!hqCFGValueString(0, "s", "k", "v", &length, 1));
    QVERIFY(!hqCFGValueString(-1, nullptr, "k", "v", nullptr, 1));
    QVERIFY(!hqCFGValueString(-1, "s", "k", nullptr, &length, 1));
    QVERIFY(!hqCFGSave(0, 0, 0));
    QCOMPARE(hqOSGetLastError(), 87u);
    QVERIFY(QDir().mkpath(at("config/Corvane/Pellory/hqutil.ini")));
    QVERIFY(!hqCFGSave(-1, 0, 0));
    QCOMPARE(hqOSGetLastError(), 5u);
}

void ConfigurationTest::log()
{
    ErrLogSetFileName("../other");
    ErrLogSetFileName("Pellory");
    QVERIFY(!hqOSSeek(nullptr, 0));
    ErrOut("ERROR: Unable to open <%s>,\r\nerror %d 0x%08X ", "s3://AK:SECRET@h.org/b", 2, 2u);
    QCOMPARE(hqOSGetLastError(), 6u);
    ErrOut("%s", QByteArray(200000, 'x').constData());
    sendQtMessagesToErrorLog();
    qWarning("from https://user:SECRET@h.org/");
    qInstallMessageHandler(nullptr);

    QCOMPARE(mode(at("state/Corvane/Pellory")), 0700);
    QCOMPARE(mode(logPath("")), 0600);
    const QList<QByteArray> lines = content(logPath("")).split('\n');
    QCOMPARE(lines.size(), 4);
    const QRegularExpression form("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\d+ (.*)$");
    QCOMPARE(form.match(lines[0]).captured(1),
             QString("ERROR: Unable to open <s3://AK:***@h.org/b>,  error 2 0x00000002 "));
    QCOMPARE(lines[1].size(), 64 << 10);
    QCOMPARE(form.match(lines[2]).captured(1),
             QString("Qt warning (default): from https://***@h.org/"));
    QCOMPARE(QDir(at("state/Corvane")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(),
             1);
}

void ConfigurationTest::logMovesOn()
{
    const QByteArray text(60000, 'x');
    for (int line = 0; line < 40; ++line)
        ErrOut("%d %s", line, text.constData());
    const QByteArray newer = content(logPath(""));
    const QByteArray older = content(logPath(".1"));
    QVERIFY(older.size() > 1 << 20 && older.size() < (1 << 20) + 61000);
    QVERIFY(newer.endsWith(text + '\n') && newer.size() <= 1 << 20);
    QCOMPARE(newer.count('\n') + older.count('\n'), 22); // the oldest 18 lines are gone
    QCOMPARE(mode(logPath(".1")), 0600);
}

PELLORY_TEST_MAIN(ConfigurationTest, QCoreApplication)
#include "tst_configuration.moc"
