#pragma once
// Not a window: reads the text of a stored document (word processor, pdftotext, OCR) for the document search.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>

namespace maktab {

// The text inside a stored document, read from a private copy of its bytes:
// the word processor's headless conversion for word-processor files,
// `pdftotext` for PDF, and OCR (Arabic and French) for images and for PDF
// pages without a text layer. The document itself is never changed.
struct ExtractedText {
    enum class State { Text = 0, NoText = 1, Failed = 2 };
    State state = State::NoText;
    QString text;
    int pages = 0;
    bool ocr = false;
    QString detail;   // why it failed (English, for logs)
};

class TextExtractor {
public:
    // `cancel` turning true stops the running program and ends with Failed.
    explicit TextExtractor(const std::atomic_bool *cancel = nullptr) : m_cancel(cancel) {}

    ExtractedText extract(const QByteArray &bytes, const QString &ext);

    // The OCR languages and whether the OCR program has them.
    static QString ocrLanguages() { return QStringLiteral("ara+fra"); }
    static bool canOcr();
    // Kinds of file by extension (".docx" or "docx").
    static bool isWordFile(const QString &ext);
    static bool isImage(const QString &ext);

    static constexpr int kMaxOcrPages = 200;
    static constexpr int kMaxChars = 4 * 1024 * 1024;

private:
    struct Run {
        bool ok = false;
        QByteArray out;
        QString error;
    };
    Run run(const QString &program, const QStringList &args, int timeoutMs);
    ExtractedText fromPdf(const QString &path, const QString &work);
    ExtractedText ocr(const QStringList &images);
    bool cancelled() const { return m_cancel && m_cancel->load(); }

    const std::atomic_bool *m_cancel;
};

} // namespace maktab
