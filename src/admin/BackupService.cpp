#include "admin/BackupService.h"

#include "db/SchemaRunner.h"

#include "core/DbError.h"
#include "core/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QAtomicInt>

namespace maktab {

namespace {

QAtomicInt g_connections;

// Prefix of the office's previous tables while they wait in the scratch database.
const QString kPreviousPrefix = QStringLiteral("__prev_");
const QByteArray kCompletionLine = "-- Dump completed";

QString quoteId(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

QString qualified(const QString &db, const QString &name) { return quoteId(db) + QLatin1Char('.') + quoteId(name); }

// A connection of its own for the swap, removed when it goes out of scope.
class OwnConnection {
public:
    OwnConnection(const DbParams &params, const QString &database)
        : m_name(QStringLiteral("backup_%1").arg(g_connections.fetchAndAddRelaxed(1)))
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
        d.setHostName(params.host);
        d.setPort(params.port);
        d.setUserName(params.user);
        d.setPassword(params.password);
        d.setDatabaseName(database);
        d.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10"));
        if (!d.open())
            m_error = d.lastError().text().trimmed();
        else
            sql::execPlain(d, QStringLiteral("SET NAMES utf8mb4"));
    }
    ~OwnConnection()
    {
        {
            QSqlDatabase d = QSqlDatabase::database(m_name, false);
            if (d.isOpen())
                d.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    QString error() const { return m_error; }

private:
    QString m_name;
    QString m_error;
};

struct Trigger {
    QString name, table, sqlMode, statement;
};
struct Routine {
    QString type, name, sqlMode, statement;
};
struct View {
    QString name, statement;
};
struct Objects {
    QList<Trigger> triggers;
    QList<View> views;
    QList<Routine> routines;
};

QStringList baseTables(const QSqlDatabase &db, const QString &schema)
{
    QStringList names;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES "
                                               "WHERE TABLE_SCHEMA = ? AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME"),
                            {schema});
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Triggers, views and routines of `schema`; `db` must have `schema` as its
// current database so the view texts come back without database qualifiers.
Objects readObjects(const QSqlDatabase &db, const QString &schema)
{
    Objects o;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE FROM information_schema.TRIGGERS "
                                               "WHERE TRIGGER_SCHEMA = ? ORDER BY EVENT_OBJECT_TABLE, ACTION_ORDER"),
                            {schema});
    while (q.next())
        o.triggers.append({q.value(0).toString(), q.value(1).toString(), {}, {}});
    for (Trigger &t : o.triggers) {
        QSqlQuery s(db);
        if (!s.exec(QStringLiteral("SHOW CREATE TRIGGER ") + quoteId(t.name)) || !s.next())
            throw DbError(s.lastError());
        t.sqlMode = s.value(1).toString();
        t.statement = s.value(2).toString();
    }
    q = sql::exec(db, QStringLiteral("SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = ? "
                                     "ORDER BY TABLE_NAME"),
                  {schema});
    while (q.next())
        o.views.append({q.value(0).toString(), {}});
    for (View &v : o.views) {
        QSqlQuery s(db);
        if (!s.exec(QStringLiteral("SHOW CREATE VIEW ") + quoteId(v.name)) || !s.next())
            throw DbError(s.lastError());
        v.statement = s.value(1).toString();
    }
    q = sql::exec(db, QStringLiteral("SELECT ROUTINE_TYPE, ROUTINE_NAME FROM information_schema.ROUTINES "
                                     "WHERE ROUTINE_SCHEMA = ? ORDER BY ROUTINE_TYPE, ROUTINE_NAME"),
                  {schema});
    while (q.next()) {
        const QString type = q.value(0).toString().toUpper();
        if (type == QLatin1String("FUNCTION") || type == QLatin1String("PROCEDURE"))
            o.routines.append({type, q.value(1).toString(), {}, {}});
    }
    for (Routine &r : o.routines) {
        QSqlQuery s(db);
        if (!s.exec(QStringLiteral("SHOW CREATE ") + r.type + QLatin1Char(' ') + quoteId(r.name)) || !s.next())
            throw DbError(s.lastError());
        r.sqlMode = s.value(1).toString();
        r.statement = s.value(2).toString();
        // Only the definer (or a privileged account) is shown the text.
        if (r.statement.isEmpty())
            throw DbError(QStringLiteral("this account may not read the definition of %1 %2")
                              .arg(r.type.toLower(), r.name));
    }
    return o;
}

void setSqlMode(const QSqlDatabase &db, const QString &mode)
{
    sql::exec(db, QStringLiteral("SET SESSION sql_mode = ?"), {mode});
}

void createTriggers(const QSqlDatabase &db, const QList<Trigger> &triggers)
{
    for (const Trigger &t : triggers) {
        sql::execPlain(db, QStringLiteral("DROP TRIGGER IF EXISTS ") + quoteId(t.name));
        setSqlMode(db, t.sqlMode);
        sql::execPlain(db, t.statement);
    }
}

void createViews(const QSqlDatabase &db, const QList<View> &views)
{
    for (const View &v : views)
        sql::execPlain(db, QStringLiteral("DROP VIEW IF EXISTS ") + quoteId(v.name));
    // A view may read another view: create what can be created until nothing is left.
    QList<View> pending = views;
    while (!pending.isEmpty()) {
        QList<View> failed;
        QString lastError;
        for (const View &v : pending) {
            QSqlQuery q(db);
            if (!q.exec(v.statement)) {
                failed << v;
                lastError = q.lastError().text();
            }
        }
        if (failed.size() == pending.size())
            throw DbError(lastError);
        pending = failed;
    }
}

void createRoutines(const QSqlDatabase &db, const QList<Routine> &routines)
{
    for (const Routine &r : routines) {
        sql::execPlain(db, QStringLiteral("DROP ") + r.type + QStringLiteral(" IF EXISTS ") + quoteId(r.name));
        setSqlMode(db, r.sqlMode);
        sql::execPlain(db, r.statement);
    }
}

void dropTriggers(const QSqlDatabase &db, const QList<Trigger> &triggers)
{
    for (const Trigger &t : triggers)
        sql::execPlain(db, QStringLiteral("DROP TRIGGER IF EXISTS ") + quoteId(t.name));
}

// Writes the password into a private option file for the server programs.
bool writeOptionFile(QTemporaryFile &file, const QString &password)
{
    file.setFileTemplate(QDir::tempPath() + QStringLiteral("/maktab-client-XXXXXX.cnf"));
    if (!file.open())
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString escaped = password;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    file.write("[client]\npassword=\"" + escaped.toUtf8() + "\"\n");
    file.flush();
    file.close();
    return true;
}

struct FileScan {
    bool readable = false;
    bool namesDatabase = false;
    bool complete = false;
    QString error;
};

// Copies a dump into `out` for loading, and checks it on the way: does it
// switch or create databases (it would then load outside the scratch
// database), and does it end with the completion line? Dumps escape line
// breaks inside values, so every line starts a statement or a comment.
// The DEFINER clauses of triggers, views and routines are dropped: objects
// made by another account (another workstation) would otherwise need a
// privilege the office account does not have; they belong to whoever restores.
FileScan copyForLoading(const QString &fileName, QFile &out)
{
    static const QRegularExpression definer(
        QStringLiteral("DEFINER\\s*=\\s*(`[^`]*`|'[^']*'|[^@\\s*]+)@(`[^`]*`|'[^']*'|[^\\s*]+)"));
    FileScan s;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        s.error = f.errorString();
        return s;
    }
    s.readable = true;
    QByteArray last;
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        if (line.size() > 4 && line[0] != 'I' && line[0] != 'i') {
            const QByteArray head = line.left(16).toUpper();
            if (head.startsWith("USE ") || head.startsWith("CREATE DATABASE"))
                s.namesDatabase = true;
            if ((head.startsWith("/*!5") || head.startsWith("CREATE")) && line.contains("DEFINER"))
                line = QString::fromUtf8(line).remove(definer).toUtf8();
        }
        if (out.write(line) != line.size()) {
            s.readable = false;
            s.error = out.errorString();
            return s;
        }
        const QByteArray t = line.trimmed();
        if (!t.isEmpty())
            last = t.left(kCompletionLine.size());
    }
    s.complete = last.startsWith(kCompletionLine);
    out.flush();
    return s;
}

} // namespace

