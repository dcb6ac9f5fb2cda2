/*
 * Tests the finance statistics window, TFStatistic, against a FinanceOffice fixture database by
 * driving the real widget and reading its children by object name. Window wraps the widget and
 * gives access to its grid cells, summary labels and filter controls, Owing seeds a shared set of
 * clients, cases and payments, and bars turns a bar chart into a map from category to values. Each
 * test builds a fresh office and inserts rows before constructing the window, so the window's
 * first load sees them. ScriptedPrompter answers dialogs with callbacks in the order they open.
 * Results are checked against literal values or SQL sums.
 */
#include "finance/FinanceFixture.h"
#include "finance/FinanceReports.h"
#include "finance/StatisticsStore.h"
#include "finance/TFStatistic.h"
#include "support/Screenshot.h"
#include "support/ScriptedPrompter.h"
#include "ui/GridServices.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QApplication>
#include <QtTest>

using namespace maktab;
using test::FinanceOffice;

namespace {

// Grid model column indexes read by the tests; they must match the model's column layout, and
// columns not listed are never read.
enum Column { ColNum = 0, ColCredit = 2, ColFee = 8, ColPaid = 9, ColRest = 10, ColId = 11, ColClient = 12 };

// Members initialise in declaration order, so grids is built from the office config before w is
// built with it.
struct Window {
    FinanceOffice &office;
    GridServices grids{*office.config};
    TFStatistic w{*office.data, grids};

    // Looking the grid up on every call means a model the window installs later, after a filter or
    // search change, is still the one read.
    QAbstractItemModel *model() const { return w.findChild<QTableView *>(QStringLiteral("DBGrid1"))->model(); }
    // EditRole yields raw values rather than display text, so amounts compare as doubles and
    // client keys as integers.
    QVariant at(int row, int column) const { return model()->index(row, column).data(Qt::EditRole); }
    QStringList column(int c) const
    {
        QStringList list;
        for (int r = 0; r < model()->rowCount(); ++r)
            list << at(r, c).toString();
        return list;
    }
    // Label texts in list order: a plain count followed by three currency amounts.
    QStringList figures() const
    {
        QStringList list;
        for (const char *name : {"lblCount", "lblFees", "lblPaid", "lblRest"})
            list << w.findChild<QLabel *>(QString::fromLatin1(name))->text();
        return list;
    }
    // Every matching row becomes current in turn, so with duplicate case numbers the last match
    // stays selected.
    void select(const QString &numCourt) const
    {
        auto *grid = w.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        for (int r = 0; r < model()->rowCount(); ++r)
            if (at(r, ColNum).toString() == numCourt)
                grid->setCurrentIndex(model()->index(r, ColNum));
    }
    // Dates are written only when from is valid, and to is ignored otherwise. The checkbox is set
    // after the dates, so a range switched on already carries them.
    void setFilter(int scope, bool range, const QDate &from = {}, const QDate &to = {}) const
    {
        w.findChild<QComboBox *>(QStringLiteral("cbScope"))->setCurrentIndex(scope);
        if (from.isValid()) {
            w.findChild<QDateEdit *>(QStringLiteral("dtFrom"))->setDate(from);
            w.findChild<QDateEdit *>(QStringLiteral("dtTo"))->setDate(to);
        }
        w.findChild<QCheckBox *>(QStringLiteral("chkRange"))->setChecked(range);
    }
};

// Client A owes (A1 paid in full, A2 not paid), B paid everything, D owes part;
// cases inserted with their clients interleaved; C's case belongs to another lawyer.
struct Owing {
    // Client keys returned by addClient.
    qint64 a, b, c, d;
    explicit Owing(const FinanceOffice &o)
    {
        a = o.addClient(QStringLiteral("أحمد"), QStringLiteral("سليم"));
        b = o.addClient(QStringLiteral("بشير"));
        c = o.addClient(QStringLiteral("جمال"));
        d = o.addClient(QStringLiteral("دليلة"));
        // Balances that follow: A owes 1000 + 500 - 1000 = 500, B owes 300 - 300 = 0, D owes 800 -
        // 100 = 700, and C1 is filed under user "2".
        const qint64 a1 = o.caseOn(a, 1, 1000, QDate(2025, 1, 10), QStringLiteral("1"), QStringLiteral("A1"));
        const qint64 b1 = o.caseOn(b, 2, 300, QDate(2025, 2, 1), QStringLiteral("1"), QStringLiteral("B1"));
        o.caseOn(a, 3, 500, QDate(2025, 3, 5), QStringLiteral("1"), QStringLiteral("A2"));
        const qint64 d1 = o.caseOn(d, 4, 800, QDate(2025, 6, 15), QStringLiteral("1"), QStringLiteral("D1"));
        o.caseOn(c, 5, 200, QDate(2025, 2, 2), QStringLiteral("2"), QStringLiteral("C1"));
        o.paymentOn(a, a1, 1000, QDate(2025, 1, 20));
        o.paymentOn(b, b1, 300, QDate(2025, 4, 2));
        o.paymentOn(d, d1, 100, QDate(2025, 7, 1));
    }
};

// Bars of a chart per category, one list of values per set.
QMap<QString, QList<double>> bars(QChartView *view, Qt::Orientation categories)
{
    QMap<QString, QList<double>> map;
    // A chart with no series gives an empty map, which the reversed-range checks rely on.
    if (view->chart()->series().isEmpty())
        return map;
    // Assumes the first series is a bar series and the first axis in the given orientation is a
    // category axis.
    auto *series = qobject_cast<QAbstractBarSeries *>(view->chart()->series().first());
    const QStringList names = qobject_cast<QBarCategoryAxis *>(view->chart()->axes(categories).first())->categories();
    // Each category collects one value per bar set in set order; the monthly chart, with two sets,
    // gives {fees, paid} per month.
    for (int i = 0; i < names.size(); ++i)
        for (QBarSet *set : series->barSets())
            map[names[i]] << set->at(i);
    return map;
}

// Gives the chart's category text, for example 2025 and 3 give "2025/03".
QString monthKey(int year, int month) { return QDate(year, month, 1).toString(QStringLiteral("yyyy/MM")); }

} // namespace

