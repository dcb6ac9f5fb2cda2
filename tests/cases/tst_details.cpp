// The case details window, driven through its object names.
#include "HearingFixture.h"

#include "cases/HearingStore.h"
#include "cases/TFDetails.h"
#include "cases/TFSelectDate.h"

#include <QAction>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>

using namespace maktab;
using namespace maktab::test;

namespace {
// The date is taken once at program start, so every test builds its relative dates from the same
// day.
const QDate today = QDate::currentDate();
}

// Drives the case details window through its object names and checks what it shows and what it
// writes back to the database.
class TestDetails : public QObject {
    Q_OBJECT
private slots:
    void showsTheCase();
    void natureHiddenAboveClassSix_data();
    void natureHiddenAboveClassSix();
    void removingFirstClientRenamesClient();
    void peopleListsAreStoredOneLinePerName();
    void savingVerdictTextKeepsPendingState();
    void emptyClientListKeepsTheClient();
    void judicialActions();
    void hearingFrameEditsCause();
    void hearingFrameDeletesAndChangesDate();
    void changeDateThroughDatePicker();
    void documentsAreListed();
    void unknownCaseStaysEmpty();
    void screenshot();
};

void TestDetails::showsTheCase()
{
    Office o;
    // The client's second argument holds extra names, one per CRLF-separated line. The list shows
    // the main name followed by each of them: 1 + 2 = 3 entries, with the last line, not the main
    // name, at the end.
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد"), QStringLiteral("علي\r\nعمر")),
                                    o.court(QStringLiteral("محكمة البليدة")), today.addDays(3));
    // Two CRLF-separated adversaries give two list entries; a single witness gives one.
    sql::exec(o.db, QStringLiteral("UPDATE affaire SET af_Contre = ?, af_Temoins = ? WHERE af_Id = ?"),
              {QStringLiteral("خصم 1\r\nخصم 2"), QStringLiteral("شاهد"), id});
    TFDetails w(*o.data, QString::number(id));
    QVERIFY(w.loaded());
    QCOMPARE(w.windowTitle(), QStringLiteral("تفاصيل حول القضية"));
    auto *clients = child<QListWidget>(&w, QStringLiteral("ListClients"));
    QCOMPARE(clients->count(), 3);
    QCOMPARE(clients->item(0)->text(), QStringLiteral("أحمد"));
    QCOMPARE(clients->item(2)->text(), QStringLiteral("عمر"));
    QCOMPARE(child<QListWidget>(&w, QStringLiteral("ListAdversaries"))->count(), 2);
    QCOMPARE(child<QListWidget>(&w, QStringLiteral("ListWitnesses"))->count(), 1);
    QCOMPARE(child<QLineEdit>(&w, QStringLiteral("EditCourt"))->text(), QStringLiteral("محكمة البليدة"));
    QCOMPARE(child<QLineEdit>(&w, QStringLiteral("EditNature"))->text(), QStringLiteral("الغرفة المدنية"));
    QCOMPARE(child<QLineEdit>(&w, QStringLiteral("EditNumCourt"))->text(), QStringLiteral("25/0042"));
    QCOMPARE(child<QComboBox>(&w, QStringLiteral("ComboClass"))->currentText(), QStringLiteral("المحكمة"));
    QCOMPARE(child<QComboBox>(&w, QStringLiteral("ComboCapacity"))->currentText(), QStringLiteral("مدعي (ة)"));
    // The fee is shown with two decimals, even though nothing in this test sets its format.
    QCOMPARE(child<QLineEdit>(&w, QStringLiteral("EditFee"))->text(), QStringLiteral("20000.00"));
    // Only the hearing created with the case exists, three days ahead, so TDelay holds one entry.
    QCOMPARE(w.TDelay().size(), 1);
    QCOMPARE(w.TDelay().at(0).date, today.addDays(3));
    QCOMPARE(w.TDelay().at(0).cause, QStringLiteral("للإطلاع"));
}

void TestDetails::natureHiddenAboveClassSix_data()
{
    QTest::addColumn<int>("classe");
    QTest::addColumn<bool>("shown");
    QTest::newRow("first instance") << 0 << true;
    QTest::newRow("military court") << 6 << true;
    QTest::newRow("inquiry") << 7 << false;
    QTest::newRow("accusation") << 8 << false;
    QTest::newRow("complaint") << 9 << false;
}

