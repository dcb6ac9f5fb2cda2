/*
 * Backs up an office database with the server's dump program, and restores or checks such a file
 * by loading it into a scratch database first. Each server program gets its connection options
 * from an owner-only temporary option file that runProgram writes, so the password never appears
 * on a command line. restore decrypts an encrypted copy into a private working file, then
 * restorePlain takes the named restore lock, records the scratch name in a journal table, loads
 * the file through DumpReader and swaps the tables in with one RENAME TABLE. verify repeats the
 * load under the same lock and compares per-table row digests from tableSum against the office's
 * digests from officeSums, without touching the office. An optional process-wide step hook is
 * called at each stage of a restore.
 */
#include "admin/BackupService.h"

#include "admin/BackupCipher.h"
#include "admin/DumpReader.h"
#include "core/DbConnectOptions.h"
#include "core/PrivateDirs.h"
#include "core/TextCut.h"
#include "db/OfficeRepair.h"
#include "db/SchemaRunner.h"
#include "db/ScopedConnection.h"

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
#include <QElapsedTimer>

namespace maktab {

namespace {

// Process-wide and empty by default; shared by every BackupService, and step() calls it only when
// it is set.
std::function<void(BackupService::Step)> g_stepHook;

// Backticks inside the name are doubled before wrapping, so a`b becomes `a``b` and cannot end the
// identifier early.
QString quoteId(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

// For example db "office" and table "user" give `office`.`user`.
QString qualified(const QString &db, const QString &name) { return quoteId(db) + QLatin1Char('.') + quoteId(name); }

void step(BackupService::Step s)
{
    if (g_stepHook)
        g_stepHook(s);
}

// Only real tables, never views, in name order; the schema name is a bound value, not spliced into
// the text.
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

// Triggers of `schema` on the tables in `tables`.
QStringList triggersOn(const QSqlDatabase &db, const QString &schema, const QSet<QString> &tables)
{
    QStringList names;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE FROM information_schema.TRIGGERS "
                                               "WHERE TRIGGER_SCHEMA = ?"),
                            {schema});
    while (q.next())
        if (tables.contains(q.value(1).toString()))
            names << q.value(0).toString();
    return names;
}

// A digest of every row of `schema`.`table`, over the columns the office's
// table has (names from its own column list). Throws DbError.
QString tableSum(const QSqlDatabase &db, const QString &schema, const QString &table, const QString &office)
{
    QStringList cols, nulls;
    QSqlQuery c = sql::exec(db, QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? "
                                               "AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
                            {office, table});
    while (c.next()) {
        cols << quoteId(c.value(0).toString());
        nulls << QStringLiteral("ISNULL(%1)").arg(cols.last());
    }
    // The office has no such table, so no digest can be taken; "absent" never equals a real
    // digest.
    if (cols.isEmpty())
        return QStringLiteral("absent");
    // CONCAT_WS skips NULLs, so the trailing ISNULL flags keep NULL and empty text apart: with
    // columns a, b, the row (NULL, 'x') gives "x␟10" and ('', 'x') gives "␟x␟00", where ␟ is 0x1f.
    const QString row = QStringLiteral("CONCAT_WS(0x1f, %1, CONCAT(%2))").arg(cols.join(QLatin1Char(',')), nulls.join(QLatin1Char(',')));
    // Row count, sum of CRC32 and XOR of the first 64 bits of MD5 do not depend on row order;
    // COALESCE makes an empty table "0:0:0".
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CRC32(r)), 0), "
                                               "COALESCE(BIT_XOR(CAST(CONV(LEFT(MD5(r), 16), 16, 10) AS UNSIGNED)), 0) "
                                               "FROM (SELECT %1 AS r FROM %2) t")
                                    .arg(row, qualified(schema, table)));
    // An aggregate without GROUP BY always yields exactly one row.
    q.next();
    return QStringLiteral("%1:%2:%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
}

