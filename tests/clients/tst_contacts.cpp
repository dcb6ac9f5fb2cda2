/*
 * Exercises the contacts window over an Office fixture's database, with FakeEditors standing in
 * for the person and court dialogs so each test can script what the user types and whether the
 * dialog is accepted. Tests reach the window's widgets by object name (TabControl, gridContacts,
 * edtSearch, btnAdd, btnEdit, btnDelete, btnPrint) through the click and selectRow helpers. They
 * then check the window's rows and current id, ContactStore reads, and raw SQL against the client
 * and court tables. ScriptedPrompter captures the messages, confirmations and dialogs the window
 * raises, so deletes, refused saves and printing are checked without a user.
 */
#include "clients/OfficeFixture.h"
#include "clients/ContactStore.h"
#include "clients/TFCONTACT.h"
#include "support/ScriptedPrompter.h"
#include "support/Screenshot.h"
#include "ui/DbGuard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

using namespace maktab;
using test::Office;

namespace {

// Editors standing in for the person and court dialogs: they record what
// they were opened with and fill the record as a user would.
struct FakeEditors {
    // Counts how often the person editor was opened; addAndEditCourt checks it stays 0 to show a
    // court tab never opens the person editor.
    int personCalls = 0;
    // Counts how often the court editor was opened; addAndEditCourt expects exactly 1 after one
    // add on the courts tab.
    int courtCalls = 0;
    // Flag the window passed on the latest person edit: false when adding on the experts tab (4),
    // true when editing a client.
    bool lastShowAdditional = false;
    // Copy taken before fillPerson runs, so tests see the record as the window loaded it, not as
    // the fake changed it.
    ContactRecord lastPerson;
    ContactCourt lastCourt;
    // Optional hooks that change the record as a user would; when unset the record is saved
    // exactly as the window passed it.
    std::function<void(ContactRecord &)> fillPerson;
    std::function<void(ContactCourt &)> fillCourt;
    // When false the dialog reports cancel and the save callback is never called.
    bool accept = true;

    // As the dialogs do: the save runs before they close; a refused save is
    // shown and the user then cancels.
    ContactEditors editors()
    {
        // Returns the person editor and the court editor, in that order; both lambdas capture
        // this, so the FakeEditors must outlive any window built from them.
        return {[this](ContactRecord &r, bool showAdditional, const std::function<void(ContactRecord &)> &save,
                       QWidget *parent) {
                    ++personCalls;
                    lastShowAdditional = showAdditional;
                    lastPerson = r;
                    if (fillPerson)
                        fillPerson(r);
                    // The && short-circuits, so a cancelled dialog never calls save; otherwise the
                    // save runs through dbCall on the parent, and dbCall's result becomes the
                    // dialog's result. addAndEditCourt relies on this: a save the database refuses
                    // raises one error prompt and leaves the stored row unchanged.
                    return accept && dbCall(parent, QString(), [&] { save(r); });
                },
                [this](ContactCourt &r, const std::function<void(ContactCourt &)> &save, QWidget *parent) {
                    ++courtCalls;
                    lastCourt = r;
                    if (fillCourt)
                        fillCourt(r);
                    return accept && dbCall(parent, QString(), [&] { save(r); });
                }};
    }
};

// Finds a push button by object name and clicks it; QVERIFY2 records the failure and returns from
// this helper only, so the calling test goes on to its next check.
void click(QWidget &w, const char *name)
{
    auto *b = w.findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY2(b, name);
    b->click();
}

// Keeps the rows' order, so comparing the result with a QStringList checks both which contacts are
// listed and in what order.
QStringList names(const QList<ContactRow> &rows)
{
    QStringList n;
    for (const ContactRow &r : rows)
        n << r.name;
    return n;
}

// Uses the name's index in w.rows() as the grid row, so it expects the grid to show rows in the
// order rows() returns them; the current index it sets is what btnEdit and btnDelete then act on.
void selectRow(TFCONTACT &w, const QString &name)
{
    auto *grid = w.findChild<QTableView *>(QStringLiteral("gridContacts"));
    const int row = names(w.rows()).indexOf(name);
    QVERIFY2(row >= 0, qPrintable(name));
    grid->setCurrentIndex(grid->model()->index(row, 0));
}

} // namespace

