#pragma once
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

namespace maktab {

// The folder where all case folders live: DOCS in the user's own private data
// folder (owner only, not a shared temporary folder), created when missing.
QString documentsRoot();

// The case's folder DOCS/<number>_<year>, created when missing; empty when the
// case is unknown or the folder cannot be made. Throws DbError on a database failure.
QString caseFolder(const QSqlDatabase &db, qint64 afId);

// `part` as one file-name segment: characters a file system refuses, path
// separators and leading or trailing dots never survive; never empty.
QString safeFileName(const QString &part);

// A pleading's file in its case folder: name + id + its extension (".doc",
// ".docx" or ".odt" with the dot), as one segment.
QString pleadingFileName(const QString &name, qint64 id, const QString &ext = QStringLiteral(".doc"));
// "stem (n).ext" beside `path`: the n-th file of one name.
QString numberedPath(const QString &path, int n);

// Writes `bytes` to `path` only when no file is there; false when one was
// (left untouched) or the file cannot be written.
bool writeIfAbsent(const QString &path, const QByteArray &bytes);

// Writes `bytes` to `path`, replacing what was there only once the whole file is written.
bool writeOver(const QString &path, const QByteArray &bytes);

// The file's whole content; `ok` tells whether it could be read.
QByteArray readWhole(const QString &path, bool *ok = nullptr);

// `chosen` ending with `ext` (case-insensitive): "x" -> "x.doc", "x.doc" -> "x.doc".
QString withExtension(const QString &chosen, const QString &ext);

} // namespace maktab
