/*
 * Turns report HTML into printed pages, a print preview or a PDF, laid out right to left in an
 * Arabic font. The static helpers escape, table and fields build HTML fragments; buildDocument
 * wraps the stored m_html and m_images into a QTextDocument, and print paints it page by page on a
 * QPrinter. setUpPrinter must run on the printer before print so page size and margins match the
 * report; exportPdf and preview both do so, and the preview's repaint signal and its PDF action
 * reuse print and exportPdf.
 */
#include "ui/ReportPrinter.h"

#include "ui/Prompter.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>

namespace maktab {

ReportPrinter::ReportPrinter(const QString &documentName, const QPageSize &pageSize, const QMarginsF &marginsMm)
    : m_name(documentName)
    , m_pageSize(pageSize)
    , m_margins(marginsMm)
{
}

QString ReportPrinter::arabicFontFamily()
{
    // Noto Sans Arabic maps its lam-alef ligatures back to letters, so the
    // text of an exported PDF can be searched and copied; the others are
    // fall-backs of the same install list.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char *name : {"Noto Sans Arabic", "Noto Naskh Arabic", "Amiri"}) {
            const QString n = QString::fromLatin1(name);
            if (installed.contains(n))
                return n;
        }
        return QStringLiteral("Noto Sans Arabic");
    }();
    return family;
}

QString ReportPrinter::escape(const QString &text)
{
    QString s = text.toHtmlEscaped();
    // CR LF is replaced first so the pair becomes one break, not two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    s.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return s;
}

QString ReportPrinter::table(const QStringList &headings, const QList<QStringList> &rows, const QList<int> &widths)
{
    // Qt lays table columns out left to right whatever the direction, so the
    // cells are written in reverse: the first column ends up on the right.
    auto cells = [&](const QStringList &texts, const char *tag, const char *align) {
        QString s = QStringLiteral("<tr>");
        for (int i = texts.size() - 1; i >= 0; --i) {
            // Widths follow the original column index, so with headings A, B, C written as C, B,
            // A, widths[0] still belongs to A; a column beyond the widths list gets no width
            // attribute.
            const QString width = i < widths.size() ? QStringLiteral(" width=\"%1%\"").arg(widths[i]) : QString();
            s += QStringLiteral("<%1 align=\"%2\"%3>%4</%1>")
                     .arg(QLatin1String(tag), QLatin1String(align), width, escape(texts[i]));
        }
        return s + QStringLiteral("</tr>");
    };
    QString html = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
                                  "style=\"border-collapse: collapse; border-color: #000000;\">");
    // Headings are centred in the table head; data cells are aligned right.
    html += QStringLiteral("<thead>") + cells(headings, "th", "center") + QStringLiteral("</thead>");
    for (const QStringList &row : rows)
        html += cells(row, "td", "right");
    return html + QStringLiteral("</table>");
}

QString ReportPrinter::fields(const QList<Field> &lines, const QString &style)
{
    // Written value first: Qt lays the cells out left to right (see table()).
    // Right-to-left marks at both ends of each cell hold the colon after the
    // label and the currency after the amount, as Arabic reads, also where the
    // preview replays the text on a left-to-right line.
    const QString rlm(QChar(0x200F));
    QString html = QStringLiteral("<table align=\"right\" cellspacing=\"0\" cellpadding=\"3\" style=\"%1\">").arg(style);
    for (const Field &f : lines)
        html += QStringLiteral("<tr><td align=\"right\">%2</td><td align=\"right\"><b>%1</b></td></tr>")
                    .arg(rlm + escape(f.first.trimmed()) + QStringLiteral(" :") + rlm,
                         rlm + escape(f.second.trimmed()) + rlm);
    return html + QStringLiteral("</table>");
}

void ReportPrinter::setUpPrinter(QPrinter *printer) const
{
    printer->setDocName(m_name);
    printer->setFullPage(false);
    // Landscape sizes (wider than high) are given as such; keep them as given.
    const QSizeF mm = m_pageSize.size(QPageSize::Millimeter);
    // Example: 297 × 210 mm is landscape; it is rebuilt as 210 × 297 with Landscape orientation,
    // since QPageLayout turns a portrait size by its orientation and would otherwise give a tall
    // page.
    const auto orientation = mm.width() > mm.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QPageSize size = orientation == QPageLayout::Landscape
                               ? QPageSize(QSizeF(mm.height(), mm.width()), QPageSize::Millimeter, m_pageSize.name())
                               : m_pageSize;
    printer->setPageLayout(QPageLayout(size, orientation, m_margins, QPageLayout::Millimeter));
}

