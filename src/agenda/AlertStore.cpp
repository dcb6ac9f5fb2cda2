/*
 * Reads and writes agenda alerts in the alert table. Every read goes through list, which appends a
 * condition to a fixed SELECT that already skips soft-deleted rows, then maps each row with
 * readRow. save inserts a new row when the record has no id and updates the existing row
 * otherwise. remove only sets deleted to 1, so removed rows stay in the table but no longer appear
 * in any read here.
 */
#include "agenda/AlertStore.h"

#include "core/Sql.h"

#include <QSqlQuery>

namespace maktab {

namespace {
// The query ends with "AND ", so every condition passed to list must be a bare condition. readRow
// reads the columns by position, so this column order and readRow must change together.
const QString kColumns = QStringLiteral("SELECT id, topic, dt_appointment, time_appointment, `client`, `Subject`, "
                                        "is_urgent, priority FROM alert WHERE deleted = 0 AND ");

AlertRecord readRow(const QSqlQuery &q)
{
    AlertRecord r;
    r.id = q.value(0).toString();
    r.topic = q.value(1).toString();
    r.date = q.value(2).toDate();
    r.time = q.value(3).toTime();
    r.client = q.value(4).toString();
    r.subject = q.value(5).toString();
    r.isUrgent = q.value(6).toInt();
    r.priority = q.value(7).toInt();
    return r;
}

// A null typed as a date, rather than an untyped null QVariant, so a missing date is bound as a
// date-typed NULL.
QVariant dateOrNull(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)); }
} // namespace

QList<AlertRecord> AlertStore::list(const QString &where, const QVariantList &values) const
{
    QSqlQuery q = sql::exec(m_db, kColumns + where, values);
    QList<AlertRecord> out;
    while (q.next())
        out.append(readRow(q));
    return out;
}

QList<AlertRecord> AlertStore::period(int period, const QDate &today) const
{
    const QVariant t(today);
    // Past, Today and Tomorrow are exact comparisons. ThisWeek, ThisMonth and Upcoming all use
    // strictly later than today, so today's rows are left out of them. Any other period value
    // returns an empty list.
    switch (period) {
    case Past:
        return list(QStringLiteral("dt_appointment < ?"), {t});
    case Today:
        return list(QStringLiteral("dt_appointment = ?"), {t});
    case Tomorrow:
        return list(QStringLiteral("dt_appointment = ?"), {QVariant(today.addDays(1))});
    // ThisWeek also requires the same year and month as today. If today is Wednesday the 30th, an
    // alert on Friday the 1st of the next month is not listed, even though it falls in the same
    // week.
    case ThisWeek:
        return list(QStringLiteral("dt_appointment > ? AND YEAR(dt_appointment) = YEAR(?) AND "
                                   "MONTH(dt_appointment) = MONTH(?) AND WEEK(dt_appointment) = WEEK(?)"),
                    {t, t, t, t});
    case ThisMonth:
        return list(QStringLiteral("dt_appointment > ? AND YEAR(dt_appointment) = YEAR(?) AND "
                                   "MONTH(dt_appointment) = MONTH(?)"),
                    {t, t, t});
    case Upcoming:
        return list(QStringLiteral("dt_appointment > ?"), {t});
    default:
        return {};
    }
}

QList<AlertRecord> AlertStore::onDate(const QDate &date) const
{
    return list(QStringLiteral("dt_appointment = ?"), {QVariant(date)});
}

std::optional<AlertRecord> AlertStore::find(const QString &id) const
{
    const QList<AlertRecord> rows = list(QStringLiteral("id = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    // If several rows matched the id, only the first is returned.
    return rows.first();
}

bool AlertStore::hasAppointmentsOn(const QDate &today) const
{
    // Uses the same filter as onDate (not deleted, exact date), so this is true exactly when
    // onDate would return a non-empty list.
    return sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM alert WHERE deleted = 0 AND dt_appointment = ?"),
                       {today})
               .toInt()
           > 0;
}

QString AlertStore::save(const AlertRecord &r)
{
    // A missing time is stored as midnight, so it reads back as a valid 00:00 rather than as
    // empty.
    const QVariant time = r.time.isValid() ? QVariant(r.time) : QVariant(QTime(0, 0));
    if (r.id.isEmpty()) {
        // The key comes from the same function the insert trigger uses, so the new row can be selected.
        const QString id = sql::scalar(m_db, QStringLiteral("SELECT CAST(NewRowKey(CONCAT_WS('|', ?, ?, SYSDATE(6))) "
                                                            "AS CHAR)"),
                                       {r.topic, r.subject})
                               .toString();
        // is_urgent and priority are always written as 0, so the values in the record are ignored
        // on insert.
        sql::exec(m_db,
                  QStringLiteral("INSERT INTO alert (id, topic, dt_appointment, time_appointment, `client`, `Subject`, "
                                 "is_urgent, priority) VALUES (?, ?, ?, ?, ?, ?, 0, 0)"),
                  {id, sql::textOrNull(r.topic), dateOrNull(r.date), time, sql::textOrNull(r.client),
                   sql::textOrNull(r.subject)});
        return id;
    }
    // The update also resets is_urgent and priority to 0, whatever the record holds.
    sql::exec(m_db,
              QStringLiteral("UPDATE alert SET topic = ?, dt_appointment = ?, time_appointment = ?, `client` = ?, "
                             "`Subject` = ?, is_urgent = 0, priority = 0 WHERE id = ?"),
              {sql::textOrNull(r.topic), dateOrNull(r.date), time, sql::textOrNull(r.client),
               sql::textOrNull(r.subject), r.id});
    return r.id;
}

void AlertStore::remove(const QString &id)
{
    sql::exec(m_db, QStringLiteral("UPDATE alert SET deleted = 1 WHERE id = ?"), {id});
}

} // namespace maktab
