// The shared input guards: column lengths read from the server, the Arabic
// database error helper, and the dialog checks built on them.
#include "core/ColumnLimits.h"
#include "core/DbError.h"
#include "core/Sql.h"
#include "support/Keyboard.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Formats.h"

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace maktab;
using test::ScriptedPrompter;

namespace {

// A record dialog with one line and one multi-line field limited to court
// columns, confirmed through the shared buttons.
struct CourtForm {
    dlg::CheckedDialog dialog;
    QLineEdit *address = nullptr;
    QPlainTextEdit *name = nullptr;

    // The constructor builds the form and limits each field to its court column's length, as read
    // from db. The dialog is shown so that focus, key and click tests reach its widgets.
    explicit CourtForm(const QSqlDatabase &db)
    {
        dlg::setUp(&dialog, "Form", QStringLiteral("جهة قضائية"));
        auto *lay = new QVBoxLayout(&dialog);
        auto *form = new QFormLayout;
        address = dlg::lineEdit(form, QStringLiteral("العنوان :"), "EditAdresse");
        // The address field takes the length of Co_wilaya, which is 20 in the test schema.
        dlg::limitToColumn(address, db, QStringLiteral("court"), QStringLiteral("Co_wilaya"));
        name = new QPlainTextEdit;
        dlg::addRow(form, QStringLiteral("اسم الجهة *"), name);
        // The multi-line name field is checked against Co_Nom (80 characters) when the dialog is
        // confirmed, not on each key.
        dlg::limitToColumn(name, db, QStringLiteral("court"), QStringLiteral("Co_Nom"));
        lay->addLayout(form);
        // The shared buttons include the one named BtnOk that the tests click.
        dlg::addButtons(&dialog, lay);
        dialog.show();
    }
};

} // namespace

class TstInputGuards : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void columnLengths_data();
    void columnLengths();
    void fitsCountsCharacters();

    void arabicMessages_data();
    void arabicMessages();
    void dbCallShowsServerTextOnlyAsDetail();

    void overlongKeyOrPasteIsRefused_data();
    void overlongKeyOrPasteIsRefused();
    void multiLineFieldRefusedOnConfirm();
    void refusedStepKeepsDialogOpen();

    void amounts_data();
    void amounts();
    void amountFieldRefusesText();

private:
    QSqlDatabase m_db;
};

void TstInputGuards::initTestCase() { m_db = test::createOfficeDb(QStringLiteral("guards")); }

void TstInputGuards::cleanupTestCase()
{
    m_db.close();
    m_db = QSqlDatabase();
    // Column lengths are cached, so the cache is cleared once the connection it was read through
    // is closed.
    columns::clearCache();
}

void TstInputGuards::columnLengths_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("length");
    QTest::newRow("court address") << QStringLiteral("court") << QStringLiteral("Co_wilaya") << 20;
    QTest::newRow("court name") << QStringLiteral("court") << QStringLiteral("Co_Nom") << 80;
    QTest::newRow("case number at court") << QStringLiteral("affaire") << QStringLiteral("af_NumCourt") << 11;
    // Table and column names are matched whatever their case.
    QTest::newRow("names are not case sensitive") << QStringLiteral("COURT") << QStringLiteral("co_wilaya") << 20;
    // Only text columns have a length. A numeric column gives 0.
    QTest::newRow("a number column is no text") << QStringLiteral("affaire") << QStringLiteral("af_Num") << 0;
    QTest::newRow("a text blob has no fixed length") << QStringLiteral("bureau") << QStringLiteral("bureau_Nom") << 0;
    // An unknown column also gives 0, the same as "no limit".
    QTest::newRow("unknown column") << QStringLiteral("court") << QStringLiteral("nope") << 0;
}

void TstInputGuards::columnLengths()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, length);
    QCOMPARE(columns::maxLength(m_db, table, column), length);
}

void TstInputGuards::fitsCountsCharacters()
{
    const QString twenty = QString(20, QChar(0x0634));   // 20 Arabic letters, 40 bytes in UTF-8
    // The limit counts characters, not bytes: 20 Arabic letters fit and 21 do not.
    QVERIFY(columns::fits(m_db, QStringLiteral("court"), QStringLiteral("Co_wilaya"), twenty));
    QVERIFY(!columns::fits(m_db, QStringLiteral("court"), QStringLiteral("Co_wilaya"), twenty + QLatin1Char('x')));
    // A character outside the basic plane is two UTF-16 units but one for the server.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // 19 letters plus one emoji make 20 characters for the server, although the QString holds 21
    // UTF-16 units.
    QVERIFY(columns::fits(m_db, QStringLiteral("court"), QStringLiteral("Co_wilaya"), QString(19, QLatin1Char('a')) + emoji));
    // Columns without a length take anything.
    QVERIFY(columns::fits(m_db, QStringLiteral("bureau"), QStringLiteral("bureau_Nom"), QString(5000, QLatin1Char('a'))));
}

