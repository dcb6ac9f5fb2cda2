/*
 * Tests the document store and its file helpers against a database fixture and temporary folders.
 * DocumentStore keeps pleadings and attachments per case, lists both kinds together by creation
 * time, tracks each one's status and extension, and refuses a document larger than the server's
 * packet limit minus a reserve. The free helpers turn any name into a writable file name, add
 * extensions, write files with or without overwriting, and find or create a case's folder.
 * initTestCase must run before the other slots so that caseFolder creates its folders inside this
 * run's temporary directory.
 */
#include "cases/OfficeFixture.h"
#include "core/DataChanges.h"
#include "documents/DocumentFiles.h"
#include "documents/DocumentStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace maktab;
using test::Office;

class TstDocumentStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;

private slots:
    void initTestCase();
    void caseListMixesBothKindsByCreation();
    void pleadingKeepsNameStatusAndExt();
    void oversizedDocumentIsRefusedBeforeSending();
    void safeFileName_data();
    void safeFileName();
    void longNamesKeepTheirExtensionAndCanBeWritten();
    void withExtension_data();
    void withExtension();
    void folderWriteNeverOverwrites();
    void caseFolderIsNumberAndYear();
};

void TstDocumentStore::initTestCase()
{
    // Case folders of this run only.
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
}

void TstDocumentStore::caseListMixesBothKindsByCreation()
{
    Office o;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    // A second client's case receives one pleading, which forCase on the first case must leave
    // out.
    const qint64 other = o.caseOf(o.client(QStringLiteral("نادية")), QStringLiteral("نزاع"));
    DocumentStore s(o.db);
    const qint64 p1 = s.addPleading(af, QStringLiteral("عريضة"), "p1");
    const qint64 a1 = s.addAttachment(af, QStringLiteral("محضر"), "a1", QStringLiteral(".pdf"));
    const qint64 p2 = s.addPleading(af, QStringLiteral("مذكرة"), "p2");
    const qint64 gone = s.addAttachment(af, QStringLiteral("محذوف"), "x", QStringLiteral(".pdf"));
    s.addPleading(other, QStringLiteral("غيرها"), "o");
    // Of the five documents added, the deleted attachment and the other case's pleading are
    // excluded, which leaves the expected count of 3.
    s.markDeleted(DocKind::Attachment, gone);
    // The attachment is the oldest, the first pleading the newest.
    sql::exec(o.db, QStringLiteral("UPDATE annexe SET created_at = '2024-01-01 10:00:00' WHERE an_id = ?"), {a1});
    sql::exec(o.db, QStringLiteral("UPDATE report SET created_at = '2024-01-02 10:00:00' WHERE an_id = ?"), {p2});
    sql::exec(o.db, QStringLiteral("UPDATE report SET created_at = '2024-01-03 10:00:00' WHERE an_id = ?"), {p1});

    // forCase orders rows by created_at across both kinds, oldest first: a1, then p2, then p1. The
    // two kinds interleave rather than being grouped by kind.
    const QList<DocumentRow> rows = s.forCase(af);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).id, a1);
    QCOMPARE(rows.at(0).kind, DocKind::Attachment);
    QCOMPARE(rows.at(0).ext, QStringLiteral(".pdf"));
    QCOMPARE(rows.at(1).id, p2);
    QCOMPARE(rows.at(2).id, p1);
    QCOMPARE(rows.at(2).kind, DocKind::Pleading);
    QCOMPARE(s.bytes(DocKind::Attachment, a1), QByteArray("a1"));
    // row returns an empty optional for a document marked deleted.
    QVERIFY(!s.row(DocKind::Attachment, gone));
}