// Writes the password into a private option file for the server programs,
// with the same TLS check as the application's own connections.
bool writeOptionFile(QTemporaryFile &file, const DbParams &params)
{
    restrictAuthenticationPlugins();
    file.setFileTemplate(privateTempDir() + QStringLiteral("/maktab-client-XXXXXX.cnf"));
    if (!file.open())
        return false;
    // Permissions are narrowed before anything is written, so the password never sits in a
    // wider-readable file.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Escapes backslash and double quote, then quotes the value: pa"ss becomes "pa\"ss".
    auto quoted = [](QString v) {
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        v.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return "\"" + v.toUtf8() + "\"";
    };
    file.write("[client]\npassword=" + quoted(params.password) + "\n");
    // The ssl-ca line is written only when an office CA file is configured.
    const QString ca = officeCaFile(params);
    if (!ca.isEmpty())
        file.write("ssl-ca=" + quoted(ca) + "\n");
    file.flush();
    // The file stays on disk after close; QTemporaryFile removes it only when the object is
    // destroyed.
    file.close();
    return true;
}

// Holds the server's named restore lock of an office while it lives.
class RestoreLock {
public:
    // GET_LOCK with timeout 0 returns at once: 1 when this session got the lock, 0 when another
    // session holds it, NULL on error. Both 0 and NULL leave m_held false.
    RestoreLock(const QSqlDatabase &db, const QString &office)
        : m_db(db)
        , m_name(db::restoreLockName(office))
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT GET_LOCK(?, 0)"));
        q.addBindValue(m_name);
        m_held = q.exec() && q.next() && q.value(0).toInt() == 1;
    }
    // The lock belongs to the connection's session, so it is released on the same connection, and
    // only when it was actually taken.
    ~RestoreLock()
    {
        if (!m_held)
            return;
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT RELEASE_LOCK(?)"));
        q.addBindValue(m_name);
        q.exec();
    }
    bool held() const { return m_held; }

private:
    // A copy of the handle that refers to the caller's connection, which must stay open for the
    // lock's lifetime.
    QSqlDatabase m_db;
    QString m_name;
    bool m_held = false;
};

} // namespace

// The detail is shortened once up front; Incomplete, Busy and OfficeName ignore it and return
// fixed text.
QString BackupResult::describe() const
{
    const QString d = cutText(detail, kMaxDetailChars);
    switch (failure) {
    case Failure::None:
        return QStringLiteral("done");
    case Failure::ProgramMissing:
        return QStringLiteral("server program not found: ") + d;
    case Failure::ProgramFailed:
        return d;
    case Failure::NotABackup:
        return QStringLiteral("not an office backup: ") + d;
    case Failure::Incomplete:
        return QStringLiteral("the backup file is incomplete (no completion line at its end)");
    case Failure::Database:
        return QStringLiteral("database error: ") + d;
    case Failure::File:
        return d;
    case Failure::Busy:
        return QStringLiteral("another restore of this office is running");
    case Failure::OfficeName:
        return QStringLiteral("the office database name is too long for a restore (at most %1 characters)")
            .arg(db::kMaxOfficeNameLength);
    case Failure::TooLarge:
        return QStringLiteral("a statement of the file is larger than the server accepts: ") + d;
    case Failure::Unverified:
        return QStringLiteral("the file restored does not hold what the office held: ") + d;
    case Failure::PassPhrase:
        // restore sets no detail when the phrase is missing, so the fixed request text is shown; a
        // cipher failure brings its own detail.
        return d.isEmpty() ? QStringLiteral("an encrypted copy: its pass phrase is needed") : d;
    }
    // Reached only for a value outside the enum.
    return d;
}

// The hook is replaced, not chained; an empty function turns it off.
void BackupService::setStepHook(std::function<void(Step)> hook) { g_stepHook = std::move(hook); }

// Gives stable lower-case names for the steps; a value outside the enum gives an empty string.
QString BackupService::stepName(Step s)
{
    switch (s) {
    case Step::Locked: return QStringLiteral("locked");
    case Step::Loaded: return QStringLiteral("loaded");
    case Step::TriggersDropped: return QStringLiteral("triggers-dropped");
    case Step::Swapped: return QStringLiteral("swapped");
    case Step::ObjectsMade: return QStringLiteral("objects-made");
    case Step::Done: return QStringLiteral("done");
    }
    return {};
}

BackupService::BackupService(const DbParams &params)
    : m_params(params)
{
}

QString BackupService::proposedFileName()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/Tarvel_BackUp.qod"));
}

