// The office database as the creation script leaves it: initial rows, keys,
// change stamps, the latest-hearing summary, procedures, functions and views.
#include "core/Password.h"
#include "db/OfficeRepair.h"
#include "support/TestDb.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace maktab;

namespace {

// Runs one statement on db. With no values it is executed as plain text; otherwise it is prepared
// and each value is bound by position, in list order. On failure it returns false and writes the
// driver's message followed by the statement into error, which must point at a string. Success
// leaves error untouched.
bool execSql(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QString *error)
{
    QSqlQuery q(db);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        // A failed prepare keeps ok false, so the exec below is skipped and the error text comes
        // from the prepare.
        ok = q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    if (!ok)
        *error = q.lastError().text() + QStringLiteral("\n") + sql;
    return ok;
}

// First column of the first row; `error` is set when the statement fails or returns no row.
QVariant scalarOf(const QSqlDatabase &db, const QString &sql, QString *error, const QVariantList &values = {})
{
    QSqlQuery q(db);
    // HighPrecision keeps numeric values from being turned into doubles, so a DECIMAL keeps the
    // server's text, for example 1500.50 rather than 1500.5. The expected strings in the function
    // checks rely on this.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Unlike execSql, this always prepares, even with no values, so it can only read statements
    // the server accepts as prepared ones.
    bool ok = q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    ok = ok && q.exec();
    if (!ok) {
        *error = q.lastError().text() + QStringLiteral("\n") + sql;
        return {};
    }
    // A statement that succeeds but yields no row counts as an error. A row whose first column is
    // SQL NULL does not: it comes back as a null QVariant with error left empty.
    if (!q.next()) {
        *error = QStringLiteral("no row: ") + sql;
        return {};
    }
    return q.value(0);
}

// Turns a cell into the text the expected strings use. Dates and times get fixed numeric patterns,
// independent of locale and without the ISO "T"; everything else goes through QVariant::toString.
// A DATETIME of 30 June 2023 at 23:21 becomes 2023-06-30 23:21:00.
QString textOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v.toString();
    }
}

// Every row, columns joined by '|', NULL written as "NULL"; decimals as the server writes them.
QStringList rowsOf(const QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    // Same precision rule as in scalarOf, so amounts such as 0.00 or -5.00 keep their two
    // decimals.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql)) {
        *error = q.lastError().text() + QStringLiteral("\n") + sql;
        return {};
    }
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.isNull(i) ? QStringLiteral("NULL") : textOf(q.value(i)));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Reads a table's or view's column names, in declaration order, from the record of a query that
// returns no rows. The result of exec is not checked, so an unknown name gives an empty list and
// the caller's comparison is what fails.
QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    QStringList names;
    QSqlQuery q(db);
    // The name is put between backticks exactly as passed.
    q.exec(QStringLiteral("SELECT * FROM `%1` LIMIT 0").arg(table));
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    return names;
}

// A stamp far enough in the past that any stamp written by a trigger during the run differs from
// it. A row that still equals kOld was therefore not touched by a trigger.
const QString kOld = QStringLiteral("2000-01-01 00:00:00");
// Taken once from the client's local date when the program starts. Fixture cases of kYear count as
// this year's for the numbering functions; those of kYear - 1 do not.
const int kYear = QDate::currentDate().year();

} // namespace

// Runs sql on db and fails the current test with the error text if it does not succeed. Extra
// arguments become bound values; none means an unprepared run. QVERIFY2 returns from the enclosing
// function, so the macro only fits functions returning void.
#define EXEC(db, sql, ...)                                                                  \
    do {                                                                                    \
        QString err_;                                                                       \
        QVERIFY2(execSql((db), (sql), QVariantList{__VA_ARGS__}, &err_), qPrintable(err_)); \
    } while (false)

// Declares var in the enclosing scope, outside the do block, so it stays readable after the macro.
// The test fails unless a first row came back, and each use needs a name not yet used in that
// scope.
#define SCALAR(var, db, sql, ...)                                        \
    QVariant var;                                                        \
    do {                                                                 \
        QString err_;                                                    \
        var = scalarOf((db), (sql), &err_, QVariantList{__VA_ARGS__});   \
        QVERIFY2(err_.isEmpty(), qPrintable(err_));                      \
    } while (false)

// Like SCALAR, but collects every row as rowsOf formats it; an empty result is allowed.
#define ROWS(var, db, sql)                              \
    QStringList var;                                    \
    do {                                                \
        QString err_;                                   \
        var = rowsOf((db), (sql), &err_);               \
        QVERIFY2(err_.isEmpty(), qPrintable(err_));     \
    } while (false)

// Qt Test runs the private slots in declaration order. init and cleanup wrap each test function
// and, for data-driven ones, each data row, while initTestCase and cleanupTestCase run once around
// the whole set.
class TstSchema : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void newDatabaseAccounts();
    void newDatabaseRows();
    void newDatabaseSections();

    // Each *_data slot fills a table whose rows the slot of the same name runs one by one, with
    // init called before each row.
    void insertComputesKey_data();
    void insertComputesKey();
    void keyPlaceholders_data();
    void keyPlaceholders();
    void givenKeyIsKept_data();
    void givenKeyIsKept();
    void deadlineUuid();

    void changeStamp_data();
    void changeStamp();
    void disabledTriggersKeepGivenStamp();

    void latestHearing_data();
    void latestHearing();
    void addRetard();
    void addRecours();
    void caseNumbersOfANewYear();
    void missingObjectsMadeAtStart_data();
    void missingObjectsMadeAtStart();
    void stampTriggersMadeNullSafeAtStart();
    void liveNumberKeyAddedAtStart_data();
    void liveNumberKeyAddedAtStart();
    void syncVersionsAddedAtStart();

    void functions_data();
    void functions();
    void vaffaire_data();
    void vaffaire();
    void vaffaireRows();
    void vclients();
    void vreports();

    void arabicRoundTrip_data();
    void arabicRoundTrip();

private:
    // Fills the shared office m_fx once; it is called only from initTestCase.
    void buildFunctionFixture();
    void closeOffice();
    void dropDatabase(const QSqlDatabase &db, const QString &name);

    // Connection to the office of the current writing test function. It is invalid between
    // closeOffice and the next init that creates an office.
    QSqlDatabase m_db;
    // Connection settings of that office, including the database name; reused to open extra
    // connections to it and to drop it.
    DbParams m_params;
    QString m_dbFunction; // the test function m_db was created for
    // One read-only office shared by the function and view checks.
    QSqlDatabase m_fx;
    // Settings of the shared office, used to drop it at the end.
    DbParams m_fxParams;
};

// The shared office is built once here and never emptied again. The read-only checks depend on its
// rows staying exactly as buildFunctionFixture left them.
void TstSchema::initTestCase()
{
    m_fx = test::createOfficeDb(QStringLiteral("fixture"), &m_fxParams);
    buildFunctionFixture();
}

void TstSchema::cleanupTestCase()
{
    // The per-function office is dropped first, through its own connection, then the shared one.
    closeOffice();
    dropDatabase(m_fx, m_fxParams.database);
}

// Each test function gets a newly created office; its data rows share it,
// each starting from the office's empty tables and a connection whose
// @disable_triggers is unset.
void TstSchema::init()
{
    // Functions named here read only m_fx, so they neither get an office nor reset one. The names
    // must match the slot names exactly, since any other function falls through to the branches
    // below.
    static const QStringList readOnly{"functions", "vaffaire", "vaffaireRows", "vclients", "vreports"};
    const QString function = QLatin1String(QTest::currentTestFunction());
    if (readOnly.contains(function))
        return;
    // The first row of a new writing function replaces the previous office with a newly created
    // one. Later rows of the same function reuse it and are reset by the deletes below instead.
    if (function != m_dbFunction) {
        closeOffice();
        m_db = test::createOfficeDb(QStringLiteral("office"), &m_params);
        m_dbFunction = function;
        // A newly created office already holds exactly the creation script's rows, so nothing is
        // deleted.
        return;
    }
    // The tables a test may write rows into. user, bureau, nature and the sync tables are not
    // emptied, so rows that change them, such as the account updates in changeStamp, carry their
    // effect into later rows of the same function.
    const QStringList tables{"retard", "retard2", "affaire", "client", "court", "paiement", "report", "annexe",
                             "formular", "alert", "deadlines", "charge", "judicial_actions", "tsites", "session"};
    // The user variable belongs to the connection and would otherwise keep whatever value an
    // earlier row set. Clearing it first also means the deletes run with the triggers in their
    // default state.
    EXEC(m_db, "SET @disable_triggers = NULL");
    for (const QString &table : tables)
        EXEC(m_db, QStringLiteral("DELETE FROM `%1`").arg(table));
}

// Only changeStamp opens the "fresh" connection. Closing and removing it after every row lets the
// next row open it again under the same name. open is passed as false so the lookup does not
// reopen it.
void TstSchema::cleanup()
{
    if (QSqlDatabase::contains(QStringLiteral("fresh"))) {
        QSqlDatabase::database(QStringLiteral("fresh"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("fresh"));
    }
}

// Drops the current office if its connection is open, then releases the connection. m_db is
// replaced by an invalid handle before removeDatabase, so no live handle still refers to the named
// connection when it is removed. Clearing m_dbFunction makes the next writing function create a
// new office.
void TstSchema::closeOffice()
{
    if (m_db.isOpen())
        dropDatabase(m_db, m_params.database);
    m_dbFunction.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("office"));
}

void TstSchema::dropDatabase(const QSqlDatabase &db, const QString &name)
{
    // The result is ignored: a drop that does not succeed leaves the database in place without
    // failing any test.
    QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
}

// ---------------------------------------------------------------- new database

