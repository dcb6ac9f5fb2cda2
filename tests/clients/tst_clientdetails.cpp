/*
 * Tests the client-details window TCLDETAIL, the payment dialog TFPAIEMET and the money arithmetic
 * in PaymentStore against a fresh Office fixture database per test. Each test seeds clients, cases
 * and payments through the fixture, then compares store results with the label texts and grid rows
 * the window shows. Dialogs and confirmations are answered by a ScriptedPrompter, which consumes
 * its queued answers in the order they are asked and records every prompt. Answers must therefore
 * be queued before the click that raises them. Money labels are compared as formatted text, with
 * thousands separators, two decimals and a currency suffix.
 */
#include "clients/OfficeFixture.h"
#include "clients/ContactStore.h"
#include "clients/PaymentStore.h"
#include "clients/TCLDETAIL.h"
#include "clients/TFPAIEMET.h"
#include "support/Screenshot.h"
#include "support/ScriptedPrompter.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace maktab;
using test::Office;

namespace {

// Returns a readable placeholder instead of dereferencing null, so a missing label shows up as a
// named mismatch in QCOMPARE rather than a crash.
QString labelText(const QWidget &w, const char *name)
{
    const auto *l = w.findChild<QLabel *>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// Cases created in the same second may come in either order: find the row by its court number.
void selectCase(TCLDETAIL &w, const QString &numCourt)
{
    // The court number sits in column 1 of the case grid; the first matching row becomes current,
    // and the test fails with the number if none matches.
    auto *grid = w.findChild<QTableView *>(QStringLiteral("gridAffaire"));
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (grid->model()->index(row, 1).data().toString() == numCourt) {
            grid->setCurrentIndex(grid->model()->index(row, 1));
            return;
        }
    }
    QFAIL(qPrintable(numCourt));
}

// A missing button records a failure and returns from this helper only; the calling test keeps
// running.
void click(QWidget &w, const char *name)
{
    auto *b = w.findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY2(b, name);
    b->click();
}

// Answers the payment dialog with `amount` and records what it showed.
struct PaymentAnswer {
    QString clients, caseLine, fee, owed;
};
// The returned handler reads the four displayed fields only when `seen` is given, then types the
// amount and accepts, so the window goes on to validate and store it.
std::function<int(QDialog *)> payWith(const QString &amount, PaymentAnswer *seen = nullptr)
{
    return [amount, seen](QDialog *d) {
        if (seen) {
            seen->clients = d->findChild<QPlainTextEdit *>(QStringLiteral("edtClients"))->toPlainText();
            seen->caseLine = d->findChild<QLabel *>(QStringLiteral("lblCase"))->text();
            seen->fee = d->findChild<QLineEdit *>(QStringLiteral("edtFee"))->text();
            seen->owed = d->findChild<QLineEdit *>(QStringLiteral("edtOwed"))->text();
        }
        d->findChild<QLineEdit *>(QStringLiteral("edtAmount"))->setText(amount);
        return int(QDialog::Accepted);
    };
}

// Counts every payment row, so tests can prove that a refused or cancelled entry added nothing.
int paymentCount(const Office &o)
{
    return sql::scalar(o.db(), QStringLiteral("SELECT COUNT(*) FROM paiement")).toInt();
}

} // namespace

class TstClientDetails : public QObject {
    Q_OBJECT
private slots:
    void caseWithoutPaymentsOwesItsFee();
    void paymentOfDeletedCaseStillCountsForClient();
    void overpaymentMakesRestNegativeAndClientDeletable();
    void addPaymentFromWindow();
    void invalidAmountIsRefused_data();
    void invalidAmountIsRefused();
    void amountParsing_data();
    void amountParsing();
    void dialogRefusesOkUntilAmountIsValid();
    void assistantSeesCaseMoneyOnly();
    void receiptButtonPreviewsSelectedPayment();
    void casesShowOfficeNumbersNotKeys();
};

// A case with no payments has paid 0 and rest equal to its fee, 40000; with one case, the case
// rest and the client-wide RestAll match.
void TstClientDetails::caseWithoutPaymentsOwesItsFee()
{
    Office o;
    const qint64 client = o.addClient(QStringLiteral("أحمد سعيدي"));
    o.addCase(client, 1, 40000, QStringLiteral("25/001"));
    const QList<ClientCase> cases = PaymentStore(o.db()).clientCases(client);
    QCOMPARE(cases.size(), 1);
    QCOMPARE(cases[0].paid, 0.0);
    QCOMPARE(cases[0].rest, 40000.0);

    TCLDETAIL w(*o.data, client);
    QCOMPARE(w.currentCaseId(), cases[0].id);
    QCOMPARE(labelText(w, "lblPrix"), QStringLiteral("40,000.00 دج"));
    QCOMPARE(labelText(w, "lblVers"), QStringLiteral("0.00 دج"));
    QCOMPARE(labelText(w, "lblRest"), QStringLiteral("40,000.00 دج"));
    QCOMPARE(labelText(w, "lblRestAll"), QStringLiteral("40,000.00 دج"));
    QCOMPARE(w.findChild<QTableView *>(QStringLiteral("gridPaiement"))->model()->rowCount(), 0);
}

