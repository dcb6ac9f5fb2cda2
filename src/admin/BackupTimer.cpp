/*
 * Writes a systemd user service and timer that run the backup program daily, and reads their
 * settings back. serviceUnit passes every ExecStart argument through quoteArgument, and
 * installedPlan reverses that with unquote, so the two must keep the same escaping. install
 * validates the plan, writes both files, then asks systemctl to reload and enable the timer. A
 * systemctl failure does not fail install; it is reported only through activated. remove tolerates
 * files that are already gone and ignores the results systemctl returns.
 */
#include "admin/BackupTimer.h"

#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace maktab {

namespace {

// Runs systemctl --user when there is one; its absence or a missing user
// manager (a container, a session without one) is no error of ours.
bool systemctl(const QStringList &args)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (program.isEmpty())
        return false;
    // A missing program or any result that is not ok gives false, and each caller decides whether
    // that matters.
    const platform::RunResult r = platform::runAndWait(program, QStringList{QStringLiteral("--user")} + args, QString(), 15000);
    return r.ok();
}

bool writeUnit(const QString &path, const QString &text, QString *error)
{
    QSaveFile f(path);
    // QSaveFile replaces the unit only on commit, so a failed write leaves any earlier unit in
    // place.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// Undoes quoteArgument for one argument written by it.
QString unquote(const QString &quoted)
{
    QString s = quoted;
    // Quotes are stripped only when both ends have one; installedPlan passes captured(0), which
    // still includes them.
    if (s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('\\') && i + 1 < s.size()) {
            out += s.at(++i);
        } else if ((s.at(i) == QLatin1Char('%') || s.at(i) == QLatin1Char('$')) && i + 1 < s.size() && s.at(i + 1) == s.at(i)) {
            out += s.at(i);
            ++i;
        } else {
            out += s.at(i);
        }
    }
    return out;
}

} // namespace

QString BackupTimer::unitFolder()
{
    // An unset or empty XDG_CONFIG_HOME falls back to ~/.config under the home folder.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/systemd/user");
}

QString BackupTimer::quoteArgument(const QString &arg)
{
    // Double quotes with backslash escapes; % and $ doubled so no specifier
    // or variable is expanded; line breaks cannot be written at all.
    QString out = QStringLiteral("\"");
    // Example: the text a"b%c is written as "a\"b%%c", and unquote turns that back into a"b%c.
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%') || c == QLatin1Char('$'))
            out += c;
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        out += c;
    }
    return out + QLatin1Char('"');
}

QString BackupTimer::serviceUnit(const Plan &plan)
{
    // An empty maktabctl path means the program in the same folder as the running application.
    const QString program = plan.maktabctl.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/maktabctl")
                                                     : plan.maktabctl;
    // installedPlan finds --dir and --keep by their flags, not by position, so the order here can
    // change without breaking the read-back.
    const QStringList args{program,
                           QStringLiteral("backup"),
                           QStringLiteral("--dir"),
                           plan.dir,
                           QStringLiteral("--keep"),
                           QString::number(plan.keep),
                           QStringLiteral("--host"),
                           plan.params.host,
                           QStringLiteral("--port"),
                           QString::number(plan.params.port),
                           QStringLiteral("--user"),
                           plan.params.user,
                           QStringLiteral("--database"),
                           plan.params.database};
    QStringList quoted;
    for (const QString &a : args)
        quoted << quoteArgument(a);
    return QStringLiteral("[Unit]\nDescription=Maktab daily backup\n\n[Service]\nType=oneshot\nNice=10\n"
                          "ExecStart=%1\n")
        .arg(quoted.join(QLatin1Char(' ')));
}

QString BackupTimer::timerUnit(const Plan &plan)
{
    // The hour is zero-padded to two digits, so 2 gives OnCalendar=*-*-* 02:00:00. installedPlan's
    // pattern needs exactly these two digits.
    return QStringLiteral("[Unit]\nDescription=Maktab daily backup at %1:00\n\n[Timer]\nOnCalendar=*-*-* %1:00:00\n"
                          "Persistent=true\n\n[Install]\nWantedBy=timers.target\n")
        .arg(plan.hour, 2, 10, QLatin1Char('0'));
}