void TstSchema::newDatabaseAccounts()
{
    // IFNULL writes a NULL Us_DTD as the word NULL, so the first account's empty text and the
    // second account's NULL give different cells. photo and us_prs1 are only checked for being
    // NULL.
    ROWS(users, m_db,
         "SELECT Us_id, Us_Nom, Us_role, IFNULL(Us_DTD, 'NULL'), theme, us_Type, us_syc_path, us_syc, "
         "us_langue, photo IS NULL, us_prs1 IS NULL, deleted FROM `user` ORDER BY Us_id");
    QCOMPARE(users, QStringList({QStringLiteral("1|المحامي 1|0||0|0|D:GS_TARVEL|0|0|1|1|0"),
                                 QStringLiteral("2|المساعد|0|NULL|0|1||0|0|1|1|0")}));

    // The default password works and is stored as a hash, not as text.
    ROWS(hashes, m_db, "SELECT Us_pass FROM `user` ORDER BY Us_id");
    for (const QString &hash : hashes) {
        // The stored value must be an Argon2id hash string. Verifying the default password, and
        // one that differs in its last digit, shows the hash is checked against the input rather
        // than accepting any input.
        QVERIFY(hash.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(password::verify(hash, QStringLiteral("5183")));
        QVERIFY(!password::verify(hash, QStringLiteral("5184")));
    }
}

void TstSchema::newDatabaseRows()
{
    // The single office row; IFNULL again keeps NULL columns apart from empty ones.
    ROWS(office, m_db,
         "SELECT id, bureau_Nom, Version_db, Version, IFNULL(last_sync, 'NULL'), access_token, "
         "last_sync_doc_down, last_sync_down, last_sync_up, IFNULL(last_sync_doc_up, 'NULL') FROM bureau");
    QCOMPARE(office, QStringList{QStringLiteral("1|مكتب المحامي ...|1|1|NULL||2023-10-29 16:39:28|"
                                                "2023-06-30 23:21:00|2023-06-30 23:21:00|NULL")});

    // CONCAT_WS skips NULL arguments. An empty last column therefore means none of the six holds
    // text and at most one of them is an empty string.
    ROWS(sync, m_db,
         "SELECT id, max_devices, device_index, last_push_cursor, last_pull_cursor, last_sync_at, "
         "CONCAT_WS(',', base_url, token, owner_phone, device_id, last_sync_status, last_sync_error) "
         "FROM sync_config");
    QCOMPARE(sync, QStringList{QStringLiteral("1|50|0|1970-01-01 00:00:00|1970-01-01 00:00:00|1970-01-01 00:00:00|")});

    // One sum over every data table. Any row left by the creation script in any of them makes it
    // non-zero, though the failure does not say which table.
    SCALAR(others, m_db,
           "SELECT (SELECT COUNT(*) FROM affaire) + (SELECT COUNT(*) FROM client) + (SELECT COUNT(*) FROM court)"
           " + (SELECT COUNT(*) FROM retard) + (SELECT COUNT(*) FROM retard2) + (SELECT COUNT(*) FROM paiement)"
           " + (SELECT COUNT(*) FROM report) + (SELECT COUNT(*) FROM annexe) + (SELECT COUNT(*) FROM formular)"
           " + (SELECT COUNT(*) FROM alert) + (SELECT COUNT(*) FROM deadlines) + (SELECT COUNT(*) FROM charge)"
           " + (SELECT COUNT(*) FROM judicial_actions) + (SELECT COUNT(*) FROM tsites)"
           " + (SELECT COUNT(*) FROM session) + (SELECT COUNT(*) FROM sync_deletions)");
    QCOMPARE(others.toInt(), 0);
}

// Sections grouped by Na_Class. For each class it reads the id range, the sum of the seven flags,
// and the names at the lowest and highest ids, fetched by correlated subqueries on MIN and MAX.
void TstSchema::newDatabaseSections()
{
    // Each class's range of ids, and its first and last names.
    ROWS(classes, m_db,
         "SELECT Na_Class, MIN(Na_id), MAX(Na_id), SUM(Na_1 + Na_2 + Na_3 + Na_4 + Na_5 + Na_6 + Na_7),"
         " (SELECT Na_Nom FROM nature f WHERE f.Na_id = MIN(n.Na_id)),"
         " (SELECT Na_Nom FROM nature l WHERE l.Na_id = MAX(n.Na_id))"
         " FROM nature n GROUP BY Na_Class ORDER BY Na_Class");
    // The eight ranges run without gaps from 1 to 60, and every flag sum is 0.
    QCOMPARE(classes, QStringList({
                          QStringLiteral("1|1|15|0|قسم قضاء الأسرة|الغرفة الاستئنافية"),
                          QStringLiteral("2|16|29|0|غرفة الأحوال الشخصية والميراث|غرفة التنفيذ الزجري"),
                          QStringLiteral("3|30|37|0|غرفة القضايا التجارية|غرفة صعوبات المقاولة"),
                          QStringLiteral("4|38|42|0|غرفة الاستئنافات التجارية|غرفة صعوبات المقاولة"),
                          QStringLiteral("5|43|48|0|قسم الإلغاء بسبب تجاوز السلطة|قسم التعويضات الإدارية"),
                          QStringLiteral("6|49|51|0|غرفة الاستئناف الإداري|غرفة المنازعات الضريبية"),
                          QStringLiteral("7|52|56|0|الغرفة المدنية|الغرفة الجنائية"),
                          QStringLiteral("8|57|60|0|غرفة التحقيق العسكري|غرفة الاستئناف العسكرية"),
                      }));
    SCALAR(rows, m_db, "SELECT COUNT(*) FROM nature");
    QCOMPARE(rows.toInt(), 60);

    // The next automatic id follows the seeded rows, so the first added section gets 61 rather
    // than reusing a seeded id. LAST_INSERT_ID is read on the same connection because the server
    // keeps it per session.
    EXEC(m_db, "INSERT INTO nature (Na_Nom) VALUES ('قسم جديد')");
    SCALAR(next, m_db, "SELECT LAST_INSERT_ID()");
    QCOMPARE(next.toInt(), 61);
}

// ---------------------------------------------------------------- keys

void TstSchema::insertComputesKey_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("values"); // one row; inserted twice in one statement

    // Deleted: two live cases may not share a number, deleted ones may.
    QTest::newRow("affaire") << "affaire" << "af_Id"
                             << "(af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier,"
                                " af_Contre, af_Anne, Af_Nature, deleted) VALUES (1, 0, 'مدعي', 5, 'دين', '2024-01-02', 'خصم', 2024, 3, 1)";
    // Client names are not unique: the same name inserted twice still gives two rows with distinct
    // keys.
    QTest::newRow("client, same name twice") << "client" << "Cl_Id" << "(Cl_Nom, Cl_Prenom) VALUES ('أحمد', '')";
    QTest::newRow("court") << "court" << "Co_id"
                           << "(Co_Nom, co_class, Co_wilaya, Co_Tell, Co_fax, Co_Email) VALUES ('محكمة', 0, '', '', '', '')";
    QTest::newRow("paiement") << "paiement" << "Pai_id"
                              << "(Pai_Client, Pai_Date, Pai_Prix, Pai_Affaire) VALUES (5, '2024-01-02', 100, 7)";
    QTest::newRow("report") << "report" << "an_id" << "(an_aff, an_nom, an_bath, Bfile) VALUES (7, 'مذكرة', '', 'x')";
    QTest::newRow("annexe") << "annexe" << "an_id"
                            << "(an_aff, an_nom, an_bath, Bfile, Ext) VALUES (7, 'صورة', '', 'x', '.pdf')";
    QTest::newRow("formular") << "formular" << "fo_id" << "(fo_nom, fo_path) VALUES ('نموذج', '')";
    // Only four text columns are given, so the insert passing shows that the remaining alert
    // columns accept being left out.
    QTest::newRow("alert, only the four texts") << "alert" << "id"
                                                << "(topic, dt_appointment, client, Subject) VALUES ('موعد', '2024-01-02', 'زبون', 'جلسة')";
    QTest::newRow("charge") << "charge" << "Fac_id" << "(Fac_num, Fac_Date) VALUES ('1', '2024-01-02')";
    QTest::newRow("deadlines") << "deadlines" << "id" << "(case_title, deadline_date) VALUES ('قضية', '2024-02-02')";
    QTest::newRow("judicial_actions") << "judicial_actions" << "id" << "(Huissier, date_request) VALUES ('مفوض', '2024-01-02')";
    QTest::newRow("tsites") << "tsites" << "siteid" << "(Sitenom, Siteadd, siteuser) VALUES ('موقع', 'http://x', 1)";
    QTest::newRow("session") << "session" << "Se_Id" << "(Se_Date, Se_Cause, Se_Affaire) VALUES ('2024-01-02', 'تأجيل', 7)";
}

void TstSchema::insertComputesKey()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, values);

    // Two identical rows in one statement: same content, same instant.
    const int pos = values.indexOf(QStringLiteral("VALUES ")) + 7;
    // Everything after "VALUES " is the single row, so the statement repeats it. For the formular
    // row it becomes INSERT INTO `formular` (fo_nom, fo_path) VALUES ('نموذج', ''), ('نموذج', '').
    const QString row = values.mid(pos);
    EXEC(m_db, QStringLiteral("INSERT INTO `%1` %2, %3").arg(table, values, row));

    // CAST to CHAR gives numeric and text keys the same string form for the pattern check.
    ROWS(keys, m_db, QStringLiteral("SELECT CAST(`%1` AS CHAR) FROM `%2`").arg(key, table));
    QCOMPARE(keys.size(), 2);
    // Both rows carry the same content and are inserted in one statement. Distinct keys show the
    // key does not come from the row's content or the insert time alone.
    QVERIFY2(keys.at(0) != keys.at(1), qPrintable(keys.join(QLatin1Char(' '))));
    // One to nineteen digits, with no sign and no leading zero: a positive integer written the
    // usual way.
    static const QRegularExpression positive(QStringLiteral("^[1-9][0-9]{0,18}$"));
    for (const QString &k : keys) {
        QVERIFY2(positive.match(k).hasMatch(), qPrintable(k));
        // Nineteen digits can exceed the largest signed 64-bit value, 9223372036854775807, so the
        // upper bound is checked separately. For example, 9999999999999999999 passes the pattern
        // but fails here.
        QVERIFY(k.toULongLong() <= 9223372036854775807ULL);
    }
}

