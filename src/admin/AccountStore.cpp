/*
 * Reads and writes rows of the `user` table through sql::exec with bound parameters, turning each
 * row into an AccountRecord. Passwords enter only through password::hash, both on insert and in
 * setPassword, and get() never reads the stored hash back, so records read here carry an empty
 * password. An empty photo is written as a NULL byte-array value rather than an empty blob.
 */
#include "admin/AccountStore.h"

#include "core/DbError.h"
#include "core/Password.h"
#include "core/Sql.h"

#include <QSqlQuery>
#include <QVariant>

namespace maktab {

namespace {
// An empty array becomes a typed null QVariant, so the column stores NULL for "no photo chosen";
// any other array is bound as it is.
QVariant photoValue(const QByteArray &photo)
{
    return photo.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(photo);
}
} // namespace

QList<AccountRecord> AccountStore::list() const
{
    QList<AccountRecord> out;
    // Columns are read by position, so the value() indexes below must follow the SELECT order.
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT Us_id, Us_Nom, us_Type FROM `user` WHERE deleted = 0 ORDER BY Us_id"));
    while (q.next()) {
        AccountRecord a;
        a.id = q.value(0).toInt();
        a.name = q.value(1).toString();
        a.type = q.value(2).toInt();
        out << a;
    }
    return out;
}

AccountRecord AccountStore::get(int id) const
{
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT Us_id, Us_Nom, us_Type, photo FROM `user` WHERE Us_id = ?"), {id});
    // An unknown id yields no row, and DbError reports it instead of returning a default record.
    if (!q.next())
        throw DbError(QStringLiteral("no account with id %1").arg(id));
    AccountRecord a;
    a.id = q.value(0).toInt();
    a.name = q.value(1).toString();
    a.type = q.value(2).toInt();
    a.photo = q.value(3).toByteArray();
    return a;
}

int AccountStore::add(const AccountRecord &account)
{
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("INSERT INTO `user` (Us_Nom, Us_pass, us_Type, photo) VALUES (?, ?, ?, ?)"),
                            {account.name, password::hash(account.password), account.type, photoValue(account.photo)});
    // The key returned is the Us_id that the server generated for this insert.
    return q.lastInsertId().toInt();
}

void AccountStore::update(const AccountRecord &account)
{
    sql::exec(m_db, QStringLiteral("UPDATE `user` SET Us_Nom = ?, us_Type = ?, photo = ? WHERE Us_id = ?"),
              {account.name, account.type, photoValue(account.photo), account.id});
    // An empty password means none was typed, so the stored hash is left as it was.
    if (!account.password.isEmpty())
        setPassword(account.id, account.password);
}

void AccountStore::remove(int id)
{
    sql::exec(m_db, QStringLiteral("DELETE FROM `user` WHERE Us_id = ?"), {id});
}

void AccountStore::setPassword(int id, const QString &plain)
{
    sql::exec(m_db, QStringLiteral("UPDATE `user` SET Us_pass = ? WHERE Us_id = ?"), {password::hash(plain), id});
}

void AccountStore::rename(int id, const QString &name)
{
    sql::exec(m_db, QStringLiteral("UPDATE `user` SET Us_Nom = ? WHERE Us_id = ?"), {name, id});
}

QStringList AccountStore::lawyerNames() const
{
    QStringList names;
    // Type 0 marks a lawyer; with no ORDER BY the rows come in the server's order.
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT Us_Nom FROM `user` WHERE us_Type = 0"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace maktab
