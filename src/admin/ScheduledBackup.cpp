/*
 * Runs one office backup end to end and keeps the folder trimmed. backup_rotation names each file
 * after the office and a timestamp, reads that timestamp back from a file name, and picks which
 * dated files to delete. ScheduledBackup::run writes the dump under a fresh name and compares it
 * against office checksums taken before and after the dump. A file that fails is moved into the
 * failed folder; a good one triggers rotation and an optional encrypted copy. Whatever happened,
 * the run is then recorded through BackupLog in the backup_runs table, which BackupLog creates
 * when first written and which status reads for the dashboard.
 */
#include "admin/ScheduledBackup.h"

#include "core/DbError.h"
#include "core/Sql.h"
#include "db/ScopedConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace maktab {

namespace {
// Set by setBeforeVerifyHook; run calls it, when set, between the second checksum and the
// verification.
std::function<void(const QString &)> g_beforeVerify;
// Fixed-width stamp of 15 characters, which dateOf relies on to check a name's length.
const QString kStamp = QStringLiteral("yyyyMMdd-HHmmss");
// An empty text bound as such: a null QString is bound as SQL NULL.
QString notNull(const QString &s) { return s.isEmpty() ? QStringLiteral("") : s; }
}

namespace backup_rotation {

QString fileName(const QString &office, const QDateTime &at)
{
    return office + QLatin1Char('-') + at.toString(kStamp) + QStringLiteral(".qod");
}

QDateTime dateOf(const QString &office, const QString &name)
{
    const QString head = office + QLatin1Char('-');
    // The exact length rejects any extra text around the stamp. For office "x" a valid name is
    // "x-", 15 stamp characters and ".qod", 21 in all. Any other name yields an invalid date.
    if (!name.startsWith(head) || !name.endsWith(QLatin1String(".qod")) || name.size() != head.size() + kStamp.size() + 4)
        return {};
    // Digits that do not form a real date and time still parse to an invalid QDateTime, which
    // callers skip.
    return QDateTime::fromString(name.mid(head.size(), kStamp.size()), kStamp);
}

QStringList toRemove(const QList<QPair<QString, QDateTime>> &files, int keep, const QDateTime &now)
{
    QList<QPair<QString, QDateTime>> sorted = files;
    // Newest first, so the first file met in any week or month is that period's newest.
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    QSet<QString> kept;
    QSet<qint64> weeks, months;
    const QDate today = now.date();
    for (int i = 0; i < sorted.size(); ++i) {
        const QDate d = sorted.at(i).second.date();
        // Whole weeks back from today: 20 days old gives 20 / 7 = 2. Months count calendar months,
        // so any day of last month gives 1.
        const qint64 week = d.daysTo(today) / 7;
        const qint64 month = (today.year() * 12 + today.month()) - (d.year() * 12 + d.month());
        // The first `keep` files in newest-first order stay whatever their period.
        bool keepIt = i < keep;
        // The newest of each period: the list runs newest first.
        if (week >= 0 && week < backup_rotation::kWeeks && !weeks.contains(week)) {
            weeks.insert(week);
            keepIt = true;
        }
        if (month >= 0 && month < backup_rotation::kMonths && !months.contains(month)) {
            months.insert(month);
            keepIt = true;
        }
        if (keepIt)
            kept.insert(sorted.at(i).first);
    }
    QStringList out;
    // Whatever no rule kept is returned in newest-first order.
    for (const auto &f : sorted)
        if (!kept.contains(f.first))
            out << f.first;
    return out;
}

} // namespace backup_rotation

bool BackupStatus::isAlarming(const QDateTime &now, int days) const
{
    // Alarming if the last run failed, nothing was ever verified, or the newest verified run is
    // older than days × 86400 seconds (604800 for the default 7).
    return lastRunFailed || !lastVerified.isValid() || lastVerified.secsTo(now) > qint64(days) * 86400;
}

void BackupLog::ensureTable()
{
    // Runs before every insert, so the first recorded run creates the table and later ones find
    // it.
    sql::execPlain(m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS backup_runs ("
                                        "run_id bigint NOT NULL AUTO_INCREMENT PRIMARY KEY, "
                                        "started_at datetime NOT NULL, finished_at datetime NOT NULL, "
                                        "file varchar(255) NOT NULL DEFAULT '', ok tinyint NOT NULL, "
                                        "verified tinyint NOT NULL, detail varchar(500) NOT NULL DEFAULT '', "
                                        "KEY backup_runs_finished (finished_at)) "
                                        "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci"));
}

void BackupLog::record(const QDateTime &startedAt, const QString &file, bool ok, bool verified, const QString &detail)
{
    ensureTable();
    // finished_at comes from the server clock and started_at from the caller. Text is cut to the
    // column widths of 255 and 500.
    sql::exec(m_db, QStringLiteral("INSERT INTO backup_runs (started_at, finished_at, file, ok, verified, detail) "
                                   "VALUES (?, NOW(), ?, ?, ?, ?)"),
              {startedAt, notNull(file.left(255)), ok ? 1 : 0, verified ? 1 : 0, notNull(detail.left(500))});
}

BackupStatus BackupLog::status() const
{
    BackupStatus s;
    // Checked first so a database that never recorded a run reports a default status instead of a
    // query error; its invalid lastVerified makes it alarming.
    const bool present = sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                                          "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'backup_runs'"))
                             .toInt()
                         > 0;
    if (!present)
        return s;
    // With no verified row MAX gives NULL, which converts to an invalid QDateTime.
    s.lastVerified = sql::scalar(m_db, QStringLiteral("SELECT MAX(finished_at) FROM backup_runs WHERE verified = 1")).toDateTime();
    // The latest run is the highest run_id, whatever its finish time.
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT ok, detail FROM backup_runs ORDER BY run_id DESC LIMIT 1"));
    if (q.next()) {
        s.lastRunFailed = q.value(0).toInt() == 0;
        s.lastError = q.value(1).toString();
    }
    return s;
}