// Each row inserts a key value that stands for "no key" and expects it replaced by a positive one.
// Numeric keys use -1, 0 and NULL; the text key of alert also uses the empty string, quoted as
// text.
void TstSchema::keyPlaceholders_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("select");

    const QString aff = QStringLiteral(
        "INSERT INTO affaire (af_Id, af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier,"
        " af_Contre, af_Anne, Af_Nature) VALUES (%1, 1, 0, '', 5, '', '2024-01-02', '', 2024, 3)");
    const QString affKey = QStringLiteral("SELECT CAST(af_Id AS CHAR) FROM affaire");
    QTest::newRow("affaire -1") << aff.arg(QStringLiteral("-1")) << affKey;
    QTest::newRow("affaire 0") << aff.arg(QStringLiteral("0")) << affKey;
    QTest::newRow("affaire NULL") << aff.arg(QStringLiteral("NULL")) << affKey;

    const QString alert = QStringLiteral("INSERT INTO alert (id, topic) VALUES (%1, 'موعد')");
    const QString alertKey = QStringLiteral("SELECT id FROM alert");
    QTest::newRow("alert '-1'") << alert.arg(QStringLiteral("'-1'")) << alertKey;
    QTest::newRow("alert '0'") << alert.arg(QStringLiteral("'0'")) << alertKey;
    QTest::newRow("alert ''") << alert.arg(QStringLiteral("''")) << alertKey;
    QTest::newRow("alert NULL") << alert.arg(QStringLiteral("NULL")) << alertKey;

    QTest::newRow("charge NULL") << "INSERT INTO charge (Fac_id, Fac_num, Fac_Date) VALUES (NULL, '1', '2024-01-02')"
                                 << "SELECT CAST(Fac_id AS CHAR) FROM charge";
    QTest::newRow("deadlines 0") << "INSERT INTO deadlines (id, uuid, case_title) VALUES (0, '', '')"
                                 << "SELECT CAST(id AS CHAR) FROM deadlines";
}

// The table was emptied by init, so the single row read back is the one just inserted.
void TstSchema::keyPlaceholders()
{
    QFETCH(QString, insert);
    QFETCH(QString, select);
    EXEC(m_db, insert);
    SCALAR(key, m_db, select);
    static const QRegularExpression positive(QStringLiteral("^[1-9][0-9]{0,18}$"));
    QVERIFY2(positive.match(key.toString()).hasMatch(), qPrintable(key.toString()));
}

// Rows where a given key must survive the insert, whether the triggers are disabled or not, and
// rows where a missing key is left as stored while the triggers are off.
void TstSchema::givenKeyIsKept_data()
{
    QTest::addColumn<QString>("variable"); // value of @disable_triggers; empty: never set
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("expected");

    const QString aff = QStringLiteral(
        "INSERT INTO affaire (%1 af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier,"
        " af_Contre, af_Anne, Af_Nature) VALUES (%2 1, 0, '', 5, '', '2024-01-02', '', 2024, 3)");
    const QString affKey = QStringLiteral("SELECT CAST(af_Id AS CHAR) FROM affaire");
    QTest::newRow("case, triggers off") << "1" << aff.arg(QStringLiteral("af_Id,"), QStringLiteral("987654321,"))
                                        << affKey << "987654321";
    // With the triggers off and no key given, no key is computed and the stored key reads -1.
    QTest::newRow("case without key, triggers off") << "1" << aff.arg(QString(), QString()) << affKey << "-1";
    // Rows pulled by the synchronisation arrive with their keys and the triggers on.
    QTest::newRow("case, triggers on") << "" << aff.arg(QStringLiteral("af_Id,"), QStringLiteral("987654321,"))
                                       << affKey << "987654321";
    QTest::newRow("appointment, triggers off") << "1" << "INSERT INTO alert (id, topic) VALUES ('A-17', '')"
                                               << "SELECT id FROM alert" << "A-17";
    QTest::newRow("site without key, triggers off") << "1" << "INSERT INTO tsites (Sitenom, Siteadd, siteuser) VALUES ('', '', 1)"
                                                    << "SELECT siteid FROM tsites" << "-1";
    // 0 counts as triggers on, yet the given key 42 is still kept.
    QTest::newRow("expense, triggers on") << "0" << "INSERT INTO charge (Fac_id, Fac_num, Fac_Date) VALUES (42, '1', '2024-01-02')"
                                          << "SELECT CAST(Fac_id AS CHAR) FROM charge" << "42";
}

void TstSchema::givenKeyIsKept()
{
    QFETCH(QString, variable);
    QFETCH(QString, insert);
    QFETCH(QString, select);
    QFETCH(QString, expected);
    // The value is spliced into SET as written, so "1" and "0" are numbers. An empty cell skips
    // the SET and leaves the variable NULL, as init set it.
    if (!variable.isEmpty())
        EXEC(m_db, QStringLiteral("SET @disable_triggers = %1").arg(variable));
    EXEC(m_db, insert);
    SCALAR(key, m_db, select);
    QCOMPARE(key.toString(), expected);
}

// The placeholders 0 and 'placeholder' are both replaced: the new id is not 5, and the uuid has
// the lowercase hexadecimal 8-4-4-4-12 form. A row arriving with id 5 and a uuid keeps both
// unchanged.
void TstSchema::deadlineUuid()
{
    // The dialog sends placeholders: id and uuid are both replaced.
    EXEC(m_db, "INSERT INTO deadlines (id, uuid, case_title) VALUES (0, 'placeholder', 'a')");
    // A synchronised row keeps its identity.
    EXEC(m_db, "INSERT INTO deadlines (id, uuid, case_title) VALUES (5, '6f1c2a9e-0000-4000-8000-000000000001', 'b')");
    ROWS(rows, m_db, "SELECT case_title, uuid, id = 5 FROM deadlines ORDER BY case_title");
    QCOMPARE(rows.size(), 2);
    // Matches the whole formatted row: title a, a generated lowercase uuid, and 0 for id = 5.
    static const QRegularExpression uuid(QStringLiteral("^a\\|[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\|0$"));
    QVERIFY2(uuid.match(rows.at(0)).hasMatch(), qPrintable(rows.at(0)));
    QCOMPARE(rows.at(1), QStringLiteral("b|6f1c2a9e-0000-4000-8000-000000000001|1"));
}

// ---------------------------------------------------------------- change stamps

