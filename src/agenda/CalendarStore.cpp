/*
 * Keeps the office calendar in two tables: a single settings row in office_calendar with id 1,
 * which also records the last Gregorian year whose Hijri holidays were added, and the holidays
 * table with soft deletion. workingDays calls ensureHijriHolidays before reading, so the holiday
 * list it builds WorkingDays from already holds the generated holidays. Rest days are masked with
 * WorkingDays::kAllDays both on read and on write.
 */
#include "agenda/CalendarStore.h"

#include "cases/DbTransaction.h"
#include "core/Sql.h"

#include <QSqlQuery>

namespace maktab {

CalendarSettings CalendarStore::settings() const
{
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT cal_rest_days, cal_extend_deadlines FROM office_calendar "
                                                 "WHERE id = 1"));
    CalendarSettings s;
    // With no settings row yet, the CalendarSettings defaults are returned.
    if (q.next()) {
        s.restDays = q.value(0).toInt() & WorkingDays::kAllDays;
        s.extendDeadlines = q.value(1).toInt() != 0;
    }
    return s;
}

void CalendarStore::setSettings(const CalendarSettings &s)
{
    // An upsert on id 1, so the first save also creates the row.
    sql::exec(m_db,
              QStringLiteral("INSERT INTO office_calendar (id, cal_rest_days, cal_extend_deadlines) VALUES (1, ?, ?) "
                             "ON DUPLICATE KEY UPDATE cal_rest_days = VALUES(cal_rest_days), "
                             "cal_extend_deadlines = VALUES(cal_extend_deadlines)"),
              {s.restDays & WorkingDays::kAllDays, s.extendDeadlines ? 1 : 0});
}

QList<Holiday> CalendarStore::holidays() const
{
    // Yearly holidays come first and are sorted by month and day only ('%m%d'), so the year they
    // were stored under does not matter; one-off holidays follow by full date, and ho_id breaks
    // ties.
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT ho_id, ho_date, ho_name, ho_yearly FROM holidays "
                                                 "WHERE deleted = 0 ORDER BY ho_yearly DESC, "
                                                 "IF(ho_yearly = 1, DATE_FORMAT(ho_date, '%m%d'), ho_date), ho_id"));
    QList<Holiday> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toDate(), q.value(2).toString(), q.value(3).toInt() != 0});
    return out;
}

int CalendarStore::addHoliday(const Holiday &h)
{
    QSqlQuery q = sql::exec(m_db, QStringLiteral("INSERT INTO holidays (ho_date, ho_name, ho_yearly) VALUES (?, ?, ?)"),
                            {h.date, h.name, h.yearly ? 1 : 0});
    return q.lastInsertId().toInt();
}

void CalendarStore::updateHoliday(const Holiday &h)
{
    sql::exec(m_db, QStringLiteral("UPDATE holidays SET ho_date = ?, ho_name = ?, ho_yearly = ? WHERE ho_id = ?"),
              {h.date, h.name, h.yearly ? 1 : 0, h.id});
}

void CalendarStore::removeHoliday(int id)
{
    // Soft deletion: the row stays and holidays() skips it.
    sql::exec(m_db, QStringLiteral("UPDATE holidays SET deleted = 1 WHERE ho_id = ?"), {id});
}

void CalendarStore::ensureHijriHolidays(const QDate &today)
{
    // Fill up to next year; for a today in 2025, until is 2026.
    const int until = today.year() + 1;
    // Cheap check first: most calls find the years filled.
    if (sql::scalar(m_db, QStringLiteral("SELECT cal_hijri_filled_to FROM office_calendar WHERE id = 1")).toInt() >= until)
        return;
    // The added holidays and the new fill mark are committed together, or neither is.
    DbTransaction tr(m_db);
    // Makes sure the row exists so the FOR UPDATE below has a row to lock.
    sql::exec(m_db, QStringLiteral("INSERT IGNORE INTO office_calendar (id) VALUES (1)"));
    // The row lock makes a second workstation wait and then see the years filled.
    const int filled = sql::scalar(m_db, QStringLiteral("SELECT cal_hijri_filled_to FROM office_calendar WHERE id = 1 "
                                                        "FOR UPDATE"))
                           .toInt();
    // Starts at the later of the year after the mark and the current year, so past years are never
    // filled; with the mark at 2024 and today in 2025, years 2025 and 2026 are added, and with no
    // mark (0) it starts at the current year.
    for (int year = qMax(filled + 1, today.year()); year <= until; ++year) {
        for (const Holiday &h : HijriHolidays::forYear(year))
            addHoliday(h);
    }
    // Recorded even when the loop added nothing, so the cheap check returns early next time.
    sql::exec(m_db, QStringLiteral("UPDATE office_calendar SET cal_hijri_filled_to = ? WHERE id = 1"), {until});
    tr.commit();
}

WorkingDays CalendarStore::workingDays(const QDate &today)
{
    ensureHijriHolidays(today);
    return WorkingDays(settings().restDays, holidays());
}

} // namespace maktab
