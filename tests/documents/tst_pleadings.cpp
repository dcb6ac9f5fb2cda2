/*
 * Exercises the pleading window, TOleRpContainer, which keeps a working file on disk that the word
 * processor run by EditorDouble edits. The window writes that file back into the pleading's row on
 * close, on its store button, when its owner closes or is destroyed, or at program end through
 * storeAndCloseAll. A failed store keeps the working file and offers a copy elsewhere. Work left
 * unstored, by a window whose owner closed while the editor still ran or by a killed process, is
 * offered by offerUnstoredPleadings at the next start, and PleadingJournal::unstored must be empty
 * once everything is stored. The killed run is a real child process of this same test binary
 * running childHoldsAPleading, with the data folder shared through XDG_DATA_HOME.
 */
#include "DocumentsFixture.h"
#include "support/Screenshot.h"
#include "cases/TFSowAffaire.h"
#include "documents/DocumentFiles.h"
#include "documents/NewPleading.h"
#include "documents/PleadingJournal.h"
#include "documents/TOleRpContainer.h"
#include "documents/TReport_Form.h"
#include "platform/WordProcessor.h"
#include "ui/GridServices.h"

#include <algorithm>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>

using namespace maktab;
using namespace maktab::test;

// m_home lives for the whole run and serves as the data folder. childHoldsAPleading is declared
// last and skips itself unless the child variable is set.
class TstPleadings : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase();
    void newPleadingClosedAtOnceIsTheTemplate();
    void existingPleadingIsRewrittenWithTheEdit();
    void closingWhileTheEditorRunsWaitsForItsEnd();
    void failedStoreKeepsTheWorkAndOffersACopy();
    void windowShowsItsMode_data();
    void windowShowsItsMode();
    void missingWordProcessorIsToldNotCrashed();
    void caseFolderCopyNeverOverwrites();
    void pleadingIsStoredWhenItsOwnerCloses_data();
    void pleadingIsStoredWhenItsOwnerCloses();
    void editorStillOpenWhenTheOwnerClosesIsOfferedAtTheNextStart();
    void killedRunIsOfferedAtTheNextStart();
    void storeActionStoresAndSaysSo();
    void titleShowsTheOfficeNumber();
    // Run only as the child of killedRunIsOfferedAtTheNextStart.
    void childHoldsAPleading();
};

namespace {
// Carries the database name to the child, and its presence alone is what marks a process as the
// child.
const char kChildDb[] = "MAKTAB_PLEADING_CHILD_DB";
}

// Runs once before the tests. The parent sets the variable and the child skips this step. The
// child is started with systemEnvironment(), which includes that value, so both processes use the
// same data folder.
void TstPleadings::initTestCase()
{
    // The killed child shares the parent's data folder, as a restarted program would.
    if (qEnvironmentVariableIsEmpty(kChildDb))
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
}

// A new pleading is chosen from a template, answered through answerChooser, and closed without
// editing. Report() is 0 because no row exists yet. Close emits stored once and sets tag to 1. It
// creates one row with the typed name, empty status and .doc extension, whose bytes equal the
// template. The working file is removed and no message is shown.
void TstPleadings::newPleadingClosedAtOnceIsTheTemplate()
{
    Office o;
    EditorDouble editor;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    const QByteArray tpl = oleDocument("template body");
    TemplateStore(o.db).add(QStringLiteral("عريضة افتتاحية"), tpl);
    ScriptedPrompter p;
    answerChooser(p, QStringLiteral("عريضة كريم"), QStringLiteral("عريضة افتتاحية"));
    QPointer<TOleRpContainer> w = startNewPleading(o.db, af, nullptr);
    QVERIFY(w);
    QCOMPARE(w->Report(), 0);
    const QString working = w->workingPath();
    QSignalSpy stored(w.data(), &TOleRpContainer::stored);
    QVERIFY(w->close());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(w->tag(), 1);
    const auto rows = DocumentStore(o.db).forCase(af);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().name, QStringLiteral("عريضة كريم"));
    QCOMPARE(rows.first().status, QString());
    QCOMPARE(rows.first().ext, QStringLiteral(".doc"));
    QCOMPARE(sql::scalar(o.db, QStringLiteral("SELECT Ext FROM report")).toString(), QStringLiteral(".doc"));
    QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, rows.first().id), tpl);
    QVERIFY(!QFileInfo::exists(working));
    QVERIFY(p.messages().isEmpty());
}