void TstSchema::changeStamp_data()
{
    QTest::addColumn<QString>("insert");   // one row, made with the triggers off
    QTest::addColumn<QString>("variable"); // @disable_triggers on a new connection; empty: never set
    QTest::addColumn<QString>("update");
    // True when the update must move updated_at away from kOld.
    QTest::addColumn<bool>("stamped");

    const QString client = QStringLiteral("INSERT INTO client (Cl_Id, Cl_Nom, Cl_Prenom) VALUES (1, 'سعيد', '')");
    const QString rename = QStringLiteral("UPDATE client SET Cl_Nom = 'سعيد بن علي'");
    // For client, an unset @disable_triggers leaves the stamp alone. Of the values set, 0 and 2
    // both stamp and only 1 suppresses the stamp.
    QTest::newRow("client, never set") << client << "" << rename << false;
    QTest::newRow("client, 0") << client << "0" << rename << true;
    QTest::newRow("client, 2") << client << "2" << rename << true;
    QTest::newRow("client, 1") << client << "1" << rename << false;
    // Setting a column to the value it already has does not stamp a client.
    QTest::newRow("client, same value") << client << "0" << "UPDATE client SET Cl_Nom = 'سعيد'" << false;
    // A change from NULL to a value stamps, so the comparison must be null-safe.
    QTest::newRow("client, tell from null") << client << "0" << "UPDATE client SET Cl_tell = '0600'" << true;
    QTest::newRow("client, soft delete") << client << "0" << "UPDATE client SET deleted = 1" << true;

    const QString expense = QStringLiteral("INSERT INTO charge (Fac_id, Fac_num, Fac_Date) VALUES (1, '1', '2024-01-02')");
    // charge, deadlines and judicial_actions stamp even when the variable was never set. charge
    // also stamps an update that changes nothing, unlike client.
    QTest::newRow("charge, never set") << expense << "" << "UPDATE charge SET Fac_num = '2'" << true;
    QTest::newRow("charge, 0") << expense << "0" << "UPDATE charge SET Fac_num = '2'" << true;
    QTest::newRow("charge, 1") << expense << "1" << "UPDATE charge SET Fac_num = '2'" << false;
    QTest::newRow("charge, nothing changed") << expense << "" << "UPDATE charge SET Fac_num = '1'" << true;
    QTest::newRow("deadlines, never set")
        << "INSERT INTO deadlines (id, uuid, case_title) VALUES (1, 'u', 't')" << ""
        << "UPDATE deadlines SET note = 'n'" << true;
    QTest::newRow("judicial_actions, never set")
        << "INSERT INTO judicial_actions (id, Huissier, date_request) VALUES (1, 'h', '2024-01-02')" << ""
        << "UPDATE judicial_actions SET numero = '3'" << true;

    const QString aCase = QStringLiteral(
        "INSERT INTO affaire (af_Id, af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier,"
        " af_Contre, af_Anne, Af_Nature, af_Prix) VALUES (1, 1, 0, '', 5, '', '2024-01-02', '', 2024, 3, 100)");
    QTest::newRow("case, verdict from null") << aCase << "0" << "UPDATE affaire SET VERDICT = 'حكم'" << true;
    QTest::newRow("case, witnesses from null") << aCase << "0" << "UPDATE affaire SET af_Temoins = 'شاهد'" << true;
    QTest::newRow("case, court number from null") << aCase << "0" << "UPDATE affaire SET af_NumCourt = '24/001'" << true;
    // NULL to NULL is no change and leaves the stamp, while a value changed to NULL stamps.
    QTest::newRow("case, verdict null to null") << aCase << "0" << "UPDATE affaire SET VERDICT = NULL" << false;
    // Builds a case that already has a verdict by editing the insert text. "af_Prix)" becomes
    // "af_Prix, VERDICT)" and the closing "100)", the only place it occurs, becomes "100, 'حكم')".
    QTest::newRow("case, verdict to null")
        << QString(aCase).replace(QStringLiteral("af_Prix)"), QStringLiteral("af_Prix, VERDICT)"))
                         .replace(QStringLiteral("100)"), QStringLiteral("100, 'حكم')"))
        << "0" << "UPDATE affaire SET VERDICT = NULL" << true;
    QTest::newRow("case, verdict changed")
        << QString(aCase).replace(QStringLiteral("af_Prix)"), QStringLiteral("af_Prix, VERDICT)"))
                         .replace(QStringLiteral("100)"), QStringLiteral("100, 'حكم')"))
        << "0" << "UPDATE affaire SET VERDICT = 'نقض'" << true;
    QTest::newRow("case, fee") << aCase << "0" << "UPDATE affaire SET af_Prix = 150" << true;
    QTest::newRow("case, state") << aCase << "0" << "UPDATE affaire SET af_Arch = 3" << true;
    // On affaire an unset variable, unlike 0, does not stamp even a watched column.
    QTest::newRow("case, fee, never set") << aCase << "" << "UPDATE affaire SET af_Prix = 150" << false;

    QTest::newRow("payment, amount")
        << "INSERT INTO paiement (Pai_id, Pai_Client, Pai_Date, Pai_Prix, Pai_Affaire) VALUES (1, 5, '2024-01-02', 10, 1)"
        << "0" << "UPDATE paiement SET Pai_Prix = 20" << true;
    // Each table stamps only for some of its columns. Rows marked "not watched" change a column
    // outside that set and must leave the stamp.
    QTest::newRow("payment, client not watched")
        << "INSERT INTO paiement (Pai_id, Pai_Client, Pai_Date, Pai_Prix, Pai_Affaire) VALUES (1, 5, '2024-01-02', 10, 1)"
        << "0" << "UPDATE paiement SET Pai_Client = 6" << false;
    QTest::newRow("hearing, cause")
        << "INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne) VALUES (1, 1, '2024-01-02', 'a', 2024)"
        << "0" << "UPDATE retard SET Re_Cause = 'b'" << true;
    QTest::newRow("hearing, case key not watched")
        << "INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne, id_af) VALUES (1, 1, '2024-01-02', 'a', 2024, 1)"
        << "0" << "UPDATE retard SET id_af = 2" << false;
    QTest::newRow("report, file")
        << "INSERT INTO report (an_id, an_aff, an_nom, an_bath, Bfile) VALUES (1, 1, 'n', '', 'x')"
        << "0" << "UPDATE report SET Bfile = 'y'" << true;
    QTest::newRow("report, extension not watched")
        << "INSERT INTO report (an_id, an_aff, an_nom, an_bath, Bfile) VALUES (1, 1, 'n', '', 'x')"
        << "0" << "UPDATE report SET Ext = '.odt'" << false;
    QTest::newRow("annexe, extension")
        << "INSERT INTO annexe (an_id, an_aff, an_nom, an_bath, Bfile, Ext) VALUES (1, 1, 'n', '', 'x', '.pdf')"
        << "0" << "UPDATE annexe SET Ext = '.png'" << true;
    QTest::newRow("formular, type")
        << "INSERT INTO formular (fo_id, fo_nom, fo_path) VALUES (1, 'n', '')" << "0"
        << "UPDATE formular SET fo_type = 2" << true;
    QTest::newRow("alert, subject")
        << "INSERT INTO alert (id, Subject) VALUES ('1', 's')" << "0" << "UPDATE alert SET Subject = 't'" << true;
    QTest::newRow("alert, urgency not watched")
        << "INSERT INTO alert (id, Subject) VALUES ('1', 's')" << "0" << "UPDATE alert SET is_urgent = 1" << false;
    QTest::newRow("court, name")
        << "INSERT INTO court (Co_id, Co_Nom, co_class, Co_wilaya, Co_Tell, Co_fax, Co_Email) VALUES (1, 'a', 0, '', '', '', '')"
        << "0" << "UPDATE court SET Co_Nom = 'b'" << true;
    // An empty insert uses the seeded account 1. theme + 1 changes the value whatever an earlier
    // row left there.
    QTest::newRow("account, skin") << "" << "0" << "UPDATE `user` SET theme = theme + 1 WHERE Us_id = 1" << true;
    QTest::newRow("account, photo not watched") << "" << "0" << "UPDATE `user` SET photo = CONCAT(IFNULL(photo, ''), 'p') WHERE Us_id = 1" << false;
    QTest::newRow("site, address")
        << "INSERT INTO tsites (siteid, Sitenom, Siteadd, siteuser) VALUES ('1', 'a', 'b', 1)" << "0"
        << "UPDATE tsites SET Siteadd = 'c'" << true;
    QTest::newRow("session, cause")
        << "INSERT INTO session (Se_Id, Se_Date, Se_Cause, Se_Affaire) VALUES ('1', '2024-01-02', 'a', 1)" << "0"
        << "UPDATE session SET Se_Cause = 'b'" << true;
}

void TstSchema::changeStamp()
{
    QFETCH(QString, insert);
    QFETCH(QString, variable);
    QFETCH(QString, update);
    QFETCH(bool, stamped);

    // The table name is taken from the update, with an optional backtick stripped: UPDATE `user`
    // SET … gives user.
    const QString table = QRegularExpression(QStringLiteral("^UPDATE `?(\\w+)")).match(update).captured(1);
    // The insert and the backdating run with the triggers off, so neither writes a stamp of its
    // own. Every row of the table is backdated, both seeded accounts included.
    EXEC(m_db, "SET @disable_triggers = 1");
    if (!insert.isEmpty())
        EXEC(m_db, insert);
    EXEC(m_db, QStringLiteral("UPDATE `%1` SET updated_at = '%2'").arg(table, kOld));

    // A new connection starts with @disable_triggers unset, which m_db can no longer offer after
    // the SET above. The never-set rows rely on this.
    QSqlDatabase fresh = test::openConnection(m_params, QStringLiteral("fresh"));
    if (!variable.isEmpty())
        EXEC(fresh, QStringLiteral("SET @disable_triggers = %1").arg(variable));
    EXEC(fresh, update);
    // MIN over the comparison is 1 only when every selected row still holds kOld. For user, only
    // account 1, the one updated, is looked at.
    SCALAR(kept, fresh,
           QStringLiteral("SELECT MIN(updated_at = '%1') FROM `%2` %3")
               .arg(kOld, table, table == QLatin1String("user") ? QStringLiteral("WHERE Us_id = 1") : QString()));
    QCOMPARE(!kept.toBool(), stamped);
}

// The case is inserted with the variable NULL, as init left it, so its key and stamp come from the
// triggers. With the variable at 1, an explicitly set stamp is stored as given.
void TstSchema::disabledTriggersKeepGivenStamp()
{
    EXEC(m_db,
         "INSERT INTO affaire (af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier,"
         " af_Contre, af_Anne, Af_Nature) VALUES (1, 0, '', 5, '', '2024-01-02', '', 2024, 3)");
    EXEC(m_db, "SET @disable_triggers = 1");
    EXEC(m_db, "UPDATE affaire SET af_Arch = 3, updated_at = '2021-05-06 07:08:09'");
    SCALAR(stamp, m_db, "SELECT CAST(updated_at AS CHAR) FROM affaire");
    QCOMPARE(stamp.toString(), QStringLiteral("2021-05-06 07:08:09"));

    // Back to 0: the same kind of change is stamped again.
    EXEC(m_db, "SET @disable_triggers = 0");
    EXEC(m_db, "UPDATE affaire SET af_Arch = 4");
    // The stamp must lie within the last minute by the server's clock.
    SCALAR(now, m_db, "SELECT updated_at >= NOW() - INTERVAL 1 MINUTE FROM affaire");
    QVERIFY(now.toBool());
}

// ---------------------------------------------------------------- latest hearing (retard2)