QString BackupResult::describe() const
{
    switch (failure) {
    case Failure::None:
        return QStringLiteral("done");
    case Failure::ProgramMissing:
        return QStringLiteral("server program not found: ") + detail;
    case Failure::ProgramFailed:
        return detail;
    case Failure::NotABackup:
        return QStringLiteral("not an office backup: ") + detail;
    case Failure::Incomplete:
        return QStringLiteral("the backup file is incomplete (no completion line at its end)");
    case Failure::Database:
        return QStringLiteral("database error: ") + detail;
    case Failure::File:
        return detail;
    }
    return detail;
}

BackupService::BackupService(const DbParams &params)
    : m_params(params)
{
}

QString BackupService::proposedFileName()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/Tarvel_BackUp.qod"));
}

QString BackupService::fileFilter() { return QStringLiteral("FileBackUp (*.qod)"); }

QString BackupService::programPath(const QString &name)
{
    // Programs shipped beside the application come first, then the system's.
    const QString bundled = QCoreApplication::applicationDirPath() + QStringLiteral("/DATA/bin");
    QString p = QStandardPaths::findExecutable(name, {bundled});
    if (p.isEmpty())
        p = QStandardPaths::findExecutable(name);
    if (p.isEmpty())
        p = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
                                                  QStringLiteral("/usr/local/mysql/bin")});
    return p;
}