// Traced: paid = 5000 + 8000 = 13000, credit = 30000 − 13000 = 17000, because the deleted case's
// fee drops out but its payment still counts. Per-case totals only see the kept case, so rest =
// 30000 − 5000 = 25000, and the window shows these case-based figures.
void TstClientDetails::paymentOfDeletedCaseStillCountsForClient()
{
    Office o;
    const qint64 client = o.addClient(QStringLiteral("سليمة براهمي"));
    const qint64 kept = o.addCase(client, 1, 30000);
    const qint64 dropped = o.addCase(client, 2, 20000);
    o.addPayment(client, kept, 5000);
    o.addPayment(client, dropped, 8000);
    sql::exec(o.db(), QStringLiteral("UPDATE affaire SET deleted = 1 WHERE af_Id = ?"), {dropped});

    PaymentStore store(o.db());
    const auto money = store.client(client);
    QVERIFY(money);
    QCOMPARE(money->paid, 13000.0);           // Versement: both payments
    QCOMPARE(money->credit, 30000.0 - 13000);  // Credit: fee of the case left, less both payments
    const QList<ClientCase> cases = store.clientCases(client);
    QCOMPARE(cases.size(), 1);
    QCOMPARE(cases[0].paid, 5000.0);          // no case carries the 8000 any more
    const CaseTotals totals = PaymentStore::totals(cases);
    QCOMPARE(totals.rest, 25000.0);           // RestAll differs from Credit
    QVERIFY(totals.rest != money->credit);

    TCLDETAIL w(*o.data, client);
    QCOMPARE(labelText(w, "lblVersAll"), QStringLiteral("5,000.00 دج"));
    QCOMPARE(labelText(w, "lblRestAll"), QStringLiteral("25,000.00 دج"));
}

// Fee 10000 against 12000 paid gives −2000 both per case and as client credit, and a negative
// balance still lets the client be deleted.
void TstClientDetails::overpaymentMakesRestNegativeAndClientDeletable()
{
    Office o;
    const qint64 client = o.addClient(QStringLiteral("مراد عيساوي"));
    const qint64 c = o.addCase(client, 1, 10000);
    o.addPayment(client, c, 12000);
    const QList<ClientCase> cases = PaymentStore(o.db()).clientCases(client);
    QCOMPARE(cases[0].rest, -2000.0);
    QCOMPARE(PaymentStore(o.db()).client(client)->credit, -2000.0);

    TCLDETAIL w(*o.data, client);
    QCOMPARE(labelText(w, "lblRest"), QStringLiteral("-2,000.00 دج"));

    QCOMPARE(ContactStore(o.db()).deleteClient(client), ContactStore::DeleteOutcome::Deleted);
    // Deletion only sets the flag; the client row itself stays in the table.
    QCOMPARE(sql::scalar(o.db(), QStringLiteral("SELECT deleted FROM client WHERE Cl_Id = ?"), {client}).toInt(), 1);
}