class TstStatistics : public QObject {
    Q_OBJECT
private slots:
    void userWithoutCasesSeesZeroes();
    void figuresAsTheDatabaseFormatsThem();
    void scopeAndRangeSelectCases_data();
    void scopeAndRangeSelectCases();
    void paymentLowersCreditOnEveryRowOfTheClient();
    void refusedAmountStoresNothing_data();
    void refusedAmountStoresNothing();
    void typedLetterIsRefusedAndKept();
    void searchCoversOwingClientsOfEveryLawyerButNotOthersSecrets();
    void monthlyChartEqualsSumsFromTheDatabase();
    void debtorsChartShowsTheTenWhoOweMost();
    void printedListCarriesOfficeTitleRowsAndCharts();
};

// The only case is filed under user "2", so the window shows a zero count, zero amounts and no
// rows.
void TstStatistics::userWithoutCasesSeesZeroes()
{
    FinanceOffice o;
    o.caseOn(o.addClient(QStringLiteral("جمال")), 1, 700, QDate(2025, 1, 1), QStringLiteral("2"));
    Window s{o};
    QCOMPARE(s.figures(), (QStringList{QStringLiteral("0"), QStringLiteral("دج.0.00"), QStringLiteral("دج.0.00"),
                                       QStringLiteral("دج.0.00")}));
    QCOMPARE(s.model()->rowCount(), 0);
}

// Fees 1234567.5 + 1000 = 1235567.5, paid 500, rest 1235567.5 - 500 = 1235067.5; the labels show
// thousands separators, two decimals and the currency prefix.
void TstStatistics::figuresAsTheDatabaseFormatsThem()
{
    FinanceOffice o;
    const qint64 client = o.addClient(QStringLiteral("أحمد"));
    const qint64 big = o.caseOn(client, 1, 1234567.5, QDate(2025, 1, 1));
    o.caseOn(client, 2, 1000, QDate(2025, 1, 1));
    o.paymentOn(client, big, 500, QDate(2025, 2, 1));
    Window s{o};
    QCOMPARE(s.figures(), (QStringList{QStringLiteral("2"), QStringLiteral("دج.1,235,567.50"),
                                       QStringLiteral("دج.500.00"), QStringLiteral("دج.1,235,067.50")}));
}

