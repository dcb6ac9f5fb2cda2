/*
 * Reads and writes the login data of the office database: the listed accounts, one account's
 * stored password hash, the cases whose reminder date is near, and the clearing of those
 * reminders. Default-password checks share a process-wide cache guarded by a mutex.
 */
#include "login/LoginStore.h"

#include "core/DbError.h"
#include "core/Password.h"
#include "core/Sql.h"

#include <QHash>
#include <QMutex>
#include <QSqlQuery>
#include <optional>

namespace maktab::LoginStore {

QVector<LoginAccount> accounts(const QSqlDatabase &db)
{
    // A NULL deleted flag counts as not deleted.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT Us_id, Us_Nom, Us_pass, theme FROM `user` "
                                               "WHERE IFNULL(deleted, 0) = 0"));
    QVector<LoginAccount> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

QString passHash(const QSqlDatabase &db, const QString &id)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT Us_pass FROM `user` WHERE Us_id = ? AND IFNULL(deleted, 0) = 0"),
                            {id});
    // No matching row gives an empty string.
    return q.next() ? q.value(0).toString() : QString();
}

namespace {
// The cache and its mutex live for the whole run and are shared by every thread that calls into
// this file.
QMutex defaultsMutex;
QHash<QString, bool> knownDefaults;   // hash -> is the default password's; no password is kept

std::optional<bool> knownDefault(const QString &passHash)
{
    QMutexLocker lock(&defaultsMutex);
    const auto it = knownDefaults.constFind(passHash);
    // nullopt means the hash has not been checked yet, which is different from a stored false.
    return it == knownDefaults.constEnd() ? std::nullopt : std::optional<bool>(*it);
}
} // namespace

bool isDefaultPassword(const QString &passHash)
{
    if (const std::optional<bool> known = knownDefault(passHash))
        return *known;
    // The slow check runs without the lock, so two threads may check one hash at the same time.
    // Both then store the same answer.
    const bool isDefault = password::verify(passHash, QString::fromLatin1(password::kDefault));
    QMutexLocker lock(&defaultsMutex);
    knownDefaults.insert(passHash, isDefault);
    return isDefault;
}

bool passwordMatches(const QString &passHash, const QString &plain)
{
    // Only a cached true takes the short path. A cached false or an unknown hash goes through the
    // full verify.
    if (knownDefault(passHash).value_or(false))
        return plain == QLatin1String(password::kDefault);
    return password::verify(passHash, plain);
}

QVector<FilingDue> dueFilings(const QSqlDatabase &db)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT af_id, af_NumCourt, GetClientNom(af_Client) AS clnom FROM `affaire` "
                                               // today to nine days ahead, as a range the date's index reads
                                               "WHERE af_plus1 BETWEEN CURDATE() AND CURDATE() + INTERVAL 9 DAY"));
    QVector<FilingDue> out;
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

void clearFilingReminders(const QSqlDatabase &db, const QList<qint64> &ids)
{
    // An empty list opens no transaction.
    if (ids.isEmpty())
        return;
    // A copy of the handle is taken because starting a transaction needs a non-const QSqlDatabase.
    // The copy refers to the same connection.
    QSqlDatabase d = db;
    if (!d.transaction())
        throw DbError(d.lastError());
    try {
        for (qint64 id : ids)
            sql::exec(d, QStringLiteral("UPDATE `affaire` SET `af_plus1` = NULL WHERE af_id = ?"), {id});
    } catch (...) {
        // A failing update undoes the earlier ones before the error goes on to the caller.
        d.rollback();
        throw;
    }
    if (!d.commit())
        throw DbError(d.lastError());
}

} // namespace maktab::LoginStore
