// The text inside documents: how fast it is read (pages per second from PDF
// text and by OCR), how long a search takes among 50,000 documents
// (BENCH_DOCS=N for another number) and how large the index grows.
// BENCH_SEARCH_ONLY=1 times the search alone.
// Run by hand on the test server, like the other benchmarks.
#include "core/Sql.h"
#include "documents/DocTerms.h"
#include "documents/DocTextStore.h"
#include "documents/TextExtractor.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace maktab;

namespace {

// Every generated word is drawn from this fixed pool of Arabic and French words, split on single
// spaces. Any single word therefore recurs across many of the generated documents.
const QStringList kWords = QStringLiteral(
    "المحكمة الجلسة الدعوى المدعي المدعى عليه الحكم الاستئناف المجلس القضائي الطعن بالنقض التعويض العقد الشركة "
    "المحامي الموكل الخبرة القضائية المصاريف التأجيل الملف العريضة المذكرة الجوابية الطلبات الدفوع الشكلية "
    "الموضوع القانون المادة الفقرة الوثائق المرفقة التبليغ المحضر القضائي التنفيذ الحجز الإيجار الملكية العقار "
    "الميراث الطلاق النفقة الحضانة العمل الأجر الفصل التعسفي الضمان الاجتماعي الجمارك الضرائب البلدية الولاية "
    "tribunal jugement appel cour société contrat indemnité expertise audience requête mémoire avocat")
                                .split(QLatin1Char(' '));

// Returns `words` picks from kWords, each followed by a space, with ". " after every fourteenth
// pick (i = 13, 27, ...), then one numbered token from 0 to 4999. The same generator state always
// yields the same text.
QString paragraph(QRandomGenerator &r, int words)
{
    QString out;
    for (int i = 0; i < words; ++i) {
        out += kWords.at(int(r.bounded(kWords.size()))) + QLatin1Char(' ');
        if (i % 14 == 13)
            out += QStringLiteral(". ");
    }
    // A rarer word of its own: the kind of name a lawyer searches for.
    return out + QStringLiteral("ملف%1").arg(r.bounded(5000));
}

// Writes a PDF of `pages` pages into a temporary directory and returns its bytes. With asImage
// each page is a painted grayscale bitmap with no text layer, so the extractor has to fall back to
// OCR; otherwise the text is drawn as PDF text.
QByteArray pdf(int pages, bool asImage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.pdf"));
    {
        QPdfWriter w(path);
        w.setResolution(150);
        QPainter p(&w);
        // Seed 7 gives every run the same pages, so rates from different runs compare like for
        // like.
        QRandomGenerator r(7);
        QFont font(QStringLiteral("Noto Naskh Arabic"));
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                w.newPage();
            const QString text = paragraph(r, 220);
            if (asImage) {
                // At the writer's resolution of 150, a bitmap of 1240 by 1754 units covers about
                // 8.3 by 11.7 inches.
                QImage page(1240, 1754, QImage::Format_Grayscale8);
                page.fill(Qt::white);
                QPainter ip(&page);
                QFont f = font;
                f.setPixelSize(30);
                ip.setFont(f);
                ip.setLayoutDirection(Qt::RightToLeft);
                // The text is inset 80 pixels on each side, right-aligned, wrapped and laid out
                // right to left, as the text branch does on the PDF page.
                ip.drawText(page.rect().adjusted(80, 80, -80, -80), Qt::AlignRight | Qt::TextWordWrap, text);
                ip.end();
                p.drawImage(QRect(0, 0, 1240, 1754), page);
            } else {
                QFont f = font;
                f.setPointSize(12);
                p.setFont(f);
                p.setLayoutDirection(Qt::RightToLeft);
                p.drawText(QRect(80, 80, 1080, 1600), Qt::AlignRight | Qt::TextWordWrap, text);
            }
        }
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Times one extraction of the bytes as ".pdf" and stores through *ocr whether the extractor used
// OCR. It aborts with the extractor's detail unless the state is Text, and otherwise returns pages
// per elapsed second; for example, 40 pages in 2500 ms give 16 pages/s.
double rate(const QByteArray &bytes, int pages, bool *ocr)
{
    QElapsedTimer t;
    t.start();
    const ExtractedText e = TextExtractor().extract(bytes, QStringLiteral(".pdf"));
    *ocr = e.ocr;
    if (e.state != ExtractedText::State::Text)
        qFatal("nothing read: %s", qPrintable(e.detail));
    return pages / (t.elapsed() / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    // QApplication is used because pdf() paints fonts with QPainter, which needs a GUI application
    // object.
    QApplication app(argc, argv);
    bool ocr = false;
    const int textPages = 40, ocrPages = 3;
    // BENCH_SEARCH_ONLY=1 leaves the reading rates out.
    const bool rates = !qEnvironmentVariableIsSet("BENCH_SEARCH_ONLY");
    if (rates)
        std::printf("pdftotext: %.1f pages/s (%d pages)\n", rate(pdf(textPages, false), textPages, &ocr), textPages);
    // The OCR rate is measured only where the extractor reports OCR support, and the printed ocr
    // flag shows whether OCR was really used.
    if (rates && TextExtractor::canOcr()) {
        const double r = rate(pdf(ocrPages, true), ocrPages, &ocr);
        std::printf("OCR (ara+fra, 300 dpi, one thread): %.2f pages/s (%d pages, ocr=%d)\n", r, ocrPages, int(ocr));
    }

    // A BENCH_DOCS value that is not a number reads as 0, and then no documents are filled.
    const int docs = qEnvironmentVariableIsSet("BENCH_DOCS") ? qEnvironmentVariableIntValue("BENCH_DOCS") : 50000;
    DbParams params;
    // params receives the name of the created database, which is dropped at the end.
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("bench"), &params);
    sql::exec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES ('موكل', 'الاسم')"));
    // MAX(Cl_Id) is the client just inserted when no row has a higher id.
    const qint64 client = sql::scalar(db, QStringLiteral("SELECT MAX(Cl_Id) FROM client")).toLongLong();
    // Creates 5000 cases numbered 1 to 5000 in 2025. Every seventh case gets af_user 2 and every
    // eleventh gets af_secret 1, so the searched rows differ in those columns.
    sql::exec(db, QStringLiteral("INSERT INTO affaire (af_Num, af_Anne, af_Client, af_user, af_secret, af_Class, af_Arch, "
                                 "af_DateDossier, af_contre, af_objectife, af_TypeClient, af_Nature) "
                                 "SELECT seq, 2025, ?, IF(seq % 7 = 0, 2, 1), IF(seq % 11 = 0, 1, 0), 0, 2, CURDATE(), 'خصم', "
                                 "'موضوع', 'مدعي', 1 FROM seq_1_to_5000"),
              {client});
    // Documents are spread round-robin over the cases: document i belongs to cases[i % 5000].
    QList<qint64> cases;
    QSqlQuery cq = sql::exec(db, QStringLiteral("SELECT af_Id FROM affaire"));
    while (cq.next())
        cases << cq.value(0).toLongLong();
    QRandomGenerator r(42);
    QElapsedTimer fill;
    fill.start();
    qint64 textBytes = 0;
    sql::execPlain(db, QStringLiteral("SET @disable_triggers = 1"));
    // Each batch of 500 documents is one transaction; 50,000 documents make 100 commits. qMin
    // bounds the last batch when docs is not a multiple of 500.
    for (int base = 0; base < docs; base += 500) {
        sql::execPlain(db, QStringLiteral("START TRANSACTION"));
        // Bind values are added in placeholder order for each row, so every exec consumes exactly
        // the values added since the previous one.
        QSqlQuery ins(db), txt(db), words(db);
        ins.prepare(QStringLiteral("INSERT INTO report (an_id, an_aff, an_nom, an_bath, Bfile, Ext) VALUES (?, ?, ?, '', 'x', '.doc')"));
        txt.prepare(QStringLiteral("INSERT INTO doc_text (d_kind, d_id, d_state, d_pages, d_text) VALUES (1, ?, 0, 1, ?)"));
        words.prepare(QStringLiteral("INSERT INTO doc_terms (d_kind, d_id, d_terms) VALUES (1, ?, ?)"));
        for (int i = base; i < qMin(docs, base + 500); ++i) {
            // Each text has 300 to 899 pool words plus the numbered token.
            const QString text = paragraph(r, 300 + int(r.bounded(600)));
            textBytes += text.toUtf8().size();
            // The report, doc_text and doc_terms rows share the id i + 1, so the three tables line
            // up for each document.
            ins.addBindValue(i + 1);
            ins.addBindValue(cases.at(i % cases.size()));
            ins.addBindValue(QStringLiteral("عريضة %1").arg(i));
            if (!ins.exec())
                qFatal("insert: %s", qPrintable(ins.lastError().text()));
            txt.addBindValue(i + 1);
            txt.addBindValue(text);
            words.addBindValue(i + 1);
            // Terms are computed inside the timed fill, so the fill time includes building them.
            words.addBindValue(doc_terms::indexTerms(text));
            if (!txt.exec() || !words.exec())
                qFatal("insert: %s", qPrintable(txt.lastError().text() + words.lastError().text()));
        }
        sql::execPlain(db, QStringLiteral("COMMIT"));
    }
    sql::execPlain(db, QStringLiteral("OPTIMIZE TABLE doc_terms"));
    std::printf("filled %d documents (%.0f MB of text) in %.0f s\n", docs, textBytes / 1e6, fill.elapsed() / 1000.0);

    // The queries are one common word, two words, the rare numbered token, a French word and three
    // words.
    const QStringList queries{QStringLiteral("المحكمة"), QStringLiteral("الاستئناف التعويض"), QStringLiteral("ملف1234"),
                              QStringLiteral("jugement"), QStringLiteral("الطلاق النفقة الحضانة")};
    for (const QString &q : queries) {
        QList<qint64> times;
        int found = 0;
        // Eleven timed runs are sorted, so times.at(5) is the median and last() is the slowest;
        // found keeps the result count of the final run.
        for (int i = 0; i < 11; ++i) {
            QElapsedTimer t;
            t.start();
            found = int(DocTextStore(db).search(q, QStringLiteral("1")).size());
            // Stored in microseconds and divided by 1000 when printed as milliseconds.
            times << t.nsecsElapsed() / 1000;
        }
        std::sort(times.begin(), times.end());
        std::printf("search \"%s\": median %.1f ms, worst %.1f ms (%d shown)\n", qPrintable(q), times.at(5) / 1000.0,
                    times.last() / 1000.0, found);
    }
    // The first sum is doc_text's data only; the second is doc_terms' data plus its indexes, both
    // for the current schema.
    QSqlQuery size = sql::exec(db, QStringLiteral("SELECT SUM(IF(TABLE_NAME = 'doc_text', DATA_LENGTH, 0)), "
                                                  "SUM(IF(TABLE_NAME = 'doc_terms', DATA_LENGTH + INDEX_LENGTH, 0)) "
                                                  "FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"));
    size.next();
    // InnoDB keeps full-text index tables in tablespaces named schema/fts_...; the escaped
    // underscore matches literally, and COALESCE gives 0 when none exist.
    const double fts = sql::scalar(db, QStringLiteral("SELECT COALESCE(SUM(FILE_SIZE), 0) FROM information_schema.INNODB_SYS_TABLESPACES "
                                                      "WHERE NAME LIKE CONCAT(DATABASE(), '/fts\\_%')"))
                           .toDouble();
    std::printf("doc_text (the text as read) %.0f MB; doc_terms (the words) %.0f MB; full-text index files %.0f MB\n",
                size.value(0).toDouble() / 1e6, size.value(1).toDouble() / 1e6, fts / 1e6);
    // Dropping the database lets the next run create a fresh one under the same name.
    sql::execPlain(db, QStringLiteral("DROP DATABASE ") + params.database);
    return 0;
}
