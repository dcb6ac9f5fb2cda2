/*
 * Drives the TFLogin window end to end against a live MySQL test server. Each test builds a
 * LoginRig with its own settings and provisioning folder, shows the window, and waits for its
 * connection pass to reach the account list or a fallback panel. It then checks the visible
 * panels, the stored settings and the prompts captured by ScriptedPrompter. Cases cover database
 * creation, password checks, unreachable and refusing servers, local server provisioning, two
 * simultaneous first starts, damaged databases, the due-case reminder and re-login. Each test
 * destroys the window, then the data module, and drops its database last.
 */
#include "agenda/TFNotif.h"
#include "core/Config.h"
#include "core/Password.h"
#include "core/TFData.h"
#include "dashboard/TFBureaux.h"
#include "db/SchemaRunner.h"
#include "login/TFLogin.h"
#include "provisioning/TMySQLServiceManager.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace maktab;

namespace {

// Milliseconds allowed for a connection pass to show its outcome; passed to qWaitFor and the QTRY
// macros.
constexpr int kWait = 60000;

// One login window on the test server, with its own settings and an empty
// provisioning folder whose administrator file does not open the test server.
struct LoginRig {
    // Holds the settings file and the provisioning base and is removed with the rig, so every test
    // starts from empty settings and an empty folder.
    QTemporaryDir dir;
    // Declared in this order so destruction runs login, then data, then config, the reverse of
    // construction; data is built from *config and login from *data.
    std::unique_ptr<Config> config;
    std::unique_ptr<TFData> data;
    std::unique_ptr<TFLogin> login;

