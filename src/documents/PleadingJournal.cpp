/*
 * Keeps a journal so that pleadings being edited survive a crash. Each working file sits alone in
 * its own folder under the private pleadings folder, beside a small JSON record. The record names
 * the report row, case, name, database and process id, and the hash of the bytes last stored. At
 * start-up, unstored lists records of the same database that no open window or other live run
 * holds and whose file differs from what was stored. offerUnstoredPleadings then asks the user to
 * store each one and removes its files once stored.
 */
#include "documents/PleadingJournal.h"

#include "core/PrivateDirs.h"
#include "documents/DocumentFiles.h"
#include "documents/DocumentStore.h"
#include "documents/DocumentUi.h"
#include "documents/MergeFields.h"
#include "ui/Prompter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>

namespace maktab {

namespace {

const QString kRecordSuffix = QStringLiteral(".pleading.json");

// recordPath and readRecord use the same suffix, so trimming it from a record's path gives the
// working path.
QString recordPath(const QString &workingPath) { return workingPath + kRecordSuffix; }

// Another run of this program still holding the working file.
bool runAlive(qint64 pid)
{
    // The current process never counts, because its own open files are passed in openPaths.
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
#ifdef Q_OS_LINUX
    // On Linux a process counts only when its executable has this program's file name, so a reused
    // pid running something else does not.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    return !exe.isEmpty() && QFileInfo(exe).fileName() == QFileInfo(QCoreApplication::applicationFilePath()).fileName();
#else
    // On other systems no other run is detected, so only the database, open paths and hash decide.
    return false;
#endif
}

std::optional<PleadingRecord> readRecord(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Invalid JSON, or JSON that is not an object, yields an empty object and so no record.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    if (o.isEmpty())
        return std::nullopt;
    PleadingRecord r;
    // The working file is always the record's neighbour: a record never points elsewhere.
    r.path = file.left(file.size() - kRecordSuffix.size());
    // write stores numbers as strings, so they are read back through toString(). A missing value
    // becomes 0.
    r.report = o.value(QStringLiteral("report")).toString().toLongLong();
    r.caseId = o.value(QStringLiteral("case")).toString().toLongLong();
    r.name = o.value(QStringLiteral("name")).toString();
    r.database = o.value(QStringLiteral("database")).toString();
    r.storedHash = o.value(QStringLiteral("stored")).toString().toLatin1();
    r.pid = o.value(QStringLiteral("pid")).toString().toLongLong();
    return r;
}

} // namespace

QString PleadingJournal::folder() { return privateDir(QStringLiteral("pleadings")); }

QString PleadingJournal::newWorkingPath(const QString &pleadingName, const QString &ext)
{
    const QString dotted = ext.isEmpty() || ext.startsWith(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext;
    // Each working file gets its own folder named by 16 hex digits of a random UUID. Two pleadings
    // of the same name never collide, and the file can keep the pleading's name.
    const QString dir = folder() + QStringLiteral("/w-") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    QDir().mkpath(dir);
    // The name and extension are made safe as one segment: "Appeal" with "docx" gives
    // ".../Appeal.docx".
    return dir + QLatin1Char('/') + safeFileName(pleadingName.trimmed() + dotted);
}

QString PleadingJournal::databaseKey(const QSqlDatabase &db)
{
    // Gives a key such as "db.local:3306/office". unstored skips records whose key differs.
    return db.hostName() + QLatin1Char(':') + QString::number(db.port()) + QLatin1Char('/') + db.databaseName();
}

QByteArray PleadingJournal::hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool PleadingJournal::write(const PleadingRecord &r)
{
    const QJsonObject o{{QStringLiteral("report"), QString::number(r.report)},
                        {QStringLiteral("case"), QString::number(r.caseId)},
                        {QStringLiteral("name"), r.name},
                        {QStringLiteral("database"), r.database},
                        {QStringLiteral("stored"), QString::fromLatin1(r.storedHash)},
                        {QStringLiteral("pid"), QString::number(QCoreApplication::applicationPid())}};
    // The pid written is always the writing process's own pid, not r.pid.
    return writeOver(recordPath(r.path), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void PleadingJournal::remove(const QString &workingPath)
{
    QFile::remove(workingPath);
    QFile::remove(recordPath(workingPath));
    // Its own folder goes with it once empty (the word processor's lock file may linger).
    const QString dir = QFileInfo(workingPath).absolutePath();
    // rmdir fails on a folder that is not empty, so a lingering lock file keeps the folder. The
    // pleadings folder itself is never removed.
    if (dir != folder())
        QDir().rmdir(dir);
}

QList<PleadingRecord> PleadingJournal::unstored(const QString &database, const QSet<QString> &openPaths)
{
    QList<PleadingRecord> out;
    QFileInfoList files;
    for (const QFileInfo &dir : QDir(folder()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        files += QDir(dir.absoluteFilePath()).entryInfoList({QLatin1Char('*') + kRecordSuffix}, QDir::Files | QDir::Hidden);
    // Oldest first, so prompts come in the order the pleadings were left.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    for (const QFileInfo &fi : files) {
        const auto r = readRecord(fi.absoluteFilePath());
        if (!r) {
            continue;
        }
        if (r->database != database || openPaths.contains(r->path) || runAlive(r->pid))
            continue;
        bool ok = false;
        const QByteArray bytes = readWhole(r->path, &ok);
        // A working file that cannot be read leaves nothing to store, so only its record is
        // deleted.
        if (!ok) {
            QFile::remove(fi.absoluteFilePath());
            continue;
        }
        // A file whose hash equals the last stored one holds nothing new, so it and its record are
        // removed. A record with no hash is always offered.
        if (!r->storedHash.isEmpty() && hashOf(bytes) == r->storedHash) {
            remove(r->path);
            continue;
        }
        out.append(*r);
    }
    return out;
}

int offerUnstoredPleadings(const QSqlDatabase &db, QWidget *parent, const QSet<QString> &openPaths)
{
    const QString title = QStringLiteral("عريضة لم تحفظ");
    int stored = 0;
    // Declining leaves the files in place, so the pleading is offered again at the next start.
    for (PleadingRecord r : PleadingJournal::unstored(PleadingJournal::databaseKey(db), openPaths)) {
        if (!prompter().question(parent, title,
                                 QStringLiteral("العريضة «%1» لم تحفظ عند آخر إغلاق للبرنامج.\n"
                                                "هل تريد حفظها الآن؟\n"
                                                "(اختر «لا» لتُعرض عليك في التشغيل القادم)")
                                     .arg(r.name)))
            continue;
        bool ok = false;
        const QByteArray bytes = readWhole(r.path, &ok);
        // A file that cannot be read now is skipped, and its record stays.
        if (!ok)
            continue;
        DocumentStore store(db);
        const bool done = docui::storeCall(parent, title, [&] {
            // A pleading whose row went meanwhile is stored again as a new one.
            if (r.report > 0 && store.row(DocKind::Pleading, r.report))
                store.replaceBytes(DocKind::Pleading, r.report, bytes);
            else
                store.addPleading(r.caseId, r.name, bytes, pleadingFormat(bytes));
        });
        // When storing fails, storeCall has already shown the error, and the files stay for a
        // later try.
        if (!done)
            continue;
        // Files are removed only after a successful store.
        PleadingJournal::remove(r.path);
        ++stored;
    }
    return stored;
}

} // namespace maktab