class TstContacts : public QObject {
    Q_OBJECT
private slots:
    void tabsAndColumns();
    void expertAddedOnItsTabOnly();
    void editKeepsKindAndWritesFields();
    void courtsSearchReachesEveryField_data();
    void courtsSearchReachesEveryField();
    void courtsSearchStopsAtTwenty();
    void personSearchTakesWildcardsLiterally();
    void addAndEditCourt();
    void deleteClient_data();
    void deleteClient();
    void otherTabsExplainWhyNothingIsDeleted_data();
    void otherTabsExplainWhyNothingIsDeleted();
    void printListsTheTab();
};

// Checks the window's title, seven tabs with the experts label at index 4, tab 0 selected and
// listing the one client, the search placeholder, and the birth-date column (3).
void TstContacts::tabsAndColumns()
{
    Office o;
    o.addClient(QStringLiteral("موكل أول"));
    FakeEditors fake;
    TFCONTACT w(*o.data, fake.editors());
    QCOMPARE(w.windowTitle(), QStringLiteral("جهات اتصال المكتب"));
    w.show();
    // Saves a picture of the shown window under the name contacts.
    test::screenshot(&w, QStringLiteral("contacts"));
    auto *tabs = w.findChild<QTabBar *>(QStringLiteral("TabControl"));
    QCOMPARE(tabs->count(), 7);
    QCOMPARE(tabs->tabText(4), QStringLiteral("الخبراء القضائيين"));
    QCOMPARE(w.currentTab(), 0);
    QCOMPARE(names(w.rows()), QStringList{QStringLiteral("موكل أول")});
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("edtSearch"))->placeholderText(),
             QStringLiteral("بحث عن جهة اتصال"));
    auto *grid = w.findChild<QTableView *>(QStringLiteral("gridContacts"));
    QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("تاريخ الميلاد"));
    QVERIFY(!grid->isColumnHidden(3));
    // The birth-date column is hidden only while the courts tab is current; switching to tab 1
    // shows it again, so visibility follows the tab rather than sticking.
    w.setCurrentTab(ContactStore::kCourtsTab);
    QVERIFY(grid->isColumnHidden(3));
    w.setCurrentTab(1);
    QVERIFY(!grid->isColumnHidden(3));
}