void TstSchema::latestHearing_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected"); // retard2 row of case 7/2024: date|cause|count; empty: no row

    // Case 7/2024 exists (key 700); so does a deleted case 8/2024 (key 800).
    auto hearing = [](int id, const char *date, const char *cause, int num = 7) {
        // Builds an insert of one hearing of case num in 2024. Re_id is given so later steps can
        // mark, restore or delete it by key.
        return QStringLiteral("INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne)"
                              " VALUES (%1, %2, '%3', '%4', 2024)")
            .arg(id)
            .arg(num)
            .arg(QLatin1String(date), QString::fromUtf8(cause));
    };
    // Step helpers; each targets one hearing by its Re_id.
    auto softDelete = [](int id) { return QStringLiteral("UPDATE retard SET deleted = 1 WHERE Re_id = %1").arg(id); };
    auto restore = [](int id) { return QStringLiteral("UPDATE retard SET deleted = 0 WHERE Re_id = %1").arg(id); };
    auto remove = [](int id) { return QStringLiteral("DELETE FROM retard WHERE Re_id = %1").arg(id); };
    const QString first = hearing(1, "2024-03-01", "خبرة");
    const QString second = hearing(2, "2024-03-10", "مداولة");

    // Expected cells are the date, the cause and the count of live hearings of the case.
    QTest::newRow("first hearing") << QStringList{first} << "2024-03-01|خبرة|1";
    QTest::newRow("two hearings") << QStringList{first, second} << "2024-03-10|مداولة|2";
    // With two hearings on one date, the summary takes the cause of the one with the higher Re_id,
    // inserted second, and counts both.
    QTest::newRow("same day replaces") << QStringList{first, hearing(2, "2024-03-01", "حكم")} << "2024-03-01|حكم|2";
    // An older hearing added later raises the count but leaves the latest date and cause.
    QTest::newRow("older one after") << QStringList{first, second, hearing(3, "2024-03-05", "قديم")}
                                     << "2024-03-10|مداولة|3";
    QTest::newRow("older one marked deleted")
        << QStringList{first, second, hearing(3, "2024-03-05", "قديم"), softDelete(3)} << "2024-03-10|مداولة|2";
    QTest::newRow("older one removed")
        << QStringList{first, second, hearing(3, "2024-03-05", "قديم"), remove(3)} << "2024-03-10|مداولة|2";
    // Moving the latest hearing to a date before another one makes that other hearing the latest.
    QTest::newRow("latest moved earlier")
        << QStringList{first, second, "UPDATE retard SET ReDate = '2024-02-01' WHERE Re_id = 2"}
        << "2024-03-01|خبرة|2";
    QTest::newRow("older one restored")
        << QStringList{first, second, softDelete(1), restore(1)} << "2024-03-10|مداولة|2";
    // The summary is chosen only from hearings not marked deleted, and counts only them. Marking
    // all of them deleted removes the row.
    QTest::newRow("latest marked deleted") << QStringList{first, second, softDelete(2)} << "2024-03-01|خبرة|1";
    QTest::newRow("both marked deleted") << QStringList{first, second, softDelete(2), softDelete(1)} << "";
    // A new hearing after a deleted one: the count of 2 covers hearing 1 and the new one.
    QTest::newRow("new one after a deleted one")
        << QStringList{first, second, softDelete(2), hearing(3, "2024-03-20", "إعذار")} << "2024-03-20|إعذار|2";
    QTest::newRow("restored") << QStringList{first, second, softDelete(2), restore(2)} << "2024-03-10|مداولة|2";
    QTest::newRow("moved later")
        << QStringList{first, "UPDATE retard SET ReDate = '2024-04-02', Re_Cause = 'نقل' WHERE Re_id = 1"}
        << "2024-04-02|نقل|1";
    QTest::newRow("latest removed") << QStringList{first, second, remove(2)} << "2024-03-01|خبرة|1";
    QTest::newRow("only one removed") << QStringList{first, remove(1)} << "";
    // A hearing filed under another year is not counted for case 7/2024, even with a later date.
    QTest::newRow("another year's hearing")
        << QStringList{first, "INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne) VALUES (5, 7, '2024-05-01', 'x', 2023)"}
        << "2024-03-01|خبرة|1";
    // Hearings of a case marked deleted give no summary.
    QTest::newRow("hearing of a deleted case only") << QStringList{hearing(4, "2024-03-01", "x", 8)} << "";
    // Unlike the keys and stamps, the summary is still maintained with @disable_triggers = 1.
    QTest::newRow("triggers switched off") << QStringList{"SET @disable_triggers = 1", first, second}
                                           << "2024-03-10|مداولة|2";
}

void TstSchema::latestHearing()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);

    // Cases go in with the triggers off so their keys stay 700 and 800. The variable is then
    // cleared, so the steps run with the triggers active unless a step sets it.
    EXEC(m_db, "SET @disable_triggers = 1");
    EXEC(m_db,
         "INSERT INTO affaire (af_Id, af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier,"
         " af_Contre, af_Anne, Af_Nature, deleted) VALUES"
         " (700, 7, 0, '', 5, '', '2024-01-02', '', 2024, 3, 0),"
         " (800, 8, 0, '', 5, '', '2024-01-02', '', 2024, 3, 1)");
    EXEC(m_db, "SET @disable_triggers = NULL");
    for (const QString &step : steps)
        EXEC(m_db, step);

    // The summary also repeats the case key, number and year, which the fixed prefix below checks.
    ROWS(rows, m_db, "SELECT Re_affaire, ReDate, Re_Cause, nbr_retard, Pe_afnum, Pe_afanne FROM retard2");
    if (expected.isEmpty()) {
        // An empty expectation means retard2 must have no row at all.
        QCOMPARE(rows, QStringList());
    } else {
        QCOMPARE(rows, QStringList{QStringLiteral("700|%1|7|2024").arg(expected)});
    }
}

void TstSchema::addRetard()
{
    // Inserting with the triggers off keeps the given keys 300 and 301.
    EXEC(m_db, "SET @disable_triggers = 1");
    // A deleted case kept the number 3/2024 that the live case 301 now has.
    EXEC(m_db,
         "INSERT INTO affaire (af_Id, af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier,"
         " af_Contre, af_Anne, Af_Nature, af_NumCourt, af_Arch, deleted) VALUES"
         " (300, 3, 0, '', 5, '', '2024-01-02', '', 2024, 3, NULL, 1, 1),"
         " (301, 3, 0, '', 5, '', '2024-01-02', '', 2024, 3, NULL, 1, 0)");
    EXEC(m_db, "SET @disable_triggers = NULL");

    // Two postponements of one case, same reason, same second.
    EXEC(m_db, "CALL AddRetard(3, 2024, '2024-06-01', 'تبادل المذكرات', 20, '245/2024')");
    // Two calls with the same reason in the same second must still give two hearings.
    EXEC(m_db, "CALL AddRetard(3, 2024, '2024-06-15', 'تبادل المذكرات', 20, '245/2024')");

    // Both hearings are linked to the live case 301, not to the deleted 300 with the same number,
    // and both got positive keys.
    ROWS(hearings, m_db, "SELECT Pe_afnum, Pe_afanne, ReDate, Re_Cause, id_af, Re_id > 0 FROM retard ORDER BY ReDate");
    QCOMPARE(hearings, QStringList({QStringLiteral("3|2024|2024-06-01|تبادل المذكرات|301|1"),
                                    QStringLiteral("3|2024|2024-06-15|تبادل المذكرات|301|1")}));
    // The call also updates the case: state 2, place 20 and the court number passed in.
    ROWS(live, m_db, "SELECT af_Arch, Af_Lieu, af_NumCourt FROM affaire WHERE af_Id = 301");
    QCOMPARE(live, QStringList{QStringLiteral("2|20|245/2024")});
    // The summary reflects the later of the two dates and counts both hearings.
    ROWS(latest, m_db, "SELECT Re_affaire, ReDate, Re_Cause, nbr_retard FROM retard2");
    QCOMPARE(latest, QStringList{QStringLiteral("301|2024-06-15|تبادل المذكرات|2")});

    // No such case: the hearing is kept without a case key, and no summary appears.
    EXEC(m_db, "CALL AddRetard(99, 2024, '2024-06-01', NULL, NULL, NULL)");
    // With no case 99/2024, the hearing still gets a positive key, but its case key is NULL.
    ROWS(orphan, m_db, "SELECT IFNULL(id_af, 'NULL'), Re_id > 0 FROM retard WHERE Pe_afnum = 99");
    QCOMPARE(orphan, QStringList{QStringLiteral("NULL|1")});
    // The summary count stays at 1: a hearing without a case adds no summary row.
    SCALAR(summaries, m_db, "SELECT COUNT(*) FROM retard2");
    QCOMPARE(summaries.toInt(), 1);
}

void TstSchema::addRecours()
{
    // Keys 500 and 501 are kept by inserting with the triggers off; case 501 holds number 6 of
    // kYear.
    EXEC(m_db, "SET @disable_triggers = 1");
    EXEC(m_db,
         "INSERT INTO affaire (af_Id, af_Num, af_NumCourt, af_Class, af_TypeClient, af_Client, af_objectife,"
         " af_DateDossier, af_Contre, af_Observation, af_Prix, Af_Lieu, af_Anne, af_Arch, Af_Nature, VERDICT,"
         " af_user, af_secret, af_num_arch) VALUES"
         " (500, 4, '12/2023', 0, 'مدعى عليه', 9, 'تعويض', '2023-05-06', 'شركة\r\nبنك', 'ملاحظة', 900, 20, 2023, 3,"
         "  5, 'رفض', '1', 1, 7)");
    EXEC(m_db,
         QStringLiteral("INSERT INTO affaire (af_Id, af_Num, af_Class, af_TypeClient, af_Client, af_objectife,"
                        " af_DateDossier, af_Contre, af_Anne, Af_Nature) VALUES (501, 6, 0, '', 9, '', '2024-01-02', '', %1, 5)")
             .arg(kYear));
    EXEC(m_db, "SET @disable_triggers = NULL");

    // Copies case 500 into a new case of the current year.
    EXEC(m_db, "CALL addRECOURS(500, 1)");
    // CR LF in af_Contre is turned into '/' so the row fits on one line. The C++ text \\r\\n
    // reaches the server as the SQL escapes for CR and LF.
    ROWS(copy, m_db,
         "SELECT af_Id > 0, af_Num, af_NumCourt, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier,"
         " REPLACE(af_Contre, '\\r\\n', '/'), IFNULL(af_Observation, 'NULL'), IFNULL(af_Prix, 'NULL'),"
         " IFNULL(Af_Lieu, 'NULL'), af_Anne, af_Arch, Af_Nature, IFNULL(VERDICT, 'NULL'), IFNULL(af_user, 'NULL'),"
         " af_secret, IFNULL(af_num_arch, 'NULL'), deleted FROM affaire WHERE af_Id NOT IN (500, 501)");
    // The copy gets a positive key, the next number of kYear (7, after case 501's 6), year kYear,
    // class 1 and state 1. It keeps the court number, client side, client, object, filing date and
    // opposing parties, and drops the observation, fee, place, verdict, owner, confidentiality and
    // archive number.
    QCOMPARE(copy, QStringList{QStringLiteral("1|7|12/2023|1|مدعى عليه|9|تعويض|2023-05-06|شركة/بنك|NULL|NULL|NULL|%1|1|5|NULL|NULL|0|NULL|0")
                                   .arg(kYear)});

    // An unknown source key adds no case: the table still holds 500, 501 and the one copy.
    EXEC(m_db, "CALL addRECOURS(424242, 1)");
    SCALAR(cases, m_db, "SELECT COUNT(*) FROM affaire");
    QCOMPARE(cases.toInt(), 3);
}

