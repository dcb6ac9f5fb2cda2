/*
 * Before each test, init builds a test office database, a Config in a temporary directory, the
 * TFData connection, the TFBureaux main window and the TFLogin form, then connects them with
 * wireMainWindow. cleanup destroys them in reverse order. Tests reach widgets by object name
 * through findChild. Each test queues ScriptedPrompter handlers in the order it expects modal
 * dialogs to open. The prompter also records which dialogs and messages appeared. Several tests
 * change rows through the stores or raw SQL, then use QTRY_* to wait until the open lists,
 * counters and agenda panels show the change.
 */
#include "app/MainWiring.h"
#include "cases/CaseStore.h"
#include "cases/HearingStore.h"
#include "clients/ClientStore.h"
#include "clients/PaymentStore.h"
#include "core/Config.h"
#include "core/Password.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "dashboard/CaseListModel.h"
#include "dashboard/TAppointmentPanel.h"
#include "dashboard/TFBureaux.h"
#include "login/TFLogin.h"
#include "documents/DocSearchBox.h"
#include "documents/DocumentStore.h"
#include "support/Screenshot.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDb.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPrintPreviewDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace maktab;

// The main window wired as the application wires it, on a fresh office.
class TstWiring : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowsWithAHomeAreEnabled_data();
    void windowsWithAHomeAreEnabled();
    void contactsAddPersonThroughTheRegistryDialog();
    void closingCancelledKeepsTheWindow();
    void pleadingsButtonOpensTheList();
    void advancedSearchFillsTheGrid();
    void agendaShowsWhatItsWindowsSaved();
    void statisticsOpenMaximisedOnTheLawyersFigures();
    void webLinksAndCourtLookupAreReached();
    void savesShowInEveryOpenList();
    void closingTheCaseBrowserRefreshesTheMainList();
    void changeUserFromTheClosingDialogLogsInAgain();
    void scheduleOfTheTabPrintsWithoutASelectedRow();
    void typedSearchShowsDocumentMatches();

private:
    // Created once for the test object, so every test shares this directory for its Config files.
    // The change-user test also places its provisioning base here.
    QTemporaryDir m_dir;
    std::unique_ptr<Config> m_config;
    std::unique_ptr<TFData> m_data;
    std::unique_ptr<TFBureaux> m_bureaux;
    std::unique_ptr<TFLogin> m_login;
    // Filled by createOfficeDb in init. The change-user test later copies the port, password and
    // database name into the Config.
    DbParams m_params;

    // Inserts a client, a court and an open case whose first hearing falls on the given date, and
    // returns the new case id. The tests choose that date to put the case on or off today's tab.
    qint64 pendingCase(const QDate &hearing);
};

void TstWiring::init()
{
    // createOfficeDb fills params before the connection opens. A failed open stops init with the
    // reported error as the message.
    DbParams &params = m_params;
    test::createOfficeDb(QStringLiteral("wiring"), &params);
    m_config = std::make_unique<Config>(m_dir.path());
    m_data = std::make_unique<TFData>(*m_config);
    QString error;
    QVERIFY2(m_data->openConnection(params, &error), qPrintable(error));
    // The session starts as user 1. The change-user test checks that it ends as user 2.
    m_data->SetUserInf(QStringLiteral("1"), QStringLiteral("المحامي 1"), QStringLiteral("0"));
    m_bureaux = std::make_unique<TFBureaux>(*m_data);
    m_login = std::make_unique<TFLogin>(*m_data, m_bureaux.get());
    // Runs only once both the main window and the login form exist, since it receives both.
    wireMainWindow(*m_bureaux, *m_data, *m_login);
}

void TstWiring::cleanup()
{
    // Released in reverse order of construction, so the login form goes before the window it was
    // given, and the data layer goes before the Config it was built on.
    m_login.reset();
    m_bureaux.reset();
    m_data.reset();
    m_config.reset();
}

