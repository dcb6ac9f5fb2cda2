/*
 * Checks that connections to the office database from another workstation use TLS and are verified
 * against a certificate recorded for that host and port. Every case shares the single
 * NetworkOffice server, which is set up once per process. Workstation builds a second settings
 * folder aimed at a host, optionally with a password and a pinned certificate. The cases connect
 * through the library, through maktabctl run as a separate process, and through the
 * TFOfficePassword dialog. An ImpostorServer on another loopback address presents its own
 * certificate and must never receive the password. The last case replaces a default password and
 * checks that both ends follow.
 */
#include "admin/OfficeNetworkPanel.h"
#include "core/Config.h"
#include "core/DbConnectOptions.h"
#include "provisioning/ServerIdentity.h"
#include "core/TFData.h"
#include "db/OfficeRepair.h"
#include "db/SchemaRunner.h"
#include "db/ScopedConnection.h"
#include "login/TFOfficePassword.h"
#include "provisioning/NetworkOffice.h"
#include "provisioning/ServerCertificate.h"
#include "support/ImpostorServer.h"
#include "support/ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace maktab;
using maktab::test::kOtherHost;
using maktab::test::networkOffice;

namespace {

// A second loopback address, separate from kOtherHost, so the impostor's recorded certificate
// never mixes with the real server's.
const QString kImpostorHost = QStringLiteral("127.77.0.5");

// Returns the whole file, or empty when it cannot be opened. Workstation treats an empty value as
// "no pinned certificate".
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The real server's certificate, read from the shared manager's TLS folder. This is what other
// workstations are expected to pin.
QString mainCertificateFile() { return ServerCertificate(networkOffice().manager.tlsFolder()).certificateFile(); }

// Another workstation's settings, pointed at `host`:`port`; with `pinned` as the
// certificate recorded for that server (none when empty).
struct Workstation {
    QTemporaryDir dir;
    Config config{dir.path() + QStringLiteral("/settings")};
    // forgetCertificate runs first, so a record left by an earlier case for the same host and port
    // cannot carry over. An empty password or certificate leaves that setting unset, which is how
    // the first-connection case starts with nothing.
    Workstation(const QString &host, int port, const QString &password, const QByteArray &pinned)
    {
        config.setServer(host);
        config.setPort(port);
        config.setDatabaseName(QStringLiteral("office_n"));
        if (!password.isEmpty())
            config.setDbPassword(password);
        forgetCertificate(host, port);
        if (!pinned.isEmpty())
            recordCertificate(host, port, pinned);
    }
};

// Runs maktabctl as this (other) workstation: it reads the certificates recorded here.
int maktabctl(const QStringList &args, QByteArray *err = nullptr)
{
    QProcess p;
    p.start(qEnvironmentVariable("MAKTAB_BIN_DIR") + QStringLiteral("/maktabctl"), args);
    // Waits up to two minutes. A timeout or an abnormal exit both return -1, which no case
    // expects, so either one fails the comparison.
    if (!p.waitForFinished(120000))
        return -1;
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// maktabctl reads the password through --password-file. The file goes away with the caller's
// temporary directory.
QString writePasswordFile(const QString &dir, const QString &password)
{
    const QString path = dir + QStringLiteral("/password");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(password.toUtf8());
    return path;
}

bool encrypted(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // True only when the session reports a non-empty Ssl_cipher value. A failed query counts as
    // not encrypted.
    return q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")) && q.next() && !q.value(1).toString().isEmpty();
}

} // namespace

class TstOfficeTrust : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyOfficeConnectionGoesOverCheckedTls();
    void firstConnectionRecordsTheCertificateShown_data();
    void firstConnectionRecordsTheCertificateShown();
    void impostorGetsNoPassword_data();
    void impostorGetsNoPassword();
    void settingsWithThePasswordAreOwnerOnly();
    void defaultPasswordIsReplacedFromTheSettings();

private:
    // Holds the impostor's own certificate and key. initTestCase creates them once, and every
    // impostor case reuses them.
    QTemporaryDir m_impostorDir;
};

