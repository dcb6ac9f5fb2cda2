#pragma once
#include <QString>
#include <QStringList>

namespace maktab {

// `root` followed by `segments`, each made one safe file-name segment (so a
// name holding "..", "/" or characters a file system refuses cannot climb out
// or split). Empty when the result would not lie inside `root`.
QString pathInside(const QString &root, const QStringList &segments);

// True when `path` lies strictly inside the folder `root` (after resolving "." and "..").
bool isInside(const QString &root, const QString &path);

} // namespace maktab