void TstDocumentStore::pleadingKeepsNameStatusAndExt()
{
    Office o;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    DocumentStore s(o.db);
    // Counts signals from the shared change notifier: one addPleading must emit exactly one.
    QSignalSpy notices(&DataChanges::instance(), &DataChanges::changed);
    // The name contains quotes, and the content holds a NUL and a 0xff byte. The explicit length
    // of 5 is needed because the literal contains a \0. Both must come back unaltered.
    const qint64 id = s.addPleading(af, QStringLiteral("عريضة 'افتتاحية'"), QByteArray("\0doc\xff", 5));
    QCOMPARE(notices.size(), 1);
    auto r = s.row(DocKind::Pleading, id);
    QVERIFY(r);
    QCOMPARE(r->name, QStringLiteral("عريضة 'افتتاحية'"));
    QCOMPARE(r->status, QString());
    // With no extension argument, a pleading is stored as ".doc". Its status starts empty.
    QCOMPARE(r->ext, QStringLiteral(".doc"));
    QCOMPARE(r->caseId, af);
    QCOMPARE(s.bytes(DocKind::Pleading, id), QByteArray("\0doc\xff", 5));

    const qint64 docx = s.addPleading(af, QStringLiteral("نسخة"), "old", QStringLiteral(".docx"));
    // Replacing the content keeps the extension given at creation, here ".docx".
    s.replaceBytes(DocKind::Pleading, docx, "new");
    QCOMPARE(s.row(DocKind::Pleading, docx)->ext, QStringLiteral(".docx"));
    QCOMPARE(s.bytes(DocKind::Pleading, docx), QByteArray("new"));
    s.markSent(DocKind::Pleading, docx);
    QCOMPARE(s.row(DocKind::Pleading, docx)->status, QStringLiteral("sent"));
    // The id belongs to a pleading, so using it with the attachment kind throws DbError instead of
    // writing to another row.
    QVERIFY_THROWS_EXCEPTION(DbError, s.replaceBytes(DocKind::Attachment, docx, "x"));
}

void TstDocumentStore::oversizedDocumentIsRefusedBeforeSending()
{
    Office o;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    DocumentStore s(o.db);
    // The server's max_allowed_packet is read so the test follows whatever limit the database
    // enforces. kStatementReserve is the share left for the rest of the statement.
    const qint64 limit = sql::scalar(o.db, QStringLiteral("SELECT @@max_allowed_packet")).toLongLong();
    QVERIFY(limit > DocumentStore::kStatementReserve);
    // A size of exactly limit minus the reserve must pass checkSize without throwing.
    s.checkSize(limit - DocumentStore::kStatementReserve);
    // A document of the full limit is larger than the allowed size by the reserve. addPleading
    // must throw DocumentTooLarge, whose size() is the document's length and whose Arabic message
    // carries the checked phrase.
    const QByteArray big(limit, 'x');
    try {
        s.addPleading(af, QStringLiteral("كبيرة"), big);
        QFAIL("a document above the packet limit was sent");
    } catch (const DocumentTooLarge &e) {
        QCOMPARE(e.size(), limit);
        QVERIFY(e.arabic().contains(QStringLiteral("أكبر مما يقبله")));
    }
    // The connection is still there and nothing was stored.
    QCOMPARE(s.forCase(af).size(), 0);
}

void TstDocumentStore::safeFileName_data()
{
    // Each row gives an input name and its expected safe form. Separators, reserved characters and
    // control characters become "_". Empty and dot-only names become "_". A trailing dot and blank
    // are trimmed. A device name such as con gets a leading "_".
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("arabic kept") << QStringLiteral("عريضة افتتاحية") << QStringLiteral("عريضة افتتاحية");
    QTest::newRow("separators") << QStringLiteral("a/b\\c") << QStringLiteral("a_b_c");
    QTest::newRow("climb") << QStringLiteral("../../etc") << QStringLiteral("_.._etc");
    QTest::newRow("dots only") << QStringLiteral("..") << QStringLiteral("_");
    QTest::newRow("empty") << QString() << QStringLiteral("_");
    QTest::newRow("refused chars") << QStringLiteral("a:b*c?\"d<e>|") << QStringLiteral("a_b_c__d_e__");
    QTest::newRow("control") << QStringLiteral("a\nb\tc") << QStringLiteral("a_b_c");
    QTest::newRow("trailing dot and blank") << QStringLiteral("مذكرة. ") << QStringLiteral("مذكرة");
    QTest::newRow("device name") << QStringLiteral("con.doc") << QStringLiteral("_con.doc");
}

