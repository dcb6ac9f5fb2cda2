/*
 * Builds and checks paths under a root folder by comparing cleaned absolute paths as text.
 * pathInside makes each segment safe, then confirms the result with isInside.
 */
#include "documents/FolderPaths.h"

#include "documents/DocumentFiles.h"

#include <QDir>

namespace maktab {

bool isInside(const QString &root, const QString &path)
{
    const QString base = QDir::cleanPath(QDir(root).absolutePath());
    const QString full = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    // The added slash keeps "/a/bc" from counting as inside "/a/b". It also leaves the root itself
    // outside.
    return base.size() > 0 && full.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

QString pathInside(const QString &root, const QStringList &segments)
{
    QString path = QDir::cleanPath(QDir(root).absolutePath());
    for (const QString &s : segments)
        path += QLatin1Char('/') + safeFileName(s);
    return isInside(root, path) ? path : QString();
}

} // namespace maktab
