/*
 * Builds one account's calendar feed from three queries run in turn (hearings, appointments, then
 * open deadlines), turning each row into an ical::Event and appending it to a single list that ics
 * then wraps into a calendar document. Hearings and case deadlines pass only when their case is
 * not deleted, has af_user > 0 and Get_permission for m_account returns 1. Appointments carry no
 * case and are filtered only by their own deletion fields. The list is grouped by source, each
 * group in date order, not merged by date.
 */
#include "agenda/CalendarFeed.h"

#include "core/Sql.h"

namespace maktab {

namespace {
// Family name and first name joined by a space, each null taken as empty and the result trimmed,
// so a client with Cl_Nom 'X' and a null Cl_Prenom gives 'X' without a trailing space. Inserted as
// %1 into the hearing and deadline queries.
const QString kClientName = QStringLiteral("TRIM(CONCAT(IFNULL(c.Cl_Nom, ''), ' ', IFNULL(c.Cl_Prenom, '')))");
} // namespace

QList<ical::Event> CalendarFeed::events(const QDate &since) const
{
    QList<ical::Event> out;
    // The case is an inner join, so a hearing whose case is deleted or missing is dropped; client
    // and court are left joins and may come back null. The first bound value goes to ReDate, the
    // second (m_account) to Get_permission.
    QSqlQuery h = sql::exec(
        m_db,
        QStringLiteral("SELECT r.Re_id, r.ReDate, r.Re_Cause, a.af_Num, a.af_Anne, a.af_NumCourt, %1, a.af_Contre, "
                       "co.Co_Nom, r.updated_at FROM retard r "
                       "JOIN affaire a ON a.af_Num = r.Pe_afnum AND a.af_Anne = r.Pe_afanne AND a.deleted = 0 "
                       "LEFT JOIN client c ON c.Cl_Id = a.af_Client LEFT JOIN court co ON co.Co_id = a.Af_Lieu "
                       "WHERE r.deleted = 0 AND r.ReDate >= ? AND a.af_user > 0 AND Get_permission(a.af_Id, ?) = 1 "
                       "ORDER BY r.ReDate, r.Re_id")
            .arg(kClientName),
        {since, m_account});
    // The brace list must follow the select's column order; the case number is built by
    // ical::caseNumber from af_Num and af_Anne.
    while (h.next())
        out << ical::hearingEvent({h.value(0).toString(), h.value(1).toDate(), h.value(2).toString(),
                                   ical::caseNumber(h.value(3), h.value(4)), h.value(5).toString(),
                                   h.value(6).toString(), h.value(7).toString(), h.value(8).toString(),
                                   h.value(9).toDateTime()});

    // An appointment is live only when deleted is 0 or null and deleted_at is null; ordering by
    // date, time, then id gives a fixed order for entries at the same hour.
    QSqlQuery a = sql::exec(m_db,
                            QStringLiteral("SELECT id, dt_appointment, time_appointment, topic, client, Subject, "
                                           "updated_at FROM alert WHERE IFNULL(deleted, 0) = 0 AND deleted_at IS NULL "
                                           "AND dt_appointment >= ? ORDER BY dt_appointment, time_appointment, id"),
                            {since});
    while (a.next())
        out << ical::appointmentEvent({a.value(0).toString(), a.value(1).toDate(), a.value(2).toTime(),
                                       a.value(3).toString(), a.value(4).toString(), a.value(5).toString(),
                                       a.value(6).toDateTime()});

    // A deadline of a case follows that case's visibility; one of a missing case is left out.
    QSqlQuery d = sql::exec(
        m_db,
        QStringLiteral("SELECT d.uuid, d.deadline_date, d.type_label, d.case_title, "
                       "IFNULL(CONCAT(a.af_Anne, '/', a.af_Num), d.case_number), %1, co.Co_Nom, d.note, d.updated_at "
                       "FROM deadlines d LEFT JOIN affaire a ON a.af_Id = d.affaire "
                       "LEFT JOIN client c ON c.Cl_Id = a.af_Client LEFT JOIN court co ON co.Co_id = a.Af_Lieu "
                       "WHERE d.deleted_at IS NULL AND d.done = 0 AND d.deadline_date >= ? "
                       "AND (IFNULL(d.affaire, 0) = 0 OR (a.af_Id IS NOT NULL AND a.deleted = 0 AND a.af_user > 0 "
                       "AND Get_permission(a.af_Id, ?) = 1)) ORDER BY d.deadline_date, d.id")
            .arg(kClientName),
        {since, m_account});
    // The case number prefers year/number from the joined case and falls back to the deadline's
    // stored case_number when no case row is found; a deadline whose affaire is null or 0 is kept
    // without any permission check. Only deadlines not marked done are listed.
    while (d.next())
        out << ical::deadlineEvent({d.value(0).toString(), d.value(1).toDate(), d.value(2).toString(),
                                    d.value(3).toString(), d.value(4).toString(), d.value(5).toString(),
                                    d.value(6).toString(), d.value(7).toString(), d.value(8).toDateTime()});
    // Hearings first, then appointments, then deadlines.
    return out;
}

QByteArray CalendarFeed::ics(const QDate &since) const
{
    // Any DbError thrown by events passes through to the caller.
    return ical::calendar(events(since), QStringLiteral("مواعيد المكتب"));
}

} // namespace maktab
