#pragma once
#include "ui/ReportPrinter.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class QSqlQuery;
class QSqlQueryModel;
class QWidget;

namespace maktab {

class TFData;

// One line of the hearing schedule: a case and its next hearing.
struct ScheduleRow {
    QDate date;        // FDATE, invalid when the case has no hearing yet
    QString court;     // CONom
    QString nature;    // FNature
    QString client;    // Clnom
    QString cause;     // FCause
    QString numCourt;  // af_NumCourt
};

// One line of the printed contact list.
struct ContactListRow {
    QString name;
    QString tell;
    QString address;
    QString tell2;
};

// What the payment receipt shows.
struct ReceiptData {
    QString payer;    // the client's name, then his additional clients
    double amount = 0;
    double rest = 0;  // what the client still owes after this payment
    QDate date;
};

// The three printed layouts: the hearing schedule, the contact list and the
// payment receipt. Each carries the office heading (bureau.bureau_Nom).
class PrintedLists {
public:
    // --- layouts (no database, no window) ---
    static ReportPrinter hearingSchedule(const QString &office, const QString &title, const QList<ScheduleRow> &rows);
    static ReportPrinter clientList(const QString &office, const QString &title, const QList<ContactListRow> &rows);
    static ReportPrinter paymentReceipt(const QString &office, const ReceiptData &receipt);

    // --- data ---
    // The office heading; throws DbError.
    static QString officeHeading(const QSqlDatabase &db);
    // Rows of a case list read from `vaffaire` (columns FDATE, CONom, FNature, Clnom, FCause, af_NumCourt).
    static QList<ScheduleRow> scheduleRows(const QSqlQueryModel *model);
    static QList<ScheduleRow> scheduleRows(QSqlQuery &query);
    // The receipt of payment `paymentId`; throws DbError (also when there is no such payment).
    static ReceiptData receiptData(const QSqlDatabase &db, qint64 paymentId);

    // --- entry points for the windows: preview with print and PDF export ---
    // Database errors are shown to the user.
    static void printHearingSchedule(TFData &data, const QString &title, const QList<ScheduleRow> &rows,
                                     QWidget *parent);
    static void printHearingSchedule(TFData &data, const QString &title, const QSqlQueryModel *caseList,
                                     QWidget *parent);
    static void printClientList(TFData &data, const QString &title, const QList<ContactListRow> &rows,
                                QWidget *parent);
    static void printPaymentReceipt(TFData &data, qint64 paymentId, QWidget *parent);

    // Money as printed: two decimals, thousands grouped.
    static QString money(double value);
    static QString dateText(const QDate &date);
};

} // namespace maktab
