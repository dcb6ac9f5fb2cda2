/*
 * Turns office data into three printable HTML layouts, each wrapped in a ReportPrinter: the
 * hearing schedule, the contact list and the payment receipt. The layout builders take plain rows
 * and the office name and touch neither the database nor a window. scheduleRows() and
 * receiptData() read those rows from queries, and officeHeading() reads the name. The print entry
 * points go through showLayout(), which fetches the heading, builds the layout and opens its
 * preview, and shows any DbError raised along the way instead of letting it escape.
 */
#include "documents/PrintedLists.h"

#include "core/DbError.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/Formats.h"
#include "ui/Prompter.h"

#include <QLocale>
#include <QSizeF>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace maktab {

namespace {

// Lists print on Letter; the receipt uses its own 150 x 130 mm page.
const QPageSize kLetter(QPageSize::Letter);
const QPageSize kReceiptPage(QSizeF(150, 130), QPageSize::Millimeter, QStringLiteral("Receipt 150x130"));

// Every value from the database or a caller is escaped here before it is put into the HTML
// strings.
QString esc(const QString &text) { return ReportPrinter::escape(text); }

// align is inserted as given; the callers here pass "center" or "right".
QString officeBlock(const QString &office, const char *align)
{
    return QStringLiteral("<p align=\"%1\" style=\"font-size: 16pt; font-weight: bold; margin-bottom: 2px;\">%2</p>")
        .arg(QLatin1String(align), esc(office));
}

QString titleBlock(const QString &title)
{
    // A blank title adds no paragraph at all, rather than an empty underlined line.
    if (title.trimmed().isEmpty())
        return QString();
    return QStringLiteral("<p align=\"center\" style=\"font-size: 14pt; font-weight: bold; margin-bottom: 8px;\">"
                          "<u>%1</u></p>")
        .arg(esc(title));
}

// Reads columns by name, so the source needs FDATE, CONom, FNature, Clnom, FCause and af_NumCourt
// in any order; a missing column leaves its field empty or the date invalid.
ScheduleRow scheduleRowOf(const QSqlRecord &r)
{
    ScheduleRow row;
    row.date = r.value(QStringLiteral("FDATE")).toDate();
    row.court = r.value(QStringLiteral("CONom")).toString();
    row.nature = r.value(QStringLiteral("FNature")).toString();
    row.client = r.value(QStringLiteral("Clnom")).toString();
    row.cause = r.value(QStringLiteral("FCause")).toString();
    row.numCourt = r.value(QStringLiteral("af_NumCourt")).toString();
    return row;
}

// make receives the office heading and returns the layout. Both the heading query and make itself
// run inside the try, so a DbError thrown while reading a receipt's data is handled like one from
// the heading. what names the layout for showDbError.
template <typename Make>
void showLayout(TFData &data, QWidget *parent, const QString &what, Make make)
{
    try {
        const ReportPrinter report = make(PrintedLists::officeHeading(data.db()));
        report.preview(parent);
    } catch (const DbError &e) {
        showDbError(parent, what, e);
    }
}

} // namespace

QString PrintedLists::money(double value)
{
    // English locale with two fixed decimals: 1234.5 prints as "1,234.50" whatever the system
    // language.
    return QLocale(QLocale::English).toString(value, 'f', 2);
}

QString PrintedLists::dateText(const QDate &date)
{
    return fmt::date(date);
}

ReportPrinter PrintedLists::hearingSchedule(const QString &office, const QString &title,
                                            const QList<ScheduleRow> &rows)
{
    // Groups in the order their first case comes in the caller's list.
    QList<QDate> dates;
    // Rows dated the 5th, the 3rd and the 5th give a group for the 5th and then one for the 3rd,
    // with both rows of the 5th kept in list order. Invalid dates compare equal, so every case
    // without a hearing falls into one group.
    for (const ScheduleRow &r : rows)
        if (!dates.contains(r.date))
            dates.append(r.date);

    const QStringList headings{QStringLiteral("الجهة القضائية"), QStringLiteral("النوع"), QStringLiteral("في حق"),
                               QStringLiteral("الغرض"), QStringLiteral("ملاحظة")};
    QString html = officeBlock(office, "center") + titleBlock(title);
    for (const QDate &d : dates) {
        // The group without a date gets a fixed label instead of dateText().
        const QString day = d.isValid() ? dateText(d) : QStringLiteral("غير محددة");
        html += ReportPrinter::fields({{QStringLiteral("جلسة"), day}},
                                      QStringLiteral("font-size: 12pt; margin-top: 10px; margin-bottom: 4px;"));
        QList<QStringList> lines;
        // Each group rescans the whole list, so the cost grows with the number of groups times the
        // number of rows.
        for (const ScheduleRow &r : rows)
            if (r.date == d)
                lines.append({r.court, r.nature, r.client, r.cause, r.numCourt});
        // Five column widths that add up to 100, in the same order as the headings and each line.
        html += ReportPrinter::table(headings, lines, {24, 20, 22, 20, 14});
    }
    ReportPrinter report(QStringLiteral("جدول الجلسات"), kLetter);
    report.setHtml(html);
    return report;
}

ReportPrinter PrintedLists::clientList(const QString &office, const QString &title, const QList<ContactListRow> &rows)
{
    QString html = officeBlock(office, "right") + titleBlock(title);
    QList<QStringList> lines;
    for (const ContactListRow &r : rows)
        lines.append({r.name, r.tell, r.address, r.tell2});
    html += ReportPrinter::table({QStringLiteral("الاسم و اللقب"), QStringLiteral("رقم الهاتف 1"),
                                  QStringLiteral("العنوان"), QStringLiteral("رقم الهاتف 2")},
                                 lines, {32, 18, 32, 18});
    ReportPrinter report(QStringLiteral("قائمة جهات الاتصال"), kLetter);
    report.setHtml(html);
    return report;
}

