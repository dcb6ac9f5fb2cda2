#pragma once
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace maktab {

// One legal deadline (table deadlines).
struct DeadlineRecord {
    quint64 id = 0;        // 0 for a new deadline
    qint64 affaire = 0;    // the case, 0 when none
    QString uuid;
    QString caseTitle;
    QString caseNumber;
    QString typeKey;
    QString typeLabel;
    QDate baseDate;
    int durationDays = 0;
    QDate deadlineDate;
    QString note;
    bool done = false;
};

// A case the new-deadline dialog offers: not yet judged nor archived.
struct DeadlineCase {
    qint64 afId = 0;
    QString numCourt;
    QString clientName;
    QString contre;
    QString objectif;
    // "subject / client", the deadline's title.
    QString title() const { return objectif + QStringLiteral(" / ") + clientName; }
};

// Deadlines: the running and done lists, saving, soft deletion and the case list.
class DeadlineStore {
public:
    explicit DeadlineStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // The kinds of deadline, in list order.
    static QStringList kinds();

    // Deadlines not deleted, done or running, by date then title.
    QList<DeadlineRecord> list(bool done) const;
    std::optional<DeadlineRecord> find(quint64 id) const;
    QList<DeadlineCase> openCases() const;

    // Stores `r` (a new row when its id is 0, with a fresh uuid when it has none); returns its id.
    quint64 save(const DeadlineRecord &r);
    // Sets deleted_at: the row stays in the table.
    void remove(quint64 id);

private:
    QSqlDatabase m_db;
};

} // namespace maktab
