/*
 * Tests the expenses feature at three levels. The first is ExpenseStore's queries and totals on
 * rows seeded through FinanceOffice. The second is the TListe_Charge window, driven through its
 * named child widgets. The third is the printed list from FinanceReports. Window tests queue
 * ScriptedPrompter answers before clicking; answers run in the order dialogs open, and a nested
 * dialog takes the next answer while its parent is still open. Small helpers read back the grid
 * row count, the total label, the kind tabs and the chart bars, so each check compares what the
 * window shows with sums the test computes itself.
 */
#include "finance/FinanceFixture.h"
#include "finance/ExpenseStore.h"
#include "finance/FinanceReports.h"
#include "finance/TADD_Charge.h"
#include "finance/TAdd_Nom.h"
#include "finance/TListe_Charge.h"
#include "support/Screenshot.h"
#include "support/ScriptedPrompter.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QApplication>
#include <QtTest>

using namespace maktab;
using test::FinanceOffice;

namespace {

const QString kOffice = QStringLiteral("مصاريف المكتب");
const QString kPower = QStringLiteral("الطاقة و الكهرباء");

// Expenses of 2025 and one of 2024, on several kinds and parties.
void seed(const FinanceOffice &o)
{
    // Six rows are seeded. March 2025 holds 1200.5 + 300 + 80 = 1580.5, and all of 2025 holds
    // 1580.5 + 450 + 25000 = 27030.5. The 2024 row sets apart filters that have no year.
    o.expense(QStringLiteral("سونلغاز"), 1200.5, QDate(2025, 3, 4), kPower);
    o.expense(QStringLiteral("مكتبة النور"), 300, QDate(2025, 3, 20), kOffice);
    o.expense(QStringLiteral("مكتبة الفجر"), 450, QDate(2025, 5, 2), kOffice);
    o.expense(QStringLiteral("كريم"), 25000, QDate(2025, 5, 30), QStringLiteral("أجور العمال"));
    // This row keeps the default kind "0".
    o.expense(QStringLiteral("نقل"), 80, QDate(2025, 3, 9));
    o.expense(QStringLiteral("سونلغاز"), 999, QDate(2024, 3, 4), kPower);
}

QStringList parties(const QList<ExpenseRecord> &rows)
{
    QStringList names;
    for (const ExpenseRecord &r : rows)
        names << r.party;
    // Sorting makes the comparisons ignore the store's row order.
    names.sort();
    return names;
}

// The chart's bars as kind -> amount.
QMap<QString, double> bars(QChartView *view)
{
    QMap<QString, double> map;
    const auto series = view->chart()->series();
    if (series.isEmpty())
        return map;
    // Only the first series and its first bar set are read, and the categories sit on the vertical
    // axis.
    auto *bars = qobject_cast<QAbstractBarSeries *>(series.first());
    auto *axis = qobject_cast<QBarCategoryAxis *>(view->chart()->axes(Qt::Vertical).first());
    const QStringList categories = axis->categories();
    for (int i = 0; i < categories.size(); ++i)
        map[categories[i]] += bars->barSets().first()->at(i);
    return map;
}

void setPeriod(TListe_Charge &w, int month, int year)
{
    // Month index 0 stands for the whole year, as the tests use it.
    w.findChild<QComboBox *>(QStringLiteral("cbMonth"))->setCurrentIndex(month);
    w.findChild<QSpinBox *>(QStringLiteral("spYear"))->setValue(year);
}

// DBGrid1's row count is the number of listed expenses.
int rows(TListe_Charge &w) { return w.findChild<QTableView *>(QStringLiteral("DBGrid1"))->model()->rowCount(); }

QString totalBar(TListe_Charge &w) { return w.findChild<QLabel *>(QStringLiteral("lblTotal"))->text(); }

QStringList tabs(TListe_Charge &w)
{
    auto *bar = w.findChild<QTabBar *>(QStringLiteral("TabKinds"));
    QStringList list;
    for (int i = 0; i < bar->count(); ++i)
        list << bar->tabText(i);
    return list;
}

// Fills the expense dialog and confirms; returns the dialog's result.
std::function<int(QDialog *)> fillExpense(const QString &party, const QString &amount, const QString &desc = QString())
{
    return [=](QDialog *d) {
        // Fills the party and the amount, touches the description only when one was given, then
        // presses confirm. The returned result stays Rejected when confirm did not close the
        // dialog.
        d->findChild<QLineEdit *>(QStringLiteral("edtParty"))->setText(party);
        d->findChild<QLineEdit *>(QStringLiteral("edtAmount"))->setText(amount);
        if (!desc.isNull())
            d->findChild<QPlainTextEdit *>(QStringLiteral("edtDesc"))->setPlainText(desc);
        test::clickButton(d, "btnConfirm");
        return d->result();
    };
}

// Counts every stored expense with the test's own statement.
int expenseCount(const FinanceOffice &o) { return int(o.number(QStringLiteral("SELECT COUNT(*) FROM charge"))); }

} // namespace

