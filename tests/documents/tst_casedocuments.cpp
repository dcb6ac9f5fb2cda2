/*
 * Tests the case documents panel, the case documents window, the template chooser and the template
 * operations against an Office fixture. CaseWithDocuments seeds a case with one ".docx" pleading
 * and one ".pdf" attachment and shows it in a panel; select moves the list's current cell to the
 * first row of the wanted kind. initTestCase points XDG_DATA_HOME at a temporary directory and
 * replaces the document opener with one that only records paths, so previews launch nothing.
 * ScriptedPrompter supplies file paths, confirmations and dialog answers in the order the code
 * asks for them. The checks then read DocumentStore, TemplateStore or the tables directly.
 */
#include "DocumentsFixture.h"
#include "documents/CaseDocumentsPanel.h"
#include "documents/DocumentFiles.h"
#include "documents/DocumentUi.h"
#include "documents/TCHOIX_TEMPLATE.h"
#include "documents/TReportAffaire.h"
#include "documents/TemplateOps.h"

#include <QAction>
#include <QFileInfo>
#include <QTableWidget>

using namespace maktab;
using namespace maktab::test;

namespace {

struct CaseWithDocuments {
    Office o;
    // Members are initialised in declaration order: af needs o, both documents need af and the
    // panel needs o.db, so reordering these fields would use them before they are set.
    qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    qint64 pleading = DocumentStore(o.db).addPleading(af, QStringLiteral("عريضة"), "stored", QStringLiteral(".docx"));
    qint64 attachment = DocumentStore(o.db).addAttachment(af, QStringLiteral("محضر"), "pdf", QStringLiteral(".pdf"));
    CaseDocumentsPanel panel{o.db, CaseDocumentsPanel::Place::DetailsWindow};

    CaseWithDocuments() { panel.setCase(af); }
    // Walks the rows, making each current in turn, and stops at the first whose current document
    // has the wanted kind; otherwise the failure is recorded.
    void select(DocKind kind)
    {
        for (int r = 0; r < panel.list()->rowCount(); ++r) {
            panel.list()->setCurrentCell(r, 0);
            if (panel.current() && panel.current()->kind == kind)
                return;
        }
        QFAIL("no document of that kind listed");
    }
    // The path where writeToFolder puts the pleading: the case's folder plus the file name built
    // from the pleading's name and id.
    QString folderFile() const
    {
        return caseFolder(o.db, af) + QLatin1Char('/') + pleadingFileName(QStringLiteral("عريضة"), pleading);
    }
};

} // namespace

class TstCaseDocuments : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // Every path handed to the opener during the run; tests clear it before checking.
    QStringList m_opened;

private slots:
    void initTestCase();
    void exportNames_data();
    void exportNames();
    void replaceKeepsExt();
    void folderWriteAsksBeforeOverwriting();
    void folderPleadingIsTakenBack();
    void deleteAndSendMarkTheRow();
    void attachmentPreviewOpensItsType();
    void copiedInFileJoinsTheCase();
    void documentsWindowListsTheCase();
    void chooserListsOnlyKindZero();
    void chooserRefusesANameTooLongAndKeepsIt();
    void renameAndReplaceKeepTheKey();
    void deletedTemplateStaysAsRow();
};

void TstCaseDocuments::initTestCase()
{
    // Anything the code keeps under the user's data directory lands in this temporary directory,
    // which is removed at the end of the run.
    qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
    // Records the path and reports success, as if the file had been opened.
    docui::setOpener([this](const QString &path) {
        m_opened << path;
        return true;
    });
}

// Whether or not the user types the extension, the written file carries the document's own
// extension exactly once: "x" and "x.docx" both give "x.docx".
void TstCaseDocuments::exportNames_data()
{
    QTest::addColumn<bool>("pleading");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("pleading bare") << true << QStringLiteral("x") << QStringLiteral("x.docx");
    QTest::newRow("pleading typed with its type") << true << QStringLiteral("x.docx") << QStringLiteral("x.docx");
    QTest::newRow("attachment bare") << false << QStringLiteral("y") << QStringLiteral("y.pdf");
    QTest::newRow("attachment typed with its type") << false << QStringLiteral("y.pdf") << QStringLiteral("y.pdf");
}

