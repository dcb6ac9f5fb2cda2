#include "DocumentsFixture.h"
#include "documents/DocumentFiles.h"
#include "documents/NewPleading.h"
#include "documents/TOleRpContainer.h"
#include "platform/WordProcessor.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>

using namespace maktab;
using namespace maktab::test;

class TstPleadings : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase();
    void newPleadingClosedAtOnceIsTheTemplate();
    void existingPleadingIsRewrittenWithTheEdit();
    void closingWhileTheEditorRunsIsRefused();
    void failedStoreKeepsTheWorkAndOffersACopy();
    void windowShowsItsMode_data();
    void windowShowsItsMode();
    void missingWordProcessorIsToldNotCrashed();
    void caseFolderCopyNeverOverwrites();
};

void TstPleadings::initTestCase()
{
    qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
}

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

void TstPleadings::closingWhileTheEditorRunsIsRefused()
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
    QCOMPARE(p.messages().size(), 1);
    QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, id), QByteArray("before"));
    QVERIFY(ended.wait(20000));
    QVERIFY(w->close());
    QCOMPARE(DocumentStore(o.db).bytes(DocKind::Pleading, id), QByteArray("before edited"));
}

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
    QCOMPARE(w->windowTitle(), QStringLiteral("رقم القضية:") + QString::number(af));
}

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

QTEST_MAIN(TstPleadings)
#include "tst_pleadings.moc"