QString BackupService::fileFilter() { return QStringLiteral("FileBackUp (*.qod *.qod.enc)"); }

// Returns the first match; empty means no bundled copy, nothing on PATH and nothing in the three
// fixed Unix folders.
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

// restorePlain and verify both reject a scratch name that equals the office name or exceeds the
// 64-character identifier limit.
QString BackupService::scratchDatabase() const { return db::restoreScratchName(m_params.database); }

// Used twice: backup passes each name to --ignore-table, and officeSums skips the same tables so
// the digests cover what a backup holds.
QStringList BackupService::tablesLeftOut()
{
    // The journal and the run log belong to this office only; the search table
    // is made again from the cases at every restore.
    return {db::restoreJournalTable(), db::caseSearchTable(), QStringLiteral("backup_runs")};
}

// Every failure is reported in the result, never thrown; success leaves failure at None even if
// the program printed warnings.
BackupResult BackupService::runProgram(const QString &program, const QStringList &args)
{
    BackupResult r;
    const QString path = programPath(program);
    if (path.isEmpty()) {
        r.failure = BackupResult::Failure::ProgramMissing;
        r.detail = program;
        return r;
    }
    // Declared before the process, so the option file outlives it and is removed only when this
    // function returns.
    QTemporaryFile options;
    if (!writeOptionFile(options, m_params)) {
        r.failure = BackupResult::Failure::File;
        r.detail = options.errorString();
        return r;
    }
    // Connection arguments come first and the caller's last; the database name goes at the very
    // end.
    QStringList all{QStringLiteral("--defaults-extra-file=") + options.fileName(),
                    QStringLiteral("--host=") + m_params.host, QStringLiteral("--port=%1").arg(m_params.port),
                    QStringLiteral("--user=") + m_params.user};
    all += args;

    QProcess p;
    p.setProgram(path);
    p.setArguments(all);
    // Standard output is thrown away; backup makes the dump program write through --result-file
    // instead.
    p.setStandardOutputFile(QProcess::nullDevice());
    // Wait in a local loop so a busy window keeps drawing; works without windows too.
    QEventLoop loop;
    // A crash still ends in finished, so only a failed start needs its own exit from the loop.
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    p.start();
    // If the start already failed synchronously, entering the loop would wait forever for a signal
    // that never comes.
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (p.error() == QProcess::FailedToStart) {
        r.failure = BackupResult::Failure::ProgramFailed;
        r.detail = path + QStringLiteral(": ") + p.errorString();
        return r;
    }
    // The program may echo a whole statement: only its start is kept.
    const QString err = cutText(QString::fromUtf8(p.readAllStandardError().left(4 * kMaxDetailChars)), kMaxDetailChars).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        r.failure = BackupResult::Failure::ProgramFailed;
        // With no error text the status is reported, e.g. "mariadb-dump ended with status 2".
        r.detail = err.isEmpty() ? QStringLiteral("%1 ended with status %2").arg(QFileInfo(path).fileName()).arg(p.exitCode())
                                 : err;
    }
    return r;
}

