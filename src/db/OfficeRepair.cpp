/*
 * Brings an office database up to the shape its base script describes. repairOffice opens a
 * connection, takes a per-office named lock so it never runs alongside a restore, and calls
 * finishInterruptedRestore. That function settles any restore left in the journal, makes the
 * office current, then runs the repair steps in a fixed order and gathers their descriptions in a
 * RepairReport. baseObjects parses the base script's triggers, routines and views once, and the
 * create, replace and upgrade steps share that list. Each step that creates routines or triggers
 * saves the session sql_mode, switches to the server's, and sets the saved mode back afterwards.
 */
#include "db/OfficeRepair.h"

#include "db/SchemaRunner.h"
#include "db/ScopedConnection.h"

#include "core/DbError.h"
#include "core/Sql.h"

#include <QCryptographicHash>
#include <QHash>
#include <algorithm>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace maktab::db {

namespace {

// Doubles every backquote and then wraps the name, so a`b becomes `a``b`, which can go into the
// DROP and USE statements built here.
QString quoteId(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

// Lower-cases only the name, so the kind must already be upper-case. For example ("VIEW", "vCase")
// gives "VIEW vcase", which matches the server's spelling of the name whatever its case.
QString key(const QString &kind, const QString &name) { return kind + QLatin1Char(' ') + name.toLower(); }

// "kind name" of every trigger, routine and view of the current database.
QStringList presentObjects(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT 'TRIGGER', TRIGGER_NAME FROM information_schema.TRIGGERS "
                                               "WHERE TRIGGER_SCHEMA = DATABASE() "
                                               "UNION ALL SELECT ROUTINE_TYPE, ROUTINE_NAME FROM information_schema.ROUTINES "
                                               "WHERE ROUTINE_SCHEMA = DATABASE() "
                                               "UNION ALL SELECT 'VIEW', TABLE_NAME FROM information_schema.VIEWS "
                                               "WHERE TABLE_SCHEMA = DATABASE()"));
    // The kind is upper-cased so it compares with the upper-cased kinds of baseObjects.
    // ROUTINE_TYPE gives FUNCTION or PROCEDURE.
    while (q.next())
        out << q.value(0).toString().toUpper() + QLatin1Char(' ') + q.value(1).toString();
    return out;
}

// Routines and triggers keep the sql_mode they were created with: the server's own.
void useServerSqlMode(const QSqlDatabase &db)
{
    sql::execPlain(db, QStringLiteral("SET SESSION sql_mode = @@GLOBAL.sql_mode"));
}

// Runs the whole statement as one plain query. On failure it throws a DbError with the lower-cased
// kind, the name and the server's message, which stops the caller's loop at the first object that
// fails.
void create(const QSqlDatabase &db, const BaseObject &o)
{
    QSqlQuery q(db);
    if (!q.exec(o.statement))
        throw DbError(QStringLiteral("%1 %2: %3").arg(o.kind.toLower(), o.name, q.lastError().text().trimmed()));
}

bool tableExists(const QSqlDatabase &db, const QString &schema, const QString &table)
{
    // Takes the schema explicitly rather than using DATABASE(), so an office can be checked before
    // the connection switches to it.
    return sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
                                          "AND TABLE_NAME = ?"),
                       {schema, table})
               .toInt()
           > 0;
}

} // namespace

const QList<BaseObject> &baseObjects()
{
    // The lambda runs once, on the first call, and the same list is returned for the rest of the
    // program's life.
    static const QList<BaseObject> objects = [] {
        // Allows an optional OR REPLACE, ALGORITHM, DEFINER and SQL SECURITY clause before the
        // kind. It captures the kind and a name without backquotes; any statement that is not such
        // a CREATE is skipped.
        static const QRegularExpression head(
            QStringLiteral("^CREATE\\s+(?:OR\\s+REPLACE\\s+)?(?:ALGORITHM\\s*=\\s*\\w+\\s+)?(?:DEFINER\\s*=\\s*\\S+\\s+)?"
                           "(?:SQL\\s+SECURITY\\s+\\w+\\s+)?(TRIGGER|FUNCTION|PROCEDURE|VIEW)\\s+`?([A-Za-z0-9_$]+)`?"),
            QRegularExpression::CaseInsensitiveOption);
        // The objects are kept in three lists so the result runs routines, then triggers, then
        // views. Creating them in that order makes each routine exist before the objects that call
        // it.
        QList<BaseObject> routines, triggers, views;
        for (const QString &part : {QStringLiteral("CreateTriggers"), QStringLiteral("CreateFunction"),
                                    QStringLiteral("CreateViews")}) {
            for (const QString &s : splitStatements(baseScriptPart(part))) {
                const QRegularExpressionMatch m = head.match(s);
                if (!m.hasMatch())
                    continue;
                const BaseObject o{m.captured(1).toUpper(), m.captured(2), s};
                (o.kind == QLatin1String("TRIGGER") ? triggers : o.kind == QLatin1String("VIEW") ? views : routines) << o;
            }
        }
        // The order of this list is the order in which createMissingBaseObjects and
        // replaceWithBaseObjects create objects.
        return routines + triggers + views;
    }();
    return objects;
}

