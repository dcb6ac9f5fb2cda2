/*
 * Tests the dialog that moves the office's database connection between the local server and a
 * second server at a fixed loopback address. initTestCase makes a database holding a one-row
 * marker table on both servers, with 'local' on one and 'main' on the other, so marker() shows
 * which server the open connection reached. Before each test, init builds a fresh Config in a
 * temporary directory pointed at the second server, and a TFData on that Config; cleanup tears
 * them down in reverse order. confirm drives the dialog the way a user would: it picks a combobox
 * entry and clicks the button. A ScriptedPrompter records every message the dialog shows.
 */
#include "SecondServer.h"
#include "core/Config.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "support/ScriptedPrompter.h"
#include "support/Screenshot.h"
#include "support/TestDb.h"
#include "sync/TSelect_Ip_Server.h"

#include <QComboBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace maktab;

namespace {
// Any 127.x.x.x address is loopback, so the second server can listen on this address on the same
// machine and still be told apart from 127.0.0.1.
const QString kMainAddress = QStringLiteral("127.77.0.3");
const QString kLocalEntry = QStringLiteral("عرض المعلومات المسجلة على هذا الجهاز");

// A port on which nothing answers.
int silentPort()
{
    // Port 0 lets the system pick a free port. The probe is destroyed on return, so nothing is
    // listening on the port it reports.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

class TstDataSource : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void entriesFollowTheRegisteredServer_data();
    void entriesFollowTheRegisteredServer();
    void switchesBetweenTwoServers();
    void failureLeavesConnectionClosed_data();
    void failureLeavesConnectionClosed();

private:
    // Opens the dialog, picks `entry`, confirms; returns whether it closed with OK.
    bool confirm(int entry, int localPort);
    QString marker();

    QString m_database;
    std::unique_ptr<test::SecondServer> m_main;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Config> m_config;
    std::unique_ptr<TFData> m_data;
};

void TstDataSource::initTestCase()
{
    // The process id goes into the database name, so runs at the same time on one server use
    // different databases.
    m_database = QStringLiteral("switch_%1").arg(QCoreApplication::applicationPid());
    const DbParams local = test::serverParams();
    QSqlDatabase db = test::openConnection(local, QStringLiteral("admin"));
    for (const QString &s : {QStringLiteral("CREATE DATABASE %1").arg(m_database),
                             QStringLiteral("CREATE TABLE %1.marker (v VARCHAR(20))").arg(m_database),
                             QStringLiteral("INSERT INTO %1.marker VALUES ('local')").arg(m_database)})
        test::mustExec(db, s);
    // The second server is seeded with its own marker row 'main'; the local one got 'local' just
    // above.
    m_main = std::make_unique<test::SecondServer>(
        kMainAddress, local.password,
        QStringList{QStringLiteral("CREATE DATABASE IF NOT EXISTS %1").arg(m_database),
                    QStringLiteral("CREATE TABLE IF NOT EXISTS %1.marker (v VARCHAR(20))").arg(m_database),
                    QStringLiteral("INSERT INTO %1.marker VALUES ('main')").arg(m_database)});
    // A failed check in initTestCase stops the whole test class, because every test needs the
    // second server.
    QVERIFY2(m_main->isUp(), qPrintable(m_main->error()));
}

void TstDataSource::cleanupTestCase()
{
    // The second server is stopped first; the database is then dropped on the local server through
    // the "admin" connection opened in initTestCase.
    m_main.reset();
    test::mustExec(QSqlDatabase::database(QStringLiteral("admin")), QStringLiteral("DROP DATABASE %1").arg(m_database));
}

void TstDataSource::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<Config>(m_dir->path());
    // Server and iniServer both start at the main address; switchesBetweenTwoServers checks that
    // switching sources leaves them unchanged.
    m_config->setServer(kMainAddress);
    m_config->setIniServer(kMainAddress);
    m_config->setPort(m_main->port());
    m_config->setDatabaseName(m_database);
    m_config->setDbPassword(test::serverParams().password);
    m_data = std::make_unique<TFData>(*m_config);
}

