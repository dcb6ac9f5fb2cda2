/*
 * Platform helpers for the database server's programs. findProgram locates an executable, and the
 * name functions give each program's name on this system. startDetached starts a process,
 * runAndWait runs one to completion, and processAlive checks whether one exists. writePrivateFile
 * writes owner-only files through QSaveFile, so the target is replaced only on commit.
 */
#include "platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace maktab::platform {

QString findProgram(const QString &name, const QStringList &preferredDirs, bool searchSystem)
{
    QString exe = name;
#ifdef Q_OS_WIN
    // On Windows the .exe suffix is added unless it is already there in any case, so
    // "mariadb-admin" becomes "mariadb-admin.exe" and "mariadb-admin.EXE" stays as it is.
    if (!exe.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        exe += QStringLiteral(".exe");
#endif
    // Preferred folders are tried in their given order, and a match must be a regular, executable
    // file.
    for (const QString &dir : preferredDirs) {
        const QFileInfo fi(QDir(dir).filePath(exe));
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    // With searchSystem false, only the preferred folders count.
    if (!searchSystem)
        return {};
    const QString inPath = QStandardPaths::findExecutable(exe);
    if (!inPath.isEmpty())
        return inPath;
    // Server programs live in sbin, which an ordinary user's search path often lacks.
    return QStandardPaths::findExecutable(exe, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                QStringLiteral("/usr/local/sbin"),
                                                QStringLiteral("/usr/local/bin")});
}

#ifdef Q_OS_WIN
QString serverProgramName() { return QStringLiteral("mysqld.exe"); }
QString installDbProgramName() { return QStringLiteral("mariadb-install-db.exe"); }
QString adminProgramName() { return QStringLiteral("mariadb-admin.exe"); }
QString dumpProgramName() { return QStringLiteral("mariadb-dump.exe"); }
QString clientProgramName() { return QStringLiteral("mariadb.exe"); }
#else
QString serverProgramName() { return QStringLiteral("mariadbd"); }
QString installDbProgramName() { return QStringLiteral("mariadb-install-db"); }
QString adminProgramName() { return QStringLiteral("mariadb-admin"); }
QString dumpProgramName() { return QStringLiteral("mariadb-dump"); }
QString clientProgramName() { return QStringLiteral("mariadb"); }
#endif

bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

bool processAlive(qint64 pid, const QString &nameHint)
{
    if (pid <= 0)
        return false;
#ifdef Q_OS_UNIX
    // Signal 0 only tests for the process. EPERM means it exists but belongs to another user, so
    // it still counts as alive.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    if (nameHint.isEmpty())
        return true;
    // A pid file may outlive its process and the number be reused by another program.
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmd.open(QIODevice::ReadOnly))
        return true; // no /proc: trust the signal test
    // The hint is matched as a substring of the raw command line, whose arguments are separated by
    // NUL characters.
    return QString::fromLocal8Bit(cmd.readAll()).contains(nameHint);
#else
    Q_UNUSED(nameHint);
    // Elsewhere the answer is false for any pid.
    return false;
#endif
}

bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDir,
                   qint64 *pid, QString *error)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setWorkingDirectory(workingDir);
    // All three standard streams go to the null device: the child gets no input, and its output is
    // discarded.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    // Its own session: a terminal's Ctrl+C or the end of this program leaves the server running.
    p.setChildProcessModifier([] { ::setsid(); });
#endif
    qint64 started = 0;
    if (!p.startDetached(&started)) {
        if (error)
            *error = p.errorString();
        return false;
    }
    // The pid is written only on success, and only when a place for it was given.
    if (pid)
        *pid = started;
    return true;
}

RunResult runAndWait(const QString &program, const QStringList &arguments, const QString &workingDir,
                     int timeoutMs)
{
    RunResult r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    // Merged channels put standard error into the same buffer that readAll returns.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    // The wait for the start is fixed at ten seconds, apart from timeoutMs.
    if (!p.waitForStarted(10000)) {
        r.error = p.errorString();
        return r;
    }
    r.started = true;
    if (!p.waitForFinished(timeoutMs)) {
        r.error = QStringLiteral("timed out");
        // After a timeout the process is killed and given up to five seconds to end; whatever it
        // printed so far is kept, and finished stays false.
        p.kill();
        p.waitForFinished(5000);
        r.output = p.readAll();
        return r;
    }
    // A crash leaves finished false and sets the process error. A normal exit with code 1 sets
    // finished to true, but ok() is false.
    r.finished = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.output = p.readAll();
    if (!r.finished)
        r.error = p.errorString();
    return r;
}

bool writePrivateFile(const QString &path, const QByteArray &contents)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // An early return leaves the save file uncommitted, so QSaveFile discards its temporary file
    // and any file already at path is untouched.
    if (f.write(contents) != contents.size())
        return false;
    if (!f.commit())
        return false;
    // The permissions are set again on the committed file at its final path.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace maktab::platform
