#pragma once
#include "admin/BackupCipher.h"
#include "admin/BackupService.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace maktab {

// Which dated backups of a folder stay: the newest `keep`, plus the newest of
// each of the last 8 weeks and of each of the last 12 months.
namespace backup_rotation {
constexpr int kWeeks = 8;
constexpr int kMonths = 12;
// The names (among `files`, each with its date) to remove.
QStringList toRemove(const QList<QPair<QString, QDateTime>> &files, int keep, const QDateTime &now);
// "OFFICE-yyyyMMdd-HHmmss.qod" and its date; invalid for any other name.
QString fileName(const QString &office, const QDateTime &at);
QDateTime dateOf(const QString &office, const QString &fileName);
} // namespace backup_rotation

// What the office's backup runs were: a table of the office database left out
// of the backups themselves, so a restore never rewinds it and every
// workstation sees the same state.
struct BackupStatus {
    QDateTime lastVerified;   // invalid: none yet
    bool lastRunFailed = false;
    QString lastError;
    // Red on the dashboard: no verified backup in `days`, or the last run failed.
    bool isAlarming(const QDateTime &now, int days = 7) const;
};

class BackupLog {
public:
    explicit BackupLog(QSqlDatabase db) : m_db(std::move(db)) {}
    // Throws DbError.
    void record(const QDateTime &startedAt, const QString &file, bool ok, bool verified, const QString &detail);
    BackupStatus status() const;
    static QString table() { return QStringLiteral("backup_runs"); }

private:
    void ensureTable();
    QSqlDatabase m_db;
};

// `maktabctl backup --dir DIR --keep N`: a dated backup, verified by a restore
// into the scratch database, the folder rotated, and an encrypted copy for the
// second place when one is set. A file that fails verification goes to
// DIR/failed and never counts.
class ScheduledBackup {
public:
    struct Options {
        QString dir;
        int keep = 7;
        QString copyDir;                       // empty: no copy
        BackupCipher::Recipient recipient;     // for the copy
    };
    struct Outcome {
        BackupResult result;
        QString file;          // the backup written (in DIR, or in DIR/failed)
        bool verified = false;
        QString copy;          // the encrypted copy written, if any
        QStringList removed;   // older backups rotated out
        QString logError;      // the run could not be recorded in the office
    };

    explicit ScheduledBackup(const DbParams &params) : m_params(params) {}
    Outcome run(const Options &options, const QDateTime &now = QDateTime::currentDateTime());

    static QString failedFolder() { return QStringLiteral("failed"); }
    // Failed files kept aside, newest first.
    static constexpr int kFailedKept = 3;

    // Test hook: called with the new file before it is verified.
    static void setBeforeVerifyHook(std::function<void(const QString &)> hook);

private:
    void rotate(const QString &dir, int keep, const QDateTime &now, const QString &suffix, QStringList &removed);
    DbParams m_params;
};

} // namespace maktab
