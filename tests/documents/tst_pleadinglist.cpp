/*
 * Drives the pleadings list window, TReport_Form, against a seeded office database and checks what
 * it shows and what it writes. The areas covered are forty-row paging through the page combo and
 * the next button, search and the lawyer, class and nature filters, soft deletion after a
 * confirmation, bulk export and mirroring to folders, single exports and case-folder copies, and
 * the window's size on a small screen. Each test builds a fresh Office and inserts its cases and
 * pleadings before constructing the window, because the checks read the window straight after it
 * is built. A ScriptedPrompter is created before the window so every question, message and file
 * choice is answered from a script and recorded. The helpers in the anonymous namespace read keys
 * back from the database or the grid, and list or read files on disk.
 */
#include "clients/OfficeFixture.h"
#include "documents/DocumentFiles.h"
#include "documents/DocumentStore.h"
#include "documents/FolderPaths.h"
#include "documents/PleadingListStore.h"
#include "documents/TReport_Form.h"
#include "support/Screenshot.h"
#include "support/ScriptedPrompter.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QtTest>

using namespace maktab;
using test::Office;

namespace {

// `n` pleadings of `caseId`, named "عريضة 1" ... in one statement.
void addPleadings(const Office &o, qint64 caseId, int n)
{
    // Generates the n rows on the server from MariaDB's seq_1_to_N sequence table. The count
    // therefore goes into the table name through arg(), and only the case key is bound. For n = 3
    // this gives three rows with names and Bfile text numbered 1, 2 and 3 and an empty an_bath;
    // pagesOfForty never calls it with 0.
    sql::exec(o.db(),
              QStringLiteral("INSERT INTO report (an_aff, an_nom, an_bath, Bfile) "
                             "SELECT ?, CONCAT('عريضة ', seq), '', CONCAT('doc ', seq) FROM seq_1_to_%1")
                  .arg(n),
              {caseId});
}

// Keys of the case's pleadings in the list's own order (creation, then key).
QList<qint64> idsInOrder(const Office &o)
{
    // Reads every undeleted pleading in the database, not only one case's, which matches the list
    // only because the tests using it seed a single case. All of addPleadings' rows come from one
    // statement and can share created_at, so an_id is what actually orders them.
    QList<qint64> ids;
    QSqlQuery q = sql::exec(o.db(), QStringLiteral("SELECT an_id FROM report WHERE deleted = 0 "
                                                   "ORDER BY created_at, an_id"));
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

// Reads column 0 of every row the grid's model holds, which is the page currently shown.
// windowFitsTheScreen shows that column is hidden in the view, yet the model still carries the key
// there.
QList<qint64> gridIds(TReport_Form &w)
{
    auto *model = w.findChild<QTableView *>(QStringLiteral("DBGrid1"))->model();
    QList<qint64> ids;
    for (int r = 0; r < model->rowCount(); ++r)
        ids << model->index(r, 0).data().toLongLong();
    return ids;
}

// Lists every file, hidden ones included, at any depth below dir as paths relative to dir with '/'
// separators; directories themselves are not listed. The result is sorted so comparisons do not
// depend on the order in which the iterator walks the folders.
QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Returns an empty array when the file cannot be opened, so a missing file fails the caller's
// comparison against any non-empty expected content instead of failing here.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On failure QVERIFY only returns from this helper and the calling test goes on, so a failed write
// also shows up as a later content mismatch.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// QtTest runs the private slots in declaration order, and each *_data slot supplies the rows for
// the slot of the same name. openUrl is a public slot so QDesktopServices can invoke it by name
// once this object is registered as the file URL handler.
class TstPleadingList : public QObject {
    Q_OBJECT
public slots:
    // Folders the window asks the system to open, caught instead of opened.
    void openUrl(const QUrl &url) { m_opened << url.toLocalFile(); }

private slots:
    void pagesOfForty_data();
    void pagesOfForty();
    void pagingToTheTenthPageAndBack();
    void searchReaches_data();
    void searchReaches();
    void filtersNarrowTheList();
    void pleadingOfDeletedCaseListedAndDeletingHidesIt();
    void exportingThePageOverwritesMirroringNeverDoes();
    void exportsKeepTheFormatAndTwoOfOneNameBothStay();
    void namesNeverLeaveTheChosenFolder_data();
    void namesNeverLeaveTheChosenFolder();
    void mirrorWithoutFolderIsRefused();
    void caseFolderCopyAndPreview();
    void windowFitsTheScreen();

private:
    // Local paths passed to openUrl, in call order. caseFolderCopyAndPreview clears it before use
    // and expects three entries.
    QStringList m_opened;
};

// Boundary cases for forty rows per page. An empty list still has one page, and 41 or 81 rows
// spill onto one more page: for example 81 = 40 + 40 + 1 gives 3 pages.
void TstPleadingList::pagesOfForty_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::newRow("none") << 0 << 1;
    QTest::newRow("forty") << 40 << 1;
    QTest::newRow("forty-one") << 41 << 2;
    QTest::newRow("eighty") << 80 << 2;
    QTest::newRow("eighty-one") << 81 << 3;
}

// Besides the page count, checks that the combo's last entry is that count and that the first page
// holds min(rows, 40). After clicking next pages - 1 times, the last page holds rows - (pages - 1)
// * 40: 81 rows leave 1, 80 leave 40 and 0 leave 0.
void TstPleadingList::pagesOfForty()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    Office o;
    const qint64 c = o.addCase(o.addClient(QStringLiteral("كريم حداد")), 1, 0);
    if (rows > 0)
        addPleadings(o, c, rows);
    test::ScriptedPrompter p;
    TReport_Form w(*o.data);
    QCOMPARE(w.pageCount(), pages);
    auto *combo = w.findChild<QComboBox *>(QStringLiteral("ComboPage"));
    QCOMPARE(combo->itemText(pages - 1), QString::number(pages));
    QCOMPARE(gridIds(w).size(), std::min(rows, 40));
    // "الصفحة التالية" on the last page asks and stays.
    for (int i = 1; i < pages; ++i)
        w.findChild<QPushButton *>(QStringLiteral("BtnNextPage"))->click();
    // Moving forward within range must not prompt; only the click past the last page adds the
    // single question message, and the current page stays unchanged.
    QVERIFY(p.messages().isEmpty());
    w.findChild<QPushButton *>(QStringLiteral("BtnNextPage"))->click();
    QCOMPARE(p.messages(), QStringList{QStringLiteral("؟")});
    QCOMPARE(w.currentPage(), pages);
    QCOMPARE(gridIds(w).size(), rows - (pages - 1) * 40);
}