// Compares by key, so the names match whatever their case. Each object reported missing uses the
// kind and the name as the base script spells them.
QStringList missingBaseObjects(const QSqlDatabase &db)
{
    QSet<QString> present;
    for (const QString &p : presentObjects(db)) {
        // Splits at the first space: the kind never holds a space.
        const int sp = p.indexOf(QLatin1Char(' '));
        present.insert(key(p.left(sp), p.mid(sp + 1)));
    }
    QStringList missing;
    for (const BaseObject &o : baseObjects())
        if (!present.contains(key(o.kind, o.name)))
            missing << o.kind + QLatin1Char(' ') + o.name;
    return missing;
}

QStringList createMissingBaseObjects(const QSqlDatabase &db)
{
    const QStringList missing = missingBaseObjects(db);
    if (missing.isEmpty())
        return {};
    // The set is built from the same kind-and-name text as the missing list, so the membership
    // test matches exactly.
    const QSet<QString> wanted(missing.begin(), missing.end());
    const QString savedMode = sql::scalar(db, QStringLiteral("SELECT @@SESSION.sql_mode")).toString();
    useServerSqlMode(db);
    // Walks baseObjects rather than the missing list so that the creation order of routines,
    // triggers and views is kept.
    for (const BaseObject &o : baseObjects())
        if (wanted.contains(o.kind + QLatin1Char(' ') + o.name))
            create(db, o);
    sql::exec(db, QStringLiteral("SET SESSION sql_mode = ?"), {savedMode});
    return missing;
}

// Drops every trigger, routine and view in the database, including ones the base script does not
// have, then creates every base object anew.
void replaceWithBaseObjects(const QSqlDatabase &db)
{
    const QString savedMode = sql::scalar(db, QStringLiteral("SELECT @@SESSION.sql_mode")).toString();
    // Views first (they call routines), then triggers, then routines.
    QStringList present = presentObjects(db);
    // Views are ranked 0, triggers 1 and routines 2, so views and triggers go before the routines
    // they may call. Order within a rank does not matter.
    std::sort(present.begin(), present.end(), [](const QString &a, const QString &b) {
        auto rank = [](const QString &k) { return k.startsWith(QLatin1String("VIEW ")) ? 0 : k.startsWith(QLatin1String("TRIGGER ")) ? 1 : 2; };
        return rank(a) < rank(b);
    });
    for (const QString &p : present) {
        const int sp = p.indexOf(QLatin1Char(' '));
        // The kind is TRIGGER, VIEW, FUNCTION or PROCEDURE, each a valid word for DROP.
        sql::execPlain(db, QStringLiteral("DROP %1 IF EXISTS %2").arg(p.left(sp), quoteId(p.mid(sp + 1))));
    }
    useServerSqlMode(db);
    for (const BaseObject &o : baseObjects())
        create(db, o);
    sql::exec(db, QStringLiteral("SET SESSION sql_mode = ?"), {savedMode});
}

