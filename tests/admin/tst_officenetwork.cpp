/*
 * Checks the office network settings panel against a freshly created office database. Before each
 * test, init builds a temporary folder, a Config saved there with a known database password, and a
 * TFData connected to a new database, logged in as account 1. cleanup tears these down in reverse
 * order. Each test builds an OfficeNetworkPanel over that data and folder, then drives its child
 * widgets by object name. It checks the results through a ScriptedPrompter that answers and
 * records prompts, a QSignalSpy on restartRequested, and a TMySQLServiceManager that reads back
 * the same folder. Tests that need this workstation's own server must call defineOwnServer before
 * building the panel.
 */
#include "admin/OfficeNetworkPanel.h"
#include "core/Config.h"
#include "core/TFData.h"
#include "provisioning/ServerIdentity.h"
#include "provisioning/ServerCertificate.h"
#include "provisioning/TMySQLServiceManager.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDb.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace maktab;

// Each private slot is run by QtTest as one test case, with init before it and cleanup after it;
// the _data slots feed rows to the slot of the same stem.
class TstOfficeNetwork : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void passwordShownToTheLawyerOnly_data();
    void passwordShownToTheLawyerOnly();
    void servingTheNetworkRestartsOwnServer_data();
    void servingTheNetworkRestartsOwnServer();
    void workstationOfAnotherServerCannotServe();
    void pageShowsPortAndFingerprint();

private:
    // This workstation's server as provisioning leaves it (its definition), not running.
    void defineOwnServer();
    // Finds a descendant of w by exact object name and type. When the widget is missing, qFatal
    // ends the whole run at once instead of letting the test dereference a null pointer.
    template <typename T> T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no widget %s", name);
        return c;
    }

    // Created in init in folder, config, data order. cleanup releases them in reverse, because the
    // data is built from the config and the config's settings file lives in the folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Config> m_config;
    std::unique_ptr<TFData> m_data;
};

void TstOfficeNetwork::init()
{
    DbParams p;
    // Creates a new office database and fills p with the parameters that openConnection uses.
    test::createOfficeDb(QStringLiteral("office"), &p);
    m_dir = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<Config>(m_dir->path() + QStringLiteral("/settings"));
    // The password tests compare the panel's field against this exact value.
    m_config->setDbPassword(QStringLiteral("Office-Pass-7"));
    m_data = std::make_unique<TFData>(*m_config);
    QVERIFY(m_data->openConnection(p));
    // Makes account 1 the current user; passwordShownToTheLawyerOnly treats account 1 as the
    // lawyer and overrides this per row.
    m_data->SetUserInf(QStringLiteral("1"), QStringLiteral("المحامي 1"), QStringLiteral("0"));
}

void TstOfficeNetwork::cleanup()
{
    m_data.reset();
    m_config.reset();
    m_dir.reset();
}

// Uses a manager over the same config and folder that the panel will get, so both resolve the same
// server folder and service file.
void TstOfficeNetwork::defineOwnServer()
{
    TMySQLServiceManager m(*m_config, m_dir->path());
    QDir().mkpath(m.serverFolder());
    QSettings def(m.serviceFile(), QSettings::IniFormat);
    // The port is read from the config at this moment, so a test that changes the port must do it
    // before calling here (pageShowsPortAndFingerprint sets 3311 first).
    def.setValue(QStringLiteral("Service/Port"), m_config->port());
}

void TstOfficeNetwork::passwordShownToTheLawyerOnly_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<bool>("shown");
    QTest::newRow("lawyer") << 1 << true;
    QTest::newRow("assistant") << 2 << false;
}

// Rows: account 1 may reveal the password with no message; account 2 gets exactly one refusal
// message and the field stays masked.
void TstOfficeNetwork::passwordShownToTheLawyerOnly()
{
    QFETCH(int, account);
    QFETCH(bool, shown);
    test::ScriptedPrompter prompter;
    m_data->SetUserInf(QString::number(account), QStringLiteral("x"), QStringLiteral("0"));
    OfficeNetworkPanel panel(*m_data, m_dir->path());
    panel.show();
    auto *password = child<QLineEdit>(&panel, "EdOfficePassword");
    // Before the show button is clicked, the field must not already hold the plain password.
    QVERIFY(password->text() != QStringLiteral("Office-Pass-7"));
    QTest::mouseClick(child<QPushButton>(&panel, "BtnShowOfficePassword"), Qt::LeftButton);
    QCOMPARE(password->text() == QStringLiteral("Office-Pass-7"), shown);
    // The prompter's message list is the only evidence of a refusal; on success it must stay
    // empty.
    QCOMPARE(prompter.messages(), shown ? QStringList{} : QStringList{QStringLiteral("إعدادات شبكة المكتب خاصة بالمحامي")});
}