ReportPrinter PrintedLists::paymentReceipt(const QString &office, const ReceiptData &receipt)
{
    QString html = officeBlock(office, "center");
    // The receipt title is fixed text, not the caller's, so titleBlock is not used.
    html += QStringLiteral("<p align=\"center\" style=\"font-size: 14pt; font-weight: bold; margin-top: 4px; "
                           "margin-bottom: 10px;\"><u>%1</u></p>")
                .arg(esc(QStringLiteral("وصل تسديد مبلغ")));
    // Amount and rest both go through money() followed by a currency suffix; the date goes through
    // dateText().
    html += ReportPrinter::fields({{QStringLiteral("دفع من طرف"), receipt.payer},
                                   {QStringLiteral("المبلغ المدفــــــــوع"), money(receipt.amount) + QStringLiteral(" دج")},
                                   {QStringLiteral("المبلغ المتبقي"), money(receipt.rest) + QStringLiteral(" دج")},
                                   {QStringLiteral("تاريخ الدفع"), dateText(receipt.date)}},
                                  QStringLiteral("font-size: 13pt;"));
    html += QStringLiteral("<p align=\"left\" style=\"font-size: 12pt; font-weight: bold; margin-top: 24px; "
                           "margin-left: 30px;\">%1</p>")
                .arg(esc(QStringLiteral("الإمضــــاء")));
    ReportPrinter report(QStringLiteral("وصل تسديد مبلغ"), kReceiptPage);
    report.setHtml(html);
    return report;
}

QString PrintedLists::officeHeading(const QSqlDatabase &db)
{
    // Takes the bureau row with the lowest id, so further rows in that table never change the
    // heading.
    return sql::scalar(db, QStringLiteral("SELECT bureau_Nom FROM bureau ORDER BY id LIMIT 1")).toString();
}

QList<ScheduleRow> PrintedLists::scheduleRows(const QSqlQueryModel *model)
{
    QList<ScheduleRow> rows;
    // A null model gives no rows rather than failing.
    if (!model)
        return rows;
    for (int i = 0; i < model->rowCount(); ++i)
        rows.append(scheduleRowOf(model->record(i)));
    return rows;
}

QList<ScheduleRow> PrintedLists::scheduleRows(QSqlQuery &query)
{
    QList<ScheduleRow> rows;
    // Reads from the query's current position to its end and consumes it; a query already past its
    // rows yields nothing.
    while (query.next())
        rows.append(scheduleRowOf(query.record()));
    return rows;
}

ReceiptData PrintedLists::receiptData(const QSqlDatabase &db, qint64 paymentId)
{
    // The LEFT JOIN keeps the payment when its client row is missing; the name columns then read
    // as empty text.
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT p.Pai_Prix, p.Pai_Date, c.Cl_Nom, c.Cl_Prenom, "
                                           "GetCredit(p.Pai_Client) FROM paiement p "
                                           "LEFT JOIN client c ON c.Cl_Id = p.Pai_Client WHERE p.Pai_id = ?"),
                            {paymentId});
    // No row means no such payment, which is thrown as a DbError so showLayout shows it like a
    // database failure.
    if (!q.next())
        throw DbError(QStringLiteral("لا يوجد دفع بالرقم %1").arg(paymentId));
    ReceiptData r;
    r.amount = q.value(0).toDouble();
    r.date = q.value(1).toDate();
    // The payer text is Cl_Nom followed by each non-blank line of Cl_Prenom: a name A with the
    // lines "B", "" and " C" gives "A، B، C".
    QStringList payer{q.value(2).toString().trimmed()};
    for (const QString &extra : q.value(3).toString().split(QLatin1Char('\n'))) {
        const QString name = extra.trimmed();
        if (!name.isEmpty())
            payer.append(name);
    }
    // Drops the leading name when it is empty, so a payment without a client does not begin with a
    // separator.
    payer.removeAll(QString());
    r.payer = payer.join(QStringLiteral("، "));
    // rest is GetCredit for the payment's client, evaluated when the receipt is read.
    r.rest = q.value(4).toDouble();
    return r;
}

void PrintedLists::printHearingSchedule(TFData &data, const QString &title, const QList<ScheduleRow> &rows,
                                        QWidget *parent)
{
    showLayout(data, parent, QStringLiteral("جدول الجلسات"),
               [&](const QString &office) { return hearingSchedule(office, title, rows); });
}

void PrintedLists::printHearingSchedule(TFData &data, const QString &title, const QSqlQueryModel *caseList,
                                        QWidget *parent)
{
    // The model's rows are copied out first, so the layout does not rely on the model afterwards.
    printHearingSchedule(data, title, scheduleRows(caseList), parent);
}

void PrintedLists::printClientList(TFData &data, const QString &title, const QList<ContactListRow> &rows,
                                   QWidget *parent)
{
    showLayout(data, parent, QStringLiteral("قائمة جهات الاتصال"),
               [&](const QString &office) { return clientList(office, title, rows); });
}

void PrintedLists::printPaymentReceipt(TFData &data, qint64 paymentId, QWidget *parent)
{
    showLayout(data, parent, QStringLiteral("وصل تسديد مبلغ"), [&](const QString &office) {
        // receiptData runs inside the lambda, so its DbError, including one for an unknown payment
        // id, reaches showLayout's handler.
        return paymentReceipt(office, receiptData(data.db(), paymentId));
    });
}

} // namespace maktab