// Replaces an installed trigger only when the base script's version uses the null-safe <=> and the
// installed body lacks it. Triggers that are absent are left to createMissingBaseObjects. Returns
// the names of the triggers replaced.
QStringList upgradeStampTriggers(const QSqlDatabase &db)
{
    QHash<QString, QString> present;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT TRIGGER_NAME, ACTION_STATEMENT FROM information_schema.TRIGGERS "
                                               "WHERE TRIGGER_SCHEMA = DATABASE()"));
    while (q.next())
        present.insert(q.value(0).toString().toLower(), q.value(1).toString());
    QStringList upgraded;
    const QString savedMode = sql::scalar(db, QStringLiteral("SELECT @@SESSION.sql_mode")).toString();
    useServerSqlMode(db);
    for (const BaseObject &o : baseObjects()) {
        if (o.kind != QLatin1String("TRIGGER") || !o.statement.contains(QLatin1String("<=>")))
            continue;
        const auto it = present.constFind(o.name.toLower());
        if (it == present.constEnd() || it->contains(QLatin1String("<=>")))
            continue;
        sql::execPlain(db, QStringLiteral("DROP TRIGGER IF EXISTS ") + quoteId(o.name));
        create(db, o);
        upgraded << o.name;
    }
    sql::exec(db, QStringLiteral("SET SESSION sql_mode = ?"), {savedMode});
    return upgraded;
}

// Keeps af_Num unique per af_Anne among live cases through a generated column, af_live_num. It
// holds NULL for deleted or shared rows, and a unique key accepts many NULLs. Returns an empty
// text when there is no affaire table or both columns already exist.
QString addLiveNumberKey(const QSqlDatabase &db)
{
    auto hasColumn = [&](const char *column) {
        return sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                              "AND TABLE_NAME = 'affaire' AND COLUMN_NAME = ?"),
                           {QString::fromLatin1(column)})
                   .toInt()
               > 0;
    };
    if (!tableExists(db, sql::scalar(db, QStringLiteral("SELECT DATABASE()")).toString(), QStringLiteral("affaire")))
        return {};
    const bool shared = hasColumn("af_num_shared"), live = hasColumn("af_live_num");
    if (shared && live)
        return {};
    if (!shared)
        sql::execPlain(db, QStringLiteral("ALTER TABLE affaire ADD COLUMN `af_num_shared` tinyint(1) NOT NULL DEFAULT 0 AFTER `deleted`"));
    // When af_live_num exists without af_num_shared, the column and its key are dropped and
    // rebuilt so the new expression can read af_num_shared.
    if (live)
        sql::execPlain(db, QStringLiteral("ALTER TABLE affaire DROP KEY `affaire_live_num`, DROP COLUMN `af_live_num`"));
    // Live cases that already share a number: the lowest key keeps it, as a synchronisation settles it.
    const int groups = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM affaire WHERE deleted = 0 "
                                                      "GROUP BY af_Num, af_Anne HAVING COUNT(*) > 1) d"))
                           .toInt();
    if (groups > 0)
        sql::execPlain(db, QStringLiteral("UPDATE affaire a JOIN (SELECT af_Num, af_Anne, MIN(af_Id) AS keeper FROM affaire WHERE deleted = 0 "
                                          "GROUP BY af_Num, af_Anne HAVING COUNT(*) > 1) d ON a.af_Num = d.af_Num AND a.af_Anne = d.af_Anne "
                                          "SET a.af_num_shared = 1 WHERE a.deleted = 0 AND a.af_Id <> d.keeper"));
    // After the marking above, each (af_Num, af_Anne) pair has at most one live, unshared row, so
    // the unique key can be built in the same ALTER that adds the column.
    sql::execPlain(db, QStringLiteral("ALTER TABLE affaire ADD COLUMN `af_live_num` int(11) GENERATED ALWAYS AS "
                                      "(IF(`deleted` = 0 AND `af_num_shared` = 0, `af_Num`, NULL)) VIRTUAL AFTER `af_num_shared`, "
                                      "ADD UNIQUE KEY `affaire_live_num` (`af_live_num`, `af_Anne`)"));
    if (groups > 0)
        return QStringLiteral("live case numbers made unique; %1 numbers shared by live cases kept apart").arg(groups);
    return QStringLiteral("live case numbers made unique");
}

namespace {

bool indexExists(const QSqlDatabase &db, const QString &table, const QString &index)
{
    return sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                                          "AND TABLE_NAME = ? AND INDEX_NAME = ?"),
                       {table, index})
               .toInt()
           > 0;
}

// The head includes the closing backquote, so asking for `case` never matches CREATE TABLE
// `case_search`. Returns an empty text when the script has no such table.
QString baseTableStatement(const QString &table)
{
    const QString head = QStringLiteral("CREATE TABLE `%1`").arg(table);
    for (const QString &s : splitStatements(baseScriptPart(QStringLiteral("CreateTables"))))
        if (s.trimmed().startsWith(head))
            return s;
    return {};
}

} // namespace