// 425 rows make 11 pages, ten of forty and a last one of 25. The test walks pages 1 to 10 with the
// next button, comparing each against the matching forty-key slice of idsInOrder. It then goes
// back down with the combo, whose index is page - 1, and finally jumps to index 10, whose page
// holds positions 400 to 424, which is all.mid(400).
void TstPleadingList::pagingToTheTenthPageAndBack()
{
    Office o;
    const qint64 c = o.addCase(o.addClient(QStringLiteral("كريم حداد")), 1, 0);
    addPleadings(o, c, 425);
    const QList<qint64> all = idsInOrder(o);
    test::ScriptedPrompter p;
    TReport_Form w(*o.data);
    QCOMPARE(w.pageCount(), 11);
    auto *next = w.findChild<QPushButton *>(QStringLiteral("BtnNextPage"));
    auto *combo = w.findChild<QComboBox *>(QStringLiteral("ComboPage"));
    for (int page = 1; page <= 10; ++page) {
        QCOMPARE(w.currentPage(), page);
        QCOMPARE(gridIds(w), all.mid((page - 1) * 40, 40));
        if (page < 10)
            next->click();
    }
    for (int page = 9; page >= 1; --page) {
        combo->setCurrentIndex(page - 1);
        QCOMPARE(gridIds(w), all.mid((page - 1) * 40, 40));
    }
    combo->setCurrentIndex(10);
    QCOMPARE(gridIds(w), all.mid(400));
}

