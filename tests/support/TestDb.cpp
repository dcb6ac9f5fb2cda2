/*
 * Helpers that read the test server's settings from the environment, open named QMYSQL connections
 * to it and create a uniquely named office database on each call, aborting the test program
 * through qFatal on any failure.
 */
#include "support/TestDb.h"

#include "db/SchemaRunner.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace maktab::test {

DbParams serverParams()
{
    const QByteArray port = qgetenv("MAKTAB_TEST_DB_PORT");
    if (port.isEmpty())
        qFatal("MAKTAB_TEST_DB_PORT is not set: run the tests through scripts/test.sh");
    DbParams p;
    p.host = QString::fromUtf8(qgetenv("MAKTAB_TEST_DB_HOST"));
    if (p.host.isEmpty())
        p.host = QStringLiteral("127.0.0.1");
    p.port = port.toInt();
    p.user = QString::fromUtf8(qgetenv("MAKTAB_TEST_DB_USER"));
    if (p.user.isEmpty())
        p.user = QStringLiteral("RumoUser");
    p.password = QString::fromUtf8(qgetenv("MAKTAB_TEST_DB_PASSWORD"));
    // No database selected: the parameters address the server as a whole until a caller fills this
    // in.
    p.database.clear();
    return p;
}

QSqlDatabase openConnection(const DbParams &params, const QString &connectionName)
{
    // A connection already registered under this name is closed and removed, so the name is free
    // to be registered again with the new parameters.
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
    db.setHostName(params.host);
    db.setPort(params.port);
    db.setUserName(params.user);
    db.setPassword(params.password);
    db.setDatabaseName(params.database);
    if (!db.open())
        qFatal("cannot connect to the test server: %s", qPrintable(db.lastError().text()));
    QSqlQuery(db).exec(QStringLiteral("SET NAMES utf8mb4"));
    return db;
}

QSqlDatabase createOfficeDb(const QString &connectionName, DbParams *paramsOut)
{
    static int counter = 0;
    DbParams p = serverParams();
    // Unique per call, e.g. t4312_2_52817 for the second database of process 4312.
    p.database = QStringLiteral("t%1_%2_%3")
                     .arg(QCoreApplication::applicationPid())
                     .arg(++counter)
                     .arg(QDateTime::currentMSecsSinceEpoch() % 100000);
    QString message;
    // Anything other than Created aborts the run with the message the schema step returned.
    if (db::createOfficeDatabase(p, &message) != db::CreateOutcome::Created)
        qFatal("base script failed: %s", qPrintable(message));
    if (paramsOut)
        *paramsOut = p;
    return openConnection(p, connectionName);
}

void mustExec(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        qFatal("statement failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(statement));
}

} // namespace maktab::test
