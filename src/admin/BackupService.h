#pragma once
#include "core/DbParams.h"

#include <QString>
#include <QStringList>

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
    };
    Failure failure = Failure::None;
    QString detail;
    bool ok() const { return failure == Failure::None; }
    // English one-line summary (command line).
    QString describe() const;
};

// Saves the office database to a file with the server's dump program and loads
// such a file back with the server's command-line client. No window: the
// settings page and maktabctl share it.
//
// A restore first loads the file into a scratch database on the same server;
// only when that load succeeded and the file proved complete are the loaded
// tables swapped into the office database in one RENAME TABLE, so a broken
// file never touches the office.
class BackupService {
public:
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
    BackupResult runProgram(const QString &program, const QStringList &args, const QString &inputFile);
    BackupResult swapIn(const QString &scratch);

    DbParams m_params;
};

} // namespace maktab
