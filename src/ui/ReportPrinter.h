#pragma once
#include <QImage>
#include <QMap>
#include <QMarginsF>
#include <QPageSize>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class QPrinter;
class QTextDocument;
class QWidget;

namespace maktab {

// One printed layout: right-to-left rich text laid out on a fixed page.
// Every printed list of the application goes through this class, so the
// preview window, the PDF export and the Arabic font are the same everywhere.
class ReportPrinter {
public:
    ReportPrinter(const QString &documentName, const QPageSize &pageSize,
                  const QMarginsF &marginsMm = QMarginsF(10, 10, 10, 10));

    // Body of the layout (Qt rich text); the document sets direction and font.
    void setHtml(const QString &html) { m_html = html; }
    QString html() const { return m_html; }
    // An image the body shows with <img src="name">.
    void addImage(const QString &name, const QImage &image) { m_images.insert(name, image); }
    QMap<QString, QImage> images() const { return m_images; }
    QString documentName() const { return m_name; }
    QPageSize pageSize() const { return m_pageSize; }

    // Lays the document out on `printer` (page size and margins set first) and prints it.
    void print(QPrinter *printer) const;
    // Writes a PDF; false with `error` set when the file cannot be written.
    bool exportPdf(const QString &path, QString *error = nullptr) const;
    // Print preview (modal, through the prompter) with print and PDF export.
    void preview(QWidget *parent) const;
    // The layout as a document (font, direction, body), before pagination.
    void buildDocument(QTextDocument &doc) const;

    // The Arabic font family every layout uses (an installed one, chosen explicitly so PDFs embed it).
    static QString arabicFontFamily();
    // A framed table whose first column is on the right; `widths` in percent
    // of the line, one per column (optional).
    static QString table(const QStringList &headings, const QList<QStringList> &rows,
                         const QList<int> &widths = {});
    // Lines of "label : value", the label on the right and its value apart on
    // its left, each in its own cell so neither runs into the other.
    using Field = std::pair<QString, QString>;
    static QString fields(const QList<Field> &lines, const QString &style = QString());
    // Text made safe for rich text (line breaks kept).
    static QString escape(const QString &text);

private:
    void setUpPrinter(QPrinter *printer) const;

    QString m_name;
    QPageSize m_pageSize;
    QMarginsF m_margins;
    QString m_html;
    QMap<QString, QImage> m_images;
};

} // namespace maktab