// Adding on the experts tab creates a contact of type 4, opens the editor without the additional
// field, and selects the new row.
void TstContacts::expertAddedOnItsTabOnly()
{
    Office o;
    FakeEditors fake;
    fake.fillPerson = [](ContactRecord &r) {
        r.name = QStringLiteral("الخبير حميد عباس");
        r.tell = QStringLiteral("0550001122");
        r.address = QStringLiteral("البليدة");
        r.birthDate = QStringLiteral("1975-04-12");
        r.additional = QStringLiteral("لا يحفظ");
    };
    TFCONTACT w(*o.data, fake.editors());
    w.setCurrentTab(4);
    click(w, "btnAdd");

    // The record handed to the editor already carries the current tab as its type, before the user
    // fills anything.
    QCOMPARE(fake.lastPerson.type, 4);
    QVERIFY(!fake.lastShowAdditional);
    QSqlQuery q = sql::exec(o.db(), QStringLiteral("SELECT CL_type, Cl_tell, Cl_lieu, Cl_date, Cl_Prenom, Cl_Id "
                                                   "FROM client WHERE Cl_Nom = ?"),
                            {QStringLiteral("الخبير حميد عباس")});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 4);
    QCOMPARE(q.value(1).toString(), QStringLiteral("0550001122"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("البليدة"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("1975-04-12"));
    // fillPerson set an additional value, yet Cl_Prenom stays empty: with the additional field not
    // shown, that field is not written for this contact.
    QCOMPARE(q.value(4).toString(), QString());
    QCOMPARE(w.currentId(), q.value(5).toLongLong());   // the new row is selected

    ContactStore store(o.db());
    // Each of the kTabCount tabs is listed from the store, and only tab 4 includes the new expert.
    for (int tab = 0; tab < ContactStore::kTabCount; ++tab) {
        const bool listed = names(store.list(tab)).contains(QStringLiteral("الخبير حميد عباس"));
        QCOMPARE(listed, tab == 4);
    }
    // Never a client: the client list's own condition does not see it.
    QCOMPARE(sql::scalar(o.db(), QStringLiteral("SELECT COUNT(*) FROM vclients WHERE CL_Type = 0")).toInt(), 0);
}

// Editing a client loads its stored values into the editor, writes the changed ones, keeps the
// untouched ones and its type, and keeps the row selected.
void TstContacts::editKeepsKindAndWritesFields()
{
    Office o;
    // Client with additional text, type 0 and a phone; the phone is not touched by fillPerson, so
    // it must survive the save.
    const qint64 id = o.addClient(QStringLiteral("سعاد"), QStringLiteral("زوجها"), 0, QStringLiteral("0661"));
    FakeEditors fake;
    fake.fillPerson = [](ContactRecord &r) {
        r.name = QStringLiteral("سعاد مرابط");
        r.additional = QStringLiteral("مرابط علي\r\nمرابط سارة");
        r.email = QStringLiteral("souad@example.org");
    };
    TFCONTACT w(*o.data, fake.editors());
    selectRow(w, QStringLiteral("سعاد"));
    click(w, "btnEdit");
    // The editor receives the stored values, captured before fillPerson replaces them.
    QCOMPARE(fake.lastPerson.name, QStringLiteral("سعاد"));
    QCOMPARE(fake.lastPerson.additional, QStringLiteral("زوجها"));
    QCOMPARE(fake.lastPerson.tell, QStringLiteral("0661"));
    QVERIFY(fake.lastShowAdditional);
    const ContactRecord r = ContactStore(o.db()).person(id);
    QCOMPARE(r.name, QStringLiteral("سعاد مرابط"));
    // The additional text keeps its CRLF line break through the save and the read back.
    QCOMPARE(r.additional, QStringLiteral("مرابط علي\r\nمرابط سارة"));
    QCOMPARE(r.email, QStringLiteral("souad@example.org"));
    QCOMPARE(r.tell, QStringLiteral("0661"));
    QCOMPARE(r.type, 0);
    QCOMPARE(w.currentId(), id);

    // A cancelled dialog changes nothing.
    fake.accept = false;
    // The fill would rename the contact, but with accept false save is never called and the stored
    // name stays the edited one.
    fake.fillPerson = [](ContactRecord &r) { r.name = QStringLiteral("لا"); };
    click(w, "btnEdit");
    QCOMPARE(ContactStore(o.db()).person(id).name, QStringLiteral("سعاد مرابط"));
}

// Each row hits the first court through a different column (name, phone, fax, address, e-mail)
// with text the second court lacks; the phone and fax rows are prefixes of the stored numbers.
void TstContacts::courtsSearchReachesEveryField_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("name") << "تيبازة";
    QTest::newRow("telephone") << "024471";
    QTest::newRow("fax") << "024479";
    QTest::newRow("address") << "شارع الاستقلال";
    QTest::newRow("e-mail") << "tipaza@justice";
}

void TstContacts::courtsSearchReachesEveryField()
{
    QFETCH(QString, text);
    Office o;
    o.addCourt(QStringLiteral("محكمة تيبازة"), QStringLiteral("شارع الاستقلال"), QStringLiteral("0244715"),
               QStringLiteral("0244790"), QStringLiteral("tipaza@justice.dz"));
    o.addCourt(QStringLiteral("محكمة الشلف"), QStringLiteral("حي السلام"), QStringLiteral("0277000"),
               QStringLiteral("0277001"), QStringLiteral("chlef@justice.dz"));
    FakeEditors fake;
    TFCONTACT w(*o.data, fake.editors());
    w.setCurrentTab(ContactStore::kCourtsTab);
    // Both courts are listed before typing, and clearing the box brings both back, so the filter
    // follows the text live.
    QCOMPARE(w.rows().size(), 2);
    w.findChild<QLineEdit *>(QStringLiteral("edtSearch"))->setText(text);
    QCOMPARE(names(w.rows()), QStringList{QStringLiteral("محكمة تيبازة")});
    // The single hit carries its address and fax (tell2), so the courts list fills those columns
    // too.
    QCOMPARE(w.rows().front().address, QStringLiteral("شارع الاستقلال"));
    QCOMPARE(w.rows().front().tell2, QStringLiteral("0244790"));
    w.findChild<QLineEdit *>(QStringLiteral("edtSearch"))->clear();
    QCOMPARE(w.rows().size(), 2);
}