class TstExpenses : public QObject {
    Q_OBJECT
private slots:
    void totalText_data();
    void totalText();
    void filterSelectsRows_data();
    void filterSelectsRows();
    void wholeYearAndEmptyPeriodInTheWindow();
    void kindEqualToAFixedKindGivesTwoTabsWithTheSameRows();
    void addedExpenseIsStoredAndShown();
    void listIsNewestFirst();
    void unsavedKindIsGoneNextTime();
    void refusedInputKeepsTheDialogOpen_data();
    void refusedInputKeepsTheDialogOpen();
    void editConfirmedStoresClosedDiscards();
    void deleteRemovesTheRowForGood();
    void chartEqualsSumsPerKind();
    void printedListNumbersRowsAndEndsWithTheTotal();
    void emptyNameIsRefused();
};

void TstExpenses::listIsNewestFirst()
{
    FinanceOffice o;
    // Keys are hashes: their order says nothing of the dates.
    for (const auto &[party, date] : {std::pair{QStringLiteral("أ"), QDate(2026, 1, 5)},
                                      std::pair{QStringLiteral("ب"), QDate(2026, 3, 1)},
                                      std::pair{QStringLiteral("ج"), QDate(2026, 2, 10)},
                                      std::pair{QStringLiteral("د"), QDate(2026, 3, 1)}})
        o.expense(party, 10, date);
    // The two rows dated 1 March would otherwise tie, and moving one created_at back an hour makes
    // it the older of the two. The expected order is dates descending, and for equal dates the
    // later created_at first.
    sql::exec(o.db(), QStringLiteral("UPDATE charge SET created_at = created_at - INTERVAL 1 HOUR WHERE Fac_Personne_nom = ?"),
              {QStringLiteral("ب")});
    // An empty filter lists every row, and column 1 is read as the party.
    QSqlQuery q = ExpenseStore::listQuery(ExpenseFilter{}).run(o.db());
    QStringList order;
    while (q.next())
        order << q.value(1).toString();
    QCOMPARE(order, (QStringList{QStringLiteral("د"), QStringLiteral("ب"), QStringLiteral("ج"), QStringLiteral("أ")}));
}

void TstExpenses::totalText_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    // The text always carries two decimals and comma groups.
    QTest::newRow("nothing") << 0.0 << QStringLiteral("المجموع : 0.00");
    QTest::newRow("under one") << 0.5 << QStringLiteral("المجموع : 0.50");
    QTest::newRow("grouped") << 1234567.25 << QStringLiteral("المجموع : 1,234,567.25");
    // 1200.5 is exact as a float, but 80.1f is about 80.0999985. The sum, about 1280.5999985, must
    // round to 1,280.60 and not be cut to 1,280.59.
    QTest::newRow("float column") << double(1200.5f) + double(80.1f) << QStringLiteral("المجموع : 1,280.60");
}

