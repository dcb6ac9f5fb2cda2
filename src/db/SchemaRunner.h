#pragma once
#include "core/DbParams.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace maktab::db {

// The five parts of the base creation script, in the order they run.
QStringList baseScriptParts();
// Text of one part, from the application's resources.
QString baseScriptPart(const QString &name);

// Splits a script into statements: a CREATE TRIGGER/PROCEDURE/FUNCTION ends at
// a line holding only "$$"; any other statement at a line ending in ";".
QStringList splitStatements(const QString &script);

// The longest office database name: its scratch database name (below) must
// fit the server's 64 characters, so it can never be cut back to the office's.
constexpr int kMaxOfficeNameLength = 56;

// The scratch database a restore loads into before swapping it with `office`.
QString restoreScratchName(const QString &office);

// True when `name` can be used as an office database name (letters, digits,
// '_', '$', at most kMaxOfficeNameLength).
bool isValidDatabaseName(const QString &name);

struct ScriptResult {
    bool ok = true;
    QString part;       // the failing part
    int index = 0;      // 1-based number of the failing statement within its part
    QString statement;  // its text
    QString error;      // the server's message
    QString describe() const;
};

// Runs every part of the base script on `db`, one statement per execution,
// after creating `databaseName` and making it current. Stops at the first failure.
ScriptResult runBaseScript(QSqlDatabase &db, const QString &databaseName);

// Whether the server reached by `db` has a database called `name`.
bool databaseExists(const QSqlDatabase &db, const QString &name);

// How far the base script got in database `name`: absent, whole (every table
// it creates and the last row it inserts are there), or cut short.
enum class OfficeState { Missing, Complete, Incomplete };
OfficeState officeState(const QSqlDatabase &db, const QString &name);

// A server-wide lock named after the office database, held while the base
// script runs, so two workstations starting at once create it only once.
// The lock belongs to `db`'s session and is released on destruction.
class CreationLock {
public:
    CreationLock(const QSqlDatabase &db, const QString &databaseName, int waitSeconds = 120);
    ~CreationLock();
    CreationLock(const CreationLock &) = delete;
    CreationLock &operator=(const CreationLock &) = delete;
    bool acquired() const { return m_acquired; }

private:
    QSqlDatabase m_db;
    QString m_name;
    bool m_acquired = false;
};

enum class CreateOutcome { Created, AlreadyExists, Failed };
// Connects to the server of `params` (without selecting a database), and
// creates `params.database` from the base script unless it exists already.
CreateOutcome createOfficeDatabase(const DbParams &params, QString *message = nullptr);

} // namespace maktab::db