void TstWiring::windowsWithAHomeAreEnabled_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("enabled");
    // Each name is the button's object name. A button renamed in its form makes its row fail at
    // the null check below.
    QTest::newRow("case browser") << "sSpeedButton12" << true;
    QTest::newRow("clients") << "sSpeedButton13" << true;
    QTest::newRow("contacts") << "sSpeedButton14" << true;
    QTest::newRow("settings") << "sSpeedButton16" << true;
    QTest::newRow("new case") << "sSpeedButton8" << true;
    QTest::newRow("search by client") << "sSpeedButton18" << true;
    QTest::newRow("postpone") << "sSpeedButton5" << true;
    QTest::newRow("print hearing schedule") << "sSpeedButton7" << true;
    QTest::newRow("advanced search") << "sSpeedButton20" << true;
    QTest::newRow("appointments") << "btn_alert" << true;
    QTest::newRow("deadlines") << "sSpeedButton1" << true;
    QTest::newRow("new appointment") << "btn_add_alert" << true;
    QTest::newRow("new deadline") << "btn_dead" << true;
    QTest::newRow("expenses") << "btn_charge" << true;
    QTest::newRow("statistics") << "sSpeedButton15" << true;
    QTest::newRow("pleadings") << "sSpeedButton19" << true;
}

void TstWiring::windowsWithAHomeAreEnabled()
{
    QFETCH(QString, button);
    QFETCH(bool, enabled);
    // A missing button fails with its object name as the message instead of dereferencing null.
    auto *b = m_bureaux->findChild<QAbstractButton *>(button);
    QVERIFY2(b, qPrintable(button));
    QCOMPARE(b->isEnabled(), enabled);
}

void TstWiring::contactsAddPersonThroughTheRegistryDialog()
{
    test::ScriptedPrompter prompts;
    // The first handler presses add in the contacts window. That opens the person dialog, which
    // the second handler fills and accepts.
    prompts.answerDialog([](QDialog *contacts) {
        contacts->findChild<QAbstractButton *>(QStringLiteral("btnAdd"))->click();
        return int(QDialog::Accepted);
    });
    prompts.answerDialog([](QDialog *person) {
        person->findChild<QLineEdit *>(QStringLiteral("EditNom"))->setText(QStringLiteral("سعاد بن علي"));
        person->findChild<QLineEdit *>(QStringLiteral("EditTel1"))->setText(QStringLiteral("0550 12 34 56"));
        return int(QDialog::Accepted);
    });
    QVERIFY(m_bureaux->runWindow(TFBureaux::Window::Contacts));
    // The phone number is read back from the client table by name, so the check passes through the
    // database, not the widgets.
    QCOMPARE(sql::scalar(m_data->db(), QStringLiteral("SELECT Cl_tell FROM client WHERE Cl_Nom = ?"),
                         {QStringLiteral("سعاد بن علي")})
                 .toString(),
             QStringLiteral("0550 12 34 56"));
}

void TstWiring::closingCancelledKeepsTheWindow()
{
    test::ScriptedPrompter prompts;
    // Answering the closing confirmation with 0 cancels the close. The window must stay visible,
    // and exactly one dialog must have been asked.
    prompts.answerDialog([](QDialog *) { return 0; });
    m_bureaux->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bureaux.get()));
    m_bureaux->close();
    QVERIFY(m_bureaux->isVisible());
    QCOMPARE(prompts.asked().size(), size_t(1));
}

void TstWiring::pleadingsButtonOpensTheList()
{
    test::ScriptedPrompter prompts;
    QString opened;
    // Only records which dialog opened, then rejects it. The pleadings button must open
    // TReport_Form.
    prompts.answerDialog([&opened](QDialog *d) {
        opened = d->objectName();
        return int(QDialog::Rejected);
    });
    m_bureaux->findChild<QAbstractButton *>(QStringLiteral("sSpeedButton19"))->click();
    QCOMPARE(opened, QStringLiteral("TReport_Form"));
}

void TstWiring::advancedSearchFillsTheGrid()
{
    sql::execPlain(m_data->db(), QStringLiteral("SET @disable_triggers = 1"));
    // The two cases differ only in their adversary, and only the first contains the word typed
    // into the filter below.
    sql::exec(m_data->db(),
              QStringLiteral("INSERT INTO affaire (af_Id, af_Num, af_Class, af_TypeClient, af_Client, af_objectife, "
                             "af_DateDossier, af_Contre, af_Anne, Af_Nature, af_user, af_Arch) VALUES "
                             "(501, 1, 0, '', 1, '', '2026-01-05', 'شركة النور', 2026, 1, '1', 1), "
                             "(502, 2, 0, '', 1, '', '2026-01-05', 'زيد', 2026, 1, '1', 1)"));
    // runWindow reports false for the case filter, yet the filter is then found as a child of the
    // main window.
    QVERIFY(!m_bureaux->runWindow(TFBureaux::Window::CaseFilter));
    auto *filter = m_bureaux->findChild<QWidget *>(QStringLiteral("TFilter"));
    QVERIFY(filter);
    filter->findChild<QAbstractButton *>(QStringLiteral("Option5"))->click(); // the adversary
    auto *text = filter->findChild<QLineEdit *>(QStringLiteral("EditText"));
    QVERIFY(text);
    text->setText(QStringLiteral("النور"));
    // No search button is pressed, so the grid must narrow to the one matching case from the text
    // change alone. QTRY waits for that.
    QTRY_COMPARE(m_bureaux->caseModel()->rowCount(), 1);
}