BackupResult BackupService::backup(const QString &fileName)
{
    // The dump goes to a side file first: a failed dump never replaces an
    // earlier backup. Both hold the whole office: readable by their owner only.
    const QString part = fileName + QStringLiteral(".part");
    // A .part file left by an earlier failed run is cleared first.
    QFile::remove(part);
    BackupResult r;
    {
        QFile f(part);
        // Creates the empty side file with owner-only permissions before the dump program writes
        // into it, so the dump never lands in a wider-readable file.
        if (!f.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            r.failure = BackupResult::Failure::File;
            r.detail = QStringLiteral("cannot write %1: %2").arg(part, f.errorString());
            return r;
        }
    }
    // Tables and rows only: the base script makes the triggers, routines and
    // views at every restore (and a restore refuses a file holding any).
    QStringList args{QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--single-transaction"),
                     QStringLiteral("--skip-triggers"), QStringLiteral("--max-allowed-packet=1G")};
    QStringList leftOut = tablesLeftOut();
    {
        // Without a connection the dump fails too, and says why itself.
        db::ScopedConnection c(m_params, m_params.database);
        // A failed connection just leaves the view list empty.
        QSqlQuery v(c.db());
        v.prepare(QStringLiteral("SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = ?"));
        v.addBindValue(m_params.database);
        if (v.exec())
            while (v.next())
                leftOut << v.value(0).toString();
    }
    for (const QString &t : std::as_const(leftOut))
        args << QStringLiteral("--ignore-table=") + m_params.database + QLatin1Char('.') + t;
    args << QStringLiteral("--result-file=") + part << m_params.database;
    r = runProgram(QStringLiteral("mariadb-dump"), args);
    if (!r.ok()) {
        QFile::remove(part);
        return r;
    }
    // QFile::rename does not overwrite an existing file, so the old backup must be removed first.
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

BackupResult BackupService::restore(const QString &fileName, const QString &passPhrase)
{
    // A plain file is restored directly and any pass phrase is ignored.
    if (!BackupCipher::isEncrypted(fileName))
        return restorePlain(fileName);
    BackupResult r;
    if (passPhrase.isEmpty()) {
        r.failure = BackupResult::Failure::PassPhrase;
        return r;
    }
    // The plain text lives only in a private working file, removed whatever happens.
    QTemporaryFile plain(privateTempDir() + QStringLiteral("/maktab-restore-XXXXXX.qod"));
    if (!plain.open()) {
        r.failure = BackupResult::Failure::File;
        r.detail = plain.errorString();
        return r;
    }
    // Narrowed before the decrypted text is written into it.
    plain.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Closed so decryptFile can write by name; the file remains until `plain` is destroyed after
    // restorePlain returns.
    plain.close();
    const BackupCipher::Outcome o = BackupCipher::decryptFile(fileName, plain.fileName(), passPhrase);
    if (o != BackupCipher::Outcome::Done) {
        // Only a wrong phrase maps to PassPhrase; every other cipher outcome is a file failure.
        r.failure = o == BackupCipher::Outcome::WrongPhrase ? BackupResult::Failure::PassPhrase : BackupResult::Failure::File;
        r.detail = BackupCipher::describe(o);
        return r;
    }
    return restorePlain(plain.fileName());
}

BackupResult BackupService::restorePlain(const QString &fileName)
{
    BackupResult r;
    const QString office = m_params.database;
    const QString scratch = scratchDatabase();
    // The name checks come before any connection, so an unusable office name never reaches the
    // server.
    if (!db::isValidDatabaseName(office) || scratch == office || scratch.size() > 64) {
        r.failure = BackupResult::Failure::OfficeName;
        return r;
    }
    {
        // The file is checked for readability before connecting or locking, so an unreadable file
        // fails cheaply.
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly)) {
            r.failure = BackupResult::Failure::File;
            r.detail = QStringLiteral("cannot read %1: %2").arg(fileName, f.errorString());
            return r;
        }
    }
    // No default database, so this session can drop and create the scratch database.
    db::ScopedConnection admin(m_params, QString());
    if (!admin.isOpen()) {
        r.failure = BackupResult::Failure::Database;
        r.detail = admin.error();
        return r;
    }
    const QString journal = qualified(office, db::restoreJournalTable());
    // Errors are ignored here; this cleanup runs on failure paths and after a completed swap,
    // where the office's old tables also sit in the scratch database.
    auto dropScratch = [&] {
        QSqlQuery q(admin.db());
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + quoteId(scratch));
        q.exec(QStringLiteral("DELETE FROM ") + journal);
    };
    // Declared before the try block, so the lock is held until the function returns, including
    // during cleanup.
    RestoreLock lock(admin.db(), office);
    if (!lock.held()) {
        r.failure = BackupResult::Failure::Busy;
        return r;
    }
    step(Step::Locked);
    try {
        // An earlier restore cut short is finished or undone first.
        db::finishInterruptedRestore(admin.db(), office);
        sql::execPlain(admin.db(), QStringLiteral("CREATE TABLE IF NOT EXISTS ") + journal
                                       + QStringLiteral(" (scratch VARCHAR(64) NOT NULL PRIMARY KEY, "
                                                        "started_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP) "
                                                        "ENGINE=InnoDB"));
        // The journal row names the scratch database, marking the restore as in progress for
        // finishInterruptedRestore.
        sql::exec(admin.db(), QStringLiteral("INSERT INTO ") + journal + QStringLiteral(" (scratch) VALUES (?)"), {scratch});
        sql::execPlain(admin.db(), QStringLiteral("DROP DATABASE IF EXISTS ") + quoteId(scratch));
        sql::execPlain(admin.db(), QStringLiteral("CREATE DATABASE ") + quoteId(scratch)
                                       + QStringLiteral(" CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"));
        r = load(fileName, scratch);
        if (r.ok()) {
            step(Step::Loaded);
            r = swapIn(scratch);
        }
        // officeIntact is false only after a failed swap whose undo also failed; the scratch
        // database and journal row are then kept so the next start can repair the office.
        if (r.officeIntact)
            dropScratch();
        if (r.ok())
            step(Step::Done);
    } catch (const DbError &e) {
        r.failure = BackupResult::Failure::Database;
        r.detail = e.message();
        dropScratch();
    }
    return r;
}