void ReportPrinter::buildDocument(QTextDocument &doc) const
{
    // The family goes into the default font and the body style, so HTML without its own font still
    // uses it.
    const QString family = arabicFontFamily();
    QFont font(family);
    font.setPointSizeF(11);
    doc.setDefaultFont(font);
    QTextOption option = doc.defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    doc.setDefaultTextOption(option);
    // Zero, because the printer's page layout already supplies the margins.
    doc.setDocumentMargin(0);
    doc.setDefaultStyleSheet(QStringLiteral("body { font-family: '%1'; } "
                                            "th { background-color: #e6e6e6; font-weight: bold; } ")
                                 .arg(family));
    // Images are registered before setHtml so the HTML's image sources resolve to them as it
    // loads.
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
        doc.addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    doc.setHtml(QStringLiteral("<html dir=\"rtl\"><body dir=\"rtl\">%1</body></html>").arg(m_html));
}

void ReportPrinter::print(QPrinter *printer) const
{
    QTextDocument doc;
    // Set before building so the layout measures text at the printer's resolution, which the page
    // size below is also given in.
    doc.documentLayout()->setPaintDevice(printer);
    buildDocument(doc);
    const QRectF page = printer->pageRect(QPrinter::DevicePixel);
    // The printable rectangle in device pixels, so pageCount splits the document at the same
    // height the loop below draws.
    doc.setPageSize(page.size());

    QPainter painter;
    // If the painter cannot start nothing is drawn; exportPdf then finds the error state or no
    // file.
    if (!painter.begin(printer))
        return;
    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer->newPage();
        painter.save();
        // The whole document is drawn for each page, moved up by i page heights and clipped to
        // one: for i = 1 with height h, the band from h to 2h lands at the top.
        const QRectF clip(0, i * page.height(), page.width(), page.height());
        painter.translate(0, -clip.top());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = clip;
        // Text colour forced to black whatever the palette.
        ctx.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, ctx);
        painter.restore();
    }
    painter.end();
}

bool ReportPrinter::exportPdf(const QString &path, QString *error) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    printer.setCreator(QStringLiteral("Maktab"));
    setUpPrinter(&printer);
    print(&printer);
    // Either the printer reports an error or no file exists at the path afterwards.
    if (printer.printerState() == QPrinter::Error || !QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

void ReportPrinter::preview(QWidget *parent) const
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(&printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("reportPreview"));
    dialog.setWindowTitle(m_name);
    dialog.setLayoutDirection(Qt::RightToLeft);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this](QPrinter *p) { print(p); });

    // Large enough for the whole tool bar (print and PDF stay in sight, no overflow handle).
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        // Nine tenths of the free screen area.
        dialog.resize(free.width() * 9 / 10, free.height() * 9 / 10);
    }

    auto *exportPdfAction = new QAction(QStringLiteral("تصدير PDF"), &dialog);
    exportPdfAction->setObjectName(QStringLiteral("actExportPdf"));
    QObject::connect(exportPdfAction, &QAction::triggered, &dialog, [this, &dialog] {
        // The suggested name is the document name plus ".pdf"; an empty answer means cancelled.
        QString path = prompter().saveFileName(&dialog, QStringLiteral("تصدير PDF"), m_name + QStringLiteral(".pdf"),
                                               QStringLiteral("PDF (*.pdf)"));
        if (path.isEmpty())
            return;
        // Added only when missing, case-insensitively, so "Report.PDF" is kept as typed.
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        QString err;
        if (!exportPdf(path, &err))
            prompter().error(&dialog, m_name, QStringLiteral("تعذر حفظ الملف : ") + err);
    });
    if (auto *bar = dialog.findChild<QToolBar *>()) {
        // The layouts have fixed pages: the page set-up and orientation buttons only mislead.
        const QStringList fixedPage{QCoreApplication::translate("QPrintPreviewDialog", "Page setup"),
                                    QCoreApplication::translate("QPrintPreviewDialog", "Portrait"),
                                    QCoreApplication::translate("QPrintPreviewDialog", "Landscape")};
        for (QAction *a : bar->actions())
            if (fixedPage.contains(a->text()))
                a->setVisible(false);
        bar->addAction(exportPdfAction);
    } else {
        // Without a tool bar the action is still attached to the dialog.
        dialog.addAction(exportPdfAction);
    }
    // Through the prompter, so an installed prompter can answer the preview.
    prompter().exec(&dialog);
}

} // namespace maktab