void TstInputGuards::arabicMessages_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("arabic");
    // Each row pairs a server error with the Arabic text it maps to. The server's own text is
    // never shown as the main message.
    QTest::newRow("too long") << QStringLiteral("Data too long for column 'Co_wilaya' at row 1")
                              << QStringLiteral("النص المدخل أطول مما يتسع له الحقل، قصّره ثم أعد المحاولة");
    QTest::newRow("duplicate") << QStringLiteral("Duplicate entry '5' for key 'PRIMARY'") << QStringLiteral("هذا السجل موجود من قبل");
    QTest::newRow("null") << QStringLiteral("Column 'Huissier' cannot be null") << QStringLiteral("يجب ملء كل الحقول المطلوبة");
    QTest::newRow("lost") << QStringLiteral("MySQL server has gone away") << QStringLiteral("انقطع الاتصال بقاعدة البيانات، أعد المحاولة");
    QTest::newRow("bad date") << QStringLiteral("Incorrect date value: '2024-13-45'") << QStringLiteral("التاريخ المدخل غير صالح");
    // Any text matching no known pattern gets the general message.
    QTest::newRow("anything else") << QStringLiteral("Unknown failure 1234")
                                   << QStringLiteral("تعذرت العملية بسبب خطأ في قاعدة البيانات، ولم يُحفظ شيء");
}

void TstInputGuards::arabicMessages()
{
    QFETCH(QString, server);
    QFETCH(QString, arabic);
    QCOMPARE(arabicDbMessage(server), arabic);
}

void TstInputGuards::dbCallShowsServerTextOnlyAsDetail()
{
    ScriptedPrompter p;
    bool ran = false;
    // A call that succeeds runs its function, returns true and shows nothing.
    QVERIFY(dbCall(nullptr, QStringLiteral("جهة قضائية"), [&] { ran = true; }));
    QVERIFY(ran);
    QVERIFY(p.asked().empty());

    // A real refusal of the server, not a made-up text.
    const bool ok = dbCall(nullptr, QStringLiteral("جهة قضائية"), [&] {
        // The 24-character address is longer than the 20-character column, so the server refuses
        // the insert.
        sql::exec(m_db, QStringLiteral("INSERT INTO court (Co_Nom, co_class, Co_wilaya, Co_Tell, Co_fax, Co_Email) "
                                       "VALUES ('محكمة', 0, ?, '', '', '')"),
                  {QStringLiteral("شارع عبان رمضان، الجزائر")});
    });
    QVERIFY(!ok);
    // Exactly one message is shown for the failure.
    QCOMPARE(p.asked().size(), size_t(1));
    const auto &shown = p.asked().front();
    QCOMPARE(shown.kind, QStringLiteral("error"));
    // The main text is the Arabic "too long" message. The server's words, with the column name,
    // appear only in the detail.
    QCOMPARE(shown.text, QStringLiteral("النص المدخل أطول مما يتسع له الحقل، قصّره ثم أعد المحاولة"));
    QVERIFY2(shown.detail.contains(QStringLiteral("Co_wilaya")), qPrintable(shown.detail));
    QVERIFY(!shown.text.contains(QStringLiteral("Co_wilaya")));
    // The detail is bounded.
    QCOMPARE(dbErrorDetail(QString(10000, QLatin1Char('x'))).size(), 4096 + 2);
}

void TstInputGuards::overlongKeyOrPasteIsRefused_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("refused");
    // full is exactly 20 letters, the address column's limit.
    const QString full = QString(20, QChar(0x0628));
    QTest::newRow("key into a full field") << full << false << QStringLiteral("ج") << full << true;
    // A paste that would not fit is refused whole, leaving the field empty rather than truncated.
    QTest::newRow("paste too long") << QString() << true << QStringLiteral("شارع عبان رمضان، الجزائر") << QString()
                                    << true;
    QTest::newRow("paste that fits") << QStringLiteral("شارع") << true << QStringLiteral(" الجزائر")
                                     << QStringLiteral("شارع الجزائر") << false;
    QTest::newRow("key that fits") << QStringLiteral("الجزائ") << false << QStringLiteral("ر") << QStringLiteral("الجزائر")
                                   << false;
}

void TstInputGuards::overlongKeyOrPasteIsRefused()
{
    QFETCH(QString, before);
    QFETCH(bool, paste);
    QFETCH(QString, incoming);
    QFETCH(QString, after);
    QFETCH(bool, refused);
    ScriptedPrompter p;
    CourtForm f(m_db);
    // The widget's own maxLength and the recorded column limit both follow the column.
    QCOMPARE(f.address->maxLength(), 20);
    QCOMPARE(dlg::columnLimit(f.address), 20);
    f.address->setText(before);
    f.address->setFocus();
    if (paste) {
        QApplication::clipboard()->setText(incoming);
        // The paste goes through the standard shortcut, the same path as a user's paste.
        QTest::keySequence(f.address, QKeySequence::Paste);
    } else {
        test::typeText(f.address, incoming);
    }
    QCOMPARE(f.address->text(), after);
    if (refused) {
        // The warning names the field by its label, without the colon, and gives the limit.
        QCOMPARE(p.messages(), QStringList{QStringLiteral("لا يتسع حقل «العنوان» لأكثر من 20 حرفا")});
        QCOMPARE(p.asked().front().kind, QStringLiteral("warning"));
    } else {
        QVERIFY(p.asked().empty());
    }
    // In every case the warning leaves the dialog open.
    QVERIFY(f.dialog.isVisible());
}

