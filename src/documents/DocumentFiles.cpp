#include "documents/DocumentFiles.h"

#include "core/PrivateDirs.h"
#include "core/Sql.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace maktab {

QString documentsRoot() { return privateDir(QStringLiteral("DOCS")); }

QString caseFolder(const QSqlDatabase &db, qint64 afId)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT af_Num, af_Anne FROM affaire WHERE af_Id = ?"), {afId});
    if (!q.next())
        return {};
    const QString name = safeFileName(q.value(0).toString() + QLatin1Char('_') + q.value(1).toString());
    const QString path = documentsRoot() + QLatin1Char('/') + name;
    if (!QDir().mkpath(path))
        return {};
    // The office's documents: the user's alone, like DOCS itself.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString safeFileName(const QString &part)
{
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    QString out;
    out.reserve(part.size());
    for (const QChar c : part)
        out += (c.unicode() < 0x20 || c == QChar(0x7f) || refused.contains(c)) ? QLatin1Char('_') : c;
    // Leading dots hide a file or climb a level; trailing dots and blanks vanish on some file systems.
    while (!out.isEmpty() && (out.front() == QLatin1Char('.') || out.front().isSpace()))
        out.remove(0, 1);
    while (!out.isEmpty() && (out.back() == QLatin1Char('.') || out.back().isSpace()))
        out.chop(1);
    // File systems count a name's bytes (255 at most on most of them): a long
    // name is cut in its stem, so the extension that opens it stays.
    constexpr int kMaxBytes = 200;
    if (out.toUtf8().size() > kMaxBytes) {
        const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
        const QString ext = (dot > 0 && out.size() - dot <= 10) ? out.mid(dot) : QString();
        QString stem = out.left(out.size() - ext.size());
        while (!stem.isEmpty() && (stem + ext).toUtf8().size() > kMaxBytes) {
            stem.chop(1);
            if (!stem.isEmpty() && stem.back().isHighSurrogate())
                stem.chop(1);
        }
        while (!stem.isEmpty() && (stem.back() == QLatin1Char('.') || stem.back().isSpace()))
            stem.chop(1);
        out = stem + ext;
    }
    // Names a Windows file system keeps for devices.
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                     QStringLiteral("NUL")};
    const QString stem = out.section(QLatin1Char('.'), 0, 0).toUpper();
    if (devices.contains(stem) || ((stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
                                   && stem.size() == 4 && stem.at(3).isDigit()))
        out.prepend(QLatin1Char('_'));
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString pleadingFileName(const QString &name, qint64 id, const QString &ext)
{
    return safeFileName(name + QString::number(id) + (ext.isEmpty() ? QStringLiteral(".doc") : ext));
}

QString numberedPath(const QString &path, int n)
{
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(" (%1)").arg(n) + suffix;
}

bool writeIfAbsent(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // NewOnly fails when the file exists, with no window between the check and the write.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;  // owner only: the case folders' files
    if (f.write(bytes) != bytes.size()) {
        f.close();
        f.remove();
        return false;
    }
    return true;
}

bool writeOver(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Case folders' files are the user's alone; a file exported elsewhere keeps its folder's habits.
    if (QDir::cleanPath(path).startsWith(documentsRoot() + QLatin1Char('/')))
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QByteArray readWhole(const QString &path, bool *ok)
{
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    QByteArray data = opened ? f.readAll() : QByteArray();
    if (ok)
        *ok = opened && f.error() == QFileDevice::NoError;
    return data;
}

QString withExtension(const QString &chosen, const QString &ext)
{
    if (ext.isEmpty())
        return chosen;
    const QString dotted = ext.startsWith(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext;
    return chosen.endsWith(dotted, Qt::CaseInsensitive) ? chosen : chosen + dotted;
}

} // namespace maktab