    // Passing false for foreignAdminFile leaves base() without mysql/admin.cnf; only the
    // provisioning test does that.
    LoginRig(const QString &address, const QString &database, bool foreignAdminFile = true)
    {
        // Port and password come from the shared test server, while the address and database name
        // come from the caller, so a test can aim at an address where nothing listens.
        const DbParams server = test::serverParams();
        config = std::make_unique<Config>(dir.path() + QStringLiteral("/settings"));
        config->setServer(address);
        config->setPort(server.port);
        config->setDbPassword(server.password);
        config->setDatabaseName(database);
        if (foreignAdminFile) {
            QDir().mkpath(base() + QStringLiteral("/mysql"));
            QFile admin(base() + QStringLiteral("/mysql/admin.cnf"));
            admin.open(QIODevice::WriteOnly);
            admin.write("[client]\nuser=root\npassword=not-this-server\n");
            admin.close();
        }
        data = std::make_unique<TFData>(*config);
        login = std::make_unique<TFLogin>(*data);
        // Set before any show(), so the first pass already uses this folder.
        login->setProvisioningBase(base());
    }
    QString base() const { return dir.path() + QStringLiteral("/base"); }
    // Looks a child widget up by object name and aborts the whole run when it is missing, so a
    // renamed widget fails loudly instead of through a null pointer.
    template <typename T> T *find(const char *name) const
    {
        T *w = login->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    bool panelVisible(const char *name) const { return find<QWidget>(name)->isVisible(); }
    // True once the user panel is visible with at least one account and LblNote's "checking"
    // property is false; false if that has not happened within kWait.
    bool waitForAccounts() const
    {
        // ... and the default-password note is decided.
        return QTest::qWaitFor([&] {
            return panelVisible("PanelUser") && find<QComboBox>("sComboBox1")->count() > 0
                   && !find<QWidget>("LblNote")->property("checking").toBool();
        }, kWait);
    }
    QStringList accountNames() const
    {
        QStringList out;
        auto *box = find<QComboBox>("sComboBox1");
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Focuses and clears EdPass before typing and pressing Return, so two calls in a row submit
    // two separate attempts.
    void typePassword(const QString &text) const
    {
        auto *edit = find<QLineEdit>("EdPass");
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

// Uses its own "dropper" connection, so it works after the rig's data module is gone; IF EXISTS
// makes it harmless for a name that was never created.
void dropDatabase(const QString &name)
{
    DbParams p = test::serverParams();
    QSqlDatabase db = test::openConnection(p, QStringLiteral("dropper"));
    QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
    db.close();
}

// Builds prefix, process id and a counter, for example tl_new_4812_1 and then tl_new_4812_2, so
// parallel runs on one server use different databases.
QString uniqueName(const char *prefix)
{
    static int n = 0;
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(prefix)).arg(QCoreApplication::applicationPid()).arg(++n);
}

} // namespace

class TstLogin : public QObject {
    Q_OBJECT
private slots:
    void createsMissingDatabaseAndListsAccounts();
    void passwordCheck_data();
    void passwordCheck();
    void unreachableAddressLeadsToNetworkPanel();
    void mainMachineOnAnotherPort();
    void reminderListsDueCasesAndClearsTickedOnes();
    void mainWindowOpensAfterLogin();
    void provisionsTheLocalServerAutomaticallyAndByHand();
    void refusedPasswordAskedOnce_data();
    void refusedPasswordAskedOnce();
    void twoLoginsStartingTogetherCreateTheOfficeOnce();
    void unfinishedOfficeDatabase_data();
    void unfinishedOfficeDatabase();
    void changeUserShowingReadsAccountsAndPasswordsAgain();
};

void TstLogin::createsMissingDatabaseAndListsAccounts()
{
    test::ScriptedPrompter prompter;
    const QString name = uniqueName("tl_new");
    // A fresh unique name means the database does not exist yet; the pass has to create it
    // together with its two default accounts.
    LoginRig rig(QStringLiteral("127.0.0.1"), name);
    rig.login->show();
    QVERIFY(rig.waitForAccounts());
    QCOMPARE(rig.accountNames(), (QStringList{QStringLiteral("المحامي 1"), QStringLiteral("المساعد")}));
    QVERIFY(rig.panelVisible("LblNote"));
    QVERIFY(!rig.panelVisible("PanelNetwork"));
    QVERIFY(rig.data->isConnected());
    QCOMPARE(rig.data->db().databaseName(), name);
    // Zero provisioning runs: the database was created on the running server, not through a local
    // install.
    QCOMPARE(rig.login->provisioningRuns(), 0);
    // QVERIFY2 prints every captured message if any appeared.
    QVERIFY2(prompter.messages().isEmpty(), qPrintable(prompter.messages().join('\n')));
    rig.login.reset();
    rig.data.reset();
    dropDatabase(name);
}

void TstLogin::passwordCheck_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("default password") << "5183" << "5183" << true;
    QTest::newRow("wrong password") << "5183" << "5184" << false;
    // The same password with different letter case must be refused, so the check is
    // case-sensitive.
    QTest::newRow("letter case differs") << "Sesame9" << "sesame9" << false;
    QTest::newRow("changed password") << "Sesame9" << "Sesame9" << true;
}

void TstLogin::passwordCheck()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    test::ScriptedPrompter prompter;
    DbParams office;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &office);
    QSqlQuery q(db);
    // Account 1 gets the hash of the row's stored password and theme 4, which the accepted branch
    // expects back in UserInf()[2] and selectedTheme().
    q.prepare(QStringLiteral("UPDATE `user` SET Us_pass = ?, theme = 4 WHERE Us_id = 1"));
    q.addBindValue(password::hash(stored));
    QVERIFY(q.exec());

    LoginRig rig(QStringLiteral("127.0.0.1"), office.database);
    rig.login->show();
    QVERIFY(rig.waitForAccounts());
    // The note shows only while the first account keeps the default password.
    QCOMPARE(rig.panelVisible("LblNote"), stored == QLatin1String("5183"));
    // The first account is preselected, so the typed password is checked against account 1.
    QCOMPARE(rig.find<QComboBox>("sComboBox1")->currentIndex(), 0);

