#pragma once
#include "calendar/ICalendar.h"

#include <QSqlDatabase>

namespace maktab {

// The office's hearings, appointments and open deadlines as one account may
// see them (another account's secret cases left out), for a phone's calendar.
class CalendarFeed {
public:
    CalendarFeed(QSqlDatabase db, qint64 account) : m_db(std::move(db)), m_account(account) {}

    // Entries dated `since` or later; throws DbError.
    QList<ical::Event> events(const QDate &since) const;
    QByteArray ics(const QDate &since) const;

    // How far back an export reaches unless told.
    static QDate defaultSince(const QDate &today) { return today.addYears(-1); }

private:
    QSqlDatabase m_db;
    qint64 m_account;
};

} // namespace maktab
