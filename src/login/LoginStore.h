#pragma once
#include "agenda/TFNotif.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace maktab {

// One account offered by the login list.
struct LoginAccount {
    QString id;        // Us_id
    QString name;      // Us_Nom
    QString passHash;  // Us_pass (Argon2id hash)
    QString theme;     // skin number, as text
};

// What the login reads and writes in the office database.
namespace LoginStore {

// The accounts in the server's order; soft-deleted ones are left out. Throws DbError.
QVector<LoginAccount> accounts(const QSqlDatabase &db);

// The stored password hash of account `id`; empty when the account is gone. Throws DbError.
QString passHash(const QSqlDatabase &db, const QString &id);

// True while `passHash` is the hash of the default password of a new office.
// Each hash is checked once per run (an Argon2id check takes a fifth of a
// second); safe to call from any thread.
bool isDefaultPassword(const QString &passHash);
// Whether `plain` is the password of `passHash`. A hash already known to be the
// default password's needs no second Argon2id check.
bool passwordMatches(const QString &passHash, const QString &plain);

// Cases whose af_plus1 lies from today to nine days ahead. Throws DbError.
QVector<FilingDue> dueFilings(const QSqlDatabase &db);

// Clears af_plus1 of the given cases, all or none. Throws DbError.
void clearFilingReminders(const QSqlDatabase &db, const QList<qint64> &ids);

} // namespace LoginStore
} // namespace maktab
