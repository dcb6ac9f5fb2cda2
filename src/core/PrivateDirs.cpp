/*
 * Creates owner-only folders under the user's generic data folder and deletes leftover temporary
 * files by name pattern and age.
 */
#include "core/PrivateDirs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace maktab {

QString privateDir(const QString &name)
{
    // The base is <generic data>/maktab. mkpath creates missing parents too and does nothing when
    // the folder already exists.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/maktab");
    const QString path = base + QLatin1Char('/') + name;
    QDir().mkpath(path);
    // Owner only, also when an earlier version made it readable by others.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString privateTempDir() { return privateDir(QStringLiteral("tmp")); }

void removeStaleTempFiles(int minAgeSecs)
{
    // Times are compared in UTC. With the default of 120, a file last modified more than two
    // minutes ago is removed.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-minAgeSecs);
    const QStringList patterns{QStringLiteral("maktab-client-*.cnf"), QStringLiteral("maktab-restore-*.sql")};
    for (const QString &folder : {privateTempDir(), QDir::tempPath()}) {
        // Only regular files matching the two name patterns are removed, hidden ones included. The
        // private folder is swept first, then the system one.
        const QFileInfoList files = QDir(folder).entryInfoList(patterns, QDir::Files | QDir::Hidden);
        for (const QFileInfo &f : files)
            if (f.lastModified().toUTC() < before)
                QFile::remove(f.absoluteFilePath());
    }
}

} // namespace maktab
