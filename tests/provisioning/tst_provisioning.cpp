/*
 * Exercises TMySQLServiceManager as it provisions a private MySQL server under a temporary folder.
 * The first Initialize creates the data folder, the configuration, the accounts and the service.
 * Later managers on the same Config must find all of these in place, or must start the server
 * again if it was stopped. Several tests take the office from networkOffice() and reach its server
 * through ForeignHostRelay, so that the server sees a login from kOtherHost; they check when the
 * office account needs the office password and TLS. The account check Verifier_les_User is run
 * against a damaged own server, against a configuration stripped of TLS and against a foreign
 * server it must leave unchanged.
 */
#include "core/Config.h"
#include "core/DbConnectOptions.h"
#include "core/TFData.h"
#include "platform/Processes.h"
#include "provisioning/ServerCertificate.h"
#include "provisioning/TMySQLServiceManager.h"
#include "provisioning/NetworkOffice.h"
#include "support/ForeignHostRelay.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace maktab;
using maktab::test::messages;
using maktab::test::kOtherHost;
using maktab::test::NetworkOffice;
using maktab::test::networkOffice;

namespace {

QString adminPassword(const TMySQLServiceManager &m)
{
    // Reads the administrator file the manager wrote and returns the text after the first line
    // that starts with password=; mid(9) skips exactly those nine characters. A file that cannot
    // be opened, or that has no such line, gives an empty string.
    QFile f(m.adminFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("password="))
            return QString::fromUtf8(line.mid(9));
    return {};
}

QSqlDatabase connectAs(const QString &name, int port, const QString &user, const QString &password)
{
    // Registers the connection under `name` and tries to open it, but does not return whether the
    // open succeeded, so callers test isOpen(). Callers must call
    // QSqlDatabase::removeDatabase(name) once every copy of the connection is out of scope, and
    // only then reuse the name.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port);
    db.setUserName(user);
    db.setPassword(password);
    db.open();
    return db;
}

// Stops a private server left running by a failed check.
struct StopAtEnd {
    // A null pointer disables the stop; the destructor also runs on the early return that a failed
    // QVERIFY makes.
    TMySQLServiceManager *m;
    ~StopAtEnd() { if (m) m->stopServer(); }
};

// Opens a connection as the office account through `port`; empty when refused,
// else "user@host" as the server saw it and whether the session is encrypted.
QString loginAs(int port, const QString &password, bool tls, bool *encrypted = nullptr)
{
    // Gives each call a fresh connection name, because names must be unique while registered; the
    // third call, for example, uses login_3.
    static int n = 0;
    const QString name = QStringLiteral("login_%1").arg(++n);
    QString seen;
    {
        // The inner scope destroys every QSqlDatabase and QSqlQuery copy, so removeDatabase below
        // finds no handle still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port);
        db.setUserName(QStringLiteral("RumoUser"));
        db.setPassword(password);
        // The timeout stops a refused or silent host from stalling the test; the SSL_CIPHER option
        // asks the client library for an encrypted session.
        db.setConnectOptions(tls ? QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5;SSL_CIPHER=DEFAULT")
                                 : QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5"));
        if (db.open()) {
            QSqlQuery q(db);
            // USER() returns the account together with the client host the server saw, so a
            // relayed login reports kOtherHost rather than 127.0.0.1.
            if (q.exec(QStringLiteral("SELECT USER()")) && q.next())
                seen = q.value(0).toString();
            // Ssl_cipher is empty in an unencrypted session, so a non-empty value in column 1
            // means TLS is in use; if the query fails, *encrypted is left as it was.
            if (encrypted && q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")) && q.next())
                *encrypted = !q.value(1).toString().isEmpty();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return seen;
}

// The accounts of the server an account check could touch, with their whole
// definitions, for before/after comparisons.
QMap<QString, QString> accountsOf(const QSqlDatabase &db)
{
    // Keys are user@host and values are the Priv column, which holds the whole account definition,
    // so any change to a listed account changes the map; the empty user name also catches
    // anonymous accounts.
    QMap<QString, QString> out;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT User, Host, Priv FROM mysql.global_priv "
                              "WHERE User IN ('root', 'backupbot', 'RumoUser', '')")))
        while (q.next())
            out.insert(q.value(0).toString() + QLatin1Char('@') + q.value(1).toString(), q.value(2).toString());
    return out;
}

} // namespace

class TstProvisioning : public QObject {
    Q_OBJECT
private slots:
    void provisionsChecksStopsAndRestarts();
    void missingServerProgramEndsAtStepThree();
    void newOfficeKeepsItsServerToItself();
    void otherHostLogin_data();
    void otherHostLogin();
    void applicationUsesTlsTowardsAnotherWorkstation();
    void accountCheckLeavesAForeignServerAlone_data();
    void accountCheckLeavesAForeignServerAlone();
    void accountCheckNamesEachAdministratorAccount();
    void accountCheckBringsTlsToAnOlderServer();
};

void TstProvisioning::provisionsChecksStopsAndRestarts()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    // Everything the manager writes lives under this temporary folder, which is removed when the
    // test ends.
    Config config(base.path() + QStringLiteral("/settings"));
    config.setDatabaseName(QStringLiteral("office_p"));
    // The quote inside the password checks that the password reaches the server's account
    // unchanged, quoting included.
    config.setDbPassword(QStringLiteral("S3cret'pass"));