void TstOfficeTrust::initTestCase()
{
    test::NetworkOffice &office = networkOffice();
    // Everything below needs the server to be reachable from kOtherHost. If it is not, the
    // provisioning log is printed to show why.
    QVERIFY2(office.otherHostReachedAfterNetwork, qPrintable(office.log.join('\n')));
    // The office database, made from this workstation.
    DbParams p = office.config.dbParams();
    // A new database or an existing one both pass; only Failed stops the run.
    QVERIFY(db::createOfficeDatabase(p) != db::CreateOutcome::Failed);
    QVERIFY(ServerCertificate(m_impostorDir.path()).ensure());
}

void TstOfficeTrust::everyOfficeConnectionGoesOverCheckedTls()
{
    test::NetworkOffice &office = networkOffice();
    Workstation other(kOtherHost, office.manager.port(), office.config.dbPassword(), readAll(mainCertificateFile()));
    const DbParams params = other.config.dbParams();
    // The CA file the library will use for this workstation must be exactly the certificate
    // recorded for that host and port.
    QCOMPARE(officeCaFile(params), recordedCertificateFile(kOtherHost, office.manager.port()));

    // The library's connections: the start-up repair, the database creation, a scoped connection.
    const db::RepairReport repair = db::repairOffice(params);
    QVERIFY2(repair.error.isEmpty() && !repair.skipped, qPrintable(repair.describe()));
    QString message;
    // The database made in initTestCase is found, so the call reports AlreadyExists and creates
    // nothing.
    QCOMPARE(db::createOfficeDatabase(params, &message), db::CreateOutcome::AlreadyExists);
    {
        db::ScopedConnection c(params, params.database);
        QVERIFY2(c.isOpen(), qPrintable(c.error()));
        // Opening is not enough: the session must also report a cipher.
        QVERIFY(encrypted(c.db()));
    }

    // The command line from the other workstation: its check, its sync command's connection.
    QTemporaryDir home;
    const QStringList connection{QStringLiteral("--host"), kOtherHost, QStringLiteral("--port"),
                                 QString::number(office.manager.port()), QStringLiteral("--database"),
                                 QStringLiteral("office_n"), QStringLiteral("--password-file"),
                                 writePasswordFile(home.path(), office.config.dbPassword())};
    QByteArray err;
    QCOMPARE(maktabctl(QStringList{QStringLiteral("db"), QStringLiteral("check")} + connection, &err), 0);
    const int status = maktabctl(QStringList{QStringLiteral("sync"), QStringLiteral("status")} + connection, &err);
    // sync status may exit with 0 or 3. Any other code fails the case and prints the tool's
    // stderr.
    QVERIFY2(status == 0 || status == 3, err.constData());

    // Without the recorded certificate nothing connects to another workstation.
    forgetCertificate(kOtherHost, office.manager.port());
    // With the recorded certificate gone, the same command now exits with 1.
    QCOMPARE(maktabctl(QStringList{QStringLiteral("db"), QStringLiteral("check")} + connection, &err), 1);
}

void TstOfficeTrust::firstConnectionRecordsTheCertificateShown_data()
{
    QTest::addColumn<bool>("rightPassword");
    QTest::newRow("office password typed") << true;
    QTest::newRow("wrong password typed") << false;
}

