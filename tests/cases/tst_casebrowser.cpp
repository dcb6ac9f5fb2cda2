/*
 * Drives the case browser TFSowAffaire end to end, on a fresh Office per test. Its tab bar has one
 * tab per case state at index state minus one. The grid shows the current tab's cases, with the
 * case id in column 16, the subject in column 9 and the client name in column 1, and listed and
 * column read those cells back. The tests cover who sees which case, what each tab shows and
 * enables, class sections and their chambers, quick and advanced search, sorting, paging,
 * deletion, action handlers, the editor and the layout on a small screen. Each test calls
 * tabChanged after building a browser and before reading its grid.
 */
#include "OfficeFixture.h"

#include "cases/TFSowAffaire.h"
#include "cases/TF_ADD_AFFAIRE.h"
#include "cases/TFilter.h"
#include "core/DataChanges.h"
#include "support/Screenshot.h"
#include "support/ScriptedPrompter.h"
#include "ui/GridServices.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

using namespace maktab;
using namespace maktab::test;

namespace {

// Model column holding af_Id. listed turns it into a set, so row order does not matter.
constexpr int kIdColumn = 16;

QSet<qint64> listed(TFSowAffaire &b)
{
    QSet<qint64> out;
    QAbstractItemModel *m = b.grid()->model();
    // Only rows already in the model are read; a paged result needs fetchMore first, as
    // quickSearchPagesAndFollowsSaves does.
    for (int r = 0; r < m->rowCount(); ++r)
        out.insert(m->index(r, kIdColumn).data().toLongLong());
    return out;
}

QStringList column(TFSowAffaire &b, int col)
{
    QStringList out;
    QAbstractItemModel *m = b.grid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, col).data().toString();
    return out;
}

void installAllHandlers(TFSowAffaire &b)
{
    using A = TFSowAffaire::Action;
    // Installs a no-op handler for each of these actions. Without a handler an action's button
    // stays disabled, so with them a button's state depends on the tab alone.
    for (A a : {A::CompleteInfo, A::Verdict, A::Postpone, A::Details, A::Appeal, A::RemoveVerdict, A::Print,
                A::Documents, A::NewPleading, A::WebLookup})
        b.setActionHandler(a, [](qint64) {});
}

} // namespace

class TstCaseBrowser : public QObject {
    Q_OBJECT
private slots:
    void visibility_data();
    void visibility();
    void perTabConfiguration_data();
    void perTabConfiguration();
    void archiveTabMovesArchiveNumberAndBack();
    void sections();
    void quickSearch_data();
    void quickSearch();
    void quickSearchPagesAndFollowsSaves();
    void titleClickSortsWithSharedDirection();
    void advancedSearch();
    void deleteAsksAndSoftDeletes();
    void actionsReachTheirHandlers();
    void editOpensTheEditorOnTheSelectedCase();
    void everyTabInSightOnASmallScreen();
};

void TstCaseBrowser::visibility_data()
{
    QTest::addColumn<int>("state");
    // One row per state, 1 to 4; each run checks the tab of that state.
    for (int s = 1; s <= 4; ++s)
        QTest::newRow(qPrintable(QStringLiteral("state %1").arg(s))) << s;
}

