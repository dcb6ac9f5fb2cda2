// The text inside documents: how fast it is read (pages per second from PDF
// text and by OCR), how long a search takes among 50,000 documents of words
// drawn by Zipf's law from a vocabulary of 20,000 (BENCH_DOCS=N for another
// number), rare words to one in every document, and how large the index grows.
// BENCH_SEARCH_ONLY=1 times the search alone.
// Run by hand on the test server, like the other benchmarks.
#include "core/Sql.h"
#include "db/OfficeRepair.h"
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
#include <QSet>
#include <algorithm>
#include <limits>
#include <cstdio>

using namespace maktab;

namespace {

// The head of a lawyer's vocabulary, most frequent first.
const QStringList kWords = QStringLiteral(
    "المحكمة الجلسة الدعوى المدعي المدعى عليه الحكم الاستئناف المجلس القضائي الطعن بالنقض التعويض العقد الشركة "
    "المحامي الموكل الخبرة القضائية المصاريف التأجيل الملف العريضة المذكرة الجوابية الطلبات الدفوع الشكلية "
    "الموضوع القانون المادة الفقرة الوثائق المرفقة التبليغ المحضر القضائي التنفيذ الحجز الإيجار الملكية العقار "
    "الميراث الطلاق النفقة الحضانة العمل الأجر الفصل التعسفي الضمان الاجتماعي الجمارك الضرائب البلدية الولاية "
    "tribunal jugement appel cour société contrat indemnité expertise audience requête mémoire avocat")
                                .split(QLatin1Char(' '));

// A vocabulary of `size` words, Arabic and French: the head above, then made-up
// words of Arabic letters (some with the article) and of French syllables.
QStringList vocabulary(int size)
{
    const QString letters = QStringLiteral("ابتثجحخدذرزسشصضطظعغفقكلمنهي");
    const QStringList syllables = QStringLiteral("ma ri to que ment ion par con tre la de sur pro ver ble cha gno li").split(' ');
    QRandomGenerator r(2024);
    QStringList out = kWords;
    QSet<QString> seen(out.begin(), out.end());
    while (out.size() < size) {
        QString w;
        if (r.bounded(100) < 80) {
            const int n = 3 + int(r.bounded(5));
            for (int i = 0; i < n; ++i)
                w += letters.at(int(r.bounded(letters.size())));
            if (r.bounded(2) == 0)
                w = QStringLiteral("ال") + w;
        } else {
            const int n = 2 + int(r.bounded(3));
            for (int i = 0; i < n; ++i)
                w += syllables.at(int(r.bounded(syllables.size())));
        }
        if (!seen.contains(w)) {
            seen.insert(w);
            out << w;
        }
    }
    return out;
}

// Words drawn by Zipf's law (the word of rank k about 1/k as often as the first).
class Zipf {
public:
    explicit Zipf(int size)
        : m_words(vocabulary(size))
    {
        double sum = 0;
        for (int k = 1; k <= size; ++k)
            m_cumulative << (sum += 1.0 / k);
    }
    const QStringList &words() const { return m_words; }
    const QString &draw(QRandomGenerator &r) const
    {
        const double x = r.generateDouble() * m_cumulative.last();
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), x);
        return m_words.at(qMin(int(it - m_cumulative.begin()), int(m_words.size()) - 1));
    }

private:
    QStringList m_words;
    QList<double> m_cumulative;
};

const Zipf &zipf()
{
    static const Zipf z(20000);
    return z;
}

QString paragraph(QRandomGenerator &r, int words)
{
    QString out;
    for (int i = 0; i < words; ++i) {
        out += zipf().draw(r) + QLatin1Char(' ');
        if (i % 14 == 13)
            out += QStringLiteral(". ");
    }
    // A rarer word of its own: the kind of name a lawyer searches for.
    return out + QStringLiteral("ملف%1").arg(r.bounded(5000));
}