void TestDetails::natureHiddenAboveClassSix()
{
    QFETCH(int, classe);
    QFETCH(bool, shown);
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    sql::exec(o.db, QStringLiteral("UPDATE affaire SET af_Class = ? WHERE af_Id = ?"), {classe, id});
    ScriptedPrompter p;
    TFDetails w(*o.data, QString::number(id));
    // The window is shown because isVisible is false for every widget of a hidden window, whatever
    // its own state.
    w.show();
    QCOMPARE(child<QLineEdit>(&w, QStringLiteral("EditNature"))->isVisible(), shown);
    // The class combo's index equals the stored class number.
    QCOMPARE(child<QComboBox>(&w, QStringLiteral("ComboClass"))->currentIndex(), classe);
    // Saving keeps the class.
    child<QAbstractButton>(&w, QStringLiteral("BtnSave"))->click();
    // Joining the messages makes any unexpected message appear in the failure output; none is
    // expected.
    QCOMPARE(p.messages().join(QLatin1Char('|')), QString());
    QCOMPARE(o.field(id, QStringLiteral("af_Class")).toInt(), classe);
}

void TestDetails::removingFirstClientRenamesClient()
{
    Office o;
    // The list starts as the main name, then the two extra lines: three entries.
    const qint64 clientId = o.client(QStringLiteral("أحمد"), QStringLiteral("علي\r\nعمر"));
    const qint64 id = o.pendingCase(clientId, o.court(QStringLiteral("محكمة")), today);
    ScriptedPrompter p;
    TFDetails w(*o.data, QString::number(id));
    w.show();
    auto *clients = child<QListWidget>(&w, QStringLiteral("ListClients"));
    clients->setFocus();
    // The click goes through the viewport at the item's centre, so row 0 becomes current the way a
    // user would make it.
    QTest::mouseClick(clients->viewport(), Qt::LeftButton, {}, clients->visualItemRect(clients->item(0)).center());
    QCOMPARE(clients->currentRow(), 0);
    child<QAction>(&w, QStringLiteral("ActRemovePerson"))->trigger();
    QCOMPARE(clients->count(), 2);
    // A new additional client typed and added.
    child<QLineEdit>(&w, QStringLiteral("EditClient"))->setText(QStringLiteral("  كريم  "));
    child<QAbstractButton>(&w, QStringLiteral("BtnAddClient"))->click();
    QVERIFY(child<QLineEdit>(&w, QStringLiteral("EditClient"))->text().isEmpty());
    // An empty edit adds nothing, so the count stays 3: the two remaining names plus the one just
    // added.
    child<QAbstractButton>(&w, QStringLiteral("BtnAddClient"))->click();   // empty: nothing added
    QCOMPARE(clients->count(), 3);
    child<QAbstractButton>(&w, QStringLiteral("BtnSave"))->click();
    // On save, the first list entry becomes Cl_Nom and the rest are joined with CRLF into
    // Cl_Prenom. So the list of the second name, the third name and the trimmed addition stores
    // the second name alone, then the third name and the addition on two lines.
    QCOMPARE(o.value(QStringLiteral("SELECT Cl_Nom FROM client WHERE Cl_Id = ?"), {clientId}).toString(),
             QStringLiteral("علي"));
    QCOMPARE(o.value(QStringLiteral("SELECT Cl_Prenom FROM client WHERE Cl_Id = ?"), {clientId}).toString(),
             QStringLiteral("عمر\r\nكريم"));
    // A successful save closes the window as accepted.
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(p.messages().isEmpty());
}