// Each row gives the typed text and the names expected in the grid's column 1, drawn from the
// three pleadings seeded in searchReaches. The court number is matched by a fragment, '0457'
// inside '21/00457'. Further rows cover a client's name, a case whose court number is NULL, a
// document name, a hamza typed on the alef matching text stored without it, '%' taken as a literal
// character rather than a LIKE wildcard, and text found nowhere.
void TstPleadingList::searchReaches_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("court number") << QStringLiteral("0457") << QStringList{QStringLiteral("مذكرة رد")};
    QTest::newRow("client") << QStringLiteral("زروقي") << QStringList{QStringLiteral("طلب خبرة")};
    QTest::newRow("client of a case without court number")
        << QStringLiteral("بلقاسم") << QStringList{QStringLiteral("عريضة افتتاحية")};
    QTest::newRow("document name") << QStringLiteral("خبرة") << QStringList{QStringLiteral("طلب خبرة")};
    QTest::newRow("typed with hamza, stored without") << QStringLiteral("إفتتاحية")
                                                      << QStringList{QStringLiteral("عريضة افتتاحية")};
    QTest::newRow("percent is taken literally") << QStringLiteral("%") << QStringList{};
    QTest::newRow("nothing") << QStringLiteral("غير موجود") << QStringList{};
}

// Sets the search text directly and reads the model at once, so the filter must apply as the text
// changes, with no button press and no prompt.
void TstPleadingList::searchReaches()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    Office o;
    DocumentStore docs(o.db());
    docs.addPleading(o.addCase(o.addClient(QStringLiteral("كريم حداد")), 1, 0, QStringLiteral("21/00457")),
                     QStringLiteral("مذكرة رد"), "a");
    docs.addPleading(o.addCase(o.addClient(QStringLiteral("نادية زروقي")), 2, 0, QStringLiteral("22/00001")),
                     QStringLiteral("طلب خبرة"), "b");
    const qint64 noCourt = o.addCase(o.addClient(QStringLiteral("سعاد بلقاسم")), 3, 0);
    // The court number is cleared after the case is created, so the client-name row checks that a
    // NULL court number does not drop the pleading from the search.
    sql::exec(o.db(), QStringLiteral("UPDATE affaire SET af_NumCourt = NULL WHERE af_Id = ?"), {noCourt});
    docs.addPleading(noCourt, QStringLiteral("عريضة افتتاحية"), "c");

    test::ScriptedPrompter p;
    TReport_Form w(*o.data);
    w.findChild<QLineEdit *>(QStringLiteral("EditSearch"))->setText(typed);
    auto *model = w.findChild<QTableView *>(QStringLiteral("DBGrid1"))->model();
    QStringList names;
    for (int r = 0; r < model->rowCount(); ++r)
        names << model->index(r, 1).data().toString();
    QCOMPARE(names, found);
    QVERIFY(p.asked().empty());
}

