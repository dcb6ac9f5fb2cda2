/*
 * Turns a given "today" into inclusive day ranges for the dashboard's case tabs and agenda
 * filters. The functions are static and read no clock, so callers decide the date; the only shared
 * piece is the Monday helper.
 */
#include "dashboard/HearingPeriods.h"

namespace maktab {

namespace {
// dayOfWeek runs from 1 (Monday) to 7 (Sunday), so the date moves back dayOfWeek - 1 days; a
// Thursday (4) moves back 3.
QDate mondayOf(const QDate &d) { return d.addDays(1 - d.dayOfWeek()); }
} // namespace

DayRange HearingPeriods::caseWeek(const QDate &today)
{
    QDate monday = mondayOf(today);
    // Saturday (6) and Sunday (7) move on to the next week: a Saturday's Monday plus 7 is two days
    // later.
    if (today.dayOfWeek() >= Qt::Saturday)
        monday = monday.addDays(7);
    return {monday, monday.addDays(6)};
}

DayRange HearingPeriods::forTab(int tab, const QDate &today)
{
    switch (tab) {
    case LastMonth:
        // addMonths clamps to the last valid day, so 31 March gives the end of February as the
        // start.
        return {today.addMonths(-1), today.addDays(-1)};
    case Today:
        return {today, today};
    case Tomorrow:
        return {today.addDays(1), today.addDays(1)};
    case Week:
        return caseWeek(today);
    case Next30Days:
        return {today, today.addDays(30)};
    // NoTab (-1) and any other unknown index land here.
    default:
        return {today, today.addDays(7)};
    }
}

bool HearingPeriods::agendaRange(int filter, const QDate &today, DayRange *range)
{
    switch (filter) {
    case AgendaToday:
        *range = {today, today};
        return true;
    case AgendaTomorrow:
        *range = {today.addDays(1), today.addDays(1)};
        return true;
    case AgendaWeek:
        *range = {mondayOf(today), mondayOf(today).addDays(6)};
        return true;
    case AgendaMonth:
        *range = {QDate(today.year(), today.month(), 1),
                  QDate(today.year(), today.month(), today.daysInMonth())};
        return true;
    default:
        // All (0) and unknown filters return false and leave *range unchanged.
        return false;
    }
}

} // namespace maktab