void TstCaseDocuments::exportNames()
{
    QFETCH(bool, pleading);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    CaseWithDocuments c;
    c.select(pleading ? DocKind::Pleading : DocKind::Attachment);
    QTemporaryDir out;
    ScriptedPrompter p;
    p.answerFile(out.filePath(typed));
    c.panel.exportDocument();
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
    // The exported file holds the stored bytes unchanged.
    QCOMPARE(readWhole(out.filePath(written)), pleading ? QByteArray("stored") : QByteArray("pdf"));
}

void TstCaseDocuments::replaceKeepsExt()
{
    CaseWithDocuments c;
    c.select(DocKind::Pleading);
    QTemporaryDir in;
    // The replacement file ends in ".doc", yet the stored extension must stay ".docx": only the
    // bytes are replaced.
    QVERIFY(writeOver(in.filePath(QStringLiteral("new.doc")), "replacement"));
    ScriptedPrompter p;
    p.answerFile(in.filePath(QStringLiteral("new.doc")));
    p.answerConfirm(true);
    c.panel.replaceByFile();
    QCOMPARE(p.lastMessage(), QStringLiteral("تم الاستبدال"));
    QCOMPARE(DocumentStore(c.o.db).bytes(DocKind::Pleading, c.pleading), QByteArray("replacement"));
    QCOMPARE(DocumentStore(c.o.db).row(DocKind::Pleading, c.pleading)->ext, QStringLiteral(".docx"));
}

void TstCaseDocuments::folderWriteAsksBeforeOverwriting()
{
    CaseWithDocuments c;
    c.select(DocKind::Pleading);
    // A file already in the folder. A declined confirmation leaves it untouched; an accepted one
    // overwrites it with the stored bytes.
    QVERIFY(writeOver(c.folderFile(), "lawyer's own copy"));
    ScriptedPrompter p;
    p.answerConfirm(false);
    c.panel.writeToFolder();
    QCOMPARE(readWhole(c.folderFile()), QByteArray("lawyer's own copy"));
    p.answerConfirm(true);
    c.panel.writeToFolder();
    QCOMPARE(readWhole(c.folderFile()), QByteArray("stored"));
    QCOMPARE(p.lastMessage(), QStringLiteral("تمت عملية مزامنة العرايضة"));
}

void TstCaseDocuments::folderPleadingIsTakenBack()
{
    CaseWithDocuments c;
    c.select(DocKind::Pleading);
    ScriptedPrompter p;
    p.answerConfirm(true);
    // With no file in the folder, taking the pleading back leaves the stored bytes as they were.
    c.panel.takeFolderPleading();   // nothing in the folder yet
    QCOMPARE(DocumentStore(c.o.db).bytes(DocKind::Pleading, c.pleading), QByteArray("stored"));
    QVERIFY(writeOver(c.folderFile(), "edited in the folder"));
    p.answerConfirm(true);
    c.panel.takeFolderPleading();
    QCOMPARE(p.lastMessage(), QStringLiteral("تمت عملية مزامنة العرايضة"));
    QCOMPARE(DocumentStore(c.o.db).bytes(DocKind::Pleading, c.pleading), QByteArray("edited in the folder"));
}

void TstCaseDocuments::deleteAndSendMarkTheRow()
{
    CaseWithDocuments c;
    ScriptedPrompter p;
    c.select(DocKind::Attachment);
    p.answerConfirm(true);
    // Sending sets the row's status to "sent"; QTRY polls until the list shows the sent label.
    c.panel.findChild<QAction *>(QStringLiteral("ActSend"))->trigger();
    QCOMPARE(DocumentStore(c.o.db).row(DocKind::Attachment, c.attachment)->status, QStringLiteral("sent"));
    QTRY_VERIFY(!c.panel.list()->findItems(QStringLiteral("أرسلت"), Qt::MatchExactly).isEmpty());
    c.select(DocKind::Pleading);
    p.answerConfirm(false);
    c.panel.deleteDocument();
    // A declined deletion keeps both documents.
    QCOMPARE(DocumentStore(c.o.db).forCase(c.af).size(), 2);
    p.answerConfirm(true);
    c.panel.deleteDocument();
    QTRY_COMPARE(c.panel.list()->rowCount(), 1);
    // Deletion is soft: the row leaves the list but stays in the table with deleted set to 1.
    QCOMPARE(sql::scalar(c.o.db, QStringLiteral("SELECT deleted FROM report WHERE an_id = ?"), {c.pleading}).toInt(), 1);
}

