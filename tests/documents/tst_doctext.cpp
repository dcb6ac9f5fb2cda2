/*
 * Tests the reading and search of text inside documents. It covers Arabic and French term
 * matching, which cases each user sees, re-reading after the bytes change, the background
 * DocTextService and its office lock, repair and backup of the text tables, OCR and PDF
 * extraction, and the search boxes of two windows. The document helper stores a .txt attachment
 * together with a text row keyed by the SHA-1 hex digest of its bytes. Store refuses a digest that
 * no longer matches the stored bytes, which is how a stale reading is kept out. The query table's
 * office is built on its first data row and kept until cleanupTestCase, so every row searches the
 * same six documents.
 */
#include "DocumentsFixture.h"
#include "admin/BackupService.h"
#include "cases/OfficeFixture.h"
#include "db/OfficeRepair.h"
#include "documents/DocSearchBox.h"
#include "documents/DocTerms.h"
#include "documents/DocTextService.h"
#include "documents/DocTextStore.h"
#include "documents/DocumentStore.h"
#include "documents/TextExtractor.h"
#include "documents/TReportAffaire.h"
#include "documents/TReport_Form.h"
#include "support/Screenshot.h"

#include <QCryptographicHash>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace maktab;

// The text inside documents: read in the background, kept beside them, found
// by the words a lawyer types however they are written.
class TstDocText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void arabicQueries_data();
    void arabicQueries();
    void othersSecretCasesNeverShow();
    void newBytesAreReadAgain();
    void backgroundPassReadsAndSurvivesStop();
    void repairAndBackupCarryIt();
    void ocrFindsWordsOfAnArabicPage();
    void pdfTextAndScannedPdf();
    void searchFieldOfThePleadingsList();
    void cleanupTestCase();

private:
    // Stores `text` as a .txt attachment of `caseId` and its text row, as a pass would.
    qint64 document(test::Office &o, qint64 caseId, const QString &name, const QString &text);
    // The office of the query table, made once for its rows.
    std::unique_ptr<test::Office> m_queries;
    // The case of that office, holding every document of kDocs.
    qint64 m_queriesCase = 0;
};

namespace {

// Each entry is a document name and its text; the names are what the rows of arabicQueries_data
// list as found.
const char *kDocs[][2] = {
    {"hearing", "قررت المحكمة تأجيل الجلسة الى موعد لاحق بطلب من الدفاع."},
    {"appeal", "وبالاستئناف المرفوع من المستأنفة ضد الحكم الصادر عن المجلس."},
    {"lawyers", "حضر المحامون عن الطرفين والموكلين في القضايا التجارية."},
    {"contract", "عقد بيع سيارة بين الطرفين وفق الشروط المتفق عليها"},
    {"french", "Le tribunal a rendu son jugement dans l'affaire de la société."},
    {"agent", "حضر وكيل الشركة وقدم مذكرة جوابية"},
};

} // namespace

qint64 TstDocText::document(test::Office &o, qint64 caseId, const QString &name, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const qint64 id = DocumentStore(o.db).addAttachment(caseId, name, bytes, QStringLiteral(".txt"));
    ExtractedText t;
    t.state = ExtractedText::State::Text;
    t.text = text;
    t.pages = 1;
    // The digest is the SHA-1 hex of exactly the bytes stored, so store accepts this text for that
    // document.
    DocTextStore(o.db).store(DocKind::Attachment, id, QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(), t);
    return id;
}

void TstDocText::initTestCase() {}

// Released once at the end of the run rather than after each data row.
void TstDocText::cleanupTestCase() { m_queries.reset(); }