void TstOfficeNetwork::servingTheNetworkRestartsOwnServer_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

// Row "confirmed": the box ends checked, the served state is saved and one restart is signalled.
// Row "declined": the box stays unchecked, nothing is saved and no signal is sent.
void TstOfficeNetwork::servingTheNetworkRestartsOwnServer()
{
    QFETCH(bool, confirmed);
    test::ScriptedPrompter prompter;
    defineOwnServer();
    OfficeNetworkPanel panel(*m_data, m_dir->path());
    panel.show();
    QSignalSpy restart(&panel, &OfficeNetworkPanel::restartRequested);
    auto *serve = child<QCheckBox>(&panel, "ChkServeNetwork");
    // With this workstation's own server defined and not yet serving, the box must start enabled
    // and unchecked.
    QVERIFY(serve->isEnabled());
    QVERIFY(!serve->isChecked());
    // The answer is queued before the click, because the click raises the question synchronously.
    prompter.answerConfirm(confirmed);
    serve->click();
    // Exactly one prompt, and of kind question, so the click asks once and shows no other message.
    QCOMPARE(prompter.asked().size(), size_t(1));
    QCOMPARE(prompter.asked().front().kind, QStringLiteral("question"));
    QCOMPARE(serve->isChecked(), confirmed);
    // A fresh manager reads the folder again, so this proves the choice was written to disk, not
    // only shown on the box.
    QCOMPARE(TMySQLServiceManager(*m_config, m_dir->path()).servesOfficeNetwork(), confirmed);
    QCOMPARE(restart.count(), confirmed ? 1 : 0);
}

void TstOfficeNetwork::workstationOfAnotherServerCannotServe()
{
    test::ScriptedPrompter prompter;
    // Pointing the config at a server address other than this computer turns the workstation into
    // a client of that server.
    m_config->setServer(QStringLiteral("192.0.2.10"));
    OfficeNetworkPanel panel(*m_data, m_dir->path());
    panel.show();
    // Serving is locked for such a workstation, and the note label must say something about it.
    QVERIFY(!child<QCheckBox>(&panel, "ChkServeNetwork")->isEnabled());
    QVERIFY(!child<QLabel>(&panel, "LblNetworkNote")->text().isEmpty());
    // The password stays readable: it is the one this workstation uses.
    QTest::mouseClick(child<QPushButton>(&panel, "BtnShowOfficePassword"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(&panel, "EdOfficePassword")->text(), QStringLiteral("Office-Pass-7"));
}

// The port label must show the configured port, and the fingerprint label must match the
// certificate file in the server's TLS folder.
void TstOfficeNetwork::pageShowsPortAndFingerprint()
{
    test::ScriptedPrompter prompter;
    // Set before defineOwnServer so the written service definition carries this port too.
    m_config->setPort(3311);
    defineOwnServer();
    const TMySQLServiceManager m(*m_config, m_dir->path());
    // The certificate is created before the panel is built, so the panel finds a file to
    // fingerprint when it loads.
    ServerCertificate cert(m.tlsFolder());
    QVERIFY(cert.ensure());
    OfficeNetworkPanel panel(*m_data, m_dir->path());
    panel.show();
    // What the other workstation types, and the fingerprint its lawyer compares.
    QCOMPARE(child<QLabel>(&panel, "LblServerPort")->text(), QStringLiteral("3311"));
    const QString print = child<QLabel>(&panel, "LblCertificateFingerprint")->text();
    // The same serverid function applied to the same file must give the text the panel shows.
    QCOMPARE(print, serverid::fingerprintOfFile(cert.certificateFile()));
    QCOMPARE(print.size(), 95);
    QVERIFY(!child<QLabel>(&panel, "LblServerAddress")->text().isEmpty());
    // Building and showing the page must not raise any message.
    QVERIFY(prompter.messages().isEmpty());
}

// Creates the application object that the widgets need and runs every private slot in declaration
// order.
QTEST_MAIN(TstOfficeNetwork)
#include "tst_officenetwork.moc"
