#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

namespace syncd {

// Where the service keeps its own database (accounts, devices, rows, documents).
struct DbSettings {
    QString host = QStringLiteral("127.0.0.1");
    int port = 3306;
    QString user = QStringLiteral("RumoUser");
    QString password;
    QString database = QStringLiteral("maktab_sync");
    // Database nodes of a cluster, "host" or "host:port" (port above unless
    // given), tried in turn; empty: host and port above.
    QStringList nodes;
};

// Takes --db-host (repeated or a comma list: the nodes of a cluster),
// --db-port, --db-user, --db-password-file and --db-name out of `args` (environment MAKTAB_SYNCD_DB_HOST/PORT/USER/PASSWORD/NAME first, so a
// password never needs the command line). False with `error` on a bad option.
bool takeDbOptions(QStringList &args, DbSettings &settings, QString *error);

// Fixes the settings every thread connects with; call once before serving.
void configure(const DbSettings &settings);
const DbSettings &settings();

// An open connection to the service's database for the calling thread
// (request handlers run on a pool of threads; a QtSql connection belongs to
// the thread that opened it). Throws std::runtime_error when it cannot connect.
QSqlDatabase threadDb();
// Closes the calling thread's connection, before the thread ends or when its
// node was lost (the next threadDb() tries the next node).
void releaseThreadDb();

// Creates the service's database and tables when missing; throws on failure.
void ensureSchema();

// A statement the database refused, with the server's error number.
struct DbError : std::runtime_error {
    DbError(const std::string &what, QString code) : std::runtime_error(what), code(std::move(code)) {}
    QString code;
    // A deadlock, a lock wait given up or a cluster's certification conflict:
    // the same transaction may well pass when run again.
    bool isConflict() const;
    // The node went away or stopped taking work: another node may.
    bool isNodeLost() const;
};

// The database kept refusing a transaction for conflicts: the request may be
// sent again (answered 503 with `what()`).
struct Busy : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Prepares, binds `values` in order and runs; throws DbError.
QSqlQuery run(const QSqlDatabase &db, const QString &statement, const QVariantList &values = {});

// Runs `work` in one transaction, again after a short random pause when the
// database aborts it for a conflict, at most `attempts` times; then throws Busy.
// Other errors roll back and pass through.
void inTransaction(QSqlDatabase &db, const std::function<void()> &work, int attempts = 6);

// Pull cursors are opaque to the offices, which keep them as times: the
// account's change number N is written as N seconds after 3000-01-01, beyond
// any real stamp; a real time is the cursor of an older version.
struct ChangeCursor {
    qint64 seq = 0;
    QString time; // an older version's cursor
};
std::optional<ChangeCursor> readCursor(const QString &text); // nothing: not a time
QString cursorText(qint64 seq);

// Inside a transaction that changes the account's rows: the account's next
// change number. Writers of one account commit in the order of their numbers
// (the counter row is theirs until commit, and a cluster lets only one of two
// such writers through), so a reader that saw number N has seen every change up to N.
qint64 nextChange(const QSqlDatabase &db, qint64 account);
// The account's last committed change number as the transaction sees it.
qint64 lastChange(const QSqlDatabase &db, qint64 account);

} // namespace syncd
