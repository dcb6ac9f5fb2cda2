#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <QString>
#include <QStringList>

namespace syncd {

// Where the service keeps its own database (accounts, devices, rows, documents).
struct DbSettings {
    QString host = QStringLiteral("127.0.0.1");
    int port = 3306;
    QString user = QStringLiteral("RumoUser");
    QString password;
    QString database = QStringLiteral("maktab_sync");
};

// Takes --db-host, --db-port, --db-user, --db-password-file and --db-name out
// of `args` (environment MAKTAB_SYNCD_DB_HOST/PORT/USER/PASSWORD/NAME first, so a
// password never needs the command line). False with `error` on a bad option.
bool takeDbOptions(QStringList &args, DbSettings &settings, QString *error);

// Fixes the settings every thread connects with; call once before serving.
void configure(const DbSettings &settings);
const DbSettings &settings();

// An open connection to the service's database for the calling thread
// (request handlers run on a pool of threads; a QtSql connection belongs to
// the thread that opened it). Throws std::runtime_error when it cannot connect.
QSqlDatabase threadDb();

// Creates the service's database and tables when missing; throws on failure.
void ensureSchema();

// Prepares, binds `values` in order and runs; throws std::runtime_error.
QSqlQuery run(const QSqlDatabase &db, const QString &statement, const QVariantList &values = {});

} // namespace syncd