    rig.typePassword(typed);
    if (accepted) {
        // On acceptance the window hides and the data module holds account 1's id, name and theme,
        // with no message shown.
        QCOMPARE(rig.login->result(), int(QDialog::Accepted));
        QVERIFY(!rig.login->isVisible());
        QCOMPARE(rig.data->GetUserID(), QStringLiteral("1"));
        QCOMPARE(rig.data->GetUserName(), QStringLiteral("المحامي 1"));
        QCOMPARE(rig.data->UserInf()[2], QStringLiteral("4"));
        QCOMPARE(rig.login->selectedTheme(), QStringLiteral("4"));
        QVERIFY(prompter.messages().isEmpty());
    } else {
        // On refusal the account panel stays up for another try and no user id is recorded.
        QCOMPARE(prompter.lastMessage(), QStringLiteral("كلمة المرور الي ادخلتها خاطئة"));
        QVERIFY(rig.login->isVisible());
        QVERIFY(rig.panelVisible("PanelUser"));
        QVERIFY(rig.data->GetUserID().isEmpty());
    }
    QVERIFY(rig.login->ChangeUser());
    rig.login.reset();
    rig.data.reset();
    dropDatabase(office.database);
}

void TstLogin::unreachableAddressLeadsToNetworkPanel()
{
    test::ScriptedPrompter prompter;
    DbParams office;
    test::createOfficeDb(QStringLiteral("office"), &office);
    // Nothing answers on this loopback address: it stands for a machine that is off.
    LoginRig rig(QStringLiteral("127.0.0.2"), office.database);
    rig.login->show();
    // The pass gives up on the address and switches to PanelNetwork, with EdAdress filled from
    // settings and no local provisioning attempted.
    QTRY_VERIFY_WITH_TIMEOUT(rig.panelVisible("PanelNetwork"), kWait);
    QVERIFY(!rig.panelVisible("PanelUser"));
    QCOMPARE(rig.find<QLineEdit>("EdAdress")->text(), QStringLiteral("127.0.0.2"));
    QCOMPARE(rig.login->provisioningRuns(), 0);
    // No mysql/data folder under the base confirms no local server was set up either.
    QVERIFY(!QFile::exists(rig.base() + QStringLiteral("/mysql/data")));

    // Another machine that does not answer: the message, and the panel stays.
    rig.find<QLineEdit>("EdAdress")->setText(QStringLiteral("127.0.0.3"));
    QTest::mouseClick(rig.find<QPushButton>("BtnConnectServer"), Qt::LeftButton);
    QCOMPARE(prompter.lastMessage(), QStringLiteral("جهاز السيرفر غير متوفر قد يكون العنوان خاطى او ان جدار الحماية مفعل"));
    QVERIFY(rig.panelVisible("PanelNetwork"));
    // A failed try leaves the stored server address as it was.
    QCOMPARE(rig.config->server(), QStringLiteral("127.0.0.2"));

    // The local database serves this run; the stored address stays.
    QTest::mouseClick(rig.find<QPushButton>("BtnLocalDb"), Qt::LeftButton);
    QVERIFY(rig.waitForAccounts());
    QCOMPARE(rig.accountNames().size(), 2);
    QCOMPARE(rig.login->AdressIP(), QStringLiteral("127.0.0.1"));
    QCOMPARE(rig.config->server(), QStringLiteral("127.0.0.2"));
    QCOMPARE(rig.login->provisioningRuns(), 0);
    rig.login.reset();
    rig.data.reset();
    dropDatabase(office.database);
}

