#pragma once
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <optional>

namespace maktab {

// One appointment (table alert).
struct AlertRecord {
    QString id;          // empty for a new appointment
    QString topic;
    QDate date;
    QTime time;
    QString client;
    QString subject;
    int isUrgent = 0;
    int priority = 0;
};

// Appointments: the period lists of the appointments window, saving and soft deletion.
class AlertStore {
public:
    // Period tabs of the appointments window.
    enum Period { Past = 0, Today = 1, Tomorrow = 2, ThisWeek = 3, ThisMonth = 4, Upcoming = 5 };
    static constexpr int kPeriodCount = 6;

    explicit AlertStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // Appointments not deleted of `period` as seen on `today`. The week is the
    // database's default week numbering within the current month, after today;
    // the month and upcoming tabs also list only days after today.
    QList<AlertRecord> period(int period, const QDate &today) const;
    QList<AlertRecord> onDate(const QDate &date) const;
    std::optional<AlertRecord> find(const QString &id) const;
    // Whether `today` has appointments (the main window's button blinks then).
    bool hasAppointmentsOn(const QDate &today) const;

    // Stores `r` (a new row when its id is empty) with is_urgent and priority
    // set to 0, as every save of the editor does; returns the row's id.
    QString save(const AlertRecord &r);
    void remove(const QString &id);

private:
    QList<AlertRecord> list(const QString &where, const QVariantList &values) const;
    QSqlDatabase m_db;
};

} // namespace maktab