// The agenda panel reflects what the appointment and deadline windows saved.
void TstWiring::agendaShowsWhatItsWindowsSaved()
{
    const QDate today(2026, 3, 30);
    // The fixed clock pins today to 30 March 2026, and the login handler accepts at once. Showing
    // the window must then emit loggedIn within five seconds before the agenda is read.
    m_bureaux->setClock([today] { return QDateTime(today, QTime(8, 0)); });
    m_bureaux->setLoginHandler([] { return true; });
    QSignalSpy logged(m_bureaux.get(), &TFBureaux::loggedIn);
    m_bureaux->show();
    QVERIFY(logged.wait(5000));
    // Summarises each panel as its item type and ISO date, in panel order, so one comparison
    // checks both content and order.
    auto panelTexts = [this] {
        QStringList out;
        for (TAppointmentPanel *p : m_bureaux->AppointmentPanels())
            out << p->ItemType() + QLatin1Char(':') + p->AppointmentDate().toString(Qt::ISODate);
        return out;
    };
    QVERIFY(panelTexts().isEmpty());
    test::ScriptedPrompter prompts;

    // "اضافة آجَالُ": base date and days; the agenda (this week) lists the computed deadline.
    prompts.answerDialog([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("edtCaseTitle"))->setText(QStringLiteral("استئناف حكم"));
        d->findChild<QDateEdit *>(QStringLiteral("dtBase"))->setDate(QDate(2026, 3, 1));
        d->findChild<QLineEdit *>(QStringLiteral("edtDuration"))->setText(QStringLiteral("31"));
        d->findChild<QAbstractButton *>(QStringLiteral("btnSave"))->click();
        // The handler clicks save itself and returns the dialog's own result. 1 March plus 31 days
        // gives the 1 April entry checked below.
        return d->result();
    });
    QTest::mouseClick(m_bureaux->findChild<QAbstractButton *>(QStringLiteral("btn_dead")), Qt::LeftButton);
    QCOMPARE(panelTexts(), QStringList{QStringLiteral("Deadline:2026-04-01")});

    // A panel's ✏ opens the deadlines window on that deadline; what it saves shows at once.
    prompts.answerDialog([](QDialog *d) {
        d->findChild<QDateEdit *>(QStringLiteral("dtDeadline"))->setDate(QDate(2026, 4, 2));
        d->findChild<QAbstractButton *>(QStringLiteral("btnSave"))->click();
        return int(QDialog::Accepted);
    });
    // The edit window's save reaches the panel only after the click, so the check polls with
    // QTRY_COMPARE.
    QTest::mouseClick(m_bureaux->AppointmentPanels().first()->btnEdit, Qt::LeftButton);
    QTRY_COMPARE(panelTexts(), QStringList{QStringLiteral("Deadline:2026-04-02")});

    // "اضافة موعد": a new appointment today appears above it, and the appointments button blinks.
    prompts.answerDialog([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EditTopic"))->setText(QStringLiteral("لقاء موكل"));
        d->findChild<QAbstractButton *>(QStringLiteral("BtnOk"))->click();
        return d->result();
    });
    QTest::mouseClick(m_bureaux->findChild<QAbstractButton *>(QStringLiteral("btn_add_alert")), Qt::LeftButton);
    QCOMPARE(panelTexts(), (QStringList{QStringLiteral("Alert:2026-03-30"), QStringLiteral("Deadline:2026-04-02")}));
    prompts.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    QTest::mouseClick(m_bureaux->findChild<QAbstractButton *>(QStringLiteral("btn_alert")), Qt::LeftButton);
    // Rejecting the appointments list must leave timer_alert running.
    QVERIFY(m_bureaux->findChild<QTimer *>(QStringLiteral("timer_alert"))->isActive());
}