// Seeds three cases. The first keeps the lawyer addCase gives it; the second moves to lawyer2 with
// nature 1 and class 1; the third also goes to lawyer2 and is marked confidential with af_secret =
// 1. lawyer2 is inserted with raw SQL and its key is read back by name. Each combo is then set and
// reset in turn: lawyer2 leaves only its non-confidential case, class index 2 selects class 1, and
// the nature entry found by its text matches only the first case. Setting index 0 lifts that
// filter before the next one is tried.
void TstPleadingList::filtersNarrowTheList()
{
    Office o;
    sql::exec(o.db(), QStringLiteral("INSERT INTO `user` (Us_Nom, Us_pass, Us_role, us_Type) "
                                     "VALUES ('المحامي 2', '', 0, 0)"));
    const qint64 lawyer2 = sql::scalar(o.db(), QStringLiteral("SELECT Us_id FROM `user` WHERE Us_Nom = 'المحامي 2'"))
                               .toLongLong();
    DocumentStore docs(o.db());
    const qint64 civil = o.addCase(o.addClient(QStringLiteral("كريم حداد")), 1, 0);
    const qint64 family = o.addCase(o.addClient(QStringLiteral("نادية زروقي")), 2, 0);
    const qint64 secret = o.addCase(o.addClient(QStringLiteral("سعاد بلقاسم")), 3, 0);
    // af_user is bound as the decimal text of the key.
    sql::exec(o.db(), QStringLiteral("UPDATE affaire SET Af_Nature = 1, af_Class = 1, af_user = ? WHERE af_Id = ?"),
              {QString::number(lawyer2), family});
    sql::exec(o.db(), QStringLiteral("UPDATE affaire SET af_user = ?, af_secret = 1 WHERE af_Id = ?"),
              {QString::number(lawyer2), secret});
    docs.addPleading(civil, QStringLiteral("مدنية"), "a");
    docs.addPleading(family, QStringLiteral("أسرة"), "b");
    docs.addPleading(secret, QStringLiteral("سرية"), "c");

    test::ScriptedPrompter p;
    TReport_Form w(*o.data);
    auto names = [&] {
        auto *model = w.findChild<QTableView *>(QStringLiteral("DBGrid1"))->model();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 1).data().toString();
        out.sort();   // saved in the same second: their order is the keys'
        return out;
    };
    // Another lawyer's confidential case stays out of the list.
    QCOMPARE(names(), (QStringList{QStringLiteral("أسرة"), QStringLiteral("مدنية")}));
    auto *lawyer = w.findChild<QComboBox *>(QStringLiteral("ComboLawyer"));
    lawyer->setCurrentIndex(lawyer->findText(QStringLiteral("المحامي 2")));
    QCOMPARE(names(), QStringList{QStringLiteral("أسرة")});
    lawyer->setCurrentIndex(0);
    auto *classes = w.findChild<QComboBox *>(QStringLiteral("ComboClass"));
    classes->setCurrentIndex(2);   // af_Class 1
    QCOMPARE(names(), QStringList{QStringLiteral("أسرة")});
    classes->setCurrentIndex(0);
    auto *nature = w.findChild<QComboBox *>(QStringLiteral("ComboNature"));
    nature->setCurrentIndex(nature->findText(QStringLiteral("الغرفة المدنية")));
    QCOMPARE(names(), QStringList{QStringLiteral("مدنية")});
}

