// The dashboard against a fresh office database: counters, lists, searches, sorting,
// agenda and the account's options.
#include "LiteralStatements.h"
#include "cases/TFSelectDate.h"
#include "core/Config.h"
#include "core/SearchText.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "dashboard/AgendaStore.h"
#include "dashboard/CaseListModel.h"
#include "dashboard/DashboardQueries.h"
#include "dashboard/HearingPeriods.h"
#include "dashboard/TAppointmentPanel.h"
#include "dashboard/TFBureaux.h"
#include "support/Screenshot.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "ui/Themes.h"


#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <algorithm>

using namespace maktab;

namespace {
// Every expectation is built relative to this fixed day, and every window gets a clock that
// returns kNow, so the results do not depend on the real date. On this day the case tabs' week
// runs from kToday - 2 to kToday + 4.
const QDate kToday(2026, 3, 4);   // a Wednesday
// Ten o'clock splits today's agenda: an appointment at 09:30 counts as past and one at 15:00 as
// still to come.
const QDateTime kNow(kToday, QTime(10, 0));

// Positional placeholders in the statement take the values of v in order. An empty list runs the
// statement with nothing bound.
void exec(const QSqlDatabase &db, const QString &s, const QVariantList &v = {}) { sql::exec(db, s, v); }

// Only the key and the two name columns are written, and the table's defaults fill the rest. Every
// case row names a client, so init adds clients 501 and 502 before any case.
void addClient(const QSqlDatabase &db, qint64 id, const QString &nom, const QString &prenom)
{
    exec(db, QStringLiteral("INSERT INTO client (Cl_Id, Cl_Nom, Cl_Prenom) VALUES (?, ?, ?)"), {id, nom, prenom});
}

// One case with its test defaults: account 1's, not secret, arch 2, not deleted, client 501.
// Designated initializers in smallOffice then give only the fields that differ.
struct CaseRow {
    qint64 id;
    int num;
    QString user = QStringLiteral("1");
    int secret = 0;
    // Case 105 uses arch 4, which the search data calls archived. Neither the counters nor the tab
    // lists ever include it.
    int arch = 2;
    int deleted = 0;
    qint64 client = 501;
    QString subject = QStringLiteral("نزاع");
    // A null value means the case gets no hearing row at all, as with case 106.
    QVariant hearing;   // QDate or null
};

// Writes the case with court 601 (added in init), year 2026 and af_NumCourt "C<num>". Case 4
// therefore carries "C4", which the secret-case search row looks for.
void addCase(const QSqlDatabase &db, const CaseRow &c)
{
    exec(db,
         QStringLiteral("INSERT INTO affaire (af_Id, af_Num, af_NumCourt, af_Class, af_TypeClient, af_Client, af_objectife,"
                        " af_DateDossier, af_Contre, Af_Lieu, af_Anne, af_Arch, Af_Nature, af_user, af_secret, deleted)"
                        " VALUES (?, ?, ?, 0, 'مدعي', ?, ?, '2026-01-10', 'الخصم', 601, 2026, ?, 3, ?, ?, ?)"),
         {c.id, c.num, QStringLiteral("C%1").arg(c.num), c.client, c.subject, c.arch, c.user, c.secret, c.deleted});
    // The hearing row's key is the case key times ten, so case 101 gets row 1010. The key stays
    // unique as long as the case keys do, which holds for every key range used in this file.
    if (!c.hearing.isNull())
        exec(db,
             QStringLiteral("INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne, id_af)"
                            " VALUES (?, ?, ?, 'تأجيل', 2026, ?)"),
             {c.id * 10, c.num, c.hearing, c.id});
}

// Reads af_Id from each record and sorts the keys, so comparisons do not depend on the order a
// statement returns rows.
QList<qint64> ids(const QList<QSqlRecord> &rows)
{
    QList<qint64> out;
    for (const QSqlRecord &r : rows)
        out << r.value(QStringLiteral("af_Id")).toLongLong();
    std::sort(out.begin(), out.end());
    return out;
}

// Only rows the model has already fetched are read, since the loop stops at rowCount(). A paged
// model can therefore give fewer keys than the whole list holds.
QList<qint64> modelIds(const CaseListModel *m)
{
    QList<qint64> out;
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->record(i).value(QStringLiteral("af_Id")).toLongLong();
    std::sort(out.begin(), out.end());
    return out;
}

// The literal statements read the day from the session variable @d. It is set on the same
// connection just before the statement runs, so both see the same session. A failing statement
// aborts the whole run with qFatal instead of failing one check.
QList<qint64> literalIds(const QSqlDatabase &db, const QDate &day, const QString &statement)
{
    exec(db, QStringLiteral("SET @d = ?"), {day});
    QSqlQuery q(db);
    if (!q.exec(statement))
        qFatal("literal statement failed: %s", qPrintable(q.lastError().text()));
    QList<qint64> out;
    while (q.next())
        out << q.record().value(QStringLiteral("af_Id")).toLongLong();
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

// Qt Test runs the private slots in declaration order, calling init before each and cleanup after
// each. Every test therefore starts on a fresh database with no window open.
class TstDashboard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void countersAndTabLists();
    // The _data slot fills the table that the slot of the same name without the suffix reads with
    // QFETCH, once per row.
    void matchesLiteralFormOnEveryWeekday_data();
    void matchesLiteralFormOnEveryWeekday();
    void visibilityAgreesWithGetPermission();
    void listRowsMatchTheView();
    void searchIsBoundAndLiteral_data();
    void searchIsBoundAndLiteral();

    void windowAfterLogin();
    void windowSearchAndFallBack();
    void windowReadsLongListsPageByPage();
    void windowDateSearch();
    void titleClickSortsAndShares();
    void commandsWaitForTheirHandlers();

    void agendaPanels();
    void agendaPanelShowsEveryLineAtTheColumnWidth();
    void agendaFilter();
    void agendaDeleteAndEdit();

    void photo();
    void skinCycling();
    void language();
    void appointmentsButtonBlinks();
    void changeUserReloads();
    void screenshot();
    void fitsASmallScreen_data();
    void fitsASmallScreen();

private:
    void smallOffice();
    // Logs in as the given account and returns the window, which stays owned by m_window.
    TFBureaux *openWindow(const QString &userId = QStringLiteral("1"));

    // The temporary directory lives as long as the test object. It holds the Config files and the
    // pictures that photo() writes.
    QTemporaryDir m_dir;
    std::unique_ptr<Config> m_config;
    std::unique_ptr<TFData> m_data;
    std::unique_ptr<TFBureaux> m_window;
    // A second connection to the same database, used by the tests to seed rows and read back what
    // the window stored. The window itself works through m_data's connection.
    QSqlDatabase m_db;
};

// createOfficeDb fills params, which TFData then uses to open its own connection to the same fresh
// database.
void TstDashboard::init()
{
    DbParams params;
    m_db = test::createOfficeDb(QStringLiteral("office"), &params);
    m_config = std::make_unique<Config>(m_dir.path());
    m_data = std::make_unique<TFData>(*m_config);
    QString error;
    QVERIFY2(m_data->openConnection(params, &error), qPrintable(error));
    // Court 601 is the court that addCase gives every case, so the court-name search row finds
    // every visible case.
    exec(m_db, QStringLiteral("INSERT INTO court (Co_id, Co_Nom, co_class, Co_wilaya, Co_Tell, Co_fax, Co_Email)"
                              " VALUES (601, 'محكمة سيدي امحمد', 0, 'الجزائر', '', '', '')"));
    addClient(m_db, 501, QStringLiteral("بن علي"), QStringLiteral("محمد"));
    // Client 502's quote and percent sign feed the search rows that check the text is bound and
    // matched literally.
    addClient(m_db, 502, QStringLiteral("O'Brien"), QStringLiteral("50% off"));
}

// Objects go in reverse order of construction: the window was built from *m_data and TFData from
// *m_config. The style sheet is reset because logins apply the account's skin to the whole
// application.
void TstDashboard::cleanup()
{
    m_window.reset();
    m_data.reset();
    m_config.reset();
    // Assigning an empty handle drops this copy of the connection handle.
    m_db = QSqlDatabase();
    qApp->setStyleSheet(QString());
}

// Ten cases around Wednesday 4 March 2026, seen by account 1.
void TstDashboard::smallOffice()
{
    addCase(m_db, {.id = 101, .num = 1, .hearing = kToday});                                           // today
    addCase(m_db, {.id = 102, .num = 2, .hearing = kToday.addDays(1)});                                // tomorrow
    addCase(m_db, {.id = 103, .num = 3, .user = QStringLiteral("2"), .hearing = kToday.addDays(-5)});   // another lawyer's, open
    addCase(m_db, {.id = 104, .num = 4, .user = QStringLiteral("2"), .secret = 1, .hearing = kToday});  // another lawyer's secret
    addCase(m_db, {.id = 105, .num = 5, .arch = 4, .subject = QStringLiteral("ارث مؤرشف"), .hearing = kToday});
    addCase(m_db, {.id = 106, .num = 6, .arch = 1, .subject = QStringLiteral("عقد كراء")});             // no hearing
    addCase(m_db, {.id = 107, .num = 7, .deleted = 1, .subject = QStringLiteral("ارث محذوف"), .hearing = kToday});
    addCase(m_db, {.id = 108, .num = 8, .hearing = kToday.addDays(20)});
    addCase(m_db, {.id = 109, .num = 9, .client = 502, .hearing = kToday.addDays(7)});
    addCase(m_db, {.id = 110, .num = 10, .subject = QStringLiteral("50 x"), .hearing = kToday.addDays(8)});
}

TFBureaux *TstDashboard::openWindow(const QString &userId)
{
    const QString name = sql::scalar(m_db, QStringLiteral("SELECT Us_Nom FROM user WHERE Us_id = ?"), {userId}).toString();
    m_data->SetUserInf(userId, name, QStringLiteral("0"));
    m_window = std::make_unique<TFBureaux>(*m_data);
    m_window->setClock([] { return kNow; });
    m_window->setLoginHandler([] { return true; });
    QSignalSpy logged(m_window.get(), &TFBureaux::loggedIn);
    m_window->show();
    if (!logged.wait(5000))
        qFatal("no login");
    return m_window.get();
}

// ---------------------------------------------------------------- statements

void TstDashboard::countersAndTabLists()
{
    smallOffice();
    // Index order is last month, today, tomorrow, week and month, the same as tabs 0 to 4. Worked
    // through: 103 at kToday - 5 is last month; today has 101; tomorrow 102; the week 101 and 102;
    // the month adds 108 (+20), 109 (+7) and 110 (+8), giving 5.
    const std::array<int, 5> expected{1, 1, 1, 2, 5};
    QCOMPARE(DashboardQueries::counts(m_db, kToday, QStringLiteral("1")), expected);
    // The owner of the secret case counts it.
    QCOMPARE(DashboardQueries::counts(m_db, kToday, QStringLiteral("2"))[HearingPeriods::Today], 2);

    // Fetches the statement of tab `tab` for account 1 on kToday and returns its sorted keys.
    auto list = [&](int tab) {
        return ids(DashboardQueries::fetch(m_db, DashboardQueries::tabList(tab, kToday, QStringLiteral("1"))));
    };
    QCOMPARE(list(0), (QList<qint64>{103}));
    QCOMPARE(list(1), (QList<qint64>{101}));
    QCOMPARE(list(2), (QList<qint64>{102}));
    QCOMPARE(list(3), (QList<qint64>{101, 102}));
    QCOMPARE(list(4), (QList<qint64>{101, 102, 108, 109, 110}));
    // Before a tab is chosen: the next seven days, today + 7 included, today + 8 not.
    QCOMPARE(list(-1), (QList<qint64>{101, 102, 109}));

    // Deleting a case changes the counters at once.
    exec(m_db, QStringLiteral("UPDATE affaire SET deleted = 1 WHERE af_Id = 101"));
    // The counters reflect a change made on another connection right away, with no reload step.
    QCOMPARE(DashboardQueries::counts(m_db, kToday, QStringLiteral("1"))[HearingPeriods::Today], 0);
}

// Seven rows run from the Monday before kToday through the following Sunday. QLocale's dayName
// takes 1 for Monday, hence i + 1. Two more rows put the day on a month's last day and on the
// year's first day, where "last month" and "month" cross a boundary.
void TstDashboard::matchesLiteralFormOnEveryWeekday_data()
{
    QTest::addColumn<QDate>("today");
    for (int i = 0; i < 7; ++i)
        QTest::newRow(qPrintable(QLocale::c().dayName(i + 1))) << QDate(2026, 3, 2).addDays(i);
    QTest::newRow("month end") << QDate(2026, 3, 31);
    QTest::newRow("new year, Thursday") << QDate(2026, 1, 1);
}

// One case per day from 45 days back to 45 days ahead, some of them hidden or archived:
// counters and lists equal what the old text statements give for that day.
void TstDashboard::matchesLiteralFormOnEveryWeekday()
{
    QFETCH(QDate, today);
    for (int off = -45, n = 1; off <= 45; ++off, ++n) {
        CaseRow c{.id = 1000 + n, .num = n, .hearing = today.addDays(off)};
        if (n % 7 == 0) {
            c.user = QStringLiteral("2");
            c.secret = 1;
        }
        if (n % 11 == 0)
            c.arch = 4;
        addCase(m_db, c);
    }
    // @d must hold the row's day before the literal counters run, because they take the day from
    // it.
    exec(m_db, QStringLiteral("SET @d = ?"), {today});
    QSqlQuery q(m_db);
    QVERIFY(q.exec(literal::counts(QStringLiteral("1"))));
    QVERIFY(q.next());
    // The literal counters return their five columns from month down to last month, so the columns
    // are read backwards into the same order as DashboardQueries::counts.
    const std::array<int, 5> old{q.value(4).toInt(), q.value(3).toInt(), q.value(2).toInt(), q.value(1).toInt(),
                                 q.value(0).toInt()};
    QCOMPARE(DashboardQueries::counts(m_db, today, QStringLiteral("1")), old);
    // The loop starts at -1 so the untouched seven-day list is compared as well as the five tabs.
    for (int tab = -1; tab < 5; ++tab) {
        const auto mine = ids(DashboardQueries::fetch(m_db, DashboardQueries::tabList(tab, today, QStringLiteral("1"))));
        QCOMPARE(mine, literalIds(m_db, today, literal::tabList(tab, QStringLiteral("1"))));
        // A non-empty result keeps the comparison from passing with both sides empty. Today's case
        // (n 46) and tomorrow's (n 47) are neither secret nor archived, so every period has at
        // least one visible case.
        QVERIFY(!mine.isEmpty());
    }
}

// Case 111 is account 1's own secret and 112 belongs to account "0". The bound condition must
// select exactly what the stored function Get_permission allows, for both accounts.
void TstDashboard::visibilityAgreesWithGetPermission()
{
    smallOffice();
    addCase(m_db, {.id = 111, .num = 11, .user = QStringLiteral("1"), .secret = 1, .hearing = kToday});  // own secret
    addCase(m_db, {.id = 112, .num = 12, .user = QStringLiteral("0"), .hearing = kToday});                 // no lawyer
    for (const QString uid : {QStringLiteral("1"), QStringLiteral("2")}) {
        const auto mine = ids(DashboardQueries::fetch(
            m_db, {QStringLiteral("SELECT * FROM vaffaire WHERE af_user > 0 and (af_user = ? or af_secret <> 1)"), {uid}}));
        QCOMPARE(mine, literalIds(m_db, kToday,
                                  QStringLiteral("SELECT * FROM vaffaire WHERE af_user > 0 and Get_permission(af_id,")
                                      + uid + QStringLiteral(")")));
    }
}

// The lists read the tables directly; each column carries what vaffaire gives for the case.
void TstDashboard::listRowsMatchTheView()
{
    smallOffice();
    exec(m_db, QStringLiteral("UPDATE client SET deleted = 1 WHERE Cl_Id = 502"));
    exec(m_db, QStringLiteral("UPDATE affaire SET af_Contre = CONCAT('أ', CHAR(13, 10), 'ب'), af_num_arch = 7,"
                              " af_date_arch = '2025-05-01' WHERE af_Id = 105"));
    addCase(m_db, {.id = 113, .num = 13, .user = QStringLiteral("x1"), .hearing = kToday});
    // The list statement is put together from caseColumns, a left join to retard2 and caseJoins,
    // so a case without a hearing row still appears. Only non-deleted cases are kept, to match the
    // view.
    QSqlQuery mine = sql::exec(m_db, DashboardQueries::caseColumns()
                                         + QStringLiteral(" FROM affaire a LEFT JOIN retard2 r ON r.Re_affaire = a.af_Id")
                                         + DashboardQueries::caseJoins()
                                         + QStringLiteral(" WHERE a.deleted = 0 ORDER BY a.af_Id"));
    QSqlQuery view = sql::exec(m_db, QStringLiteral("SELECT * FROM vaffaire ORDER BY af_Id"));
    int rows = 0;
    while (view.next()) {
        QVERIFY(mine.next());
        const QSqlRecord v = view.record(), m = mine.record();
        // Every column of the list must exist in the view under the same name and give the same
        // text. Columns only the view has are not checked.
        for (int i = 0; i < m.count(); ++i) {
            const QString name = m.fieldName(i);
            QVERIFY2(v.indexOf(name) >= 0, qPrintable(name));
            QCOMPARE(m.value(i).toString(), v.value(name).toString());
        }
        ++rows;
    }
    // The list must end when the view ends. Together with the count this means both give the same
    // rows in af_Id order.
    QVERIFY(!mine.next());
    // Ten rows: the nine non-deleted cases of smallOffice (107 is deleted) plus 113.
    QCOMPARE(rows, 10);
}

// Traced against smallOffice: "50%" finds only 109 through its client's first name, because 110's
// subject "50 x" has no percent. "5_" finds nothing, while "50" finds both, so "_" matched no
// other character. Deleted 107 shares the archived 105's word yet is never found.
void TstDashboard::searchIsBoundAndLiteral_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("found");
    QTest::newRow("quote") << QStringLiteral("'Brien") << QList<qint64>{109};
    QTest::newRow("percent is a percent") << QStringLiteral("50%") << QList<qint64>{109};
    QTest::newRow("underscore is an underscore") << QStringLiteral("5_") << QList<qint64>{};
    QTest::newRow("digits") << QStringLiteral("50") << QList<qint64>{109, 110};
    QTest::newRow("latin, any case") << QStringLiteral("o'brien") << QList<qint64>{109};
    QTest::newRow("double quote") << QStringLiteral("\"") << QList<qint64>{};
    QTest::newRow("injection") << QStringLiteral("x' OR '1'='1") << QList<qint64>{};
    QTest::newRow("archived case") << QStringLiteral("ارث") << QList<qint64>{105};
    QTest::newRow("case without hearing") << QStringLiteral("عقد كراء") << QList<qint64>{106};
    QTest::newRow("secret of another lawyer hidden") << QStringLiteral("C4") << QList<qint64>{};
    // 108's hearing is at kToday + 20, the date in this row.
    QTest::newRow("hearing date") << QStringLiteral("2026-03-24") << QList<qint64>{108};
    QTest::newRow("office number") << QStringLiteral("2026/10") << QList<qint64>{110};
    // Every case of account 1's view except deleted 107 and the other account's secret 104.
    QTest::newRow("court name") << QStringLiteral("سيدي امحمد") << QList<qint64>{101, 102, 103, 105, 106, 108, 109, 110};
    QTest::newRow("hamza typed, bare alef stored") << QStringLiteral("إرث") << QList<qint64>{105};
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("٢٠٢٦/١٠") << QList<qint64>{110};
}

