/*
 * Wraps QSqlQuery so that any failure to prepare or run a statement is thrown as a DbError.
 */
#include "core/Sql.h"

#include <QSqlError>

namespace maktab::sql {

QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantList &values)
{
    QSqlQuery q(db);
    if (!q.prepare(statement))
        throw DbError(q.lastError());
    // Values bind by position in list order, so they must match the order of the '?' placeholders.
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(q.lastError());
    return q;
}

QSqlQuery exec(const QSqlDatabase &db, const QString &statement, std::initializer_list<QVariant> values)
{
    return exec(db, statement, QVariantList(values));
}

QVariant scalar(const QSqlDatabase &db, const QString &statement, std::initializer_list<QVariant> values)
{
    QSqlQuery q = exec(db, statement, values);
    // Only the first row is read; any further rows are ignored.
    return q.next() ? q.value(0) : QVariant();
}

void execPlain(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    // There is no prepare step, so no values can be bound and the text is sent to the server as
    // written.
    if (!q.exec(statement))
        throw DbError(q.lastError());
}

} // namespace maktab::sql