// Creates each sync table from the base script only when it is absent, then adds the later
// push-mark column and makes the document blobs nullable. Returns what it did as one
// comma-separated text, which is empty when nothing changed or there is no affaire table.
QString prepareSyncTables(const QSqlDatabase &db)
{
    const QString office = sql::scalar(db, QStringLiteral("SELECT DATABASE()")).toString();
    if (!tableExists(db, office, QStringLiteral("affaire")))
        return {};
    QStringList done;
    if (!tableExists(db, office, QStringLiteral("sync_config"))) {
        sql::execPlain(db, baseTableStatement(QStringLiteral("sync_config")));
        // The configuration row is inserted only with a new table, so an existing row is never
        // duplicated or overwritten.
        sql::execPlain(db, QStringLiteral("INSERT INTO sync_config (id) VALUES (1)"));
        done << QStringLiteral("sync_config added");
    }
    if (!tableExists(db, office, QStringLiteral("sync_refused"))) {
        sql::execPlain(db, baseTableStatement(QStringLiteral("sync_refused")));
        done << QStringLiteral("sync_refused added");
    }
    if (!tableExists(db, office, QStringLiteral("sync_deletions"))) {
        sql::execPlain(db, baseTableStatement(QStringLiteral("sync_deletions")));
        done << QStringLiteral("sync_deletions added");
    }
    if (!tableExists(db, office, QStringLiteral("sync_versions"))) {
        sql::execPlain(db, baseTableStatement(QStringLiteral("sync_versions")));
        done << QStringLiteral("sync_versions added");
    }
    const bool hasMark = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                                         "AND TABLE_NAME = 'sync_config' AND COLUMN_NAME = 'local_push_mark'"))
                             .toInt()
                         > 0;
    if (!hasMark) {
        sql::execPlain(db, QStringLiteral("ALTER TABLE sync_config ADD COLUMN `local_push_mark` datetime DEFAULT '1970-01-01 00:00:00'"));
        done << QStringLiteral("sync_config.local_push_mark added");
    }
    // A row received from another installation comes before its document.
    for (const char *table : {"annexe", "report"}) {
        const bool notNull = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                                            "AND TABLE_NAME = ? AND COLUMN_NAME = 'Bfile' AND IS_NULLABLE = 'NO'"),
                                         {QString::fromLatin1(table)})
                                 .toInt()
                             > 0;
        if (notNull) {
            // Changes only the nullability and default of Bfile; its type stays longblob.
            sql::execPlain(db, QStringLiteral("ALTER TABLE `%1` MODIFY `Bfile` longblob DEFAULT NULL").arg(QLatin1String(table)));
            done << QStringLiteral("%1.Bfile may wait for its bytes").arg(QLatin1String(table));
        }
    }
    return done.join(QStringLiteral(", "));
}

QString caseSearchTable() { return QStringLiteral("case_search"); }

// Uses DELETE rather than TRUNCATE because in MySQL TRUNCATE commits on its own and would escape
// the transaction.
void rebuildCaseSearch(const QSqlDatabase &db)
{
    sql::execPlain(db, QStringLiteral("START TRANSACTION"));
    try {
        sql::execPlain(db, QStringLiteral("DELETE FROM case_search"));
        // s_img comes from the SearchImage routine, one of the base objects, so it must exist
        // before the search table is refilled.
        sql::execPlain(db, QStringLiteral("INSERT INTO case_search (s_dated, s_date, s_id, s_user, s_secret, s_arch, s_class, s_nature, s_text, s_img) "
                                          "SELECT s_dated, s_date, s_id, s_user, s_secret, s_arch, s_class, s_nature, s_text, SearchImage(s_text) "
                                          "FROM vcase_search"));
        sql::execPlain(db, QStringLiteral("COMMIT"));
    } catch (const DbError &) {
        sql::execPlain(db, QStringLiteral("ROLLBACK"));
        throw;
    }
}