void TestDetails::peopleListsAreStoredOneLinePerName()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    // Save_inf is called directly and returns whether the save worked, so the window is never
    // shown.
    TFDetails w(*o.data, QString::number(id));
    auto add = [&w](const char *edit, const char *button, const QString &text) {
        child<QLineEdit>(&w, QLatin1String(edit))->setText(text);
        child<QAbstractButton>(&w, QLatin1String(button))->click();
    };
    add("EditAdversary", "BtnAddAdversary", QStringLiteral("الخصم الثاني"));
    add("EditWitness", "BtnAddWitness", QStringLiteral("شاهد 1"));
    add("EditWitness", "BtnAddWitness", QStringLiteral("شاهد 2"));
    child<QLineEdit>(&w, QStringLiteral("EditNumCourt"))->setText(QStringLiteral("25/100"));
    child<QComboBox>(&w, QStringLiteral("ComboCapacity"))->setCurrentText(QStringLiteral("متضرر"));
    child<QPlainTextEdit>(&w, QStringLiteral("MemoNotes"))->setPlainText(QStringLiteral("ملاحظة"));
    child<QLineEdit>(&w, QStringLiteral("EditFee"))->setText(QStringLiteral("45000"));
    QVERIFY(w.Save_inf());
    // Adversaries are stored twice: joined with CRLF in af_Contre and joined with commas in
    // af_Contre2. The first one, which this test never adds, comes from the case as created.
    QCOMPARE(o.field(id, QStringLiteral("af_Contre")).toString(), QStringLiteral("الخصم الأول\r\nالخصم الثاني"));
    QCOMPARE(o.field(id, QStringLiteral("af_Contre2")).toString(), QStringLiteral("الخصم الأول,الخصم الثاني"));
    QCOMPARE(o.field(id, QStringLiteral("af_Temoins")).toString(), QStringLiteral("شاهد 1\r\nشاهد 2"));
    QCOMPARE(o.field(id, QStringLiteral("af_NumCourt")).toString(), QStringLiteral("25/100"));
    QCOMPARE(o.field(id, QStringLiteral("af_TypeClient")).toString(), QStringLiteral("متضرر"));
    QCOMPARE(o.field(id, QStringLiteral("af_Observation")).toString(), QStringLiteral("ملاحظة"));
    // The fee text "45000" is stored as the number 45000.0.
    QCOMPARE(o.field(id, QStringLiteral("af_Prix")).toDouble(), 45000.0);
}

void TestDetails::savingVerdictTextKeepsPendingState()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    TFDetails w(*o.data, QString::number(id));
    // A verdict date that was never set shows as blank text.
    QCOMPARE(child<QDateEdit>(&w, QStringLiteral("DateVerdict"))->text().trimmed(), QString());
    child<QPlainTextEdit>(&w, QStringLiteral("MemoVerdict"))->setPlainText(QStringLiteral("رفض الدعوى"));
    QVERIFY(w.Save_inf());
    // Saving only the verdict text leaves af_Arch at 2 and the verdict date null.
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 2);
    QCOMPARE(o.field(id, QStringLiteral("VERDICT")).toString(), QStringLiteral("رفض الدعوى"));
    QVERIFY(o.field(id, QStringLiteral("af_date_VERDICT")).isNull());

    child<QDateEdit>(&w, QStringLiteral("DateVerdict"))->setDate(today);
    // Adding the date stores it while af_Arch still stays 2.
    QVERIFY(w.Save_inf());
    QCOMPARE(o.field(id, QStringLiteral("af_date_VERDICT")).toDate(), today);
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 2);
}

void TestDetails::emptyClientListKeepsTheClient()
{
    Office o;
    const qint64 clientId = o.client(QStringLiteral("أحمد"));
    const qint64 id = o.pendingCase(clientId, o.court(QStringLiteral("محكمة")), today);
    ScriptedPrompter p;
    TFDetails w(*o.data, QString::number(id));
    w.show();
    // Emptying the client list makes the save show a warning and leave the window open. The
    // subject is still written, and the client's name is not changed.
    child<QListWidget>(&w, QStringLiteral("ListClients"))->clear();
    child<QPlainTextEdit>(&w, QStringLiteral("MemoSubject"))->setPlainText(QStringLiteral("موضوع جديد"));
    child<QAbstractButton>(&w, QStringLiteral("BtnSave"))->click();
    QVERIFY(w.isVisible());
    QCOMPARE(p.asked().back().kind, QStringLiteral("warning"));
    QCOMPARE(o.field(id, QStringLiteral("af_objectife")).toString(), QStringLiteral("موضوع جديد"));
    QCOMPARE(o.value(QStringLiteral("SELECT Cl_Nom FROM client WHERE Cl_Id = ?"), {clientId}).toString(),
             QStringLiteral("أحمد"));
}