QString BackupService::scratchDatabase() const { return db::restoreScratchName(m_params.database); }

BackupResult BackupService::runProgram(const QString &program, const QStringList &args, const QString &inputFile)
{
    BackupResult r;
    const QString path = programPath(program);
    if (path.isEmpty()) {
        r.failure = BackupResult::Failure::ProgramMissing;
        r.detail = program;
        return r;
    }
    QTemporaryFile options;
    if (!writeOptionFile(options, m_params.password)) {
        r.failure = BackupResult::Failure::File;
        r.detail = options.errorString();
        return r;
    }
    QStringList all{QStringLiteral("--defaults-extra-file=") + options.fileName(),
                    QStringLiteral("--host=") + m_params.host, QStringLiteral("--port=%1").arg(m_params.port),
                    QStringLiteral("--user=") + m_params.user};
    all += args;

    QProcess p;
    p.setProgram(path);
    p.setArguments(all);
    p.setStandardOutputFile(QProcess::nullDevice());
    if (!inputFile.isEmpty())
        p.setStandardInputFile(inputFile);
    // Wait in a local loop so a busy window keeps drawing; works without windows too.
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    p.start();
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (p.error() == QProcess::FailedToStart) {
        r.failure = BackupResult::Failure::ProgramFailed;
        r.detail = path + QStringLiteral(": ") + p.errorString();
        return r;
    }
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        r.failure = BackupResult::Failure::ProgramFailed;
        r.detail = err.isEmpty() ? QStringLiteral("%1 ended with status %2").arg(QFileInfo(path).fileName()).arg(p.exitCode())
                                 : err;
    }
    return r;
}

BackupResult BackupService::backup(const QString &fileName)
{
    // The dump goes to a side file first: a failed dump never replaces an earlier backup.
    const QString part = fileName + QStringLiteral(".part");
    QFile::remove(part);
    BackupResult r = runProgram(QStringLiteral("mariadb-dump"),
                                // No --routines: the functions belong to the application's own schema, and
                                // only their definer may read their text (a workstation on the network may not).
                                {QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--single-transaction"),
                                 QStringLiteral("--triggers"),
                                 QStringLiteral("--max-allowed-packet=1G"), QStringLiteral("--result-file=") + part,
                                 m_params.database},
                                {});
    if (!r.ok()) {
        QFile::remove(part);
        return r;
    }
    if (QFile::exists(fileName) && !QFile::remove(fileName)) {
        QFile::remove(part);
        r.failure = BackupResult::Failure::File;
        r.detail = QStringLiteral("cannot replace %1").arg(fileName);
        return r;
    }
    if (!QFile::rename(part, fileName)) {
        QFile::remove(part);
        r.failure = BackupResult::Failure::File;
        r.detail = QStringLiteral("cannot write %1").arg(fileName);
    }
    return r;
}

BackupResult BackupService::restore(const QString &fileName)
{
    BackupResult r;
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/maktab-restore-XXXXXX.sql"));
    if (!copy.open()) {
        r.failure = BackupResult::Failure::File;
        r.detail = copy.errorString();
        return r;
    }
    const FileScan scan = copyForLoading(fileName, copy);
    copy.close();
    if (!scan.readable) {
        r.failure = BackupResult::Failure::File;
        r.detail = QStringLiteral("cannot read %1: %2").arg(fileName, scan.error);
        return r;
    }
    if (scan.namesDatabase) {
        r.failure = BackupResult::Failure::NotABackup;
        r.detail = QStringLiteral("the file selects or creates databases of its own");
        return r;
    }
    const QString scratch = scratchDatabase();
    OwnConnection admin(m_params, QString());
    if (!admin.error().isEmpty()) {
        r.failure = BackupResult::Failure::Database;
        r.detail = admin.error();
        return r;
    }
    auto dropScratch = [&] {
        QSqlQuery q(admin.db());
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + quoteId(scratch));
    };
    try {
        dropScratch();
        sql::execPlain(admin.db(), QStringLiteral("CREATE DATABASE ") + quoteId(scratch)
                                       + QStringLiteral(" CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"));
        // Backups hold no functions, but their views call the office's: the
        // scratch database gets them first.
        OwnConnection office(m_params, m_params.database);
        OwnConnection scratchDb(m_params, scratch);
        if (!office.error().isEmpty() || !scratchDb.error().isEmpty())
            throw DbError(office.error().isEmpty() ? scratchDb.error() : office.error());
        createRoutines(scratchDb.db(), readObjects(office.db(), m_params.database).routines);
    } catch (const DbError &e) {
        dropScratch();
        r.failure = BackupResult::Failure::Database;
        r.detail = e.message();
        return r;
    }

    r = runProgram(QStringLiteral("mariadb"),
                   {QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--binary-mode"),
                    QStringLiteral("--comments"), QStringLiteral("--max-allowed-packet=1G"),
                    QStringLiteral("--database=") + scratch},
                   copy.fileName());
    if (r.ok() && !scan.complete)
        r.failure = BackupResult::Failure::Incomplete;
    if (r.ok()) {
        try {
            QStringList lower;
            for (const QString &t : baseTables(admin.db(), scratch))
                lower << t.toLower();
            QStringList missing;
            for (const char *needed : {"user", "affaire", "bureau"})
                if (!lower.contains(QLatin1String(needed)))
                    missing << QLatin1String(needed);
            if (!missing.isEmpty()) {
                r.failure = BackupResult::Failure::NotABackup;
                r.detail = QStringLiteral("tables missing: ") + missing.join(QStringLiteral(", "));
            }
        } catch (const DbError &e) {
            r.failure = BackupResult::Failure::Database;
            r.detail = e.message();
        }
    }
    if (r.ok())
        r = swapIn(scratch);
    dropScratch();
    return r;
}