void TstDocText::arabicQueries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");   // names of the documents found, any order
    QTest::newRow("typed with hamza, written without") << QStringLiteral("إلى") << QStringList{"hearing"};
    QTest::newRow("typed without hamza, written with") << QStringLiteral("المستانفة") << QStringList{"appeal"};
    QTest::newRow("article, hamza on yeh") << QStringLiteral("الاستئناف") << QStringList{"appeal"};
    QTest::newRow("singular finds the feminine plural") << QStringLiteral("جلسات") << QStringList{"hearing"};
    QTest::newRow("plural finds the singular") << QStringLiteral("الجلسة") << QStringList{"hearing"};
    QTest::newRow("sound masculine plural, other case") << QStringLiteral("محامين") << QStringList{"lawyers"};
    QTest::newRow("plural in yeen finds plural in oon") << QStringLiteral("الموكلون") << QStringList{"lawyers"};
    QTest::newRow("prefix waw and article") << QStringLiteral("والمحكمة") << QStringList{"hearing"};
    QTest::newRow("bare word finds prefixed waw-ba-al") << QStringLiteral("استئناف") << QStringList{"appeal"};
    QTest::newRow("prefix ba with article") << QStringLiteral("بالحكم") << QStringList{"appeal"};
    QTest::newRow("teh marbuta typed as heh") << QStringLiteral("سياره") << QStringList{"contract"};
    QTest::newRow("two words, both needed") << QStringLiteral("عقد سيارة") << QStringList{"contract"};
    // Every typed word must match: one word missing from the only document that holds the other
    // gives no result.
    QTest::newRow("two words, one absent") << QStringLiteral("عقد المحكمة") << QStringList{};
    QTest::newRow("a longer word is not its root") << QStringLiteral("المحكمة") << QStringList{"hearing"};
    QTest::newRow("a word no document holds") << QStringLiteral("الطلاق") << QStringList{};
    QTest::newRow("root letters of another word") << QStringLiteral("حكم") << QStringList{"appeal"};
    QTest::newRow("waw of the word itself") << QStringLiteral("الوكيل") << QStringList{"agent"};
    QTest::newRow("waw of the word, bare") << QStringLiteral("وكيل") << QStringList{"agent"};
    // A broken plural has other letters than its singular, so it finds nothing.
    QTest::newRow("broken plural is another word") << QStringLiteral("المحاكم") << QStringList{};
    QTest::newRow("French, plural and accent") << QStringLiteral("jugements societe") << QStringList{"french"};
    QTest::newRow("French stopword-like short word") << QStringLiteral("la") << QStringList{"french"};
    // Punctuation alone gives no terms and so no result.
    QTest::newRow("punctuation only") << QStringLiteral("\"+*-") << QStringList{};
    // The plus and minus signs are not operators: the minus word does not exclude the hearing
    // document, which holds both words.
    QTest::newRow("boolean operators typed stay words") << QStringLiteral("+المحكمة -الجلسة") << QStringList{"hearing"};
}

void TstDocText::arabicQueries()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    // Built on the first data row and reused by the rows after it.
    if (!m_queries) {
        m_queries = std::make_unique<test::Office>();
        m_queriesCase = m_queries->caseOf(m_queries->client(QStringLiteral("بن علي")), QStringLiteral("نزاع تجاري"));
        for (const auto &d : kDocs)
            document(*m_queries, m_queriesCase, QString::fromUtf8(d[0]), QString::fromUtf8(d[1]));
    }
    test::Office *office = m_queries.get();
    QStringList got;
    // The second argument is the searching user; every row searches as user "1".
    for (const TextMatch &m : DocTextStore(office->db).search(query, QStringLiteral("1")))
        got << m.name;
    got.sort();
    found.sort();
    QCOMPARE(got, found);
    // The sentence shown holds the words found, marked.
    for (const TextMatch &m : DocTextStore(office->db).search(query, QStringLiteral("1")))
        QVERIFY2(!m.snippet.marks.isEmpty(), qPrintable(m.snippet.text));
}

// Another lawyer's secret case, a deleted document and another case (in the
// case window) never show; the owner finds his own secret case.
void TstDocText::othersSecretCasesNeverShow()
{
    test::Office o;
    const qint64 cl = o.client(QStringLiteral("موكل"));
    // By the expectations below, user "1" sees mine and user "2" sees theirs, and the third case
    // is visible to both.
    const qint64 mine = o.caseOf(cl, QStringLiteral("قضية"), 2, 1, true);
    const qint64 theirs = o.caseOf(cl, QStringLiteral("قضية"), 2, 2, true);
    const qint64 open = o.caseOf(cl, QStringLiteral("قضية"), 2, 2, false);
    document(o, mine, QStringLiteral("mine"), QStringLiteral("مذكرة دفاع سرية"));
    document(o, theirs, QStringLiteral("theirs"), QStringLiteral("مذكرة دفاع سرية"));
    document(o, open, QStringLiteral("open"), QStringLiteral("مذكرة دفاع سرية"));
    const qint64 gone = document(o, open, QStringLiteral("gone"), QStringLiteral("مذكرة دفاع سرية"));
    // A deleted document never shows, even though its text row stays.
    DocumentStore(o.db).markDeleted(DocKind::Attachment, gone);
    auto names = [&](const QString &user, std::optional<qint64> caseId) {
        QStringList n;
        for (const TextMatch &m : DocTextStore(o.db).search(QStringLiteral("مذكرات الدفاع"), user, caseId))
            n << m.name;
        n.sort();
        return n;
    };
    QCOMPARE(names(QStringLiteral("1"), std::nullopt), (QStringList{"mine", "open"}));
    QCOMPARE(names(QStringLiteral("2"), std::nullopt), (QStringList{"open", "theirs"}));
    // Limiting the search to another lawyer's secret case gives nothing, even though that case
    // holds a match.
    QCOMPARE(names(QStringLiteral("1"), theirs), QStringList());
    QCOMPARE(names(QStringLiteral("1"), open), QStringList{"open"});
}