void TestDetails::judicialActions()
{
    Office o;
    const qint64 clientId = o.client(QStringLiteral("أحمد"));
    const qint64 id = o.pendingCase(clientId, o.court(QStringLiteral("محكمة")), today);
    ScriptedPrompter p;
    TFDetails w(*o.data, QString::number(id));
    w.show();
    auto *grid = child<QTableWidget>(&w, QStringLiteral("GridActions"));

    // Cancelled: no row behind.
    p.answerDialog([](QDialog *d) {
        child<QLineEdit>(d, QStringLiteral("EditHuissier"))->setText(QStringLiteral("محضر"));
        return QDialog::Rejected;
    });
    child<QAbstractButton>(&w, QStringLiteral("BtnAddAction"))->click();
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM judicial_actions")), 0);
    QCOMPARE(grid->rowCount(), 0);

    // Confirmed: stored for this case and its client.
    QString title;
    // Every field is filled except the status, yet the stored row must carry the expected status
    // together with this case's id and its client's id.
    p.answerDialog([&title](QDialog *d) {
        title = d->windowTitle();
        child<QLineEdit>(d, QStringLiteral("EditNumero"))->setText(QStringLiteral("125/25"));
        child<QLineEdit>(d, QStringLiteral("EditHuissier"))->setText(QStringLiteral("الأستاذ كمال"));
        child<QComboBox>(d, QStringLiteral("ComboType"))->setCurrentText(QStringLiteral("تبليغ"));
        child<QLineEdit>(d, QStringLiteral("EditRequester"))->setText(QStringLiteral("الخصم الأول"));
        child<QDateEdit>(d, QStringLiteral("DateRequest"))->setDate(QDate(2025, 3, 4));
        return QDialog::Accepted;
    });
    child<QAbstractButton>(&w, QStringLiteral("BtnAddAction"))->click();
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM judicial_actions WHERE case_id = ? AND client_id = ? "
                                    "AND Huissier = ? AND status = ? AND date_request = ?"),
                     {id, clientId, QStringLiteral("الأستاذ كمال"), QStringLiteral("جاري"), QDate(2025, 3, 4)}),
             1);
    // The expected title keeps its trailing space.
    QCOMPARE(title, QStringLiteral("معلومات حول الإجراء "));
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("الأستاذ كمال"));

    // Edited in place.
    grid->setCurrentCell(0, 0);
    QString shownNumero;
    p.answerDialog([&shownNumero](QDialog *d) {
        shownNumero = child<QLineEdit>(d, QStringLiteral("EditNumero"))->text();
        child<QComboBox>(d, QStringLiteral("ComboStatus"))->setCurrentText(QStringLiteral("تم التبليغ"));
        return QDialog::Accepted;
    });
    child<QAbstractButton>(&w, QStringLiteral("BtnEditAction"))->click();
    // The dialog opens filled with the stored number, and changing the status updates that same
    // row instead of adding one.
    QCOMPARE(shownNumero, QStringLiteral("125/25"));
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM judicial_actions")), 1);
    QCOMPARE(o.value(QStringLiteral("SELECT status FROM judicial_actions")).toString(), QStringLiteral("تم التبليغ"));
    // Column 5 of the grid shows the status.
    QCOMPARE(grid->item(0, 5)->text(), QStringLiteral("تم التبليغ"));

    // Without a bailiff the database refuses the row; the user is told and nothing is stored.
    p.answerDialog([](QDialog *) { return QDialog::Accepted; });
    child<QAbstractButton>(&w, QStringLiteral("BtnAddAction"))->click();
    QCOMPARE(p.asked().back().kind, QStringLiteral("error"));
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM judicial_actions")), 1);
}

void TestDetails::hearingFrameEditsCause()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    TFDetails w(*o.data, QString::number(id));
    w.show();
    // Opening hearing 0 shows its frame and makes GetIndexItem return 0.
    w.openHearing(0);
    QCOMPARE(w.GetIndexItem(), 0);
    auto *frame = child<QWidget>(&w, QStringLiteral("FrameDelay_0"));
    // QTRY_VERIFY keeps polling because the frame need not be visible the moment openHearing
    // returns.
    QTRY_VERIFY(frame->isVisible());
    auto *save = child<QAbstractButton>(frame, QStringLiteral("BtnSaveCause"));
    // The frame's save button stays hidden until the cause text changes.
    QVERIFY(!save->isVisible());
    auto *memo = child<QPlainTextEdit>(frame, QStringLiteral("MemoCause"));
    // Only the text after the label and colon is stored as the cause, both in FCause and in
    // TDelay.
    memo->setPlainText(QStringLiteral("سبب التاجيــل :لانتداب خبير"));
    QVERIFY(save->isVisible());
    save->click();
    QVERIFY(!save->isVisible());
    // Saving hides the button and the whole frame.
    QVERIFY(!frame->isVisible());
    QCOMPARE(o.field(id, QStringLiteral("FCause")).toString(), QStringLiteral("لانتداب خبير"));
    QCOMPARE(w.TDelay().at(0).cause, QStringLiteral("لانتداب خبير"));
}