BackupResult BackupService::swapIn(const QString &scratch)
{
    BackupResult r;
    const QString office = m_params.database;
    OwnConnection cs(m_params, scratch);
    OwnConnection co(m_params, office);
    if (!cs.error().isEmpty() || !co.error().isEmpty()) {
        r.failure = BackupResult::Failure::Database;
        r.detail = cs.error().isEmpty() ? co.error() : cs.error();
        return r;
    }
    QStringList newTables, oldTables;
    Objects fresh, previous;
    try {
        newTables = baseTables(cs.db(), scratch);
        oldTables = baseTables(co.db(), office);
        fresh = readObjects(cs.db(), scratch);
        previous = readObjects(co.db(), office);
    } catch (const DbError &e) {
        r.failure = BackupResult::Failure::Database;
        r.detail = e.message();
        return r;
    }
    for (const QString &t : newTables) {
        if ((kPreviousPrefix + t).size() > 64) {
            r.failure = BackupResult::Failure::NotABackup;
            r.detail = QStringLiteral("table name too long: ") + t;
            return r;
        }
    }
    const QSet<QString> swapped(newTables.begin(), newTables.end());
    const QSet<QString> existing(oldTables.begin(), oldTables.end());
    QList<Trigger> previousOnSwapped;
    for (const Trigger &t : previous.triggers)
        if (swapped.contains(t.table))
            previousOnSwapped << t;

    // Tables with triggers cannot move between databases: their triggers are
    // dropped before the move and created again afterwards.
    QStringList forward, backward;
    for (const QString &t : newTables) {
        if (existing.contains(t)) {
            forward << qualified(office, t) + QStringLiteral(" TO ") + qualified(scratch, kPreviousPrefix + t);
            backward << qualified(office, t) + QStringLiteral(" TO ") + qualified(scratch, t);
        } else {
            backward << qualified(office, t) + QStringLiteral(" TO ") + qualified(scratch, t);
        }
        forward << qualified(scratch, t) + QStringLiteral(" TO ") + qualified(office, t);
    }
    for (const QString &t : newTables)
        if (existing.contains(t))
            backward << qualified(scratch, kPreviousPrefix + t) + QStringLiteral(" TO ") + qualified(office, t);

    const QString savedMode = sql::scalar(co.db(), QStringLiteral("SELECT @@SESSION.sql_mode")).toString();
    bool moved = false;
    try {
        // Another workstation's open transaction must not hold the swap forever.
        sql::execPlain(co.db(), QStringLiteral("SET SESSION lock_wait_timeout = 60"));
        dropTriggers(cs.db(), fresh.triggers);
        dropTriggers(co.db(), previousOnSwapped);
        sql::execPlain(co.db(), QStringLiteral("RENAME TABLE ") + forward.join(QStringLiteral(", ")));
        moved = true;
        // Functions first: views call them.
        createRoutines(co.db(), fresh.routines);
        createTriggers(co.db(), fresh.triggers);
        createViews(co.db(), fresh.views);
        setSqlMode(co.db(), savedMode);
    } catch (const DbError &e) {
        r.failure = BackupResult::Failure::Database;
        r.detail = e.message();
        // Put the office back as it was.
        try {
            dropTriggers(co.db(), fresh.triggers);
            if (moved)
                sql::execPlain(co.db(), QStringLiteral("RENAME TABLE ") + backward.join(QStringLiteral(", ")));
            createRoutines(co.db(), previous.routines);
            createTriggers(co.db(), previousOnSwapped);
            createViews(co.db(), previous.views);
        } catch (const DbError &e2) {
            r.detail += QStringLiteral("\n") + e2.message();
        }
    }
    return r;
}

} // namespace maktab
