/*
 * The entry point of maktabctl. It sets the application name and removes stale temporary files. It
 * then installs the optional restore test hook and passes the arguments, without the program name,
 * to `cli::run`. Both streams are flushed before the status is returned as the exit code.
 */
#include "admin/BackupService.h"
#include "cli/CliCommands.h"
#include "core/PrivateDirs.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Test hook of the restore experiments: MAKTAB_RESTORE_STOP_AT=<step> kills
// this process at that step, MAKTAB_RESTORE_STEP_DELAY_MS pauses at each step.
void installRestoreTestHook()
{
    const QString stopAt = qEnvironmentVariable("MAKTAB_RESTORE_STOP_AT");
    const int delay = qEnvironmentVariableIntValue("MAKTAB_RESTORE_STEP_DELAY_MS");
    // The hook is installed only when at least one of the two variables is set.
    if (stopAt.isEmpty() && delay <= 0)
        return;
    maktab::BackupService::setStepHook([stopAt, delay](maktab::BackupService::Step step) {
        // At the named step the process dies at once: by SIGKILL where it exists, otherwise by
        // `_Exit(137)`, the status a shell shows for a SIGKILL.
        if (maktab::BackupService::stepName(step) == stopAt) {
#ifdef SIGKILL
            std::raise(SIGKILL);
#endif
            std::_Exit(137);
        }
        // The delay applies at every step, including steps other than the stop step.
        if (delay > 0)
            QThread::msleep(ulong(delay));
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Maktab"));
    maktab::removeStaleTempFiles();
    installRestoreTestHook();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int status = maktab::cli::run(args, out, err);
    // QTextStream buffers, so both streams are flushed before the status is returned.
    out.flush();
    err.flush();
    return status;
}