// Twenty-five courts: the unfiltered courts list returns all of them, while a search is capped at
// 20 rows even when all 25 match, as they do for the common word.
void TstContacts::courtsSearchStopsAtTwenty()
{
    Office o;
    for (int i = 1; i <= 25; ++i)
        o.addCourt(QStringLiteral("محكمة رقم %1").arg(i));
    ContactStore store(o.db());
    QCOMPARE(store.list(ContactStore::kCourtsTab).size(), 25);
    QCOMPARE(store.list(ContactStore::kCourtsTab, QStringLiteral("محكمة")).size(), 20);
    QCOMPARE(store.list(ContactStore::kCourtsTab, QStringLiteral("رقم 2")).size(), 7);  // 2, 20..25
}

// Search text is matched literally: % and _ are not LIKE wildcards, and a phone only finds
// contacts of the tab being searched.
void TstContacts::personSearchTakesWildcardsLiterally()
{
    Office o;
    o.addClient(QStringLiteral("شركة 100% جزائرية"));
    o.addClient(QStringLiteral("شركة 1000 متر"));
    o.addClient(QStringLiteral("محامي"), QString(), 1, QStringLiteral("0555"));
    ContactStore store(o.db());
    // Only the name holding a literal 100% matches; as a wildcard the % would also have matched
    // the 1000 name.
    QCOMPARE(names(store.list(0, QStringLiteral("100%"))), QStringList{QStringLiteral("شركة 100% جزائرية")});
    // As a LIKE wildcard _ would match any single character and list every client; taken literally
    // it matches none.
    QCOMPARE(store.list(0, QStringLiteral("_")).size(), 0);
    QCOMPARE(store.list(0, QStringLiteral("0555")).size(), 0);  // another kind
    QCOMPARE(store.list(1, QStringLiteral("0555")).size(), 1);
}

// Adds a court through the court editor, edits one field, then has the database refuse an
// over-long value.
void TstContacts::addAndEditCourt()
{
    Office o;
    FakeEditors fake;
    fake.fillCourt = [](ContactCourt &r) {
        r.name = QStringLiteral("مجلس قضاء المدية");
        r.courtClass = 1;
        r.address = QStringLiteral("المدية");
        r.tell = QStringLiteral("025580000");
        r.fax = QStringLiteral("025580001");
        r.email = QStringLiteral("medea@mj.dz");
    };
    TFCONTACT w(*o.data, fake.editors());
    w.setCurrentTab(ContactStore::kCourtsTab);
    click(w, "btnAdd");
    QCOMPARE(fake.courtCalls, 1);
    QCOMPARE(names(w.rows()), QStringList{QStringLiteral("مجلس قضاء المدية")});
    const qint64 id = w.currentId();
    // After an add the new court is the selected row, and its class is stored as filled in.
    QVERIFY(id > 0);
    QCOMPARE(ContactStore(o.db()).court(id).courtClass, 1);

    // Only the phone changes; the name seen by the editor and the stored e-mail show the rest of
    // the record is kept.
    fake.fillCourt = [](ContactCourt &r) { r.tell = QStringLiteral("025589999"); };
    click(w, "btnEdit");
    QCOMPARE(fake.lastCourt.name, QStringLiteral("مجلس قضاء المدية"));
    const ContactCourt r = ContactStore(o.db()).court(id);
    QCOMPARE(r.tell, QStringLiteral("025589999"));
    QCOMPARE(r.email, QStringLiteral("medea@mj.dz"));
    QCOMPARE(fake.personCalls, 0);

    // A value too long for its column is refused by the database and shown; nothing changes.
    test::ScriptedPrompter p;
    // Sixteen characters for the phone; the refusal comes from the database column, reported once
    // as an error, and the stored phone keeps its last saved value.
    fake.fillCourt = [](ContactCourt &r) { r.tell = QStringLiteral("0123456789012345"); };
    click(w, "btnEdit");
    QCOMPARE(p.asked().size(), size_t(1));
    QCOMPARE(p.asked().front().kind, QStringLiteral("error"));
    QCOMPARE(ContactStore(o.db()).court(id).tell, QStringLiteral("025589999"));
}