// Adds two affaire indexes, makes sure case_search exists with its s_nature column, then refills
// it when asked to or when its row count differs from the number of live cases.
QString ensureCaseSearch(const QSqlDatabase &db, bool refill)
{
    const QString office = sql::scalar(db, QStringLiteral("SELECT DATABASE()")).toString();
    if (!tableExists(db, office, QStringLiteral("affaire")))
        return {};
    QStringList done;
    for (const auto &[name, column] : {std::pair{QStringLiteral("affaire_lieu"), QStringLiteral("Af_Lieu")},
                                       std::pair{QStringLiteral("affaire_plus1"), QStringLiteral("af_plus1")}}) {
        if (!indexExists(db, QStringLiteral("affaire"), name)) {
            sql::execPlain(db, QStringLiteral("ALTER TABLE affaire ADD KEY `%1` (`%2`)").arg(name, column));
            done << QStringLiteral("index ") + name + QStringLiteral(" added");
        }
    }
    const bool sectioned = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? "
                                                          "AND TABLE_NAME = 'case_search' AND COLUMN_NAME = 's_nature'"),
                                       {office})
                               .toInt()
                           > 0;
    // A table with no s_nature column is from an older layout. Dropping the objects that feed it
    // lets createMissingBaseObjects make them again to match the new table.
    if (tableExists(db, office, QStringLiteral("case_search")) && !sectioned) {
        // An office from before the lists' classes were kept: the table and the
        // view, routine and trigger that write it are made again.
        for (const char *drop : {"DROP TRIGGER IF EXISTS taffaire_search_upd", "DROP PROCEDURE IF EXISTS RefreshCaseSearch",
                                 "DROP VIEW IF EXISTS vcase_search", "DROP TABLE case_search"})
            sql::execPlain(db, QString::fromLatin1(drop));
        sql::execPlain(db, baseTableStatement(QStringLiteral("case_search")));
        createMissingBaseObjects(db);
        refill = true;
        done << QStringLiteral("search table made again with the lists' classes");
    } else if (!tableExists(db, office, QStringLiteral("case_search"))) {
        sql::execPlain(db, baseTableStatement(QStringLiteral("case_search")));
        done << QStringLiteral("search table created");
    }
    // Only the counts are compared. For example, 120 search rows against 121 live cases triggers a
    // refill, while equal counts with stale text do not.
    const bool whole = !refill && sql::scalar(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM case_search) = "
                                                      "(SELECT COUNT(*) FROM affaire WHERE deleted = 0)"))
                           .toInt()
                       == 1;
    if (!whole) {
        rebuildCaseSearch(db);
        done << QStringLiteral("search table refilled");
    }
    return done.join(QStringLiteral(", "));
}

QString docTextTable() { return QStringLiteral("doc_text"); }

// Each document text table is created empty when either one is missing; when both exist, only the
// full-text index on doc_terms is checked.
QString ensureDocText(const QSqlDatabase &db)
{
    const QString office = sql::scalar(db, QStringLiteral("SELECT DATABASE()")).toString();
    if (!tableExists(db, office, QStringLiteral("affaire")))
        return {};
    QStringList done;
    // Either table alone is of no use: both are made again, empty.
    const bool text = tableExists(db, office, docTextTable()), terms = tableExists(db, office, QStringLiteral("doc_terms"));
    if (!text || !terms) {
        for (const char *t : {"doc_text", "doc_terms"}) {
            sql::execPlain(db, QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(QLatin1String(t)));
            sql::execPlain(db, baseTableStatement(QLatin1String(t)));
        }
        done << QStringLiteral("document text tables created");
    } else if (!indexExists(db, QStringLiteral("doc_terms"), QStringLiteral("doc_terms_words"))) {
        sql::execPlain(db, QStringLiteral("ALTER TABLE doc_terms ADD FULLTEXT KEY `doc_terms_words` (`d_terms`)"));
        done << QStringLiteral("document text index made again");
    }
    return done.join(QStringLiteral(", "));
}

QString restoreJournalTable() { return QStringLiteral("restore_journal"); }