// Runs the file's admitted statements on the scratch database.
BackupResult BackupService::load(const QString &fileName, const QString &scratch)
{
    BackupResult r;
    DumpReader reader(fileName);
    if (!reader.open()) {
        r.failure = BackupResult::Failure::File;
        r.detail = QStringLiteral("cannot read %1: %2").arg(fileName, reader.detail());
        return r;
    }
    if (!reader.complete()) {
        r.failure = BackupResult::Failure::Incomplete;
        return r;
    }
    // Connecting with the scratch database as default makes the file's unqualified statements land
    // there.
    db::ScopedConnection c(m_params, scratch);
    if (!c.isOpen()) {
        r.failure = BackupResult::Failure::Database;
        r.detail = c.error();
        return r;
    }
    // The session the dump program's own header asks for.
    for (const char *s : {"SET time_zone = '+00:00'", "SET sql_mode = 'NO_AUTO_VALUE_ON_ZERO'",
                          "SET foreign_key_checks = 0", "SET unique_checks = 0"})
        sql::execPlain(c.db(), QLatin1String(s));
    // A statement the server would not take is refused before it is read whole.
    const qint64 packet = sql::scalar(c.db(), QStringLiteral("SELECT @@max_allowed_packet")).toLongLong();
    // A zero or missing value leaves the reader's own limit in place.
    if (packet > 0)
        reader.setMaxStatementBytes(packet);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    DumpStatement st;
    while (reader.next(st)) {
        // Statements of any other kind are read and skipped.
        if (st.kind != DumpStatement::Kind::Run)
            continue;
        QSqlQuery q(c.db());
        if (!q.exec(st.text)) {
            r.failure = BackupResult::Failure::Database;
            r.detail = QStringLiteral("line %1: %2").arg(st.line).arg(q.lastError().text().trimmed());
            return r;
        }
        // At most about every 100 ms; user input stays excluded so no click can start other work
        // mid-load.
        if (sinceEvents.elapsed() > 100) {
            // The busy window keeps drawing.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceEvents.restart();
        }
    }
    // next() returning false ends both at the file's end and on a reader failure; this switch
    // tells them apart.
    switch (reader.failure()) {
    case DumpReader::Failure::None:
        break;
    case DumpReader::Failure::File:
        r.failure = BackupResult::Failure::File;
        r.detail = reader.detail();
        return r;
    case DumpReader::Failure::Unterminated:
        r.failure = BackupResult::Failure::Incomplete;
        return r;
    case DumpReader::Failure::TooLarge:
        r.failure = BackupResult::Failure::TooLarge;
        r.detail = reader.detail();
        return r;
    case DumpReader::Failure::Refused:
    case DumpReader::Failure::NamesDatabase:
        r.failure = BackupResult::Failure::NotABackup;
        r.detail = reader.detail();
        return r;
    }
    // Names are compared in lower case; the three required tables decide whether the file holds an
    // office at all.
    QStringList lower;
    for (const QString &t : baseTables(c.db(), scratch))
        lower << t.toLower();
    QStringList missing;
    for (const char *needed : {"user", "affaire", "bureau"})
        if (!lower.contains(QLatin1String(needed)))
            missing << QLatin1String(needed);
    if (!missing.isEmpty()) {
        r.failure = BackupResult::Failure::NotABackup;
        r.detail = QStringLiteral("tables missing: ") + missing.join(QStringLiteral(", "));
        return r;
    }
    // A file from before the documents' text: an empty table replaces the
    // office's, whose rows belong to the documents being replaced.
    if (!lower.contains(db::docTextTable()) || !lower.contains(QStringLiteral("doc_terms")))
        db::ensureDocText(c.db());
    // Stand-ins an older dump made for views, and a journal, never reach the office.
    QStringList notSwapped{db::restoreJournalTable()};
    for (const db::BaseObject &o : db::baseObjects())
        if (o.kind == QLatin1String("VIEW"))
            notSwapped << o.name;
    for (const QString &t : notSwapped)
        sql::execPlain(c.db(), QStringLiteral("DROP TABLE IF EXISTS ") + quoteId(t));
    return r;
}