// A pleading whose case is soft-deleted (deleted = 1) still appears in the list. Every delete asks
// first, so the question appears twice in messages. Answering no leaves both rows; answering yes
// drops the row from the grid and sets deleted = 1 in report rather than removing it.
void TstPleadingList::pleadingOfDeletedCaseListedAndDeletingHidesIt()
{
    Office o;
    DocumentStore docs(o.db());
    const qint64 c = o.addCase(o.addClient(QStringLiteral("كريم حداد")), 1, 0);
    const qint64 kept = docs.addPleading(c, QStringLiteral("مذكرة"), "a");
    const qint64 gone = docs.addPleading(c, QStringLiteral("طعن"), "b");
    sql::exec(o.db(), QStringLiteral("UPDATE affaire SET deleted = 1 WHERE af_Id = ?"), {c});

    test::ScriptedPrompter p;
    TReport_Form w(*o.data);
    auto sortedIds = [&w] {
        QList<qint64> ids = gridIds(w);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    QList<qint64> both{kept, gone};
    std::sort(both.begin(), both.end());
    QCOMPARE(sortedIds(), both);
    auto *grid = w.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    // The two pleadings can share a creation second, so their grid order is not fixed and the row
    // is found by key. The same row index is selected again before the second attempt because the
    // first removed nothing.
    const int goneRow = gridIds(w).indexOf(gone);
    grid->setCurrentIndex(grid->model()->index(goneRow, 1));
    p.answerConfirm(false);
    w.findChild<QAction *>(QStringLiteral("ActDelete"))->trigger();
    QCOMPARE(sortedIds(), both);
    grid->setCurrentIndex(grid->model()->index(goneRow, 1));
    p.answerConfirm(true);
    w.findChild<QAction *>(QStringLiteral("ActDelete"))->trigger();
    QCOMPARE(p.messages(), (QStringList{QStringLiteral("هل تريد الحذف ؟"), QStringLiteral("هل تريد الحذف ؟")}));
    QCOMPARE(gridIds(w), QList<qint64>{kept});
    QCOMPARE(sql::scalar(o.db(), QStringLiteral("SELECT deleted FROM report WHERE an_id = ?"), {gone}).toInt(), 1);
}

// Runs export and then mirror twice, replacing the stored bytes between rounds. The export goes
// into the chosen folder as 'client - document.doc' and is rewritten with the new bytes each time.
// The mirror goes under us_syc_path, laid out as court, year, nature, case number followed by
// client, and document name followed by key. It keeps the first version, so an existing mirror
// file is left alone. Each button reports with its own message, giving four messages in order.
void TstPleadingList::exportingThePageOverwritesMirroringNeverDoes()
{
    Office o;
    const qint64 court = o.addCourt(QStringLiteral("محكمة البليدة"));
    DocumentStore docs(o.db());
    const qint64 c = o.addCase(o.addClient(QStringLiteral("كريم حداد")), 7, 0, QStringLiteral("21/1"), court);
    const qint64 id = docs.addPleading(c, QStringLiteral("مذكرة"), "first version");
    QTemporaryDir out;
    // Mirroring takes its destination from user 1's us_syc_path, while the export destination
    // comes from the folder the prompter returns.
    sql::exec(o.db(), QStringLiteral("UPDATE `user` SET us_syc_path = ? WHERE Us_id = 1"), {out.filePath("mirror")});

    test::ScriptedPrompter p;
    TReport_Form w(*o.data);
    const QString exported = out.filePath(QStringLiteral("export/كريم حداد - مذكرة.doc"));
    const QString mirrored = out.filePath(QStringLiteral("mirror/محكمة البليدة/2026/الغرفة المدنية/7كريم حداد/مذكرة")
                                          + QString::number(id) + QStringLiteral(".doc"));
    QDir().mkpath(out.filePath("export"));
    for (int round = 0; round < 2; ++round) {
        p.answerFile(out.filePath("export"));
        w.findChild<QPushButton *>(QStringLiteral("BtnExportPage"))->click();
        w.findChild<QPushButton *>(QStringLiteral("BtnMirrorPage"))->click();
        QCOMPARE(fileBytes(exported), QByteArray(round == 0 ? "first version" : "second version"));
        QCOMPARE(fileBytes(mirrored), QByteArray("first version"));
        docs.replaceBytes(DocKind::Pleading, id, "second version");
    }
    QCOMPARE(p.messages(), (QStringList{QStringLiteral("تم إسخراج الملفات"), QStringLiteral("تم"),
                                        QStringLiteral("تم إسخراج الملفات"), QStringLiteral("تم")}));
    // Only the first question is checked: it is the export's save-location prompt.
    QCOMPARE(p.asked().front().title, QStringLiteral("مكان حفظ الملف"));
}

// Two cases of one client each hold a .docx pleading with the same name. The page export must keep
// .docx and give the second file a ' (2)' suffix instead of overwriting it, with both contents
// surviving. The mirror also writes two files, all .docx, because each mirror path carries its
// case number and key.
void TstPleadingList::exportsKeepTheFormatAndTwoOfOneNameBothStay()
{
    Office o;
    const qint64 court = o.addCourt(QStringLiteral("محكمة البليدة"));
    DocumentStore docs(o.db());
    const qint64 client = o.addClient(QStringLiteral("كريم بن عمر"));
    const QByteArray docx = QByteArray("PK\x03\x04", 4) + "....word/document.xml first";
    const QByteArray docx2 = QByteArray("PK\x03\x04", 4) + "....word/document.xml second";
    docs.addPleading(o.addCase(client, 7, 0, QStringLiteral("21/1"), court), QStringLiteral("مذكرة رقم 41"), docx,
                     QStringLiteral(".docx"));
    docs.addPleading(o.addCase(client, 8, 0, QStringLiteral("21/2"), court), QStringLiteral("مذكرة رقم 41"), docx2,
                     QStringLiteral(".docx"));
    QTemporaryDir out;
    sql::exec(o.db(), QStringLiteral("UPDATE `user` SET us_syc_path = ? WHERE Us_id = 1"), {out.filePath("mirror")});
    test::ScriptedPrompter p;
    TReport_Form w(*o.data);
    p.answerFile(out.filePath("export"));
    QDir().mkpath(out.filePath("export"));
    w.findChild<QPushButton *>(QStringLiteral("BtnExportPage"))->click();
    QStringList exported = filesUnder(out.filePath("export"));
    exported.sort();
    QCOMPARE(exported, (QStringList{QStringLiteral("كريم بن عمر - مذكرة رقم 41 (2).docx"),
                                    QStringLiteral("كريم بن عمر - مذكرة رقم 41.docx")}));
    // Which content went under which name is not fixed, so only membership of both byte arrays is
    // checked.
    QList<QByteArray> contents{fileBytes(out.filePath("export/") + exported[0]), fileBytes(out.filePath("export/") + exported[1])};
    QVERIFY(contents.contains(docx) && contents.contains(docx2));
    w.findChild<QPushButton *>(QStringLiteral("BtnMirrorPage"))->click();
    for (const QString &f : filesUnder(out.filePath("mirror")))
        QVERIFY2(f.endsWith(QStringLiteral(".docx")), qPrintable(f));
    QCOMPARE(filesUnder(out.filePath("mirror")).size(), 2);

    // One pleading: its own format, and a word once written.
    p.answerFile(out.filePath("one"));
    // With no extension typed, the single export takes the pleading's stored .docx, and the
    // message is the one for a single document.
    w.findChild<QPushButton *>(QStringLiteral("BtnExportOne"))->click();
    QVERIFY(QFileInfo::exists(out.filePath("one.docx")));
    QCOMPARE(p.lastMessage(), QStringLiteral("تم استخراج المستند"));
}

// Names built to escape the root: parent-directory segments, leading or embedded '/', a backslash,
// and characters Windows refuses, along with a newline. The court text is also used as the nature,
// so both of those mirror levels receive it.
void TstPleadingList::namesNeverLeaveTheChosenFolder_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("court");
    QTest::addColumn<QString>("document");
    QTest::newRow("climbing document") << QStringLiteral("كريم") << QStringLiteral("محكمة") << QStringLiteral("../../x");
    QTest::newRow("separator in document") << QStringLiteral("كريم") << QStringLiteral("محكمة") << QStringLiteral("/etc/x");
    QTest::newRow("climbing court") << QStringLiteral("كريم") << QStringLiteral("..") << QStringLiteral("مذكرة");
    QTest::newRow("court with separators") << QStringLiteral("كريم") << QStringLiteral("../../up/")
                                          << QStringLiteral("مذكرة");
    QTest::newRow("client climbing") << QStringLiteral("../..") << QStringLiteral("محكمة") << QStringLiteral("..");
    QTest::newRow("refused characters") << QStringLiteral("a:b*c?\"<>|") << QStringLiteral("c\\d")
                                        << QStringLiteral("x\ny");
}