void TstOfficeTrust::firstConnectionRecordsTheCertificateShown()
{
    QFETCH(bool, rightPassword);
    test::NetworkOffice &office = networkOffice();
    // Nothing is stored, neither a password nor a pinned certificate, so connectAsking must show
    // the dialog.
    Workstation other(kOtherHost, office.manager.port(), QString(), QByteArray());
    test::ScriptedPrompter prompter;
    QString shown;
    prompter.answerDialog([&](QDialog *d) {
        // The fingerprint label is read only if it exists. Otherwise shown stays empty, and the
        // comparison that follows fails.
        if (auto *l = d->findChild<QLabel *>(QStringLiteral("LblServerFingerprint")))
            shown = l->text();
        d->findChild<QLineEdit *>(QStringLiteral("EdOfficePassword"))
            ->setText(rightPassword ? office.config.dbPassword() : QStringLiteral("not-the-office-password"));
        return int(QDialog::Accepted);
    });
    const bool connected = TFOfficePassword::connectAsking(nullptr, other.config, other.config.dbParams());
    // The same fingerprint as the main workstation's page shows.
    QCOMPARE(shown, serverid::fingerprintOfFile(mainCertificateFile()));
    QVERIFY(shown.size() == 95);
    QCOMPARE(connected, rightPassword);
    const QString recorded = recordedCertificateFile(kOtherHost, office.manager.port());
    // A wrong password must leave no recorded certificate behind.
    QCOMPARE(QFile::exists(recorded), rightPassword);
    if (!rightPassword)
        return;
    QCOMPARE(readAll(recorded), readAll(mainCertificateFile()));
    // The typed password is kept in the other workstation's settings.
    QCOMPARE(other.config.dbPassword(), office.config.dbPassword());
    TFData data(other.config);
    QString error;
    QVERIFY2(data.openConnection(other.config.dbParams(), &error), qPrintable(error));
    QVERIFY(encrypted(data.db()));
    // Afterwards the recorded certificate is enough: no question.
    QVERIFY(TFOfficePassword::connectAsking(nullptr, other.config, other.config.dbParams()));
    // One dialog in total: the second connectAsking used the stored password and certificate
    // without asking.
    QCOMPARE(prompter.asked().size(), size_t(1));
}

void TstOfficeTrust::impostorGetsNoPassword_data()
{
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<bool>("commandLine");
    QTest::newRow("main workstation's certificate recorded, the application") << "main" << false;
    QTest::newRow("main workstation's certificate recorded, the command line") << "main" << true;
    QTest::newRow("impostor holds the recorded certificate's key and asks for cleartext") << "impostor" << false;
}

void TstOfficeTrust::impostorGetsNoPassword()
{
    QFETCH(QString, recorded);
    QFETCH(bool, commandLine);
    test::NetworkOffice &office = networkOffice();
    const ServerCertificate impostorCert(m_impostorDir.path());
    test::ImpostorServer impostor(kImpostorHost, impostorCert.certificateFile(), impostorCert.keyFile());
    const QString password = office.config.dbPassword();
    // The pinned certificate is either the real server's, which the impostor cannot present, or
    // the impostor's own. In both cases the password must not reach it.
    Workstation other(kImpostorHost, impostor.port(), password,
                      readAll(recorded == QLatin1String("main") ? mainCertificateFile() : impostorCert.certificateFile()));
    if (commandLine) {
        QTemporaryDir home;
        // This row pins the main certificate, so maktabctl must refuse with exit code 1.
        QCOMPARE(maktabctl({QStringLiteral("db"), QStringLiteral("check"), QStringLiteral("--host"), kImpostorHost,
                                         QStringLiteral("--port"), QString::number(impostor.port()),
                                         QStringLiteral("--password-file"), writePasswordFile(home.path(), password)}),
                 1);
    } else {
        TFData data(other.config);
        QVERIFY(!data.openConnection(other.config.dbParams()));
    }
    // At least one connection shows the client really reached the impostor, which gives meaning to
    // the check that the password never arrived.
    QVERIFY(impostor.connections() >= 1);
    QVERIFY2(!impostor.received().contains(password.toUtf8()), "the impostor received the office password");
    // Only the application row that pins the main certificate goes on to check the
    // changed-certificate message.
    if (recorded != QLatin1String("main") || commandLine)
        return;
    // The lawyer is told in Arabic, and the other certificate is not taken.
    test::ScriptedPrompter prompter;
    // Its certificate is read over the network: a loaded machine may need a second look.
    QTRY_VERIFY_WITH_TIMEOUT(TFOfficePassword::certificateChanged(other.config.dbParams()), 60000);
    // The changed certificate refuses the connection, and the only message shown is
    // kCertificateChanged.
    QVERIFY(!TFOfficePassword::connectAsking(nullptr, other.config, other.config.dbParams()));
    QCOMPARE(prompter.messages(), QStringList{TFOfficePassword::kCertificateChanged});
    // The recorded certificate is still the main one: the impostor's did not replace it.
    QCOMPARE(readAll(recordedCertificateFile(kImpostorHost, impostor.port())), readAll(mainCertificateFile()));
    QVERIFY(!impostor.received().contains(password.toUtf8()));
}