// A secret case of account 1 is seen by account 1 only; cases without an owner by nobody.
void TstCaseBrowser::visibility()
{
    QFETCH(int, state);
    Office o;
    const qint64 cl = o.client(QStringLiteral("موكل مشترك"));
    const qint64 secretOf1 = o.caseOf(cl, QStringLiteral("مشترك سري"), state, 1, true);
    const qint64 open1 = o.caseOf(cl, QStringLiteral("مشترك عام"), state, 1, false);
    const qint64 secretOf2 = o.caseOf(cl, QStringLiteral("مشترك سري 2"), state, 2, true);
    // "0" is stored as the owner id, while QVariant() makes caseOf clear af_user, so both kinds of
    // ownerless case are present.
    o.caseOf(cl, QStringLiteral("مشترك بدون مالك"), state, QStringLiteral("0"), false);
    o.caseOf(cl, QStringLiteral("مشترك فارغ"), state, QVariant(), false);
    const qint64 deleted = o.caseOf(cl, QStringLiteral("مشترك محذوف"), state, 1, false);
    // The deleted case belongs to account 1 and is not secret, so only the soft delete keeps it
    // out of every list.
    CaseStore(o.db).softDelete(deleted);

    for (const QString user : {QStringLiteral("1"), QStringLiteral("2")}) {
        // Each account gets its own module and connection on the same database, as a second
        // workstation would.
        auto data = o.login(user);
        // Account 1 sees its own secret case plus the open one; account 2 sees the open one plus
        // its own secret case.
        const QSet<qint64> expected = user == QLatin1String("1") ? QSet<qint64>{secretOf1, open1}
                                                                 : QSet<qint64>{open1, secretOf2};
        GridServices grids(o.cfg);
        TFSowAffaire b(*data, grids);
        b.tabChanged();
        child<QTabBar>(&b, "sTabControl1")->setCurrentIndex(state - 1);
        QCOMPARE(b.GetModeAffaire(), state);
        QCOMPARE(listed(b), expected);
        // class section
        QTest::mouseClick(child<QToolButton>(&b, "SectionHeader0"), Qt::LeftButton);
        QCOMPARE(b.GetClasseAffaire(), 0);
        // Going to another tab and back makes the tab load again. For state 1 the other tab is
        // index 1, because index 0 is the current one.
        child<QTabBar>(&b, "sTabControl1")->setCurrentIndex(state == 1 ? 1 : 0);
        child<QTabBar>(&b, "sTabControl1")->setCurrentIndex(state - 1);
        QCOMPARE(listed(b), expected);
        // quick search over every state
        child<QLineEdit>(&b, "EditSearch")->setText(QStringLiteral("مشترك"));
        // The quick search spans every state, but the same visibility rules hold.
        QCOMPARE(listed(b), expected);
        // advanced search
        b.openFilter();
        auto *f = b.findChild<TFilter *>();
        QVERIFY(f);
        // Option5 searches the opponent. caseOf's default opponent matches every case, so only
        // visibility narrows the list.
        QTest::mouseClick(child<QRadioButton>(f, "Option5"), Qt::LeftButton);
        child<QLineEdit>(f, "EditText")->setText(QStringLiteral("خصم"));
        QCOMPARE(listed(b), expected);
        f->close();
    }
}

void TstCaseBrowser::perTabConfiguration_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    // Per state, the columns that must be hidden or shown and the buttons that must be enabled or
    // disabled. Column 12 is shown only in state 1 and column 14 only in state 4.
    QTest::newRow("without number") << 1 << QList<int>{3, 4, 5, 7, 10, 11, 14} << QList<int>{0, 1, 2, 12}
                                    << QStringList{"BtnEdit"}
                                    << QStringList{"BtnAppeal", "BtnVerdict", "BtnDelay", "BtnArchive", "BtnUndoArchive"};
    QTest::newRow("pending") << 2 << QList<int>{5, 7, 10, 11, 12, 14} << QList<int>{3, 4}
                             << QStringList{"BtnVerdict", "BtnDelay", "BtnEdit"}
                             << QStringList{"BtnAppeal", "BtnArchive", "BtnUndoArchive"};
    QTest::newRow("decided") << 3 << QList<int>{4, 5, 10, 11, 12, 14} << QList<int>{3, 7}
                             << QStringList{"BtnAppeal", "BtnVerdict", "BtnDelay", "BtnArchive"}
                             << QStringList{"BtnUndoArchive"};
    QTest::newRow("archived") << 4 << QList<int>{4, 5, 10, 11, 12} << QList<int>{3, 7, 14}
                              << QStringList{"BtnAppeal", "BtnVerdict", "BtnDelay", "BtnUndoArchive"}
                              << QStringList{"BtnArchive"};
}

