/*
 * Opens and keeps one MySQL connection per thread through Qt's QMYSQL driver, trying a list of
 * cluster nodes in turn, and sets up the service's schema. takeDbOptions fills the settings from
 * the environment and then from arguments, configure stores them in the process-wide settings, and
 * ensureSchema creates the database and its tables. Handlers then call threadDb, issue statements
 * through run, and group them with inTransaction, which rolls back and retries when a node is lost
 * or rows conflict. Per-account change numbers and their cursor text let a pull say how far it has
 * read.
 */
#include "ServiceDb.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QThread>
#include <atomic>
#include <stdexcept>

namespace syncd {

namespace {

// Written by configure and read each time a connection opens, so configure must run before the
// first threadDb or ensureSchema.
DbSettings g_settings;

// The service's tables. Rows and documents carry their account in the key, so
// no statement can reach another account's data without naming it.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " name VARCHAR(200) NOT NULL DEFAULT '',"
    " phone VARCHAR(40) NOT NULL,"
    " password_hash VARCHAR(255) NOT NULL,"
    " max_devices INT NOT NULL DEFAULT 50,"
    " created_at TIMESTAMP NULL DEFAULT CURRENT_TIMESTAMP,"
    " UNIQUE KEY accounts_phone (phone)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE IF NOT EXISTS tokens ("
    " token_hash CHAR(64) NOT NULL PRIMARY KEY,"
    " account_id BIGINT NOT NULL,"
    " device_id BIGINT NULL,"
    " created_at TIMESTAMP NULL DEFAULT CURRENT_TIMESTAMP,"
    " KEY tokens_account (account_id)"
    ") ENGINE=InnoDB DEFAULT CHARSET=ascii",
    // Tokens of older versions lasted for ever: they now last a lifetime from here.
    "ALTER TABLE tokens ADD COLUMN IF NOT EXISTS expires_at DATETIME NULL",
    "UPDATE tokens SET expires_at = NOW() + INTERVAL 90 DAY WHERE expires_at IS NULL",
    "CREATE TABLE IF NOT EXISTS devices ("
    " id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " account_id BIGINT NOT NULL,"
    " mac_serial VARCHAR(255) NOT NULL,"
    " name VARCHAR(255) NOT NULL DEFAULT '',"
    " device_index INT NOT NULL,"
    " created_at TIMESTAMP NULL DEFAULT CURRENT_TIMESTAMP,"
    " UNIQUE KEY devices_serial (account_id, mac_serial),"
    " UNIQUE KEY devices_slot (account_id, device_index)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    // One row per synchronised row: the newest version by updated_at, or a
    // tombstone (is_deleted = 1, row_json NULL) once it was deleted for good.
    // changed_at is the service's own clock, what older versions' cursors compared.
    "CREATE TABLE IF NOT EXISTS sync_rows ("
    " account_id BIGINT NOT NULL,"
    " table_name VARCHAR(64) NOT NULL,"
    " row_key VARCHAR(64) NOT NULL,"
    " updated_at DATETIME NOT NULL,"
    " row_json LONGTEXT NULL,"
    " is_deleted TINYINT NOT NULL DEFAULT 0,"
    " device_id BIGINT NOT NULL,"
    " changed_at DATETIME(6) NOT NULL,"
    " PRIMARY KEY (account_id, table_name, row_key),"
    " KEY sync_rows_changed (account_id, changed_at)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    // Each push takes the account's next change number, which the rows it
    // changed carry: pull cursors count these, never a clock.
    "CREATE TABLE IF NOT EXISTS account_changes ("
    " account_id BIGINT NOT NULL PRIMARY KEY, seq BIGINT NOT NULL"
    ") ENGINE=InnoDB",
    "ALTER TABLE sync_rows ADD COLUMN IF NOT EXISTS seq BIGINT NOT NULL DEFAULT 0",
    "CREATE INDEX IF NOT EXISTS sync_rows_seq ON sync_rows (account_id, seq)",
    "CREATE TABLE IF NOT EXISTS sync_blobs ("
    " account_id BIGINT NOT NULL,"
    " table_name VARCHAR(64) NOT NULL,"
    " column_name VARCHAR(64) NOT NULL,"
    " row_key VARCHAR(64) NOT NULL,"
    " sha1 CHAR(40) NOT NULL,"
    " data LONGBLOB NOT NULL,"
    " device_id BIGINT NOT NULL,"
    " changed_at DATETIME(6) NOT NULL,"
    " PRIMARY KEY (account_id, table_name, column_name, row_key)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    // The older web synchronisation: rows per account as the office sent them.
    "CREATE TABLE IF NOT EXISTS websync_rows ("
    " account_id BIGINT NOT NULL, table_name VARCHAR(20) NOT NULL,"
    " row_key VARCHAR(191) NOT NULL, row_json LONGTEXT NOT NULL,"
    " received_at DATETIME(6) NOT NULL,"
    " PRIMARY KEY (account_id, table_name, row_key),"
    " KEY websync_rows_received (account_id, table_name, received_at)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "ALTER TABLE websync_rows ADD COLUMN IF NOT EXISTS seq BIGINT NOT NULL DEFAULT 0",
    "CREATE INDEX IF NOT EXISTS websync_rows_seq ON websync_rows (account_id, table_name, seq)",
    "CREATE TABLE IF NOT EXISTS websync_stamps ("
    " account_id BIGINT NOT NULL PRIMARY KEY, last_sync DATETIME NOT NULL"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    // Calendar feeds by the digest of their secret; a feed lives as long as
    // the token that asked for it. Feeds of older versions kept the secret in
    // clear and were given to anyone naming the lawyer: they end here.
    "DROP TABLE IF EXISTS calendar_feeds",
    "CREATE TABLE IF NOT EXISTS calendar_feed_keys ("
    " secret_hash CHAR(64) NOT NULL PRIMARY KEY, account_id BIGINT NOT NULL,"
    " user_id BIGINT NOT NULL, token_hash CHAR(64) NOT NULL,"
    " created_at TIMESTAMP NULL DEFAULT CURRENT_TIMESTAMP,"
    " KEY calendar_feed_keys_owner (account_id, user_id)"
    ") ENGINE=InnoDB DEFAULT CHARSET=ascii",
};

// The node new connections try first: the last one that worked.
std::atomic<int> g_node{0};

// Either the explicit node list, or a single "host:port" built from the settings.
QStringList nodeList()
{
    if (!g_settings.nodes.isEmpty())
        return g_settings.nodes;
    return {g_settings.host + QLatin1Char(':') + QString::number(g_settings.port)};
}

// A node of a cluster takes work once it is synced with the others; a
// server outside any cluster always does. Reads wait until the node has
// applied what the cluster committed before them.
bool readyForWork(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // A failed query or a value of 0 means the server is not in a cluster, which counts as ready.
    if (!q.exec(QStringLiteral("SELECT @@wsrep_on")) || !q.next() || q.value(0).toInt() == 0)
        return true;
    if (!q.exec(QStringLiteral("SHOW STATUS WHERE Variable_name IN ('wsrep_ready', 'wsrep_local_state_comment')")))
        return false;
    bool ready = false;
    bool synced = false;
    while (q.next()) {
        const QString name = q.value(0).toString();
        // Both status rows must match: wsrep_ready must be ON and the local state must be Synced.
        ready = ready || (name == QLatin1String("wsrep_ready") && q.value(1).toString() == QLatin1String("ON"));
        synced = synced || (name == QLatin1String("wsrep_local_state_comment") && q.value(1).toString() == QLatin1String("Synced"));
    }
    // The session setting is made only when both checks pass; if setting it fails, the node is not
    // used.
    return ready && synced && q.exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
}

QSqlDatabase openNamed(const QString &name, const QString &database)
{
    // database(name, false) returns the registered connection without opening it; a name not yet
    // registered gets a new QMYSQL connection.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    // An open connection is reused as it stands, without checking its node again.
    if (db.isOpen())
        return db;
    const QStringList nodes = nodeList();
    QStringList failures;
    const int first = g_node.load();
    for (int i = 0; i < nodes.size(); ++i) {
        // Nodes are tried starting from the last one that worked, wrapping round: with 3 nodes and
        // g_node 2, the order is 2, 0, 1.
        const int n = (first + i) % int(nodes.size());
        const QString &node = nodes.at(n);
        // "db2:3307" splits into host db2 and port 3307. An entry with no colon, or with a colon
        // in first place, is used whole as the host, with the port from the settings.
        const int colon = node.lastIndexOf(QLatin1Char(':'));
        db.setHostName(colon > 0 ? node.left(colon) : node);
        db.setPort(colon > 0 ? node.mid(colon + 1).toInt() : g_settings.port);
        db.setUserName(g_settings.user);
        db.setPassword(g_settings.password);
        db.setDatabaseName(database);
        // No silent reconnection: a transaction must not go on, half done, on a new session.
        db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=60;MYSQL_OPT_WRITE_TIMEOUT=60"));
        if (!db.open()) {
            failures << node + QStringLiteral(": ") + db.lastError().text();
            continue;
        }
        if (!readyForWork(db)) {
            failures << node + QStringLiteral(": not synced with its cluster");
            db.close();
            continue;
        }
        // The result of SET NAMES is not checked.
        QSqlQuery(db).exec(QStringLiteral("SET NAMES utf8mb4"));
        if (n != first) {
            // Later connections on any thread start from this node; g_node is atomic because every
            // thread reads it.
            g_node = n;
            qWarning("service database: now using node %s", qPrintable(node));
        }
        return db;
    }
    // Code 2003 is one of isNodeLost's codes, so a failure to find any node is treated like a lost
    // node.
    throw DbError("service database: no node takes work: " + failures.join(QStringLiteral("; ")).toStdString(),
                  QStringLiteral("2003"));
}

// The connection name is taken from the thread ID, so each thread opens and uses its own
// connection, as Qt requires connections to stay on the thread that made them.
QString threadConnectionName() { return QStringLiteral("syncd-%1").arg(quintptr(QThread::currentThreadId())); }

QString envOr(const char *name, const QString &fallback)
{
    // A variable set to an empty value counts as unset.
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

} // namespace

// Environment values are read first, and arguments override them. Arguments not known here are
// kept in order and handed back in `args` only on success; on failure `args` is left unchanged.
bool takeDbOptions(QStringList &args, DbSettings &s, QString *error)
{
    s.host = envOr("MAKTAB_SYNCD_DB_HOST", s.host);
    // An environment host with commas becomes the node list; s.host keeps the whole text.
    if (s.host.contains(QLatin1Char(',')))
        s.nodes = s.host.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A port that is not a number becomes 0.
    s.port = envOr("MAKTAB_SYNCD_DB_PORT", QString::number(s.port)).toInt();
    s.user = envOr("MAKTAB_SYNCD_DB_USER", s.user);
    s.password = envOr("MAKTAB_SYNCD_DB_PASSWORD", s.password);
    s.database = envOr("MAKTAB_SYNCD_DB_NAME", s.database);
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool known = a == QLatin1String("--db-host") || a == QLatin1String("--db-port")
                           || a == QLatin1String("--db-user") || a == QLatin1String("--db-password-file")
                           || a == QLatin1String("--db-name");
        if (!known) {
            rest << a;
            continue;
        }
        // A flag given as the last argument, with no value after it, is an error.
        if (i + 1 >= args.size()) {
            *error = a + QStringLiteral(" needs a value");
            return false;
        }
        const QString v = args.at(++i);
        if (a == QLatin1String("--db-host")) {
            // Nodes from the argument are appended after any taken from the environment. The host
            // becomes the part before the colon of the first node in the list, e.g. "a:3307,b"
            // gives host "a".
            for (const QString &node : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
                s.nodes << node.trimmed();
            s.host = s.nodes.isEmpty() ? v : s.nodes.first().section(QLatin1Char(':'), 0, 0);
        }
        else if (a == QLatin1String("--db-port"))
            s.port = v.toInt();
        else if (a == QLatin1String("--db-user"))
            s.user = v;
        else if (a == QLatin1String("--db-name"))
            s.database = v;
        else {
            QFile f(v);
            if (!f.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("cannot read ") + v;
                return false;
            }
            // The password is read from a file, and trimmed so that a trailing newline is not part
            // of it.
            s.password = QString::fromUtf8(f.readAll()).trimmed();
        }
    }
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    // The name is later pasted between backticks into CREATE DATABASE, so only this pattern is
    // allowed. It also applies to a name taken from the environment.
    if (!plainName.match(s.database).hasMatch()) {
        *error = QStringLiteral("--db-name takes letters, digits and _ only");
        return false;
    }
    args = rest;
    return true;
}

void configure(const DbSettings &settings) { g_settings = settings; }
const DbSettings &settings() { return g_settings; }

QSqlDatabase threadDb() { return openNamed(threadConnectionName(), g_settings.database); }

void releaseThreadDb()
{
    const QString name = threadConnectionName();
    if (!QSqlDatabase::contains(name))
        return;
    // The temporary handle is destroyed at the end of this statement, before removeDatabase runs,
    // as Qt needs no handle alive when a connection is removed.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

bool DbError::isNodeLost() const
{
    // Cannot connect, server gone or lost during a query, node not synced
    // (1047), server shutting down, connection killed.
    static const QStringList codes{QStringLiteral("2002"), QStringLiteral("2003"), QStringLiteral("2006"),
                                   QStringLiteral("2013"), QStringLiteral("1047"), QStringLiteral("1053"),
                                   QStringLiteral("1927"), QStringLiteral("4031")};
    // A lost node can be retried on another node; every other code is an ordinary failure.
    return codes.contains(code);
}

bool DbError::isConflict() const
{
    // 1213 deadlock (a cluster reports certification failures so too), 1205 lock wait time-out.
    return code == QLatin1String("1213") || code == QLatin1String("1205");
}

// Values are bound by position, in order. A failure to prepare or execute throws DbError carrying
// the driver's native error code; on success the query is positioned before its first row.
QSqlQuery run(const QSqlDatabase &db, const QString &statement, const QVariantList &values)
{
    QSqlQuery q(db);
    if (!q.prepare(statement))
        throw DbError(q.lastError().text().toStdString(), q.lastError().nativeErrorCode());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(q.lastError().text().toStdString(), q.lastError().nativeErrorCode());
    return q;
}

void inTransaction(QSqlDatabase &db, const std::function<void()> &work, int attempts)
{
    // Each attempt runs the whole of `work` from the start in a fresh transaction, so `work` must
    // be safe to run again.
    for (int attempt = 1;; ++attempt) {
        try {
            if (!db.transaction())
                throw DbError(db.lastError().text().toStdString(), db.lastError().nativeErrorCode());
            work();
            if (!db.commit())
                throw DbError(db.lastError().text().toStdString(), db.lastError().nativeErrorCode());
            return;
        } catch (const DbError &e) {
            // The rollback comes first, so locks are released before the wait.
            db.rollback();
            if (e.isNodeLost()) {
                // Nothing of it was committed: run it again on another node.
                qWarning("database node lost (attempt %d of %d): %s", attempt, attempts, e.what());
                releaseThreadDb();
                if (attempt >= attempts)
                    throw Busy("no database node takes work now, send the request again");
                try {
                    // `db` is the caller's reference, so the caller's handle now names the new
                    // connection. A failed reconnection throws Busy only when the next attempt
                    // would be the last; otherwise the loop waits and tries again.
                    db = threadDb();
                } catch (const DbError &) {
                    if (attempt + 1 >= attempts)
                        throw Busy("no database node takes work now, send the request again");
                }
                // The wait grows with each attempt: 20 to 119 ms after the first, 20 to 219 ms
                // after the second.
                QThread::msleep(QRandomGenerator::global()->bounded(50u << attempt) + 20);
                continue;
            }
            if (!e.isConflict())
                throw;
            qWarning("transaction conflict (attempt %d of %d): %s", attempt, attempts, e.what());
            if (attempt >= attempts)
                throw Busy("the database is busy with the same rows, send the request again");
            // Random and growing, so conflicting writers stop meeting again.
            QThread::msleep(QRandomGenerator::global()->bounded(10u << attempt) + 5);
        } catch (...) {
            // Any other exception from `work` or commit still rolls back before it is passed on.
            db.rollback();
            throw;
        }
    }
}

namespace {
// Cursors are times counted from this epoch: change number N is N seconds after it. readCursor
// reads an earlier time as an old clock cursor instead.
const QDateTime kCursorEpoch(QDate(3000, 1, 1), QTime(0, 0));
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
} // namespace

std::optional<ChangeCursor> readCursor(const QString &text)
{
    // An empty cursor gives a default ChangeCursor, which pull treats as a first pull of
    // everything.
    if (text.isEmpty())
        return ChangeCursor{};
    const QDateTime t = QDateTime::fromString(text, kTimeFormat);
    if (!t.isValid())
        return std::nullopt;
    // "3000-01-01 00:01:30" reads back as change number 90; a valid time before the epoch is kept
    // as text with a change number of 0.
    if (t >= kCursorEpoch)
        return ChangeCursor{kCursorEpoch.secsTo(t), {}};
    return ChangeCursor{0, text};
}

// Change number 90 gives "3000-01-01 00:01:30".
QString cursorText(qint64 seq) { return kCursorEpoch.addSecs(seq).toString(kTimeFormat); }

qint64 nextChange(const QSqlDatabase &db, qint64 account)
{
    // The first push of an account inserts 1, and each later one adds 1. Inside a transaction the
    // updated row stays locked until commit, so pushes of one account take their numbers one after
    // another.
    run(db, QStringLiteral("INSERT INTO account_changes (account_id, seq) VALUES (?, 1) ON DUPLICATE KEY UPDATE seq = seq + 1"),
        {account});
    // The number is read back on the same connection and transaction that just wrote it.
    return lastChange(db, account);
}

qint64 lastChange(const QSqlDatabase &db, qint64 account)
{
    QSqlQuery q = run(db, QStringLiteral("SELECT seq FROM account_changes WHERE account_id = ?"), {account});
    // An account that has never pushed has no row and gets 0.
    return q.next() ? q.value(0).toLongLong() : 0;
}

void ensureSchema()
{
    {
        // The connection is opened with no database name, because the database may not exist yet.
        QSqlDatabase server = openNamed(QStringLiteral("syncd-setup"), QString());
        QSqlQuery q(server);
        // The name was checked against a plain pattern in takeDbOptions.
        if (!q.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1` CHARACTER SET utf8mb4")
                        .arg(g_settings.database)))
            throw std::runtime_error(q.lastError().text().toStdString());
        // Closing here and ending the braced scope destroys both handles before removeDatabase, as
        // Qt requires.
        server.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("syncd-setup"));
    QSqlDatabase db = threadDb();
    // The statements run in array order at each start; IF EXISTS and IF NOT EXISTS let them run
    // again without error, and the first failure stops the setup with an exception.
    for (const char *statement : kSchema) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(statement)))
            throw std::runtime_error(q.lastError().text().toStdString());
    }
}

} // namespace syncd