void TstLogin::mainMachineOnAnotherPort()
{
    test::ScriptedPrompter prompter;
    DbParams office;
    test::createOfficeDb(QStringLiteral("office"), &office);
    LoginRig rig(QStringLiteral("127.0.0.2"), office.database);
    // Stored: the default port, where the main machine's server is not.
    rig.config->setPort(3306);
    rig.login->show();
    QTRY_VERIFY_WITH_TIMEOUT(rig.panelVisible("PanelNetwork"), kWait);
    auto *port = rig.find<QLineEdit>("EdPort");
    // EdPort shows the stored port so the user can correct it.
    QCOMPARE(port->text(), QStringLiteral("3306"));

    // A port that is no port: refused in Arabic, what was typed stays.
    rig.find<QLineEdit>("EdAdress")->setText(QStringLiteral("127.0.0.1"));
    // 70000 exceeds 65535, the highest TCP port, so it must be refused before any connection
    // attempt.
    port->setText(QStringLiteral("70000"));
    QTest::mouseClick(rig.find<QPushButton>("BtnConnectServer"), Qt::LeftButton);
    QVERIFY(prompter.lastMessage().startsWith(QStringLiteral("اكتب رقم منفذ صحيحاً")));
    QCOMPARE(port->text(), QStringLiteral("70000"));
    QVERIFY(rig.panelVisible("PanelNetwork"));

    // The main machine's real port: connected, and both are kept.
    port->setText(QString::number(office.port));
    QTest::mouseClick(rig.find<QPushButton>("BtnConnectServer"), Qt::LeftButton);
    QVERIFY(rig.waitForAccounts());
    // Only after a successful connect are the address and port both written to config, and the
    // open connection uses that port.
    QCOMPARE(rig.config->server(), QStringLiteral("127.0.0.1"));
    QCOMPARE(rig.config->port(), office.port);
    QCOMPARE(rig.data->db().port(), office.port);
    rig.login.reset();
    rig.data.reset();
    dropDatabase(office.database);
}

void TstLogin::reminderListsDueCasesAndClearsTickedOnes()
{
    test::ScriptedPrompter prompter;
    DbParams office;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &office);
    // One client owns every case, and its name appears in each checkbox label.
    test::mustExec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES ('موكل التذكير', '')"));
    QSqlQuery cq(db);
    QVERIFY(cq.exec(QStringLiteral("SELECT Cl_Id FROM client WHERE Cl_Nom = 'موكل التذكير'")) && cq.next());
    const qint64 clientId = cq.value(0).toLongLong();

    // Filing dates relative to today; only 0 to 9 days ahead are reminded.
    const QList<int> offsets{-1, 0, 5, 9, 10};
    // Maps each day offset to the af_Id of the case created for it.
    QMap<int, qint64> caseOf;
    int num = 1;
    for (int offset : offsets) {
        QSqlQuery ins(db);
        // The bound offset feeds DATE_ADD for af_plus1, the date the reminder reads; af_Num runs 1
        // to 5 so each row can be found again by number and year.
        ins.prepare(QStringLiteral(
            "INSERT INTO affaire (af_Num, af_NumCourt, af_Class, af_TypeClient, af_Client, af_objectife, "
            "af_DateDossier, af_Contre, af_Anne, Af_Nature, af_plus1) "
            "VALUES (?, ?, 0, 'مدعي', ?, 'موضوع', CURDATE(), 'خصم', 2024, 1, DATE_ADD(CURDATE(), INTERVAL ? DAY))"));
        ins.addBindValue(num);
        // af_NumCourt becomes N followed by the offset, for example N5 for the case due in five
        // days; it appears in the checkbox label.
        ins.addBindValue(QStringLiteral("N%1").arg(offset));
        ins.addBindValue(clientId);
        ins.addBindValue(offset);
        QVERIFY2(ins.exec(), qPrintable(ins.lastError().text()));
        QSqlQuery id(db);
        QVERIFY(id.exec(QStringLiteral("SELECT af_Id FROM affaire WHERE af_Num = %1 AND af_Anne = 2024").arg(num)) && id.next());
        caseOf[offset] = id.value(0).toLongLong();
        ++num;
    }

    QStringList shown;
    // Records every checkbox as objectName|text, ticks the boxes of the cases due today and in
    // nine days, presses sButton1, and returns whatever result the button left on the dialog.
    prompter.answerDialog([&](QDialog *d) {
        for (QCheckBox *box : d->findChildren<QCheckBox *>())
            shown << box->objectName() + QLatin1Char('|') + box->text();
        d->findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(caseOf[0]))->setChecked(true);
        d->findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(caseOf[9]))->setChecked(true);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("sButton1")), Qt::LeftButton);
        return d->result();
    });

    LoginRig rig(QStringLiteral("127.0.0.1"), office.database);
    rig.login->show();
    QVERIFY(rig.waitForAccounts());
    rig.typePassword(QStringLiteral("5183"));
    QCOMPARE(rig.login->result(), int(QDialog::Accepted));
    // The reminder appears after login acceptance, so it is awaited separately, for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(!prompter.asked().empty(), 10000);
    QCOMPARE(prompter.asked().front().kind, QStringLiteral("dialog"));
    QCOMPARE(prompter.asked().front().title, QStringLiteral("تنبيه"));

    shown.sort();
    QStringList expected;
    for (int offset : {0, 5, 9})
        expected << QStringLiteral("CheckBox%1|قضية رقم N%2 للسيد :موكل التذكير").arg(caseOf[offset]).arg(offset);
    expected.sort();
    QCOMPARE(shown, expected);

    QSqlQuery check(db);
    // The second column reads true where af_plus1 has been cleared to NULL.
    QVERIFY(check.exec(QStringLiteral("SELECT af_Id, af_plus1 IS NULL FROM affaire")));
    QMap<qint64, bool> cleared;
    while (check.next())
        cleared[check.value(0).toLongLong()] = check.value(1).toBool();
    // Only the ticked cases 0 and 9 lose their date; case 5 stays pending, and cases -1 and 10,
    // which were never shown, are untouched.
    QCOMPARE(cleared.value(caseOf[0]), true);
    QCOMPARE(cleared.value(caseOf[9]), true);
    QCOMPARE(cleared.value(caseOf[5]), false);
    QCOMPARE(cleared.value(caseOf[-1]), false);
    QCOMPARE(cleared.value(caseOf[10]), false);
    rig.login.reset();
    rig.data.reset();
    dropDatabase(office.database);
}

