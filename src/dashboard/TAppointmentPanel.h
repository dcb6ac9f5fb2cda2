#pragma once
// One entry of the main window's agenda: a hearing, appointment or deadline, with edit and delete buttons.
#include "dashboard/AgendaStore.h"

#include <QFrame>

class QLabel;
class QToolButton;

namespace maktab {

// One agenda item: icon, weekday and date, time or days left, description, and
// edit and delete buttons acting on this item.
class TAppointmentPanel : public QFrame {
    Q_OBJECT
public:
    TAppointmentPanel(const AgendaItem &item, const QDateTime &now, QWidget *parent = nullptr);

    const AgendaItem &item() const { return m_item; }
    QString FID() const { return m_item.id; }
    QString ItemType() const { return m_item.itemType(); }
    QDate AppointmentDate() const { return m_item.date; }
    QColor backgroundColor() const { return m_background; }
    QColor iconColor() const { return m_iconColor; }
    QColor timeColor() const { return m_timeColor; }

    QLabel *lblIcon;
    QLabel *lblDay;
    QLabel *lblTime;
    QLabel *lblSubject;
    QToolButton *btnEdit;
    QToolButton *btnDelete;

signals:
    void editRequested(const maktab::AgendaItem &item);
    void deleteRequested(const maktab::AgendaItem &item);

private:
    AgendaItem m_item;
    QColor m_background;
    QColor m_iconColor;
    QColor m_timeColor;
};

} // namespace maktab
