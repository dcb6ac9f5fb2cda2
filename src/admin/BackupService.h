#pragma once
#include "core/DbParams.h"

#include <QMap>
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
        TooLarge,         // a statement of the file is larger than the server accepts
        Unverified,       // the file restored differs from the office; `detail` names the tables
        PassPhrase,       // an encrypted copy: no pass phrase, or not its phrase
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
    // Per table, a digest of its rows ("rows:sum:xor").
    using TableSums = QMap<QString, QString>;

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
    // `passPhrase` opens an encrypted copy (BackupCipher); a plain file needs none.
    BackupResult restore(const QString &fileName, const QString &passPhrase = QString());

    // The tables a backup holds, with a digest of their rows, read in one
    // snapshot of the office. Throws DbError.
    TableSums officeSums() const;
    // Loads the file into the scratch database (under the restore lock) and
    // compares every table with `before` or `after` (the office's digests
    // taken around the dump); the office is never touched.
    BackupResult verify(const QString &fileName, const TableSums &before, const TableSums &after);

    // Tables of the office a backup leaves out (made again, or kept apart).
    static QStringList tablesLeftOut();

    // Name of the scratch database a restore loads into.
    QString scratchDatabase() const;

private:
    BackupResult runProgram(const QString &program, const QStringList &args);
    BackupResult load(const QString &fileName, const QString &scratch);
    BackupResult restorePlain(const QString &fileName);
    BackupResult swapIn(const QString &scratch);

    DbParams m_params;
};

} // namespace maktab
