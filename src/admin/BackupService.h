#pragma once
#include "core/DbParams.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace maktab {

// Outcome of a backup or a restore.
struct BackupResult {
    enum class Failure {
        None,
        ProgramMissing,   // the dump or client program was not found
        ProgramFailed,    // it ran and failed; `detail` is its own error text
        NotABackup,       // the file is not a backup of an office database
        Incomplete,       // the file ends before the dump program's completion line
        Database,         // a statement of the swap failed; `detail` is the server's message
        File,             // the file cannot be read or written
        Busy,             // another restore of this office is running
        OfficeName,       // the office name leaves no distinct scratch database
    };
    Failure failure = Failure::None;
    QString detail;
    // False only when a failed swap could not put the office back: the next
    // start (or `maktabctl db check`) finishes the repair.
    bool officeIntact = true;
    bool ok() const { return failure == Failure::None; }
    // English one-line summary (command line).
    QString describe() const;
};

// Saves the office database to a file with the server's dump program and loads
// such a file back with the server's command-line client. No window: the
// settings page and maktabctl share it.
//
// A restore holds the server's named restore lock throughout, checks the file
// statement by statement (DumpReader) and runs what it admits on a scratch
// database; only when that load succeeded and the file proved complete are the
// loaded tables swapped into the office database in one RENAME TABLE, and the
// office's triggers, routines and views made again from the base script. A
// journal table in the office marks the restore until it is over, so a
// restore interrupted at any step is finished or undone by the next start or
// restore (db::repairOffice).
class BackupService {
public:
    // The steps of a restore, for the test hook below.
    enum class Step { Locked, Loaded, TriggersDropped, Swapped, ObjectsMade, Done };
    // Called at each step (tests stop or kill the restore there); nullptr removes it.
    static void setStepHook(std::function<void(Step)> hook);
    static QString stepName(Step step);

    explicit BackupService(const DbParams &params);

    // The file name offered by the backup dialog.
    static QString proposedFileName();
    // File dialog filter for backup files.
    static QString fileFilter();
    // Full path of a server program ("mariadb-dump", "mariadb"), or empty.
    static QString programPath(const QString &name);

    BackupResult backup(const QString &fileName);
    BackupResult restore(const QString &fileName);

    // Name of the scratch database a restore loads into.
    QString scratchDatabase() const;

private:
    BackupResult runProgram(const QString &program, const QStringList &args);
    BackupResult load(const QString &fileName, const QString &scratch);
    BackupResult swapIn(const QString &scratch);

    DbParams m_params;
};

} // namespace maktab