void TstExpenses::totalText()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(ExpenseStore::totalText(amount), text);
}

void TstExpenses::filterSelectsRows_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");   // 0: no year
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<double>("total");
    QTest::newRow("march 2025") << 3 << 2025 << QString() << QString()
                                << QStringList{QStringLiteral("سونلغاز"), QStringLiteral("مكتبة النور"),
                                               QStringLiteral("نقل")}
                                << 1580.5;
    QTest::newRow("whole year") << 0 << 2025 << QString() << QString()
                                << QStringList{QStringLiteral("سونلغاز"), QStringLiteral("كريم"),
                                               QStringLiteral("مكتبة الفجر"), QStringLiteral("مكتبة النور"),
                                               QStringLiteral("نقل")}
                                << 27030.5;
    // Month 3 with no year and the power kind takes March of both 2025 and 2024: 1200.5 + 999 =
    // 2199.5.
    QTest::newRow("march of every year") << 3 << 0 << QString() << kPower
                                         << QStringList{QStringLiteral("سونلغاز"), QStringLiteral("سونلغاز")} << 2199.5;
    // The search matches part of the party name: 300 + 450 = 750.
    QTest::newRow("search the party") << 0 << 2025 << QStringLiteral("مكتبة") << QString()
                                      << QStringList{QStringLiteral("مكتبة الفجر"), QStringLiteral("مكتبة النور")}
                                      << 750.0;
    QTest::newRow("kind") << 0 << 2025 << QString() << kOffice
                          << QStringList{QStringLiteral("مكتبة الفجر"), QStringLiteral("مكتبة النور")} << 750.0;
    // A lone % is matched as a character, so no party matches even with no period set.
    QTest::newRow("wildcards are letters") << 0 << 0 << QStringLiteral("%") << QString() << QStringList{} << 0.0;
    QTest::newRow("nothing in the period") << 1 << 2025 << QString() << QString() << QStringList{} << 0.0;
}

void TstExpenses::filterSelectsRows()
{
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(QString, search);
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    QFETCH(double, total);
    FinanceOffice o;
    seed(o);
    ExpenseFilter f;
    f.month = month;
    // Year 0 leaves f.year unset, which is how the filter means every year.
    if (year)
        f.year = year;
    f.search = search;
    f.kind = kind;
    const ExpenseStore store(o.db());
    QCOMPARE(parties(store.list(f)), expected);
    // The total uses the same filter, for example 1580.5 for March 2025.
    QCOMPARE(store.total(f), total);
}

void TstExpenses::wholeYearAndEmptyPeriodInTheWindow()
{
    FinanceOffice o;
    seed(o);
    TListe_Charge w(*o.data);
    w.show();
    // January 2025 has no rows, and the total still prints 0.00.
    setPeriod(w, 1, 2025);
    QCOMPARE(rows(w), 0);
    QCOMPARE(totalBar(w), QStringLiteral("المجموع : 0.00"));
    setPeriod(w, 0, 2025);
    // All five rows of 2025, totalling 27030.5.
    QCOMPARE(rows(w), 5);
    QCOMPARE(totalBar(w), QStringLiteral("المجموع : 27,030.50"));
    // The lowest year is "every year".
    setPeriod(w, 0, 0);
    // Six rows: the five of 2025 and the one of 2024.
    QCOMPARE(rows(w), 6);
}

