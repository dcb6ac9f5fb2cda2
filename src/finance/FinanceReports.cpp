/*
 * Lays out the printed expenses list and the printed financial statistics as HTML for
 * ReportPrinter on Letter pages. Each report turns its rows into table text, adds a centred
 * underlined title, and lists its chart images under the table through chartBlocks, which
 * registers every image with the report under the name its img tag refers to. Every amount goes
 * through amount, so table cells and totals read alike.
 */
#include "finance/FinanceReports.h"

#include "documents/PrintedLists.h"

namespace maktab {

namespace {

const QPageSize kLetter(QPageSize::Letter);

QString esc(const QString &text) { return ReportPrinter::escape(text); }

QString centredTitle(const QString &title)
{
    return QStringLiteral("<p align=\"center\" style=\"font-size: 15pt; font-weight: bold; margin-bottom: 8px;\">"
                          "<u>%1</u></p>")
        .arg(esc(title));
}

// The charts under the list, each on the width of the page.
QString chartBlocks(ReportPrinter &report, const QList<QImage> &charts)
{
    QString html;
    for (qsizetype i = 0; i < charts.size(); ++i) {
        // A null image is skipped, but the index still counts it, so names stay unique and follow
        // the position in charts.
        if (charts[i].isNull())
            continue;
        const QString name = QStringLiteral("chart%1.png").arg(i);
        report.addImage(name, charts[i]);
        // Every chart is shown at a fixed width of 680 pixels.
        html += QStringLiteral("<p align=\"center\" style=\"margin-top: 14px;\"><img src=\"%1\" width=\"%2\"></p>")
                    .arg(name)
                    .arg(680);
    }
    return html;
}

} // namespace

QString FinanceReports::amount(double value)
{
    // A right-to-left mark after the number keeps the space inside the Arabic run,
    // where it is drawn (at the number's edge it was lost); no break between them.
    return PrintedLists::money(value) + QChar(0x200F) + QChar(0x00A0) + QStringLiteral("دج");
}

ReportPrinter FinanceReports::expenses(const QString &title, const QList<ExpenseRecord> &rows, const QImage &chart)
{
    QList<QStringList> lines;
    double total = 0;
    int n = 0;
    for (const ExpenseRecord &r : rows) {
        // Numbers follow the order of rows, so the caller's sort is the printed sort; party and
        // description share one cell.
        lines.append({QString::number(++n), PrintedLists::dateText(r.date), r.party + QStringLiteral(" : ") + r.description,
                      amount(r.amount)});
        total += r.amount;
    }
    ReportPrinter report(QStringLiteral("قائمة المصاريف"), kLetter);
    QString html = centredTitle(title);
    html += ReportPrinter::table({QStringLiteral("الرقم"), QStringLiteral("التاريخ"), QStringLiteral("تفاصيل"),
                                  QStringLiteral("قيمة الصرف")},
                                 lines, {8, 16, 56, 20});
    // Label and amount in cells of their own: the colon stays after the label, as Arabic reads.
    html += ReportPrinter::fields({{QStringLiteral("المجمــــــوع"), amount(total)}},
                                  QStringLiteral("font-size: 13pt; font-weight: bold; margin-top: 8px;"));
    // A null chart adds nothing, so the list prints without a picture.
    html += chartBlocks(report, {chart});
    report.setHtml(html);
    return report;
}

ReportPrinter FinanceReports::statistics(const QString &office, const QString &title,
                                         const QList<StatisticsRow> &rows, const QList<QImage> &charts)
{
    QList<QStringList> lines;
    for (const StatisticsRow &r : rows)
        lines.append({r.numCourt, r.clientName, amount(r.fee), r.subject, amount(r.credit),
                      PrintedLists::dateText(r.opened)});
    ReportPrinter report(QStringLiteral("الاحصائيات المالية"), kLetter);
    QString html = QStringLiteral("<p align=\"right\" style=\"font-size: 16pt; font-weight: bold;\">%1</p>").arg(esc(office));
    // A title of only spaces counts as empty.
    html += centredTitle(title.trimmed().isEmpty() ? QStringLiteral("الاحصائيات المالية") : title);
    html += ReportPrinter::table({QStringLiteral("رقم القضية"), QStringLiteral("اسم الموكل"), QStringLiteral("الاتعـــاب"),
                                  QStringLiteral("موضوع القضية"), QStringLiteral("المبلغ المدان"),
                                  QStringLiteral("تاريخ ايداع الملف")},
                                 lines, {14, 20, 16, 20, 16, 14});
    html += chartBlocks(report, charts);
    report.setHtml(html);
    return report;
}

} // namespace maktab
