// SPDX-FileCopyrightText: The Pellory developers
// SPDX-License-Identifier: Apache-2.0
#include "access.h"
#include "base/configuration.h"
#include "errorlog.h"
#include "streamcontent.h"

#include <QThreadPool>

#ifndef Q_OS_WIN
#include "refusedcalls.h"
#endif

class ConfigurationTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void directory();
    void store();
    void qtMessages();
    void logMovesOn();

private:
    QString at(const char *name) const { return m_root->path() + '/' + name; }
    QString logPath(const char *end) const { return at("state/Corvane/Pellory/Pellory.log") + end; }

    QScopedPointer<QTemporaryDir> m_root;
};

void ConfigurationTest::init()
{
    m_root.reset(new QTemporaryDir);
    qputenv(isWindows ? "APPDATA" : "XDG_CONFIG_HOME", at("config").toUtf8());
    qputenv(isWindows ? "LOCALAPPDATA" : "XDG_STATE_HOME", at("state").toUtf8());
    qputenv("HOME", at("home").toUtf8());
}

void ConfigurationTest::directory()
{
    char buffer[HQ_CONFIG_DIR_SIZE] = {};
    QVERIFY(hqOSGetConfigDir(buffer, 0));
    QCOMPARE(QString::fromUtf8(buffer).replace('\\', '/'), at("config/Corvane/Pellory/"));
    // The longest path that fits, one byte more, and a file in the way.
    QVERIFY(QFile(at("file")).open(QIODevice::WriteOnly));
    const int rest = 259 - at("").size() - int(strlen("/Corvane/Pellory/"));
    for (const auto &[end, error] :
         {std::pair(QByteArray(rest, 'x'), 0u), {QByteArray(rest + 1, 'x'), 123u}, {"file", 3u}}) {
        qputenv(isWindows ? "APPDATA" : "XDG_CONFIG_HOME", at("").toUtf8() + end);
        QCOMPARE(errorOf(hqOSGetConfigDir(buffer, 0)), error);
        QCOMPARE(strlen(buffer), std::size_t(error == 0 ? 259 : 0));
        QCOMPARE(QDir(at(end + "/Corvane/Pellory")).exists(), error == 0);
    }
}

void ConfigurationTest::store()
{
    const QString file = at("config/Corvane/Pellory/hqutil.ini");
    const char *section = "Tidewell\\OAuth2\\host.org";
    const char *value = "https://\xc3\xbc.org/a, b;c=\"d\"%20\\e\n@x\xf0\x9f\x98\x80";
    const auto set = [](const char *place, const char *text) {
        int32_t length = 1;
        return hqCFGValueString(-1, place, "oauth2server", text, &length, 1) != 0;
    };
    QVERIFY(set(section, value) && set("Tidewell\\OAuth2\\", "no host"));
    QVERIFY(!QFile::exists(file) && hqCFGSave(-1, 0, 0));
    QVERIFY(!othersHaveAccess(file));
    QCOMPARE(hq::configurationValue(section, "oauth2server").value(), QString::fromUtf8(value));

    // What another process wrote stays, and a file that was open to all is not any more.
    QFile other(file);
    QVERIFY(other.open(QIODevice::Append) && other.write("\n[Other]\nkey=1\n") > 0);
    other.close();
    QVERIFY(other.setPermissions(other.permissions() | QFile::ReadOther));
    QVERIFY(set(section, "short") && hqCFGSave(-1, 0, 0));
    QVERIFY(!othersHaveAccess(file));
    QCOMPARE(hq::configurationValue(section, "oauth2server").value(), QString("short"));
    QCOMPARE(hq::configurationValue("Other", "key").value(), QString("1"));

    // Saved or failed, never both, and nothing stays beside it; what failed is saved by a later
    // call.
    const QByteArray good = contentOf(file), bad = "no value\n" + good;
    const auto failsWith = [&](uint error, const QByteArray &old) {
        const uint saved = errorOf(hqCFGSave(-1, 0, 0));
        QThreadPool::globalInstance()->waitForDone(); // which closes what was not completed
        return saved == error && contentOf(file) == old &&
               QFileInfo(file).dir().entryList(QDir::Files | QDir::Hidden).size() == 1;
    };
    QVERIFY(set(section, QByteArray(5000, 'x')));
    QVERIFY(fill(file, bad) && failsWith(1392, bad) && failsWith(1392, bad) && fill(file, good));
    QVERIFY(hqCFGSave(-1, 0, 0) && contentOf(file).size() > 5000);
#ifndef Q_OS_WIN
    const int lastLine = contentOf(file).lastIndexOf('\n', -2) + 1;
    for (const int room : {lastLine, lastLine + 5}) {
        QVERIFY(fill(file, good) && set(section, QByteArray(5000, 'x')));
        const FullDisk full(room);
        QVERIFY(failsWith(112, good));
    }
    QVERIFY(hqCFGSave(-1, 0, 0) && contentOf(file).size() > 5000);
#endif
    QVERIFY(contentOf(logPath("")).contains("Unable to save the configuration store, error 1392"));
    QVERIFY(QFile::remove(file) && QDir().mkpath(file));
    QCOMPARE(errorOf(hqCFGSave(-1, 0, 0)), 5u);
}

void ConfigurationTest::qtMessages()
{
    sendQtMessagesToErrorLog();
    qWarning("from https://user:SECRET@h.org/\r\nmore");
    qCritical("worse");
    qInfo("less");
    qInstallMessageHandler(nullptr);
    const QByteArray log = contentOf(logPath(""));
    for (const char *line : {"warning (default): from https://***@h.org/  more",
                             "critical (default): worse", "info (default): less"})
        QVERIFY2(log.contains(QByteArray(" Qt ") + line + '\n'), log);
}

void ConfigurationTest::logMovesOn()
{
    const QByteArray text(60000, 'x');
    for (int line = 0; line < 40; ++line)
        ErrOut("%d %s", line, text.constData());
    const QByteArray newer = contentOf(logPath(""));
    const QByteArray older = contentOf(logPath(".1"));
    QVERIFY(older.size() > 1 << 20 && older.size() < (1 << 20) + 61000);
    QVERIFY(newer.endsWith(text + '\n') && newer.size() <= 1 << 20);
    QCOMPARE(newer.count('\n') + older.count('\n'), 22); // the oldest 18 lines are gone
    QVERIFY(isWindows || !othersHaveAccess(logPath(".1")));
    // Where it cannot be written, a caller's last error is still the caller's.
    QVERIFY(QDir(at("state")).removeRecursively() && fill(at("state"), ""));
    QVERIFY(!hqOSDeleteFile(at("none").toUtf8()));
    ErrOut("lost");
    QCOMPARE(hqOSGetLastError(), 2u);
}

PELLORY_TEST_MAIN(ConfigurationTest, QCoreApplication)
#include "tst_configuration.moc"
