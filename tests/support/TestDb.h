#pragma once
#include "core/DbParams.h"

#include <QSqlDatabase>
#include <QString>

namespace maktab::test {

// The private server the test command started (MAKTAB_TEST_DB_* variables).
// `database` is empty. Aborts the test program when the variables are missing.
DbParams serverParams();

// Creates a fresh office database (unique name) from the base script and
// returns an open connection to it registered as `connectionName`
// (any previous connection of that name is closed first).
// Fails the current test (QFAIL-style abort) when the script fails.
QSqlDatabase createOfficeDb(const QString &connectionName = QStringLiteral("office"),
                            DbParams *paramsOut = nullptr);

// Another connection to the same database (e.g. to see a fresh session's
// variables); registered as `connectionName`.
QSqlDatabase openConnection(const DbParams &params, const QString &connectionName);

// Runs `statement` on `db` (unprepared); aborts the test program with the server's message on failure.
void mustExec(const QSqlDatabase &db, const QString &statement);

} // namespace maktab::test
