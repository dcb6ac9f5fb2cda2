/*
 * Tests the client registry window TFClient, the client picker TFSelectClient and the person
 * dialog TAddCient against the cases Office fixture. TFClient grids share a GridServices built on
 * the office config, which carries column widths from one window to the next. Tests read client
 * keys back from grid column kIdColumn, seed fees and payments with owe(), and answer dialogs and
 * confirms through a ScriptedPrompter queued before each click. The checks cover adding, editing
 * and deleting clients, the debtor filter combined with search, search normalisation, per-account
 * column visibility and the picker's fifty-row limit.
 */
#include "cases/OfficeFixture.h"

#include "clients/TAddCient.h"
#include "clients/TFClient.h"
#include "clients/TFSelectClient.h"
#include "support/ScriptedPrompter.h"
#include "ui/GridServices.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

using namespace maktab;
using namespace maktab::test;

namespace {

// Column of the TFClient grid that holds the client key; the picker's grid keeps the key in column
// 0 instead.
constexpr int kIdColumn = 8;

// Collects keys as a set, so the comparisons ignore row order.
QSet<qint64> listed(QTableView *grid, int idColumn = kIdColumn)
{
    QSet<qint64> out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out.insert(grid->model()->index(r, idColumn).data().toLongLong());
    return out;
}

// Selects column 0 of the matching row; if no row matches, nothing is selected and no failure is
// recorded.
void selectClient(QTableView *grid, qint64 id)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, kIdColumn).data().toLongLong() == id)
            grid->setCurrentIndex(grid->model()->index(r, 0));
}

// A case of `client` with fee `fee`, and payments totalling `paid`.
void owe(Office &o, qint64 client, double fee, double paid)
{
    const qint64 af = o.caseOf(client, QStringLiteral("أتعاب"));
    sql::exec(o.db, QStringLiteral("UPDATE affaire SET af_Prix = ? WHERE af_Id = ?"), {fee, af});
    if (paid > 0)
        sql::exec(o.db, QStringLiteral("INSERT INTO paiement (Pai_Client, Pai_Date, Pai_Prix, Pai_Affaire) "
                                       "VALUES (?, CURDATE(), ?, ?)"), {client, paid, af});
}

} // namespace

class TstClientRegistry : public QObject {
    Q_OBJECT
private slots:
    void addAndEdit();
    void deleteRules_data();
    void deleteRules();
    void debtorFilter();
    void search_data();
    void search();
    void assistantSeesNoMoneyColumns();
    void columnWidthsAreKept();
    void pickerListsNewestFiftyClients();
    void personDialogForOtherContacts();
    void pickerHidesClientKeys();
};