void TstOfficeTrust::settingsWithThePasswordAreOwnerOnly()
{
    QTemporaryDir dir;
    Config config(dir.path() + QStringLiteral("/settings"));
    config.setDbPassword(QStringLiteral("secret-1"));
    config.setServer(QStringLiteral("127.0.0.1"));
    // The password is set twice with another setting in between, so the file is rewritten after it
    // already holds a password. Its mode must still give nothing to group or others.
    config.setDbPassword(QStringLiteral("secret-2"));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(dir.path() + QStringLiteral("/settings/GS_TARVEL.conf")) & others, QFileDevice::Permissions());
    // A recorded certificate file is held to the same rule. It is then removed so that no later
    // case sees it.
    QVERIFY(recordCertificate(QStringLiteral("127.77.0.9"), 3306, "-----BEGIN CERTIFICATE-----\n"));
    QCOMPARE(QFile::permissions(recordedCertificateFile(QStringLiteral("127.77.0.9"), 3306)) & others, QFileDevice::Permissions());
    forgetCertificate(QStringLiteral("127.77.0.9"), 3306);
}

// QtTest runs slots in declaration order, so this case, which changes the shared office password,
// comes after every case that reads it.
void TstOfficeTrust::defaultPasswordIsReplacedFromTheSettings()
{
    test::NetworkOffice &office = networkOffice();
    // An office still on the historical default password.
    office.config.setDbPassword(Config::kDefaultDbPassword);
    // With the default now in the settings, Verifier_les_User must return true before any renewal.
    QVERIFY(office.manager.Verifier_les_User());
    Workstation other(kOtherHost, office.manager.port(), Config::kDefaultDbPassword, readAll(mainCertificateFile()));
    {
        // Shows that the default still opens the server from another workstation before the
        // renewal.
        db::ScopedConnection c(other.config.dbParams(), QString());
        QVERIFY2(c.isOpen(), qPrintable(c.error()));
    }

    test::ScriptedPrompter prompter;
    TFData data(office.config);
    QVERIFY(data.openConnection(office.config.dbParams()));
    data.SetUserInf(QStringLiteral("1"), QStringLiteral("المحامي 1"), QStringLiteral("0"));
    OfficeNetworkPanel panel(data, office.base.path());
    panel.show();
    auto *renew = panel.findChild<QPushButton *>(QStringLiteral("BtnRenewOfficePassword"));
    // The renew button must be visible while the default is in use; after a successful renewal it
    // must be hidden.
    QVERIFY(renew && renew->isVisible());
    prompter.answerConfirm(true);
    renew->click();
    const QString fresh = office.config.dbPassword();
    // The new password must differ from the default and be at least 20 characters long. On
    // failure, the prompts shown explain why.
    QVERIFY2(fresh != Config::kDefaultDbPassword && fresh.size() >= 20, qPrintable(prompter.messages().join('\n')));
    QVERIFY(!renew->isVisible());
    // The open connection carries on with the new password instead of dropping.
    QVERIFY(data.isConnected());
    QCOMPARE(data.connectionParams().password, fresh);

    // The server took it; the default opens nothing any more, here or from another workstation.
    DbParams here = office.config.dbParams();
    {
        db::ScopedConnection c(here, QString());
        QVERIFY2(c.isOpen(), qPrintable(c.error()));
    }
    here.password = Config::kDefaultDbPassword;
    // The server now refuses the default.
    QVERIFY(!db::ScopedConnection(here, QString()).isOpen());

    // The other workstation is asked once for the new password, then keeps it.
    prompter.clear();
    prompter.answerDialog([&](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EdOfficePassword"))->setText(fresh);
        return int(QDialog::Accepted);
    });
    QVERIFY(TFOfficePassword::connectAsking(nullptr, other.config, other.config.dbParams()));
    QCOMPARE(other.config.dbPassword(), fresh);
    QVERIFY(TFOfficePassword::connectAsking(nullptr, other.config, other.config.dbParams()));
    QCOMPARE(prompter.asked().size(), size_t(1));
}

QTEST_MAIN(TstOfficeTrust)
#include "tst_officetrust.moc"