    // Another program holds the configured port: the server moves to a free one.
    QTcpServer holder;
    // Port 0 lets the system pick a free port, and keeping the listener open keeps that port busy
    // while it serves as the configured port.
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    const int held = holder.serverPort();
    config.setPort(held);

    TMySQLServiceManager first(config, base.path());
    // Created before Initialize, so a failed check anywhere below still stops the server this test
    // started.
    StopAtEnd guard{&first};
    first.Initialize();
    const QStringList log1 = messages(first.GetLogs());
    // Any line with the cross mark means a step failed; on failure the whole log is printed.
    QVERIFY2(!log1.join('\n').contains(QStringLiteral("❌")), qPrintable(log1.join('\n')));
    for (const QString &step : {QStringLiteral("📍 الخطوة 1️⃣: إنشاء مجلد البيانات..."),
                                QStringLiteral("📍 الخطوة 2️⃣: إنشاء ملف الإعدادات..."),
                                QStringLiteral("📍 الخطوة 3️⃣: تهيئة قاعدة البيانات..."),
                                QStringLiteral("📍 الخطوة 4️⃣: تثبيت خدمة Windows..."),
                                QStringLiteral("📍 الخطوة 5️⃣: تشغيل خادم MySQL..."),
                                QStringLiteral("✓ تمت تهيئة قاعدة البيانات بنجاح"),
                                QStringLiteral("✓ تم إنشاء المستخدم RumoUser بنجاح"),
                                QStringLiteral("✓ تم تثبيت الخدمة MySQL_QO بنجاح"),
                                QStringLiteral("✓ تم تشغيل الخدمة MySQL_QO بنجاح")})
        QVERIFY2(log1.contains(step), qPrintable(step));
    // Counted from the end of the log: the success line is at size-4, the port line at size-2 and
    // the rule is the last line.
    QCOMPARE(log1.at(log1.size() - 4), QStringLiteral("✅ تمت جميع الخطوات بنجاح!"));
    // Header, and the initialisation program's output framed in the log.
    const QString rule(41, QChar(0x2550));
    // Expected header: the rule, the title, the port actually used, the service name, the rule
    // again and a blank line.
    QCOMPARE(log1.mid(0, 6), (QStringList{rule, QStringLiteral("🚀 بدء التثبيت والتهيئة"),
                                         QStringLiteral("المنفذ: %1").arg(first.port()),
                                         QStringLiteral("اسم الخدمة: MySQL_QO"), rule, QString()}));
    QCOMPARE(log1.last(), rule);
    // The output of the initialisation program is quoted between a top border and a bottom border,
    // and each quoted line starts with a vertical bar and a space.
    const qsizetype frame = log1.indexOf(QStringLiteral("┌─ نتيجة الأمر ─────────────────────────"));
    QVERIFY(frame > 0);
    QVERIFY(log1.at(frame + 1).startsWith(QStringLiteral("│ ")));
    QVERIFY(log1.contains(QStringLiteral("└────────────────────────────────────────")));
    // The manager moved off the held port and wrote the new port back into config, and the log's
    // closing port line names that same port.
    QVERIFY(first.port() != held);
    QCOMPARE(config.port(), first.port());
    QCOMPARE(log1.at(log1.size() - 2), QStringLiteral("المنفذ: %1").arg(first.port()));
    QVERIFY(first.isRunning());
    QVERIFY(!QFile::exists(first.serverFolder() + QStringLiteral("/init_user.sql")));
    // Every group and other permission bit; the administrator file must have none of them set,
    // which leaves access to the owner only.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QVERIFY(QFile::exists(first.adminFile()));
    QCOMPARE(QFile::permissions(first.adminFile()) & others, QFileDevice::Permissions());
    QVERIFY(!adminPassword(first).isEmpty());
    QFile cnf(first.configFile());
    QVERIFY(cnf.open(QIODevice::ReadOnly));
    const QByteArray cnfText = cnf.readAll();
    QVERIFY(cnfText.contains("max_allowed_packet=64M"));
    QVERIFY(cnfText.contains(QByteArray("port=") + QByteArray::number(first.port())));

