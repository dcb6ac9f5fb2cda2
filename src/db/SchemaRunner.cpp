/*
 * Loads the base creation script from the application's resources, splits each part into single
 * statements and runs them on a server connection, after creating and selecting the office
 * database. officeState judges whether a database is whole by checking for every table the
 * CreateTables part names and for a row in the table the last part fills last.
 * createOfficeDatabase opens its own connection, takes a server-wide named lock so only one
 * session runs the script, and reports Created, AlreadyExists or Failed.
 */
#include "db/SchemaRunner.h"

#include "core/DbConnectOptions.h"

#include <QAtomicInt>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped at file scope and called
// before each resource read.
static void initSchemaResource() { Q_INIT_RESOURCE(schema); }

namespace maktab::db {

QStringList baseScriptParts()
{
    return {QStringLiteral("CreateTables"), QStringLiteral("CreateTriggers"), QStringLiteral("CreateFunction"),
            QStringLiteral("CreateViews"), QStringLiteral("InsertData")};
}

QString baseScriptPart(const QString &name)
{
    initSchemaResource();
    QFile f(QStringLiteral(":/schema/") + name);
    // An unopenable part yields an empty string, which splitStatements turns into no statements.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QStringList splitStatements(const QString &script)
{
    // Matches a statement beginning CREATE [DEFINER=…] [OR REPLACE] TRIGGER/PROCEDURE/FUNCTION;
    // inside such a body a ';' does not end the statement, only a "$$" line does.
    static const QRegularExpression routineStart(
        QStringLiteral("^\\s*CREATE\\s+(DEFINER\\s*=\\s*\\S+\\s+)?(OR\\s+REPLACE\\s+)?(TRIGGER|PROCEDURE|FUNCTION)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    QString current;
    auto flush = [&] {
        QString s = current.trimmed();
        if (s.endsWith(QLatin1Char(';')))
            s.chop(1);
        s = s.trimmed();
        if (!s.isEmpty())
            out << s;
        current.clear();
    };
    const QStringList lines = script.split(QLatin1Char('\n'));
    // Taken by value so the '\r' of CRLF script lines can be chopped.
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        if (t == QLatin1String("$$")) {
            flush();
            continue;
        }
        // Blank and "--" lines before a statement starts are dropped; inside a statement they are
        // kept.
        if (current.trimmed().isEmpty() && (t.isEmpty() || t.startsWith(QLatin1String("--"))))
            continue;
        current += line + QLatin1Char('\n');
        // Example: "INSERT INTO a VALUES (1);" does not match routineStart and flushes at once as
        // "INSERT INTO a VALUES (1)", while "CREATE TRIGGER t …" keeps collecting past "SET x =
        // 1;" until "$$".
        if (!routineStart.match(current).hasMatch() && t.endsWith(QLatin1Char(';')))
            flush();
    }
    // Emits a last statement that ends without ';' or "$$".
    flush();
    return out;
}

QString restoreScratchName(const QString &office)
{
    return office + QStringLiteral("_restore");
}

bool isValidDatabaseName(const QString &name)
{
    // Only letters, digits, '_' and '$' pass, so a checked name can sit inside backquotes without
    // escaping; with the limit of 56, a 57-character name or one holding '-' fails.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_$]{1,%1}$").arg(kMaxOfficeNameLength));
    return re.match(name).hasMatch();
}

QString ScriptResult::describe() const
{
    if (ok)
        return {};
    // Produces, for example, "CreateViews, statement 3: <server message>" followed by the first
    // 300 characters of the statement.
    return QStringLiteral("%1, statement %2: %3\n%4").arg(part).arg(index).arg(error, statement.left(300));
}

ScriptResult runBaseScript(QSqlDatabase &db, const QString &databaseName)
{
    ScriptResult r;
    auto run = [&](const QString &part, int index, const QString &statement) {
        QSqlQuery q(db);
        if (q.exec(statement))
            return true;
        r.ok = false;
        r.part = part;
        r.index = index;
        r.statement = statement;
        r.error = q.lastError().text().trimmed();
        return false;
    };
    // The name is checked before being spliced into backquoted SQL below.
    if (!isValidDatabaseName(databaseName)) {
        r.ok = false;
        r.part = QStringLiteral("CreateTables");
        r.error = QStringLiteral("invalid database name '%1'").arg(databaseName);
        return r;
    }
    const QString quoted = QLatin1Char('`') + databaseName + QLatin1Char('`');
    // All three setup statements report as part CreateTables, index 0; making the new database
    // current lets unqualified script statements land in it.
    if (!run(QStringLiteral("CreateTables"), 0, QStringLiteral("SET NAMES utf8mb4"))
        || !run(QStringLiteral("CreateTables"), 0,
                QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 DEFAULT CHARACTER SET utf8mb4 "
                               "COLLATE utf8mb4_general_ci").arg(quoted))
        || !run(QStringLiteral("CreateTables"), 0, QStringLiteral("USE %1").arg(quoted)))
        return r;
    for (const QString &part : baseScriptParts()) {
        const QStringList statements = splitStatements(baseScriptPart(part));
        // i + 1 gives the 1-based index ScriptResult records.
        for (int i = 0; i < statements.size(); ++i)
            if (!run(part, i + 1, statements.at(i)))
                return r;
    }
    // Later statements on this connection run with the triggers in their normal state.
    QSqlQuery(db).exec(QStringLiteral("SET @disable_triggers = NULL"));
    return r;
}

bool databaseExists(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = ?"));
    q.addBindValue(name);
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

namespace {

// Tables the base script creates, in its order.
QStringList scriptTables()
{
    // MultilineOption lets ^ match at each line start, so every CREATE TABLE is found; names are
    // lowercased to compare with officeState's LOWER(TABLE_NAME).
    static const QRegularExpression re(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?`?(\\w+)`?"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QStringList out;
    auto it = re.globalMatch(baseScriptPart(QStringLiteral("CreateTables")));
    while (it.hasNext())
        out << it.next().captured(1).toLower();
    return out;
}

// The table filled by the script's very last statement: its row marks a finished run.
QString lastFilledTable()
{
    static const QRegularExpression re(QStringLiteral("INSERT\\s+INTO\\s+`?(\\w+)`?"), QRegularExpression::CaseInsensitiveOption);
    QString last;
    // Keeps only the last INSERT INTO target of the last part.
    auto it = re.globalMatch(baseScriptPart(baseScriptParts().constLast()));
    while (it.hasNext())
        last = it.next().captured(1);
    return last;
}

} // namespace

OfficeState officeState(const QSqlDatabase &db, const QString &name)
{
    if (!databaseExists(db, name))
        return OfficeState::Missing;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT LOWER(TABLE_NAME) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ?"));
    q.addBindValue(name);
    // A failed listing is reported as Incomplete rather than Missing.
    if (!q.exec())
        return OfficeState::Incomplete;
    QSet<QString> present;
    while (q.next())
        present.insert(q.value(0).toString());
    // An empty database is one the script never reached (a creator holds the lock meanwhile).
    if (present.isEmpty())
        return OfficeState::Missing;
    for (const QString &t : scriptTables())
        if (!present.contains(t))
            return OfficeState::Incomplete;
    const QString marker = lastFilledTable();
    if (marker.isEmpty() || !isValidDatabaseName(name))
        return OfficeState::Incomplete;
    // Both names come from the application itself (checked name, script text).
    QSqlQuery rows(db);
    // Zero rows in the marker table means the script stopped before its last insert.
    if (!rows.exec(QStringLiteral("SELECT COUNT(*) FROM `%1`.`%2`").arg(name, marker)) || !rows.next()
        || rows.value(0).toLongLong() == 0)
        return OfficeState::Incomplete;
    return OfficeState::Complete;
}

CreationLock::CreationLock(const QSqlDatabase &db, const QString &databaseName, int waitSeconds)
    : m_db(db)
    , m_name(QStringLiteral("maktab_create_") + databaseName.left(48))
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT GET_LOCK(?, ?)"));
    q.addBindValue(m_name);
    q.addBindValue(waitSeconds);
    // GET_LOCK yields 1 when taken, 0 on timeout and NULL on error; only 1 counts, so the
    // destructor releases only a lock this session holds.
    m_acquired = q.exec() && q.next() && q.value(0).toInt() == 1;
}

CreationLock::~CreationLock()
{
    if (!m_acquired)
        return;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT RELEASE_LOCK(?)"));
    q.addBindValue(m_name);
    q.exec();
}

CreateOutcome createOfficeDatabase(const DbParams &params, QString *message)
{
    static QAtomicInt counter;
    // Each call gets a distinct connection name, so concurrent calls do not collide in
    // QSqlDatabase's registry of named connections.
    const QString conn = QStringLiteral("maktab_create_%1").arg(counter.fetchAndAddRelaxed(1));
    CreateOutcome outcome = CreateOutcome::Failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), conn);
        DbParams server = params;
        // Cleared so the connection opens without selecting the office database, which may not
        // exist yet.
        server.database.clear();
        setOfficeParams(db, server);
        if (!db.open()) {
            if (message)
                *message = db.lastError().text().trimmed();
        } else if (CreationLock lock(db, params.database); !lock.acquired()) {
            if (message)
                *message = QStringLiteral("another program is creating database '%1'").arg(params.database);
        } else if (databaseExists(db, params.database)) {
            outcome = CreateOutcome::AlreadyExists;
            if (message)
                *message = QStringLiteral("database '%1' already exists").arg(params.database);
        } else {
            const ScriptResult r = runBaseScript(db, params.database);
            outcome = r.ok ? CreateOutcome::Created : CreateOutcome::Failed;
            if (message)
                *message = r.ok ? QStringLiteral("database '%1' created").arg(params.database) : r.describe();
        }
        db.close();
    }
    // Called outside the block so no QSqlDatabase handle for conn is still alive when the
    // connection is removed.
    QSqlDatabase::removeDatabase(conn);
    return outcome;
}

} // namespace maktab::db
