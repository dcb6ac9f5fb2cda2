#include "login/LoginStore.h"

#include "core/DbError.h"
#include "core/Password.h"
#include "core/Sql.h"

#include <QSqlQuery>

namespace maktab::LoginStore {

QVector<LoginAccount> accounts(const QSqlDatabase &db)
{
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
    return q.next() ? q.value(0).toString() : QString();
}

bool isDefaultPassword(const QString &passHash)
{
    return password::verify(passHash, QString::fromLatin1(password::kDefault));
}

QVector<FilingDue> dueFilings(const QSqlDatabase &db)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT af_id, af_NumCourt, GetClientNom(af_Client) AS clnom FROM `affaire` "
                                               "WHERE datediff(af_plus1, CURDATE()) < 10 "
                                               "AND datediff(af_plus1, CURDATE()) >= 0"));
    QVector<FilingDue> out;
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

void clearFilingReminders(const QSqlDatabase &db, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    QSqlDatabase d = db;
    if (!d.transaction())
        throw DbError(d.lastError());
    try {
        for (qint64 id : ids)
            sql::exec(d, QStringLiteral("UPDATE `affaire` SET `af_plus1` = NULL WHERE af_id = ?"), {id});
    } catch (...) {
        d.rollback();
        throw;
    }
    if (!d.commit())
        throw DbError(d.lastError());
}

} // namespace maktab::LoginStore
