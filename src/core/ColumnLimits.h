#pragma once
#include <QSqlDatabase>
#include <QString>

namespace maktab::columns {

// Length in characters of a CHAR/VARCHAR column of the connected database, read
// once per database from the server's own catalogue; 0 when the column is not a
// limited text column (or unknown). Input fields take their limit from here so
// no widget repeats a number the schema already holds.
int maxLength(const QSqlDatabase &db, const QString &table, const QString &column);

// True when `text` fits the column (characters counted as the server counts them).
bool fits(const QSqlDatabase &db, const QString &table, const QString &column, const QString &text);

// Forgets what was read (after a schema change or a switch of database).
void clearCache();

} // namespace maktab::columns
