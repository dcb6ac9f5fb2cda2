// Record dialogs refuse what their columns cannot hold before the database,
// and keep everything typed when the database still refuses a save.
#include "OfficeFixture.h"
#include "cases/CaseCommands.h"
#include "cases/TAdd_action.h"
#include "cases/TFADD_COURT.h"
#include "cases/TFDelay.h"
#include "cases/TFREPRISE.h"
#include "cases/TFVERDICT.h"
#include "cases/TUinfComplette.h"
#include "clients/TAddCient.h"
#include "core/ColumnLimits.h"
#include "support/Keyboard.h"
#include "support/ScriptedPrompter.h"
#include "ui/DialogParts.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

using namespace maktab;
using namespace maktab::test;

namespace {

// At 24 characters this address is four over the 20 that Co_wilaya takes in the limits table
// below, so a paste of it has to be refused whole rather than cut to fit.
const QString kLongAddress = QStringLiteral("شارع عبان رمضان، الجزائر");

// Counts court rows, so a test can show that a refused or failed save stored nothing.
int courts(const QSqlDatabase &db) { return sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM court")).toInt(); }

// Reads what a named line edit still holds, used after a refused save to see what the dialog kept.
QString fieldText(QDialog *d, const char *name) { return child<QLineEdit>(d, name)->text(); }

} // namespace

// Each slot builds its own office database through Office and answers dialogs through
// ScriptedPrompter, then checks both the widgets and the stored rows.
class TstInputLimits : public QObject {
    Q_OBJECT
private slots:
    void courtDialogRefusesLongAddress();
    void refusedSaveKeepsCourtDialogOpen();
    void fieldsTakeTheirColumnLength_data();
    void fieldsTakeTheirColumnLength();
    void overlongVerdictIsRefusedBeforeTheDatabase();
    void screenshots();
};

void TstInputLimits::courtDialogRefusesLongAddress()
{
    Office o;
    ScriptedPrompter p;
    QStringList duringDialog;
    // The callback runs inside TFADD_COURT::addNew while the dialog is shown, and its return value
    // becomes the dialog's result.
    p.answerDialog([&](QDialog *d) {
        typeText(child<QLineEdit>(d, "EditNom"), QStringLiteral("محكمة سيدي امحمد"));
        auto *address = child<QLineEdit>(d, "EditAdresse");
        address->setFocus();
        QApplication::clipboard()->setText(kLongAddress);
        // The text arrives through the clipboard as one paste rather than key by key, so the limit
        // check sees the whole over-long string at once.
        QTest::keySequence(address, QKeySequence::Paste);
        // Refused in Arabic, nothing cut, nothing stored, the dialog still open.
        duringDialog = p.messages();
        // Any of these outcomes ends the dialog as Rejected, so addNew yields nothing and
        // QVERIFY(added) below fails.
        if (!address->text().isEmpty() || courts(o.db) != 0 || !d->isVisible())
            return int(QDialog::Rejected);
        // A short address typed after the refusal shows that the dialog stays usable and the save
        // can still go through.
        typeText(address, QStringLiteral("الجزائر العاصمة"));
        return int(QDialog::Accepted);
    });
    const auto added = TFADD_COURT::addNew(o.db, nullptr);
    QCOMPARE(duringDialog, QStringList{QStringLiteral("لا يتسع حقل «العنوان» لأكثر من 20 حرفا")});
    // The refusal is the second prompt recorded and must be a warning, not an error.
    QCOMPARE(p.asked()[1].kind, QStringLiteral("warning"));
    QVERIFY(added);
    QCOMPARE(added->name, QStringLiteral("محكمة سيدي امحمد"));
    QCOMPARE(sql::scalar(o.db, QStringLiteral("SELECT Co_wilaya FROM court WHERE Co_id = ?"), {added->key}).toString(),
             QStringLiteral("الجزائر العاصمة"));
}

void TstInputLimits::refusedSaveKeepsCourtDialogOpen()
{
    Office o;
    // The server refuses every new court while this trigger exists.
    test::mustExec(o.db, QStringLiteral("CREATE TRIGGER court_refused BEFORE INSERT ON court FOR EACH ROW "
                                        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'court register locked'"));
    ScriptedPrompter p;
    p.answerDialog([](QDialog *d) {
        child<QLineEdit>(d, "EditNom")->setText(QStringLiteral("مجلس قضاء البليدة"));
        child<QLineEdit>(d, "EditAdresse")->setText(QStringLiteral("البليدة"));
        child<QLineEdit>(d, "EditTel1")->setText(QStringLiteral("025412233"));
        return int(QDialog::Accepted);
    });
    QString nameAfterRefusal;
    QString phoneAfterRefusal;
    bool openAfterRefusal = false;
    // This second answer runs when the dialog is shown again after the database refused the first
    // save.
    p.answerDialog([&](QDialog *d) {
        nameAfterRefusal = fieldText(d, "EditNom");
        phoneAfterRefusal = fieldText(d, "EditTel1");
        openAfterRefusal = d->isVisible();
        // Dropping the trigger inside the callback lets this second accept succeed, so exactly one
        // court is stored in the end.
        test::mustExec(o.db, QStringLiteral("DROP TRIGGER court_refused"));
        return int(QDialog::Accepted);
    });
    const auto added = TFADD_COURT::addNew(o.db, nullptr);

    QCOMPARE(p.asked().size(), size_t(2));
    const auto &error = p.asked()[1];
    QCOMPARE(error.kind, QStringLiteral("error"));
    QCOMPARE(error.text, QStringLiteral("تعذرت العملية بسبب خطأ في قاعدة البيانات، ولم يُحفظ شيء"));
    // The fixed user message hides the server text, but the detail must carry it.
    QVERIFY2(error.detail.contains(QStringLiteral("court register locked")), qPrintable(error.detail));
    QVERIFY(openAfterRefusal);
    QCOMPARE(nameAfterRefusal, QStringLiteral("مجلس قضاء البليدة"));
    QCOMPARE(phoneAfterRefusal, QStringLiteral("025412233"));
    QVERIFY(added);
    // One court only: the refused insert left no row behind.
    QCOMPARE(courts(o.db), 1);
}

// Each row names a dialog key from the factory map, a widget object name, and the table and column
// whose declared length that widget must take; for example court EditAdresse maps to
// court.Co_wilaya with 20.
void TstInputLimits::fieldsTakeTheirColumnLength_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("length");
    // Rows are named "dialog field", for example "court EditNom".
    auto row = [](const char *dialog, const char *field, const char *table, const char *column, int length) {
        QTest::addRow("%s %s", dialog, field) << QString::fromLatin1(dialog) << QString::fromLatin1(field)
                                              << QString::fromLatin1(table) << QString::fromLatin1(column) << length;
    };
    row("court", "EditNom", "court", "Co_Nom", 80);
    row("court", "EditTel1", "court", "Co_Tell", 10);
    row("court", "EditTel2", "court", "Co_fax", 10);
    row("court", "EditAdresse", "court", "Co_wilaya", 20);
    row("court", "EditEmail", "court", "Co_Email", 30);
    row("person", "EditNom", "client", "Cl_Nom", 255);
    row("person", "MemoPrenom", "client", "Cl_Prenom", 255);
    row("person", "EditTel1", "client", "Cl_tell", 20);
    row("person", "EditEmail", "client", "Cl_Email", 40);
    row("action", "EditNumero", "judicial_actions", "numero", 20);
    row("action", "EditHuissier", "judicial_actions", "Huissier", 40);
    row("action", "EditRequester", "judicial_actions", "requester", 50);
    // Two dialogs edit af_NumCourt, so both must report the same 11.
    row("courtInfo", "EditNumCourt", "affaire", "af_NumCourt", 11);
    // A dialog can limit a field stored in another table, here retard.Re_Cause from the case
    // information dialog.
    row("courtInfo", "EditCause", "retard", "Re_Cause", 40);
    row("courtInfo", "EditPass", "affaire", "af_NetPass", 20);
    row("resume", "EditNumCourt", "affaire", "af_NumCourt", 11);
    row("delay", "MemoCause", "retard", "Re_Cause", 40);
    row("verdict", "MemoVerdict", "affaire", "VERDICT", 255);
}

// Three checks line up: the length read from the schema, the limit attached to the widget, and,
// for line edits only, QLineEdit::maxLength.
void TstInputLimits::fieldsTakeTheirColumnLength()
{
    QFETCH(QString, dialog);
    QFETCH(QString, field);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, length);
    Office o;
    // Only the row's dialog is built; std::map::at throws std::out_of_range for a dialog key
    // missing from the map.
    const std::map<QString, std::function<std::unique_ptr<QDialog>()>> make{
        {QStringLiteral("court"), [&] { return std::make_unique<TFADD_COURT>(o.db); }},
        {QStringLiteral("person"), [&] { return std::make_unique<TAddCient>(o.db); }},
        {QStringLiteral("action"), [&] { return std::make_unique<TAdd_action>(o.db, JudicialAction{}); }},
        {QStringLiteral("courtInfo"), [&] { return std::make_unique<TUinfComplette>(o.db); }},
        {QStringLiteral("resume"), [&] { return std::make_unique<TFREPRISE>(o.db, QStringList{}, nullptr); }},
        {QStringLiteral("delay"), [&] { return std::make_unique<TFDelay>(o.db); }},
        {QStringLiteral("verdict"), [&] { return std::make_unique<TFVERDICT>(o.db, 1); }},
    };
    const std::unique_ptr<QDialog> d = make.at(dialog)();
    auto *w = d->findChild<QWidget *>(field);
    // QVERIFY returns from the test on failure, so w is never null below.
    QVERIFY(w);
    QCOMPARE(columns::maxLength(o.db, table, column), length);
    QCOMPARE(dlg::columnLimit(w), length);
    // A QPlainTextEdit has no maxLength, so for memo fields only the attached limit is checked.
    if (auto *line = qobject_cast<QLineEdit *>(w))
        QCOMPARE(line->maxLength(), length);
}

void TstInputLimits::overlongVerdictIsRefusedBeforeTheDatabase()
{
    Office o;
    const qint64 id = o.caseOf(o.client(QStringLiteral("أحمد")), QStringLiteral("دين"), 2);
    // 256 copies of one character, one more than the 255 that affaire.VERDICT holds in the limits
    // table.
    const QString verdict = QString(256, QChar(0x062D));
    ScriptedPrompter p;
    QString kept;
    p.answerDialog([&](QDialog *d) {
        child<QPlainTextEdit>(d, "MemoVerdict")->setPlainText(verdict);
        return int(QDialog::Accepted);
    });
    // The dialog is shown again after the refusal; this answer records the text it kept and
    // rejects, which cancels the command.
    p.answerDialog([&](QDialog *d) {
        kept = child<QPlainTextEdit>(d, "MemoVerdict")->toPlainText();
        return int(QDialog::Rejected);
    });
    // The rejected second showing makes the command report failure.
    QVERIFY(!CaseCommands::verdict(*o.data, id, nullptr));
    QCOMPARE(p.messages(),
             QStringList{QStringLiteral("النص المكتوب في حقل «المنطوق» أطول من 255 حرفا، قصّره ثم أعد المحاولة")});
    QCOMPARE(kept, verdict);
    // The verdict column is still NULL, so no update reached the case row.
    QVERIFY(sql::scalar(o.db, QStringLiteral("SELECT VERDICT FROM affaire WHERE af_Id = ?"), {id}).isNull());
}

// Pictures for the notes, taken only when MAKTAB_SCREENSHOT_DIR is set.
void TstInputLimits::screenshots()
{
    const QString dir = qEnvironmentVariable("MAKTAB_SCREENSHOT_DIR");
    // QSKIP ends the slot here and marks it as skipped, not failed.
    if (dir.isEmpty())
        QSKIP("MAKTAB_SCREENSHOT_DIR not set");
    Office o;
    ScriptedPrompter p;
    TFADD_COURT d(o.db);
    d.show();
    child<QLineEdit>(&d, "EditNom")->setText(QStringLiteral("محكمة سيدي امحمد"));
    auto *address = child<QLineEdit>(&d, "EditAdresse");
    address->setFocus();
    QApplication::clipboard()->setText(kLongAddress);
    QTest::keySequence(address, QKeySequence::Paste);
    // The message the user reads, drawn as the real box would be.
    QMessageBox box(QMessageBox::Warning, d.windowTitle(), p.lastMessage(), QMessageBox::Ok, &d);
    box.setLayoutDirection(Qt::RightToLeft);
    // Non-modal, so show() returns and the dialog and box can be grabbed together.
    box.setWindowModality(Qt::NonModal);
    box.show();
    // The box is centred horizontally on the dialog with its top 40 px below the dialog's centre:
    // x = centre.x − width/2, y = centre.y + 40.
    box.move(d.geometry().center() - QPoint(box.width() / 2, -40));
    // The wait lets both windows paint before the screen is grabbed.
    QTest::qWait(300);
    // grabWindow(0) captures the whole primary screen, not only the dialog.
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QStringLiteral("/court_long_address.png")));
}

QTEST_MAIN(TstInputLimits)
#include "tst_inputlimits.moc"