void TstClientDetails::addPaymentFromWindow()
{
    Office o;
    // The additional clients are stored separated by \r\n and are shown below the main name
    // separated by \n.
    const qint64 client = o.addClient(QStringLiteral("عمر بلقاسم"), QStringLiteral("فاطمة بلقاسم\r\nيوسف بلقاسم"));
    o.addCase(client, 1, 50000, QStringLiteral("25/001"));
    const qint64 second = o.addCase(client, 2, 30000, QStringLiteral("25/002"));
    o.addPayment(client, second, 1000);

    TCLDETAIL w(*o.data, client);
    // The spy must exist before the click to catch the paymentAdded emission.
    QSignalSpy added(&w, &TCLDETAIL::paymentAdded);
    selectCase(w, QStringLiteral("25/002"));
    QCOMPARE(w.currentCaseId(), second);
    QCOMPARE(w.findChild<QTableView *>(QStringLiteral("gridPaiement"))->model()->rowCount(), 1);

    test::ScriptedPrompter p;
    PaymentAnswer seen;
    // Prompt order: the amount dialog, a confirm to print the receipt, then the report preview,
    // which is rejected.
    p.answerDialog(payWith(QStringLiteral("2500.50"), &seen));
    p.answerConfirm(true);                                        // print the receipt
    p.answerDialog([](QDialog *) { return int(QDialog::Rejected); });  // its preview
    click(w, "btnAddPayment");

    QCOMPARE(seen.clients, QStringLiteral("عمر بلقاسم\nفاطمة بلقاسم\nيوسف بلقاسم"));
    QCOMPARE(seen.caseLine, QStringLiteral("القضية رقم : 25/002"));
    QCOMPARE(seen.fee, QStringLiteral("30,000.00 دج"));
    // Owed is the client-wide rest: (50000 + 30000) − 1000 = 79000.
    QCOMPARE(seen.owed, QStringLiteral("79,000.00 دج"));         // RestAll as displayed
    QCOMPARE(p.asked().at(2).text, QStringLiteral("reportPreview"));

    // The seeded payment is 1000, so Pai_Prix > 2000 picks out only the new one.
    QSqlQuery q = sql::exec(o.db(), QStringLiteral("SELECT Pai_id, Pai_Client, Pai_Affaire, Pai_Prix, Pai_Date "
                                                   "FROM paiement WHERE Pai_Prix > 2000"));
    QVERIFY(q.next());
    QCOMPARE(added.size(), 1);
    // The signal's first argument is the new payment's key.
    QCOMPARE(added.front().front().toLongLong(), q.value(0).toLongLong());
    QCOMPARE(q.value(1).toLongLong(), client);
    QCOMPARE(q.value(2).toLongLong(), second);
    QCOMPARE(q.value(3).toDouble(), 2500.5);
    QCOMPARE(q.value(4).toDate(), QDate::currentDate());

    // The window follows: same case selected, its payments and money, the totals.
    QCOMPARE(w.currentCaseId(), second);
    QCOMPARE(w.findChild<QTableView *>(QStringLiteral("gridPaiement"))->model()->rowCount(), 2);
    // After 2500.50 the case has paid 1000 + 2500.50 = 3500.50, leaving 30000 − 3500.50 =
    // 26499.50, and RestAll becomes 79000 − 2500.50 = 76499.50.
    QCOMPARE(labelText(w, "lblVers"), QStringLiteral("3,500.50 دج"));
    QCOMPARE(labelText(w, "lblRest"), QStringLiteral("26,499.50 دج"));
    QCOMPARE(labelText(w, "lblRestAll"), QStringLiteral("76,499.50 دج"));
    QCOMPARE(PaymentStore(o.db()).client(client)->credit, 76499.5);
}

// Each row pairs a typed amount with the one warning it must raise: blank input gets kEmptyAmount,
// anything unparsable or not positive gets kInvalidAmount, and an oversized amount gets
// kTooLargeAmount.
void TstClientDetails::invalidAmountIsRefused_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << PaymentStore::kEmptyAmount;
    QTest::newRow("blank") << "   " << PaymentStore::kEmptyAmount;
    QTest::newRow("letters") << "ألف" << PaymentStore::kInvalidAmount;
    QTest::newRow("zero") << "0" << PaymentStore::kInvalidAmount;
    QTest::newRow("negative") << "-500" << PaymentStore::kInvalidAmount;
    QTest::newRow("three decimals") << "10.555" << PaymentStore::kInvalidAmount;
    QTest::newRow("exponent") << "1e5" << PaymentStore::kInvalidAmount;
    QTest::newRow("statement") << "1); DELETE FROM paiement; --" << PaymentStore::kInvalidAmount;
    QTest::newRow("too large") << "5000000000" << PaymentStore::kTooLargeAmount;
}

// A payment is seeded first, so the count must stay at exactly 1, and the last prompt must be the
// warning.
void TstClientDetails::invalidAmountIsRefused()
{
    QFETCH(QString, amount);
    QFETCH(QString, message);
    Office o;
    const qint64 client = o.addClient(QStringLiteral("كمال"));
    o.addPayment(client, o.addCase(client, 1, 9000), 100);
    TCLDETAIL w(*o.data, client);

    test::ScriptedPrompter p;
    p.answerDialog(payWith(amount));
    click(w, "btnAddPayment");
    QCOMPARE(p.messages(), QStringList{message});
    QCOMPARE(p.asked().back().kind, QStringLiteral("warning"));
    QCOMPARE(paymentCount(o), 1);
}

// Accepted formats: group commas with a dot decimal, a lone comma as the decimal mark, spaces
// inside the digits, and Arabic-Indic digits with the Arabic decimal separator.
void TstClientDetails::amountParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "1500" << 1500.0;
    QTest::newRow("decimals") << "1500.5" << 1500.5;
    QTest::newRow("grouped") << "12,500.75" << 12500.75;
    QTest::newRow("decimal comma") << "12,5" << 12.5;
    QTest::newRow("spaces") << " 2 000 " << 2000.0;
    QTest::newRow("arabic-indic") << "١٥٠٠٫٢٥" << 1500.25;
}

