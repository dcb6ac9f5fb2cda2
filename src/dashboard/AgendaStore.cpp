/*
 * Reads appointments and deadlines into one agenda list and decides how each item looks. load runs
 * both queries over the same optional date range, appends both kinds into one list and orders it
 * with lessThan. remove only marks rows as deleted. The AgendaLook functions compute colours,
 * icons and texts from an item and the current date or moment, so a caller can redraw them as time
 * passes without reading the database again.
 */
#include "dashboard/AgendaStore.h"

#include "core/Sql.h"
#include "dashboard/HearingPeriods.h"
#include "ui/Formats.h"

#include <QSqlQuery>
#include <algorithm>

namespace maktab {

QList<AgendaItem> AgendaStore::load(const QSqlDatabase &db, int filter, const QDate &today)
{
    DayRange range;
    // When the filter has no period, agendaRange returns false, so both queries drop their BETWEEN
    // and bind nothing; otherwise the same two dates fill both queries' placeholders.
    const bool ranged = HearingPeriods::agendaRange(filter, today, &range);
    const QVariantList values = ranged ? QVariantList{range.from, range.to} : QVariantList{};
    QList<AgendaItem> items;

    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT id, topic, dt_appointment, time_appointment, Subject, client"
                                           " FROM alert WHERE deleted = 0")
                                + (ranged ? QStringLiteral(" AND dt_appointment BETWEEN ? AND ?") : QString())
                                + QStringLiteral(" ORDER BY dt_appointment, time_appointment"),
                            values);
    while (q.next()) {
        AgendaItem a;
        a.kind = AgendaItem::Alert;
        a.id = q.value(0).toString();
        a.topic = q.value(1).toString();
        a.date = q.value(2).toDate();
        a.time = q.value(3).toTime();
        a.subject = q.value(4).toString();
        a.client = q.value(5).toString();
        items.append(a);
    }

    q = sql::exec(db,
                  QStringLiteral("SELECT id, case_title, case_number, type_label, deadline_date, done"
                                 " FROM deadlines WHERE deleted_at IS NULL")
                      + (ranged ? QStringLiteral(" AND deadline_date BETWEEN ? AND ?") : QString())
                      + QStringLiteral(" ORDER BY deadline_date"),
                  values);
    while (q.next()) {
        AgendaItem d;
        d.kind = AgendaItem::Deadline;
        d.id = q.value(0).toString();
        d.caseTitle = q.value(1).toString();
        // Presence is judged on NULL only, so an empty case number still counts as present and
        // description prints its line.
        d.hasCaseNumber = !q.value(2).isNull();
        d.caseNumber = q.value(2).toString();
        d.typeLabel = q.value(3).toString();
        d.date = q.value(4).toDate();
        d.done = q.value(5).toInt() != 0;
        items.append(d);
    }
    // Stable sorting matters: lessThan treats deadlines of one date as equal, so they keep the
    // deadline_date order the server returned.
    sort(items);
    return items;
}

bool AgendaStore::lessThan(const AgendaItem &a, const AgendaItem &b)
{
    if (a.date != b.date)
        return a.date < b.date;   // an item without a date sorts first, like a zero date
    // On the same date, an appointment sorts before a deadline whichever argument it is.
    if (a.kind != b.kind)
        return a.kind == AgendaItem::Alert;
    if (a.kind == AgendaItem::Alert)
        return a.time < b.time;
    return false;
}

void AgendaStore::sort(QList<AgendaItem> &items) { std::stable_sort(items.begin(), items.end(), lessThan); }

void AgendaStore::remove(const QSqlDatabase &db, const AgendaItem &item)
{
    // An appointment's id is bound as text, while a deadline's id is turned back into a 64-bit
    // unsigned number; non-numeric text converts to 0.
    if (item.kind == AgendaItem::Alert)
        sql::exec(db, QStringLiteral("UPDATE alert SET deleted = 1 WHERE id = ?"), {item.id});
    else
        sql::exec(db, QStringLiteral("UPDATE deadlines SET deleted_at = NOW() WHERE id = ?"),
                  {QVariant::fromValue<quint64>(item.id.toULongLong())});
}