void TstCaseBrowser::perTabConfiguration()
{
    QFETCH(int, state);
    QFETCH(QList<int>, hidden);
    QFETCH(QList<int>, shown);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    Office o;
    o.caseOf(o.client(QStringLiteral("م")), QStringLiteral("ق"), state);
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    // Handlers are installed first, so a disabled button reflects the tab and not a missing
    // handler.
    installAllHandlers(b);
    b.tabChanged();
    // the window opens on the pending tab
    QCOMPARE(b.GetModeAffaire(), 2);
    // The switch to the state under test comes after the check on the opening tab.
    child<QTabBar>(&b, "sTabControl1")->setCurrentIndex(state - 1);
    for (int c : hidden)
        QVERIFY2(b.grid()->isColumnHidden(c), qPrintable(QString::number(c)));
    for (int c : shown)
        QVERIFY2(!b.grid()->isColumnHidden(c), qPrintable(QString::number(c)));
    for (const QString &n : enabled)
        QVERIFY2(child<QPushButton>(&b, n.toLatin1().constData())->isEnabled(), qPrintable(n));
    for (const QString &n : disabled)
        QVERIFY2(!child<QPushButton>(&b, n.toLatin1().constData())->isEnabled(), qPrintable(n));
    QCOMPARE(child<QPushButton>(&b, "BtnEdit")->text(),
             state == 1 ? QStringLiteral("اتمام معلومات القضية") : QStringLiteral("التعديل على القضية "));
    const QStringList names{"قضايا بدون ترقيم", "قضايا مؤجلة", "قضايا مفصول فيها", "قضايا مؤرشفة"};
    // LabelState joins a fixed prefix with the tab's name, picked from names at index state minus
    // one.
    QCOMPARE(child<QLabel>(&b, "LabelState")->text(), QStringLiteral("حالة القضايا  :") + names[state - 1]);
    // The one case made for this state is the only row.
    QCOMPARE(b.grid()->model()->rowCount(), 1);
}

void TstCaseBrowser::archiveTabMovesArchiveNumberAndBack()
{
    Office o;
    const qint64 id = o.caseOf(o.client(QStringLiteral("م")), QStringLiteral("ق"), 4);
    // Archive number 7 dated 2021 must read 2021/7 in column 14.
    sql::exec(o.db, QStringLiteral("UPDATE affaire SET af_num_arch = 7, af_date_arch = '2021-05-06' WHERE af_Id = ?"), {id});
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    auto *tabs = child<QTabBar>(&b, "sTabControl1");
    tabs->setCurrentIndex(3);
    QHeaderView *h = b.grid()->horizontalHeader();
    // On the archived tab column 14 is moved to visual position 1; back on the decided tab it
    // returns to position 14 and is hidden.
    QCOMPARE(h->visualIndex(14), 1);
    QCOMPARE(b.grid()->model()->index(0, 14).data().toString(), QStringLiteral("2021/7"));
    tabs->setCurrentIndex(2);
    QCOMPARE(h->visualIndex(14), 14);
    QVERIFY(b.grid()->isColumnHidden(14));
}