void TstExpenses::kindEqualToAFixedKindGivesTwoTabsWithTheSameRows()
{
    FinanceOffice o;
    seed(o);
    TListe_Charge w(*o.data);
    w.show();
    setPeriod(w, 0, 2025);
    const QStringList list = tabs(w);
    // The first tab covers every kind, and kind "0" gets no tab of its own.
    QCOMPARE(list.first(), ExpenseStore::kEveryKind);
    // A stored kind equal to a fixed kind appears as two tabs.
    QCOMPARE(list.count(kOffice), 2);
    QVERIFY(!list.contains(QStringLiteral("0")));
    auto *bar = w.findChild<QTabBar *>(QStringLiteral("TabKinds"));
    QList<int> counts;
    // Both tabs must select the same two rows, with a total of 300 + 450 = 750.
    for (int i = 0; i < list.size(); ++i)
        if (list[i] == kOffice) {
            bar->setCurrentIndex(i);
            counts << rows(w);
            QCOMPARE(totalBar(w), QStringLiteral("المجموع : 750.00"));
        }
    QCOMPARE(counts, (QList<int>{2, 2}));
}

void TstExpenses::addedExpenseIsStoredAndShown()
{
    FinanceOffice o;
    TListe_Charge w(*o.data);
    w.show();
    test::ScriptedPrompter p;
    p.answerDialog([](QDialog *d) {
        auto *kind = d->findChild<QComboBox *>(QStringLiteral("cbKind"));
        // The kind is chosen by its text before the shared fill-and-confirm step.
        kind->setCurrentIndex(kind->findText(kPower));
        // An amount typed with a thousands comma must be accepted as 1500.5.
        return fillExpense(QStringLiteral("سونلغاز"), QStringLiteral("1,500.50"), QStringLiteral("فاتورة مارس"))(d);
    });
    test::clickButton(&w, "btnAdd");
    QCOMPARE(p.asked().front().text, QStringLiteral("TADD_Charge"));
    QSqlQuery q = sql::exec(o.db(), QStringLiteral("SELECT Fac_num, Fac_Personne_nom, Fac_desc, Fac_TYPE, Fac_HT, "
                                                   "Fac_TVA, Fac_Achat, Fac_location, Fac_Command, fac_id_projet, "
                                                   "Fac_paie, Fac_Date FROM charge"));
    QVERIFY(q.next());
    const QVariantList stored{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toDouble(), q.value(5).toDouble(),
                              q.value(6).toInt(), q.value(7).toInt(), q.value(8).toInt(), q.value(9).toInt(),
                              q.value(10).toInt(), q.value(11).toDate()};
    // Fields the dialog does not show take fixed values: number "0", Fac_TVA 1.0, Fac_Achat 1, the
    // next four columns 0, and today's date.
    const QVariantList expected{QStringLiteral("0"), QStringLiteral("سونلغاز"), QStringLiteral("فاتورة مارس"), kPower,
                                1500.5, 1.0, 1, 0, 0, 0, 0, QDate::currentDate()};
    QCOMPARE(stored, expected);
    QVERIFY(!q.next());
    // The list of this month shows it at once, with the total.
    QCOMPARE(rows(w), 1);
    QCOMPARE(totalBar(w), QStringLiteral("المجموع : 1,500.50"));
}

void TstExpenses::unsavedKindIsGoneNextTime()
{
    FinanceOffice o;
    TListe_Charge w(*o.data);
    w.show();
    test::ScriptedPrompter p;
    QStringList during, after;
    QString chosen;
    p.answerDialog([&](QDialog *d) {
        // btnAddKind opens the name dialog, which takes the second answer while this one waits.
        // Afterwards the new kind is listed and selected.
        test::clickButton(d, "btnAddKind");
        during = static_cast<TADD_Charge *>(d)->kindItems();
        chosen = d->findChild<QComboBox *>(QStringLiteral("cbKind"))->currentText();
        return int(QDialog::Rejected);   // the window button
    });
    p.answerDialog([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("edtNom"))->setText(QStringLiteral("أدوات"));
        test::clickButton(d, "BtnOk");
        return d->result();
    });
    p.answerDialog([&](QDialog *d) {
        after = static_cast<TADD_Charge *>(d)->kindItems();
        return int(QDialog::Rejected);
    });
    // Each click opens one expense dialog: the first consumes the first two answers, the second
    // consumes the third.
    test::clickButton(&w, "btnAdd");
    test::clickButton(&w, "btnAdd");
    QVERIFY(during.contains(QStringLiteral("أدوات")));
    QCOMPARE(chosen, QStringLiteral("أدوات"));
    QVERIFY(!after.contains(QStringLiteral("أدوات")));
    // The next dialog holds only the three kinds, in this order, and the rejected dialog stored no
    // expense.
    QCOMPARE(after, (QStringList{kPower, kOffice, QStringLiteral("أجور العمال")}));
    QCOMPARE(expenseCount(o), 0);
}

