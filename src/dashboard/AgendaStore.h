#pragma once
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QMetaType>
#include <QTime>

namespace maktab {

// One item of the agenda: an appointment (table alert) or a legal deadline (table deadlines).
struct AgendaItem {
    enum Kind { Alert, Deadline };
    Kind kind = Alert;
    QString id;            // alert.id, or deadlines.id as text
    QDate date;            // dt_appointment or deadline_date
    // appointment
    QString topic;
    QTime time;
    QString subject;
    QString client;
    // deadline
    QString caseTitle;
    QString caseNumber;
    bool hasCaseNumber = false;
    QString typeLabel;
    bool done = false;

    QString itemType() const { return kind == Alert ? QStringLiteral("Alert") : QStringLiteral("Deadline"); }
};

// Reads, orders and deletes agenda items; every user's items are shown.
class AgendaStore {
public:
    // Appointments then deadlines of the filter's period (HearingPeriods::AgendaFilter),
    // merged and sorted with lessThan.
    static QList<AgendaItem> load(const QSqlDatabase &db, int filter, const QDate &today);
    // Earlier date first; on the same date appointments before deadlines, appointments
    // by their time; deadlines of one date keep their order.
    static bool lessThan(const AgendaItem &a, const AgendaItem &b);
    static void sort(QList<AgendaItem> &items);
    // Soft delete: alert.deleted = 1, deadlines.deleted_at = now.
    static void remove(const QSqlDatabase &db, const AgendaItem &item);
};

// How an item looks, given the current moment.
namespace AgendaLook {
bool isToday(const AgendaItem &a, const QDate &today);
// Before today, or today at a time already gone.
bool isPast(const AgendaItem &a, const QDateTime &now);
QColor iconColor(const AgendaItem &item, const QDateTime &now);
QColor background(const AgendaItem &item, const QDateTime &now);
QString icon(const AgendaItem &item);
QString appointmentIcon(const QString &topic);
QString arabicDayName(const QDate &date);
// Appointment: "hh:mm". Deadline: days remaining, "منتهي" or "مكتمل".
QString timeText(const AgendaItem &item, const QDate &today);
QColor timeColor(const AgendaItem &item, const QDate &today);
QString dayText(const AgendaItem &item);       // weekday, line break, dd/MM/yyyy
QString description(const AgendaItem &item);   // the subject lines
} // namespace AgendaLook

} // namespace maktab

Q_DECLARE_METATYPE(maktab::AgendaItem)