void TstCaseBrowser::sections()
{
    Office o;
    const qint64 cl = o.client(QStringLiteral("م"));
    // five chambers available at first-instance courts, none at councils
    sql::exec(o.db, QStringLiteral("UPDATE nature SET Na_1 = 1 WHERE Na_id IN (1, 2, 3, 4, 5)"));
    // Na_id 60 loses Na_1 and gains Na_2, so it is not among the five class 0 radio buttons
    // checked below.
    sql::exec(o.db, QStringLiteral("UPDATE nature SET Na_2 = 1, Na_1 = 0 WHERE Na_id = 60"));
    // The arguments are state, owner 1, not secret, class, nature. noNumber is class 0, state 1,
    // nature 2; pending0 is class 0, nature 3; the two class 1 cases are pending, with natures 17
    // and 18.
    const qint64 noNumber = o.caseOf(cl, QStringLiteral("بدون رقم"), 1, 1, false, 0, 2);
    const qint64 pending0 = o.caseOf(cl, QStringLiteral("مؤجلة"), 2, 1, false, 0, 3);
    const qint64 pending1 = o.caseOf(cl, QStringLiteral("مجلس"), 2, 1, false, 1, 17);
    o.caseOf(cl, QStringLiteral("مجلس بدون رقم آخر"), 2, 1, false, 1, 18);

    {
        GridServices grids(o.cfg);
        TFSowAffaire b(*o.data, grids);
        b.tabChanged();
        // Before any section is opened, GetARCH reports -1.
        QCOMPARE(b.GetARCH(), QStringLiteral("-1"));
        // class 0 has a case without number: its first opening shows tab 1
        QTest::mouseClick(child<QToolButton>(&b, "SectionHeader0"), Qt::LeftButton);
        // Because class 0 holds a state 1 case, opening its section switches to tab index 0.
        QCOMPARE(b.GetModeAffaire(), 1);
        QCOMPARE(child<QTabBar>(&b, "sTabControl1")->currentIndex(), 0);
        QCOMPARE(listed(b), QSet<qint64>{noNumber});
        QCOMPARE(child<QWidget>(&b, "SectionBody0")->height(), 275);
        auto *frame = child<QGroupBox>(&b, "TFrameOption1");
        QCOMPARE(frame->title(), QStringLiteral(" الأقسـام و الغـــرف "));
        QCOMPARE(frame->findChildren<QRadioButton *>().size(), 5);
        QCOMPARE(child<QLabel>(&b, "LabelClass")->text(), QStringLiteral("الجهة القضائية  :  محكمة"));
        // choosing a chamber narrows the list; a tab change keeps section and chamber
        child<QTabBar>(&b, "sTabControl1")->setCurrentIndex(1);
        QCOMPARE(listed(b), QSet<qint64>{pending0});
        // Nature1 is the second radio button, Na_id 2. pending0 is nature 3, so the pending list
        // empties, while the no-number tab keeps nature 2 and still shows noNumber.
        child<QRadioButton>(frame, "Nature1")->click();   // Na_id 2
        QCOMPARE(b.natureActu().toInt(), 2);
        QCOMPARE(listed(b), QSet<qint64>{});
        QCOMPARE(child<QLabel>(&b, "LabelNature")->text(), QStringLiteral("القسم او الغرفة  :قسم قضاء القرب"));
        child<QTabBar>(&b, "sTabControl1")->setCurrentIndex(0);
        QCOMPARE(listed(b), QSet<qint64>{noNumber});
        // another section: the state stays, the chamber is reset, one section open at a time
        QTest::mouseClick(child<QToolButton>(&b, "SectionHeader1"), Qt::LeftButton);
        QVERIFY(!child<QToolButton>(&b, "SectionHeader0")->isChecked());
        QVERIFY(!b.natureActu().isValid());
        QCOMPARE(b.GetModeAffaire(), 1);
        QCOMPARE(child<QWidget>(&b, "SectionBody1")->height(), 170);
        // closing it goes back to every class
        QTest::mouseClick(child<QToolButton>(&b, "SectionHeader1"), Qt::LeftButton);
        QCOMPARE(b.GetClasseAffaire(), -1);
        QCOMPARE(child<QLabel>(&b, "LabelClass")->text(), QStringLiteral("الجهة القضائية  :  جميع الجهات القضائية"));
    }
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    // class 1 has no case without number: its first opening shows the pending ones
    QTest::mouseClick(child<QToolButton>(&b, "SectionHeader1"), Qt::LeftButton);
    QCOMPARE(b.GetModeAffaire(), 2);
    QCOMPARE(child<QTabBar>(&b, "sTabControl1")->currentIndex(), 1);
    QCOMPARE(listed(b).contains(pending1), true);
    // Both class 1 cases are pending, so the list holds pending1 and the other class 1 case.
    QCOMPARE(listed(b).size(), 2);
    // sections beyond the configured class names are hidden
    o.cfg.setProductValue(o.data->GS_NOM, QStringLiteral("classes"),
                          QStringLiteral("[{\"nom\":\"أ\"},{\"nom\":\"ب\"}]"));
    TFSowAffaire few(*o.data, grids);
    QVERIFY(!child<QToolButton>(&few, "SectionHeader1")->isHidden());
    QVERIFY(child<QToolButton>(&few, "SectionHeader2")->isHidden());
}