// The case is created with 10000 and a payment of paid: 6000 leaves a debt, so the delete is
// refused after the confirmation with a second message; 10000 deletes; declining the confirmation
// deletes nothing.
void TstContacts::deleteClient_data()
{
    QTest::addColumn<double>("paid");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QStringList>("messages");
    const QString ask = QStringLiteral("هل تريد حذف جهة الإتصال");
    QTest::newRow("owes fees") << 6000.0 << true << false
                               << QStringList{ask, QStringLiteral("هذا الزبون يملك ديون غير مسددة")};
    QTest::newRow("paid up") << 10000.0 << true << true << QStringList{ask};
    QTest::newRow("cancelled") << 10000.0 << false << false << QStringList{ask};
}

void TstContacts::deleteClient()
{
    QFETCH(double, paid);
    QFETCH(bool, confirm);
    QFETCH(bool, deleted);
    QFETCH(QStringList, messages);
    Office o;
    const qint64 id = o.addClient(QStringLiteral("مدين"));
    // Creates a case for the client with 10000 and records a payment of paid against that case.
    o.addPayment(id, o.addCase(id, 1, 10000), paid);
    FakeEditors fake;
    TFCONTACT w(*o.data, fake.editors());
    selectRow(w, QStringLiteral("مدين"));
    test::ScriptedPrompter p;
    p.answerConfirm(confirm);
    click(w, "btnDelete");
    // Messages in the order they were shown: the confirmation always comes first, and the debt
    // message only after a yes when money is owed.
    QCOMPARE(p.messages(), messages);
    // Deletion sets the client row's deleted flag rather than removing the row, and a deleted
    // client leaves the window's list.
    QCOMPARE(sql::scalar(o.db(), QStringLiteral("SELECT deleted FROM client WHERE Cl_Id = ?"), {id}).toBool(), deleted);
    QCOMPARE(names(w.rows()).contains(QStringLiteral("مدين")), !deleted);
}

// Tabs other than clients: the courts tab explains that a court linked to cases cannot be deleted,
// and tabs 1 and 5 say that kind of contact cannot be deleted.
void TstContacts::otherTabsExplainWhyNothingIsDeleted_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("message");
    QTest::newRow("courts") << int(ContactStore::kCourtsTab) << QStringLiteral("لا يمكنك حذف جهة قضائة مرتبطة بقضايا");
    QTest::newRow("lawyers") << 1 << QStringLiteral("لا يمكن حذف هذا النوع من جهات الاتصال");
    QTest::newRow("estate agencies") << 5 << QStringLiteral("لا يمكن حذف هذا النوع من جهات الاتصال");
}

void TstContacts::otherTabsExplainWhyNothingIsDeleted()
{
    QFETCH(int, tab);
    QFETCH(QString, message);
    Office o;
    o.addCourt(QStringLiteral("محكمة"));
    o.addClient(QStringLiteral("جهة"), QString(), 1);
    o.addClient(QStringLiteral("وكالة"), QString(), 5);
    FakeEditors fake;
    TFCONTACT w(*o.data, fake.editors());
    w.setCurrentTab(tab);
    // Each of these tabs lists exactly one contact, so selecting row 0 targets it.
    QCOMPARE(w.rows().size(), 1);
    w.findChild<QTableView *>(QStringLiteral("gridContacts"))->selectRow(0);
    test::ScriptedPrompter p;
    click(w, "btnDelete");
    // A single message and no confirmation first: these tabs stop before asking.
    QCOMPARE(p.messages(), QStringList{message});
    // The deleted flag stays 0 across both tables whichever tab was tried.
    QCOMPARE(sql::scalar(o.db(), QStringLiteral("SELECT SUM(deleted) FROM client")).toInt(), 0);
    QCOMPARE(sql::scalar(o.db(), QStringLiteral("SELECT SUM(deleted) FROM court")).toInt(), 0);
}

// Printing on the estate-agency tab opens one report preview dialog; the prompter rejects it, so
// nothing is printed and the test only checks which dialog was asked for.
void TstContacts::printListsTheTab()
{
    Office o;
    o.addClient(QStringLiteral("وكالة النخيل"), QString(), 5, QStringLiteral("0550"));
    FakeEditors fake;
    TFCONTACT w(*o.data, fake.editors());
    w.setCurrentTab(5);
    test::ScriptedPrompter p;
    p.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    click(w, "btnPrint");
    QCOMPARE(p.asked().size(), size_t(1));
    QCOMPARE(p.asked().front().text, QStringLiteral("reportPreview"));
}

// QTEST_MAIN builds the application object the widgets need and runs each private slot in
// declaration order.
QTEST_MAIN(TstContacts)
#include "tst_contacts.moc"