void TstWiring::statisticsOpenMaximisedOnTheLawyersFigures()
{
    test::ScriptedPrompter prompts;
    QString count;
    bool maximised = false;
    prompts.answerDialog([&](QDialog *statistics) {
        // The dialog's state is captured while it is still open. On a fresh office the count label
        // reads 0.
        maximised = statistics->windowState() & Qt::WindowMaximized;
        count = statistics->findChild<QLabel *>(QStringLiteral("lblCount"))->text();
        return int(QDialog::Rejected);
    });
    QVERIFY(m_bureaux->runWindow(TFBureaux::Window::Statistics));
    // The first recorded prompt carries the statistics form's name as its text.
    QCOMPARE(prompts.asked().front().text, QStringLiteral("TFStatistic"));
    QVERIFY(maximised);
    QCOMPARE(count, QStringLiteral("0"));
}

void TstWiring::webLinksAndCourtLookupAreReached()
{
    // The court lookup is the action named u1. The web links button must then open exactly one
    // dialog, TSites.
    auto *lookup = m_bureaux->findChild<QAction *>(QStringLiteral("u1"));
    QVERIFY(lookup);
    QVERIFY(lookup->isEnabled());
    test::ScriptedPrompter prompts;
    prompts.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    m_bureaux->findChild<QAbstractButton *>(QStringLiteral("lnkWebLinks"))->click();
    QCOMPARE(prompts.asked().size(), size_t(1));
    QCOMPARE(prompts.asked().at(0).text, QStringLiteral("TSites"));
}

qint64 TstWiring::pendingCase(const QDate &hearing)
{
    const QSqlDatabase db = m_data->db();
    ClientRecord client;
    client.nom = QStringLiteral("موكل القوائم");
    CaseRecord r;
    r.natureId = 3;
    r.typeClient = QStringLiteral("مدعي (ة)");
    r.clientId = ClientStore(db).insert(client);
    r.objectif = QStringLiteral("دعوى تعويض");
    r.dateDossier = QDate::currentDate();
    r.contre = QStringLiteral("الخصم");
    r.prix = 20000.0;
    r.userId = 1;
    r.plus1 = zeroDate();
    // The new court's id goes straight into the case record.
    r.courtId = CaseStore(db).addCourt({QStringLiteral("محكمة القوائم"), 0, {}, {}, {}, {}});
    r.numCourt = QStringLiteral("25/0042");
    CaseStore store(db);
    // The case number comes from proposeNumber. The first hearing takes the given date and a
    // purpose text, and only the new case id is returned.
    return store.insertCase(r, store.proposeNumber(), FirstHearing{hearing, QStringLiteral("للإطلاع")}).afId;
}

// A postponement, a verdict and a payment saved by any window reach the main
// window's counters and list, the case browser and the client registry.
void TstWiring::savesShowInEveryOpenList()
{
    test::ScriptedPrompter prompts;
    const QDate today = QDate::currentDate();
    // A hearing yesterday keeps the case off tab 1 (today), while the case browser already lists
    // it as pending.
    const qint64 afId = pendingCase(today.addDays(-1));
    const qint64 clientId = sql::scalar(m_data->db(), QStringLiteral("SELECT af_Client FROM affaire WHERE af_Id = ?"),
                                        {afId}).toLongLong();
    m_bureaux->setTabIndex(1); // today
    QCOMPARE(m_bureaux->caseModel()->rowCount(), 0);
    QVERIFY(m_bureaux->runWindow(TFBureaux::Window::CaseBrowser));
    QVERIFY(m_bureaux->runWindow(TFBureaux::Window::Clients));
    auto *browser = m_bureaux->findChild<QWidget *>(QStringLiteral("TFSowAffaire"));
    auto *clients = m_bureaux->findChild<QWidget *>(QStringLiteral("TFClient"));
    QVERIFY(browser && clients);
    QAbstractItemModel *pending = browser->findChild<QTableView *>(QStringLiteral("DBGrid1"))->model();
    QAbstractItemModel *registry = clients->findChild<QTableView *>(QStringLiteral("DBGrid1"))->model();
    QTRY_COMPARE(pending->rowCount(), 1);
    QCOMPARE(registry->rowCount(), 1);
    // Column 5 of the registry is read before the payment, so the later check needs only a changed
    // value, not a particular sum.
    const QVariant paidBefore = registry->index(0, 5).data();

    // Postponing to today moves the case onto tab 1, so both its counter and the main list reach
    // 1.
    HearingStore(m_data->db()).postpone(afId, {today, QStringLiteral("للمرافعة"), false});
    QTRY_COMPARE(m_bureaux->counters()[1], 1);
    QTRY_COMPARE(m_bureaux->caseModel()->rowCount(), 1);

    HearingStore(m_data->db()).setVerdict(afId, QStringLiteral("رفض الدعوى"), today);
    // After the verdict, the case leaves the browser's pending list.
    QTRY_COMPARE(pending->rowCount(), 0);

    PaymentStore(m_data->db()).addPayment(clientId, afId, 5000.0);
    QTRY_VERIFY(registry->rowCount() == 1 && registry->index(0, 5).data() != paidBefore);
    // No message box may appear along the way. Any that did are printed in the failure message.
    QVERIFY2(prompts.messages().isEmpty(), qPrintable(prompts.messages().join('\n')));
    browser->close();
    clients->close();
}