void TstSchema::caseNumbersOfANewYear()
{
    // On an empty table the next case number starts at 1.
    SCALAR(empty, m_db, "SELECT GetNumNewAffaire()");
    QCOMPARE(empty.toInt(), 1);
    // A case of the previous year with number 41 and archive number 9 raises neither value, so
    // both counters restart with each year.
    EXEC(m_db,
         QStringLiteral("INSERT INTO affaire (af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier,"
                        " af_Contre, af_Anne, Af_Nature, af_num_arch) VALUES (41, 0, '', 5, '', '2024-01-02', '', %1, 3, 9)")
             .arg(kYear - 1));
    SCALAR(num, m_db, "SELECT GetNumNewAffaire()");
    QCOMPARE(num.toInt(), 1);
    SCALAR(arch, m_db, "SELECT GetNumArchAffaire()");
    QCOMPARE(arch.toInt(), 1);
}

// Every start checks the office: a trigger, routine or view of the base script
// that is missing is made again; none is touched while a restore holds its lock.
void TstSchema::missingObjectsMadeAtStart_data()
{
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QStringList>("missing");
    // Each row drops one object and names it as missingBaseObjects reports it: kind, then name.
    QTest::newRow("trigger") << "DROP TRIGGER taffaire_binsert" << QStringList{"TRIGGER taffaire_binsert"};
    QTest::newRow("function") << "DROP FUNCTION NewRowKey" << QStringList{"FUNCTION NewRowKey"};
    QTest::newRow("procedure") << "DROP PROCEDURE RefreshLatestHearing" << QStringList{"PROCEDURE RefreshLatestHearing"};
    QTest::newRow("view") << "DROP VIEW vaffaire" << QStringList{"VIEW vaffaire"};
}

void TstSchema::missingObjectsMadeAtStart()
{
    QFETCH(QString, drop);
    QFETCH(QStringList, missing);
    // A newly created office must start complete.
    QCOMPARE(db::missingBaseObjects(m_db), QStringList());
    // With an empty object list the comparison above would pass for any office, so the list must
    // hold more than 50 objects.
    QVERIFY(db::baseObjects().size() > 50);
    EXEC(m_db, drop);
    QCOMPARE(db::missingBaseObjects(m_db), missing);

    // Only the trigger row also exercises the restore lock.
    if (QTest::currentDataTag() == QLatin1String("trigger")) {
        // The check waits a few seconds for a running restore, then leaves the office to it.
        {
            // A second connection takes the restore lock with a zero timeout, so GET_LOCK returns
            // 1 at once or the test fails.
            QSqlDatabase restoring = test::openConnection(m_params, QStringLiteral("restoring"));
            SCALAR(got, restoring, "SELECT GET_LOCK(?, 0)", db::restoreLockName(m_params.database));
            QCOMPARE(got.toInt(), 1);
            // While the lock is held, repairOffice reports the run as skipped and the dropped
            // trigger is still missing.
            const db::RepairReport busy = db::repairOffice(m_params);
            QVERIFY(busy.skipped);
            QCOMPARE(db::missingBaseObjects(m_db), missing);
            // The server releases a named lock when its session ends, so closing this connection
            // frees the office for the repair below.
            restoring.close();
        }
        // removeDatabase runs after the inner block, once the last handle to this connection has
        // gone out of scope.
        QSqlDatabase::removeDatabase(QStringLiteral("restoring"));
    }

    // With the lock gone, the repair recreates exactly the dropped object and reports no error.
    const db::RepairReport report = db::repairOffice(m_params);
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QCOMPARE(report.recreated, missing);
    QCOMPARE(db::missingBaseObjects(m_db), QStringList());
    // The made trigger acts again.
    EXEC(m_db, "INSERT INTO affaire (af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier, af_Contre,"
               " af_Anne, Af_Nature) VALUES (1, 0, '', 1, '', '2024-01-01', '', 2024, 1)");
    // The recreated key trigger gave the keyless insert a positive key.
    SCALAR(key, m_db, "SELECT af_Id FROM affaire");
    QVERIFY(key.toLongLong() > 0);
}

// An office whose stamp triggers compared with "<>" gets null-safe ones at its
// next start: a first verdict then moves the case's stamp.
void TstSchema::stampTriggersMadeNullSafeAtStart()
{
    // Matches the null-safe comparison in the base statements; the replacement rewrites it into
    // the plain form. For example, NOT (OLD.VERDICT <=> NEW.VERDICT) becomes OLD.VERDICT <>
    // NEW.VERDICT, where a change from NULL yields NULL and so does not count as a change.
    static const QRegularExpression nullSafe(QStringLiteral("NOT \\(OLD\\.(\\w+) <=> NEW\\.(\\w+)\\)"));
    QStringList old;
    for (const db::BaseObject &o : db::baseObjects())
        if (o.name == QLatin1String("taf_update") || o.name == QLatin1String("tclient_update")) {
            // Each of the two stamp triggers is replaced by its rewritten form.
            EXEC(m_db, QStringLiteral("DROP TRIGGER ") + o.name);
            EXEC(m_db, QString(o.statement).replace(nullSafe, QStringLiteral("OLD.\\1 <> NEW.\\2")));
            old << o.name;
        }
    // Both triggers must have been found in the base object list; otherwise the rest would check
    // nothing.
    QCOMPARE(old.size(), 2);
    const db::RepairReport report = db::repairOffice(m_params);
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    // The repair names the two rewritten triggers in stampTriggers, and a second run finds nothing
    // more to change.
    QCOMPARE(report.stampTriggers, old);
    QCOMPARE(db::repairOffice(m_params).stampTriggers, QStringList());

    EXEC(m_db, "SET @disable_triggers = 1");
    EXEC(m_db, "INSERT INTO affaire (af_Id, af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier,"
               " af_Contre, af_Anne, Af_Nature) VALUES (1, 1, 0, '', 5, '', '2024-01-02', '', 2024, 3)");
    // The case's stamp is backdated with the triggers off, then the triggers are enabled with 0.
    EXEC(m_db, QStringLiteral("UPDATE affaire SET updated_at = '%1'").arg(kOld));
    EXEC(m_db, "SET @disable_triggers = 0");
    // A verdict changing from NULL to a value stamps only if the triggers use the null-safe form
    // again.
    EXEC(m_db, "UPDATE affaire SET VERDICT = 'حكم'");
    SCALAR(kept, m_db, QStringLiteral("SELECT updated_at = '%1' FROM affaire").arg(kOld));
    QVERIFY(!kept.toBool());
}

// An office made before live case numbers were unique (or before a shared
// number had its place) gets the key at its next start; live cases already
// sharing a number keep it apart, the lowest key holding it.
void TstSchema::liveNumberKeyAddedAtStart_data()
{
    QTest::addColumn<QString>("drop");
    // 1 when the second case is marked deleted, 0 when both cases are live.
    QTest::addColumn<int>("secondDeleted");
    // The exact liveNumberKey text the repair must report.
    QTest::addColumn<QString>("done");
    // Removes the live-number key and its column. oldPlace also removes af_num_shared.
    const QString oldKey = QStringLiteral("ALTER TABLE affaire DROP KEY affaire_live_num, DROP COLUMN af_live_num");
    const QString oldPlace = oldKey + QStringLiteral(", DROP COLUMN af_num_shared");
    QTest::newRow("number shared with a deleted case") << oldKey << 1 << "live case numbers made unique";
    QTest::newRow("number shared by two live cases")
        << oldKey << 0 << "live case numbers made unique; 1 numbers shared by live cases kept apart";
    QTest::newRow("key without the shared place, two live cases")
        << oldPlace << 0 << "live case numbers made unique; 1 numbers shared by live cases kept apart";
}

void TstSchema::liveNumberKeyAddedAtStart()
{
    QFETCH(QString, drop);
    QFETCH(int, secondDeleted);
    QFETCH(QString, done);
    EXEC(m_db, drop);
    const QString insert = QStringLiteral("INSERT INTO affaire (af_Id, af_Num, af_Class, af_TypeClient, af_Client, af_objectife,"
                                          " af_DateDossier, af_Contre, af_Anne, Af_Nature, deleted)"
                                          " VALUES (%1, 200, 0, '', 1, '', '2026-01-01', '', 2026, 1, %2)");
    EXEC(m_db, "SET @disable_triggers = 1");
    // Key 9 is inserted before key 4, both numbered 200 of 2026, so which case keeps the number
    // does not follow insertion order.
    EXEC(m_db, insert.arg(9).arg(0));
    EXEC(m_db, insert.arg(4).arg(secondDeleted));
    const db::RepairReport report = db::repairOffice(m_params);
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QCOMPARE(report.liveNumberKey, done);
    SCALAR(keys, m_db, "SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()"
                       " AND TABLE_NAME = 'affaire' AND INDEX_NAME = 'affaire_live_num'");
    QVERIFY(keys.toInt() > 0);
    ROWS(rows, m_db, "SELECT af_Id, af_num_shared, IFNULL(af_live_num, 'NULL') FROM affaire ORDER BY af_Id");
    // With the second case deleted, case 9 holds 200 in af_live_num and case 4 has NULL. With both
    // live, the lower key 4 holds it, and case 9 is marked af_num_shared = 1 with NULL.
    QCOMPARE(rows, secondDeleted ? QStringList({"4|0|NULL", "9|0|200"}) : QStringList({"4|0|200", "9|1|NULL"}));
    // A second repair has nothing left to add and reports an empty text.
    QCOMPARE(db::repairOffice(m_params).liveNumberKey, QString());
}

