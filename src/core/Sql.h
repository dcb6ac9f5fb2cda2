#pragma once
#include "core/DbError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <initializer_list>

namespace maktab::sql {

// Prepares `statement`, binds `values` in order and runs it; throws DbError on failure.
QSqlQuery exec(const QSqlDatabase &db, const QString &statement,
               std::initializer_list<QVariant> values = {});
QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantList &values);

// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase &db, const QString &statement,
                std::initializer_list<QVariant> values = {});

// `text` as a bound value, SQL NULL when empty.
inline QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// Runs `statement` unprepared (SET, CALL of procedures returning rows, DDL).
void execPlain(const QSqlDatabase &db, const QString &statement);

} // namespace maktab::sql
