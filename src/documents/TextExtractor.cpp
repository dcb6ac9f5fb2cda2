/*
 * Extracts searchable text from a stored document, choosing the method by its extension. extract()
 * decodes plain text directly. It writes other supported kinds to a private temporary folder.
 * Word-processor files are converted to text by the word processor, and images go to tesseract.
 * PDFs are read with pdftotext and, when they carry too few letters, rendered to page images for
 * OCR. Every outside program runs through run(), which applies a timeout and the cancel flag;
 * finish() caps the text and decides whether any was found.
 */
#include "documents/TextExtractor.h"

#include "core/PrivateDirs.h"
#include "platform/WordProcessor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace maktab {

namespace {

// Accepts either form of extension: " .PDF" gives "pdf".
QString suffixOf(const QString &ext)
{
    QString s = ext.trimmed().toLower();
    if (s.startsWith(QLatin1Char('.')))
        s.remove(0, 1);
    return s;
}

int letters(const QString &text)
{
    int n = 0;
    for (const QChar c : text)
        n += c.isLetter() ? 1 : 0;
    return n;
}

ExtractedText failed(const QString &why)
{
    ExtractedText t;
    t.state = ExtractedText::State::Failed;
    t.detail = why;
    return t;
}

// The state depends on letters, not length: a result of only digits and spaces, such as "12 34",
// counts as NoText.
ExtractedText finish(ExtractedText t)
{
    if (t.text.size() > TextExtractor::kMaxChars)
        t.text.truncate(TextExtractor::kMaxChars);
    t.text.replace(QChar(0x0C), QLatin1Char('\n'));   // page breaks
    t.state = letters(t.text) > 0 ? ExtractedText::State::Text : ExtractedText::State::NoText;
    return t;
}

} // namespace

bool TextExtractor::isWordFile(const QString &ext)
{
    static const QStringList kinds{QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("odt"),
                                   QStringLiteral("rtf"), QStringLiteral("dot"), QStringLiteral("dotx")};
    return kinds.contains(suffixOf(ext));
}

bool TextExtractor::isImage(const QString &ext)
{
    static const QStringList kinds{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                   QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("bmp"),
                                   QStringLiteral("gif"), QStringLiteral("webp")};
    return kinds.contains(suffixOf(ext));
}

bool TextExtractor::canOcr()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty())
        return false;
    QProcess p;
    p.start(program, {QStringLiteral("--list-langs")});
    if (!p.waitForFinished(10000))
        return false;
    const QString langs = QString::fromUtf8(p.readAllStandardOutput());
    // The language list is printed one per line, so the leading newline makes each code match only
    // at the start of a line; both must be listed.
    return langs.contains(QStringLiteral("\nara")) && langs.contains(QStringLiteral("\nfra"));
}

TextExtractor::Run TextExtractor::run(const QString &program, const QStringList &args, int timeoutMs)
{
    Run r;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        r.error = program + QStringLiteral(" not installed");
        return r;
    }
    QProcess p;
    // One thread each: the workstation stays responsive while documents are read.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    // With a null standard input, a program that tries to read input gets end-of-file instead of
    // waiting.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(path, args);
    if (!p.waitForStarted(10000)) {
        r.error = p.errorString();
        return r;
    }
    QElapsedTimer waited;
    waited.start();
    // Waiting in 100 ms steps lets a cancel or the timeout be noticed within a tenth of a second
    // instead of only when the program ends.
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(100)) {
        if (cancelled() || waited.elapsed() > timeoutMs) {
            p.kill();
            p.waitForFinished(5000);
            r.error = cancelled() ? QStringLiteral("stopped") : program + QStringLiteral(" timed out");
            return r;
        }
    }
    r.out = p.readAllStandardOutput();
    // Success needs a normal exit with code 0. Otherwise the first 300 bytes of standard error
    // explain the failure.
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!r.ok)
        r.error = program + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError().left(300)).trimmed();
    return r;
}