// An office made before the synchronisation remembered its rows' versions
// gets the table and the push mark at its next start.
void TstSchema::syncVersionsAddedAtStart()
{
    // Removes both the version table and the push mark.
    EXEC(m_db, "DROP TABLE sync_versions");
    EXEC(m_db, "ALTER TABLE sync_config DROP COLUMN local_push_mark");
    const db::RepairReport report = db::repairOffice(m_params);
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QCOMPARE(report.syncTables, QStringLiteral("sync_versions added, sync_config.local_push_mark added"));
    SCALAR(mark, m_db, "SELECT local_push_mark FROM sync_config WHERE id = 1");
    // The added mark starts at the epoch, read here as ISO text.
    QCOMPARE(mark.toDateTime().toString(Qt::ISODate), QStringLiteral("1970-01-01T00:00:00"));
    // The insert shows the recreated table has table_name, row_key and a digest column that takes
    // a 20-byte binary value.
    EXEC(m_db, "INSERT INTO sync_versions (table_name, row_key, row_digest) VALUES ('client', '1', UNHEX(SHA1('x')))");
    // With both present, a further repair reports nothing.
    QCOMPARE(db::repairOffice(m_params).syncTables, QString());
}

// ---------------------------------------------------------------- functions and views

// Shared, read-only office for the function and view checks. Keys are given
// (triggers off); the hearings still feed retard2.
void TstSchema::buildFunctionFixture()
{
    // The current year as text, so these cases are the ones the numbering functions count as this
    // year's.
    const QString y = QString::number(kYear);
    // Clients: 10 with a two-line first name, 11 marked deleted, 12 without cases, 13 with a
    // 60-letter name. Cases: 100 is confidential with a fee, a place, owner 2 and an archive date
    // in 2023; 102 belongs to deleted client 11 with nature 999, which has no section; 103 is
    // marked deleted; 104 is of the previous year. Payment 3 and report 2 are marked deleted,
    // report 3 points at no case, and hearing 2 is marked deleted after insertion.
    const QStringList statements = {
        "SET @disable_triggers = 1",
        "INSERT INTO client (Cl_Id, Cl_Nom, Cl_Prenom, deleted) VALUES"
        " (10, 'سعيد', 'علي\\r\\nعمر', 0), (11, 'محذوف', 'x', 1), (12, 'بلا قضايا', '', 0),"
        " (13, REPEAT('ن', 60), '', 0)",
        "INSERT INTO court (Co_id, Co_Nom, co_class, Co_wilaya, Co_Tell, Co_fax, Co_Email) VALUES"
        " (20, 'المحكمة الابتدائية بالرباط', 0, '', '', '', ''),"
        " (21, CONCAT('محكمة ', REPEAT('س', 40)), 1, '', '', '', '')",
        QStringLiteral(
            "INSERT INTO affaire (af_Id, af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier,"
            " af_Contre, af_Anne, Af_Nature, af_Prix, Af_Lieu, af_user, af_secret, af_num_arch, af_date_arch, deleted)"
            " VALUES"
            " (100, 1, 1, '', 10, '', '2024-01-02', 'خصم1\\r\\nخصم2', %1, 3, 1500.5, 20, '2', 1, 7, '2023-06-01 10:00:00', 0),"
            " (101, 2, 0, '', 10, '', '2024-01-02', 'c', %1, 3, NULL, NULL, '1', 0, NULL, NULL, 0),"
            " (102, 3, 0, '', 11, '', '2024-01-02', 'c', %1, 999, 300, NULL, '', 0, 3, NULL, 0),"
            " (103, 9, 0, '', 10, '', '2024-01-02', 'c', %1, 3, 200, NULL, '1', 1, 12, NULL, 1),"
            " (104, 50, 0, '', 13, '', '2024-01-02', 'c', %2, 3, 75, NULL, NULL, 1, 60, NULL, 0)")
            .arg(y, QString::number(kYear - 1)),
        "INSERT INTO paiement (Pai_id, Pai_Client, Pai_Date, Pai_Prix, Pai_Affaire, deleted) VALUES"
        " (1, 10, '2024-01-02', 500.25, 100, 0), (2, 10, '2024-01-03', 100, 100, 0),"
        " (3, 10, '2024-01-04', 1000, 100, 1), (4, 13, '2024-01-04', 80, 104, 0)",
        QStringLiteral("INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne) VALUES"
                       " (1, 1, '2024-03-01', 'خبرة', %1), (2, 1, '2024-03-10', 'مداولة', %1),"
                       " (3, 2, '2024-02-01', REPEAT('ط', 40), 2024)")
            .arg(y),
        "UPDATE retard SET deleted = 1 WHERE Re_id = 2",
        "INSERT INTO report (an_id, an_aff, an_nom, an_bath, Bfile, deleted) VALUES"
        " (1, 100, 'مذكرة', 'sent', 'A', 0), (2, 100, 'قديمة', '', 'B', 1), (3, 4242, 'يتيمة', '', 'C', 0)",
        "SET @disable_triggers = NULL",
    };
    // QFAIL only leaves this helper. Since the helper is called from initTestCase, a failing
    // statement fails that slot, and Qt Test then runs none of the test functions.
    for (const QString &s : statements) {
        QString error;
        if (!execSql(m_fx, s, {}, &error))
            QFAIL(qPrintable(error));
    }
}

void TstSchema::functions_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QVariant>("expected"); // text form; a null QVariant for SQL NULL

    // A default QVariant stands for SQL NULL.
    const QVariant null;
    const QString y = QString::number(kYear);
    // Each row's tag is the expression itself.
    auto row = [](const QString &expr, const QVariant &expected) {
        QTest::newRow(qPrintable(expr)) << expr << expected;
    };

    // Past every case of the year, the deleted case 9 too.
    row("GetNumNewAffaire()", "10");
    // GetNumNewAffaire gives 10: this year's highest number is 9, of the deleted case 103, and
    // 104's 50 belongs to last year. Likewise this year's archive numbers are 7, 3 and 12, so
    // GetNumArchAffaire gives 13, with 104's 60 ignored.
    row("GetNumArchAffaire()", "13");
    // The year of the archive date, then the archive number: 2023-06-01 and 7 give 2023/7. No
    // archive number, or no such case, gives NULL.
    row("Get_Num_arch(100)", "2023/7");
    row("Get_Num_arch(101)", null);
    row("Get_Num_arch(4242)", null);
    // Deleted hearings count here: the 10 March one is the latest.
    row(QStringLiteral("Get_Affaire_Date(1, %1)").arg(y), "2024-03-10");
    row(QStringLiteral("Get_Affaire_Cause(1, %1)").arg(y), "مداولة");
    // The 40-letter cause comes back whole, exactly as the fixture stored it.
    row("Get_Affaire_Cause(2, 2024)", QString(40, QChar(0x0637)));
    // Case 5 has no hearing, so both lookups return NULL.
    row("Get_Affaire_Date(5, 2024)", null);
    row("Get_Affaire_Cause(5, 2024)", null);
    row("Get_Nature_Nom(16)", "غرفة الأحوال الشخصية والميراث");
    // Unknown and NULL ids return NULL rather than an empty text.
    row("Get_Nature_Nom(999)", null);
    row("Get_Nature_Nom(NULL)", null);
    row("Get_Nature_id('الغرفة المدنية')", "3");
    row("Get_Nature_id('غرفة الأحوال الشخصية والميراث')", "16");
    row("Get_Nature_id('غرفة لا وجود لها')", null);
    row("Get_Court_Nom(20)", "المحكمة الابتدائية بالرباط");
    row("Get_Court_Nom(4242)", null);
    row("GetCourtId('المحكمة الابتدائية بالرباط')", "20");
    // A name longer than 40 letters is still matched in full.
    row(QStringLiteral("GetCourtId(CONCAT('محكمة ', REPEAT('س', 40)))"), "21");
    row("GetCourtId('')", null);
    // Classes 0 to 6 have names; any other value, negatives and NULL included, gives the same
    // fallback text.
    row("GET_CLASSE_NOM(0)", "محكمة");
    row("GET_CLASSE_NOM(1)", "مجلس");
    row("GET_CLASSE_NOM(2)", "محكمة عليا");
    row("GET_CLASSE_NOM(3)", "محكمة ادارية");
    row("GET_CLASSE_NOM(4)", "مجلس الدولة");
    row("GET_CLASSE_NOM(5)", "محكمة الجنايات");
    row("GET_CLASSE_NOM(6)", "محكمة عسكرية");
    row("GET_CLASSE_NOM(7)", "غير متوفر");
    row("GET_CLASSE_NOM(-1)", "غير متوفر");
    row("GET_CLASSE_NOM(NULL)", "غير متوفر");
    row("GETCLIENTNOM(10)", "سعيد");
    row("GETCLIENTNOM(13)", QString(60, QChar(0x0646)));
    // A deleted client has no name.
    row("GETCLIENTNOM(11)", null);
    row("GETCLIENTNOM(4242)", null);
    // The CR LF in client 10's first names is returned as a comma.
    row("GetAdd_Client(10)", "علي,عمر");
    row("GetAdd_Client(12)", "");
    row("GetAdd_Client(11)", null);
    // Client 10: cases 1500.5 + NULL (103 deleted); payments 500.25 + 100 (1000 deleted).
    row("GETTOTAL(10)", "1500.50");
    // Payments 500.25 + 100 = 600.25, with the deleted 1000 left out; the credit is 1500.50 -
    // 600.25 = 900.25.
    row("GETVERSEMENT(10)", "600.25");
    row("GetCredit(10)", "900.25");
    // A client without cases or payments, or no such client, gives 0.00 rather than NULL.
    row("GETTOTAL(12)", "0.00");
    row("GETVERSEMENT(12)", "0.00");
    row("GetCredit(12)", "0.00");
    row("GETTOTAL(4242)", "0.00");
    // Counts client 10's live cases, 100 and 101.
    row("ClNbAffaire2(10)", "2");
    row("ClNbAffaire2(12)", "0");
    row("ClNbAffaire(0, 12)", "1");
    row("ClNbAffaire(1, 10)", "2"); // 101 and the deleted 103
    row("ClNbAffaire(2, 10)", "1");
    row("ClNbAffaire(5, 10)", "0");
    // Unknown accounts give NULL.
    row("Get_User_Nom(1)", "المحامي 1");
    row("Get_User_Nom(2)", "المساعد");
    row("Get_User_Nom(3)", null);
    row("Get_User_id('المساعد')", "2");
    row("Get_User_id('غريب')", null);
    row("Get_permission(100, 2)", "1"); // the owner sees its confidential case
    row("Get_permission(100, 1)", "0"); // another account does not
    row("Get_permission(101, 2)", "1"); // not confidential
    row("Get_permission(104, 1)", "0"); // confidential, no owner
    row("Get_permission(102, 1)", "1"); // owner left empty
    row("Get_permission(4242, 1)", null);
    // 1, and anything else with NULL included, map to two fixed texts.
    row("IsDisponible(1)", "متوفرة");
    row("IsDisponible(0)", "غير متوفرة");
    row("IsDisponible(NULL)", "غير متوفرة");
}

