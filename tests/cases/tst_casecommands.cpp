// The main window's case commands, each answered by the scripted prompter and
// checked in the database; then a whole day's path through them.
#include "HearingFixture.h"

#include "cases/CaseCommands.h"
#include "cases/TFDetails.h"
#include "cases/TF_ADD_AFFAIRE.h"

#include <QApplication>
#include <QDir>

using namespace maktab;
using namespace maktab::test;

namespace {

// Read once when the test binary starts; every date the tests set or expect is an offset from this
// one value.
const QDate today = QDate::currentDate();

// What the dashboard's counters read: pending hearings from today on, and decided cases.
int pendingFromToday(Office &o)
{
    // The tests expect af_Arch 2 for a pending case, 3 after a verdict and 4 after archiving.
    // FDATE is compared with the database server's CURDATE(), not with today.
    return o.count(QStringLiteral("SELECT COUNT(*) FROM vaffaire WHERE af_Arch = 2 AND FDATE >= CURDATE()"));
}

// newCase shows the editor as a top-level window and returns at once, so it is found here. Hidden
// editors are skipped, and callers must check for nullptr.
TF_ADD_AFFAIRE *openEditor()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *e = qobject_cast<TF_ADD_AFFAIRE *>(w); e && e->isVisible())
            return e;
    }
    return nullptr;
}

} // namespace

class TestCaseCommands : public QObject {
    Q_OBJECT
private slots:
    void nothingWithoutCurrentCase();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void archiveWithDialogNumber();
    void viewOpensDetails();
    void openFolderCreatesIt();
    void notBuiltYetTellsTheUser();
    void newCaseFollowsUpWithDetails();
    void wholeDay();
};

void TestCaseCommands::nothingWithoutCurrentCase()
{
    Office o;
    ScriptedPrompter p;
    using Cmd = bool (*)(TFData &, qint64, QWidget *);
    // Putting the commands in one array makes each of them share the signature bool(TFData &,
    // qint64, QWidget *); each must refuse key 0.
    const Cmd commands[] = {&CaseCommands::view,          &CaseCommands::postpone, &CaseCommands::verdict,
                            &CaseCommands::removeVerdict, &CaseCommands::resume,   &CaseCommands::archive,
                            &CaseCommands::remove,        &CaseCommands::openFolder,
                            &CaseCommands::completeCourtInfo};
    for (Cmd c : commands)
        QVERIFY(!c(*o.data, 0, nullptr));
    QVERIFY(!CaseCommands::edit(*o.data, -1, nullptr));
    // An empty prompt record shows that each refusal happens before any confirmation or dialog.
    QVERIFY(p.asked().empty());
}

void TestCaseCommands::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void TestCaseCommands::deleteAsksFirst()
{
    QFETCH(bool, ok);
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    ScriptedPrompter p;
    p.answerConfirm(ok);
    QVERIFY(CaseCommands::remove(*o.data, id, nullptr));   // the counters are refreshed either way
    QCOMPARE(p.asked().back().text, QStringLiteral("هل تريد حذف هذه القضية حقا ؟"));
    // The row is never removed: its deleted flag becomes 1 only when the prompt is confirmed.
    QCOMPARE(o.value(QStringLiteral("SELECT deleted FROM affaire WHERE af_Id = ?"), {id}).toInt(), ok ? 1 : 0);
}

void TestCaseCommands::archiveWithDialogNumber()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    ScriptedPrompter p;
    p.answerDialog([](QDialog *) { return QDialog::Rejected; });
    // A rejected dialog makes archive return false and leaves the case pending.
    QVERIFY(!CaseCommands::archive(*o.data, id, nullptr));
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 2);
    // Calling accept() sets the dialog's result to Accepted before it is returned.
    p.answerDialog([](QDialog *d) {
        d->accept();
        return d->result();
    });
    QVERIFY(CaseCommands::archive(*o.data, id, nullptr));
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 4);
    // With this single case in a fresh office, NCH is expected to be the year followed by /1, e.g.
    // 2025/1.
    QCOMPARE(o.field(id, QStringLiteral("NCH")).toString(), QStringLiteral("%1/1").arg(today.year()));
}

void TestCaseCommands::viewOpensDetails()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    ScriptedPrompter p;
    qint64 shown = 0;
    p.answerDialog([&shown](QDialog *d) {
        shown = qobject_cast<TFDetails *>(d)->caseKey();
        return QDialog::Rejected;
    });
    QVERIFY(CaseCommands::view(*o.data, id, nullptr));
    QCOMPARE(shown, id);
    // Dialogs are recorded with their class name as text, so this shows which dialog view opened.
    QCOMPARE(p.asked().front().text, QStringLiteral("TFDetails"));
}