// An existing .docx pleading gets a .docx working file. The show button runs the editor, and after
// the session's finished signal, close writes the file back as 'before edited' with the extension
// kept.
void TstPleadings::existingPleadingIsRewrittenWithTheEdit()
{
    Office o;
    EditorDouble editor;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    const qint64 id = DocumentStore(o.db).addPleading(af, QStringLiteral("مذكرة"), "before", QStringLiteral(".docx"));
    ScriptedPrompter p;
    QPointer<TOleRpContainer> w = TOleRpContainer::openExisting(o.db, id, nullptr);
    QVERIFY(w);
    QVERIFY(w->workingPath().endsWith(QStringLiteral(".docx")));
    QSignalSpy ended(w->session(), &EditSession::finished);
    w->findChild<QPushButton *>(QStringLiteral("BtnShow"))->click();
    QVERIFY(ended.wait(20000));
    QVERIFY(w->close());
    QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, id), QByteArray("before edited"));
    QCOMPARE(DocumentStore(o.db).row(DocKind::Pleading, id)->ext, QStringLiteral(".docx"));
    QVERIFY(p.messages().isEmpty());
}

// EDITOR_DOUBLE_WAIT is set so the editor is still running when close is tried. Close then refuses
// silently, the state label shows text and the row is unchanged. When finished arrives, the window
// stores the edit itself and sets tag 1.
void TstPleadings::closingWhileTheEditorRunsWaitsForItsEnd()
{
    Office o;
    EditorDouble editor;
    qputenv("EDITOR_DOUBLE_WAIT", "2");
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    const qint64 id = DocumentStore(o.db).addPleading(af, QStringLiteral("مذكرة"), "before");
    ScriptedPrompter p;
    QPointer<TOleRpContainer> w = TOleRpContainer::openExisting(o.db, id, nullptr);
    QSignalSpy ended(w->session(), &EditSession::finished);
    w->findChild<QPushButton *>(QStringLiteral("BtnShow"))->click();
    QVERIFY(!w->close());
    QVERIFY(p.messages().isEmpty());
    QVERIFY(!w->findChild<QLabel *>(QStringLiteral("LabelState"))->text().isEmpty());
    QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, id), QByteArray("before"));
    // Closes itself, stored, once the word processor has ended.
    QVERIFY(ended.wait(20000));
    QCOMPARE(w->tag(), 1);
    QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, id), QByteArray("before edited"));
}

// The name is 40 copies of one letter. After the first failed store, answering no keeps the window
// open with tag 0 and the working file in place. After the second, answering yes and then giving a
// file name copies the work there with .doc appended and lets the window close. The working file
// still exists afterwards, no row was created, and the first prompt is an error.
void TstPleadings::failedStoreKeepsTheWorkAndOffersACopy()
{
    Office o;
    EditorDouble editor;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    ScriptedPrompter p;
    // A name longer than the column: the server refuses the row.
    const QString tooLong(40, QChar(0x0639));
    QPointer<TOleRpContainer> w = TOleRpContainer::openNew(o.db, af, tooLong, oleDocument("work"), nullptr);
    const QString working = w->workingPath();
    p.answerConfirm(false);   // keep the window open to try again
    QVERIFY(!w->close());
    QCOMPARE(w->tag(), 0);
    QVERIFY(QFileInfo::exists(working));
    QTemporaryDir out;
    p.answerConfirm(true);
    p.answerFile(out.filePath(QStringLiteral("نسختي")));
    QVERIFY(w->close());
    QCOMPARE(readWhole(out.filePath(QStringLiteral("نسختي.doc"))), oleDocument("work"));
    QVERIFY(QFileInfo::exists(working));
    QCOMPARE(DocumentStore(o.db).forCase(af).size(), 0);
    QCOMPARE(p.asked().front().kind, QStringLiteral("error"));
}

void TstPleadings::windowShowsItsMode_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("show");
    QTest::addColumn<QString>("replace");
    QTest::newRow("new") << true << QStringLiteral("تحرير ملف جديد") << QStringLiteral("نسخ من ملف");
    QTest::newRow("existing") << false << QStringLiteral("معاينة الوثيقة") << QStringLiteral("استبدال بملف Word");
}