void TstLogin::mainWindowOpensAfterLogin()
{
    // The wiring of the program's main(): the main window's first showing runs the login.
    test::ScriptedPrompter prompter;
    DbParams office;
    test::createOfficeDb(QStringLiteral("office"), &office);
    LoginRig rig(QStringLiteral("127.0.0.1"), office.database);
    TFBureaux bureaux(*rig.data);
    // Reparents the login under the main window while keeping its own window flags, so it remains
    // a separate dialog window.
    rig.login->setParent(&bureaux, rig.login->windowFlags());
    TFLogin *login = rig.login.get();
    // The main window calls this handler on its first showing, and run()'s outcome is followed by
    // either loggedIn or loginRefused.
    bureaux.setLoginHandler([login] { return login->run(); });
    // run() goes through the prompter, so the login is driven inside this callback: wait for
    // accounts, type the default password, and hand back the window's result.
    prompter.answerDialog([&rig](QDialog *d) {
        if (!rig.waitForAccounts())
            return int(QDialog::Rejected);
        rig.typePassword(QStringLiteral("5183"));
        return d->result();
    });
    QSignalSpy loggedIn(&bureaux, &TFBureaux::loggedIn);
    QSignalSpy refused(&bureaux, &TFBureaux::loginRefused);
    bureaux.show();
    // Waits for either signal, so a refusal fails the count check below instead of timing out.
    QTRY_VERIFY_WITH_TIMEOUT(loggedIn.count() + refused.count() > 0, kWait);
    QCOMPARE(loggedIn.count(), 1);
    QCOMPARE(rig.data->GetUserName(), QStringLiteral("المحامي 1"));
    QVERIFY(bureaux.isVisible());
    // Detached from bureaux before the unique_ptr deletes it, leaving the rig as its only owner.
    rig.login->setParent(nullptr);
    rig.login.reset();
    rig.data.reset();
    dropDatabase(office.database);
}