// The search condition comes back as a statement with bound values, built for account 1.
void TstDashboard::searchIsBoundAndLiteral()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, found);
    smallOffice();
    const BoundQuery condition = CaseSearch::condition(m_db, text, QStringLiteral("1"));
    QCOMPARE(ids(DashboardQueries::fetch(m_db, DashboardQueries::searchPage(condition, std::nullopt))), found);
    // Where the old text form does not break, both find the same cases.
    if (!text.contains(QLatin1Char('\'')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('%'))
        && !text.contains(QLatin1Char('_')) && search::normalize(text) == text)
        QCOMPARE(literalIds(m_db, kToday, literal::search(text, QStringLiteral("1"))), found);
}

// ---------------------------------------------------------------- the window

void TstDashboard::windowAfterLogin()
{
    // Creating the prompter before the window means any dialog raised during login is recorded.
    // The final asked() check requires that a plain login raises none.
    smallOffice();
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("برنامج تسيير مكتب المحامي"));
    QCOMPARE(w->layoutDirection(), Qt::RightToLeft);
    // The shared sort direction starts true. titleClickSortsAndShares relies on this, since its
    // first click sorts descending.
    QVERIFY(w->gridServices().asc_desc);
    // Until Timer2 fires: no tab, empty grid; the untouched state lists the next 7 days.
    QCOMPARE(w->tabIndex(), -1);
    QCOMPARE(w->caseModel()->rowCount(), 0);
    for (int i = 0; i < 5; ++i)
        QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("sTab%1").arg(i))->isChecked());
    // Calling the tab handler directly, before Timer2 picks a tab, loads the untouched list, the
    // same keys as tab -1 in countersAndTabLists.
    w->sTabControl1Change();
    QCOMPARE(modelIds(w->caseModel()), (QList<qint64>{101, 102, 109}));

    // Timer2 picks tab 1 (today) by itself within three seconds of login.
    QTRY_COMPARE_WITH_TIMEOUT(w->tabIndex(), 1, 3000);   // Timer2
    QCOMPARE(modelIds(w->caseModel()), (QList<qint64>{101}));
    QVERIFY(w->findChild<QToolButton *>(QStringLiteral("sTab1"))->isChecked());
    // Each tab caption carries its counter: 1 for today, 5 for the month and 1 for last month, as
    // in countersAndTabLists.
    QCOMPARE(w->findChild<QToolButton *>(QStringLiteral("sTab1"))->text(), QStringLiteral("قضايا اليـــوم (  1  ) "));
    QCOMPARE(w->findChild<QToolButton *>(QStringLiteral("sTab4"))->text(), QStringLiteral("قضايا الشهر  (  5  ) "));
    QCOMPARE(w->findChild<QToolButton *>(QStringLiteral("sTab0"))->text(),
             QStringLiteral("قضايا الشهر الماضي (  1  ) "));

    // Grid: thirteen columns with their widths, rows 25 high.
    auto *grid = w->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QCOMPARE(grid->model()->columnCount(), 13);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("رقم القضية "));
    QCOMPARE(grid->columnWidth(0), 85);
    QCOMPARE(grid->columnWidth(8), 250);
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 25);

    // A click on a tab button loads its list at once, so plain QCOMPARE is enough here, unlike the
    // search.
    QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("sTab3")), Qt::LeftButton);
    QCOMPARE(w->tabIndex(), 3);
    QCOMPARE(modelIds(w->caseModel()), (QList<qint64>{101, 102}));
    QVERIFY(prompts.asked().empty());
}