// New bytes, however written (synchronisation's writes pass no stamp trigger),
// remove the old text; a text read from the old bytes is not stored over them.
void TstDocText::newBytesAreReadAgain()
{
    test::Office o;
    const qint64 c = o.caseOf(o.client(QStringLiteral("موكل")), QStringLiteral("قضية"));
    const qint64 id = document(o, c, QStringLiteral("d"), QStringLiteral("نص قديم عن الشركة"));
    QCOMPARE(DocTextStore(o.db).pending(10).size(), 0);
    // The bytes are replaced with the session variable set, so the old text must be removed
    // without triggers that look at it; the search after shows it was.
    sql::execPlain(o.db, QStringLiteral("SET @disable_triggers = 1"));
    sql::exec(o.db, QStringLiteral("UPDATE annexe SET Bfile = ? WHERE an_id = ?"), {QStringLiteral("نص جديد عن العقد").toUtf8(), id});
    sql::execPlain(o.db, QStringLiteral("SET @disable_triggers = NULL"));
    QCOMPARE(DocTextStore(o.db).search(QStringLiteral("الشركة"), QStringLiteral("1")).size(), 0);
    // The document is listed for reading again.
    const QList<PendingText> todo = DocTextStore(o.db).pending(10);
    QCOMPARE(todo.size(), 1);
    QCOMPARE(todo.first().id, id);
    // Read from the old bytes: refused.
    ExtractedText stale;
    stale.state = ExtractedText::State::Text;
    stale.text = QStringLiteral("نص قديم عن الشركة");
    // The digest of the old bytes no longer matches the stored ones, so store refuses it.
    const QByteArray oldDigest = QCryptographicHash::hash(stale.text.toUtf8(), QCryptographicHash::Sha1).toHex();
    QVERIFY(!DocTextStore(o.db).store(DocKind::Attachment, id, oldDigest, stale));
    // Marking the document sent leaves its text.
    QByteArray digest;
    // bytes returns the current content and fills digest with its hash, and a text stored with
    // that digest is accepted.
    const auto bytes = DocTextStore(o.db).bytes(DocKind::Attachment, id, &digest);
    QVERIFY(bytes);
    QVERIFY(DocTextStore(o.db).store(DocKind::Attachment, id, digest, TextExtractor().extract(*bytes, QStringLiteral(".txt"))));
    DocumentStore(o.db).markSent(DocKind::Attachment, id);
    QCOMPARE(DocTextStore(o.db).search(QStringLiteral("العقد"), QStringLiteral("1")).size(), 1);
}