void TestDetails::hearingFrameDeletesAndChangesDate()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    // Two postponements are added after the case's own hearing today: index 0 is today, 1 is +7
    // days and 2 is +21 days.
    HearingStore(o.db).postpone(id, {today.addDays(7), QStringLiteral("للمرافعة"), false});
    HearingStore(o.db).postpone(id, {today.addDays(21), QStringLiteral("للنطق"), false});
    ScriptedPrompter p;
    TFDetails w(*o.data, QString::number(id));
    QDate picked = today.addDays(28);
    // The lambda captures picked by reference, so reassigning picked later changes what the picker
    // answers.
    w.setDatePicker([&picked](QWidget *, const QDate &) { return std::optional<QDate>(picked); });
    w.show();
    QCOMPARE(w.TDelay().size(), 3);

    // Cancelled deletion changes nothing.
    p.answerConfirm(false);
    w.openHearing(2);
    child<QAction>(child<QWidget>(&w, QStringLiteral("FrameDelay_2")), QStringLiteral("ActDeleteHearing"))->trigger();
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM retard")), 3);

    // Deleting the latest brings back the previous one.
    p.answerConfirm(true);
    child<QAction>(child<QWidget>(&w, QStringLiteral("FrameDelay_2")), QStringLiteral("ActDeleteHearing"))->trigger();
    QCOMPARE(p.lastMessage(), QStringLiteral("تم حذف التاجيل"));
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM retard")), 2);
    QCOMPARE(o.field(id, QStringLiteral("FDATE")).toDate(), today.addDays(7));
    QCOMPARE(w.TDelay().size(), 2);

    // Moving the first hearing past the others makes it current.
    w.openHearing(0);
    child<QAction>(child<QWidget>(&w, QStringLiteral("FrameDelay_0")), QStringLiteral("ActChangeDate"))->trigger();
    QCOMPARE(p.lastMessage(), QStringLiteral("تم تغيير تاريخ الجلسة بنجاح"));
    QCOMPARE(o.field(id, QStringLiteral("FDATE")).toDate(), picked);
    QCOMPARE(w.TDelay().last().date, picked);
    QCOMPARE(w.TDelay().first().date, today.addDays(7));

    // Moving the current hearing back before the other one hands the place back.
    picked = today.addDays(1);
    w.openHearing(1);
    child<QAction>(child<QWidget>(&w, QStringLiteral("FrameDelay_1")), QStringLiteral("ActChangeDate"))->trigger();
    QCOMPARE(o.field(id, QStringLiteral("FDATE")).toDate(), today.addDays(7));
    QCOMPARE(w.TDelay().first().date, today.addDays(1));

    // A cancelled picker changes nothing.
    w.setDatePicker([](QWidget *, const QDate &) { return std::optional<QDate>(); });
    child<QAction>(child<QWidget>(&w, QStringLiteral("FrameDelay_0")), QStringLiteral("ActChangeDate"))->trigger();
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM retard WHERE ReDate = ?"), {today.addDays(1)}), 1);
}

void TestDetails::changeDateThroughDatePicker()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    ScriptedPrompter p;
    TFDetails w(*o.data, QString::number(id));
    w.show();
    // No picker is injected here, so the window opens its own TFSelectDate dialog. The script sets
    // +12 on it and accepts.
    p.answerDialog([](QDialog *d) {
        qobject_cast<TFSelectDate *>(d)->setSelectedDate(today.addDays(12));
        return QDialog::Accepted;
    });
    w.openHearing(0);
    child<QAction>(child<QWidget>(&w, QStringLiteral("FrameDelay_0")), QStringLiteral("ActChangeDate"))->trigger();
    // The first prompt recorded is that date dialog.
    QCOMPARE(p.asked().front().title, QStringLiteral("اختيار التاريخ"));
    QCOMPARE(o.field(id, QStringLiteral("FDATE")).toDate(), today.addDays(12));
}