void TstCaseBrowser::quickSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // Every text must match literally. % and _ are no wildcards, so 100% misses the case with 100
    // and no percent sign, and _ misses the subject with X in its place. The a\b text misses the
    // ab case.
    QTest::newRow("quote") << "O'Brien" << QStringList{"قضية O'Brien"};
    QTest::newRow("percent") << "100%" << QStringList{"نسبة 100% كاملة"};
    QTest::newRow("percent alone") << "%" << QStringList{"نسبة 100% كاملة"};
    QTest::newRow("underscore") << "_" << QStringList{"رقم_خاص"};
    QTest::newRow("arabic") << "عقار" << QStringList{"بيع عقار"};
    QTest::newRow("backslash") << "a\\b" << QStringList{"مسار a\\b"};
    // SQL-like text finds nothing, and the test later checks that all 8 rows are still there.
    QTest::newRow("nothing") << "'; DROP TABLE affaire; --" << QStringList{};
    // the dashboard's concatenation, without separators
    QTest::newRow("across fields") << "خصمبيع" << QStringList{"بيع عقار"};
}

void TstCaseBrowser::quickSearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    Office o;
    const qint64 cl = o.client(QStringLiteral("موكل"));
    // Eight pending cases whose subjects pair each tricky text with a near miss.
    for (const QString &s : {QStringLiteral("قضية O'Brien"), QStringLiteral("نسبة 100% كاملة"), QStringLiteral("100 دينار"),
                             QStringLiteral("رقم_خاص"), QStringLiteral("رقمXخاص"), QStringLiteral("بيع عقار"),
                             QStringLiteral("مسار a\\b"), QStringLiteral("مسار ab")})
        o.caseOf(cl, s, 2);
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    auto *search = child<QLineEdit>(&b, "EditSearch");
    search->setText(text);
    QStringList got = column(b, 9);
    got.sort();
    found.sort();
    QCOMPARE(got, found);
    // The table still holds all 8 cases, whatever text was searched.
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM affaire")).toInt(), 8);
    // emptying the field leaves the last result on screen
    search->clear();
    got = column(b, 9);
    got.sort();
    QCOMPARE(got, found);
}

void TstCaseBrowser::quickSearchPagesAndFollowsSaves()
{
    Office o;
    const qint64 cl = o.client(QStringLiteral("موكل"));
    // The state cycles through 2, 3 and 4 via 2 + i % 3, so the matches lie on three different
    // tabs. The extra case below has a subject without the search text.
    for (int i = 0; i < CaseSearch::kPageSize + 30; ++i)
        o.caseOf(cl, QStringLiteral("ملف %1").arg(i), 2 + i % 3);
    o.caseOf(cl, QStringLiteral("غيره"), 2);
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    child<QLineEdit>(&b, "EditSearch")->setText(QStringLiteral("ملف"));
    QAbstractItemModel *m = b.grid()->model();
    // the first page at once, the rest as the grid scrolls
    QCOMPARE(m->rowCount(), CaseSearch::kPageSize);
    // canFetchMore reports that rows remain beyond the first page.
    QVERIFY(m->canFetchMore({}));
    // Pulls every remaining page, then returns the distinct subjects.
    auto readAll = [&] {
        while (m->canFetchMore({}))
            m->fetchMore({});
        const QStringList subjects = column(b, 9);
        return QSet<QString>(subjects.begin(), subjects.end());
    };
    QCOMPARE(readAll().size(), CaseSearch::kPageSize + 30);

    // saved from elsewhere: the open search shows it
    o.caseOf(cl, QStringLiteral("ملف جديد"), 2);
    // notify announces a save made outside the browser. QTRY_COMPARE keeps processing events until
    // the open search holds the extra row or the wait times out.
    DataChanges::notify();
    QTRY_COMPARE(readAll().size(), CaseSearch::kPageSize + 31);
    const QSet<QString> after = readAll();
    b.resize(1366, 738);
    b.show();
    test::screenshot(&b, QStringLiteral("case-browser-quick-search"));
    QVERIFY(after.contains(QStringLiteral("ملف جديد")));
    QVERIFY(!after.contains(QStringLiteral("غيره")));

    // a title click sorts the whole result
    emit b.grid()->horizontalHeader()->sectionClicked(9);
    // Sorting loads the whole result, so the row count is every match, not one page.
    QCOMPARE(m->rowCount(), CaseSearch::kPageSize + 31);
}