void TstCaseDocuments::attachmentPreviewOpensItsType()
{
    CaseWithDocuments c;
    c.select(DocKind::Attachment);
    m_opened.clear();
    // Preview writes the attachment to a file with its own extension and hands that path to the
    // opener, which recorded it.
    c.panel.preview();
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_opened.first().endsWith(QStringLiteral(".pdf")));
    QCOMPARE(readWhole(m_opened.first()), QByteArray("pdf"));
}

void TstCaseDocuments::copiedInFileJoinsTheCase()
{
    CaseWithDocuments c;
    // By the assertion below, the editing step that answerEditing sets up leaves " edited" after
    // the bytes, and the source file on disk stays as it was.
    EditorDouble editor;
    QTemporaryDir in;
    QVERIFY(writeOver(in.filePath(QStringLiteral("brief.docx")), "from disk"));
    ScriptedPrompter p;
    p.answerDialog([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EditName"))->setText(QStringLiteral("مذكرة جوابية"));
        return int(QDialog::Accepted);
    });
    p.answerFile(in.filePath(QStringLiteral("brief.docx")));
    answerEditing(p);
    c.panel.copyIn();
    const auto rows = DocumentStore(c.o.db).forCase(c.af);
    // Three rows: the two seeded documents and the one copied in.
    QCOMPARE(rows.size(), 3);
    const auto added = std::find_if(rows.begin(), rows.end(),
                                    [](const DocumentRow &r) { return r.name == QStringLiteral("مذكرة جوابية"); });
    QVERIFY(added != rows.end());
    QCOMPARE(added->ext, QStringLiteral(".docx"));
    QCOMPARE(DocumentStore(c.o.db).bytes(DocKind::Pleading, added->id), QByteArray("from disk edited"));
    QCOMPARE(readWhole(in.filePath(QStringLiteral("brief.docx"))), QByteArray("from disk"));
}

void TstCaseDocuments::documentsWindowListsTheCase()
{
    CaseWithDocuments c;
    TReportAffaire w(c.o.db, c.af);
    QCOMPARE(w.windowTitle(), QStringLiteral("وثائق القضية"));
    auto *list = w.findChild<QTableWidget *>(QStringLiteral("GridDocuments"));
    // The window lists both seeded documents, offers preview but no send action, and picks up a
    // pleading stored elsewhere without being reopened.
    QCOMPARE(list->rowCount(), 2);
    QVERIFY(w.findChild<QPushButton *>(QStringLiteral("BtnPreview")));
    QVERIFY(!w.findChild<QAction *>(QStringLiteral("ActSend")));
    // A pleading saved anywhere shows here.
    DocumentStore(c.o.db).addPleading(c.af, QStringLiteral("جديدة"), "x");
    QTRY_COMPARE(list->rowCount(), 3);
}

void TstCaseDocuments::chooserListsOnlyKindZero()
{
    Office o;
    TemplateStore(o.db).add(QStringLiteral("عريضة"), oleDocument("a"));
    // A template of type 1 inserted directly; the chooser lists only type 0, so only the first one
    // shows.
    sql::exec(o.db, QStringLiteral("INSERT INTO formular (fo_nom, fo_path, fo_type, fo_file) VALUES ('قديم', '', 1, 'b')"));
    TCHOIX_TEMPLATE w(o.db);
    auto *list = w.findChild<QTreeWidget *>(QStringLiteral("ListTemplates"));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("عريضة"));
    // Choosing without a name keeps the chooser open.
    ScriptedPrompter p;
    list->setCurrentItem(list->topLevelItem(0));
    w.show();
    // No document name has been typed, so choosing keeps the chooser open and not accepted.
    w.findChild<QPushButton *>(QStringLiteral("BtnChoose"))->click();
    QVERIFY(w.isVisible());
    QVERIFY(w.result() != QDialog::Accepted);
}