// The prefix has 15 characters and the MD5 in hex has 32, so the lock name is 47 characters long
// whatever the office's name.
QString restoreLockName(const QString &office)
{
    // Named locks are at most 64 characters; an office name may take 56.
    return QStringLiteral("maktab.restore.")
           + QString::fromLatin1(QCryptographicHash::hash(office.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString previousTablePrefix() { return QStringLiteral("__prev_"); }

// Gives one line per non-empty field, in a fixed order; the result is an empty text when nothing
// was done or found.
QString RepairReport::describe() const
{
    QStringList parts;
    if (!error.isEmpty())
        parts << QStringLiteral("the office could not be checked: ") + error;
    if (restoreUndone)
        parts << QStringLiteral("an interrupted restore was undone; the office holds its previous data");
    if (restoreFinished)
        parts << QStringLiteral("an interrupted restore was finished; the office holds the restored data");
    if (!recreated.isEmpty())
        parts << QStringLiteral("recreated: ") + recreated.join(QStringLiteral(", "));
    if (!stampTriggers.isEmpty())
        parts << QStringLiteral("change stamps made null-safe: ") + stampTriggers.join(QStringLiteral(", "));
    if (!liveNumberKey.isEmpty())
        parts << liveNumberKey;
    if (!caseSearch.isEmpty())
        parts << caseSearch;
    if (!syncTables.isEmpty())
        parts << syncTables;
    if (!docText.isEmpty())
        parts << docText;
    return parts.join(QLatin1Char('\n'));
}

// For each scratch database in the journal, this decides whether the restore's swap took place. It
// drops the scratch database only when it bears this office's own scratch name, and removes the
// journal row in every case. It then makes the office current and runs each repair step.
RepairReport finishInterruptedRestore(const QSqlDatabase &db, const QString &office)
{
    RepairReport r;
    if (!databaseExists(db, office))
        return r;
    // Qualified with the office's name because the USE comes only after the journal is read.
    const QString journal = quoteId(office) + QLatin1Char('.') + quoteId(restoreJournalTable());
    if (tableExists(db, office, restoreJournalTable())) {
        // All scratch names are read first, and only then are journal rows deleted from them.
        QStringList scratches;
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT scratch FROM ") + journal);
        while (q.next())
            scratches << q.value(0).toString();
        for (const QString &scratch : scratches) {
            // The swap is one RENAME: the office's previous tables in the
            // scratch database show it happened.
            const bool swapped =
                sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
                                               "AND LEFT(TABLE_NAME, ?) = ?"),
                            {scratch, previousTablePrefix().size(), previousTablePrefix()})
                    .toInt()
                > 0;
            (swapped ? r.restoreFinished : r.restoreUndone) = true;
            if (scratch == restoreScratchName(office))
                sql::execPlain(db, QStringLiteral("DROP DATABASE IF EXISTS ") + quoteId(scratch));
            sql::exec(db, QStringLiteral("DELETE FROM ") + journal + QStringLiteral(" WHERE scratch = ?"), {scratch});
        }
    }
    // The steps below find the office through DATABASE(), so it must be made current first.
    sql::execPlain(db, QStringLiteral("USE ") + quoteId(office));
    r.syncTables = prepareSyncTables(db);
    r.recreated = createMissingBaseObjects(db);
    r.stampTriggers = upgradeStampTriggers(db);
    r.liveNumberKey = addLiveNumberKey(db);
    // A restore stopped after its swap had not made the search table from its cases yet.
    r.caseSearch = ensureCaseSearch(db, r.restoreFinished);
    r.docText = ensureDocText(db);
    return r;
}

// Sets skipped when the office's database does not exist or the restore lock cannot be had within
// 5 seconds. GET_LOCK returns 1 only on success, and 0 or NULL both read as not 1. A DbError
// becomes the report's error text.
RepairReport repairOffice(const DbParams &params)
{
    RepairReport r;
    ScopedConnection c(params, QString());
    if (!c.isOpen()) {
        r.error = c.error();
        return r;
    }
    try {
        if (!databaseExists(c.db(), params.database)) {
            r.skipped = true;
            return r;
        }
        // A restore running now holds the lock: it finishes its own work. A
        // restore just killed may hold it until the server ends its statement.
        const QVariant got = sql::scalar(c.db(), QStringLiteral("SELECT GET_LOCK(?, 5)"), {restoreLockName(params.database)});
        if (got.toInt() != 1) {
            r.skipped = true;
            return r;
        }
        // Replaces the whole report, so the finishing step's fields are what the caller gets.
        r = finishInterruptedRestore(c.db(), params.database);
        sql::exec(c.db(), QStringLiteral("SELECT RELEASE_LOCK(?)"), {restoreLockName(params.database)});
    } catch (const DbError &e) {
        r.error = e.message();
    }
    return r;
}

} // namespace maktab::db
