#pragma once
// The date picker: a month calendar; a double click chooses the day.
#include <QDate>
#include <QDialog>

class QCalendarWidget;

namespace maktab {

// The date picker ("اختيار التاريخ"): a month calendar opened on today, Fridays
// marked as the weekend; a double click on a day (or Enter) ends with OK.
class TFSelectDate : public QDialog {
    Q_OBJECT
public:
    explicit TFSelectDate(QWidget *parent = nullptr, const QDate &today = QDate::currentDate());

    QDate selectedDate() const;
    void setSelectedDate(const QDate &date);
    QCalendarWidget *calendar() const { return m_calendar; }

private:
    QCalendarWidget *m_calendar;
};

} // namespace maktab