void TstCaseDocuments::chooserRefusesANameTooLongAndKeepsIt()
{
    Office o;
    const QString longName = QStringLiteral("عريضة افتتاحية - كريم بن");   // a template name of 24, a document name of at most 20
    TemplateStore(o.db).add(longName, oleDocument("a"));
    TCHOIX_TEMPLATE w(o.db);
    w.show();
    auto *list = w.findChild<QTreeWidget *>(QStringLiteral("ListTemplates"));
    auto *name = w.findChild<QLineEdit *>(QStringLiteral("EditDocumentName"));
    list->setCurrentItem(list->topLevelItem(0));
    // Clicking the template fills the name field with its full name.
    emit list->itemClicked(list->topLevelItem(0), 0);
    // Taken whole, never cut to the column's length.
    QCOMPARE(name->text(), longName);
    ScriptedPrompter p;
    w.findChild<QPushButton *>(QStringLiteral("BtnChoose"))->click();
    QVERIFY(w.isVisible());
    QVERIFY(w.result() != QDialog::Accepted);
    // Exactly one message, naming the limit of 20 characters.
    QCOMPARE(p.asked().size(), size_t(1));
    QVERIFY(p.lastMessage().contains(QStringLiteral("20")));
    QCOMPARE(name->text(), longName);
    // Shortened by the lawyer, it is taken.
    name->setText(QStringLiteral("عريضة افتتاحية - كريم"));
    name->setText(name->text().left(20));
    w.findChild<QPushButton *>(QStringLiteral("BtnChoose"))->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

void TstCaseDocuments::renameAndReplaceKeepTheKey()
{
    Office o;
    EditorDouble editor;
    const qint64 id = TemplateStore(o.db).add(QStringLiteral("عريضة"), oleDocument("a"));
    ScriptedPrompter p;
    p.answerDialog([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EditNewName"))->setText(QStringLiteral("عريضة افتتاحية"));
        return int(QDialog::Accepted);
    });
    // Renaming asks for the new name through a dialog and keeps the template's id.
    QVERIFY(TemplateOps::rename(nullptr, o.db, id));
    QTemporaryDir in;
    QVERIFY(writeOver(in.filePath(QStringLiteral("model.docx")), "new model"));
    p.answerFile(in.filePath(QStringLiteral("model.docx")));
    answerEditing(p);
    // Replacing passes the new file through editing, so the stored bytes end in " edited" while
    // the file on disk keeps its own bytes.
    QVERIFY(TemplateOps::replace(nullptr, o.db, id));
    const auto rows = TemplateStore(o.db).list(0);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().id, id);
    QCOMPARE(rows.first().name, QStringLiteral("عريضة افتتاحية"));
    QCOMPARE(TemplateStore(o.db).bytes(id), QByteArray("new model edited"));
    QCOMPARE(readWhole(in.filePath(QStringLiteral("model.docx"))), QByteArray("new model"));
}

void TstCaseDocuments::deletedTemplateStaysAsRow()
{
    Office o;
    const qint64 id = TemplateStore(o.db).add(QStringLiteral("عريضة"), oleDocument("a"));
    ScriptedPrompter p;
    p.answerConfirm(false);
    // A declined confirmation returns false and removes nothing; the accepted one hides the
    // template from the list but keeps its row with deleted set to 1.
    QVERIFY(!TemplateOps::remove(nullptr, o.db, id));
    p.answerConfirm(true);
    QVERIFY(TemplateOps::remove(nullptr, o.db, id));
    QCOMPARE(p.asked().back().text, QStringLiteral("هل تريد حذف النموذج"));
    QVERIFY(TemplateStore(o.db).list(0).isEmpty());
    QCOMPARE(sql::scalar(o.db, QStringLiteral("SELECT deleted FROM formular WHERE fo_id = ?"), {id}).toInt(), 1);
}

QTEST_MAIN(TstCaseDocuments)
#include "tst_casedocuments.moc"