void TestCaseCommands::openFolderCreatesIt()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    // The expected folder name comes from the database: number 1 of 2025 gives "1_2025".
    const auto facts = o.value(QStringLiteral("SELECT CONCAT(af_Num, '_', af_Anne) FROM affaire WHERE af_Id = ?"), {id});
    QString opened;
    // The opener is replaced so the test receives the path and returns success.
    CaseCommands::setFolderOpener([&opened](const QString &folder) {
        opened = folder;
        return true;
    });
    ScriptedPrompter p;
    // openFolder returns false even when the opener succeeds, and the folder must exist by then,
    // so it is created before it is opened.
    QVERIFY(!CaseCommands::openFolder(*o.data, id, nullptr));
    QVERIFY(opened.endsWith(QStringLiteral("DOCS") + QDir::separator() + facts.toString()));
    QVERIFY(QDir(opened).exists());
    QVERIFY(p.asked().empty());
    CaseCommands::setFolderOpener([](const QString &) { return false; });
    CaseCommands::openFolder(*o.data, id, nullptr);
    // An opener that reports failure must lead to a warning.
    QCOMPARE(p.asked().back().kind, QStringLiteral("warning"));
}

void TestCaseCommands::notBuiltYetTellsTheUser()
{
    Office o;
    ScriptedPrompter p;
    QVERIFY(!CaseCommands::print(*o.data, 1, nullptr));
    QVERIFY(!CaseCommands::courtLookup(*o.data, 1, nullptr));
    QVERIFY(!CaseCommands::newAppointment(*o.data, nullptr));
    // Each of the three calls returns false and adds the same not-available message.
    QCOMPARE(p.messages(), QStringList(3, CaseCommands::notAvailableMessage()));

    bool called = false;
    // Once an appointment editor is installed, newAppointment calls it instead of showing the
    // message; assigning true to called records the call and also returns true.
    CaseCommands::setAppointmentEditor([&called](TFData &, QWidget *) { return called = true; });
    CaseCommands::newAppointment(*o.data, nullptr);
    QVERIFY(called);
    // The editor is installed through a static call, so an empty function clears it before the
    // test ends.
    CaseCommands::setAppointmentEditor({});
}

void TestCaseCommands::newCaseFollowsUpWithDetails()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    ScriptedPrompter p;
    bool followed = false;
    QVERIFY(CaseCommands::newCase(*o.data, nullptr, [&followed] { followed = true; }));
    TF_ADD_AFFAIRE *editor = openEditor();
    QVERIFY(editor);
    qint64 shown = 0;
    p.answerDialog([&shown](QDialog *d) {
        shown = qobject_cast<TFDetails *>(d)->caseKey();
        return QDialog::Accepted;
    });
    // Emitting saved with an existing key runs the follow-up without filling the form: the details
    // dialog must open for that key, then the callback must run.
    emit editor->saved(id);
    // QTRY_VERIFY keeps the event loop running until the follow-up has been delivered.
    QTRY_VERIFY(followed);
    QCOMPARE(shown, id);
    // openEditor picks any visible editor, so one left open would be found by later tests.
    editor->close();
}