void TstClientDetails::amountParsing()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const auto parsed = PaymentStore::parseAmount(text);
    QVERIFY(parsed);
    QCOMPARE(*parsed, value);
}

// The prompter is created before the dialog so its warning is captured; an empty amount keeps the
// dialog open, and a valid one closes it with Accepted.
void TstClientDetails::dialogRefusesOkUntilAmountIsValid()
{
    test::ScriptedPrompter p;
    TFPAIEMET d;
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("دفع مبلغ الى المكتب"));
    auto *amount = d.findChild<QLineEdit *>(QStringLiteral("edtAmount"));
    QCOMPARE(d.focusWidget(), amount);
    click(d, "btnConfirm");
    QVERIFY(d.isVisible());
    QCOMPARE(p.messages(), QStringList{PaymentStore::kEmptyAmount});
    amount->setText(QStringLiteral("750"));
    click(d, "btnConfirm");
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(*d.amount(), 750.0);
}

// The test treats account "2" as an assistant: the general group is hidden while the case group
// stays visible.
void TstClientDetails::assistantSeesCaseMoneyOnly()
{
    Office o(QStringLiteral("2"));
    const qint64 client = o.addClient(QStringLiteral("نور الدين"));
    o.addCase(client, 1, 20000, QStringLiteral("25/010"));
    o.addCase(client, 2, 15000, QStringLiteral("25/011"));
    TCLDETAIL w(*o.data, client);
    w.show();
    QVERIFY(!w.findChild<QGroupBox *>(QStringLiteral("grpGeneral"))->isVisible());
    QVERIFY(w.findChild<QGroupBox *>(QStringLiteral("grpCase"))->isVisible());
    selectCase(w, QStringLiteral("25/010"));
    QCOMPARE(labelText(w, "lblPrix"), QStringLiteral("20,000.00 دج"));

    test::ScriptedPrompter p;
    PaymentAnswer seen;
    // Declining the receipt confirm means no preview dialog follows.
    p.answerDialog(payWith(QStringLiteral("5000"), &seen));
    p.answerConfirm(false);
    click(w, "btnAddPayment");
    // 20000 is the selected case's rest, not 20000 + 15000 for the client.
    QCOMPARE(seen.owed, QStringLiteral("20,000.00 دج"));  // the case's rest, not the client's total
    QCOMPARE(paymentCount(o), 1);
    QCOMPARE(labelText(w, "lblRest"), QStringLiteral("15,000.00 دج"));
}

// The handler accepts only the receipt preview; exactly one prompt shows that no confirm comes
// before it.
void TstClientDetails::receiptButtonPreviewsSelectedPayment()
{
    Office o;
    const qint64 client = o.addClient(QStringLiteral("رياض"));
    o.addPayment(client, o.addCase(client, 1, 9000), 3000);
    TCLDETAIL w(*o.data, client);
    test::ScriptedPrompter p;
    p.answerDialog([](QDialog *d) { return d->windowTitle() == QStringLiteral("وصل تسديد مبلغ") ? 1 : 0; });
    click(w, "btnPrintReceipt");
    QCOMPARE(p.asked().size(), size_t(1));
    QCOMPARE(p.asked().front().text, QStringLiteral("reportPreview"));
    QCOMPARE(p.asked().front().title, QStringLiteral("وصل تسديد مبلغ"));
}

// The case grid shows the office file number (year/number) in column 0. No cell may contain the
// client or case key as text.
void TstClientDetails::casesShowOfficeNumbersNotKeys()
{
    Office o;
    const qint64 client = o.addClient(QStringLiteral("أحمد سعيدي"));
    const qint64 caseId = o.addCase(client, 1, 40000, QStringLiteral("25/001"));
    const QString fileNumber =
        sql::scalar(o.db(), QStringLiteral("SELECT CONCAT(af_Anne, '/', af_Num) FROM affaire WHERE af_Id = ?"), {caseId})
            .toString();
    TCLDETAIL w(*o.data, client);
    auto *grid = w.findChild<QTableView *>(QStringLiteral("gridAffaire"));
    w.show();
    // Saves an image of the shown window for inspection; it asserts nothing.
    test::screenshot(&w, QStringLiteral("client-details"));
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("رقم الملف"));
    QCOMPARE(grid->model()->index(0, 0).data().toString(), fileNumber);
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString text = grid->model()->index(0, c).data().toString();
        QVERIFY2(!text.contains(QString::number(client)) && !text.contains(QString::number(caseId)), qPrintable(text));
    }
}

// QTEST_MAIN builds the application object the widgets need, and the moc include supplies the
// Q_OBJECT code for a class defined in a .cpp.
QTEST_MAIN(TstClientDetails)
#include "tst_clientdetails.moc"