void TstSchema::functions()
{
    QFETCH(QString, expr);
    QFETCH(QVariant, expected);
    // CAST to CHAR gives every result one text form. NULL is compared on its own before the text,
    // because a null value converts to an empty string.
    SCALAR(actual, m_fx, QStringLiteral("SELECT CAST(%1 AS CHAR)").arg(expr));
    QCOMPARE(actual.isNull(), expected.isNull());
    if (!expected.isNull())
        QCOMPARE(actual.toString(), expected.toString());
}

void TstSchema::vaffaire_data()
{
    QTest::addColumn<int>("caseId");
    QTest::addColumn<QString>("values"); // Vers|Rest|Fnum|FNature|Clnom|ClNom2|af_Contre2|CONom|FDATE|FCause|nbr_retard|NCH|Username

    // Case 100: paid 600.25, remaining 1500.50 - 600.25 = 900.25, Fnum is year/number, the
    // opposing parties are joined by a comma, and the archive reads 2023/7.
    const QString y = QString::number(kYear);
    // The hearing of 10 March is deleted: the summary holds 1 March.
    QTest::newRow("paid in part, with hearings")
        << 100 << QStringLiteral("600.25|900.25|%1/1|الغرفة المدنية|سعيد|علي,عمر|خصم1,خصم2|المحكمة الابتدائية بالرباط|2024-03-01|خبرة|1|2023/7|المساعد").arg(y);
    // Without a fee the remainder is NULL while the paid amount is 0.00. No court, hearing or
    // archive number gives NULL in those columns, and owner '1' names the first account.
    QTest::newRow("no fee, no payment, no hearing")
        << 101 << QStringLiteral("0.00|NULL|%1/2|الغرفة المدنية|سعيد|علي,عمر|c|NULL|NULL|NULL|NULL|NULL|المحامي 1").arg(y);
    // The deleted client and a nature with no section give NULL names, and an empty owner gives no
    // user name. A fee of 300 with no payment leaves 300.00 to pay.
    QTest::newRow("client deleted, unknown section, empty owner")
        << 102 << QStringLiteral("0.00|300.00|%1/3|NULL|NULL|NULL|c|NULL|NULL|NULL|NULL|NULL|NULL").arg(y);
}

void TstSchema::vaffaire()
{
    QFETCH(int, caseId);
    QFETCH(QString, values);
    // One row per case, or none when the view leaves the case out.
    ROWS(rows, m_fx,
         QStringLiteral("SELECT Vers, Rest, Fnum, FNature, Clnom, ClNom2, af_Contre2, CONom, FDATE, FCause, nbr_retard,"
                        " NCH, Username FROM vaffaire WHERE af_Id = %1")
             .arg(caseId));
    QCOMPARE(rows, QStringList{values});
}

void TstSchema::vaffaireRows()
{
    // Case 103, marked deleted, is the only one missing.
    ROWS(ids, m_fx, "SELECT af_Id FROM vaffaire ORDER BY af_Id");
    QCOMPARE(ids, QStringList({"100", "101", "102", "104"}));

    // The view's columns are all of affaire's, in order, followed by the derived ones.
    QStringList expected = columnsOf(m_fx, QStringLiteral("affaire"));
    expected << "Vers" << "Rest" << "Fnum" << "FNature" << "Clnom" << "Cl_Prenom" << "ClNom2" << "af_Contre2"
             << "CONom" << "FDATE" << "FCause" << "nbr_retard" << "NCH" << "Username";
    QCOMPARE(columnsOf(m_fx, QStringLiteral("vaffaire")), expected);

    // Cl_Prenom passes through unchanged with its CR LF, while ClNom2 gives the comma form.
    SCALAR(prenom, m_fx, "SELECT Cl_Prenom FROM vaffaire WHERE af_Id = 100");
    QCOMPARE(prenom.toString(), QStringLiteral("علي\r\nعمر"));
}

void TstSchema::vclients()
{
    // Client 11, marked deleted, does not appear.
    ROWS(rows, m_fx,
         "SELECT Cl_Id, Nbr_Affaire, Total_Affaire, Versement, Credit, Add_Client FROM vclients ORDER BY Cl_Id");
    // Client 13 paid 80 against a fee of 75, so the credit goes negative: 75 - 80 = -5.00.
    QCOMPARE(rows, QStringList({"10|2|1500.50|600.25|900.25|علي,عمر", "12|0|0.00|0.00|0.00|",
                                "13|1|75.00|80.00|-5.00|"}));

    QStringList expected = columnsOf(m_fx, QStringLiteral("client"));
    expected << "Nbr_Affaire" << "Total_Affaire" << "Versement" << "Credit" << "Add_Client";
    QCOMPARE(columnsOf(m_fx, QStringLiteral("vclients")), expected);
}

void TstSchema::vreports()
{
    // Deleted documents and documents without their case are left out.
    ROWS(rows, m_fx, "SELECT an_id, an_nom, an_bath, Bfile, af_Id, af_Num, Na, Cl, Nclass, Ncourt, Last1 FROM vreports");
    // Nclass gives class 1 of case 100 the same name as GET_CLASSE_NOM(1), and Ncourt names its
    // court 20.
    QCOMPARE(rows, QStringList{"1|مذكرة|sent|A|100|1|الغرفة المدنية|سعيد|مجلس|المحكمة الابتدائية بالرباط|1"});

    const QStringList caseColumns = columnsOf(m_fx, QStringLiteral("affaire"));
    // Only these report columns lead the view, not every column of the report table.
    QStringList expected{"an_id", "an_aff", "an_nom", "an_bath", "Bfile", "created_at", "updated_at"};
    // The case columns up to and including af_date_arch follow; mid(0, n + 1) takes exactly those
    // leading ones.
    expected << caseColumns.mid(0, caseColumns.indexOf(QStringLiteral("af_date_arch")) + 1);
    expected << "Na" << "Cl" << "Nclass" << "Ncourt" << "Last1";
    QCOMPARE(columnsOf(m_fx, QStringLiteral("vreports")), expected);
}

// ---------------------------------------------------------------- texts

void TstSchema::arabicRoundTrip_data()
{
    QTest::addColumn<QString>("insert"); // one bound value
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("text");

    // Each text goes in as a bound value and must come back unchanged. The rows cover Arabic
    // diacritics, a CR LF, a character outside the Basic Multilingual Plane, and mixed Arabic and
    // Latin text.
    QTest::newRow("client name") << "INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES (?, '')"
                                 << "SELECT Cl_Nom FROM client" << QStringLiteral("عبد الرحمٰن بنُ خلدون");
    QTest::newRow("opposing parties, two lines")
        << "INSERT INTO affaire (af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier,"
           " af_Contre, af_Anne, Af_Nature) VALUES (1, 0, '', 5, '', '2024-01-02', ?, 2024, 3)"
        << "SELECT af_Contre FROM affaire" << QStringLiteral("شركة الأطلس\r\nالبنك الشعبي");
    // 📅 lies outside the Basic Multilingual Plane and takes four bytes in UTF-8, so this row fails
    // if the column stores only three-byte UTF-8.
    QTest::newRow("deadline note with emoji") << "INSERT INTO deadlines (case_title, note) VALUES ('', ?)"
                                              << "SELECT note FROM deadlines" << QStringLiteral("أجل الاستئناف ⚖️ 📅");
    QTest::newRow("appointment subject, mixed")
        << "INSERT INTO alert (Subject) VALUES (?)" << "SELECT Subject FROM alert"
        << QStringLiteral("جلسة رقم 245/2024 — Tribunal de Rabat");
}

void TstSchema::arabicRoundTrip()
{
    QFETCH(QString, insert);
    QFETCH(QString, select);
    QFETCH(QString, text);
    // The text is the single bound value, so it is never spliced into the SQL.
    EXEC(m_db, insert, text);
    SCALAR(back, m_db, select);
    QCOMPARE(back.toString(), text);
}

// Supplies main with a QCoreApplication and no GUI. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