void TstExpenses::refusedInputKeepsTheDialogOpen_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("desc");
    QTest::newRow("letters") << QStringLiteral("مئة") << QString();
    // Text shaped like a statement is just another non-number and is refused like letters.
    QTest::newRow("statement") << QStringLiteral("1); DELETE FROM charge; --") << QString();
    QTest::newRow("empty") << QString() << QString();
    // Zero is refused as an amount.
    QTest::newRow("left at zero") << QStringLiteral("0") << QString();
    // A valid amount with a description of 101 copies of one letter is also refused.
    QTest::newRow("description too long") << QStringLiteral("100") << QString(101, QChar(0x0628));
}

void TstExpenses::refusedInputKeepsTheDialogOpen()
{
    QFETCH(QString, amount);
    QFETCH(QString, desc);
    FinanceOffice o;
    // This old row gives a count of 1, which must survive every refused input.
    o.expense(QStringLiteral("قديم"), 10, QDate(2025, 1, 1));
    TListe_Charge w(*o.data);
    w.show();
    test::ScriptedPrompter p;
    int result = -1;
    QString partyAfter;
    p.answerDialog([&](QDialog *d) {
        result = fillExpense(QStringLiteral("جهة"), amount, desc)(d);
        partyAfter = d->findChild<QLineEdit *>(QStringLiteral("edtParty"))->text();
        return result;
    });
    test::clickButton(&w, "btnAdd");
    QCOMPARE(result, int(QDialog::Rejected));   // still open: confirm did not close it
    // The typed party is still in the field, so the refusal cleared nothing.
    QCOMPARE(partyAfter, QStringLiteral("جهة"));
    // Prompt 0 is the expense dialog itself, and prompt 1 must be the warning raised by the
    // refusal.
    QCOMPARE(p.asked().at(1).kind, QStringLiteral("warning"));
    QCOMPARE(expenseCount(o), 1);
}

void TstExpenses::editConfirmedStoresClosedDiscards()
{
    FinanceOffice o;
    const qint64 id = o.expense(QStringLiteral("سونلغاز"), 100, QDate::currentDate(), kPower);
    TListe_Charge w(*o.data);
    w.show();
    auto *grid = w.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    // Column 1 of row 0 selects the only expense for editing.
    grid->setCurrentIndex(grid->model()->index(0, 1));
    test::ScriptedPrompter p;
    p.answerDialog([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("edtAmount"))->setText(QStringLiteral("999"));
        // Rejecting after typing 999 must leave the stored amount at 100.
        return int(QDialog::Rejected);
    });
    QStringList shown;
    p.answerDialog([&](QDialog *d) {
        // The second edit must show the stored kind and the stored amount, formatted with two
        // decimals.
        shown << d->findChild<QComboBox *>(QStringLiteral("cbKind"))->currentText()
              << d->findChild<QLineEdit *>(QStringLiteral("edtAmount"))->text();
        return fillExpense(QStringLiteral("سونلغاز الوسط"), QStringLiteral("250"))(d);
    });
    test::clickButton(&w, "btnEdit");
    QCOMPARE(o.number(QStringLiteral("SELECT Fac_HT FROM charge WHERE Fac_id = ?"), {id}), 100.0);
    test::clickButton(&w, "btnEdit");
    QCOMPARE(shown, (QStringList{kPower, QStringLiteral("100.00")}));
    QCOMPARE(o.number(QStringLiteral("SELECT Fac_HT FROM charge WHERE Fac_id = ?"), {id}), 250.0);
    QCOMPARE(sql::scalar(o.db(), QStringLiteral("SELECT Fac_Personne_nom FROM charge WHERE Fac_id = ?"), {id}).toString(),
             QStringLiteral("سونلغاز الوسط"));
    // The window's total follows the edit at once.
    QCOMPARE(totalBar(w), QStringLiteral("المجموع : 250.00"));
}