// The show and replace buttons carry different labels for new and existing pleadings. The
// outside-copy and case-folder buttons are enabled, and the autosave box visible, only for an
// existing pleading.
void TstPleadings::windowShowsItsMode()
{
    QFETCH(bool, isNew);
    QFETCH(QString, show);
    QFETCH(QString, replace);
    Office o;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    const qint64 id = DocumentStore(o.db).addPleading(af, QStringLiteral("مذكرة"), "x");
    ScriptedPrompter p;
    std::unique_ptr<TOleRpContainer> w(isNew ? TOleRpContainer::openNew(o.db, af, QStringLiteral("جديدة"), "x", nullptr)
                                             : TOleRpContainer::openExisting(o.db, id, nullptr));
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("BtnShow"))->text(), show);
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("BtnReplace"))->text(), replace);
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("BtnExternalCopy"))->isEnabled(), !isNew);
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("BtnCaseFolder"))->isEnabled(), !isNew);
    QCOMPARE(w->findChild<QCheckBox *>(QStringLiteral("CheckAutoSave"))->isVisible(), !isNew);
}

// A word processor path that does not exist makes the show button report
// WordProcessor::startFailedText, and createEmpty fails as well.
void TstPleadings::missingWordProcessorIsToldNotCrashed()
{
    Office o;
    EditorDouble editor(QStringLiteral("/nonexistent/word-processor"));
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    const qint64 id = DocumentStore(o.db).addPleading(af, QStringLiteral("مذكرة"), "x");
    ScriptedPrompter p;
    std::unique_ptr<TOleRpContainer> w(TOleRpContainer::openExisting(o.db, id, nullptr));
    w->findChild<QPushButton *>(QStringLiteral("BtnShow"))->click();
    QCOMPARE(p.lastMessage(), WordProcessor::startFailedText());
    QVERIFY(!WordProcessor::createEmpty(QDir::temp().filePath(QStringLiteral("x.doc"))));
}

// The first case-folder copy writes the stored bytes and reports the sync message. After the
// stored bytes change, a second copy leaves the file as it was and ends with a different message.
void TstPleadings::caseFolderCopyNeverOverwrites()
{
    Office o;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    const qint64 id = DocumentStore(o.db).addPleading(af, QStringLiteral("مذكرة"), "stored");
    const QString target = caseFolder(o.db, af) + QLatin1Char('/') + pleadingFileName(QStringLiteral("مذكرة"), id);
    ScriptedPrompter p;
    std::unique_ptr<TOleRpContainer> w(TOleRpContainer::openExisting(o.db, id, nullptr));
    w->findChild<QPushButton *>(QStringLiteral("BtnCaseFolder"))->click();
    QCOMPARE(readWhole(target), QByteArray("stored"));
    QCOMPARE(p.lastMessage(), QStringLiteral("تمت عملية مزامنة العرايضة"));
    DocumentStore(o.db).replaceBytes(DocKind::Pleading, id, "newer");
    w->findChild<QPushButton *>(QStringLiteral("BtnCaseFolder"))->click();
    QCOMPARE(readWhole(target), QByteArray("stored"));
    QVERIFY(p.lastMessage() != QStringLiteral("تمت عملية مزامنة العرايضة"));
}

// owner picks the parent and how it goes away: the list dialog rejected, the case browser closed,
// a plain main window with storeAndCloseAll called as at program end, or the parent deleted
// outright.
void TstPleadings::pleadingIsStoredWhenItsOwnerCloses_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("isNew");
    QTest::newRow("pleadings list closed") << "list" << false;
    QTest::newRow("case browser closed") << "browser" << false;
    QTest::newRow("new one, case browser closed") << "browser" << true;
    QTest::newRow("program ended") << "program" << false;
    QTest::newRow("new one, program ended") << "program" << true;
    QTest::newRow("owner destroyed without closing") << "destroyed" << false;
}