// Runs on the office connection; the scratch database is reached through fully qualified names.
BackupResult BackupService::swapIn(const QString &scratch)
{
    BackupResult r;
    const QString office = m_params.database;
    db::ScopedConnection co(m_params, office);
    if (!co.isOpen()) {
        r.failure = BackupResult::Failure::Database;
        r.detail = co.error();
        return r;
    }
    // The office's replaced tables are parked in the scratch database under this prefix.
    const QString prefix = db::previousTablePrefix();
    QStringList newTables, oldTables;
    try {
        newTables = baseTables(co.db(), scratch);
        oldTables = baseTables(co.db(), office);
    } catch (const DbError &e) {
        r.failure = BackupResult::Failure::Database;
        r.detail = e.message();
        return r;
    }
    for (const QString &t : newTables) {
        // A name already carrying the prefix, or one too long once prefixed, could not be parked
        // under the 64-character limit.
        if ((prefix + t).size() > 64 || t.startsWith(prefix)) {
            r.failure = BackupResult::Failure::NotABackup;
            r.detail = QStringLiteral("table name not allowed: ") + t;
            return r;
        }
    }
    const QSet<QString> swapped(newTables.begin(), newTables.end());
    const QSet<QString> existing(oldTables.begin(), oldTables.end());

    // Tables with triggers cannot move between databases: the office's are
    // dropped before the move, and the base script's made afterwards.
    QStringList forward, backward;
    // For a table the office has, the old one is moved out to prefix+t before the loaded one moves
    // in, e.g. office.user → scratch.<prefix>user, then scratch.user → office.user; an office
    // table the file lacks stays where it is.
    for (const QString &t : newTables) {
        if (existing.contains(t)) {
            forward << qualified(office, t) + QStringLiteral(" TO ") + qualified(scratch, prefix + t);
            backward << qualified(office, t) + QStringLiteral(" TO ") + qualified(scratch, t);
        } else {
            backward << qualified(office, t) + QStringLiteral(" TO ") + qualified(scratch, t);
        }
        forward << qualified(scratch, t) + QStringLiteral(" TO ") + qualified(office, t);
    }
    // The undo list first moves every loaded table back out, then returns the parked ones, so no
    // name is taken twice.
    for (const QString &t : newTables)
        if (existing.contains(t))
            backward << qualified(scratch, prefix + t) + QStringLiteral(" TO ") + qualified(office, t);

    bool moved = false;
    try {
        // Another workstation's open transaction must not hold the swap forever.
        sql::execPlain(co.db(), QStringLiteral("SET SESSION lock_wait_timeout = 60"));
        for (const QString &t : triggersOn(co.db(), office, swapped))
            sql::execPlain(co.db(), QStringLiteral("DROP TRIGGER IF EXISTS ") + quoteId(t));
        step(Step::TriggersDropped);
        // One statement moves every table, so either all are swapped or none are.
        sql::execPlain(co.db(), QStringLiteral("RENAME TABLE ") + forward.join(QStringLiteral(", ")));
        // Set only after the rename succeeded; it decides whether the undo must move tables back.
        moved = true;
        step(Step::Swapped);
        // On success the parked old tables stay in the scratch database until restorePlain drops
        // it.
        db::replaceWithBaseObjects(co.db());
        // The search table follows the restored cases, whatever the file held of it.
        db::ensureCaseSearch(co.db(), true);
        step(Step::ObjectsMade);
    } catch (const DbError &e) {
        r.failure = BackupResult::Failure::Database;
        r.detail = e.message();
        // Put the office back as it was, with the base script's objects.
        try {
            if (moved) {
                for (const QString &t : triggersOn(co.db(), office, swapped))
                    sql::execPlain(co.db(), QStringLiteral("DROP TRIGGER IF EXISTS ") + quoteId(t));
                sql::execPlain(co.db(), QStringLiteral("RENAME TABLE ") + backward.join(QStringLiteral(", ")));
            }
            db::createMissingBaseObjects(co.db());
        } catch (const DbError &e2) {
            r.detail += QStringLiteral("\n") + e2.message();
            // The office may now be half swapped; restorePlain keeps the journal and scratch
            // database for the repair.
            r.officeIntact = false;
        }
    }
    return r;
}