// Expected sets use the Owing data. Scope 0 lists all four user "1" cases and leaves out C1. Scope
// 1 keeps only clients who still owe (A and D) and includes their fully paid A1. The Feb 1 to Mar
// 5 range keeps B1 and A2, which shows both ends are inclusive. A reversed range gives nothing.
// Owing within January and February keeps A1, and B1 drops out because B owes nothing.
void TstStatistics::scopeAndRangeSelectCases_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<bool>("range");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("cases");
    QTest::newRow("every case of the lawyer") << 0 << false << QDate() << QDate()
                                              << QStringList{"A1", "A2", "B1", "D1"};
    QTest::newRow("owing clients, paid cases too") << 1 << false << QDate() << QDate()
                                                   << QStringList{"A1", "A2", "D1"};
    QTest::newRow("opened within the range") << 0 << true << QDate(2025, 2, 1) << QDate(2025, 3, 5)
                                             << QStringList{"A2", "B1"};
    QTest::newRow("reversed range") << 0 << true << QDate(2025, 6, 30) << QDate(2025, 1, 1) << QStringList{};
    QTest::newRow("owing within the range") << 1 << true << QDate(2025, 1, 1) << QDate(2025, 2, 28)
                                            << QStringList{"A1"};
}

void TstStatistics::scopeAndRangeSelectCases()
{
    QFETCH(int, scope);
    QFETCH(bool, range);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, cases);
    FinanceOffice o;
    Owing owing(o);
    Window s{o};
    s.setFilter(scope, range, from, to);
    // Numbers are read before sorting, because sorting is only for the comparison; the ordering
    // check below reads the unsorted client column.
    QStringList shown = s.column(ColNum);
    // Ordered by client whatever the statement returns: each client's cases together, keys rising.
    const QStringList clients = s.column(ColClient);
    for (int r = 1; r < clients.size(); ++r)
        QVERIFY(clients[r - 1].toLongLong() <= clients[r].toLongLong());
    // Order within one client is not checked, so the list is sorted before comparing sets.
    shown.sort();
    QCOMPARE(shown, cases);
    // The count label must equal the number of rows the filter keeps.
    QCOMPARE(s.figures().first(), QString::number(cases.size()));
}

// A owes 1000 + 500 = 1500 before paying. A payment of 300 on A2 must lower A's credit to 1200 on
// both A rows and leave B1 at 300. A2 then shows paid 300 and rest 500 - 300 = 200.
void TstStatistics::paymentLowersCreditOnEveryRowOfTheClient()
{
    FinanceOffice o;
    const qint64 a = o.addClient(QStringLiteral("أحمد"), QStringLiteral("سليم"));
    const qint64 b = o.addClient(QStringLiteral("بشير"));
    o.caseOn(a, 1, 1000, QDate(2025, 1, 10), QStringLiteral("1"), QStringLiteral("A1"));
    o.caseOn(b, 2, 300, QDate(2025, 1, 11), QStringLiteral("1"), QStringLiteral("B1"));
    const qint64 a2 = o.caseOn(a, 3, 500, QDate(2025, 1, 12), QStringLiteral("1"), QStringLiteral("A2"));
    Window s{o};
    s.select(QStringLiteral("A2"));
    test::ScriptedPrompter p;
    QStringList form;
    // Records the dialog as it opens (client names on separate lines, case label, owed amount,
    // empty amount field), then enters 300 and accepts.
    p.answerDialog([&](QDialog *d) {
        form << d->findChild<QPlainTextEdit *>(QStringLiteral("edtClients"))->toPlainText()
             << d->findChild<QLabel *>(QStringLiteral("lblCase"))->text()
             << d->findChild<QLineEdit *>(QStringLiteral("edtOwed"))->text()
             << d->findChild<QLineEdit *>(QStringLiteral("edtAmount"))->text();
        d->findChild<QLineEdit *>(QStringLiteral("edtAmount"))->setText(QStringLiteral("300"));
        return int(QDialog::Accepted);
    });
    test::clickButton(&s.w, "btnPay");
    QCOMPARE(form, (QStringList{QStringLiteral("أحمد\nسليم"), QStringLiteral("القضية رقم : A2"),
                                QStringLiteral("1,500.00 دج"), QString()}));
    // Only the first stored payment is read; it must carry A's key, A2's key, today's date and
    // 300.
    QSqlQuery q = sql::exec(o.db(), QStringLiteral("SELECT Pai_Client, Pai_Affaire, Pai_Date, Pai_Prix FROM paiement"));
    QVERIFY(q.next());
    QCOMPARE((QVariantList{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toDate(), q.value(3).toDouble()}),
             (QVariantList{a, a2, QDate::currentDate(), 300.0}));
    for (int r = 0; r < s.model()->rowCount(); ++r) {
        const QString num = s.at(r, ColNum).toString();
        QCOMPARE(s.at(r, ColCredit).toDouble(), num == QLatin1String("B1") ? 300.0 : 1200.0);
        if (num == QLatin1String("A2"))
            QCOMPARE((QList<double>{s.at(r, ColPaid).toDouble(), s.at(r, ColRest).toDouble()}),
                     (QList<double>{300.0, 200.0}));
    }
    // The paid figure counts only the new payment, since none existed before.
    QCOMPARE(s.figures().at(2), QStringLiteral("دج.300.00"));
}