// The background pass reads every document left without text, with its own
// connection; stopped mid-reading (the program closing) it stores nothing for
// that document, which the next pass reads. The documents are never changed.
void TstDocText::backgroundPassReadsAndSurvivesStop()
{
    test::Office o;
    const qint64 c = o.caseOf(o.client(QStringLiteral("موكل")), QStringLiteral("قضية"));
    // A word processor that takes its time over the conversion.
    QTemporaryDir bin;
    const QString slow = bin.filePath(QStringLiteral("slow-writer.sh"));
    {
        QFile f(slow);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script sleeps for SLOW_WRITER_WAIT seconds when that variable is set, then runs the
        // editor double with the same arguments. The macro is a string literal joined into the
        // script text.
        f.write("#!/bin/sh\n[ -n \"$SLOW_WRITER_WAIT\" ] && sleep \"$SLOW_WRITER_WAIT\"\nexec \"" MAKTAB_EDITOR_DOUBLE "\" \"$@\"\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    test::EditorDouble editor(slow);
    const QByteArray pleading = QStringLiteral("عريضة افتتاحية امام المحكمة الادارية").toUtf8();
    const qint64 p = DocumentStore(o.db).addPleading(c, QStringLiteral("عريضة"), pleading, QStringLiteral(".doc"));
    const qint64 a = DocumentStore(o.db).addAttachment(c, QStringLiteral("نص"), QStringLiteral("محضر تبليغ").toUtf8(), QStringLiteral(".txt"));
    // The pleading's SHA-1 as the server computes it, compared at the end to show no pass changed
    // the bytes.
    const QByteArray before = sql::scalar(o.db, QStringLiteral("SELECT SHA1(Bfile) FROM report WHERE an_id = ?"), {p}).toByteArray();

    // A 30-second conversion while the service is destroyed 2.5 seconds in: ending within 10
    // seconds shows the service did not wait for it.
    qputenv("SLOW_WRITER_WAIT", "30");
    QElapsedTimer closing;
    {
        DocTextService service(o.params);
        service.wake();
        // The pleading's conversion is under way when the program closes.
        QTest::qWait(2500);
        closing.start();
    }   // the service stops the conversion and ends, without waiting for it
    QVERIFY2(closing.elapsed() < 10000, qPrintable(QString::number(closing.elapsed())));
    qunsetenv("SLOW_WRITER_WAIT");
    // The interrupted pass stored no row for the pleading.
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM doc_text WHERE d_kind = 1")).toInt(), 0);

    // Another workstation reading holds the office's lock: this one waits.
    QSqlDatabase other = test::openConnection(o.params, QStringLiteral("other"));
    // A timeout of 0 gets the named lock at once or fails; a result of 1 means the other
    // connection now holds it.
    QCOMPARE(sql::scalar(other, QStringLiteral("SELECT GET_LOCK(?, 0)"), {DocTextService::lockName(o.params.database)}).toInt(), 1);
    {
        DocTextService service(o.params);
        QSignalSpy done(&service, &DocTextService::passFinished);
        service.wake();
        QVERIFY(done.wait(20000));
        // The pass's count of documents read is 0 while the lock is held elsewhere.
        QCOMPARE(done.first().first().toInt(), 0);
    }
    // Once the lock is released, a new pass reads both documents.
    sql::scalar(other, QStringLiteral("SELECT RELEASE_LOCK(?)"), {DocTextService::lockName(o.params.database)});
    {
        DocTextService service(o.params);
        QSignalSpy done(&service, &DocTextService::passFinished);
        service.wake();
        QVERIFY(done.wait(60000));
        QVERIFY(done.first().first().toInt() >= 1);
    }
    // One row per document, the pleading and the text attachment, both with d_state 0.
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM doc_text WHERE d_state = 0")).toInt(), 2);
    QCOMPARE(DocTextStore(o.db).search(QStringLiteral("تبليغ"), QStringLiteral("1")).first().id, a);
    QCOMPARE(DocTextStore(o.db).search(QStringLiteral("المحكمة الإدارية"), QStringLiteral("1")).size(), 1);
    // The pleading's bytes are the same as before the passes.
    QCOMPARE(sql::scalar(o.db, QStringLiteral("SELECT SHA1(Bfile) FROM report WHERE an_id = ?"), {p}).toByteArray(), before);
}

// The start-up repair makes the table and its index again; a backup carries
// the rows, and a file from before them leaves no stale text behind.
void TstDocText::repairAndBackupCarryIt()
{
    test::Office o;
    const qint64 c = o.caseOf(o.client(QStringLiteral("موكل")), QStringLiteral("قضية"));
    document(o, c, QStringLiteral("d"), QStringLiteral("حكم ابتدائي"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("b.qod"));
    // The backup file must carry both text tables.
    QVERIFY(BackupService(o.params).backup(file).ok());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray dump = f.readAll();
    QVERIFY(dump.contains("INSERT INTO `doc_text`"));
    QVERIFY(dump.contains("INSERT INTO `doc_terms`"));

    // With the index dropped, repair reports making the index again; with the table dropped,
    // repair reports creating it.
    sql::execPlain(o.db, QStringLiteral("ALTER TABLE doc_terms DROP INDEX doc_terms_words"));
    QVERIFY(db::repairOffice(o.params).docText.contains(QStringLiteral("index")));
    sql::execPlain(o.db, QStringLiteral("DROP TABLE doc_text"));
    // Documents are still stored, and their bytes replaced, without the table.
    const qint64 e = DocumentStore(o.db).addAttachment(c, QStringLiteral("e"), QByteArrayLiteral("x"), QStringLiteral(".txt"));
    DocumentStore(o.db).replaceBytes(DocKind::Attachment, e, QByteArrayLiteral("y"));
    DocumentStore(o.db).markDeleted(DocKind::Attachment, e);
    QVERIFY(db::repairOffice(o.params).docText.contains(QStringLiteral("created")));
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM doc_text")).toInt(), 0);

    // Restoring the backup brings the text row back, so the word is found again.
    const BackupResult r = BackupService(o.params).restore(file);
    QVERIFY2(r.ok(), qPrintable(r.describe()));
    QCOMPARE(DocTextStore(o.db).search(QStringLiteral("حكم"), QStringLiteral("1")).size(), 1);

    // A file without the table: the office's rows go with the documents they described.
    QByteArray old = dump;
    // Cuts from the DROP of doc_text through the end of the next "UNLOCK TABLES;" (14 characters),
    // which leaves a dump without that table.
    const int from = old.indexOf("DROP TABLE IF EXISTS `doc_text`");
    const int to = old.indexOf("UNLOCK TABLES;", from);
    QVERIFY(from > 0 && to > from);
    old.remove(from, to + 14 - from);
    QFile g(dir.filePath(QStringLiteral("old.qod")));
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write(old);
    g.close();
    QVERIFY(BackupService(o.params).restore(g.fileName()).ok());
    // Restoring that dump leaves no text row, and the dump's one document is listed for reading
    // again.
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM doc_text")).toInt(), 0);
    QCOMPARE(DocTextStore(o.db).pending(10).size(), 1);
}

namespace {
// A 2000 × 700 white page with black 64-pixel text, right to left, wrapped inside a 60-pixel
// margin.
QImage arabicPage(const QString &text)
{
    QImage page(2000, 700, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font(QStringLiteral("Noto Naskh Arabic"));
    font.setPixelSize(64);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setLayoutDirection(Qt::RightToLeft);
    p.drawText(page.rect().adjusted(60, 60, -60, -60), Qt::AlignRight | Qt::TextWordWrap, text);
    return page;
}
const QString kPageText = QStringLiteral("قررت المحكمة رفض الدعوى\nوألزمت المدعي بالمصاريف القضائية");
} // namespace

// A page written in Arabic, as a scan would give it: the OCR's text finds its words.
void TstDocText::ocrFindsWordsOfAnArabicPage()
{
    // The test is skipped where no OCR program with Arabic and French can be run.
    if (!TextExtractor::canOcr())
        QSKIP("no OCR program with Arabic and French");
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    arabicPage(kPageText).save(&buf, "PNG");
    const ExtractedText t = TextExtractor().extract(png, QStringLiteral(".png"));
    QCOMPARE(t.state, ExtractedText::State::Text);
    QVERIFY(t.ocr);
    const QString terms = doc_terms::indexTerms(t.text);
    // The first stem of each word, followed by "_", must be one of the space-separated index terms
    // of the OCR text.
    for (const QString &word : {QStringLiteral("المحكمة"), QStringLiteral("الدعوى"), QStringLiteral("المصاريف")})
        for (const QString &s : doc_terms::stems(word).mid(0, 1))
            QVERIFY2(terms.split(QLatin1Char(' ')).contains(s + QLatin1Char('_')), qPrintable(word + QStringLiteral(" in ") + t.text));
}

// A PDF with a text layer is read as text; a PDF of a scanned page by OCR.
void TstDocText::pdfTextAndScannedPdf()
{
    QTemporaryDir dir;
    // Writes a one-page PDF at 150 dpi and returns its bytes. The page is either text drawn
    // directly, which gives a text layer, or the page image drawn as a picture.
    auto pdf = [&](bool asImage) {
        const QString path = dir.filePath(asImage ? QStringLiteral("scan.pdf") : QStringLiteral("text.pdf"));
        {
            QPdfWriter w(path);
            w.setResolution(150);
            QPainter p(&w);
            if (asImage) {
                // 1200 × 420 keeps the page's proportions: 2000 / 700 and 1200 / 420 are both 20 :
                // 7.
                p.drawImage(QRect(0, 0, 1200, 420), arabicPage(kPageText));
            } else {
                QFont font(QStringLiteral("Noto Naskh Arabic"));
                font.setPointSize(16);
                p.setFont(font);
                p.setLayoutDirection(Qt::RightToLeft);
                p.drawText(QRect(50, 50, 1100, 600), Qt::AlignRight | Qt::TextWordWrap, kPageText);
            }
        }
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const ExtractedText text = TextExtractor().extract(pdf(false), QStringLiteral(".pdf"));
    QCOMPARE(text.state, ExtractedText::State::Text);
    QVERIFY(!text.ocr);
    // A PDF with a text layer is read without OCR, and its page count is recorded.
    QCOMPARE(text.pages, 1);
    const QStringList terms = doc_terms::indexTerms(text.text).split(QLatin1Char(' '));
    QVERIFY2(terms.contains(doc_terms::stems(QStringLiteral("المحكمة")).first() + QLatin1Char('_')), qPrintable(text.text));
    // The text half has run already; only the scanned half needs OCR.
    if (!TextExtractor::canOcr())
        QSKIP("no OCR program with Arabic and French");
    const ExtractedText scan = TextExtractor().extract(pdf(true), QStringLiteral(".pdf"));
    QCOMPARE(scan.state, ExtractedText::State::Text);
    QVERIFY(scan.ocr);
    QVERIFY2(doc_terms::indexTerms(scan.text).split(QLatin1Char(' ')).contains(doc_terms::stems(QStringLiteral("المحكمة")).first() + QLatin1Char('_')),
             qPrintable(scan.text));
}

// The pleadings list's field lists the matches with their sentence marked; a
// double click opens the pleading as the list's preview does.
void TstDocText::searchFieldOfThePleadingsList()
{
    test::Office o;
    const qint64 c = o.caseOf(o.client(QStringLiteral("بن علي")), QStringLiteral("قضية"));
    // The bytes hold markup, which must come back escaped as text in the snippet.
    const QByteArray bytes = QStringLiteral("الجلسة الأولى. قررت المحكمة <b>تأجيل</b> النظر.").toUtf8();
    const qint64 p = DocumentStore(o.db).addPleading(c, QStringLiteral("مذكرة"), bytes);
    ExtractedText t;
    t.state = ExtractedText::State::Text;
    t.text = QString::fromUtf8(bytes);
    QVERIFY(DocTextStore(o.db).store(DocKind::Pleading, p, QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(), t));

    TReport_Form w(*o.data);
    w.resize(1366, 740);
    w.show();
    qint64 opened = 0;
    // Records the id the list would open, in place of the real preview.
    w.setPreviewHandler([&](QWidget *, qint64 id, const QString &, qint64) { opened = id; });
    auto *box = w.findChild<DocSearchBox *>();
    QVERIFY(box);
    box->field()->setText(QStringLiteral("تأجيل"));
    box->search();
    QCOMPARE(box->list()->topLevelItemCount(), 1);
    QTreeWidgetItem *item = box->list()->topLevelItem(0);
    QCOMPARE(item->text(0), QStringLiteral("مذكرة"));
    // The document's own markup stays text; only the match is marked.
    const QString html = item->text(3);
    QVERIFY2(html.contains(QStringLiteral("&lt;b&gt;")), qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("font-weight:bold\">تأجيل</span>")), qPrintable(html));
    QVERIFY(!html.contains(QStringLiteral("الجلسة الأولى")));
    test::screenshot(&w, QStringLiteral("pleadings_doc_search"));
    emit box->list()->itemDoubleClicked(item, 0);
    QCOMPARE(opened, p);

    // The case documents window searches its case only.
    TReportAffaire docs(o.db, c, nullptr, QStringLiteral("1"));
    docs.show();
    auto *caseBox = docs.findChild<DocSearchBox *>();
    caseBox->field()->setText(QStringLiteral("المحكمة تأجيل"));
    caseBox->search();
    QCOMPARE(caseBox->list()->topLevelItemCount(), 1);
    test::screenshot(&docs, QStringLiteral("case_documents_search"));
}

QTEST_MAIN(TstDocText)
#include "tst_doctext.moc"
