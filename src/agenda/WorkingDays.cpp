/*
 * Decides which dates the office works from a bitmask of weekly rest days and a list of holidays,
 * and moves deadlines off the days it does not work. The constructor splits holidays into one-off
 * dates and yearly month/day keys. holidayName, isWorkingDay and reason read those lookups.
 * nextWorkingDay scans forward from a date, and DeadlineRule::extend and DeadlineRule::hint build
 * their results on it. HijriHolidays::forYear turns fixed tabular Islamic dates into the dated
 * holidays that fall in one Gregorian year.
 */
#include "agenda/WorkingDays.h"
#include "ui/Formats.h"

#include <QCalendar>
#include <algorithm>
#include <QLocale>

namespace maktab {

namespace {
// Packs month and day into one key that ignores the year. For example, March 17 gives 3 * 100 + 17
// = 317, and because a day is always below 100 no two dates collide.
int monthDay(const QDate &d) { return d.month() * 100 + d.day(); }
// QDate::dayOfWeek and QLocale::dayName both number Monday as 1, so the day passes straight
// through.
QString weekdayName(const QDate &d) { return QLocale(QLocale::Arabic).dayName(d.dayOfWeek()); }
} // namespace

WorkingDays::WorkingDays(int restDays, const QList<Holiday> &holidays)
    : m_rest(restDays & kAllDays)
{
    for (const Holiday &h : holidays) {
        // Invalid dates never reach either lookup, so they cannot match any day.
        if (!h.date.isValid())
            continue;
        // Yearly holidays keep only the month and day. A yearly February 29 therefore matches only
        // in leap years. For both kinds, a later holiday with the same key replaces the earlier
        // name.
        if (h.yearly)
            m_yearly.insert(monthDay(h.date), h.name);
        else
            m_dated.insert(h.date, h.name);
    }
}

QString WorkingDays::holidayName(const QDate &d) const
{
    if (!d.isValid())
        return {};
    // A one-off holiday on a date takes precedence over a yearly holiday with the same month and
    // day.
    const auto dated = m_dated.constFind(d);
    if (dated != m_dated.cend())
        return dated.value();
    // QHash::value returns an empty string for a missing key, and callers treat an empty name as
    // "not a holiday".
    return m_yearly.value(monthDay(d));
}

QString WorkingDays::reason(const QDate &d) const
{
    const QString holiday = holidayName(d);
    if (!holiday.isEmpty())
        return holiday;
    // An invalid date is neither a holiday nor a rest day, so it yields an empty reason, just as a
    // working day does.
    return isRestDay(d) ? weekdayName(d) : QString();
}

QDate WorkingDays::nextWorkingDay(const QDate &d) const
{
    // When all seven bits are set, no weekday can work and the scan could never succeed, so it
    // stops early.
    if (!d.isValid() || m_rest == kAllDays)
        return {};
    // Holidays never fill a whole year, so a year's search always ends.
    QDate day = d;
    // The first pass tests d itself, so a working d comes back unchanged.
    for (int i = 0; i < 370; ++i, day = day.addDays(1)) {
        if (isWorkingDay(day))
            return day;
    }
    return {};
}

QList<Holiday> HijriHolidays::forYear(int gregorianYear)
{
    struct Def {
        int month;
        int day;
        const char *name;
    };
    static const Def defs[] = {
        {1, 1, "رأس السنة الهجرية"},
        {1, 10, "عاشوراء"},
        {3, 12, "المولد النبوي الشريف"},
        {10, 1, "عيد الفطر"},
        {10, 2, "عيد الفطر (اليوم الثاني)"},
        {12, 10, "عيد الأضحى"},
        {12, 11, "عيد الأضحى (اليوم الثاني)"},
    };
    const QCalendar hijri(QCalendar::System::IslamicCivil);
    // A Gregorian year overlaps the ends of more than one shorter Hijri year, so every Hijri year
    // from the one holding January 1 to the one holding December 31 is tried.
    const int first = hijri.partsFromDate(QDate(gregorianYear, 1, 1)).year;
    const int last = hijri.partsFromDate(QDate(gregorianYear, 12, 31)).year;
    QList<Holiday> out;
    for (int year = first; year <= last; ++year) {
        for (const Def &def : defs) {
            const QDate date = hijri.dateFromParts(year, def.month, def.day);
            // Keeps only dates inside the requested Gregorian year. One holiday can therefore
            // appear twice in the same year, once for each Hijri year that places it there.
            if (date.isValid() && date.year() == gregorianYear)
                out.append({0, date, QString::fromUtf8(def.name), false});
        }
    }
    // The loops produce dates grouped by Hijri year, not in calendar order, so the list is sorted
    // by date.
    std::sort(out.begin(), out.end(), [](const Holiday &a, const Holiday &b) { return a.date < b.date; });
    return out;
}

int DeadlineRule::durationDays(const QString &text)
{
    bool ok = false;
    const int days = text.trimmed().toInt(&ok);
    // A blank or non-numeric entry counts as zero days, and "12 " gives 12 after trimming.
    return ok ? days : 0;
}

bool DeadlineRule::isValidDuration(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    bool ok = false;
    const int days = t.toInt(&ok);
    // Blank is accepted because durationDays reads it as 0. For example, "-30" passes and "40000"
    // fails the ±kMaxDays range.
    return ok && days >= -kMaxDays && days <= kMaxDays;
}

QDate DeadlineRule::deadline(const QDate &base, int days)
{
    return base.isValid() ? base.addDays(days) : QDate();
}

QString DeadlineRule::dayAndDate(const QDate &date)
{
    return weekdayName(date) + QLatin1Char(' ') + fmt::date(date);
}

DeadlineRule::Extension DeadlineRule::extend(const QDate &date, const WorkingDays &calendar)
{
    Extension e{date, false, {}};
    // A working day or an invalid date comes back as is, with moved false and no note.
    if (!date.isValid() || calendar.isWorkingDay(date))
        return e;
    const QDate next = calendar.nextWorkingDay(date);
    // When the calendar has no working weekday at all, the deadline stays on its non-working day.
    if (!next.isValid())
        return e;
    // With the default Friday and Saturday rest days and no holidays, a Friday deadline moves two
    // days to Sunday.
    e.date = next;
    e.moved = true;
    e.note = QStringLiteral("يصادف يوم عطلة، مُدّد إلى ") + dayAndDate(next);
    return e;
}

QString DeadlineRule::hint(const QDate &date, const WorkingDays &calendar)
{
    if (!date.isValid() || calendar.isWorkingDay(date))
        return {};
    const QDate next = calendar.nextWorkingDay(date);
    QString text = QStringLiteral("هذا التاريخ يوم عطلة (") + calendar.reason(date) + QLatin1Char(')');
    // The reason is always shown. The next working day is added only when one exists.
    if (next.isValid())
        text += QStringLiteral("، أول يوم عمل بعده: ") + dayAndDate(next);
    return text;
}

} // namespace maktab
