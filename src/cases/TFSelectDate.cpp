/*
 * Sets up a right-to-left date dialog with a calendar and OK and Cancel buttons. Weeks start on
 * Saturday, Fridays are drawn in red, and the given today is shown bold and underlined. Activating
 * a day accepts just like OK. The caller then reads the chosen day through selectedDate(), which
 * asks the calendar directly.
 */
#include "cases/TFSelectDate.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace maktab {

TFSelectDate::TFSelectDate(QWidget *parent, const QDate &today)
    : QDialog(parent)
    , m_calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("FSelectDate"));
    setWindowTitle(QStringLiteral("اختيار التاريخ"));
    setLayoutDirection(Qt::RightToLeft);

    m_calendar->setObjectName(QStringLiteral("MonthCalendar1"));
    m_calendar->setAccessibleName(QStringLiteral("اختيار التاريخ"));
    m_calendar->setGridVisible(true);
    // With weeks starting on Saturday, the Friday weekend falls in the last column of each row.
    m_calendar->setFirstDayOfWeek(Qt::Saturday);
    m_calendar->setSelectedDate(today);
    // The office's weekend is Friday: Saturday and Sunday look like any other day.
    QTextCharFormat normal;
    // A default QTextCharFormat replaces the calendar's own weekend styling on these two days.
    m_calendar->setWeekdayTextFormat(Qt::Saturday, normal);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, normal);
    QTextCharFormat weekend;
    weekend.setForeground(Qt::red);
    m_calendar->setWeekdayTextFormat(Qt::Friday, weekend);
    QTextCharFormat todayFormat;
    todayFormat.setFontWeight(QFont::Bold);
    todayFormat.setFontUnderline(true);
    // Only the date passed in is marked, which need not be the system's current date.
    m_calendar->setDateTextFormat(today, todayFormat);
    // activated fires on a double click or Enter on a day, closing the dialog as accepted with
    // that day selected.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("تاكيـــــد "), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK is pressed when Enter reaches the dialog outside the calendar.
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("الغاء الامر "), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addWidget(buttons);
}

QDate TFSelectDate::selectedDate() const { return m_calendar->selectedDate(); }

void TFSelectDate::setSelectedDate(const QDate &date) { m_calendar->setSelectedDate(date); }

} // namespace maktab