// Tab 2 (tomorrow, 102) is loaded first so the fall-back after clearing the search can be checked
// against it.
void TstDashboard::windowSearchAndFallBack()
{
    smallOffice();
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    w->setTabIndex(2);
    auto *search = w->findChild<QLineEdit *>(QStringLiteral("sEdit1"));
    QTest::keyClicks(search, QStringLiteral("'Brien"));
    // QTRY waits because the results of typing do not have to appear within the same event-loop
    // turn.
    QTRY_COMPARE(modelIds(w->caseModel()), (QList<qint64>{109}));
    search->setText(QStringLiteral("ارث"));
    QTRY_COMPARE(modelIds(w->caseModel()), (QList<qint64>{105}));
    search->clear();
    // Clearing the text restores the last loaded tab at once, not the untouched seven-day list.
    QCOMPARE(modelIds(w->caseModel()), (QList<qint64>{102}));   // the last loaded tab: tomorrow
    QVERIFY(prompts.messages().isEmpty());
}

// 230 more cases share one subject word; every fifth (i % 5 == 0, 46 cases) has no hearing, the
// rest spread over the next 40 days. The search for that word matches exactly these 230 and none
// of smallOffice's.
void TstDashboard::windowReadsLongListsPageByPage()
{
    smallOffice();
    for (int i = 0; i < 230; ++i)
        addCase(m_db, {.id = 2000 + i, .num = 200 + i, .subject = QStringLiteral("ملف كثير"),
                       .hearing = i % 5 ? QVariant(kToday.addDays(i % 40)) : QVariant()});
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    // Waiting for Timer2's tab first keeps its load from replacing the search results later.
    QTRY_COMPARE(w->tabIndex(), 1);   // the first tab is loaded before the search
    auto *grid = w->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    // At 25 pixels a row, a 100-row page overflows 400 pixels, so the scroll bar has a range to
    // move to its end.
    grid->resize(900, 400);
    w->findChild<QLineEdit *>(QStringLiteral("sEdit1"))->setText(QStringLiteral("كثير"));
    // The first page holds 100 rows.
    QTRY_COMPARE(w->caseModel()->rowCount(), 100);
    w->resize(1366, 738);
    test::screenshot(w, QStringLiteral("dashboard-long-search"));
    // Scrolling to the end reads the next page, until the list is whole.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    // Reaching the scroll bar's end loads one more page of 100.
    QTRY_COMPARE(w->caseModel()->rowCount(), 200);
    // The remaining rows are fetched directly until canFetchMore reports none.
    while (w->caseModel()->canFetchMore({}))
        w->caseModel()->fetchMore({});
    QList<qint64> all;
    for (int i = 0; i < w->caseModel()->rowCount(); ++i)
        all << w->caseModel()->record(i).value(QStringLiteral("af_Id")).toLongLong();
    QCOMPARE(all.size(), 230);
    // The set has as many keys as the list, so no case was read twice across page boundaries.
    QCOMPARE(QSet<qint64>(all.begin(), all.end()).size(), 230);
    // hearing-less cases first, then by date and key
    for (int i = 1; i < all.size(); ++i) {
        const QVariant a = w->caseModel()->record(i - 1).value(QStringLiteral("FDATE"));
        const QVariant b = w->caseModel()->record(i).value(QStringLiteral("FDATE"));
        // Each pair must keep the order: a null date may come before anything, a dated row only
        // before a later date or the same date with a larger key. A null after a dated row fails.
        QVERIFY(a.isNull() || (!b.isNull() && (a.toDate() < b.toDate() || (a.toDate() == b.toDate() && all[i - 1] < all[i]))));
    }
    QVERIFY(prompts.messages().isEmpty());
}