void TstDataSource::cleanup()
{
    // m_data was built from *m_config, so it is released before the Config, and the Config before
    // its directory.
    m_data.reset();
    m_config.reset();
    m_dir.reset();
}

bool TstDataSource::confirm(int entry, int localPort)
{
    TSelect_Ip_Server dialog(*m_data, localPort);
    dialog.show();
    // Entry 0 is the local entry and entry 1 the registered server's address, as
    // entriesFollowTheRegisteredServer shows.
    dialog.sources()->setCurrentIndex(entry);
    test::screenshot(&dialog, QStringLiteral("select_ip_server"));
    dialog.findChild<QPushButton *>(QStringLiteral("sButton1"))->click();
    // Accepted only when the click led the dialog to close with OK; a failed switch leaves it
    // rejected.
    return dialog.result() == QDialog::Accepted;
}

QString TstDataSource::marker()
{
    return sql::scalar(m_data->db(), QStringLiteral("SELECT v FROM marker")).toString();
}

void TstDataSource::entriesFollowTheRegisteredServer_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("this workstation is the main one") << QStringLiteral("127.0.0.1") << QStringList{kLocalEntry};
    QTest::newRow("another main workstation") << kMainAddress << QStringList{kLocalEntry, kMainAddress};
}

void TstDataSource::entriesFollowTheRegisteredServer()
{
    QFETCH(QString, server);
    QFETCH(QStringList, entries);
    m_config->setServer(server);
    TSelect_Ip_Server dialog(*m_data, 3306);
    QStringList shown;
    for (int i = 0; i < dialog.sources()->count(); ++i)
        shown << dialog.sources()->itemText(i);
    QCOMPARE(shown, entries);
    QCOMPARE(dialog.sources()->currentIndex(), 0);
}

void TstDataSource::switchesBetweenTwoServers()
{
    test::ScriptedPrompter prompter;
    const int localPort = test::serverParams().port;
    QVERIFY(confirm(1, localPort));
    QCOMPARE(marker(), QStringLiteral("main"));
    // After switching to the main workstation, the connection uses the user RumoUser.
    QCOMPARE(m_data->connectionParams().user, QStringLiteral("RumoUser"));
    QVERIFY(confirm(0, localPort));
    QCOMPARE(marker(), QStringLiteral("local"));
    // Each of the two successful switches shows the same message once.
    QCOMPARE(prompter.messages(), (QStringList{QStringLiteral("تم تغيير المصدر"), QStringLiteral("تم تغيير المصدر")}));
    // The next start connects to the configured main workstation again.
    QCOMPARE(m_config->server(), kMainAddress);
    QCOMPARE(m_config->iniServer(), kMainAddress);
    QCOMPARE(m_config->port(), m_main->port());
}

void TstDataSource::failureLeavesConnectionClosed_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("message");
    QTest::newRow("unreachable main workstation")
        << QStringLiteral("127.77.0.9") << 1
        << QStringLiteral("جهاز السيرفر غير متوفر قد يكون العنوان خاطى او ان جدار الحماية مفعل");
    QTest::newRow("no server on this workstation")
        << kMainAddress << 0 << QStringLiteral("لا توجد قواعد بينات على هذا الجهاز");
}

void TstDataSource::failureLeavesConnectionClosed()
{
    QFETCH(QString, server);
    QFETCH(int, entry);
    QFETCH(QString, message);
    test::ScriptedPrompter prompter;
    // Connected to the main workstation before the failing switch.
    QVERIFY(m_data->openConnection(m_config->dbParams()));
    // The configured server and port now lead nowhere, so whichever entry is picked, the
    // connection attempt fails.
    m_config->setServer(server);
    m_config->setPort(silentPort());
    // The dialog's local port is also one that nobody listens on, so the local entry fails too.
    QVERIFY(!confirm(entry, silentPort()));
    QCOMPARE(prompter.messages(), QStringList{message});
    QCOMPARE(prompter.asked().front().kind, QStringLiteral("error"));
    QVERIFY(!m_data->isConnected());
    // A failed switch leaves the configured server as it was set just before.
    QCOMPARE(m_config->server(), server);
}

QTEST_MAIN(TstDataSource)
#include "tst_datasource.moc"
