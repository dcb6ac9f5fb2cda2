#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace maktab::platform {

// Where a program of the database server is installed: the first of `preferredDirs`
// holding it, then the search path and the usual system folders. Empty when absent.
QString findProgram(const QString &name, const QStringList &preferredDirs = {},
                    bool searchSystem = true);

// Names of the server programs on this system.
QString serverProgramName();      // the server itself
QString installDbProgramName();   // initialises an empty data folder
QString adminProgramName();       // ping, shutdown
QString dumpProgramName();        // backup
QString clientProgramName();      // restore

// True when this process runs with administrator rights (root).
bool runningAsRoot();

// Whether process `pid` exists; with `nameHint`, also whether its command line mentions it.
bool processAlive(qint64 pid, const QString &nameHint = QString());

// Starts `program` with `arguments` in a session of its own, its output discarded;
// it outlives this process. Never goes through a shell.
bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDir,
                   qint64 *pid = nullptr, QString *error = nullptr);

struct RunResult {
    bool started = false;
    bool finished = false;   // false: timed out and killed
    int exitCode = -1;
    QByteArray output;       // standard output and error, merged
    QString error;           // why it did not start or finish
    bool ok() const { return started && finished && exitCode == 0; }
};
// Runs `program` and waits for it, at most `timeoutMs`.
RunResult runAndWait(const QString &program, const QStringList &arguments, const QString &workingDir,
                     int timeoutMs);

// Writes `contents` to `path` readable and writable by the owner only (0600), replacing it.
bool writePrivateFile(const QString &path, const QByteArray &contents);

} // namespace maktab::platform
