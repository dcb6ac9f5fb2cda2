#pragma once
#include <QDate>

namespace maktab {

// An inclusive range of calendar days.
struct DayRange {
    QDate from;
    QDate to;
    bool contains(const QDate &d) const { return d.isValid() && d >= from && d <= to; }
    bool operator==(const DayRange &o) const = default;
};

// The periods of the dashboard, computed from an injected "today".
class HearingPeriods {
public:
    // Case tabs, index 0 (rightmost) to 4; -1 is the state before any tab was chosen.
    enum Tab { NoTab = -1, LastMonth = 0, Today = 1, Tomorrow = 2, Week = 3, Next30Days = 4 };
    static constexpr int kTabCount = 5;

    // Last month up to yesterday; today; tomorrow; Monday to Sunday of the
    // current week, or of the next week on Saturday and Sunday; today to today + 30;
    // and, with no tab chosen, today to today + 7.
    static DayRange forTab(int tab, const QDate &today);
    // The case tabs' week (moves to the next week on Saturday and Sunday).
    static DayRange caseWeek(const QDate &today);

    // Agenda filter, index 0 to 4: all (no range), today, tomorrow, Monday to Sunday of
    // the week containing today (never moved), first to last day of the month.
    enum AgendaFilter { All = 0, AgendaToday = 1, AgendaTomorrow = 2, AgendaWeek = 3, AgendaMonth = 4 };
    static bool agendaRange(int filter, const QDate &today, DayRange *range);
};

} // namespace maktab