void TstClientRegistry::addAndEdit()
{
    Office o;
    ScriptedPrompter p;
    GridServices grids(o.cfg);
    TFClient w(*o.data, grids);
    bool kindLocked = false;
    // When adding, the kind combo must be locked on the clients entry and the additional-clients
    // memo visible; kindLocked records this for the check after the click.
    p.answerDialog([&](QDialog *d) {
        auto *kind = child<QComboBox>(d, "ComboType");
        kindLocked = !kind->isEnabled() && kind->currentText() == QStringLiteral("الموكلين")
                     && !child<QPlainTextEdit>(d, "MemoPrenom")->isHidden();
        // Apostrophes in the name check that quotes are stored verbatim.
        child<QLineEdit>(d, "EditNom")->setText(QStringLiteral("عبد الله بن 'علي'"));
        child<QPlainTextEdit>(d, "MemoPrenom")->setPlainText(QStringLiteral("زوجته\nابنه"));
        child<QDateEdit>(d, "DateNaiss")->setDate(QDate(1990, 4, 5));
        child<QLineEdit>(d, "EditTel1")->setText(QStringLiteral("0550123456"));
        child<QLineEdit>(d, "EditAdresse")->setText(QStringLiteral("وهران"));
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(child<QPushButton>(&w, "BtnAdd"), Qt::LeftButton);
    QVERIFY(kindLocked);
    auto *grid = child<QTableView>(&w, "DBGrid1");
    QCOMPARE(grid->model()->rowCount(), 1);
    const qint64 id = grid->model()->index(0, kIdColumn).data().toLongLong();
    QSqlQuery q = sql::exec(o.db, QStringLiteral("SELECT Cl_Nom, Cl_Prenom, Cl_date, Cl_tell, Cl_lieu, CL_type, Cl_tell2 "
                                                 "FROM client WHERE Cl_Id = ?"), {id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("عبد الله بن 'علي'"));
    // The memo's \n line breaks are stored as \r\n.
    QCOMPARE(q.value(1).toString(), QStringLiteral("زوجته\r\nابنه"));
    // The birth date is stored in ISO form.
    QCOMPARE(q.value(2).toString(), QStringLiteral("1990-04-05"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("0550123456"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("وهران"));
    QCOMPARE(q.value(5).toInt(), 0);

    // edit: the dialog shows the stored values
    QString shownName, shownExtra;
    QDate shownDate;
    // The edit dialog must show the stored values back, with \r\n turned into \n for the memo.
    p.answerDialog([&](QDialog *d) {
        shownName = child<QLineEdit>(d, "EditNom")->text();
        shownExtra = child<QPlainTextEdit>(d, "MemoPrenom")->toPlainText();
        shownDate = child<QDateEdit>(d, "DateNaiss")->date();
        child<QLineEdit>(d, "EditNom")->setText(QStringLiteral("عبد الله"));
        child<QLineEdit>(d, "EditTel2")->setText(QStringLiteral("021"));
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(child<QPushButton>(&w, "BtnEdit"), Qt::LeftButton);
    QCOMPARE(shownName, QStringLiteral("عبد الله بن 'علي'"));
    QCOMPARE(shownExtra, QStringLiteral("زوجته\nابنه"));
    QCOMPARE(shownDate, QDate(1990, 4, 5));
    QCOMPARE(o.value(QStringLiteral("SELECT Cl_Nom FROM client WHERE Cl_Id = ?"), {id}).toString(), QStringLiteral("عبد الله"));
    QCOMPARE(o.value(QStringLiteral("SELECT Cl_tell2 FROM client WHERE Cl_Id = ?"), {id}).toString(), QStringLiteral("021"));
    // The unchanged memo keeps its stored \r\n line breaks after the edit.
    QCOMPARE(o.value(QStringLiteral("SELECT Cl_Prenom FROM client WHERE Cl_Id = ?"), {id}).toString(),
             QStringLiteral("زوجته\r\nابنه"));
    // The grid is refreshed after editing, showing the new name.
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("عبد الله"));

    // cancelling changes nothing
    p.answerDialog([](QDialog *d) {
        child<QLineEdit>(d, "EditNom")->setText(QStringLiteral("غيره"));
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(child<QPushButton>(&w, "BtnEdit"), Qt::LeftButton);
    QCOMPARE(o.value(QStringLiteral("SELECT Cl_Nom FROM client WHERE Cl_Id = ?"), {id}).toString(), QStringLiteral("عبد الله"));
    QCOMPARE(p.messages(), QStringList());
}

// `answers` are the confirm replies in order: the first warning, then a second confirmation naming
// the client. A fee of 1000 with 400 paid leaves 600 owed, which refuses the deletion with a
// message; fully paid and overpaid clients are deletable.
void TstClientRegistry::deleteRules_data()
{
    QTest::addColumn<double>("fee");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no case") << 0.0 << 0.0 << QList<bool>{true, true} << true << "";
    QTest::newRow("owes fees") << 1000.0 << 400.0 << QList<bool>{true, true} << false << "هذا الزبون يملك ديون غير مسددة";
    QTest::newRow("paid up") << 1000.0 << 1000.0 << QList<bool>{true, true} << true << "";
    QTest::newRow("overpaid") << 1000.0 << 1500.0 << QList<bool>{true, true} << true << "";
    QTest::newRow("no at the warning") << 0.0 << 0.0 << QList<bool>{false} << false << "";
    QTest::newRow("no at the confirmation") << 0.0 << 0.0 << QList<bool>{true, false} << false << "";
}

void TstClientRegistry::deleteRules()
{
    QFETCH(double, fee);
    QFETCH(double, paid);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, deleted);
    QFETCH(QString, refusal);
    Office o;
    ScriptedPrompter p;
    const qint64 id = o.client(QStringLiteral("موكل للحذف"));
    o.client(QStringLiteral("موكل آخر"));
    if (fee > 0)
        owe(o, id, fee, paid);
    GridServices grids(o.cfg);
    TFClient w(*o.data, grids);
    auto *grid = child<QTableView>(&w, "DBGrid1");
    selectClient(grid, id);
    for (bool a : answers)
        p.answerConfirm(a);
    QTest::mouseClick(child<QPushButton>(&w, "BtnDelete"), Qt::LeftButton);
    // Prompt count is the confirms answered, plus one when the refusal message is shown.
    QCOMPARE(p.asked().size(), size_t(answers.size() + (refusal.isEmpty() ? 0 : 1)));
    QCOMPARE(p.asked()[0].kind, QStringLiteral("confirm"));
    if (answers.size() > 1)
        QVERIFY(p.asked()[1].text.endsWith(QStringLiteral("موكل للحذف")));
    if (!refusal.isEmpty())
        QCOMPARE(p.lastMessage(), refusal);
    QCOMPARE(o.value(QStringLiteral("SELECT deleted FROM client WHERE Cl_Id = ?"), {id}).toInt(), deleted ? 1 : 0);
    QCOMPARE(listed(grid).contains(id), !deleted);
    // The second client keeps the list non-empty, so a deletion leaves exactly one row.
    QCOMPARE(listed(grid).size(), deleted ? 1 : 2);
}

// The unfiltered list includes the client with no case. Filter index 1 keeps only clients who
// still owe, here 800 − 300 = 500, and drops the paid-up and overpaid ones.
void TstClientRegistry::debtorFilter()
{
    Office o;
    const qint64 debtor = o.client(QStringLiteral("مدين"));
    const qint64 none = o.client(QStringLiteral("بلا قضية"));
    const qint64 paid = o.client(QStringLiteral("مسدد"));
    const qint64 over = o.client(QStringLiteral("دافع اكثر"));
    owe(o, debtor, 800, 300);
    owe(o, paid, 800, 800);
    owe(o, over, 800, 900);
    GridServices grids(o.cfg);
    TFClient w(*o.data, grids);
    auto *grid = child<QTableView>(&w, "DBGrid1");
    QCOMPARE(listed(grid), (QSet<qint64>{debtor, none, paid, over}));
    child<QComboBox>(&w, "ComboFilter")->setCurrentIndex(1);
    QCOMPARE(listed(grid), QSet<qint64>{debtor});
    selectClient(grid, debtor);
    QCOMPARE(grid->model()->index(grid->currentIndex().row(), 6).data().toDouble(), 500.0);
    // Column 3 reads 1 for the debtor.
    QCOMPARE(grid->model()->index(grid->currentIndex().row(), 3).data().toInt(), 1);
    // the filter combines with the search
    child<QLineEdit>(&w, "EditSearch")->setText(QStringLiteral("مسدد"));
    QCOMPARE(listed(grid), QSet<qint64>{});
    child<QComboBox>(&w, "ComboFilter")->setCurrentIndex(0);
    QCOMPARE(listed(grid), QSet<qint64>{paid});
}

// Search covers the name, additional clients and both telephones. % and _ match literally, so
// "a_b" does not find "aXb". Clients of other kinds are never listed, and text is never matched
// across the joined fields.
void TstClientRegistry::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("name") << "سعيد" << QStringList{"سعيد بن علي"};
    QTest::newRow("additional client") << "فاطمة" << QStringList{"سعيد بن علي"};
    QTest::newRow("telephone 1") << "0661" << QStringList{"O'Neil"};
    QTest::newRow("telephone 2") << "0777" << QStringList{"O'Neil"};
    QTest::newRow("quote") << "O'N" << QStringList{"O'Neil"};
    QTest::newRow("percent") << "50%" << QStringList{"شركة 50%"};
    QTest::newRow("underscore") << "a_b" << QStringList{"a_b"};
    QTest::newRow("other kinds never") << "خبير" << QStringList{};
    QTest::newRow("not across fields") << "علي0" << QStringList{};
    // Typed and stored letters meet in one normal form.
    QTest::newRow("bare alef finds hamza") << "احمد" << QStringList{"أحمد مصطفى"};
    QTest::newRow("hamza finds bare alef") << "أحمد" << QStringList{"أحمد مصطفى"};
    QTest::newRow("alef maqsura finds yeh") << "بن على" << QStringList{"سعيد بن علي"};
    QTest::newRow("heh finds teh marbuta") << "فاطمه" << QStringList{"سعيد بن علي"};
    QTest::newRow("Arabic-Indic digits") << "٠٦٦١" << QStringList{"O'Neil"};
    QTest::newRow("Arabic-Indic digits in a name") << "شركة ٥٠٠" << QStringList{"شركة 500"};
}

void TstClientRegistry::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    Office o;
    o.client(QStringLiteral("سعيد بن علي"), 0, QStringLiteral("فاطمة\r\nمحمد"));
    const qint64 oneil = o.client(QStringLiteral("O'Neil"));
    sql::exec(o.db, QStringLiteral("UPDATE client SET Cl_tell = '0661', Cl_tell2 = '0777' WHERE Cl_Id = ?"), {oneil});
    o.client(QStringLiteral("شركة 50%"));
    o.client(QStringLiteral("شركة 500"));
    o.client(QStringLiteral("a_b"));
    o.client(QStringLiteral("aXb"));
    o.client(QStringLiteral("أحمد مصطفى"));
    o.client(QStringLiteral("خبير المحاسبة"), 4);
    o.client(QStringLiteral("محامي خبير"), 1);
    GridServices grids(o.cfg);
    TFClient w(*o.data, grids);
    auto *grid = child<QTableView>(&w, "DBGrid1");
    // Seven rows: the two clients created with kinds 4 and 1 are left out.
    QCOMPARE(grid->model()->rowCount(), 7);
    child<QLineEdit>(&w, "EditSearch")->setText(text);
    QStringList got;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        got << grid->model()->index(r, 0).data().toString();
    QCOMPARE(got, found);
}

void TstClientRegistry::assistantSeesNoMoneyColumns()
{
    // For account "1" and account "2", which the test treats as the assistant, columns 3 to 5 and
    // the details button are hidden only for "2". Column 1 is always hidden, column 6 is always
    // shown, and a double click reports the row's key for both accounts.
    for (const QString user : {QStringLiteral("1"), QStringLiteral("2")}) {
        Office o(user);
        o.client(QStringLiteral("موكل"));
        GridServices grids(o.cfg);
        TFClient w(*o.data, grids);
        qint64 detailsFor = 0;
        w.setDetailsHandler([&](qint64 id) { detailsFor = id; });
        auto *grid = child<QTableView>(&w, "DBGrid1");
        const bool assistant = user == QLatin1String("2");
        for (int c : {3, 4, 5})
            QCOMPARE(grid->isColumnHidden(c), assistant);
        QVERIFY(grid->isColumnHidden(1));   // birth date
        QVERIFY(!grid->isColumnHidden(6));  // what is still owed
        QCOMPARE(child<QPushButton>(&w, "BtnDetails")->isHidden(), assistant);
        // a double click opens the details for both kinds of account
        emit grid->doubleClicked(grid->model()->index(0, 0));
        QCOMPARE(detailsFor, grid->model()->index(0, kIdColumn).data().toLongLong());
    }
}

void TstClientRegistry::columnWidthsAreKept()
{
    Office o;
    o.client(QStringLiteral("موكل"));
    GridServices grids(o.cfg);
    {
        TFClient w(*o.data, grids);
        w.show();
        child<QTableView>(&w, "DBGrid1")->setColumnWidth(0, 321);
        w.close();
    }
    TFClient again(*o.data, grids);
    again.show();
    QCOMPARE(child<QTableView>(&again, "DBGrid1")->columnWidth(0), 321);
}

// Of 55 clients, the picker shows the 50 with the highest keys, newest first. A search matching
// all 55 is still capped at 50. The kind-3 contact is never listed, so searching for it finds
// nothing.
void TstClientRegistry::pickerListsNewestFiftyClients()
{
    Office o;
    QList<qint64> keys;
    for (int i = 0; i < 55; ++i)
        keys << o.client(QStringLiteral("موكل %1").arg(i));
    o.client(QStringLiteral("منفذ"), 3);
    std::sort(keys.begin(), keys.end(), std::greater<>());
    TFSelectClient picker(*o.data);
    auto *grid = child<QTableView>(&picker, "DBGrid1");
    QCOMPARE(grid->model()->rowCount(), 50);
    QList<qint64> shown;
    for (int r = 0; r < 50; ++r)
        shown << grid->model()->index(r, 0).data().toLongLong();
    QCOMPARE(shown, keys.mid(0, 50));
    child<QLineEdit>(&picker, "EditSearch")->setText(QStringLiteral("موكل"));
    QCOMPARE(grid->model()->rowCount(), 50);
    child<QLineEdit>(&picker, "EditSearch")->setText(QStringLiteral("منفذ"));
    QCOMPARE(grid->model()->rowCount(), 0);
}

// For a kind-4 person the memo is hidden and the kind combo is shown disabled. record() still
// returns the original prenom unchanged, and no birth date, since none was set.
void TstClientRegistry::personDialogForOtherContacts()
{
    Office o;
    TAddCient d(o.db);
    ClientRecord r;
    r.type = 4;
    r.nom = QStringLiteral("خبير");
    r.prenom = QStringLiteral("يبقى كما هو");
    d.setRecord(r);
    QVERIFY(child<QPlainTextEdit>(&d, "MemoPrenom")->isHidden());
    QCOMPARE(child<QComboBox>(&d, "ComboType")->currentText(), QStringLiteral("الخبراء العدليين"));
    QVERIFY(!child<QComboBox>(&d, "ComboType")->isEnabled());
    const ClientRecord out = d.record();
    QCOMPARE(out.type, 4);
    QCOMPARE(out.prenom, QStringLiteral("يبقى كما هو"));
    QVERIFY(!out.birthDate.isValid());
}

// Only the name and additional-clients columns are visible, yet current() still returns the hidden
// key, and the current cell lies on a visible column.
void TstClientRegistry::pickerHidesClientKeys()
{
    Office o;
    const qint64 key = o.client(QStringLiteral("سليمة"), 0, QStringLiteral("أخوها"));
    TFSelectClient picker(*o.data);
    picker.show();
    auto *grid = child<QTableView>(&picker, "DBGrid1");
    QStringList headers;
    QStringList cells;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        headers << grid->model()->headerData(c, Qt::Horizontal).toString();
        cells << grid->model()->index(0, c).data().toString();
    }
    QCOMPARE(headers, (QStringList{QStringLiteral("اللقب والاسم"), QStringLiteral("الموكلين الإضافيين")}));
    QCOMPARE(cells, (QStringList{QStringLiteral("سليمة"), QStringLiteral("أخوها")}));
    // The key still decides the choice.
    QCOMPARE(picker.current()->id, key);
    QVERIFY(!grid->isColumnHidden(grid->currentIndex().column()));
}

QTEST_MAIN(TstClientRegistry)
#include "tst_clientregistry.moc"
