/*
 * Runs the administrator commands of maktabctl. `run` first takes the connection options out with
 * `parseConnection`. It hands "ical export" straight to `icalExport`, and runs `repairOffice`
 * before every other command. It then chooses among db check, db create, sync, the scheduled
 * backup and the one-file backup or restore, going by what is left. Each handler writes its
 * messages to `out` or `err` and returns the exit status. The statuses are 0 for success, 1 for
 * failure, 2 for a usage error, and 3 when a database already exists or could not be checked.
 * Restoring an encrypted copy reads its pass phrase from a file or from the terminal before
 * anything is loaded.
 */
#include "cli/CliCommands.h"

#include "admin/BackupCipher.h"
#include "admin/BackupService.h"
#include "admin/ScheduledBackup.h"
#include "agenda/CalendarFeed.h"
#include "core/DbError.h"
#include "db/ScopedConnection.h"
#include "cli/SyncCommands.h"
#include "core/Config.h"
#include "db/OfficeRepair.h"
#include "db/SchemaRunner.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace maktab::cli {

namespace {
// Printed after a usage error; it lists the command forms that `run` and its handlers recognise.
const char *kUsage =
    "usage: maktabctl db create [--host H] [--port P] [--user U] [--password-file F] [--database D]\n"
    "       maktabctl backup FILE  [connection options as above]\n"
    "       maktabctl backup --dir DIR [--keep N] [connection options as above]\n"
    "       maktabctl restore FILE [--phrase-file F] [connection options as above]\n"
    "       maktabctl db check [connection options as above]\n"
    "       maktabctl sync register|now|status [options] [connection options as above]\n"
    "       maktabctl ical export FILE --account ID [--since YYYY-MM-DD] [connection options as above]\n";

// Writes the account's calendar to `rest`'s file; `rest` is "ical export FILE" and its options.
int icalExport(const DbParams &params, const QStringList &rest, QTextStream &out, QTextStream &err)
{
    QString file;
    qint64 account = 0;
    // Without --since, the start date is whatever `CalendarFeed::defaultSince` gives for today.
    QDate since = CalendarFeed::defaultSince(QDate::currentDate());
    // Starts at 2 because rest[0] and rest[1] are "ical" and "export".
    for (int i = 2; i < rest.size(); ++i) {
        const QString a = rest.at(i);
        const bool hasValue = i + 1 < rest.size();
        if (a == QLatin1String("--account") && hasValue) {
            // A value that is not a number becomes 0, which the check below rejects as a missing
            // account.
            account = rest.at(++i).toLongLong();
        } else if (a == QLatin1String("--since") && hasValue) {
            since = QDate::fromString(rest.at(++i), Qt::ISODate);
            if (!since.isValid()) {
                err << "invalid date '" << rest.at(i) << "'\n";
                return 2;
            }
        } else if (file.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            file = a;
        } else {
            err << "unknown option '" << a << "'\n" << kUsage;
            return 2;
        }
    }
    // Both a file and a positive account id are required; otherwise only the usage is printed,
    // with status 2.
    if (file.isEmpty() || account <= 0) {
        err << kUsage;
        return 2;
    }
    db::ScopedConnection c(params, params.database);
    if (!c.isOpen()) {
        err << "cannot connect: " << c.error() << '\n';
        return 1;
    }
    QByteArray ics;
    try {
        ics = CalendarFeed(c.db(), account).ics(since);
    } catch (const DbError &e) {
        err << "export failed: " << e.message() << '\n';
        return 1;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an existing file untouched.
    QSaveFile f(file);
    // A short write counts as a failure just like an open or commit error.
    if (!f.open(QIODevice::WriteOnly) || f.write(ics) != ics.size() || !f.commit()) {
        err << "cannot write '" << file << "'\n";
        return 1;
    }
    out << "calendar written to " << file << '\n';
    return 0;
}
}

// The pass phrase of an encrypted copy: from a file, or asked on the terminal
// without echo (on standard input when it is no terminal).
static QString readPhrase(const QString &phraseFile, QTextStream &err)
{
    // An unreadable phrase file returns an empty phrase, which the caller treats as "no pass
    // phrase". Trailing CR and LF are stripped, so a file holding "secret\r\n" gives "secret".
    if (!phraseFile.isEmpty()) {
        QFile f(phraseFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString p = QString::fromUtf8(f.readAll());
        while (p.endsWith(QLatin1Char('\n')) || p.endsWith(QLatin1Char('\r')))
            p.chop(1);
        return p;
    }
    err << "pass phrase of the encrypted copy: ";
    err.flush();
    termios saved{};
    // Echo is turned off only when stdin is a terminal whose settings can be read; piped input is
    // read as a plain line.
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also drops input typed before the prompt, so stray keystrokes do not end up in
        // the phrase.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    // Reads byte by byte up to the newline or end of input; the newline itself is not kept.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line += char(c);
    // The saved settings are restored before returning. A newline is printed because the user's
    // Enter was not echoed.
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err << '\n';
    }
    // Strips the CR left by CRLF input.
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// `backup --dir DIR [--keep N]`: the scheduled backup.
static int scheduledBackup(const DbParams &params, const QStringList &rest, QTextStream &out, QTextStream &err)
{
    ScheduledBackup::Options o;
    // Starts at 1 to skip "backup"; every other argument must be --dir or --keep with a value.
    for (int i = 1; i < rest.size(); ++i) {
        const QString a = rest.at(i);
        if (a == QLatin1String("--dir") && i + 1 < rest.size()) {
            o.dir = rest.at(++i);
        } else if (a == QLatin1String("--keep") && i + 1 < rest.size()) {
            bool ok = false;
            o.keep = rest.at(++i).toInt(&ok);
            // --keep must be an integer from 1 to 1000.
            if (!ok || o.keep < 1 || o.keep > 1000) {
                err << "invalid --keep '" << rest.at(i) << "'\n";
                return 2;
            }
        } else {
            err << "unknown option '" << a << "'\n" << kUsage;
            return 2;
        }
    }
    if (o.dir.isEmpty()) {
        err << kUsage;
        return 2;
    }
    const Config config;
    // The encrypted copy's folder and recipient come from the configuration, not from the command
    // line.
    o.copyDir = config.value(QStringLiteral("backup/copyDir")).toString();
    o.recipient = BackupCipher::Recipient::fromText(config.value(QStringLiteral("backup/recipient")).toString());
    // A copy folder without a valid recipient only drops the copy; the backup itself still runs.
    if (!o.copyDir.isEmpty() && !o.recipient.isValid()) {
        err << "no pass phrase is set for the encrypted copy; the copy is skipped\n";
        o.copyDir.clear();
    }
    const ScheduledBackup::Outcome r = ScheduledBackup(params).run(o);
    // A failure to record the run is reported but does not change the exit status.
    if (!r.logError.isEmpty())
        err << "the run could not be recorded in the office: " << r.logError << '\n';
    for (const QString &f : r.removed)
        out << "removed " << f << '\n';
    // An unverified backup is a failure. If a file was produced, its set-aside name is shown.
    if (!r.verified) {
        err << "backup failed: " << r.result.describe() << '\n';
        if (!r.file.isEmpty())
            err << "the file was kept aside as " << r.file << '\n';
        return 1;
    }
    out << "backup written and verified: " << r.file << '\n';
    if (!r.copy.isEmpty())
        out << "encrypted copy: " << r.copy << '\n';
    // The backup was written and verified, yet the result still reports a problem; that problem is
    // printed and the status is 1.
    if (!r.result.ok()) {
        err << r.result.describe() << '\n';
        return 1;
    }
    return 0;
}

bool parseConnection(const QStringList &args, DbParams &params, QStringList &rest, QString *error)
{
    const Config config;
    // Parameters are reset on each call. The password defaults to the configured one, and
    // --password-file overrides it.
    params = DbParams{};
    params.password = config.dbPassword();
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        // Consumes the argument after the option; an option given last, with no value, fails with
        // a message.
        auto next = [&](QString &into) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("option %1 needs a value").arg(a);
                return false;
            }
            into = args.at(++i);
            return true;
        };
        QString v;
        if (a == QLatin1String("--host")) {
            if (!next(params.host))
                return false;
        } else if (a == QLatin1String("--port")) {
            if (!next(v))
                return false;
            bool ok = false;
            params.port = v.toInt(&ok);
            // The port must parse as an integer from 1 to 65535.
            if (!ok || params.port <= 0 || params.port > 65535) {
                *error = QStringLiteral("invalid port '%1'").arg(v);
                return false;
            }
        } else if (a == QLatin1String("--user")) {
            if (!next(params.user))
                return false;
        } else if (a == QLatin1String("--database")) {
            if (!next(params.database))
                return false;
        } else if (a == QLatin1String("--password-file")) {
            if (!next(v))
                return false;
            QFile f(v);
            if (!f.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("cannot read password file '%1'").arg(v);
                return false;
            }
            params.password = QString::fromUtf8(f.readAll());
            // Trailing CR and LF are stripped, as for the phrase file.
            while (params.password.endsWith(QLatin1Char('\n')) || params.password.endsWith(QLatin1Char('\r')))
                params.password.chop(1);
        } else {
            // Anything that is not a connection option is kept in order. For example, "backup
            // --dir D --host h" leaves rest as backup, --dir, D.
            rest << a;
        }
    }
    // Checked even when --database was not given, so the default name must pass too.
    if (!db::isValidDatabaseName(params.database)) {
        *error = QStringLiteral("invalid database name '%1'").arg(params.database);
        return false;
    }
    return true;
}