namespace AgendaLook {

namespace {
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kLightGrey(0xF0, 0xF0, 0xF0);
const QColor kLightGreen(0xE8, 0xF5, 0xE8);
} // namespace

bool isToday(const AgendaItem &a, const QDate &today) { return a.date == today; }

bool isPast(const AgendaItem &a, const QDateTime &now)
{
    const QDate today = now.date();
    // The time matters only on today. For example, at 14:00 an appointment today at 09:30 is past,
    // but one at 15:00 is not.
    return a.date < today || (a.date == today && a.time < now.time());
}

QColor iconColor(const AgendaItem &item, const QDateTime &now)
{
    const QDate today = now.date();
    // Appointments are grey once past, green today, blue tomorrow and black after that.
    if (item.kind == AgendaItem::Alert) {
        if (isPast(item, now))
            return kGrey;
        if (item.date == today)
            return kGreen;
        if (item.date == today.addDays(1))
            return kBlue;
        return Qt::black;
    }
    // Completion is checked before the date, so a finished overdue deadline shows grey, not red.
    if (item.done)
        return kGrey;
    if (item.date < today)
        return kRed;
    if (item.date == today)
        return kGreen;
    return kNavy;
}

QColor background(const AgendaItem &item, const QDateTime &now)
{
    const QDate today = now.date();
    if (item.kind == AgendaItem::Alert) {
        if (isPast(item, now))
            return kLightGrey;
        if (item.date == today)
            return kLightGreen;
        return Qt::white;
    }
    // An undone deadline due today gets the light green; a finished one is light grey whatever its
    // date.
    if (!item.done && item.date == today)
        return kLightGreen;
    if (item.done)
        return kLightGrey;
    return Qt::white;
}

QString appointmentIcon(const QString &topic)
{
    struct Row {
        QStringList words;
        QString icon;
    };
    // Rows are tried in list order and the first word found wins, so a topic holding words from
    // two rows gets the earlier row's icon; an empty topic or no match gives the clock.
    static const QList<Row> rows = {
        {{QStringLiteral("اجتماع")}, QStringLiteral("👥")},
        {{QStringLiteral("مكالمة"), QStringLiteral("اتصال")}, QStringLiteral("📞")},
        {{QStringLiteral("عرض"), QStringLiteral("تقديم")}, QStringLiteral("📊")},
        {{QStringLiteral("زيارة"), QStringLiteral("مقابلة")}, QStringLiteral("🏢")},
        {{QStringLiteral("تسليم"), QStringLiteral("استلام")}, QStringLiteral("📦")},
        {{QStringLiteral("طعام")}, QStringLiteral("🍽️")},
        {{QStringLiteral("طبيب")}, QStringLiteral("👨⚕️")},
        {{QStringLiteral("تدريب")}, QStringLiteral("🎓")},
    };
    const QString t = topic.toLower();
    if (!t.isEmpty())
        for (const Row &r : rows)
            for (const QString &w : r.words)
                if (t.contains(w))
                    return r.icon;
    return QStringLiteral("⏰");
}

QString icon(const AgendaItem &item)
{
    if (item.kind == AgendaItem::Alert)
        return appointmentIcon(item.topic);
    return item.done ? QStringLiteral("✓") : QStringLiteral("📅");
}

QString arabicDayName(const QDate &date)
{
    static const QString names[7] = {QStringLiteral("الاثنين"), QStringLiteral("الثلاثاء"),
                                     QStringLiteral("الأربعاء"), QStringLiteral("الخميس"),
                                     QStringLiteral("الجمعة"),   QStringLiteral("السبت"),
                                     QStringLiteral("الأحد")};
    // QDate::dayOfWeek runs from 1 for Monday to 7 for Sunday, so the list starts on Monday. An
    // invalid date gives an empty name.
    return date.isValid() ? names[date.dayOfWeek() - 1] : QString();
}

QString timeText(const AgendaItem &item, const QDate &today)
{
    if (item.kind == AgendaItem::Alert)
        return fmt::time(item.time);
    if (item.done)
        return QStringLiteral("مكتمل");
    // For example, a deadline due today reads 0 days and one due in three days reads 3; an overdue
    // deadline that is not finished gets the expired label.
    if (item.date >= today)
        return QStringLiteral("متبقي ") + QString::number(today.daysTo(item.date)) + QStringLiteral(" يوم");
    return QStringLiteral("منتهي");
}

QColor timeColor(const AgendaItem &item, const QDate &today)
{
    if (item.kind == AgendaItem::Alert || item.done)
        return kGreen;
    // Appointments and finished deadlines stay green; other deadlines are blue until their date
    // passes and red after.
    return item.date >= today ? kBlue : kRed;
}

QString dayText(const AgendaItem &item)
{
    return arabicDayName(item.date) + QLatin1Char('\n') + fmt::date(item.date);
}

QString description(const AgendaItem &item)
{
    if (item.kind == AgendaItem::Alert)
        return item.subject + QLatin1Char('\n') + QStringLiteral("العميل: ") + item.client;
    QString s = QStringLiteral("قضية: ") + item.caseTitle + QLatin1Char('\n') + QStringLiteral("نوع الأجال :")
                + item.typeLabel;
    // The case-number line is added only when the column was not NULL.
    if (item.hasCaseNumber)
        s += QLatin1Char('\n') + QStringLiteral("رقم القضية: ") + item.caseNumber;
    return s;
}

} // namespace AgendaLook

} // namespace maktab