void ScheduledBackup::setBeforeVerifyHook(std::function<void(const QString &)> hook) { g_beforeVerify = std::move(hook); }

void ScheduledBackup::rotate(const QString &dir, int keep, const QDateTime &now, const QString &suffix, QStringList &removed)
{
    QList<QPair<QString, QDateTime>> files;
    for (const QString &name : QDir(dir).entryList(QDir::Files)) {
        if (!name.endsWith(suffix))
            continue;
        // For ".qod.enc" this chops 4 characters, leaving the ".qod" name that dateOf expects; for
        // ".qod" it chops nothing. Names that do not parse never reach toRemove, so unrelated
        // files stay.
        const QDateTime at = backup_rotation::dateOf(m_params.database, name.chopped(suffix.size() - 4));
        if (at.isValid())
            files.append({name, at});
    }
    // Only files actually deleted are reported in `removed`.
    for (const QString &name : backup_rotation::toRemove(files, keep, now))
        if (QFile::remove(QDir(dir).filePath(name)))
            removed << QDir(dir).filePath(name);
}

ScheduledBackup::Outcome ScheduledBackup::run(const Options &o, const QDateTime &now)
{
    Outcome out;
    BackupService service(m_params);
    QDir dir(o.dir);
    // With no usable folder nothing is written, but the run still falls through to be recorded as
    // a failure.
    if (o.dir.isEmpty() || !dir.mkpath(QStringLiteral("."))) {
        out.result.failure = BackupResult::Failure::File;
        out.result.detail = QStringLiteral("cannot make the folder %1").arg(o.dir);
    } else {
        QDateTime at = now;
        out.file = dir.filePath(backup_rotation::fileName(m_params.database, at));
        // An existing file is never overwritten; the stamp moves forward one second at a time
        // until the name is free.
        while (QFile::exists(out.file)) {
            at = at.addSecs(1);
            out.file = dir.filePath(backup_rotation::fileName(m_params.database, at));
        }
        try {
            // The office read around the dump: a table written meanwhile matches either side.
            const BackupService::TableSums before = service.officeSums();
            out.result = service.backup(out.file);
            if (out.result.ok()) {
                const BackupService::TableSums after = service.officeSums();
                if (g_beforeVerify)
                    g_beforeVerify(out.file);
                // The file is checked against both checksum sets, so a table written during the
                // dump can match either.
                out.result = service.verify(out.file, before, after);
                out.verified = out.result.ok();
            }
        } catch (const DbError &e) {
            out.result.failure = BackupResult::Failure::Database;
            out.result.detail = e.message();
        }
        // An unverified file, whether verification failed or threw, is moved aside. If the rename
        // fails, out.file keeps its original path.
        if (!out.verified && QFile::exists(out.file)) {
            // Kept aside for a look, never among the good ones.
            QDir failed(dir.filePath(failedFolder()));
            failed.mkpath(QStringLiteral("."));
            const QString aside = failed.filePath(QFileInfo(out.file).fileName());
            if (QFile::rename(out.file, aside))
                out.file = aside;
            // The stamp makes reverse name order newest first for one office, so everything past
            // the first kFailedKept (3) is deleted.
            QStringList old = failed.entryList(QDir::Files, QDir::Name | QDir::Reversed);
            for (int i = kFailedKept; i < old.size(); ++i)
                QFile::remove(failed.filePath(old.at(i)));
        }
        if (out.verified) {
            // Rotation runs only after a verified backup.
            rotate(o.dir, o.keep, now, QStringLiteral(".qod"), out.removed);
            if (!o.copyDir.isEmpty()) {
                const QString copy = QDir(o.copyDir).filePath(BackupCipher::copyName(QFileInfo(out.file).fileName()));
                // If the copy folder cannot be made, no encryption is tried and the outcome is
                // CannotWrite.
                const BackupCipher::Outcome c = QDir().mkpath(o.copyDir)
                                                    ? BackupCipher::encryptFile(out.file, copy, o.recipient)
                                                    : BackupCipher::Outcome::CannotWrite;
                if (c == BackupCipher::Outcome::Done) {
                    out.copy = copy;
                    rotate(o.copyDir, o.keep, now, QStringLiteral(".qod.enc"), out.removed);
                } else {
                    // The backup is good; the run still reports the missing copy.
                    out.result.failure = BackupResult::Failure::File;
                    // The backup stays verified and already rotated; only the result turns into a
                    // File failure naming the copy folder.
                    out.result.detail = QStringLiteral("encrypted copy to %1: %2").arg(o.copyDir, BackupCipher::describe(c));
                }
            }
        }
    }
    // The run is recorded over a separate connection opened to the office database, reached on
    // every path including folder failures.
    db::ScopedConnection c(m_params, m_params.database);
    try {
        if (!c.isOpen())
            throw DbError(c.error());
        // started_at records the `now` given to run, and the detail stays empty for a successful
        // run.
        BackupLog(c.db()).record(now, out.file, out.result.ok(), out.verified, out.result.ok() ? QString() : out.result.describe());
    } catch (const DbError &e) {
        // The run's own outcome stands; the caller says the dashboard could not hear of it.
        out.logError = e.message();
    }
    return out;
}

} // namespace maktab