BackupService::TableSums BackupService::officeSums() const
{
    db::ScopedConnection c(m_params, m_params.database);
    // Unlike the other methods, failure is thrown rather than returned.
    if (!c.isOpen())
        throw DbError(c.error());
    TableSums sums;
    const QStringList leftOut = tablesLeftOut();
    // One consistent snapshot, so every table's digest reflects the same moment, as the dump's
    // single transaction does.
    sql::execPlain(c.db(), QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"));
    for (const QString &t : baseTables(c.db(), m_params.database))
        if (!leftOut.contains(t))
            sums.insert(t, tableSum(c.db(), m_params.database, t, m_params.database));
    sql::execPlain(c.db(), QStringLiteral("COMMIT"));
    return sums;
}

BackupResult BackupService::verify(const QString &fileName, const TableSums &before, const TableSums &after)
{
    BackupResult r;
    const QString office = m_params.database;
    const QString scratch = scratchDatabase();
    // Same name checks as restorePlain; no journal row is written because the office itself is
    // never changed.
    if (!db::isValidDatabaseName(office) || scratch == office || scratch.size() > 64) {
        r.failure = BackupResult::Failure::OfficeName;
        return r;
    }
    db::ScopedConnection admin(m_params, QString());
    if (!admin.isOpen()) {
        r.failure = BackupResult::Failure::Database;
        r.detail = admin.error();
        return r;
    }
    // Shares the restore lock so a verify and a restore of the same office cannot use the scratch
    // database at once.
    RestoreLock lock(admin.db(), office);
    if (!lock.held()) {
        r.failure = BackupResult::Failure::Busy;
        return r;
    }
    try {
        sql::execPlain(admin.db(), QStringLiteral("DROP DATABASE IF EXISTS ") + quoteId(scratch));
        sql::execPlain(admin.db(), QStringLiteral("CREATE DATABASE ") + quoteId(scratch)
                                       + QStringLiteral(" CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"));
        r = load(fileName, scratch);
        if (r.ok()) {
            QStringList differ;
            // Union of the table names in both digest sets.
            QStringList tables = before.keys();
            for (const QString &t : after.keys())
                if (!tables.contains(t))
                    tables << t;
            // A table in the file that the office had in neither snapshot counts as a difference.
            for (const QString &t : baseTables(admin.db(), scratch))
                if (!tables.contains(t))
                    differ << t;
            for (const QString &t : std::as_const(tables)) {
                const QString got = tableSum(admin.db(), scratch, t, office);
                // Matching either snapshot suffices, since writes during the dump can leave it
                // between them; a missing key gives an empty string, which no digest equals.
                if (got != before.value(t) && got != after.value(t))
                    differ << t;
            }
            if (!differ.isEmpty()) {
                r.failure = BackupResult::Failure::Unverified;
                r.detail = differ.join(QStringLiteral(", "));
            }
        }
    } catch (const DbError &e) {
        r.failure = BackupResult::Failure::Database;
        r.detail = e.message();
    }
    // Always dropped, with errors ignored; the lock is released afterwards, since it was declared
    // after the connection and is destroyed first.
    QSqlQuery(admin.db()).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + quoteId(scratch));
    return r;
}

} // namespace maktab