// The working file is overwritten as the word processor would leave it, then the owner goes away.
// The pleading must hold the new bytes; a new one becomes a second row, found by its name, and
// leaves the original row untouched. The working file must be gone, nothing may remain unstored in
// the journal for this database, no message may appear, and the window must be destroyed.
void TstPleadings::pleadingIsStoredWhenItsOwnerCloses()
{
    QFETCH(QString, owner);
    QFETCH(bool, isNew);
    Office o;
    EditorDouble editor;
    GridServices grids(o.cfg);
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    const qint64 id = DocumentStore(o.db).addPleading(af, QStringLiteral("مذكرة"), oleDocument("before"));
    ScriptedPrompter p;
    QPointer<QWidget> parent;
    if (owner == QLatin1String("list"))
        parent = new TReport_Form(*o.data);
    else if (owner == QLatin1String("browser"))
        parent = TFSowAffaire::open(*o.data, grids, nullptr);
    else
        parent = new QMainWindow;
    parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(parent));
    QPointer<TOleRpContainer> w = isNew ? TOleRpContainer::openNew(o.db, af, QStringLiteral("جديدة"), oleDocument("t"), parent)
                                        : TOleRpContainer::openExisting(o.db, id, parent);
    QVERIFY(w);
    const QString working = w->workingPath();
    // As the word processor leaves it after the lawyer saved.
    QVERIFY(writeOver(working, oleDocument("after")));

    // The list is a dialog, so it is closed by rejecting it.
    if (owner == QLatin1String("list"))
        static_cast<QDialog *>(parent.data())->reject();
    else if (owner == QLatin1String("browser"))
        parent->close();
    else if (owner == QLatin1String("program"))
        TOleRpContainer::storeAndCloseAll();
    else
        delete parent.data();

    const auto rows = DocumentStore(o.db).forCase(af);
    QCOMPARE(rows.size(), isNew ? 2 : 1);
    qint64 edited = id;
    for (const DocumentRow &r : rows)
        if (r.name == QStringLiteral("جديدة"))
            edited = r.id;
    QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, edited), oleDocument("after"));
    if (isNew)
        QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, id), oleDocument("before"));
    QVERIFY(!QFileInfo::exists(working));
    QVERIFY(PleadingJournal::unstored(PleadingJournal::databaseKey(o.db)).isEmpty());
    QVERIFY(p.messages().isEmpty());
    // Polls while processing events, since the window may be destroyed after this point rather
    // than at once. The final delete handles parents still alive; a parent already deleted leaves
    // the QPointer null, and deleting null does nothing.
    QTRY_VERIFY(w.isNull());
    delete parent.data();
}

// The owner closes while the editor still runs. The window goes away, and once the working file
// ends with 'edited', offerUnstoredPleadings asks, names the pleading in its question and,
// answered yes, stores into the existing row and returns 1. A second call finds nothing, and the
// working file has been removed.
void TstPleadings::editorStillOpenWhenTheOwnerClosesIsOfferedAtTheNextStart()
{
    Office o;
    EditorDouble editor;
    qputenv("EDITOR_DOUBLE_WAIT", "2");
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    const qint64 id = DocumentStore(o.db).addPleading(af, QStringLiteral("مذكرة"), "before");
    ScriptedPrompter p;
    QMainWindow parent;
    parent.show();
    QPointer<TOleRpContainer> w = TOleRpContainer::openExisting(o.db, id, &parent);
    QSignalSpy ended(w->session(), &EditSession::finished);
    w->findChild<QPushButton *>(QStringLiteral("BtnShow"))->click();
    const QString working = w->workingPath();
    parent.close();
    QTRY_VERIFY(w.isNull());
    // Nothing lost while the editor runs on: what it saves later is offered back.
    QVERIFY(QTest::qWaitFor([&] { return readWhole(working).endsWith("edited"); }, 20000));
    p.answerConfirm(true);
    QCOMPARE(offerUnstoredPleadings(o.db, nullptr), 1);
    QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, id), QByteArray("before edited"));
    QVERIFY(p.asked().back().text.contains(QStringLiteral("مذكرة")));
    QCOMPARE(offerUnstoredPleadings(o.db, nullptr), 0);
    QVERIFY(!QFileInfo::exists(working));
}

// Starts this binary as a child with the database name, the pleading key and the offscreen
// platform in its environment. It waits up to a minute for HOLDING on stdout or for the child to
// exit, requires the child still running, and then kills it so neither of its windows stored. The
// next offer, answered no twice, stores nothing after two questions. Answered yes twice, it stores
// both: the old row rewritten and a new row created.
void TstPleadings::killedRunIsOfferedAtTheNextStart()
{
    Office o;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    const qint64 id = DocumentStore(o.db).addPleading(af, QStringLiteral("مذكرة"), oleDocument("before"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildDb), o.params.database);
    env.insert(QStringLiteral("MAKTAB_PLEADING_CHILD_ID"), QString::number(id));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // Naming the slot as the argument makes QtTest run only that function in the child, along with
    // initTestCase.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childHoldsAPleading")});
    QVERIFY(child.waitForStarted());
    QByteArray out;
    QVERIFY(QTest::qWaitFor([&] {
        out += child.readAllStandardOutput();
        return out.contains("HOLDING") || child.state() == QProcess::NotRunning;
    }, 60000));
    QCOMPARE(child.state(), QProcess::Running);
    child.kill();
    QVERIFY(child.waitForFinished(20000));

    // The next start, on the same data folder.
    ScriptedPrompter p;
    p.answerConfirm(false);   // not now: offered again
    p.answerConfirm(false);
    QCOMPARE(offerUnstoredPleadings(o.db, nullptr), 0);
    QCOMPARE(p.asked().size(), size_t(2));
    p.answerConfirm(true);
    p.answerConfirm(true);
    QCOMPARE(offerUnstoredPleadings(o.db, nullptr), 2);
    const auto rows = DocumentStore(o.db).forCase(af);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, id), oleDocument("typed in the old one"));
    // Both rows may carry the same second; find the new one by its name.
    const auto fresh = std::find_if(rows.begin(), rows.end(),
                                    [](const auto &r) { return r.name == QStringLiteral("عريضة كريم"); });
    QVERIFY(fresh != rows.end());
    QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, fresh->id), oleDocument("typed in the new one"));
    QCOMPARE(offerUnstoredPleadings(o.db, nullptr), 0);
}