void TestDetails::documentsAreListed()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    // One report and two annexes are added, but the annexe flagged deleted must not appear, which
    // leaves two rows. Column 1 shows each row's kind; sorting makes the check independent of row
    // order.
    sql::exec(o.db, QStringLiteral("INSERT INTO report (an_aff, an_nom, an_bath, Bfile) VALUES (?, ?, ?, ?)"),
              {id, QStringLiteral("عريضة افتتاحية"), QStringLiteral("r1.doc"), QByteArray("doc")});
    sql::exec(o.db, QStringLiteral("INSERT INTO annexe (an_aff, an_nom, an_bath, Bfile, Ext) VALUES (?, ?, ?, ?, ?)"),
              {id, QStringLiteral("محضر تبليغ"), QStringLiteral("a1.pdf"), QByteArray("pdf"), QStringLiteral(".pdf")});
    sql::exec(o.db, QStringLiteral("INSERT INTO annexe (an_aff, an_nom, an_bath, Bfile, Ext, deleted) "
                                   "VALUES (?, ?, ?, ?, ?, 1)"),
              {id, QStringLiteral("محذوف"), QStringLiteral("a2.pdf"), QByteArray("pdf"), QStringLiteral(".pdf")});
    TFDetails w(*o.data, QString::number(id));
    auto *docs = child<QTableWidget>(&w, QStringLiteral("GridDocuments"));
    QCOMPARE(docs->rowCount(), 2);
    QStringList kinds{docs->item(0, 1)->text(), docs->item(1, 1)->text()};
    kinds.sort();
    QCOMPARE(kinds, QStringList({QStringLiteral("عريضة"), QStringLiteral("مرفق")}));
}

void TestDetails::unknownCaseStaysEmpty()
{
    Office o;
    ScriptedPrompter p;
    // No case has id 12345. The window reports not loaded, refuses to save, shows no clients and
    // shows no message.
    TFDetails w(*o.data, QStringLiteral("12345"));
    QVERIFY(!w.loaded());
    QVERIFY(!w.Save_inf());
    QCOMPARE(child<QListWidget>(&w, QStringLiteral("ListClients"))->count(), 0);
    QVERIFY(p.messages().isEmpty());
}

void TestDetails::screenshot()
{
    const QString out = qEnvironmentVariable("MAKTAB_SCREENSHOT_DIR");
    // Without the directory the test is skipped, so normal runs write no file.
    if (out.isEmpty())
        QSKIP("set MAKTAB_SCREENSHOT_DIR to write the window's picture");
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد بن محمد"), QStringLiteral("علي بن محمد")),
                                    o.court(QStringLiteral("محكمة البليدة")), today.addDays(-20));
    HearingStore(o.db).postpone(id, {today.addDays(5), QStringLiteral("لجوابنا"), false});
    HearingStore(o.db).postpone(id, {today.addDays(19), QStringLiteral("لانتداب خبير"), false});
    // The action is inserted straight through ActionStore, without the dialog, so the actions grid
    // has a row in the picture.
    JudicialAction a;
    a.caseId = id;
    a.huissier = QStringLiteral("الأستاذ كمال");
    a.typeAction = QStringLiteral("تبليغ");
    a.dateRequest = today;
    a.requester = QStringLiteral("الخصم الأول");
    ActionStore(o.db).insert(a);
    sql::exec(o.db, QStringLiteral("INSERT INTO report (an_aff, an_nom, an_bath, Bfile) VALUES (?, ?, ?, ?)"),
              {id, QStringLiteral("عريضة افتتاحية"), QStringLiteral("r1.doc"), QByteArray("doc")});
    TFDetails w(*o.data, QString::number(id));
    w.show();
    // Hearing 1 is opened so that its frame appears in the picture.
    w.openHearing(1);
    // Pending events are processed so the frame is laid out before the window is grabbed.
    QCoreApplication::processEvents();
    QVERIFY(w.grab().save(out + QStringLiteral("/TFDetails.png")));
}

QTEST_MAIN(TestDetails)
#include "tst_details.moc"