void TstDashboard::windowDateSearch()
{
    smallOffice();
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    // The callback is handed each dialog. Only the date picker with this title is accepted, with
    // kToday chosen; any other dialog is rejected.
    prompts.answerDialog([](QDialog *d) {
        auto *picker = qobject_cast<TFSelectDate *>(d);
        if (!picker || d->windowTitle() != QStringLiteral("اختيار التاريخ"))
            return int(QDialog::Rejected);
        picker->setSelectedDate(kToday);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("sSpeedButton11")), Qt::LeftButton);
    // Archived 105 is found by the date search; secret 104 and deleted 107 are not.
    QCOMPARE(modelIds(w->caseModel()), (QList<qint64>{101, 105}));
    // A rejected picker leaves the list as the previous search left it.
    prompts.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("sSpeedButton11")), Qt::LeftButton);
    QCOMPARE(modelIds(w->caseModel()), (QList<qint64>{101, 105}));
}

void TstDashboard::titleClickSortsAndShares()
{
    smallOffice();
    TFBureaux *w = openWindow();
    w->setTabIndex(4);
    auto *header = w->findChild<QTableView *>(QStringLiteral("DBGrid1"))->horizontalHeader();
    // The header column's position is checked against the model's field name first, so the clicks
    // really sort by Fnum.
    const int fnum = 9;   // "رقم القضية (المكتب)"
    QCOMPARE(w->caseModel()->field(fnum), QStringLiteral("Fnum"));
    auto order = [w] {
        QStringList out;
        for (int i = 0; i < w->caseModel()->rowCount(); ++i)
            out << w->caseModel()->record(i).value(QStringLiteral("Fnum")).toString();
        return out;
    };
    // The first click sorts descending because the shared direction starts true.
    emit header->sectionClicked(fnum);
    QVERIFY(w->currentStatement().statement.endsWith(QStringLiteral(" order by Fnum desc")));
    // Values are compared as text, so the expected order is string order and not numeric order.
    QStringList desc = order();
    QStringList sorted = desc;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    QCOMPARE(desc, sorted);
    // A click in another grid using the service flips the direction for this one too.
    w->gridServices().ClickTitleGrid(QStringLiteral("Cl_Nom"), QStringLiteral("SELECT * FROM client order by Cl_Nom asc"));
    emit header->sectionClicked(fnum);
    QVERIFY(w->currentStatement().statement.endsWith(QStringLiteral(" order by Fnum desc")));
    emit header->sectionClicked(fnum);
    QVERIFY(w->currentStatement().statement.endsWith(QStringLiteral(" order by Fnum asc")));
    // Each click replaces the previous order clause instead of appending another one.
    QCOMPARE(w->currentStatement().statement.count(QStringLiteral("order by"), Qt::CaseInsensitive), 1);
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(order(), sorted);
}