// Opens its own connection to the parent's database and opens the existing pleading and a new one.
// It writes typed text into both working files, announces HOLDING, and then waits far longer than
// the parent's wait, so it is killed with both windows open.
void TstPleadings::childHoldsAPleading()
{
    if (qEnvironmentVariableIsEmpty(kChildDb))
        QSKIP("run by killedRunIsOfferedAtTheNextStart");
    DbParams params = serverParams();
    params.database = qEnvironmentVariable(kChildDb);
    QSqlDatabase db = openConnection(params, QStringLiteral("child"));
    const qint64 id = qEnvironmentVariable("MAKTAB_PLEADING_CHILD_ID").toLongLong();
    const qint64 af = DocumentStore(db).row(DocKind::Pleading, id)->caseId;
    ScriptedPrompter p;
    auto *old = TOleRpContainer::openExisting(db, id, nullptr);
    auto *fresh = TOleRpContainer::openNew(db, af, QStringLiteral("عريضة كريم"), oleDocument("t"), nullptr);
    QVERIFY(old && fresh);
    QVERIFY(writeOver(old->workingPath(), oleDocument("typed in the old one")));
    QVERIFY(writeOver(fresh->workingPath(), oleDocument("typed in the new one")));
    // Flushed at once because stdout to a pipe is buffered, and the parent needs the line before
    // its wait runs out.
    fputs("HOLDING\n", stdout);
    fflush(stdout);
    QTest::qWait(600000);
}

// Store on a new window creates the row, Report() becomes its key, and the state label starts with
// the stored text. A second store after the working file changes rewrites that same row, adding no
// second row, and the window stays open with no message.
void TstPleadings::storeActionStoresAndSaysSo()
{
    Office o;
    EditorDouble editor;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    ScriptedPrompter p;
    std::unique_ptr<TOleRpContainer> w(TOleRpContainer::openNew(o.db, af, QStringLiteral("جديدة"), oleDocument("t"), nullptr));
    auto *store = w->findChild<QPushButton *>(QStringLiteral("BtnStore"));
    auto *state = w->findChild<QLabel *>(QStringLiteral("LabelState"));
    QVERIFY(store && state);
    QVERIFY(state->text().isEmpty());
    store->click();
    QVERIFY(w->Report() > 0);
    QVERIFY(state->text().startsWith(QStringLiteral("تم حفظ العريضة")));
    QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, w->Report()), oleDocument("t"));
    // A second store rewrites the same row; the window stays open.
    QVERIFY(writeOver(w->workingPath(), oleDocument("more")));
    store->click();
    QCOMPARE(DocumentStore(o.db).forCase(af).size(), 1);
    QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, w->Report()), oleDocument("more"));
    QVERIFY(w->isVisible());
    QVERIFY(p.messages().isEmpty());
}

// The title must show af_Anne and af_Num joined by '/', not the case's database key. The store
// click before the screenshot puts the state text into the picture.
void TstPleadings::titleShowsTheOfficeNumber()
{
    Office o;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    const QString number = sql::scalar(o.db, QStringLiteral("SELECT CONCAT(af_Anne, '/', af_Num) FROM affaire WHERE af_Id = ?"), {af}).toString();
    ScriptedPrompter p;
    std::unique_ptr<TOleRpContainer> w(TOleRpContainer::openNew(o.db, af, QStringLiteral("جديدة"), "x", nullptr));
    QCOMPARE(w->windowTitle(), QStringLiteral("رقم القضية: ") + number);
    QVERIFY(!w->windowTitle().contains(QString::number(af)));
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->findChild<QPushButton *>(QStringLiteral("BtnStore"))->click();
    test::screenshot(w.get(), QStringLiteral("pleading-window"));
}

// Same entry point as the list tests. It also lets the child process run a single named slot.
QTEST_MAIN(TstPleadings)
#include "tst_pleadings.moc"