void TstDocumentStore::safeFileName()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(maktab::safeFileName(in), out);
}

void TstDocumentStore::longNamesKeepTheirExtensionAndCanBeWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // a company's long Arabic name before the pleading's: two bytes a letter
    const QString client = QString(QStringLiteral("الشركة الوطنية للنقل البحري ")).repeated(6);
    // The three cases are a long prefix before ".doc", 300 Arabic letters before ".docx", and 120
    // emoji before ".pdf". Each emoji is a surrogate pair that takes four bytes in UTF-8.
    for (const QString &name : {client + QStringLiteral("عريضة.doc"), QString(QChar(0x0639)).repeated(300) + QStringLiteral(".docx"),
                                QStringLiteral("😀").repeated(120) + QStringLiteral(".pdf")}) {
        const QString safe = maktab::safeFileName(name);
        // Shortening must cut from the part before the last dot, so the original extension
        // survives whole.
        QVERIFY2(safe.endsWith(name.mid(name.lastIndexOf(QLatin1Char('.')))), qPrintable(safe));
        const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
        // The character before the dot may not be a high surrogate, so the cut never splits a
        // surrogate pair.
        QVERIFY(dot > 0 && !safe.at(dot - 1).isHighSurrogate());
        QFile f(dir.filePath(safe));
        // Opening the file for writing shows that the file system accepts the shortened name.
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
    }
}

void TstDocumentStore::withExtension_data()
{
    // Rows show that an extension already typed is kept, that the comparison ignores letter case,
    // that a different extension is appended after the existing one, and that a missing leading
    // dot is supplied.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("out");
    QTest::newRow("bare") << QStringLiteral("/d/x") << QStringLiteral(".doc") << QStringLiteral("/d/x.doc");
    QTest::newRow("typed with it") << QStringLiteral("/d/x.doc") << QStringLiteral(".doc") << QStringLiteral("/d/x.doc");
    QTest::newRow("other case") << QStringLiteral("/d/x.DOC") << QStringLiteral(".doc") << QStringLiteral("/d/x.DOC");
    QTest::newRow("other type") << QStringLiteral("/d/x.doc") << QStringLiteral(".pdf") << QStringLiteral("/d/x.doc.pdf");
    QTest::newRow("no dot given") << QStringLiteral("/d/x") << QStringLiteral("pdf") << QStringLiteral("/d/x.pdf");
}

void TstDocumentStore::withExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, ext);
    QFETCH(QString, out);
    QCOMPARE(maktab::withExtension(chosen, ext), out);
}

void TstDocumentStore::folderWriteNeverOverwrites()
{
    QTemporaryDir dir;
    // pleadingFileName appends the id and ".doc" to the name: "عريضة" with 152 gives
    // "عريضة152.doc".
    const QString path = dir.filePath(pleadingFileName(QStringLiteral("عريضة"), 152));
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("عريضة152.doc"));
    QVERIFY(writeIfAbsent(path, "first"));
    // writeIfAbsent returns false on an existing file and leaves its content, while writeOver
    // replaces it.
    QVERIFY(!writeIfAbsent(path, "second"));
    QCOMPARE(readWhole(path), QByteArray("first"));
    QVERIFY(writeOver(path, "third"));
    QCOMPARE(readWhole(path), QByteArray("third"));
}

void TstDocumentStore::caseFolderIsNumberAndYear()
{
    Office o;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    // The case's number and year are read directly, so the expected folder name "<number>_<year>"
    // does not depend on the fixture's values.
    QSqlQuery q = sql::exec(o.db, QStringLiteral("SELECT af_Num, af_Anne FROM affaire WHERE af_Id = ?"), {af});
    QVERIFY(q.next());
    const QString folder = caseFolder(o.db, af);
    QCOMPARE(QFileInfo(folder).fileName(), q.value(0).toString() + QLatin1Char('_') + q.value(1).toString());
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(folder.startsWith(m_data.path()));
    // An id with no case yields an empty string.
    QCOMPARE(caseFolder(o.db, 987654321), QString());
}

QTEST_MAIN(TstDocumentStore)
#include "tst_documentstore.moc"