void TstInputGuards::multiLineFieldRefusedOnConfirm()
{
    ScriptedPrompter p;
    CourtForm f(m_db);
    // 81 letters is one over Co_Nom's 80.
    const QString longName = QString(81, QChar(0x0645));
    f.name->setPlainText(longName);
    QTest::mouseClick(f.dialog.findChild<QPushButton *>(QStringLiteral("BtnOk")), Qt::LeftButton);
    QCOMPARE(p.messages(),
             QStringList{QStringLiteral("النص المكتوب في حقل «اسم الجهة» أطول من 80 حرفا، قصّره ثم أعد المحاولة")});
    QVERIFY(f.dialog.isVisible());
    // The refused confirm does not accept the dialog, and the text is kept for the user to
    // shorten.
    QCOMPARE(f.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(f.name->toPlainText(), longName);

    // At exactly 80 characters, confirming succeeds.
    f.name->setPlainText(longName.left(80));
    QVERIFY(dlg::tryAccept(&f.dialog));
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
}

void TstInputGuards::refusedStepKeepsDialogOpen()
{
    ScriptedPrompter p;
    CourtForm f(m_db);
    f.address->setText(QStringLiteral("الجزائر"));
    int tries = 0;
    // This step refuses the first time and accepts from the second try on.
    dlg::onAccept(&f.dialog, [&] { return ++tries > 1; });
    // Confirmed directly or through the button: the step runs either way.
    f.dialog.accept();
    // The step ran once and refused, so the dialog stays open with its text.
    QCOMPARE(tries, 1);
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(f.address->text(), QStringLiteral("الجزائر"));
    // The second confirm, through BtnOk, passes the step and closes the dialog as accepted.
    QTest::mouseClick(f.dialog.findChild<QPushButton *>(QStringLiteral("BtnOk")), Qt::LeftButton);
    QCOMPARE(tries, 2);
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    QVERIFY(!f.dialog.isVisible());
}

void TstInputGuards::amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << QStringLiteral("1500") << true << 1500.0;
    QTest::newRow("decimals") << QStringLiteral("1500.50") << true << 1500.5;
    // A comma before three digits is read as grouping, and before one digit as a decimal point.
    // The two rows here fix that rule.
    QTest::newRow("grouped") << QStringLiteral("12,500") << true << 12500.0;
    QTest::newRow("decimal comma") << QStringLiteral("12,5") << true << 12.5;
    // Arabic-Indic digits are read as their Western values.
    QTest::newRow("arabic-indic") << QStringLiteral("٢٠٠٠٠") << true << 20000.0;
    QTest::newRow("spaces") << QStringLiteral(" 20 000 ") << true << 20000.0;
    QTest::newRow("zero") << QStringLiteral("0") << true << 0.0;
    QTest::newRow("letters") << QStringLiteral("mille") << false << 0.0;
    QTest::newRow("negative") << QStringLiteral("-5") << false << 0.0;
    // Amounts allow at most two decimals.
    QTest::newRow("three decimals") << QStringLiteral("1.005") << false << 0.0;
    QTest::newRow("empty") << QStringLiteral("") << false << 0.0;
}

void TstInputGuards::amounts()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::optional<double> v = fmt::parseNumber(text);
    QCOMPARE(v.has_value(), valid);
    if (valid)
        QCOMPARE(*v, value);
}

void TstInputGuards::amountFieldRefusesText()
{
    ScriptedPrompter p;
    // The window title is passed to readAmount. The expected message shows the label with its
    // stretching letters and colon removed.
    QDialog d;
    d.setWindowTitle(QStringLiteral("استاناف القضية"));
    auto *form = new QFormLayout(&d);
    QLineEdit *fee = dlg::lineEdit(form, QStringLiteral("ثمن الاتعـــــــــاب   :"), "EditFee");
    d.show();
    // -1 is a marker: it proves a refused read leaves the value untouched.
    double value = -1;
    fee->setText(QStringLiteral("الف"));
    QVERIFY(!dlg::readAmount(fee, d.windowTitle(), &value));
    QCOMPARE(p.messages(),
             QStringList{QStringLiteral("يجب أن يكون حقل «ثمن الاتعاب» مبلغا بالأرقام فقط (مثال : 1500 أو 1500.50)")});
    QCOMPARE(fee->text(), QStringLiteral("الف"));
    QCOMPARE(value, -1.0);
    fee->clear();
    // An empty field reads as 0 by default.
    QVERIFY(dlg::readAmount(fee, d.windowTitle(), &value));
    QCOMPARE(value, 0.0);
    // With the fourth argument false, an empty field is refused instead.
    QVERIFY(!dlg::readAmount(fee, d.windowTitle(), &value, false));
}

QTEST_MAIN(TstInputGuards)
#include "tst_inputguards.moc"