void TstLogin::provisionsTheLocalServerAutomaticallyAndByHand()
{
    test::ScriptedPrompter prompter;
    // No server answers on the configured port of this workstation.
    int port = 0;
    {
        // Binds a free local port and releases it at the end of the block, leaving a port on which
        // nothing answers.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    // Passing false writes no administrator file, so provisioning starts from a bare folder.
    LoginRig rig(QStringLiteral("127.0.0.1"), QStringLiteral("dbtarvel"), false);
    rig.config->setPort(port);
    rig.config->setDbPassword(QStringLiteral("another-Pass"));
    // Stops the provisioned server whenever the test function returns, including an early return
    // from a failed QVERIFY.
    struct StopAtEnd {
        LoginRig &rig;
        ~StopAtEnd() { TMySQLServiceManager(*rig.config, rig.base()).stopServer(); }
    } stop{rig};

    QSignalSpy passes(rig.login.get(), &TFLogin::connectionSequenceDone);
    rig.login->show();
    // The pass that provisioned goes on to the account list; no second pass follows.
    QVERIFY(QTest::qWaitFor([&] { return passes.count() >= 1; }, 180000));
    QTest::qWait(1500);
    QCOMPARE(passes.count(), 1);
    QVERIFY(rig.panelVisible("PanelUser"));
    QCOMPARE(rig.accountNames().size(), 2);
    QCOMPARE(rig.login->provisioningRuns(), 1);
    const QString log = rig.find<QPlainTextEdit>("Memo1")->toPlainText();
    // Memo1 holds the provisioning log; the success line must be in it, and the whole log is
    // printed on failure.
    QVERIFY2(log.contains(QStringLiteral("✅ تمت جميع الخطوات بنجاح!")), qPrintable(log));
    QTRY_VERIFY(rig.panelVisible("LblNote"));
    QVERIFY(rig.data->isConnected());
    QCOMPARE(rig.data->db().port(), rig.config->port());

    // The server stopped: the local choice finds nothing, the install button brings it back.
    rig.data->closeConnection();
    QVERIFY(TMySQLServiceManager(*rig.config, rig.base()).stopServer());
    // BtnChangeAdress returns to the network panel, and BtnLocalDb then finds no local server and
    // shows PanelNotInstalled.
    QTest::mouseClick(rig.find<QPushButton>("BtnChangeAdress"), Qt::LeftButton);
    QVERIFY(rig.panelVisible("PanelNetwork"));
    QTest::mouseClick(rig.find<QPushButton>("BtnLocalDb"), Qt::LeftButton);
    QVERIFY(rig.panelVisible("PanelNotInstalled"));
    QTest::mouseClick(rig.find<QPushButton>("BtnInstall"), Qt::LeftButton);
    // The install button provisions a second time, and the pass then continues to the account
    // list.
    QVERIFY(QTest::qWaitFor([&] { return rig.panelVisible("PanelUser") && rig.accountNames().size() == 2; }, 120000));
    QVERIFY(!rig.panelVisible("PanelNotInstalled"));
    QCOMPARE(rig.login->provisioningRuns(), 2);
    QVERIFY2(prompter.messages().isEmpty(), qPrintable(prompter.messages().join('\n')));
    rig.typePassword(QStringLiteral("5183"));
    QCOMPARE(rig.login->result(), int(QDialog::Accepted));
    rig.login.reset();
    rig.data.reset();
}

void TstLogin::refusedPasswordAskedOnce_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("rightPassword");
    QTest::newRow("office password typed") << true << true;
    QTest::newRow("wrong password typed") << true << false;
    QTest::newRow("cancelled") << false << false;
}