void TstExpenses::deleteRemovesTheRowForGood()
{
    FinanceOffice o;
    const qint64 keep = o.expense(QStringLiteral("أ"), 10, QDate::currentDate());
    const qint64 gone = o.expense(QStringLiteral("ب"), 20, QDate::currentDate());
    TListe_Charge w(*o.data);
    w.show();
    auto *grid = w.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    // Finds the grid row whose column 0 holds the id, rather than relying on row positions.
    auto selectId = [&](qint64 id) {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data().toLongLong() == id)
                grid->setCurrentIndex(grid->model()->index(r, 1));
    };
    test::ScriptedPrompter p;
    // Confirm answers are used in order: the first deletion is declined and the second accepted.
    p.answerConfirm(false);
    p.answerConfirm(true);
    selectId(gone);
    w.deleteExpense();
    // The declined deletion leaves both rows.
    QCOMPARE(expenseCount(o), 2);
    w.deleteExpense();
    // The last message is the deletion question, shown with its exact spacing.
    QCOMPARE(p.messages().last(), QStringLiteral("هل تريد حذف هذا المصروف  ?"));
    QCOMPARE(o.number(QStringLiteral("SELECT COUNT(*) FROM charge WHERE Fac_id = ?"), {gone}), 0.0);
    QCOMPARE(o.number(QStringLiteral("SELECT COUNT(*) FROM charge WHERE Fac_id = ?"), {keep}), 1.0);
    // The grid and total show only the kept row of 10.
    QCOMPARE(rows(w), 1);
    QCOMPARE(totalBar(w), QStringLiteral("المجموع : 10.00"));
}

void TstExpenses::chartEqualsSumsPerKind()
{
    FinanceOffice o;
    seed(o);
    // A November row makes the whole-year chart differ from the March one.
    o.expense(QStringLiteral("سونلغاز"), 10.25, QDate(2025, 11, 4), kPower);
    TListe_Charge w(*o.data);
    w.show();
    // Three filters are checked: all of 2025, March 2025, and all of 2025 with the party search.
    for (const auto &[month, search] : {std::pair{0, QString()}, std::pair{3, QString()},
                                        std::pair{0, QStringLiteral("مكتبة")}}) {
        setPeriod(w, month, 2025);
        w.findChild<QLineEdit *>(QStringLiteral("edtSearch"))->setText(search);
        QMap<QString, double> expected;
        // The expected sums come from an independent statement with the same filter. With month 0,
        // the clause "? = 0" switches off the month test.
        QSqlQuery q = sql::exec(o.db(),
                                QStringLiteral("SELECT Fac_TYPE, Fac_HT FROM charge WHERE YEAR(Fac_Date) = 2025 "
                                               "AND (? = 0 OR MONTH(Fac_Date) = ?) AND Fac_Personne_nom LIKE ?"),
                                {month, month, QStringLiteral("%") + search + QStringLiteral("%")});
        while (q.next()) {
            // Kind "0" is shown under the no-kind label.
            const QString kind = q.value(0).toString() == QLatin1String("0") ? QStringLiteral("بدون نوع")
                                                                             : q.value(0).toString();
            // Values are read through toFloat, and each kind's sum is compared within 0.005.
            expected[kind] += double(q.value(1).toFloat());
        }
        const QMap<QString, double> shown = bars(w.chartView());
        // The chart must hold the same kinds as the statement, no more and no fewer.
        QCOMPARE(shown.keys(), expected.keys());
        for (const QString &k : expected.keys())
            QVERIFY2(qAbs(shown[k] - expected[k]) < 0.005, qPrintable(k));
    }
}