void TstWiring::closingTheCaseBrowserRefreshesTheMainList()
{
    test::ScriptedPrompter prompts;
    // A hearing 40 days ahead keeps the case off today's tab until the raw update below.
    const qint64 afId = pendingCase(QDate::currentDate().addDays(40));
    m_bureaux->setTabIndex(1);
    QVERIFY(m_bureaux->runWindow(TFBureaux::Window::CaseBrowser));
    auto *browser = m_bureaux->findChild<QWidget *>(QStringLiteral("TFSowAffaire"));
    QVERIFY(browser);
    // A change the stores did not announce (another workstation's) shows once the browser closes.
    sql::exec(m_data->db(), QStringLiteral("UPDATE retard2 SET ReDate = CURDATE() WHERE Re_affaire = ?"), {afId});
    QCOMPARE(m_bureaux->caseModel()->rowCount(), 0);
    browser->close();
    // Closing the browser refreshes both the main list and the today counter.
    QTRY_COMPARE(m_bureaux->caseModel()->rowCount(), 1);
    QCOMPARE(m_bureaux->counters()[1], 1);
}

// The closing dialog's "تغيير المستخدم" connects again and checks the password
// as stored now: one changed during the session counts, the old one no longer.
void TstWiring::changeUserFromTheClosingDialogLogsInAgain()
{
    // Points the Config at the test server, so that reconnecting from the closing dialog reaches
    // the same database.
    m_config->setServer(QStringLiteral("127.0.0.1"));
    m_config->setPort(m_params.port);
    m_config->setDbPassword(m_params.password);
    m_config->setDatabaseName(m_params.database);
    // An administrator file that does not open the test server: no account check there.
    QDir().mkpath(m_dir.path() + QStringLiteral("/base/mysql"));
    QFile admin(m_dir.path() + QStringLiteral("/base/mysql/admin.cnf"));
    QVERIFY(admin.open(QIODevice::WriteOnly));
    admin.write("[client]\nuser=root\npassword=not-this-server\n");
    admin.close();
    // The login form looks for its administrator file under this base.
    m_login->setProvisioningBase(m_dir.path() + QStringLiteral("/base"));
    // The new hash is stored after the session has started, for the account the second handler
    // selects.
    sql::exec(m_data->db(), QStringLiteral("UPDATE `user` SET Us_pass = ? WHERE Us_id = 2"),
              {password::hash(QStringLiteral("Nouveau7"))});

    test::ScriptedPrompter prompts;
    prompts.answerDialog([](QDialog *d) {
        // sButton2 is pressed on the closing dialog, and the handler returns whatever result the
        // click left.
        d->findChild<QAbstractButton *>(QStringLiteral("sButton2"))->click();
        return d->result();
    });
    QStringList listed;
    prompts.answerDialog([&listed](QDialog *d) {
        auto *box = d->findChild<QComboBox *>(QStringLiteral("sComboBox1"));
        // The user list fills only after the reconnection. The handler waits up to 60 seconds for
        // both accounts, then rejects if they never appear.
        if (!QTest::qWaitFor([box] { return box->isVisible() && box->count() == 2; }, 60000))
            return int(QDialog::Rejected);
        for (int i = 0; i < box->count(); ++i)
            listed << box->itemText(i);
        box->setCurrentIndex(1);
        auto *pass = d->findChild<QLineEdit *>(QStringLiteral("EdPass"));
        // The first attempt uses a password other than the one just stored and must draw exactly
        // one wrong-password message. The second uses the new password and must leave user 2
        // logged in.
        for (const char *typed : {"5183", "Nouveau7"}) {
            pass->clear();
            QTest::keyClicks(pass, QString::fromLatin1(typed));
            QTest::keyClick(pass, Qt::Key_Return);
        }
        return d->result();
    });
    m_bureaux->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bureaux.get()));
    m_bureaux->close();
    QCOMPARE(listed, (QStringList{QStringLiteral("المحامي 1"), QStringLiteral("المساعد")}));
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("كلمة المرور الي ادخلتها خاطئة")});
    QCOMPARE(m_data->GetUserID(), QStringLiteral("2"));
    // The main window stays open after the switch.
    QVERIFY(m_bureaux->isVisible());
}