void TstLogin::refusedPasswordAskedOnce()
{
    QFETCH(bool, answered);
    QFETCH(bool, rightPassword);
    test::ScriptedPrompter prompter;
    DbParams office;
    test::createOfficeDb(QStringLiteral("office"), &office);
    LoginRig rig(QStringLiteral("127.0.0.2"), office.database);
    // The workstation's stored password, different from the office server's.
    const QString stale = QStringLiteral("not-the-office-password");
    rig.config->setDbPassword(stale);
    rig.login->show();
    QTRY_VERIFY_WITH_TIMEOUT(rig.panelVisible("PanelNetwork"), kWait);

    // The main machine refuses this workstation's password: the office password is asked.
    prompter.answerDialog([&](QDialog *d) {
        if (!answered)
            return int(QDialog::Rejected);
        d->findChild<QLineEdit *>(QStringLiteral("EdOfficePassword"))
            ->setText(rightPassword ? office.password : QStringLiteral("guess"));
        return int(QDialog::Accepted);
    });
    rig.find<QLineEdit>("EdAdress")->setText(QStringLiteral("127.0.0.1"));
    QTest::mouseClick(rig.find<QPushButton>("BtnConnectServer"), Qt::LeftButton);
    // The prompter records this dialog under the text FOfficePassword.
    QCOMPARE(prompter.asked().front().text, QStringLiteral("FOfficePassword"));
    if (rightPassword) {
        QVERIFY(rig.waitForAccounts());
        QCOMPARE(rig.config->dbPassword(), office.password);
        QCOMPARE(rig.config->server(), QStringLiteral("127.0.0.1"));
        // Kept: the next passes connect without asking again.
        QCOMPARE(prompter.asked().size(), size_t(1));
    } else {
        // A wrong or cancelled answer keeps the stale password and the network panel; only a wrong
        // typed password produces a message, and a cancel produces none.
        QCOMPARE(rig.config->dbPassword(), stale);
        QVERIFY(rig.panelVisible("PanelNetwork"));
        QCOMPARE(prompter.messages(),
                 answered ? QStringList{QStringLiteral("رفض الجهاز الرئيسي كلمة المرور هذه، تأكد منها في إعدادات البرنامج على الجهاز الرئيسي")}
                          : QStringList{});
    }
    rig.login.reset();
    rig.data.reset();
    dropDatabase(office.database);
}

void TstLogin::twoLoginsStartingTogetherCreateTheOfficeOnce()
{
    // Both windows' timers fall due together: one pass runs inside the other's
    // status repaint, as a second workstation's would run beside it.
    test::ScriptedPrompter prompter;
    const QString name = uniqueName("tl_twin");
    LoginRig first(QStringLiteral("127.0.0.1"), name);
    // Both rigs name the same missing database, so both passes try to create it.
    LoginRig second(QStringLiteral("127.0.0.1"), name);
    QSignalSpy firstPasses(first.login.get(), &TFLogin::connectionSequenceDone);
    QSignalSpy secondPasses(second.login.get(), &TFLogin::connectionSequenceDone);
    first.login->show();
    second.login->show();
    QVERIFY(first.waitForAccounts());
    QVERIFY(second.waitForAccounts());
    QTest::qWait(1500);
    // Exactly one pass each, no message, and identical two-account lists show the office was
    // created once without duplicate accounts.
    QCOMPARE(firstPasses.count(), 1);
    QCOMPARE(secondPasses.count(), 1);
    QVERIFY2(prompter.messages().isEmpty(), qPrintable(prompter.messages().join('\n')));
    const QStringList accounts{QStringLiteral("المحامي 1"), QStringLiteral("المساعد")};
    QCOMPARE(first.accountNames(), accounts);
    QCOMPARE(second.accountNames(), accounts);
    first.login.reset();
    second.login.reset();
    first.data.reset();
    second.data.reset();
    dropDatabase(name);
}

void TstLogin::unfinishedOfficeDatabase_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("repaired");
    // An empty database is one the base script never reached: it runs now.
    QTest::newRow("no tables yet") << "DROP_ALL" << true;
    QTest::newRow("script stopped before its last rows") << "DELETE FROM sync_config" << false;
    QTest::newRow("a table missing") << "DROP TABLE retard" << false;
}

