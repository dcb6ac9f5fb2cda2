#pragma once
#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace maktab {

// One application account as the account dialog edits it.
struct AccountRecord {
    int id = 0;             // 0 for a new account
    QString name;
    QString password;       // typed text; empty on edit keeps the stored one
    int type = 0;           // 0 lawyer, 1 assistant
    QByteArray photo;       // empty: none chosen
};

// Statements on table `user`.
class AccountStore {
public:
    explicit AccountStore(const QSqlDatabase &db) : m_db(db) {}

    // Accounts not marked deleted, in key order.
    QList<AccountRecord> list() const;
    // The account (password left empty); throws DbError when missing.
    AccountRecord get(int id) const;
    // Inserts the account with its password hashed; returns its key.
    int add(const AccountRecord &account);
    // Updates name, type and photo; the password only when one was typed.
    void update(const AccountRecord &account);
    // Deletes the row for good; the cases it owns keep their af_user.
    void remove(int id);
    void setPassword(int id, const QString &plain);
    void rename(int id, const QString &name);
    // Names of the lawyer accounts, in the server's order.
    QStringList lawyerNames() const;

    // Longest name the column holds.
    static constexpr int kNameLength = 30;

private:
    QSqlDatabase m_db;
};

} // namespace maktab
