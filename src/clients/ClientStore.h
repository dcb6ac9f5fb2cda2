#pragma once
#include "core/BoundQuery.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace maktab {

// A person of table `client`: a client (kind 0) or another contact (1 to 5).
struct ClientRecord {
    qint64 id = -1;
    QString nom;
    QString prenom;     // additional clients, one per line (CR LF)
    QDate birthDate;    // invalid: unknown
    QString tell;
    QString tell2;
    QString email;
    QString lieu;
    int type = 0;
};

// Every statement of the client registry.
class ClientStore {
public:
    explicit ClientStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // The client list: clients of kind 0, optionally those matching `search`
    // (name, additional clients, both telephones) and only debtors.
    static BoundQuery listQuery(const QString &search, bool debtorsOnly);
    // The picker list: at most 50 clients, the newest keys first when `search` is empty.
    static BoundQuery pickerQuery(const QString &search);

    std::optional<ClientRecord> load(qint64 id) const;
    // Inserts and returns the new row's key, computed by the database before
    // the insert so the caller gets exactly the row it created.
    qint64 insert(const ClientRecord &rec);
    void update(const ClientRecord &rec);
    // What the client still owes (fees of his cases minus his payments).
    double credit(qint64 id) const;
    void softDelete(qint64 id);

private:
    QSqlDatabase m_db;
};

} // namespace maktab