bool BackupTimer::install(const Plan &plan, QString *error, bool *activated)
{
    // The plan is rejected before any file is touched: an hour outside 0..23, keep below 1, or an
    // empty folder.
    if (plan.hour < 0 || plan.hour > 23 || plan.keep < 1 || plan.dir.isEmpty()) {
        if (error)
            *error = QStringLiteral("invalid plan");
        return false;
    }
    if (!QDir().mkpath(unitFolder())) {
        if (error)
            *error = QStringLiteral("cannot make %1").arg(unitFolder());
        return false;
    }
    const QDir units(unitFolder());
    // The service is written first. If the timer write then fails, the new service stays on disk
    // and error names the timer path.
    if (!writeUnit(units.filePath(serviceName()), serviceUnit(plan), error)
        || !writeUnit(units.filePath(timerName()), timerUnit(plan), error))
        return false;
    // Because of the short-circuit, enable is tried only after daemon-reload succeeds; --now also
    // starts the timer at once.
    const bool on = systemctl({QStringLiteral("daemon-reload")}) && systemctl({QStringLiteral("enable"), QStringLiteral("--now"), timerName()});
    if (activated)
        *activated = on;
    return true;
}

bool BackupTimer::remove(QString *error)
{
    // Disabling comes first so the timer stops before its files disappear. Its result is ignored,
    // so removal still goes ahead without a working systemctl.
    systemctl({QStringLiteral("disable"), QStringLiteral("--now"), timerName()});
    const QDir units(unitFolder());
    bool ok = true;
    for (const QString &name : {timerName(), serviceName()}) {
        const QString path = units.filePath(name);
        // A file that is already absent counts as removed. When several removals fail, error holds
        // only the last path.
        if (QFile::exists(path) && !QFile::remove(path)) {
            ok = false;
            if (error)
                *error = QStringLiteral("cannot remove %1").arg(path);
        }
    }
    systemctl({QStringLiteral("daemon-reload")});
    return ok;
}

// Only the timer file is checked, so a service file on its own does not count as installed.
bool BackupTimer::isInstalled() { return QFile::exists(QDir(unitFolder()).filePath(timerName())); }

bool BackupTimer::installedPlan(Plan &plan)
{
    QFile service(QDir(unitFolder()).filePath(serviceName()));
    QFile timer(QDir(unitFolder()).filePath(timerName()));
    // Both files must open; otherwise plan is left untouched.
    if (!service.open(QIODevice::ReadOnly) || !timer.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression hourLine(QStringLiteral("^OnCalendar=\\*-\\*-\\* (\\d\\d):"), QRegularExpression::MultilineOption);
    const auto h = hourLine.match(QString::fromUtf8(timer.readAll()));
    // If no OnCalendar line matches, plan.hour keeps its earlier value and the call does not fail.
    if (h.hasMatch())
        plan.hour = h.captured(1).toInt();
    static const QRegularExpression exec(QStringLiteral("^ExecStart=(.*)$"), QRegularExpression::MultilineOption);
    // Matches one double-quoted argument and allows backslash-escaped characters inside it, so an
    // escaped quote does not end the match.
    static const QRegularExpression arg(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    const auto e = exec.match(QString::fromUtf8(service.readAll()));
    if (!e.hasMatch())
        return false;
    QStringList args;
    for (auto it = arg.globalMatch(e.captured(1)); it.hasNext();)
        args << unquote(it.next().captured(0));
    // The loop stops one short of the end so every flag has a value after it. Fields not found in
    // ExecStart keep whatever plan held before; a --keep value that is not a number reads as 0.
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--dir"))
            plan.dir = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--keep"))
            plan.keep = args.at(i + 1).toInt();
    }
    return true;
}

} // namespace maktab