// Empty, non-numeric, statement-like and zero amounts must all be refused.
void TstStatistics::refusedAmountStoresNothing_data()
{
    QTest::addColumn<QString>("amount");
    QTest::newRow("empty") << QString();
    QTest::newRow("letters") << QStringLiteral("abc");
    QTest::newRow("statement") << QStringLiteral("1); DELETE FROM paiement; --");
    QTest::newRow("zero") << QStringLiteral("0");
}

// pay() is called directly, without clicking a button. The last prompt must be a warning, and the
// table must still hold only the one seeded payment.
void TstStatistics::refusedAmountStoresNothing()
{
    QFETCH(QString, amount);
    FinanceOffice o;
    const qint64 a = o.addClient(QStringLiteral("أحمد"));
    const qint64 a1 = o.caseOn(a, 1, 1000, QDate(2025, 1, 10));
    o.paymentOn(a, a1, 100, QDate(2025, 1, 11));
    Window s{o};
    test::ScriptedPrompter p;
    p.answerDialog([&](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("edtAmount"))->setText(amount);
        return int(QDialog::Accepted);
    });
    s.w.pay();
    QCOMPARE(p.asked().back().kind, QStringLiteral("warning"));
    QCOMPARE(o.number(QStringLiteral("SELECT COUNT(*) FROM paiement")), 1.0);
}

// Letters typed into the amount field are kept in the field after confirm is clicked, and the
// dialog is not accepted. The callback then rejects, and no payment is added.
void TstStatistics::typedLetterIsRefusedAndKept()
{
    FinanceOffice o;
    const qint64 a = o.addClient(QStringLiteral("أحمد"));
    const qint64 a1 = o.caseOn(a, 1, 1000, QDate(2025, 1, 10));
    o.paymentOn(a, a1, 100, QDate(2025, 1, 11));
    Window s{o};
    test::ScriptedPrompter p;
    QString kept;
    bool stayed = false;
    p.answerDialog([&](QDialog *d) {
        auto *amount = d->findChild<QLineEdit *>(QStringLiteral("edtAmount"));
        amount->setFocus();
        QTest::keyClicks(amount, QStringLiteral("12a"));
        d->findChild<QPushButton *>(QStringLiteral("btnConfirm"))->click();
        kept = amount->text();
        stayed = d->result() != QDialog::Accepted;
        return int(QDialog::Rejected);
    });
    s.w.pay();
    QCOMPARE(kept, QStringLiteral("12a"));
    QVERIFY(stayed);
    QCOMPARE(p.asked().back().kind, QStringLiteral("warning"));
    QCOMPARE(o.number(QStringLiteral("SELECT COUNT(*) FROM paiement")), 1.0);
}

