#pragma once
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace maktab {

// A public or court holiday of the office calendar.
struct Holiday {
    int id = 0;
    QDate date;
    QString name;
    bool yearly = false;   // falls on the month and day of `date` every year
};

// The office's working days: the weekly rest days and the holidays.
class WorkingDays {
public:
    // One bit per weekday, bit 0 Monday ... bit 6 Sunday.
    static constexpr int bit(int dayOfWeek) { return 1 << (dayOfWeek - 1); }
    static constexpr int kDefaultRestDays = (1 << (Qt::Friday - 1)) | (1 << (Qt::Saturday - 1));
    static constexpr int kAllDays = 0x7f;

    explicit WorkingDays(int restDays = kDefaultRestDays, const QList<Holiday> &holidays = {});

    int restDays() const { return m_rest; }
    bool isRestDay(const QDate &d) const { return d.isValid() && (m_rest & bit(d.dayOfWeek())); }
    // The holiday's name, empty when `d` is none.
    QString holidayName(const QDate &d) const;
    bool isWorkingDay(const QDate &d) const { return d.isValid() && !isRestDay(d) && holidayName(d).isEmpty(); }
    // Why `d` is not a working day (the holiday, else the weekday); empty when it is one.
    QString reason(const QDate &d) const;
    // `d` when it is a working day, else the first working day after it; invalid
    // when `d` is invalid or the week has no working day.
    QDate nextWorkingDay(const QDate &d) const;

private:
    int m_rest;
    QHash<QDate, QString> m_dated;
    QHash<int, QString> m_yearly;   // month * 100 + day
};

// The Hijri-calendar holidays (tabular civil Islamic calendar) that fall in a Gregorian year.
namespace HijriHolidays {
QList<Holiday> forYear(int gregorianYear);
}

// Deadline arithmetic: base date plus a number of days.
namespace DeadlineRule {
// The duration typed: its integer value, 0 when blank or not a number.
int durationDays(const QString &text);
// True when `text` is blank or an integer within the accepted range.
bool isValidDuration(const QString &text);
constexpr int kMaxDays = 36500;
// `base` + `days` (negative moves back); invalid when `base` is.
QDate deadline(const QDate &base, int days);

struct Extension {
    QDate date;
    bool moved = false;
    QString note;   // "يصادف يوم عطلة، مُدّد إلى ..." when moved
};
// The deadline moved to the next working day when it falls on a non-working day.
Extension extend(const QDate &date, const WorkingDays &calendar);
// For a typed deadline date on a non-working day: the reason and the next working day; empty otherwise.
QString hint(const QDate &date, const WorkingDays &calendar);
// Weekday name and date, as the notes show them: "الأحد 2024-03-17".
QString dayAndDate(const QDate &date);
} // namespace DeadlineRule

} // namespace maktab