// Command buttons and the delete menu action stay disabled until a handler is installed for them.
void TstDashboard::commandsWaitForTheirHandlers()
{
    smallOffice();
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    auto *view = w->findChild<QToolButton *>(QStringLiteral("sSpeedButton3"));
    auto *clients = w->findChild<QToolButton *>(QStringLiteral("sSpeedButton13"));
    QVERIFY(!view->isEnabled());
    QVERIFY(!clients->isEnabled());
    QVERIFY(!w->findChild<QAction *>(QStringLiteral("N1"))->isEnabled());

    // An installed case command gets the selected row; a true answer refreshes the counters.
    qint64 seen = 0;
    // The handler gets the selected row's record. Returning true makes the window recount and
    // reload; here that makes today's counter go from 1 to 0 and leaves the grid empty.
    w->setCaseCommandHandler(TFBureaux::CaseCommand::Delete, [&](QWidget *, const QSqlRecord &row) {
        seen = row.value(QStringLiteral("af_Id")).toLongLong();
        sql::exec(m_data->db(), QStringLiteral("UPDATE affaire SET deleted = 1 WHERE af_Id = ?"), {seen});
        return true;
    });
    QVERIFY(w->findChild<QAction *>(QStringLiteral("N1"))->isEnabled());
    w->setTabIndex(1);
    w->RefrechNbAffaire();
    QCOMPARE(w->counters()[1], 1);
    auto *grid = w->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    // Row 0 is case 101, the only case of the today tab.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    w->findChild<QAction *>(QStringLiteral("N1"))->trigger();
    QCOMPARE(seen, 101);
    QCOMPARE(w->counters()[1], 0);
    QCOMPARE(w->caseModel()->rowCount(), 0);

    // Statistics: refused to an assistant.
    bool opened = false;
    // The assignment inside return both records the call and returns true.
    w->setWindowHandler(TFBureaux::Window::Statistics, [&](QWidget *) { return opened = true; });
    // The account is switched on the open window without reloading, so the permission is checked
    // when the button is clicked.
    m_data->SetUserInf(QStringLiteral("2"), QStringLiteral("المساعد"), QStringLiteral("0"));
    QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("sSpeedButton15")), Qt::LeftButton);
    QVERIFY(!opened);
    QCOMPARE(prompts.lastMessage(), QStringLiteral("لا تملك الصلاحية للدخول للاحصائيات المالية"));

    // Closing goes to the closing dialog's handler and keeps the window.
    int closings = 0;
    w->setCloseHandler([&] { ++closings; });
    // close() returns false because the window refused the close. The handler ran once and the
    // window stays shown.
    QVERIFY(!w->close());
    QCOMPARE(closings, 1);
    QVERIFY(w->isVisible());
}

// ---------------------------------------------------------------- agenda

namespace {
// The subject is a fixed word followed by the id, so each panel's text can be told apart; the
// client is the same fixed name for all.
void addAlert(const QSqlDatabase &db, const QString &id, const QDate &d, const QTime &t, const QString &topic)
{
    exec(db, QStringLiteral("INSERT INTO alert (id, topic, dt_appointment, time_appointment, client, Subject)"
                            " VALUES (?, ?, ?, ?, 'موكل', ?)"),
         {id, topic, d, t, QStringLiteral("موضوع ") + id});
}
// The server generates the uuid and the case title is built from the id. The case number stays
// null unless one is given; the fourth line of a panel's subject shows it when set.
void addDeadline(const QSqlDatabase &db, quint64 id, const QDate &d, int done, const QVariant &number = {})
{
    exec(db, QStringLiteral("INSERT INTO deadlines (id, uuid, case_title, case_number, type_label, deadline_date, done)"
                            " VALUES (?, UUID(), ?, ?, 'استئناف', ?, ?)"),
         {QVariant::fromValue(id), QStringLiteral("ملف %1").arg(id), number, d, done});
}
// Each entry is the first letter of the item type followed by the item's id, in the order the
// window lists its panels: "A" for alerts and "D" for deadlines, as the expected lists show.
QStringList panelIds(TFBureaux *w)
{
    QStringList out;
    for (TAppointmentPanel *p : w->AppointmentPanels())
        out << p->ItemType().left(1) + p->FID();
    return out;
}
} // namespace

// The setup keeps two hidden items out: alert atom is marked deleted and replaced by atom2 in the
// same slot, and deadline 80 gets deleted_at. The done deadline 79 is still shown.
void TstDashboard::agendaPanels()
{
    addAlert(m_db, QStringLiteral("a15"), kToday, QTime(15, 0), QStringLiteral("اتصال بالموكل"));
    addAlert(m_db, QStringLiteral("a0930"), kToday, QTime(9, 30), QStringLiteral("اجتماع"));
    addAlert(m_db, QStringLiteral("atom"), kToday.addDays(1), QTime(8, 0), QString());
    addDeadline(m_db, 77, kToday, 0, QStringLiteral("12/2026"));
    addDeadline(m_db, 78, kToday.addDays(-1), 0);
    addDeadline(m_db, 79, kToday.addDays(-2), 1);
    exec(m_db, QStringLiteral("UPDATE alert SET deleted = 1 WHERE id = 'atom'"));
    addAlert(m_db, QStringLiteral("atom2"), kToday.addDays(1), QTime(8, 0), QString());
    addDeadline(m_db, 80, kToday, 0);
    exec(m_db, QStringLiteral("UPDATE deadlines SET deleted_at = NOW() WHERE id = 80"));

    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("RadioGroup1_3"))->isChecked());   // week
    // The agenda's week starts two days back, so 79 (-2) and 78 (-1) appear first. Today's timed
    // alerts come next by time, then deadline 77 of the same day, then tomorrow's alert.
    QCOMPARE(panelIds(w), (QStringList{QStringLiteral("D79"), QStringLiteral("D78"), QStringLiteral("Aa0930"),
                                       QStringLiteral("Aa15"), QStringLiteral("D77"), QStringLiteral("Aatom2")}));
    const auto panels = w->AppointmentPanels();
    // 09:30 today is already past at 10:00: grey; 15:00 green on light green; tomorrow blue on white.
    QCOMPARE(panels[2]->iconColor(), QColor(0x808080));
    QCOMPARE(panels[2]->backgroundColor(), QColor(0xF0F0F0));
    QCOMPARE(panels[2]->lblIcon->text(), QStringLiteral("👥"));
    QCOMPARE(panels[3]->iconColor(), QColor(0x008000));
    QCOMPARE(panels[3]->backgroundColor(), QColor(0xE8F5E8));
    QCOMPARE(panels[3]->lblIcon->text(), QStringLiteral("📞"));
    QCOMPARE(panels[3]->lblTime->text(), QStringLiteral("15:00"));
    QCOMPARE(panels[3]->lblDay->text(), QStringLiteral("الأربعاء\n04/03/2026"));
    QCOMPARE(panels[3]->lblSubject->text(), QStringLiteral("موضوع a15\nالعميل: موكل"));
    QCOMPARE(panels[5]->iconColor(), QColor(0x0000FF));
    QCOMPARE(panels[5]->backgroundColor(), QColor(Qt::white));
    QCOMPARE(panels[5]->lblIcon->text(), QStringLiteral("⏰"));
    // Deadlines: today, yesterday, done.
    QCOMPARE(panels[4]->lblTime->text(), QStringLiteral("متبقي 0 يوم"));
    QCOMPARE(panels[4]->lblSubject->text(), QStringLiteral("قضية: ملف 77\nنوع الأجال :استئناف\nرقم القضية: 12/2026"));
    QCOMPARE(panels[4]->backgroundColor(), QColor(0xE8F5E8));
    QCOMPARE(panels[1]->lblTime->text(), QStringLiteral("منتهي"));
    QCOMPARE(panels[1]->iconColor(), QColor(0xFF0000));
    QCOMPARE(panels[0]->lblIcon->text(), QStringLiteral("✓"));
    QCOMPARE(panels[0]->lblTime->text(), QStringLiteral("مكتمل"));
    QCOMPARE(panels[0]->backgroundColor(), QColor(0xF0F0F0));
    // Panels are stacked top to bottom in that order.
    QTRY_VERIFY(panels[0]->y() >= 20 && panels[0]->y() < panels[1]->y() && panels[4]->y() < panels[5]->y());
    // In the main window at 1366 x 768, six panels overflow the column: the agenda
    // scrolls rather than cutting any panel's lines.
    w->showNormal();
    w->resize(1366, 768);
    for (TAppointmentPanel *p : panels) {
        QLabel *subject = p->lblSubject;
        // The label must be at least as tall as its text needs at its current width, so no wrapped
        // line is cut off.
        QTRY_VERIFY2(subject->height() >= subject->heightForWidth(subject->width()),
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(p->FID()).arg(subject->height())
                                    .arg(subject->heightForWidth(subject->width()))));
        QVERIFY(p->rect().contains(subject->geometry()));
        QVERIFY(p->lblDay->height() >= p->lblDay->sizeHint().height());
    }
}