// E's two cases belong to user "2", and E2 is created with the extra flag set. Searching E's name
// must list E1 only. Searching B1 lists nothing because B owes nothing, and searching "A" lists A1
// and A2. Summary figures stay as they were before any search. Clearing the search restores the
// four rows.
void TstStatistics::searchCoversOwingClientsOfEveryLawyerButNotOthersSecrets()
{
    FinanceOffice o;
    Owing owing(o);
    const qint64 e = o.addClient(QStringLiteral("عمر الصادق"));
    o.caseOn(e, 6, 900, QDate(2025, 1, 1), QStringLiteral("2"), QStringLiteral("E1"));
    o.caseOn(e, 7, 900, QDate(2025, 1, 1), QStringLiteral("2"), QStringLiteral("E2"), true);
    Window s{o};
    const QStringList before = s.figures();
    auto *search = s.w.findChild<QLineEdit *>(QStringLiteral("edtSearch"));
    search->setText(QStringLiteral("الصادق"));
    QCOMPARE(s.column(ColNum), QStringList{QStringLiteral("E1")});
    search->setText(QStringLiteral("B1"));   // B owes nothing
    QCOMPARE(s.model()->rowCount(), 0);
    search->setText(QStringLiteral("A"));
    QStringList shown = s.column(ColNum);
    shown.sort();
    QCOMPARE(shown, (QStringList{"A1", "A2"}));
    QCOMPARE(s.figures(), before);
    search->clear();
    QCOMPARE(s.model()->rowCount(), 4);
}

void TstStatistics::monthlyChartEqualsSumsFromTheDatabase()
{
    FinanceOffice o;
    Owing owing(o);
    // An extra March payment of 50 on D1, a case opened in June, shows how the range filters
    // payments by their case's opening date.
    o.paymentOn(owing.d, sql::scalar(o.db(), QStringLiteral("SELECT af_Id FROM affaire WHERE af_NumCourt = 'D1'")).toLongLong(),
                50, QDate(2025, 3, 9));
    Window s{o};
    auto expected = [&](const QDate &from, const QDate &to) {
        QMap<QString, QList<double>> map;
        // Months start on the first day of from's month and run while that day is not after to;
        // end is the month's last day, for example 2025-02-28.
        for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1)) {
            const QDate end = m.addMonths(1).addDays(-1);
            const double fees = o.number(QStringLiteral("SELECT COALESCE(SUM(af_Prix), 0) FROM affaire WHERE "
                                                        "af_user = '1' AND deleted = 0 AND af_DateDossier BETWEEN ? "
                                                        "AND ? AND af_DateDossier BETWEEN ? AND ?"),
                                         {m, end, from, to});
            const double paid = o.number(QStringLiteral("SELECT COALESCE(SUM(p.Pai_Prix), 0) FROM paiement p JOIN "
                                                        "affaire a ON a.af_Id = p.Pai_Affaire WHERE a.af_user = '1' "
                                                        "AND p.Pai_Date BETWEEN ? AND ? AND p.Pai_Date BETWEEN ? AND ? "
                                                        "AND a.af_DateDossier BETWEEN ? AND ?"),
                                         {m, end, from, to, from, to});
            map[m.toString(QStringLiteral("yyyy/MM"))] = {fees, paid};
        }
        return map;
    };
    // Without a range: from the first to the last month with an amount.
    QCOMPARE(bars(s.w.monthlyChart(), Qt::Horizontal), expected(QDate(2025, 1, 1), QDate(2025, 7, 31)));
    // March: A2's fee 500 and D1's payment 50, because D1 opened within January to July.
    QCOMPARE(bars(s.w.monthlyChart(), Qt::Horizontal).value(monthKey(2025, 3)), (QList<double>{500, 50}));
    // With one: its months, cases opened and payments made within it (D1's March payment is not: D1 opened in June).
    s.setFilter(0, true, QDate(2025, 2, 1), QDate(2025, 4, 30));
    QCOMPARE(bars(s.w.monthlyChart(), Qt::Horizontal), expected(QDate(2025, 2, 1), QDate(2025, 4, 30)));
    // A reversed range must leave the chart without bars.
    s.setFilter(0, true, QDate(2025, 4, 30), QDate(2025, 2, 1));
    QVERIFY(bars(s.w.monthlyChart(), Qt::Horizontal).isEmpty());
}