void TstExpenses::printedListNumbersRowsAndEndsWithTheTotal()
{
    FinanceOffice o;
    seed(o);
    TListe_Charge w(*o.data);
    w.show();
    setPeriod(w, 3, 2025);
    test::ScriptedPrompter p;
    QString defaultTitle;
    p.answerDialog([&](QDialog *d) {
        // Captures the title dialog's default title and accepts it, which lets the preview open
        // next.
        defaultTitle = d->findChild<QLineEdit *>(QStringLiteral("edtTitle"))->text();
        return int(QDialog::Accepted);
    });
    p.answerDialog([](QDialog *d) {
        // As a 1366 x 768 screen shows it.
        d->resize(1366, 738);
        d->show();
        QApplication::processEvents();
        test::screenshot(d, QStringLiteral("expenses-preview"));
        return int(QDialog::Rejected);
    });
    // The print button opens the title dialog and then the preview, so the second prompt must be
    // the preview.
    test::clickButton(&w, "btnPrint");
    QCOMPARE(defaultTitle, QStringLiteral("قائمة مصاريف  "));
    QCOMPARE(p.asked().at(1).text, QStringLiteral("reportPreview"));

    // The report is rebuilt from the window's own filter, March 2025, with a 10 x 10 chart image.
    const QList<ExpenseRecord> list = ExpenseStore(o.db()).list(w.currentFilter());
    QImage chart(10, 10, QImage::Format_RGB32);
    const ReportPrinter report = FinanceReports::expenses(QStringLiteral("مصاريف مارس"), list, chart);
    const QString html = report.html();
    QVERIFY(html.contains(QStringLiteral("مصاريف مارس")));
    // Rows are numbered. March 2025 has three rows, so cell 3 exists and cell 4 does not.
    QVERIFY(html.contains(QStringLiteral("\">3</td>")));
    QVERIFY(!html.contains(QStringLiteral("\">4</td>")));
    // Each line joins party and description with " : ", escaped the way the report escapes text.
    QVERIFY(html.contains(ReportPrinter::escape(QStringLiteral("سونلغاز : وصف"))));
    // Amount and currency are joined by a right-to-left mark and a no-break space, which keeps
    // them together and in that order.
    const QString nbsp = QString(QChar(0x200F)) + QChar(0x00A0);
    QVERIFY(html.contains(QStringLiteral("1,200.50") + nbsp + QStringLiteral("دج")));
    // The total row must match the fields block exactly: 1200.5 + 300 + 80 gives 1,580.50, in bold
    // 13pt.
    QVERIFY(html.contains(ReportPrinter::fields({{QStringLiteral("المجمــــــوع"), QStringLiteral("1,580.50") + nbsp + QStringLiteral("دج")}},
                                                QStringLiteral("font-size: 13pt; font-weight: bold; margin-top: 8px;"))));
    // The chart is the only image, and the HTML refers to it by its key.
    QCOMPARE(report.images().size(), 1);
    QVERIFY(html.contains(QStringLiteral("<img src=\"") + report.images().firstKey()));
}

void TstExpenses::emptyNameIsRefused()
{
    TAdd_Nom d;
    // A name of spaces only is refused and the dialog is not accepted. A real name is accepted
    // afterwards, and name() returns it.
    d.findChild<QLineEdit *>(QStringLiteral("edtNom"))->setText(QStringLiteral("   "));
    test::clickButton(&d, "BtnOk");
    QVERIFY(d.result() != QDialog::Accepted);
    d.findChild<QLineEdit *>(QStringLiteral("edtNom"))->setText(QStringLiteral("نقل"));
    test::clickButton(&d, "BtnOk");
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.name(), QStringLiteral("نقل"));
}

QTEST_MAIN(TstExpenses)
#include "tst_expenses.moc"
