#pragma once
#include "agenda/WorkingDays.h"

#include <QSqlDatabase>

namespace maktab {

// The office's calendar settings (one row for the whole office).
struct CalendarSettings {
    int restDays = WorkingDays::kDefaultRestDays;
    bool extendDeadlines = false;
};

// Reads and writes the office calendar: settings and holidays.
class CalendarStore {
public:
    explicit CalendarStore(QSqlDatabase db) : m_db(std::move(db)) {}

    CalendarSettings settings() const;
    void setSettings(const CalendarSettings &s);

    // Holidays not deleted: the yearly ones first (by month and day), then by date.
    QList<Holiday> holidays() const;
    int addHoliday(const Holiday &h);
    void updateHoliday(const Holiday &h);
    void removeHoliday(int id);

    // Adds the Hijri holidays of every Gregorian year up to `today`'s next year
    // not filled before (from `today`'s year on). A year is filled once, so a
    // holiday the office deleted does not come back. Safe from two workstations.
    void ensureHijriHolidays(const QDate &today);
    // The calendar as the deadline arithmetic uses it (after ensureHijriHolidays).
    WorkingDays workingDays(const QDate &today);

private:
    QSqlDatabase m_db;
};

} // namespace maktab