void TestCaseCommands::wholeDay()
{
    Office o;
    const qint64 clientId = o.client(QStringLiteral("مريم"));
    o.court(QStringLiteral("محكمة الشراقة"));
    // The second court is created with class 1, the class the appeal case must have in step 4.
    o.court(QStringLiteral("مجلس قضاء الجزائر"), 1);
    ScriptedPrompter p;
    QCOMPARE(pendingFromToday(o), 0);

    // 1. A new case with its court information, then its details.
    bool refreshed = false;
    QVERIFY(CaseCommands::newCase(*o.data, nullptr, [&refreshed] { refreshed = true; }));
    TF_ADD_AFFAIRE *editor = openEditor();
    QVERIFY(editor);
    child<QComboBox>(editor, QStringLiteral("Combo_clasess"))->setCurrentIndex(0);
    child<QComboBox>(editor, QStringLiteral("ComboNature"))->setCurrentIndex(0);
    child<QLineEdit>(editor, QStringLiteral("sEdit2"))->setText(QStringLiteral("مريم"));
    child<QLineEdit>(editor, QStringLiteral("sEdit6"))->setText(QString::number(clientId));
    child<QPlainTextEdit>(editor, QStringLiteral("sMemo1"))->setPlainText(QStringLiteral("نفقة"));
    child<QComboBox>(editor, QStringLiteral("sComboBox4"))->setCurrentIndex(0);
    child<QPlainTextEdit>(editor, QStringLiteral("sEdit4"))->setPlainText(QStringLiteral("الزوج"));
    // toggleCourtInfo flips the current state, so it is called only when court information is off.
    if (!editor->courtInfoNow())
        editor->toggleCourtInfo();
    // This court number shows up again in the alert topic checked in step 2.
    child<QLineEdit>(editor, QStringLiteral("sEdit5"))->setText(QStringLiteral("25/0310"));
    child<QDateEdit>(editor, QStringLiteral("sDateEdit2"))->setDate(today.addDays(2));
    child<QComboBox>(editor, QStringLiteral("sEdit7"))->setCurrentText(QStringLiteral("للإطلاع"));
    qint64 id = 0;
    // After the save, newCase follows up with the details dialog; this answer is how the test
    // learns the new case's key.
    p.answerDialog([&id](QDialog *d) {
        id = qobject_cast<TFDetails *>(d)->caseKey();
        return QDialog::Rejected;
    });
    editor->save();
    QTRY_VERIFY(refreshed);
    QVERIFY(id > 0);
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 2);
    QCOMPARE(pendingFromToday(o), 1);
    // Read back because the alert topic is built from the nature text.
    const QString nature = o.field(id, QStringLiteral("FNature")).toString();

    // 2. Postponed with an appointment.
    p.answerDialog([](QDialog *d) {
        child<QDateEdit>(d, QStringLiteral("DateDelay"))->setDate(today.addDays(15));
        child<QPlainTextEdit>(d, QStringLiteral("MemoCause"))->setPlainText(QStringLiteral("لجوابنا"));
        child<QAbstractButton>(d, QStringLiteral("CheckAlert"))->setChecked(true);
        return QDialog::Accepted;
    });
    QVERIFY(CaseCommands::postpone(*o.data, id, nullptr));
    // Postponing moves FDATE to the new date.
    QCOMPARE(o.field(id, QStringLiteral("FDATE")).toDate(), today.addDays(15));
    // With the alert box checked, exactly one alert is expected, with topic "<nature> - N°:
    // 25/0310" and the new hearing date.
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM alert WHERE topic = ? AND dt_appointment = ?"),
                     {nature + QStringLiteral(" - N°: 25/0310"), today.addDays(15)}),
             1);
    // The same case is still pending, now at the later date, so the counter stays at 1.
    QCOMPARE(pendingFromToday(o), 1);

    // 3. Decided.
    p.answerDialog([](QDialog *d) {
        child<QPlainTextEdit>(d, QStringLiteral("MemoVerdict"))->setPlainText(QStringLiteral("الزام بالنفقة"));
        return QDialog::Accepted;
    });
    QVERIFY(CaseCommands::verdict(*o.data, id, nullptr));
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 3);
    // After the verdict the case leaves the pending count.
    QCOMPARE(pendingFromToday(o), 0);

    // 4. Appealed: a pending appeal case, the former one archived.
    p.answerDialog([](QDialog *d) {
        child<QLineEdit>(d, QStringLiteral("EditNumCourt"))->setText(QStringLiteral("25/0901"));
        child<QLineEdit>(d, QStringLiteral("EditCause"))->setText(QStringLiteral("أول جلسة"));
        child<QComboBox>(d, QStringLiteral("ComboCourt"))->setCurrentText(QStringLiteral("مجلس قضاء الجزائر"));
        child<QDateEdit>(d, QStringLiteral("DateHearing"))->setDate(today.addDays(40));
        // clickOk runs the dialog's own OK handling, and the answer returns whatever result that
        // left.
        clickOk(d);
        return d->result();
    });
    QVERIFY(CaseCommands::resume(*o.data, id, nullptr));
    // The decided case is archived with af_Arch 4.
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 4);
    QCOMPARE(pendingFromToday(o), 1);
    // The appeal case is created as class 1 and pending at today + 40 days for the same client; it
    // is the one case counted above.
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM vaffaire WHERE af_Class = 1 AND af_Arch = 2 AND "
                                    "FDATE = ? AND af_Client = ?"),
                     {today.addDays(40), clientId}),
             1);
}

QTEST_MAIN(TestCaseCommands)
#include "tst_casecommands.moc"