int run(const QStringList &args, QTextStream &out, QTextStream &err)
{
    DbParams params;
    QStringList rest;
    QString error;
    if (!parseConnection(args, params, rest, &error)) {
        err << error << '\n' << kUsage;
        return 2;
    }
    // Every start checks the office: an interrupted restore is finished or
    // undone, and missing triggers, routines and views are made again.
    if (rest.size() >= 2 && rest.at(0) == QLatin1String("ical") && rest.at(1) == QLatin1String("export"))
        return icalExport(params, rest, out, err);
    const db::RepairReport repair = db::repairOffice(params);
    // Only the exact pair "db check" counts; any extra argument leads elsewhere.
    const bool check = rest == QStringList{QStringLiteral("db"), QStringLiteral("check")};
    if (!repair.describe().isEmpty())
        (check && repair.error.isEmpty() ? out : err) << repair.describe() << '\n';
    if (check) {
        if (!repair.error.isEmpty())
            return 1;
        // A skipped repair makes the check inconclusive, which is status 3 rather than a failure.
        if (repair.skipped) {
            err << "no check: the office database does not exist, or a restore of it is running\n";
            return 3;
        }
        out << "the office database is complete\n";
        return 0;
    }
    if (rest == QStringList{QStringLiteral("db"), QStringLiteral("create")}) {
        QString message;
        switch (db::createOfficeDatabase(params, &message)) {
        case db::CreateOutcome::Created:
            out << message << '\n';
            return 0;
        case db::CreateOutcome::AlreadyExists:
            err << message << "; nothing was changed\n";
            return 3;
        case db::CreateOutcome::Failed:
            err << message << '\n';
            return 1;
        }
    }
    if (!rest.isEmpty() && rest.first() == QLatin1String("sync"))
        return runSync(rest.mid(1), params, out, err);
    // "backup" followed by an option is the scheduled backup; "backup FILE" falls through to the
    // one-file backup below.
    if (rest.size() >= 2 && rest.at(0) == QLatin1String("backup") && rest.at(1).startsWith(QLatin1String("--")))
        return scheduledBackup(params, rest, out, err);
    QString phraseFile;
    // --phrase-file is recognised only in exactly the form "restore FILE --phrase-file F". It is
    // then cut off so the two-argument branch below handles the restore.
    if (rest.size() == 4 && rest.at(0) == QLatin1String("restore") && rest.at(2) == QLatin1String("--phrase-file")) {
        phraseFile = rest.at(3);
        rest = rest.mid(0, 2);
    }
    if (rest.size() == 2 && (rest.at(0) == QLatin1String("backup") || rest.at(0) == QLatin1String("restore"))) {
        BackupService service(params);
        const bool isBackup = rest.at(0) == QLatin1String("backup");
        if (!isBackup) {
            // A new server gets the office database (and its functions) before the load.
            QString message;
            // Only Failed stops the restore; AlreadyExists lets it go on into the existing
            // database.
            if (db::createOfficeDatabase(params, &message) == db::CreateOutcome::Failed) {
                err << "restore failed: " << message << '\n';
                return 1;
            }
        }
        QString phrase;
        // A phrase is asked for only when restoring an encrypted file; a backup passes an empty
        // phrase.
        if (!isBackup && BackupCipher::isEncrypted(rest.at(1))) {
            phrase = readPhrase(phraseFile, err);
            if (phrase.isEmpty()) {
                err << "restore failed, the database was left as it was: no pass phrase\n";
                return 1;
            }
        }
        const BackupResult r = isBackup ? service.backup(rest.at(1)) : service.restore(rest.at(1), phrase);
        // For a restore, `officeIntact` decides whether the message says the database is unchanged
        // or left for repair.
        if (!r.ok()) {
            if (isBackup)
                err << "backup failed: ";
            else if (r.officeIntact)
                err << "restore failed, the database was left as it was: ";
            else
                err << "restore failed and could not be undone; the next start or 'maktabctl db check' repairs it: ";
            err << r.describe() << '\n';
            return 1;
        }
        out << (isBackup ? "backup written to " : "restored from ") << rest.at(1) << '\n';
        return 0;
    }
    err << kUsage;
    return 2;
}

} // namespace maktab::cli
