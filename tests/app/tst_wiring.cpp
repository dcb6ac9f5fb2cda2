#include "app/MainWiring.h"
#include "core/Config.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "dashboard/CaseListModel.h"
#include "dashboard/TAppointmentPanel.h"
#include "dashboard/TFBureaux.h"
#include "login/TFLogin.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDb.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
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
    void advancedSearchFillsTheGrid();
    void agendaShowsWhatItsWindowsSaved();
    void statisticsOpenMaximisedOnTheLawyersFigures();
    void webLinksAndCourtLookupAreReached();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Config> m_config;
    std::unique_ptr<TFData> m_data;
    std::unique_ptr<TFBureaux> m_bureaux;
    std::unique_ptr<TFLogin> m_login;
};

void TstWiring::init()
{
    DbParams params;
    test::createOfficeDb(QStringLiteral("wiring"), &params);
    m_config = std::make_unique<Config>(m_dir.path());
    m_data = std::make_unique<TFData>(*m_config);
    QString error;
    QVERIFY2(m_data->openConnection(params, &error), qPrintable(error));
    m_data->SetUserInf(QStringLiteral("1"), QStringLiteral("المحامي 1"), QStringLiteral("0"));
    m_bureaux = std::make_unique<TFBureaux>(*m_data);
    m_login = std::make_unique<TFLogin>(*m_data, m_bureaux.get());
    wireMainWindow(*m_bureaux, *m_data, *m_login);
}

void TstWiring::cleanup()
{
    m_login.reset();
    m_bureaux.reset();
    m_data.reset();
    m_config.reset();
}

void TstWiring::windowsWithAHomeAreEnabled_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("enabled");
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
}

void TstWiring::windowsWithAHomeAreEnabled()
{
    QFETCH(QString, button);
    QFETCH(bool, enabled);
    auto *b = m_bureaux->findChild<QAbstractButton *>(button);
    QVERIFY2(b, qPrintable(button));
    QCOMPARE(b->isEnabled(), enabled);
}

void TstWiring::contactsAddPersonThroughTheRegistryDialog()
{
    test::ScriptedPrompter prompts;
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
    QCOMPARE(sql::scalar(m_data->db(), QStringLiteral("SELECT Cl_tell FROM client WHERE Cl_Nom = ?"),
                         {QStringLiteral("سعاد بن علي")})
                 .toString(),
             QStringLiteral("0550 12 34 56"));
}

void TstWiring::closingCancelledKeepsTheWindow()
{
    test::ScriptedPrompter prompts;
    prompts.answerDialog([](QDialog *) { return 0; });
    m_bureaux->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bureaux.get()));
    m_bureaux->close();
    QVERIFY(m_bureaux->isVisible());
    QCOMPARE(prompts.asked().size(), size_t(1));
}

void TstWiring::advancedSearchFillsTheGrid()
{
    sql::execPlain(m_data->db(), QStringLiteral("SET @disable_triggers = 1"));
    sql::exec(m_data->db(),
              QStringLiteral("INSERT INTO affaire (af_Id, af_Num, af_Class, af_TypeClient, af_Client, af_objectife, "
                             "af_DateDossier, af_Contre, af_Anne, Af_Nature, af_user, af_Arch) VALUES "
                             "(501, 1, 0, '', 1, '', '2026-01-05', 'شركة النور', 2026, 1, '1', 1), "
                             "(502, 2, 0, '', 1, '', '2026-01-05', 'زيد', 2026, 1, '1', 1)"));
    QVERIFY(!m_bureaux->runWindow(TFBureaux::Window::CaseFilter));
    auto *filter = m_bureaux->findChild<QWidget *>(QStringLiteral("TFilter"));
    QVERIFY(filter);
    filter->findChild<QAbstractButton *>(QStringLiteral("Option5"))->click(); // the adversary
    auto *text = filter->findChild<QLineEdit *>(QStringLiteral("EditText"));
    QVERIFY(text);
    text->setText(QStringLiteral("النور"));
    QTRY_COMPARE(m_bureaux->caseModel()->rowCount(), 1);
}

// The agenda panel reflects what the appointment and deadline windows saved.
void TstWiring::agendaShowsWhatItsWindowsSaved()
{
    const QDate today(2026, 3, 30);
    m_bureaux->setClock([today] { return QDateTime(today, QTime(8, 0)); });
    m_bureaux->setLoginHandler([] { return true; });
    QSignalSpy logged(m_bureaux.get(), &TFBureaux::loggedIn);
    m_bureaux->show();
    QVERIFY(logged.wait(5000));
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
    QVERIFY(m_bureaux->findChild<QTimer *>(QStringLiteral("timer_alert"))->isActive());
}

void TstWiring::statisticsOpenMaximisedOnTheLawyersFigures()
{
    test::ScriptedPrompter prompts;
    QString count;
    bool maximised = false;
    prompts.answerDialog([&](QDialog *statistics) {
        maximised = statistics->windowState() & Qt::WindowMaximized;
        count = statistics->findChild<QLabel *>(QStringLiteral("lblCount"))->text();
        return int(QDialog::Rejected);
    });
    QVERIFY(m_bureaux->runWindow(TFBureaux::Window::Statistics));
    QCOMPARE(prompts.asked().front().text, QStringLiteral("TFStatistic"));
    QVERIFY(maximised);
    QCOMPARE(count, QStringLiteral("0"));
}

void TstWiring::webLinksAndCourtLookupAreReached()
{
    auto *lookup = m_bureaux->findChild<QAction *>(QStringLiteral("u1"));
    QVERIFY(lookup);
    QVERIFY(lookup->isEnabled());
    test::ScriptedPrompter prompts;
    prompts.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    m_bureaux->findChild<QAbstractButton *>(QStringLiteral("lnkWebLinks"))->click();
    QCOMPARE(prompts.asked().size(), size_t(1));
    QCOMPARE(prompts.asked().at(0).text, QStringLiteral("TSites"));
}

QTEST_MAIN(TstWiring)
#include "tst_wiring.moc"