void TstCaseBrowser::titleClickSortsWithSharedDirection()
{
    Office o;
    for (const QString &n : {QStringLiteral("ب"), QStringLiteral("أ"), QStringLiteral("ت")})
        o.caseOf(o.client(n), QStringLiteral("ق"), 2);
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    // asc_desc lives in GridServices, not in the browser, and starts true.
    QVERIFY(grids.asc_desc);
    // The first click sorts descending on client name and sets asc_desc to false; the second click
    // sorts ascending.
    b.grid()->horizontalHeader()->sectionClicked(1);
    QCOMPARE(column(b, 1), (QStringList{"ت", "ب", "أ"}));
    QVERIFY(b.currentQuery().statement.endsWith(QLatin1String(" order by Clnom desc")));
    QVERIFY(!grids.asc_desc);
    b.grid()->horizontalHeader()->sectionClicked(1);
    QCOMPARE(column(b, 1), (QStringList{"أ", "ب", "ت"}));
    // a search result sorts too
    child<QLineEdit>(&b, "EditSearch")->setText(QStringLiteral("ق"));
    // The next click, now on a search result, sorts descending again.
    b.grid()->horizontalHeader()->sectionClicked(1);
    QCOMPARE(column(b, 1), (QStringList{"ت", "ب", "أ"}));
}

void TstCaseBrowser::advancedSearch()
{
    Office o;
    ScriptedPrompter p;
    const qint64 cl = o.client(QStringLiteral("موكل"));
    const qint64 court = o.court(QStringLiteral("Court D'Alger"));
    QList<qint64> ids;
    for (int i = 0; i < 12; ++i)
        ids << o.caseOf(cl, QStringLiteral("ق%1").arg(i), i < 3 ? 4 : 2, 1, false, 0, 1, QStringLiteral("خصم_%1").arg(i));
    // Case 11 is soft-deleted and must never show.
    CaseStore(o.db).softDelete(ids[11]);
    // Case 5 gets a court whose name contains an apostrophe, and court number 2017/1205.
    sql::exec(o.db, QStringLiteral("UPDATE affaire SET Af_Lieu = ?, af_NumCourt = '2017/1205' WHERE af_Id = ?"),
              {court, ids[5]});
    // Case 6 gets a postponement row dated 2017-10-25, carrying its own number and year.
    sql::exec(o.db, QStringLiteral("INSERT INTO retard (Pe_afnum, ReDate, Pe_afanne, Re_Cause, id_af) "
                                   "SELECT af_Num, '2017-10-25', af_Anne, 'x', af_Id FROM affaire WHERE af_Id = ?"),
              {ids[6]});
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    b.openFilter();
    auto *f = b.findChild<TFilter *>();
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("بحث متخصص"));
    QVERIFY(f->windowFlags() & Qt::WindowStaysOnTopHint);
    auto *text = child<QLineEdit>(f, "EditText");
    auto *state = child<QComboBox>(f, "ComboState");

    QTest::mouseClick(child<QRadioButton>(f, "Option5"), Qt::LeftButton);
    QCOMPARE(text->placeholderText(), QStringLiteral("بحث بـ : الضد Ex: أحمد"));
    text->setText(QStringLiteral("خصم"));
    QCOMPARE(b.grid()->model()->rowCount(), 10);
    // The ten matching rows do not include the deleted case.
    QVERIFY(!listed(b).contains(ids[11]));
    text->setText(QStringLiteral("خصم_1"));   // the underscore is literal: 1 and 10
    QCOMPARE(listed(b), (QSet<qint64>{ids[1], ids[10]}));
    // ComboState index 4 keeps ids[1], the one of the pair created in state 4.
    state->setCurrentIndex(4);
    QCOMPARE(listed(b), (QSet<qint64>{ids[1]}));
    state->setCurrentIndex(0);

    QTest::mouseClick(child<QRadioButton>(f, "Option4"), Qt::LeftButton);
    text->setText(QStringLiteral("D'Alger"));
    QCOMPARE(listed(b), (QSet<qint64>{ids[5]}));
    QTest::mouseClick(child<QRadioButton>(f, "Option0"), Qt::LeftButton);
    // Option0 searches the court number: part of it, 2017/12, finds 2017/1205.
    text->setText(QStringLiteral("2017/12"));
    QCOMPARE(listed(b), (QSet<qint64>{ids[5]}));
    QTest::mouseClick(child<QRadioButton>(f, "Option2"), Qt::LeftButton);
    // Option2 searches by postponement date written with slashes and finds case 6's 2017-10-25
    // row.
    text->setText(QStringLiteral("2017/10/25"));
    QCOMPARE(listed(b), (QSet<qint64>{ids[6]}));
    // an empty text runs nothing: the last result stays
    text->clear();
    QCOMPARE(listed(b), (QSet<qint64>{ids[6]}));
    // the result can be sorted like any list
    text->setText(QStringLiteral("2017"));
    b.grid()->horizontalHeader()->sectionClicked(9);
    QCOMPARE(p.messages(), QStringList());
    // Sorting the advanced result keeps its rows and shows no message.
    QCOMPARE(listed(b), (QSet<qint64>{ids[6]}));
}

