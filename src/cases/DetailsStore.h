#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace maktab {

// The case as the details window shows and completes it.
struct CaseDetails {
    qint64 afId = -1;
    int num = 0;
    int anne = 0;
    int classe = 0;
    int arch = 1;
    QVariant natureId;
    QString natureName;
    QVariant courtId;
    QString courtName;
    qint64 clientId = -1;
    QStringList clients;       // the client's name, then its additional clients
    QStringList adversaries;
    QStringList witnesses;
    QString typeClient;
    QString numCourt;
    QString objectif;
    QString observation;
    QString fee;               // as typed; empty stores nothing
    QString verdict;
    QDate verdictDate;         // invalid: none
};

// Statements of the details window.
class DetailsStore {
public:
    explicit DetailsStore(QSqlDatabase db) : m_db(std::move(db)) {}

    std::optional<CaseDetails> load(qint64 afId) const;
    // Writes the case fields; then, when the clients list is not empty, the
    // client's name and additional clients. Both or neither.
    void save(const CaseDetails &d);

    // Multi-line columns hold one entry per line, lines ended the way the office always stored them.
    static QString joinLines(const QStringList &lines);
    static QStringList splitLines(const QString &text);

    // The client's capacities offered by the details window.
    static QStringList capacities();
    // The court classes shown by the details window (seven courts, then three more kinds).
    static QStringList classNames();
    // A class above 6 has no nature.
    static bool classHasNature(int classe) { return classe >= 0 && classe <= 6; }

private:
    QSqlDatabase m_db;
};

} // namespace maktab