// A lone panel in a 300-pixel column, built without the window, shows that a long case title
// wrapping over several lines still leaves room for the last line.
void TstDashboard::agendaPanelShowsEveryLineAtTheColumnWidth()
{
    AgendaItem item;
    item.kind = AgendaItem::Deadline;
    item.id = QStringLiteral("7");
    item.date = kToday.addDays(3);
    item.caseTitle = QStringLiteral("كريم بن عمر ضد شركة النور للبناء والأشغال");
    item.typeLabel = QStringLiteral("استئناف");
    item.hasCaseNumber = true;
    item.caseNumber = QStringLiteral("2026/12");
    // The agenda column of a 1366 x 768 screen.
    QWidget column;
    column.setLayoutDirection(Qt::RightToLeft);
    auto *lay = new QVBoxLayout(&column);
    auto *panel = new TAppointmentPanel(item, kNow, &column);
    lay->addWidget(panel);
    lay->addStretch(1);
    column.resize(300, 700);
    column.show();
    QVERIFY(QTest::qWaitForWindowExposed(&column));
    QLabel *subject = panel->lblSubject;
    // The subject label must take at least 260 of the column's 300 pixels.
    QVERIFY2(subject->width() >= 260, qPrintable(QString::number(subject->width())));
    QVERIFY(subject->height() >= subject->heightForWidth(subject->width()));
    QVERIFY(panel->rect().contains(subject->geometry()));
    // The case number line, the last one, is inside the panel.
    QVERIFY(subject->text().endsWith(QStringLiteral("2026/12")));
}

// The account logs in at kNow, then gets a Sunday-noon clock. LoadAlerts rebuilds the agenda with
// it before the filters are checked.
void TstDashboard::agendaFilter()
{
    // Sunday 8 March: the agenda's week is Monday 2 to Sunday 8; the case tabs' week is the next one.
    const QDate sunday(2026, 3, 8);
    addAlert(m_db, QStringLiteral("mon"), QDate(2026, 3, 2), QTime(9, 0), QString());
    addAlert(m_db, QStringLiteral("nextmon"), QDate(2026, 3, 9), QTime(9, 0), QString());
    addAlert(m_db, QStringLiteral("april"), QDate(2026, 4, 1), QTime(9, 0), QString());
    addDeadline(m_db, 5, QDate(2026, 3, 31), 0);
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    w->setClock([sunday] { return QDateTime(sunday, QTime(12, 0)); });
    w->LoadAlerts();
    // The week filter on Sunday keeps only the alert on the Monday six days earlier; next Monday
    // is outside it.
    QCOMPARE(panelIds(w), (QStringList{QStringLiteral("Amon")}));
    w->findChild<QRadioButton *>(QStringLiteral("RadioGroup1_2"))->click();   // tomorrow
    QCOMPARE(panelIds(w), (QStringList{QStringLiteral("Anextmon")}));
    w->findChild<QRadioButton *>(QStringLiteral("RadioGroup1_4"))->click();   // month
    // The month filter keeps the month's own items: both Mondays and the deadline on the 31st, but
    // not the April alert.
    QCOMPARE(panelIds(w), (QStringList{QStringLiteral("Amon"), QStringLiteral("Anextmon"), QStringLiteral("D5")}));
    w->findChild<QRadioButton *>(QStringLiteral("RadioGroup1_0"))->click();   // all
    QCOMPARE(panelIds(w).size(), 4);
    w->findChild<QRadioButton *>(QStringLiteral("RadioGroup1_1"))->click();   // today
    QVERIFY(panelIds(w).isEmpty());
    // The case tabs' week for the same Sunday starts on the next day, unlike the agenda's week.
    QCOMPARE(HearingPeriods::caseWeek(sunday).from, QDate(2026, 3, 9));
}

void TstDashboard::agendaDeleteAndEdit()
{
    addAlert(m_db, QStringLiteral("d1"), kToday, QTime(11, 0), QString());
    // This id is above 2^53, so it would not survive a conversion through double. The panel id and
    // the delete must keep all of its digits.
    addDeadline(m_db, 9000000000000000001ULL, kToday.addDays(1), 0);
    addAlert(m_db, QStringLiteral("d3"), kToday.addDays(2), QTime(11, 0), QString());
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    QCOMPARE(panelIds(w), (QStringList{QStringLiteral("Ad1"), QStringLiteral("D9000000000000000001"),
                                       QStringLiteral("Ad3")}));

    // No: nothing changes.
    prompts.answerConfirm(false);
    QTest::mouseClick(w->AppointmentPanels()[1]->btnDelete, Qt::LeftButton);
    // QTRY waits until the confirmation has been asked once; a false answer must leave the
    // database and the three panels untouched.
    QTRY_COMPARE(int(prompts.asked().size()), 1);
    QCOMPARE(prompts.asked().back().kind, QStringLiteral("question"));
    QCOMPARE(prompts.asked().back().text, QStringLiteral("هل تريد حذف العنصر: قضية: ملف 9000000000000000001\nنوع الأجال :استئناف?"));
    // Only deadline 9000000000000000001 was added, so one not-deleted deadline means none was
    // removed.
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM deadlines WHERE deleted_at IS NULL")).toInt(), 1);
    QCOMPARE(w->AppointmentPanels().size(), 3);

    // Yes on the middle panel deletes its own item only.
    prompts.answerConfirm(true);
    QTest::mouseClick(w->AppointmentPanels()[1]->btnDelete, Qt::LeftButton);
    QTRY_COMPARE(prompts.lastMessage(), QStringLiteral("تم الحذف بنجاح"));
    QTRY_COMPARE(panelIds(w), (QStringList{QStringLiteral("Ad1"), QStringLiteral("Ad3")}));
    // Deadlines are removed by setting deleted_at, alerts by setting deleted to 1.
    QVERIFY(!sql::scalar(m_db, QStringLiteral("SELECT deleted_at FROM deadlines WHERE id = 9000000000000000001")).isNull());
    prompts.answerConfirm(true);
    QTest::mouseClick(w->AppointmentPanels()[1]->btnDelete, Qt::LeftButton);
    QTRY_COMPARE(panelIds(w), (QStringList{QStringLiteral("Ad1")}));
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT deleted FROM alert WHERE id = 'd3'")).toInt(), 1);
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT deleted FROM alert WHERE id = 'd1'")).toInt(), 0);

    // Edit: without the editor the user is told; with it, the editor gets the panel's own item.
    QTest::mouseClick(w->AppointmentPanels()[0]->btnEdit, Qt::LeftButton);
    QTRY_COMPARE(prompts.lastMessage(), QStringLiteral("محرر المواعيد غير متوفر في هذه النسخة"));
    QString edited;
    // The editor receives the panel's alert id. Moving it 40 days ahead and returning true leads
    // the agenda to be rebuilt without it, since the week filter no longer includes it.
    w->setAppointmentEditor([&](QWidget *, const QString &id) {
        edited = id;
        sql::exec(m_data->db(), QStringLiteral("UPDATE alert SET dt_appointment = ? WHERE id = ?"), {kToday.addDays(40), id});
        return true;
    });
    QTest::mouseClick(w->AppointmentPanels()[0]->btnEdit, Qt::LeftButton);
    QTRY_COMPARE(edited, QStringLiteral("d1"));
    QTRY_VERIFY(w->AppointmentPanels().isEmpty());   // moved out of the week, agenda rebuilt
}