QByteArray pdf(int pages, bool asImage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.pdf"));
    {
        QPdfWriter w(path);
        w.setResolution(150);
        QPainter p(&w);
        QRandomGenerator r(7);
        QFont font(QStringLiteral("Noto Naskh Arabic"));
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                w.newPage();
            const QString text = paragraph(r, 220);
            if (asImage) {
                QImage page(1240, 1754, QImage::Format_Grayscale8);
                page.fill(Qt::white);
                QPainter ip(&page);
                QFont f = font;
                f.setPixelSize(30);
                ip.setFont(f);
                ip.setLayoutDirection(Qt::RightToLeft);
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
    QApplication app(argc, argv);
    bool ocr = false;
    const int textPages = 40, ocrPages = 3;
    // BENCH_SEARCH_ONLY=1 leaves the reading rates out.
    const bool rates = !qEnvironmentVariableIsSet("BENCH_SEARCH_ONLY");
    if (rates)
        std::printf("pdftotext: %.1f pages/s (%d pages)\n", rate(pdf(textPages, false), textPages, &ocr), textPages);
    if (rates && TextExtractor::canOcr()) {
        const double r = rate(pdf(ocrPages, true), ocrPages, &ocr);
        std::printf("OCR (ara+fra, 300 dpi, one thread): %.2f pages/s (%d pages, ocr=%d)\n", r, ocrPages, int(ocr));
    }

    const int docs = qEnvironmentVariableIsSet("BENCH_DOCS") ? qEnvironmentVariableIntValue("BENCH_DOCS") : 50000;
    DbParams params;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("bench"), &params);
    sql::exec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES ('موكل', 'الاسم')"));
    const qint64 client = sql::scalar(db, QStringLiteral("SELECT MAX(Cl_Id) FROM client")).toLongLong();
    sql::exec(db, QStringLiteral("INSERT INTO affaire (af_Num, af_Anne, af_Client, af_user, af_secret, af_Class, af_Arch, "
                                 "af_DateDossier, af_contre, af_objectife, af_TypeClient, af_Nature) "
                                 "SELECT seq, 2025, ?, IF(seq % 7 = 0, 2, 1), IF(seq % 11 = 0, 1, 0), 0, 2, CURDATE(), 'خصم', "
                                 "'موضوع', 'مدعي', 1 FROM seq_1_to_5000"),
              {client});
    QList<qint64> cases;
    QSqlQuery cq = sql::exec(db, QStringLiteral("SELECT af_Id FROM affaire"));
    while (cq.next())
        cases << cq.value(0).toLongLong();
    QRandomGenerator r(42);
    QElapsedTimer fill;
    fill.start();
    qint64 textBytes = 0;
    sql::execPlain(db, QStringLiteral("SET @disable_triggers = 1"));
    for (int base = 0; base < docs; base += 500) {
        sql::execPlain(db, QStringLiteral("START TRANSACTION"));
        QSqlQuery ins(db), txt(db), words(db);
        ins.prepare(QStringLiteral("INSERT INTO report (an_id, an_aff, an_nom, an_bath, Bfile, Ext) VALUES (?, ?, ?, '', 'x', '.doc')"));
        txt.prepare(QStringLiteral("INSERT INTO doc_text (d_kind, d_id, d_state, d_pages, d_text) VALUES (1, ?, 0, 1, ?)"));
        words.prepare(QStringLiteral("INSERT INTO doc_terms (d_kind, d_id, d_terms) VALUES (1, ?, ?)"));
        for (int i = base; i < qMin(docs, base + 500); ++i) {
            const QString text = paragraph(r, 300 + int(r.bounded(600)));
            textBytes += text.toUtf8().size();
            ins.addBindValue(i + 1);
            ins.addBindValue(cases.at(i % cases.size()));
            ins.addBindValue(QStringLiteral("عريضة %1").arg(i));
            if (!ins.exec())
                qFatal("insert: %s", qPrintable(ins.lastError().text()));
            txt.addBindValue(i + 1);
            txt.addBindValue(text);
            words.addBindValue(i + 1);
            words.addBindValue(doc_terms::indexTerms(text));
            if (!txt.exec() || !words.exec())
                qFatal("insert: %s", qPrintable(txt.lastError().text() + words.lastError().text()));
        }
        sql::execPlain(db, QStringLiteral("COMMIT"));
    }
    sql::execPlain(db, QStringLiteral("OPTIMIZE TABLE doc_terms"));
    std::printf("filled %d documents (%.0f MB of text) in %.0f s\n", docs, textBytes / 1e6, fill.elapsed() / 1000.0);
    // Made from doc_terms as a restore makes it.
    QElapsedTimer words;
    words.start();
    sql::execPlain(db, QStringLiteral("DELETE FROM doc_words"));
    db::fillDocWords(db);
    sql::execPlain(db, QStringLiteral("ANALYZE TABLE doc_words, doc_terms"));
    std::printf("doc_words made from doc_terms in %.0f s\n", words.elapsed() / 1000.0);

    const QStringList &v = zipf().words();
    const QList<std::pair<const char *, QString>> queries{
        {"rare name", QStringLiteral("ملف1234")},
        {"rare word (rank 12000)", v.at(12000)},
        {"uncommon word (rank 1500)", v.at(1500)},
        {"common word (rank 40)", v.at(40)},
        {"common French word", QStringLiteral("tribunal")},
        {"two common words", v.at(3) + QLatin1Char(' ') + v.at(10)},
        {"worst case: the most frequent word", v.at(0)},
        {"common word prefixed by waw", QStringLiteral("و") + v.at(5)},
    };
    auto time = [&](const QString &q, int from, int runs, int *found) {
        QList<qint64> times;
        DocTextStore store(db);
        store.setPostingsFrom(from);
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            *found = int(store.search(q, QStringLiteral("1")).size());
            times << t.nsecsElapsed() / 1000;
        }
        std::sort(times.begin(), times.end());
        return std::pair{times.at(runs / 2) / 1000.0, times.last() / 1000.0};
    };
    for (const auto &[label, q] : queries) {
        QString inDocs;
        for (const QStringList &g : doc_terms::queryGroups(q)) {
            QVariantList forms;
            QString marks;
            for (const QString &f : g) {
                forms << f;
                marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
            }
            QSqlQuery c = sql::exec(db, QStringLiteral("SELECT COUNT(DISTINCT w_kind, w_id) FROM doc_words WHERE w_term IN (%1)")
                                            .arg(marks),
                                    forms);
            const qint64 n = c.next() ? c.value(0).toLongLong() : 0;
            inDocs += QStringLiteral(" %1%").arg(100.0 * n / docs, 0, 'f', 1);
        }
        int found = 0;
        const auto [median, worst] = time(q, DocTextStore::kPostingsFrom, 11, &found);
        const auto [indexMedian, indexWorst] = time(q, std::numeric_limits<int>::max(), 3, &found);
        std::printf("search %s \"%s\" (in%s of documents): median %.1f ms, worst %.1f ms (%d shown); "
                    "full-text index alone: median %.1f ms\n",
                    label, qPrintable(q), qPrintable(inDocs), median, worst, found, indexMedian);
    }
    QSqlQuery size = sql::exec(db, QStringLiteral("SELECT SUM(IF(TABLE_NAME = 'doc_text', DATA_LENGTH, 0)), "
                                                  "SUM(IF(TABLE_NAME = 'doc_terms', DATA_LENGTH + INDEX_LENGTH, 0)), "
                                                  "SUM(IF(TABLE_NAME = 'doc_words', DATA_LENGTH + INDEX_LENGTH, 0)) "
                                                  "FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"));
    size.next();
    const double fts = sql::scalar(db, QStringLiteral("SELECT COALESCE(SUM(FILE_SIZE), 0) FROM information_schema.INNODB_SYS_TABLESPACES "
                                                      "WHERE NAME LIKE CONCAT(DATABASE(), '/fts\\_%')"))
                           .toDouble();
    const qint64 rows = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM doc_words")).toLongLong();
    std::printf("doc_text (the text as read) %.0f MB; doc_terms (the words) %.0f MB; full-text index files %.0f MB; "
                "doc_words (%lld rows) %.0f MB\n",
                size.value(0).toDouble() / 1e6, size.value(1).toDouble() / 1e6, fts / 1e6, rows, size.value(2).toDouble() / 1e6);
    sql::execPlain(db, QStringLiteral("DROP DATABASE ") + params.database);
    return 0;
}
