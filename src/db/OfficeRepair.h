#pragma once
#include "core/DbParams.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace maktab::db {

// A trigger, function, procedure or view of the base script.
struct BaseObject {
    QString kind;   // "TRIGGER", "FUNCTION", "PROCEDURE" or "VIEW"
    QString name;
    QString statement;
};

// Every trigger, routine and view the base script creates, routines first
// (triggers and views call them), then triggers, then views.
const QList<BaseObject> &baseObjects();

// "kind name" of each base object missing from the current database of `db`.
QStringList missingBaseObjects(const QSqlDatabase &db);
// Creates the base objects missing from the current database of `db`; returns
// them ("kind name"). Throws DbError.
QStringList createMissingBaseObjects(const QSqlDatabase &db);
// Drops every trigger, routine and view of the current database of `db`,
// whatever made them, and creates the base script's. Throws DbError.
void replaceWithBaseObjects(const QSqlDatabase &db);

// Change-stamp triggers made before they compared null-safely (a value typed
// where there was none went unstamped): made again from the base script.
// Returns their names. Throws DbError.
QStringList upgradeStampTriggers(const QSqlDatabase &db);

// Offices made before live case numbers were unique (and their backups) lack
// the key, or have it without the place for a number two installations share:
// adds them to the current database of `db`; live cases already sharing a
// number keep it apart, the lowest key holding it. Returns what it did ("" when
// the key was there). Throws DbError.
QString addLiveNumberKey(const QSqlDatabase &db);

// Offices made before cloud synchronisation: adds its tables and lets a
// document column stay empty until its bytes arrive. Returns what it did
// ("" when nothing was missing). Throws DbError.
QString prepareSyncTables(const QSqlDatabase &db);

// The typed search's table, derived from the cases (backups leave it out).
QString caseSearchTable();

// The typed search's table (case_search) and the indexes its lists and the
// filing reminder read: created when missing, and the table refilled from the
// live cases when it does not hold exactly one row per live case (an office or
// a backup from before it), or always with `refill`. Returns what it did ("" when
// nothing). Throws DbError.
QString ensureCaseSearch(const QSqlDatabase &db, bool refill = false);
// Refills case_search from the live cases in one transaction. Throws DbError.
void rebuildCaseSearch(const QSqlDatabase &db);

// The text inside the documents (doc_text, and its words in doc_terms),
// derived in the background: the tables and the FULLTEXT index made when
// missing (their rows follow by themselves). Returns what it did ("" when
// nothing). Throws DbError.
QString docTextTable();
QString ensureDocText(const QSqlDatabase &db);

// The journal table a restore keeps in the office database while it runs.
QString restoreJournalTable();
// The server's named lock held for a whole restore of `office` (and by the
// repair below), so two never run at once.
QString restoreLockName(const QString &office);
// Prefix of the office's previous tables while they wait in the scratch database.
QString previousTablePrefix();

struct RepairReport {
    bool skipped = false;          // no office database, or a restore holds the lock
    bool restoreUndone = false;    // an interrupted restore had not swapped: the office is the previous one
    bool restoreFinished = false;  // it had swapped: the office is the restored one
    QStringList recreated;         // base objects that were missing
    QStringList stampTriggers;     // change-stamp triggers made null-safe
    QString liveNumberKey;         // what addLiveNumberKey did
    QString caseSearch;            // what ensureCaseSearch did
    QString syncTables;            // what prepareSyncTables did
    QString docText;               // what ensureDocText did
    QString error;                 // server's message when the repair failed
    QString describe() const;
};

// Finishes or undoes a restore interrupted in the office of `db` (whose
// current database does not matter); the caller holds the restore lock.
// Returns whether there was one and whether its swap had happened. Throws DbError.
RepairReport finishInterruptedRestore(const QSqlDatabase &db, const QString &office);

// Run at every start: connects to `params`' server, and when the office
// database exists and no restore is running, finishes or undoes an
// interrupted restore and creates the missing base objects.
RepairReport repairOffice(const DbParams &params);

} // namespace maktab::db