// "طباعة جدول الجلسات" previews the current tab's cases at once: no row needs
// to be selected and no title is asked.
void TstWiring::scheduleOfTheTabPrintsWithoutASelectedRow()
{
    // The case is heard today, so tab 1 lists it while no row is selected.
    pendingCase(QDate::currentDate());
    m_bureaux->setTabIndex(1);
    QCOMPARE(m_bureaux->caseModel()->rowCount(), 1);
    QVERIFY(!m_bureaux->currentCase());
    test::ScriptedPrompter prompts;
    QString printed;
    prompts.answerDialog([&printed](QDialog *d) {
        // Only a print preview records its name. Pending events are processed first, so the
        // screenshot shows the painted preview.
        if (qobject_cast<QPrintPreviewDialog *>(d))
            printed = d->objectName();
        QApplication::processEvents();
        test::screenshot(d, QStringLiteral("schedule-preview"));
        return int(QDialog::Rejected);
    });
    auto *print = m_bureaux->findChild<QAbstractButton *>(QStringLiteral("sSpeedButton7"));
    QVERIFY(print->isEnabled());
    print->click();
    // Exactly one prompt, and it is a dialog, so no question or message box came before the
    // preview.
    QCOMPARE(prompts.asked().size(), size_t(1));
    QCOMPARE(prompts.asked().front().kind, QStringLiteral("dialog"));
    QCOMPARE(printed, QStringLiteral("reportPreview"));
}

// Under the case matches of the typed search: the documents holding the typed
// words ("في الوثائق"); the status bar tells the age of the last good backup.
void TstWiring::typedSearchShowsDocumentMatches()
{
    // A case two days ahead receives a text attachment containing the word searched below.
    const qint64 af = pendingCase(QDate::currentDate().addDays(2));
    const QString text = QStringLiteral("محضر تبليغ الحكم الى الخصم. تم التبليغ بتاريخ اليوم");
    const qint64 doc = DocumentStore(m_data->db()).addAttachment(af, QStringLiteral("محضر"), text.toUtf8(), QStringLiteral(".txt"));
    {
        test::ScriptedPrompter prompts;
        // Any dialog raised while the window is shown is answered with 0.
        prompts.answerDialog([](QDialog *) { return 0; });
        m_bureaux->resize(1366, 768);
        m_bureaux->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_bureaux.get()));
    }
    // loggedIn is emitted directly, not through the login form, before waiting up to 30 seconds
    // for the attachment's text row.
    emit m_bureaux->loggedIn();
    auto *box = m_bureaux->findChild<DocSearchBox *>();
    QVERIFY(box);
    // The background pass reads the new attachment.
    QVERIFY(QTest::qWaitFor([&] {
        return sql::scalar(m_data->db(), QStringLiteral("SELECT COUNT(*) FROM doc_text WHERE d_id = ?"), {doc}).toInt() == 1;
    }, 30000));
    m_bureaux->findChild<QLineEdit *>(QStringLiteral("sEdit1"))->setText(QStringLiteral("تبليغ"));
    // applySearch runs the typed search at once. The document box must hold only the new
    // attachment and be visible.
    m_bureaux->applySearch();
    QCOMPARE(box->results().size(), 1);
    QCOMPARE(box->results().first().id, doc);
    QVERIFY(box->isVisible());
    auto *age = m_bureaux->findChild<QLabel *>(QStringLiteral("LabelBackupAge"));
    QVERIFY(age);
    // The fresh office has no confirmed backup, so the age label shows the no-backup text.
    QCOMPARE(age->text(), QStringLiteral("لا توجد نسخة احتياطية مؤكدة"));
    test::screenshot(m_bureaux.get(), QStringLiteral("dashboard_doc_matches"));
    m_bureaux->findChild<QLineEdit *>(QStringLiteral("sEdit1"))->clear();
    // Clearing the search and applying it again hides the document box.
    m_bureaux->applySearch();
    QVERIFY(box->isHidden());
}

// A full QApplication is built because these tests show widgets and dialogs.
QTEST_MAIN(TstWiring)
#include "tst_wiring.moc"