void TstCaseBrowser::deleteAsksAndSoftDeletes()
{
    Office o;
    ScriptedPrompter p;
    const qint64 id = o.caseOf(o.client(QStringLiteral("م")), QStringLiteral("ق"), 2);
    // A postponement row for the one case, to check what deletion does to it.
    sql::exec(o.db, QStringLiteral("INSERT INTO retard (Pe_afnum, ReDate, Pe_afanne, id_af) "
                                   "SELECT af_Num, '2030-01-01', af_Anne, af_Id FROM affaire"));
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    // PanelMore starts hidden and BtnMore shows it.
    QVERIFY(child<QWidget>(&b, "PanelMore")->isHidden());
    QTest::mouseClick(child<QPushButton>(&b, "BtnMore"), Qt::LeftButton);
    QVERIFY(!child<QWidget>(&b, "PanelMore")->isHidden());
    p.answerConfirm(false);
    QTest::mouseClick(child<QPushButton>(&b, "BtnDelete"), Qt::LeftButton);
    QCOMPARE(p.asked().size(), size_t(1));
    // The refusal leaves deleted at 0 and the row listed.
    QCOMPARE(o.value(QStringLiteral("SELECT deleted FROM affaire WHERE af_Id = ?"), {id}).toInt(), 0);
    QCOMPARE(listed(b), QSet<qint64>{id});
    p.answerConfirm(true);
    QTest::mouseClick(child<QPushButton>(&b, "BtnDelete"), Qt::LeftButton);
    QCOMPARE(o.value(QStringLiteral("SELECT deleted FROM affaire WHERE af_Id = ?"), {id}).toInt(), 1);
    QCOMPARE(listed(b), QSet<qint64>{});
    // The case is marked deleted and leaves the list, while its postponement row still has deleted
    // 0.
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM retard WHERE deleted = 0")).toInt(), 1);
    // with no row, nothing is asked
    QTest::mouseClick(child<QPushButton>(&b, "BtnDelete"), Qt::LeftButton);
    // With the grid empty, the third click asks nothing, so the count stays at 2.
    QCOMPARE(p.asked().size(), size_t(2));
    QTest::mouseClick(child<QPushButton>(&b, "BtnLess"), Qt::LeftButton);
    QVERIFY(child<QWidget>(&b, "PanelMore")->isHidden());
}