    {
        // The application account reaches its office database and nothing else.
        QSqlDatabase app = connectAs(QStringLiteral("app"), first.port(), QStringLiteral("RumoUser"),
                                   QStringLiteral("S3cret'pass"));
        QVERIFY2(app.isOpen(), qPrintable(app.lastError().text()));
        // The application account may create its own office database but not any other, so its
        // rights are confined to that database.
        QVERIFY(QSqlQuery(app).exec(QStringLiteral("CREATE DATABASE office_p")));
        QVERIFY(!QSqlQuery(app).exec(QStringLiteral("CREATE DATABASE other_db")));
        // The root account no longer opens without a password.
        QSqlDatabase open = connectAs(QStringLiteral("noPassword"), first.port(), QStringLiteral("root"), QString());
        QVERIFY(!open.isOpen());
        app.close();
    }
    // Removed only after the scope above has ended, so that no copy of either connection is still
    // alive.
    QSqlDatabase::removeDatabase(QStringLiteral("app"));
    QSqlDatabase::removeDatabase(QStringLiteral("noPassword"));

    {
        // Account check: a stray password-less account and too wide rights are put right.
        QSqlDatabase admin = connectAs(QStringLiteral("admin"), first.port(), QStringLiteral("root"), adminPassword(first));
        QVERIFY2(admin.isOpen(), qPrintable(admin.lastError().text()));
        // Damages the accounts on purpose, with a new account that has no password and global
        // rights for the office account, so the check has both to repair.
        QVERIFY(QSqlQuery(admin).exec(QStringLiteral("CREATE USER 'stray'@'%'")));
        QVERIFY(QSqlQuery(admin).exec(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO 'RumoUser'@'%'")));
        QString error;
        QVERIFY2(first.Verifier_les_User(&error), qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QSqlQuery q(admin);
        // Lists every account that is not a role and still has no password, apart from
        // mariadb.sys; that account must survive the check, as the count of one below confirms.
        QVERIFY(q.exec(QStringLiteral("SELECT User, Host FROM mysql.user WHERE authentication_string = '' "
                                      "AND is_role = 'N' AND User <> 'mariadb.sys'")));
        QStringList passwordless;
        while (q.next())
            passwordless << q.value(0).toString() + '@' + q.value(1).toString();
        QVERIFY2(passwordless.isEmpty(), qPrintable(passwordless.join(", ")));
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User = 'mariadb.sys'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // After the repair, the office account may hold only its database, the matching _restore
        // database and the rights-free USAGE line.
        QVERIFY(q.exec(QStringLiteral("SHOW GRANTS FOR 'RumoUser'@'%'")));
        QStringList grants;
        while (q.next())
            grants << q.value(0).toString();
        // '_' is escaped: in a grant it would match any character.
        QVERIFY2(grants.join('\n').contains(QStringLiteral("GRANT ALL PRIVILEGES ON `office\\_p`.*")), qPrintable(grants.join('\n')));
        QVERIFY2(grants.join('\n').contains(QStringLiteral("GRANT ALL PRIVILEGES ON `office\\_p\\_restore`.*")),
                 qPrintable(grants.join('\n')));
        QVERIFY2(grants.join('\n').contains(QStringLiteral("GRANT USAGE ON *.*")), qPrintable(grants.join('\n')));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));

    // A second run finds everything in place and the server running.
    TMySQLServiceManager second(config, base.path());
    second.Initialize();
    const QStringList log2 = messages(second.GetLogs());
    QVERIFY2(log2.contains(QStringLiteral("✓ قاعدة البيانات موجودة بالفعل")), qPrintable(log2.join('\n')));
    QVERIFY(!log2.contains(QStringLiteral("⏳ جاري إنشاء المستخدم RumoUser...")));
    QVERIFY(log2.contains(QStringLiteral("⚠️  الخدمة MySQL_QO موجودة بالفعل")));
    QVERIFY(log2.contains(QStringLiteral("✓ تم تخطي تثبيت الخدمة")));
    QVERIFY(log2.contains(QStringLiteral("✓ خدمة MySQL قيد التشغيل بالفعل")));
    // The log is joined before searching because the data-folder line ends with a path, so only a
    // substring match can find it.
    QVERIFY(!log2.join('\n').contains(QStringLiteral("✓ تم إنشاء مجلد البيانات")));
    QCOMPARE(log2.at(log2.size() - 4), QStringLiteral("✅ تمت جميع الخطوات بنجاح!"));
    QCOMPARE(second.port(), first.port());

    // Stopped, it is started again by the next run.
    QString error;
    // stopServer reports failures through error; afterwards a ping on the old port must get no
    // answer.
    QVERIFY2(second.stopServer(&error), qPrintable(error));
    QVERIFY(!second.isRunning());
    QVERIFY(!TMySQLServiceManager::ping(first.port()));
    // A third manager must find the service stopped and start it again.
    TMySQLServiceManager third(config, base.path());
    third.Initialize();
    const QStringList log3 = messages(third.GetLogs());
    QVERIFY2(log3.contains(QStringLiteral("⏳ جاري تشغيل خدمة MySQL الموقوفة...")), qPrintable(log3.join('\n')));
    QVERIFY(log3.contains(QStringLiteral("✓ تم تشغيل الخدمة MySQL_QO بنجاح")));
    QCOMPARE(log3.at(log3.size() - 4), QStringLiteral("✅ تمت جميع الخطوات بنجاح!"));
    QVERIFY(TMySQLServiceManager::ping(third.port()));
    QVERIFY2(third.stopServer(&error), qPrintable(error));
}

void TstProvisioning::missingServerProgramEndsAtStepThree()
{
    QTemporaryDir base;
    // An empty folder is the only program folder searched, so the server program cannot be found.
    QTemporaryDir emptyBin;
    Config config(base.path() + QStringLiteral("/settings"));
    TMySQLServiceManager m(config, base.path());
    m.setProgramFolders({emptyBin.path()}, false);
    m.Initialize();
    const QStringList log = messages(m.GetLogs());
    // Steps one and two still complete before the program lookup fails.
    QVERIFY(log.join('\n').contains(QStringLiteral("✓ تم إنشاء مجلد البيانات: ") + m.dataFolder()));
    QVERIFY(log.contains(QStringLiteral("✓ تم إنشاء my.ini بنجاح: ") + m.configFile()));
    QVERIFY(log.contains(QStringLiteral("📍 الخطوة 3️⃣: تهيئة قاعدة البيانات...")));
    // The run ends on the missing-program error, so step four is never reached and no service is
    // installed.
    QCOMPARE(log.last(), QStringLiteral("❌ خطأ: ❌ لم يتم العثور على ") + platform::serverProgramName());
    QVERIFY(!log.contains(QStringLiteral("📍 الخطوة 4️⃣: تثبيت خدمة Windows...")));
    QVERIFY(!m.serviceExists());
}

void TstProvisioning::newOfficeKeepsItsServerToItself()
{
    // Gives a provisioned office with its log, the password stored at provisioning, and whether
    // another host could reach the server before and after the office network was enabled.
    NetworkOffice &office = networkOffice();
    QVERIFY2(!office.log.join('\n').contains(QStringLiteral("❌")), qPrintable(office.log.join('\n')));
    QVERIFY(office.log.contains(QStringLiteral("✓ تم إنشاء كلمة مرور قاعدة بيانات المكتب")));
    // Its own random database password, never the published default.
    QVERIFY(office.passwordStoredAtProvisioning.size() >= 20);
    QVERIFY(office.passwordStoredAtProvisioning != Config::kDefaultDbPassword);
    // The generated password must never appear in the log.
    QVERIFY(!office.log.join('\n').contains(office.passwordStoredAtProvisioning));
    // Listening on this workstation only until the administrator turns on the office network.
    QVERIFY(!office.otherHostReachedBeforeNetwork);
    QVERIFY(office.otherHostReachedAfterNetwork);
    QVERIFY(office.manager.servesOfficeNetwork());
    // The server's key is its owner's alone.
    const ServerCertificate cert(office.manager.tlsFolder());
    QVERIFY(cert.exists());
    // Any bit other than read or write for the owner or the current user fails the check, so
    // execute and all group and other bits must be clear.
    QCOMPARE(QFile::permissions(cert.keyFile()) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::Permissions());
}

void TstProvisioning::otherHostLogin_data()
{
    // Each row sets whether the office password or Config::kDefaultDbPassword is used, whether TLS
    // is requested, and whether the relayed login must succeed; only the office password together
    // with TLS is accepted.
    QTest::addColumn<bool>("officePassword");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("published default password, with TLS") << false << true << false;
    QTest::newRow("office password without TLS") << true << false << false;
    QTest::newRow("office password with TLS") << true << true << true;
}

void TstProvisioning::otherHostLogin()
{
    QFETCH(bool, officePassword);
    QFETCH(bool, tls);
    QFETCH(bool, accepted);
    NetworkOffice &office = networkOffice();
    // The relay accepts on its own local port and connects to the office server from kOtherHost,
    // so the server treats the login as coming from another workstation.
    test::ForeignHostRelay otherHost(kOtherHost, office.manager.port());
    bool encrypted = false;
    const QString seen = loginAs(otherHost.port(),
                                 officePassword ? office.config.dbPassword() : Config::kDefaultDbPassword, tls, &encrypted);
    // A non-empty USER() result means the server accepted the login.
    QCOMPARE(!seen.isEmpty(), accepted);
    if (accepted) {
        // The server must report kOtherHost as the client host, which shows the relay's source
        // address was used, and the session must be encrypted.
        QCOMPARE(seen, QStringLiteral("RumoUser@") + kOtherHost);
        QVERIFY(encrypted);
    }
    // This workstation itself needs no TLS.
    QCOMPARE(loginAs(office.manager.port(), office.config.dbPassword(), false), QStringLiteral("RumoUser@127.0.0.1"));
}

void TstProvisioning::applicationUsesTlsTowardsAnotherWorkstation()
{
    NetworkOffice &office = networkOffice();
    // A client configuration in a folder of its own, pointed at kOtherHost with the office port
    // and password, as another workstation would be configured.
    Config client(office.base.path() + QStringLiteral("/client"));
    client.setServer(kOtherHost);
    client.setPort(office.manager.port());
    client.setDbPassword(office.config.dbPassword());
    QFile cert(ServerCertificate(office.manager.tlsFolder()).certificateFile());
    QVERIFY(cert.open(QIODevice::ReadOnly));
    // The server's certificate file is recorded for kOtherHost and the office port before TFData
    // opens its connection.
    QVERIFY(recordCertificate(kOtherHost, office.manager.port(), cert.readAll()));
    TFData data(client);
    DbParams params = client.dbParams();
    // The database name is cleared so the connection opens without selecting a database.
    params.database.clear();
    QString error;
    QVERIFY2(data.openConnection(params, &error), qPrintable(error));
    QSqlQuery q(data.db());
    // A non-empty Ssl_cipher shows that TFData chose TLS for a host other than this one.
    QVERIFY(q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")) && q.next());
    QVERIFY2(!q.value(1).toString().isEmpty(), "the connection to another workstation is not encrypted");
}

void TstProvisioning::accountCheckLeavesAForeignServerAlone_data()
{
    // What this workstation's folder holds while the configured port is another server's.
    QTest::addColumn<bool>("definition");
    QTest::addColumn<bool>("adminFile");
    QTest::addColumn<bool>("ownProcess");
    // Each row adds one thing to the folder: first nothing, then the administrator file, then a
    // definition that records the port, then a live process that looks like our server; in every
    // row the check must refuse and change nothing.
    QTest::newRow("nothing set up here") << false << false << false;
    QTest::newRow("administrator file only") << false << true << false;
    QTest::newRow("definition recording that port, no server of ours running") << true << true << false;
    QTest::newRow("our server's process alive, another server on the port") << true << true << true;
}

void TstProvisioning::accountCheckLeavesAForeignServerAlone()
{
    QFETCH(bool, definition);
    QFETCH(bool, adminFile);
    QFETCH(bool, ownProcess);
    // Gives the server this test treats as foreign, opened with its own administrator credentials;
    // its port becomes the configured port below.
    const DbParams server = test::serverParams();
    QSqlDatabase admin = test::openConnection(server, QStringLiteral("foreign"));
    // Accounts another administrator keeps: one without a password, one with.
    test::mustExec(admin, QStringLiteral("CREATE USER IF NOT EXISTS 'backupbot'@'localhost'"));
    test::mustExec(admin, QStringLiteral("CREATE USER IF NOT EXISTS 'root'@'10.9.8.7'"));
    // Snapshot of the accounts the check could touch, compared again after the check has run.
    const QMap<QString, QString> before = accountsOf(admin);
    QVERIFY(before.contains(QStringLiteral("root@localhost")));

    QTemporaryDir base;
    Config config(base.path() + QStringLiteral("/settings"));
    config.setPort(server.port);
    TMySQLServiceManager m(config, base.path());
    // The server folder must exist before the files below can be written into it.
    QDir().mkpath(m.serverFolder());
    if (adminFile) {
        // Even a file that opens the server with every right changes nothing there.
        QFile f(m.adminFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file holds the foreign server's own credentials, the ones with every right.
        f.write(QStringLiteral("[client]\nuser=%1\npassword=%2\n").arg(server.user, server.password).toUtf8());
    }
    if (definition) {
        // QSettings records the foreign port under Service/Port in the manager's service file.
        QSettings def(m.serviceFile(), QSettings::IniFormat);
        def.setValue(QStringLiteral("Service/Port"), server.port);
    }
    QProcess standIn;
    if (ownProcess) {
        // A live process whose command line names this folder's configuration, as our server's would.
        // The shell waits for its sleep rather than becoming it, so its command line stays.
        standIn.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 30; exit 0"),
                                                 QStringLiteral("--defaults-file=") + m.configFile()});
        QVERIFY(standIn.waitForStarted());
        // The pid file names the shell, so the manager's running check looks at this process.
        QFile pid(m.pidFile());
        QVERIFY(pid.open(QIODevice::WriteOnly));
        pid.write(QByteArray::number(standIn.processId()));
        pid.close();
        // Its command line is the shell's once the exec has happened, a moment after the start.
        QTRY_VERIFY(m.isRunning());
    }
    QString error;
    // The check must refuse: it returns false, lists findings, and sets error to those findings
    // joined with newlines.
    QVERIFY(!m.Verifier_les_User(&error));
    QVERIFY(!m.findings().isEmpty());
    QCOMPARE(error, m.findings().join('\n'));
    // No account on the foreign server may have changed.
    QCOMPARE(accountsOf(admin), before);
    if (ownProcess) {
        standIn.kill();
        standIn.waitForFinished();
    }
    test::mustExec(admin, QStringLiteral("DROP USER 'backupbot'@'localhost'"));
    test::mustExec(admin, QStringLiteral("DROP USER 'root'@'10.9.8.7'"));
    admin.close();
}

void TstProvisioning::accountCheckNamesEachAdministratorAccount()
{
    NetworkOffice &office = networkOffice();
    // This test changes the accounts and the administrator file of the office's server in place.
    TMySQLServiceManager &m = office.manager;
    const QString adminPass = adminPassword(m);
    {
        QSqlDatabase admin = connectAs(QStringLiteral("ownAdmin"), m.port(), QStringLiteral("root"), adminPass);
        QVERIFY2(admin.isOpen(), qPrintable(admin.lastError().text()));
        // The administrator lost its password on two hosts, and the file holds none.
        QVERIFY(QSqlQuery(admin).exec(QStringLiteral("ALTER USER 'root'@'127.0.0.1' IDENTIFIED BY PASSWORD ''")));
        QVERIFY(QSqlQuery(admin).exec(QStringLiteral("ALTER USER 'root'@'localhost' IDENTIFIED BY PASSWORD ''")));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ownAdmin"));
    // The file now records an empty password, which matches the accounts as they have just been
    // changed.
    QVERIFY(platform::writePrivateFile(m.adminFile(), "[client]\nuser=root\npassword=\n"));

    QString error;
    // On failure the message shows both the error and the findings.
    QVERIFY2(m.Verifier_les_User(&error), qPrintable(error + m.findings().join('\n')));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The check must have given root a new password of at least 20 characters and saved it in the
    // file.
    const QString fresh = adminPassword(m);
    QVERIFY(fresh.size() >= 20);
    // No temporary .new copy of the administrator file may remain after the update.
    QVERIFY(!QFile::exists(m.adminFile() + QStringLiteral(".new")));
    {
        QSqlDatabase admin = connectAs(QStringLiteral("ownAdmin"), m.port(), QStringLiteral("root"), fresh);
        QVERIFY2(admin.isOpen(), qPrintable(admin.lastError().text()));
        QSqlQuery q(admin);
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE authentication_string = '' "
                                      "AND is_role = 'N' AND User <> 'mariadb.sys'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        // The office account: this workstation without TLS, every other host with it.
        QVERIFY(q.exec(QStringLiteral("SELECT Host, ssl_type FROM mysql.user WHERE User = 'RumoUser' ORDER BY Host")));
        QStringList rules;
        while (q.next())
            rules << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        QCOMPARE(rules, (QStringList{QStringLiteral("%=ANY"), QStringLiteral("127.0.0.1="), QStringLiteral("::1="),
                                     QStringLiteral("localhost=")}));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ownAdmin"));
}

void TstProvisioning::accountCheckBringsTlsToAnOlderServer()
{
    NetworkOffice &office = networkOffice();
    TMySQLServiceManager &m = office.manager;
    // The configuration as a version without TLS wrote it, and the server running on it.
    QFile cnf(m.configFile());
    QVERIFY(cnf.open(QIODevice::ReadOnly));
    // Split into lines so the settings an older configuration lacked can be removed one by one.
    QStringList lines = QString::fromUtf8(cnf.readAll()).split('\n');
    cnf.close();
    // Removes every ssl-, tls-, tmpdir= and ignore-db-dirs= line; the check must then bring the
    // TLS and temporary-folder settings back.
    lines.removeIf([](const QString &l) {
        return l.startsWith("ssl-") || l.startsWith("tls-") || l.startsWith("tmpdir=") || l.startsWith("ignore-db-dirs=");
    });
    QVERIFY(platform::writePrivateFile(m.configFile(), lines.join('\n').toUtf8()));
    QString error;
    // A restart makes the server run on the stripped configuration; && stops at the first failure
    // and leaves its message in error.
    QVERIFY2(m.stopServer(&error) && m.startServer(&error), qPrintable(error));
    test::ForeignHostRelay otherHost(kOtherHost, m.port());
    // With TLS settings gone from the server, a TLS login from kOtherHost must fail.
    QVERIFY(loginAs(otherHost.port(), office.config.dbPassword(), true).isEmpty());

    // The check must restart the server with encryption and with its own temporary folder, and
    // must name both in its findings.
    QVERIFY2(m.Verifier_les_User(&error), qPrintable(error + m.findings().join('\n')));
    QVERIFY2(m.findings().contains(QStringLiteral("أعيد تشغيل خادم هذا الجهاز بالتشفير")), qPrintable(m.findings().join('\n')));
    QVERIFY(m.findings().contains(QStringLiteral("أعيد تشغيل خادم هذا الجهاز بمجلد مؤقت خاص به")));
    QCOMPARE(loginAs(otherHost.port(), office.config.dbPassword(), true), QStringLiteral("RumoUser@") + kOtherHost);
    // The server runs with its own temporary folder, private, and no database is made of it.
    {
        // Connects locally as the office account to read the server's variables.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("tmpdir_check"));
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m.port());
        db.setUserName(office.config.dbUser());
        db.setPassword(office.config.dbPassword());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT @@tmpdir")) && q.next());
        // cleanPath on both sides removes trailing or doubled separators before the paths are
        // compared.
        QCOMPARE(QDir::cleanPath(q.value(0).toString()), QDir::cleanPath(m.tmpFolder()));
        QVERIFY(q.exec(QStringLiteral("SHOW DATABASES")));
        while (q.next())
            QVERIFY2(!q.value(0).toString().contains(QStringLiteral("tmp")), qPrintable(q.value(0).toString()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tmpdir_check"));
    // The temporary folder must be readable by neither group nor others, and others must not be
    // able to enter it.
    QCOMPARE(QFile::permissions(m.tmpFolder()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());
}

// Runs the test class without creating a GUI application object.
QTEST_GUILESS_MAIN(TstProvisioning)
#include "tst_provisioning.moc"