// ---------------------------------------------------------------- user options

void TstDashboard::photo()
{
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("sPanel9")), Qt::LeftButton);
    QVERIFY(w->findChild<QFrame *>(QStringLiteral("sPanel1"))->isVisible());
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblUserName"))->text(), QStringLiteral("المحامي 1"));
    QVERIFY(!w->findChild<QLabel *>(QStringLiteral("Image1"))->isVisible());

    // A file that is not a JPEG picture is refused and nothing is stored.
    const QString bad = m_dir.filePath(QStringLiteral("bad.jpg"));
    { QFile f(bad); QVERIFY(f.open(QIODevice::WriteOnly)); f.write("not a picture"); }
    // The file is named .jpg but holds no picture, so the check goes by its content. No photo is
    // stored.
    prompts.answerFile(bad);
    w->findChild<QAction *>(QStringLiteral("mnuPhotoChange"))->trigger();
    QCOMPARE(prompts.lastMessage(), QStringLiteral("هذه الصورة غير صالحة"));
    QVERIFY(sql::scalar(m_db, QStringLiteral("SELECT photo FROM user WHERE Us_id = 1")).isNull());

    const QString good = m_dir.filePath(QStringLiteral("me.jpg"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QVERIFY(img.save(good, "JPEG"));
    prompts.answerFile(good);
    w->findChild<QAction *>(QStringLiteral("mnuPhotoChange"))->trigger();
    QFile g(good);
    QVERIFY(g.open(QIODevice::ReadOnly));
    // The stored photo must equal the file's bytes exactly, and only account 1's row is written.
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT photo FROM user WHERE Us_id = 1")).toByteArray(), g.readAll());
    QVERIFY(w->findChild<QLabel *>(QStringLiteral("Image1"))->isVisible());
    QVERIFY(sql::scalar(m_db, QStringLiteral("SELECT photo FROM user WHERE Us_id = 2")).isNull());

    // A bad file now leaves the stored photo as it was.
    prompts.answerFile(bad);
    w->findChild<QAction *>(QStringLiteral("mnuPhotoChange"))->trigger();
    QVERIFY(!sql::scalar(m_db, QStringLiteral("SELECT photo FROM user WHERE Us_id = 1")).isNull());

    w->findChild<QAction *>(QStringLiteral("mnuPhotoDelete"))->trigger();
    QVERIFY(sql::scalar(m_db, QStringLiteral("SELECT photo FROM user WHERE Us_id = 1")).isNull());
    QVERIFY(!w->findChild<QLabel *>(QStringLiteral("Image1"))->isVisible());

    // The pointer entering the grid closes the panel unless it is pinned.
    auto *viewport = w->findChild<QTableView *>(QStringLiteral("DBGrid1"))->viewport();
    // With the pin checked, the pointer entering the grid leaves the panel open. Unchecked, the
    // panel closes and sPanel9 is shown to reopen it.
    w->findChild<QCheckBox *>(QStringLiteral("chkPin"))->setChecked(true);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(w->findChild<QFrame *>(QStringLiteral("sPanel1"))->isVisible());
    w->findChild<QCheckBox *>(QStringLiteral("chkPin"))->setChecked(false);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(!w->findChild<QFrame *>(QStringLiteral("sPanel1"))->isVisible());
    QVERIFY(w->findChild<QToolButton *>(QStringLiteral("sPanel9"))->isVisible());

    // Moving over the bare surface closes it only beyond the panel's width plus 100 pixels.
    w->showUserPanel();
    const int width = w->findChild<QFrame *>(QStringLiteral("sPanel1"))->width();
    auto move = [w](int x) {
        // Move events go straight to the central widget; the global position is mapped from the
        // same local point.
        QMouseEvent e(QEvent::MouseMove, QPointF(x, 5), w->centralWidget()->mapToGlobal(QPointF(x, 5)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w->centralWidget(), &e);
    };
    // At the panel's width plus 100 the panel stays open; one pixel further it closes, so the
    // limit is strictly greater.
    move(width + 100);
    QVERIFY(w->findChild<QFrame *>(QStringLiteral("sPanel1"))->isVisible());
    move(width + 101);
    QVERIFY(!w->findChild<QFrame *>(QStringLiteral("sPanel1"))->isVisible());
}

// The button stays disabled until an Appointments handler is installed.
void TstDashboard::appointmentsButtonBlinks()
{
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    auto *button = w->findChild<QToolButton *>(QStringLiteral("btn_alert"));
    auto *timer = w->findChild<QTimer *>(QStringLiteral("timer_alert"));
    QVERIFY(!button->isEnabled());
    // The handler adds an appointment for today, so once the window returns the blinking timer is
    // running.
    w->setWindowHandler(TFBureaux::Window::Appointments, [&](QWidget *) {
        addAlert(m_data->db(), QStringLiteral("t1"), kToday, QTime(16, 0), QString());
        return true;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(timer->isActive());
    // The timer slot is called directly instead of waiting. Each call toggles the button's
    // "greyed" property.
    w->timer_alertTimer();
    QVERIFY(button->property("greyed").toBool());
    w->timer_alertTimer();
    QVERIFY(!button->property("greyed").toBool());
    // No appointment today any more: the blinking stops.
    w->setWindowHandler(TFBureaux::Window::Appointments, [&](QWidget *) {
        // With every alert marked deleted, the next click finds nothing today and stops the timer.
        sql::exec(m_data->db(), QStringLiteral("UPDATE alert SET deleted = 1"));
        return true;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!timer->isActive());
}

void TstDashboard::skinCycling()
{
    // The account's stored theme is applied at login, both as the window's current skin and as the
    // application's style sheet.
    exec(m_db, QStringLiteral("UPDATE user SET theme = 8 WHERE Us_id = 1"));
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    QCOMPARE(w->CURRSKIN(), 8);
    QCOMPARE(qApp->styleSheet(), Themes::styleSheet(8));
    auto *link = w->findChild<QToolButton *>(QStringLiteral("lnkSkin"));
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(w->CURRSKIN(), 9);
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT theme FROM user WHERE Us_id = 1")).toInt(), 9);
    // From 9 the next click wraps to 0, stored for account 1 only; account 2's row stays at 0.
    QTest::mouseClick(link, Qt::LeftButton);   // second-to-last returns to the first
    QCOMPARE(w->CURRSKIN(), 0);
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT theme FROM user WHERE Us_id = 1")).toInt(), 0);
    QCOMPARE(qApp->styleSheet(), Themes::styleSheet(0));
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT theme FROM user WHERE Us_id = 2")).toInt(), 0);
}

void TstDashboard::language()
{
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    auto *cases = w->findChild<QToolButton *>(QStringLiteral("sSpeedButton12"));
    QCOMPARE(cases->text(), QStringLiteral("القضايا"));
    auto *box = w->findChild<QComboBox *>(QStringLiteral("cbLangue"));
    QCOMPARE(box->currentIndex(), 0);
    // QComboBox emits activated only on a user's choice, not on setCurrentIndex, so the test emits
    // it itself.
    box->setCurrentIndex(1);
    emit box->activated(1);
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT us_langue FROM user WHERE Us_id = 1")).toInt(), 1);
    // Choosing index 1 stores it and changes the captions at once.
    QCOMPARE(cases->text(), QStringLiteral("AFFAIRES"));
    QCOMPARE(w->findChild<QToolButton *>(QStringLiteral("sPanel9"))->text(), QStringLiteral("Mon Compte"));
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("sEdit1"))->placeholderText(), QStringLiteral("Rechercher .."));
    box->setCurrentIndex(0);
    emit box->activated(0);
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT us_langue FROM user WHERE Us_id = 1")).toInt(), 0);
    // Going back to index 0 stores it but leaves the captions as they are.
    QCOMPARE(cases->text(), QStringLiteral("AFFAIRES"));   // until the next start
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT us_langue FROM user WHERE Us_id = 2")).toInt(), 0);

    // An account stored as French starts with the French captions.
    exec(m_db, QStringLiteral("UPDATE user SET us_langue = 1 WHERE Us_id = 2"));
    // The first window is destroyed before the second logs in; otherwise both would exist while
    // the new one is built.
    m_window.reset();
    TFBureaux *w2 = openWindow(QStringLiteral("2"));
    QCOMPARE(w2->findChild<QToolButton *>(QStringLiteral("sSpeedButton12"))->text(), QStringLiteral("AFFAIRES"));
    QCOMPARE(w2->findChild<QComboBox *>(QStringLiteral("cbLangue"))->currentIndex(), 1);
    // isVisibleTo tells whether the button would be shown with the window, so this holds for the
    // assistant account whatever the window's own state.
    QVERIFY(!w2->findChild<QToolButton *>(QStringLiteral("sSpeedButton15"))->isVisibleTo(w2));   // assistant
}

// The dashboard with a few cases, appointments and deadlines, drawn to a PNG file
// (into $MAKTAB_SCREENSHOT_DIR when set, to look at).
void TstDashboard::screenshot()
{
    smallOffice();
    addAlert(m_db, QStringLiteral("s1"), kToday, QTime(9, 0), QStringLiteral("اجتماع مع الموكل"));
    addAlert(m_db, QStringLiteral("s2"), kToday, QTime(14, 30), QStringLiteral("اتصال بالمحكمة"));
    addAlert(m_db, QStringLiteral("s3"), kToday.addDays(1), QTime(11, 0), QStringLiteral("زيارة مكتب الخبير"));
    addDeadline(m_db, 41, kToday, 0, QStringLiteral("125/2026"));
    addDeadline(m_db, 42, kToday.addDays(-1), 0);
    addDeadline(m_db, 43, kToday.addDays(3), 1);
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    w->Timer2Timer();
    w->setTabIndex(4);
    w->resize(1366, 738);
    w->showUserPanel();
    // Let the agenda's panels settle their heights, as a user sees them.
    QTest::qWait(300);
    const QImage shot = w->grab().toImage();
    QVERIFY(!shot.isNull());
    const QByteArray dir = qgetenv("MAKTAB_SCREENSHOT_DIR");
    // An empty or unset variable falls back to the temporary directory, which is removed with the
    // test object.
    const QString path = (dir.isEmpty() ? m_dir.path() : QString::fromLocal8Bit(dir)) + QStringLiteral("/dashboard.png");
    QVERIFY(shot.save(path));
    QVERIFY(prompts.asked().empty());
}

void TstDashboard::fitsASmallScreen_data()
{
    QTest::addColumn<bool>("userPanel");
    QTest::newRow("options panel closed") << false;
    QTest::newRow("options panel open") << true;
}

// On a 1366 x 768 screen (less a 30-pixel task bar) the window fits, with the
// user options panel open too, and the list shows the hearing's date and cause.
void TstDashboard::fitsASmallScreen()
{
    QFETCH(bool, userPanel);
    const QSize screen(1366, 738);
    smallOffice();
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    w->Timer2Timer();
    w->setTabIndex(4);
    w->resize(screen);
    if (userPanel)
        w->showUserPanel();
    QApplication::processEvents();
    // The larger of the minimum size hint and the minimum size is the least size the layout
    // allows; it must fit in 1366 x 738.
    const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
    QVERIFY2(least.width() <= screen.width() && least.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(least.width()).arg(least.height())));
    // The window keeps exactly the requested size, with the panel shown and, in the open-panel
    // row, after hiding it again.
    QCOMPARE(w->size(), screen);
    if (userPanel) {
        w->hideUserPanel();
        QApplication::processEvents();
        QCOMPARE(w->size(), screen);
        return;
    }
    auto *grid = w->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    const int viewport = grid->viewport()->width();
    // Each column is found by its field name in the model's column table. Its start and its full
    // width must lie inside the grid's visible area without horizontal scrolling.
    for (const char *field : {"FDATE", "FCause"}) {
        const int column = int(std::find_if(CaseListModel::columns().begin(), CaseListModel::columns().end(),
                                            [field](const auto &c) { return qstrcmp(c.field, field) == 0; })
                               - CaseListModel::columns().begin());
        const int x = grid->horizontalHeader()->sectionViewportPosition(column);
        QVERIFY2(x >= 0 && x + grid->columnWidth(column) <= viewport,
                 qPrintable(QStringLiteral("%1 at %2 of %3").arg(QLatin1String(field)).arg(x).arg(viewport)));
    }
}

// After the login window changed the account, the dashboard shows that account's cases and skin.
void TstDashboard::changeUserReloads()
{
    smallOffice();
    exec(m_db, QStringLiteral("UPDATE user SET theme = 3 WHERE Us_id = 2"));
    test::ScriptedPrompter prompts;
    TFBureaux *w = openWindow();
    w->Timer2Timer();
    QCOMPARE(w->counters()[HearingPeriods::Today], 1);
    w->setWindowHandler(TFBureaux::Window::ChangeUser, [&](QWidget *) {
        m_data->SetUserInf(QStringLiteral("2"), QStringLiteral("المساعد"), QStringLiteral("3"));
        return true;
    });
    w->findChild<QAction *>(QStringLiteral("N12"))->trigger();
    // Changing the account resets the window like a fresh login: the new skin, no tab and an empty
    // grid until Timer2.
    QCOMPARE(w->CURRSKIN(), 3);
    QCOMPARE(w->tabIndex(), -1);
    QCOMPARE(w->caseModel()->rowCount(), 0);
    w->Timer2Timer();
    // For account 2, today holds 101, which is not secret, and its own secret 104.
    QCOMPARE(w->counters()[HearingPeriods::Today], 2);   // the secret case of account 2 is its own
    QCOMPARE(modelIds(w->caseModel()), (QList<qint64>{101, 104}));
}

// QTEST_MAIN provides main and, with QtWidgets included, creates a QApplication. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstDashboard)
#include "tst_dashboard.moc"