ExtractedText TextExtractor::extract(const QByteArray &bytes, const QString &ext)
{
    const QString suffix = suffixOf(ext);
    // Text files are decoded as UTF-8 and count as one page. Any suffix other than txt, pdf, a
    // word-processor kind or an image kind returns a default ExtractedText without starting a
    // program.
    const bool word = isWordFile(suffix), image = isImage(suffix);
    if (suffix == QLatin1String("txt")) {
        ExtractedText t;
        t.text = QString::fromUtf8(bytes);
        t.pages = 1;
        return finish(t);
    }
    if (!word && !image && suffix != QLatin1String("pdf"))
        return {};   // a kind without text we can read: nothing to search
    // A private copy under a plain name: the document's own name never reaches a command line.
    QTemporaryDir work(privateTempDir() + QStringLiteral("/text-XXXXXX"));
    // An empty suffix gives "doc.bin". The folder and its files are removed when `work` goes out
    // of scope at the end of extract().
    const QString input = work.filePath(QStringLiteral("doc.") + (suffix.isEmpty() ? QStringLiteral("bin") : suffix));
    {
        QFile f(input);
        if (!work.isValid() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return failed(QStringLiteral("cannot write a working copy"));
    }
    if (word) {
        const QString out = work.filePath(QStringLiteral("doc.txt"));
        QString error;
        if (!WordProcessor::convert(input, out, &error, m_cancel))
            return failed(error);
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly))
            return failed(QStringLiteral("no converted text"));
        ExtractedText t;
        // At most three bytes of UTF-8 make one character, so this read is enough for kMaxChars
        // characters. A leading byte-order mark is dropped before decoding.
        QByteArray raw = f.read(qint64(kMaxChars) * 3);
        if (raw.startsWith("\xEF\xBB\xBF"))
            raw.remove(0, 3);
        t.text = QString::fromUtf8(raw);
        // The converter gives no page count, so it is estimated at 3000 characters a page: 7500
        // characters count as 3 pages.
        t.pages = 1 + int(t.text.size() / 3000);
        return finish(t);
    }
    if (image)
        return ocr({input});
    return fromPdf(input, work.path());
}

ExtractedText TextExtractor::fromPdf(const QString &path, const QString &work)
{
    const Run info = run(QStringLiteral("pdfinfo"), {path}, 60000);
    if (!info.ok)
        return failed(info.error);
    static const QRegularExpression pagesLine(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    // A missing or unreadable page count counts as one page. The pdftotext timeout grows with the
    // page count: a 10-page PDF gets 140000 ms.
    const int pages = qMax(1, pagesLine.match(QString::fromUtf8(info.out)).captured(1).toInt());
    const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")},
                         120000 + 2000 * pages);
    if (!text.ok)
        return failed(text.error);
    // The text layer is kept when it has at least 20 letters a page. A 5-page PDF needs 100
    // letters; with fewer, the pages are read as images.
    ExtractedText t;
    t.text = QString::fromUtf8(text.out);
    t.pages = pages;
    // A scan saved as PDF has no text layer: its pages are read as images.
    if (letters(t.text) >= 20 * pages)
        return finish(t);
    // Only the first kMaxOcrPages pages are rendered, at 300 dpi in grey, with one minute allowed
    // per page.
    const int ocrPages = qMin(pages, kMaxOcrPages);
    const Run images = run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                                        QStringLiteral("-png"), QStringLiteral("-l"), QString::number(ocrPages),
                                                        path, QDir(work).filePath(QStringLiteral("page"))},
                           60000 * ocrPages);
    if (!images.ok)
        return failed(images.error);
    QStringList files;
    for (const QString &f : QDir(work).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
        files << QDir(work).filePath(f);
    ExtractedText o = ocr(files);
    // The page count reported is the PDF's own, not the number of pages read by OCR.
    o.pages = pages;
    return o;
}

ExtractedText TextExtractor::ocr(const QStringList &images)
{
    ExtractedText t;
    t.ocr = true;
    for (const QString &image : images) {
        // Cancellation is checked between images, and a failure on any one image discards the text
        // read so far.
        if (cancelled())
            return failed(QStringLiteral("stopped"));
        const Run r = run(QStringLiteral("tesseract"), {image, QStringLiteral("stdout"), QStringLiteral("-l"), ocrLanguages()},
                          180000);
        if (!r.ok)
            return failed(r.error);
        t.text += QString::fromUtf8(r.out) + QLatin1Char('\n');
        ++t.pages;
        // Reading stops once the text passes kMaxChars; finish() then cuts it to the cap.
        if (t.text.size() > kMaxChars)
            break;
    }
    return finish(t);
}

} // namespace maktab