void TstStatistics::debtorsChartShowsTheTenWhoOweMost()
{
    FinanceOffice o;
    // Client i has one case of i * 100 and pays 10, so owes i * 100 - 10; for example client 12
    // owes 1190.
    for (int i = 1; i <= 12; ++i) {
        const qint64 c = o.addClient(QStringLiteral("موكل %1").arg(i));
        const qint64 k = o.caseOn(c, i, i * 100, QDate(2025, 1, i));
        o.paymentOn(c, k, 10, QDate(2025, 2, 1));
    }
    // Another lawyer's case raises one client's overall balance.
    o.caseOn(sql::scalar(o.db(), QStringLiteral("SELECT Cl_Id FROM client WHERE Cl_Nom = ?"), {QStringLiteral("موكل 1")})
                 .toLongLong(),
             50, 5000, QDate(2025, 1, 1), QStringLiteral("2"));
    Window s{o};
    QMap<QString, QList<double>> expected;
    // Balances here are taken over all of a client's cases and payments, whatever the user. The
    // ten largest are client 1 at 100 + 5000 - 10 = 5090 and then clients 12 down to 4, so clients
    // 2 and 3 are left out.
    QSqlQuery q = sql::exec(o.db(), QStringLiteral("SELECT c.Cl_Nom, (SELECT SUM(af_Prix) FROM affaire WHERE "
                                                   "af_Client = c.Cl_Id) - (SELECT SUM(Pai_Prix) FROM paiement WHERE "
                                                   "Pai_Client = c.Cl_Id) AS owed FROM client c ORDER BY owed DESC "
                                                   "LIMIT 10"));
    while (q.next())
        expected[q.value(0).toString()] = {q.value(1).toDouble()};
    QCOMPARE(bars(s.w.debtorsChart(), Qt::Vertical), expected);
    QCOMPARE(expected.value(QStringLiteral("موكل 1")), QList<double>{5090});
    // Scope and range apply: only clients with a case opened in the first three days.
    s.setFilter(0, true, QDate(2025, 1, 2), QDate(2025, 1, 3));
    QCOMPARE(bars(s.w.debtorsChart(), Qt::Vertical).keys(), (QStringList{QStringLiteral("موكل 2"), QStringLiteral("موكل 3")}));
}

// Printing asks for a title first, and the test records its default and accepts. The second dialog
// is shown at a fixed size, captured as a screenshot and rejected. The report is then built
// directly from the store's rows for the window's selection, with two blank 4 x 4 images standing
// in for the charts.
void TstStatistics::printedListCarriesOfficeTitleRowsAndCharts()
{
    FinanceOffice o;
    o.setOffice(QStringLiteral("مكتب الأستاذ سالم"));
    Owing owing(o);
    Window s{o};
    test::ScriptedPrompter p;
    QString defaultTitle;
    p.answerDialog([&](QDialog *d) {
        defaultTitle = d->findChild<QLineEdit *>(QStringLiteral("edtTitle"))->text();
        return int(QDialog::Accepted);
    });
    p.answerDialog([](QDialog *d) {
        // As a 1366 x 768 screen shows it.
        d->resize(1366, 738);
        d->show();
        QApplication::processEvents();
        test::screenshot(d, QStringLiteral("statistics-preview"));
        return int(QDialog::Rejected);
    });
    test::clickButton(&s.w, "btnPrint");
    QCOMPARE(defaultTitle, QStringLiteral("احصائيات مالية"));
    // The second prompt must be the report preview.
    QCOMPARE(p.asked().at(1).text, QStringLiteral("reportPreview"));

    const QList<StatisticsRow> rows = StatisticsStore(o.db()).rows(s.w.selection());
    QCOMPARE(rows.size(), 4);
    const ReportPrinter report = FinanceReports::statistics(QStringLiteral("مكتب الأستاذ سالم"), QString(), rows,
                                                            {QImage(4, 4, QImage::Format_RGB32),
                                                             QImage(4, 4, QImage::Format_RGB32)});
    const QString html = report.html();
    // Expected HTML includes the office name, the heading, A2's number, its fee with a
    // right-to-left mark and non-breaking space before the currency, its opening date 2025-03-05
    // as day/month/year, and an escaped column header.
    for (const QString &text : {QStringLiteral("مكتب الأستاذ سالم"), QStringLiteral("الاحصائيات المالية"),
                                QStringLiteral("A2"), QStringLiteral("500.00\u200F\u00A0دج"), QStringLiteral("05/03/2025"),
                                ReportPrinter::escape(QStringLiteral("تاريخ ايداع الملف"))})
        QVERIFY2(html.contains(text), qPrintable(text));
    QCOMPARE(report.images().size(), 2);
}

// Generates main for the test class; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(TstStatistics)
#include "tst_statistics.moc"