// Builds a PleadingRow by hand and checks both path builders with isInside. The export must be a
// single name directly in root. The mirror must sit exactly five levels below it, which is four
// separators in the relative path. The test then writes both files for real through
// PleadingListStore and requires the only two files under the temporary top, two levels above
// root, to lie under a/b/root, so neither climbed into the intermediate folders.
void TstPleadingList::namesNeverLeaveTheChosenFolder()
{
    QFETCH(QString, client);
    QFETCH(QString, court);
    QFETCH(QString, document);
    Office o;
    QTemporaryDir top;
    const QString root = top.filePath(QStringLiteral("a/b/root"));
    QVERIFY(QDir().mkpath(root));
    PleadingRow r;
    r.id = 5;
    r.caseId = 1;
    r.client = client;
    r.court = court;
    r.nature = court;
    r.name = document;
    r.caseNum = 3;
    r.year = 2026;
    const QString exported = PleadingListStore::exportPath(root, r);
    const QString mirrored = PleadingListStore::mirrorPath(root, r);
    QVERIFY(isInside(root, exported));
    QVERIFY(isInside(root, mirrored));
    // One file name for the export; five levels for the mirror.
    QCOMPARE(QDir(root).relativeFilePath(exported).count(QLatin1Char('/')), 0);
    QCOMPARE(QDir(root).relativeFilePath(mirrored).count(QLatin1Char('/')), 4);

    // Written for real: nothing appears anywhere but inside the root.
    const qint64 c = o.addCase(o.addClient(QStringLiteral("x")), 1, 0);
    // The row takes the key of a genuinely stored pleading so exportPage and mirrorPage have bytes
    // to write, while the crafted names stay in place.
    r.id = DocumentStore(o.db()).addPleading(c, QStringLiteral("x"), "bytes");
    PleadingListStore store(o.db(), 1);
    QVERIFY(store.exportPage({r}, root).failedPath.isEmpty());
    QVERIFY(store.mirrorPage({r}, root).failedPath.isEmpty());
    const QStringList files = filesUnder(top.path());
    QCOMPARE(files.size(), 2);
    for (const QString &f : files)
        QVERIFY2(f.startsWith(QStringLiteral("a/b/root/")), qPrintable(f));
}