void TstCaseBrowser::actionsReachTheirHandlers()
{
    Office o;
    const qint64 id = o.caseOf(o.client(QStringLiteral("م")), QStringLiteral("ق"), 3);
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    // without a handler an action stays disabled
    QVERIFY(!child<QPushButton>(&b, "BtnVerdict")->isEnabled());
    QList<QPair<int, qint64>> calls;
    using A = TFSowAffaire::Action;
    for (A a : {A::Verdict, A::Postpone, A::Details, A::Appeal, A::RemoveVerdict, A::Print})
        b.setActionHandler(a, [&calls, a](qint64 k) { calls.append({int(a), k}); });
    b.tabChanged();
    child<QTabBar>(&b, "sTabControl1")->setCurrentIndex(2);
    for (const char *n : {"BtnVerdict", "BtnDelay", "BtnDetails", "BtnAppeal", "BtnRemoveVerdict", "BtnPrint"})
        QTest::mouseClick(child<QPushButton>(&b, n), Qt::LeftButton);
    QCOMPARE(calls.size(), 6);
    QCOMPARE(calls[0], (QPair<int, qint64>{int(A::Verdict), id}));
    QCOMPARE(calls[2], (QPair<int, qint64>{int(A::Details), id}));
    // Verdict and Details receive the selected case id, while Print receives -1.
    QCOMPARE(calls[5], (QPair<int, qint64>{int(A::Print), -1}));
    // A double-click on a row reaches the Details handler with that row's case id.
    emit b.grid()->doubleClicked(b.grid()->model()->index(0, 1));
    QCOMPARE(calls.last(), (QPair<int, qint64>{int(A::Details), id}));
}

void TstCaseBrowser::editOpensTheEditorOnTheSelectedCase()
{
    Office o;
    ScriptedPrompter p;
    const qint64 id = o.caseOf(o.client(QStringLiteral("م")), QStringLiteral("قديم"), 2);
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    // The browser opens on the pending tab, so BtnEdit acts on the one pending case and the editor
    // appears as a child of the browser.
    QTest::mouseClick(child<QPushButton>(&b, "BtnEdit"), Qt::LeftButton);
    auto *editor = b.findChild<TF_ADD_AFFAIRE *>();
    QVERIFY(editor);
    QVERIFY(!editor->isNew());
    // Saving sMemo1 writes af_objectife, as the check below shows.
    child<QPlainTextEdit>(editor, "sMemo1")->setPlainText(QStringLiteral("جديد"));
    QTest::mouseClick(child<QPushButton>(editor, "BtnSave"), Qt::LeftButton);
    QCOMPARE(p.messages(), QStringList());
    QCOMPARE(o.value(QStringLiteral("SELECT af_objectife FROM affaire WHERE af_Id = ?"), {id}).toString(),
             QStringLiteral("جديد"));
    QCOMPARE(column(b, 9), QStringList{QStringLiteral("جديد")});   // the list was refreshed
}

// On a 1366 x 768 screen, with the "more" row open, all four state tabs show
// whole (the archive tab last), with no scroll arrows.
void TstCaseBrowser::everyTabInSightOnASmallScreen()
{
    Office o;
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    installAllHandlers(b);
    b.resize(1366, 738);
    b.show();
    QTest::mouseClick(child<QPushButton>(&b, "BtnMore"), Qt::LeftButton);
    QApplication::processEvents();
    // The larger of the minimum size hint and the set minimum size must fit within 1366 x 738.
    const QSize least = b.minimumSizeHint().expandedTo(b.minimumSize());
    QVERIFY2(least.width() <= 1366 && least.height() <= 738,
             qPrintable(QStringLiteral("%1 x %2").arg(least.width()).arg(least.height())));
    auto *tabs = child<QTabBar>(&b, "sTabControl1");
    QCOMPARE(tabs->count(), 4);
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect r = tabs->tabRect(i);
        // Each tab's rectangle lies inside the bar and is at least as wide as its text.
        QVERIFY2(tabs->rect().contains(r), qPrintable(tabs->tabText(i)));
        QVERIFY(r.width() >= tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)));
    }
    tabs->setCurrentIndex(3);
    // The screenshot is taken with the archive tab current.
    test::screenshot(&b, QStringLiteral("case-browser-archive"));
}

QTEST_MAIN(TstCaseBrowser)
#include "tst_casebrowser.moc"