void TstLogin::unfinishedOfficeDatabase()
{
    QFETCH(QString, damage);
    QFETCH(bool, repaired);
    test::ScriptedPrompter prompter;
    DbParams office;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &office);
    // DROP_ALL is a marker rather than SQL: the database is dropped and recreated empty.
    if (damage == QLatin1String("DROP_ALL")) {
        test::mustExec(db, QStringLiteral("DROP DATABASE `%1`").arg(office.database));
        test::mustExec(db, QStringLiteral("CREATE DATABASE `%1`").arg(office.database));
    } else {
        // The other rows run their SQL as is, leaving a partial schema that the login must not
        // repair.
        test::mustExec(db, damage);
    }
    db.close();

    LoginRig rig(QStringLiteral("127.0.0.1"), office.database);
    QSignalSpy passes(rig.login.get(), &TFLogin::connectionSequenceDone);
    rig.login->show();
    // Waits only for the pass to end, since no accounts ever appear in the refused cases.
    QVERIFY(QTest::qWaitFor([&] { return passes.count() >= 1; }, kWait));
    if (repaired) {
        QVERIFY(rig.waitForAccounts());
        QCOMPARE(rig.accountNames().size(), 2);
        QVERIFY2(prompter.messages().isEmpty(), qPrintable(prompter.messages().join('\n')));
    } else {
        // Told in Arabic; no table of the half-made database is read.
        QCOMPARE(prompter.messages(),
                 QStringList{QStringLiteral("قاعدة البيانات موجودة لكنها غير مكتملة، استرجع نسخة احتياطية أو اتصل بالمسؤول")});
        QCOMPARE(rig.find<QComboBox>("sComboBox1")->count(), 0);
        // The half-made database leaves the data module disconnected.
        QVERIFY(!rig.data->isConnected());
    }
    rig.login.reset();
    rig.data.reset();
    dropDatabase(office.database);
}

void TstLogin::changeUserShowingReadsAccountsAndPasswordsAgain()
{
    test::ScriptedPrompter prompter;
    DbParams office;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &office);
    LoginRig rig(QStringLiteral("127.0.0.1"), office.database);
    rig.login->show();
    QVERIFY(rig.waitForAccounts());
    rig.typePassword(QStringLiteral("5183"));
    QCOMPARE(rig.login->result(), int(QDialog::Accepted));

    // During the session: the first account's password changes and an account is added.
    QSqlQuery q(db);
    // The password is changed behind the running session, after the window has already been
    // accepted.
    q.prepare(QStringLiteral("UPDATE `user` SET Us_pass = ? WHERE Us_id = 1"));
    q.addBindValue(password::hash(QStringLiteral("Nouveau7")));
    QVERIFY(q.exec());
    // Adds a third account.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO `user` (Us_Nom, Us_pass, us_Type) VALUES ('المحامي 2', '', 0)")));

    QStringList seen;
    // run() shows the window again; the callback records the account list, then tries the old
    // password, which must fail, then the new one.
    prompter.answerDialog([&](QDialog *d) {
        seen = rig.accountNames();
        rig.typePassword(QStringLiteral("5183"));
        rig.typePassword(QStringLiteral("Nouveau7"));
        return d->result();
    });
    QVERIFY(rig.login->run());
    // Three accounts prove the list was read again rather than kept from the first showing.
    QCOMPARE(seen.size(), 3);
    QVERIFY(seen.contains(QStringLiteral("المحامي 2")));
    // Exactly one wrong-password message, caused by the old password.
    QCOMPARE(prompter.messages(), QStringList{QStringLiteral("كلمة المرور الي ادخلتها خاطئة")});
    QCOMPARE(rig.data->GetUserID(), QStringLiteral("1"));
    rig.login.reset();
    rig.data.reset();
    dropDatabase(office.database);
}

QTEST_MAIN(TstLogin)
#include "tst_login.moc"