// With no sync folder set for user 1, the mirror button raises exactly one prompt, of kind error,
// that names the sync folder, and asks for nothing else.
void TstPleadingList::mirrorWithoutFolderIsRefused()
{
    Office o;
    DocumentStore(o.db()).addPleading(o.addCase(o.addClient(QStringLiteral("كريم")), 1, 0), QStringLiteral("م"), "a");
    sql::exec(o.db(), QStringLiteral("UPDATE `user` SET us_syc_path = '' WHERE Us_id = 1"));
    test::ScriptedPrompter p;
    TReport_Form w(*o.data);
    w.findChild<QPushButton *>(QStringLiteral("BtnMirrorPage"))->click();
    QCOMPARE(p.asked().size(), size_t(1));
    QCOMPARE(p.asked().front().kind, QStringLiteral("error"));
    QVERIFY(p.lastMessage().contains(QStringLiteral("مجلد المزامنة")));
}

// Covers the row actions. Preview calls the handler set with setPreviewHandler, passing the
// pleading and case keys. Writing to the case folder stores the bytes under caseFolder plus
// pleadingFileName, and a second write leaves an edited file alone while still reporting success.
// The test expects three folder opens, caught by openUrl, across the two writes and the
// open-folder action. Last, the button and menu exports both append .doc when it is missing and
// keep it when it is typed.
void TstPleadingList::caseFolderCopyAndPreview()
{
    Office o;
    DocumentStore docs(o.db());
    const qint64 c = o.addCase(o.addClient(QStringLiteral("كريم")), 12, 0);
    const qint64 id = docs.addPleading(c, QStringLiteral("مذكرة"), "stored");
    // Registering this object for file URLs sends QDesktopServices::openUrl calls to the openUrl
    // slot instead of the desktop, until the handler is unset at the end.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    m_opened.clear();
    test::ScriptedPrompter p;
    TReport_Form w(*o.data);
    qint64 previewed = -1;
    w.setPreviewHandler([&](QWidget *, qint64 anId, const QString &, qint64 caseId) {
        previewed = anId;
        QCOMPARE(caseId, c);
    });
    w.findChild<QAction *>(QStringLiteral("ActPreview"))->trigger();
    QCOMPARE(previewed, id);

    const QString folder = caseFolder(o.db(), c);
    const QString file = QDir(folder).filePath(pleadingFileName(QStringLiteral("مذكرة"), id));
    QVERIFY(folder.endsWith(QStringLiteral("12_2026")));
    w.findChild<QAction *>(QStringLiteral("ActWriteToFolder"))->trigger();
    QCOMPARE(fileBytes(file), QByteArray("stored"));
    // The case's folder and its files are the user's alone.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Only the group and other bits are kept, so an empty result means nobody but the owner has
    // any access to the folder or the file.
    QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());
    // A file already there stays.
    writeFile(file, "edited on disk");
    w.findChild<QAction *>(QStringLiteral("ActWriteToFolder"))->trigger();
    QCOMPARE(fileBytes(file), QByteArray("edited on disk"));
    QCOMPARE(p.messages(), (QStringList{QStringLiteral("تم الحفظ بنجاح"), QStringLiteral("تم الحفظ بنجاح")}));
    w.findChild<QAction *>(QStringLiteral("ActOpenFolder"))->trigger();
    QCOMPARE(m_opened, (QStringList{folder, folder, folder}));

    // Export under a chosen name, with or without its extension typed.
    QTemporaryDir out;
    p.answerFile(out.filePath("x"));
    w.findChild<QPushButton *>(QStringLiteral("BtnExportOne"))->click();
    p.answerFile(out.filePath("y.doc"));
    w.findChild<QAction *>(QStringLiteral("ActExport"))->trigger();
    QCOMPARE(filesUnder(out.path()), (QStringList{QStringLiteral("x.doc"), QStringLiteral("y.doc")}));
    QCOMPARE(fileBytes(out.filePath("x.doc")), QByteArray("stored"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// A long client name, court and subject, plus 45 rows (more than one page), give the grid
// realistic widths. The minimum size hint must fit 1366 x 738, and once shown at that size columns
// 1 to 10 must together fit the viewport, with key column 0 hidden. The screenshot is saved under
// the window's class name.
void TstPleadingList::windowFitsTheScreen()
{
    Office o;
    const qint64 court = o.addCourt(QStringLiteral("مجلس قضاء الجزائر"));
    const qint64 c = o.addCase(o.addClient(QStringLiteral("نادية زروقي بن عبد الرحمان")), 1, 0,
                               QStringLiteral("21/00457"), court, QStringLiteral("استرجاع حيازة عقار فلاحي"));
    addPleadings(o, c, 45);
    test::ScriptedPrompter p;
    TReport_Form w(*o.data);
    // A 1366 x 768 screen, less a title bar and a panel.
    QVERIFY(w.minimumSizeHint().width() <= 1366 && w.minimumSizeHint().height() <= 738);
    w.resize(1366, 738);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Every column without scrolling, the database's key not among them.
    auto *grid = w.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QVERIFY(grid->isColumnHidden(0));
    int width = 0;
    for (int col = 1; col <= 10; ++col)
        width += grid->columnWidth(col);
    QVERIFY(width <= grid->viewport()->width());
    test::screenshot(&w, QStringLiteral("TReport_Form"));
}

// QTEST_MAIN creates the application object the widgets need and runs the slots. The moc include
// supplies the meta-object for a Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(TstPleadingList)
#include "tst_pleadinglist.moc"
