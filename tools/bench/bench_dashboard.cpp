// Fills a fresh office database with a large office (100,000 cases, 1,000,000
// hearings, 30,000 clients, 200,000 payments, 20,000 appointments and deadlines)
// and times the dashboard's and the case browser's daily operations next to the
// old text statements and the bare indexed lookup of the same rows, then the
// extra cost the search table's triggers put on a write.
#include "LiteralStatements.h"
#include "cases/CaseSearch.h"
#include "cases/CaseStore.h"
#include "core/DbParams.h"
#include "core/Sql.h"
#include "dashboard/AgendaStore.h"
#include "dashboard/DashboardQueries.h"
#include "dashboard/HearingPeriods.h"
#include "db/OfficeRepair.h"
#include "login/LoginStore.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace maktab;

namespace {

// Executes one setup statement and prints its time in seconds with the start of its text; any
// failure stops the whole program with the error and the first 300 characters of the statement.
void run(const QSqlDatabase &db, const QString &s)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    if (!q.exec(s))
        qFatal("%s\n%s", qPrintable(q.lastError().text()), qPrintable(s.left(300)));
    std::printf("  %6.1f s  %s\n", t.elapsed() / 1000.0, qPrintable(s.simplified().left(70)));
    // Flushed at once so progress shows during steps that take minutes.
    std::fflush(stdout);
}

// Builds the office in bulk statements whose order matters: hearings before cases, the hearing
// summary after both, and the search objects last.
void generate(const QSqlDatabase &db, const QDate &today)
{
    // ISO text of the generation day, spliced into the statements so every date is spread around
    // it.
    const QString d = today.toString(Qt::ISODate);
    // This session variable is set to 1 for the bulk load and cleared to NULL before the search
    // objects are recreated.
    run(db, QStringLiteral("SET @disable_triggers = 1"));
    // The search table is filled once at the end, not row by row by its triggers.
    for (const char *t : {"taffaire_search_ins", "taffaire_search_upd", "taffaire_search_del", "tretard2_search_ins",
                          "tretard2_search_upd", "tretard2_search_del", "tclient_search_ins", "tclient_search_upd",
                          "tclient_search_del", "tcourt_search_ins", "tcourt_search_upd", "tcourt_search_del"})
        run(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(t)));
    // Eight users, ids 3 through 10, taken from MariaDB's sequence tables.
    run(db, QStringLiteral("INSERT INTO `user` (Us_id, Us_Nom, Us_pass, us_Type) SELECT seq, CONCAT('محامي ', seq), 'x', 0"
                           " FROM seq_3_to_10"));
    // Sixty courts, class seq % 7.
    run(db, QStringLiteral("INSERT INTO court (Co_id, Co_Nom, co_class, Co_wilaya, Co_Tell, Co_fax, Co_Email)"
                           " SELECT seq, CONCAT('محكمة ', seq), seq % 7, 'ولاية', '', '', '' FROM seq_1_to_60"));
    // 30,000 clients named "surname number", the surname chosen by seq % 8; client 2345 gets the
    // second surname, since 2345 % 8 = 1, which the search "بوزيد 2345" targets.
    run(db, QStringLiteral("INSERT INTO client (Cl_Id, Cl_Nom, Cl_Prenom, Cl_tell) SELECT seq,"
                           " CONCAT(ELT(1 + seq % 8, 'بن علي', 'بوزيد', 'حداد', 'Martin', 'سعيدي', 'مرابط', 'Dupont', 'قاسمي'), ' ', seq),"
                           " CONCAT(ELT(1 + seq % 5, 'محمد', 'فاطمة', 'Karim', 'أحمد', 'سارة'), ' ', seq % 997), '0550000000'"
                           " FROM seq_1_to_30000"));
    // Case k: 5,000 cases a year from 2006 (number, year); the last three years are
    // in progress, their latest hearing between a month ago and five months ahead.
    const QString num = QStringLiteral("(1 + (k.seq - 1) % 5000)");
    // Case k has number 1 + (k - 1) % 5000 and year 2006 + (k - 1) DIV 5000: k = 1 is 1/2006, k =
    // 5001 is 1/2007, k = 100000 is 5000/2025.
    const QString anne = QStringLiteral("(2006 + (k.seq - 1) DIV 5000)");
    // The last 15,000 cases (years 2023 to 2025) are in progress; hearing j of such a case falls
    // at day + k % 180 + 30j - 330, so the tenth lies between 30 days back and 149 ahead, while
    // older cases' hearings start early in their own year. Re_id (k - 1) * 10 + j numbers the
    // million hearings 1 to 1,000,000.
    const QString recent = QStringLiteral("(k.seq > 85000)");
    // Hearings first: the summary triggers find no case yet and stay cheap; retard2 is filled below.
    run(db, QStringLiteral("INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne, id_af)"
                           " SELECT (k.seq - 1) * 10 + j.seq, %1,"
                           " IF(%3, DATE_ADD('%4', INTERVAL CAST(k.seq % 180 + j.seq * 30 AS SIGNED) - 330 DAY),"
                           "        DATE_ADD(MAKEDATE(%2, 1), INTERVAL k.seq % 60 + j.seq * 30 DAY)),"
                           " ELT(1 + j.seq % 4, 'للمرافعة', 'لتبادل المذكرات', 'للنطق بالحكم', 'للخبرة'), %2, k.seq"
                           " FROM seq_1_to_100000 k JOIN seq_1_to_10 j")
                .arg(num, anne, recent, d));
    // The client is 1 + (k * 7919) % 30000, so case 1 belongs to client 7920; cases in progress
    // get af_Arch 2 and no verdict, and older ones 4 for seven in ten (k % 10 < 7), otherwise 3.
    // Every 20th case is secret and every 100th deleted; Af_Nature runs 1 to 60.
    run(db, QStringLiteral("INSERT INTO affaire (af_Id, af_Num, af_NumCourt, af_Class, af_TypeClient, af_Client, af_objectife,"
                           " af_DateDossier, af_Contre, af_Observation, af_Prix, Af_Lieu, af_Anne, af_Arch, Af_Nature, VERDICT,"
                           " af_user, af_NUM_EnQ, af_type_2, af_secret, deleted)"
                           " SELECT k.seq, %1, CONCAT(k.seq % 900, '/', %2 % 100), k.seq % 7, 'مدعي', 1 + (k.seq * 7919) % 30000,"
                           " CONCAT(ELT(1 + k.seq % 6, 'نزاع عقاري', 'طلاق', 'دين تجاري', 'تعويض', 'إرث', 'Contrat de bail'), ' ', k.seq),"
                           " MAKEDATE(%2, 1 + k.seq % 300), CONCAT('الخصم ', k.seq % 9973), NULL, 50000 + k.seq % 100 * 1000,"
                           " 1 + k.seq % 60, %2, IF(%3, 2, IF(k.seq % 10 < 7, 4, 3)), 1 + k.seq % 60,"
                           " IF(%3, NULL, 'رفض الدعوى'), CAST(1 + k.seq % 10 AS CHAR), NULL, 'مدني',"
                           " IF(k.seq % 20 = 0, 1, 0), IF(k.seq % 100 = 0, 1, 0)"
                           " FROM seq_1_to_100000 k")
                .arg(num, anne, recent));
    // One summary row per case: its latest hearing date and its hearing count, which is 10 for
    // every case, so the old statements' nbr_retard > 0 holds throughout.
    run(db, QStringLiteral("INSERT INTO retard2 (Re_affaire, ReDate, Re_Cause, Pe_afnum, Pe_afanne, nbr_retard)"
                           " SELECT id_af, MAX(ReDate), 'للمرافعة', MIN(Pe_afnum), MIN(Pe_afanne), COUNT(*)"
                           " FROM retard GROUP BY id_af"));
    // Payment p belongs to case 1 + p % 100000, and its client is computed with the same 7919
    // formula as that case's client, so the two always agree; dates go back up to 2,999 days.
    run(db, QStringLiteral("INSERT INTO paiement (Pai_id, Pai_Client, Pai_Date, Pai_Prix, Pai_Affaire)"
                           " SELECT p.seq, 1 + ((1 + p.seq % 100000) * 7919) % 30000, DATE_SUB('%1', INTERVAL p.seq % 3000 DAY),"
                           " 5000 + p.seq % 20 * 500, 1 + p.seq % 100000 FROM seq_1_to_200000 p")
                .arg(d));
    // Appointments spread from 365 days back to 364 ahead, at times from 08:00 (28,800 s) in
    // 15-minute steps up to 17:45.
    run(db, QStringLiteral("INSERT INTO alert (id, topic, dt_appointment, time_appointment, client, Subject)"
                           " SELECT CAST(s.seq AS CHAR), ELT(1 + s.seq % 5, 'اجتماع', 'اتصال', 'جلسة', 'زيارة', ''),"
                           " DATE_ADD('%1', INTERVAL CAST(s.seq % 730 AS SIGNED) - 365 DAY), SEC_TO_TIME(28800 + (s.seq % 40) * 900),"
                           " CONCAT('موكل ', s.seq % 30000), CONCAT('موعد ', s.seq) FROM seq_1_to_10000 s")
                .arg(d));
    // Deadlines over the same two-year span, every third one done.
    run(db, QStringLiteral("INSERT INTO deadlines (id, uuid, affaire, case_title, case_number, type_label, deadline_date, done)"
                           " SELECT s.seq, UUID(), s.seq * 9, CONCAT('قضية ', s.seq), CONCAT(s.seq % 900, '/24'), 'استئناف',"
                           " DATE_ADD('%1', INTERVAL CAST(s.seq % 730 AS SIGNED) - 365 DAY), IF(s.seq % 3 = 0, 1, 0) FROM seq_1_to_10000 s")
                .arg(d));
    // Every 50th case gets a filing date day + af_Id % 400; the offsets are 0, 50, ..., 350, so
    // only offset 0 lies within the reminder's 0 to 9 days: the 250 cases whose id is a multiple
    // of 400.
    run(db, QStringLiteral("UPDATE affaire SET af_plus1 = DATE_ADD('%1', INTERVAL af_Id % 400 DAY) WHERE af_Id % 50 = 0").arg(d));
    run(db, QStringLiteral("SET @disable_triggers = NULL"));
    QElapsedTimer t;
    t.start();
    // These calls restore the base objects, including the triggers dropped above, and fill the
    // search table in one pass.
    db::createMissingBaseObjects(db);
    db::rebuildCaseSearch(db);
    std::printf("  %6.1f s  search table filled\n", t.elapsed() / 1000.0);
    // Fresh statistics, so the planner sees the loaded table sizes.
    run(db, QStringLiteral("ANALYZE TABLE affaire, retard, retard2, client, court, paiement, alert, deadlines, case_search"));
}

// Median of `runs` timings in milliseconds; `rows` gets the row count of the last run.
// An operation whose warm-up takes over two seconds is timed once more only.
double median(int runs, const std::function<int()> &op, int *rows, int *timed = nullptr)
{
    std::vector<double> ms;
    QElapsedTimer warm;
    warm.start();
    // The warm-up result is discarded; it only loads caches and tells whether the operation is
    // slow.
    op();   // warm the caches once
    if (warm.elapsed() > 2000)
        runs = 1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        *rows = op();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    // With seven runs the sorted fourth time is the median; for an even count, size / 2 takes the
    // upper middle.
    std::sort(ms.begin(), ms.end());
    // Reports how many runs were really timed, so the caller can mark a single-run result.
    if (timed)
        *timed = runs;
    return ms[ms.size() / 2];
}

// Row count of a bound statement read through the dashboard's own fetch.
int fetchAll(const QSqlDatabase &db, const BoundQuery &st) { return int(DashboardQueries::fetch(db, st).size()); }

// Runs a text statement and counts its rows, aborting the program if it fails.
int fetchLiteral(const QSqlDatabase &db, const QString &s)
{
    QSqlQuery q(db);
    if (!q.exec(s))
        qFatal("%s", qPrintable(q.lastError().text()));
    int n = 0;
    while (q.next()) {
        // The record carries the row's values, so each row's columns are read as the bound fetch
        // reads them and the timings compare like with like.
        q.record();
        ++n;
    }
    return n;
}

// The project's time, the old text statement's and the bare indexed lookup's, medians of `runs`.
void report(const char *what, int runs, const std::function<int()> &mine, const std::function<int()> &old,
            const std::function<int()> &bare = {})
{
    // Only the old form's run count is kept, for the "(1 run)" mark; the project's form is always
    // timed.
    int rowsMine = 0, rowsOld = 0, rowsBare = 0, timedOld = 0;
    const double a = median(runs, mine, &rowsMine);
    std::printf("%-40s %8.1f ms %7d rows", what, a, rowsMine);
    // An empty std::function tests false, so a missing old form or bare lookup is left out of the
    // line.
    if (old) {
        const double b = median(runs, old, &rowsOld, &timedOld);
        std::printf(" | old form %8.1f ms %7d rows%s", b, rowsOld, timedOld == 1 ? " (1 run)" : "");
    }
    if (bare) {
        const double c = median(runs, bare, &rowsBare);
        std::printf(" | bare lookup %7.1f ms", c);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Every page of a paged list, as the grid reads them scrolled to its end.
int allPages(const std::function<QList<QSqlRecord>(const std::optional<CasePlace> &)> &page)
{
    // Keyset paging: each request continues after the last row's FDATE and af_Id, and a page
    // shorter than kPageSize ends the list; a list that fills its last page exactly costs one
    // further, empty request.
    int n = 0;
    std::optional<CasePlace> after;
    for (;;) {
        const QList<QSqlRecord> rows = page(after);
        n += int(rows.size());
        if (rows.size() < CaseSearch::kPageSize)
            return n;
        after = CasePlace::of(rows.last().value(QStringLiteral("FDATE")), rows.last().value(QStringLiteral("af_Id")).toLongLong());
    }
}

// Median cost in milliseconds of one autocommitted write, over `count` writes.
double writeCost(const QSqlDatabase &db, int count, const std::function<BoundQuery(int)> &write)
{
    // Each statement is built before its timer starts, so only its execution is measured.
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const BoundQuery w = write(i);
        QElapsedTimer t;
        t.start();
        w.run(db);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The extra cost the search table's triggers put on the writes a lawyer makes:
// each write timed with them, then with them dropped (and recreated after).
void writeCosts(const QSqlDatabase &db, const QDate &today)
{
    // 200 writes of each kind per round; round 0 runs with the search triggers, round 1 after they
    // are dropped.
    const int n = 200;
    const int round[2] = {0, 1};
    double cost[4][2] = {};
    for (int r : round) {
        // other rows each round, and each run on the same office
        const int base = int(QDateTime::currentSecsSinceEpoch() % 20000) * 1000 + r * 2 * n;
        // The case id 1 + (base + i) * 37 % 100000 always falls among the generated cases, and the
        // factor 37 scatters consecutive writes across the table.
        cost[0][r] = writeCost(db, n, [&](int i) {
            return BoundQuery{QStringLiteral("UPDATE affaire SET af_objectife = ? WHERE af_Id = ?"),
                              {QStringLiteral("موضوع معدل %1").arg(base + i), 1 + qint64(base + i) * 37 % 100000}};
        });
        // Hearing ids start at 100,000,000, above the million generated, and the dates fall 200 to
        // 229 days ahead.
        cost[1][r] = writeCost(db, n, [&](int i) {
            return BoundQuery{QStringLiteral("INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne, id_af)"
                                             " SELECT ?, af_Num, ?, 'للمرافعة', af_Anne, af_Id FROM affaire WHERE af_Id = ?"),
                              {qint64(100000000) + base + i, today.addDays(200 + i % 30), 1 + qint64(base + i) % 100000}};
        });
        cost[2][r] = writeCost(db, n, [&](int i) {
            return BoundQuery{QStringLiteral("UPDATE client SET Cl_Nom = ? WHERE Cl_Id = ?"),
                              {QStringLiteral("موكل معدل %1").arg(base + i), 1 + qint64(base + i) * 13 % 30000}};
        });
        cost[3][r] = writeCost(db, n, [&](int i) {
            return BoundQuery{QStringLiteral("INSERT INTO affaire (af_Num, af_Class, af_TypeClient, af_Client, af_objectife,"
                                             " af_DateDossier, af_Contre, af_Anne, af_Arch, Af_Nature, af_user, Af_Lieu)"
                                             " VALUES (?, 0, 'مدعي', ?, ?, ?, 'خصم', 2027, 1, 1, '1', 1)"),
                              {base + i, 1 + (base + i) % 30000, QStringLiteral("قضية جديدة %1").arg(base + i), today}};
        });
        // Dropped only after round 0, so round 1 measures the same writes without them.
        if (r == 0)
            for (const char *t : {"taffaire_search_ins", "taffaire_search_upd", "taffaire_search_del", "tretard2_search_ins",
                                  "tretard2_search_upd", "tretard2_search_del", "tclient_search_ins", "tclient_search_upd",
                                  "tclient_search_del", "tcourt_search_ins", "tcourt_search_upd", "tcourt_search_del"})
                sql::exec(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(t)));
    }
    // Puts the triggers back and refills the search table, leaving the office as it was.
    db::createMissingBaseObjects(db);
    db::rebuildCaseSearch(db);
    const char *const names[] = {"write: case subject changed", "write: hearing added", "write: client renamed",
                                 "write: case added"};
    // The extra cost is the round with triggers minus the one without; as two medians it can come
    // out slightly negative.
    for (int i = 0; i < 4; ++i)
        std::printf("%-40s %8.2f ms | without the search table %6.2f ms | extra %5.2f ms\n", names[i], cost[i][0],
                    cost[i][1], cost[i][0] - cost[i][1]);
    std::fflush(stdout);
}

// The first page of the typed search, as the dashboard shows it.
QList<QSqlRecord> searchFirstPage(const QSqlDatabase &db, const QString &text, const QString &uid)
{
    // The search condition is built from the typed text and user, then only the first page is
    // fetched.
    return DashboardQueries::fetch(db, DashboardQueries::searchPage(CaseSearch::condition(db, text, uid), std::nullopt));
}

// Primary-key reads of the same cases: the floor of any list of them.
int lookup(const QSqlDatabase &db, const QList<qint64> &ids)
{
    // An empty id list returns 0 without a query, since SQL rejects an empty IN list.
    if (ids.isEmpty())
        return 0;
    // One bound placeholder per id.
    QStringList marks;
    QVariantList values;
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT af_Id, af_objectife FROM affaire WHERE af_Id IN (%1)").arg(marks.join(',')),
                            values);
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

QList<qint64> idsOf(const QList<QSqlRecord> &rows)
{
    QList<qint64> out;
    for (const QSqlRecord &r : rows)
        out << r.value(QStringLiteral("af_Id")).toLongLong();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Today drives both generation and the queries; in an office reused on a later day, the
    // generated dates lie shifted against the tabs' windows.
    const QDate today = QDate::currentDate();
    const QString uid = QStringLiteral("1");
    // Seven timed runs, so each median is the fourth fastest.
    const int runs = 7;
    QElapsedTimer total;
    total.start();
    QSqlDatabase db;
    if (argc > 1) {   // an office generated by an earlier run
        DbParams params = test::serverParams();
        params.database = QString::fromLocal8Bit(argv[1]);
        db = test::openConnection(params, QStringLiteral("bench"));
        // made by an older build, perhaps
        db::createMissingBaseObjects(db);
        db::ensureCaseSearch(db);
    } else {
        std::printf("generating the office...\n");
        DbParams params;
        // Creates the office database under a new name, which is filled into params and printed
        // below.
        db = test::createOfficeDb(QStringLiteral("bench"), &params);
        generate(db, today);
        std::printf("generated %s in %.0f s\n\n", qPrintable(params.database), total.elapsed() / 1000.0);
    }
    // The old statements read today from @d, so both forms work from the same day.
    QSqlQuery(db).exec(QStringLiteral("SET @d = '%1'").arg(today.toString(Qt::ISODate)));
    if (argc > 2 && qstrcmp(argv[2], "--writes-only") == 0) {
        writeCosts(db, today);
        return 0;
    }

    // The project's counters are one row, counted as 1; the old form is a single row of five
    // subqueries.
    report("counters (RefrechNbAffaire)", runs,
           [&] {
               DashboardQueries::counts(db, today, uid);
               return 1;
           },
           [&] { return fetchLiteral(db, literal::counts(uid)); });
    // Indexed by tab + 1, since tabs run from -1 to 4; tab -1 is the old form's default, the next
    // 7 days.
    const char *const tabNames[] = {"tab -1 (next 7 days)", "tab 0 (last month)", "tab 1 (today)",
                                    "tab 2 (tomorrow)",     "tab 3 (week)",       "tab 4 (30 days)"};
    // The window reads a tab a page at a time: its first page, then every page as if scrolled to the end.
    for (int tab = -1; tab < 5; ++tab) {
        auto page = [&](const std::optional<CasePlace> &after) {
            return DashboardQueries::fetch(db, DashboardQueries::tabPage(tab, today, uid, after));
        };
        // The old form reads its whole list with no limit, against the project's first page only.
        report(tabNames[tab + 1], runs, [&] { return int(page(std::nullopt).size()); },
               [&] { return fetchLiteral(db, literal::tabList(tab, uid)); });
        report(qPrintable(QStringLiteral("%1, every page").arg(QLatin1String(tabNames[tab + 1]))), runs,
               [&] { return allPages(page); }, {});
    }
    // Only the dashboard's search loop checks this flag; the browser's quick search below runs in
    // either case.
    const bool searches = !(argc > 2 && qstrcmp(argv[2], "--no-search") == 0);
    // A selective word, Latin phrases, an Arabic name with a number, single characters, nothing.
    for (const QString text : {QStringLiteral("بوزيد 2345"), QStringLiteral("Contrat de bail 9"), QStringLiteral("الخصم 4242"),
                               QStringLiteral("1بن علي 7920"), QStringLiteral("Martin 12"), QStringLiteral("قاسمي"),
                               QStringLiteral("2"), QStringLiteral("ب"), QStringLiteral("%"), QStringLiteral("zzz"),
                               QStringLiteral("طلاق 99")}) {
        if (!searches)
            break;
        // The ids of the first page are collected once, outside the timings, so the bare lookup
        // reads exactly the rows shown.
        const QList<qint64> found = idsOf(searchFirstPage(db, text, uid));
        // Spliced into the old LIKE pattern, a '%' would act as a wildcard, so that text is timed
        // without an old form.
        report(qPrintable(QStringLiteral("search \"%1\" (first page)").arg(text)), runs,
               [&] { return int(searchFirstPage(db, text, uid).size()); },
               text.contains(QLatin1Char('%')) ? std::function<int()>() : [&] { return fetchLiteral(db, literal::search(text, uid)); },
               [&] { return lookup(db, found); });
    }
    // The case browser: its tabs over all classes, and its quick search.
    const char *const stateNames[] = {"browser tab 1 (no number)", "browser tab 2 (pending)", "browser tab 3 (decided)",
                                      "browser tab 4 (archived)"};
    // Browser tabs 1 to 4 compared with the old full list for that af_Arch value, ordered by FDATE
    // descending.
    for (int state = 1; state <= 4; ++state) {
        auto firstPage = [&] {
            QSqlQuery q = CaseStore::tabPage(state, 1, std::nullopt).run(db);
            QList<qint64> ids;
            while (q.next())
                ids << q.value(QStringLiteral("af_Id")).toLongLong();
            return ids;
        };
        const QList<qint64> page = firstPage();
        report(stateNames[state - 1], runs, [&] { return int(firstPage().size()); },
               [&] {
                   return fetchLiteral(db, QStringLiteral("SELECT * from vaffaire where af_Arch=%1 and  af_user > 0  and "
                                                          "Get_permission(af_id,1) order by FDATE DESC").arg(state));
               },
               [&] { return lookup(db, page); });
    }
    // A section's tab: one class, then one of its natures, then a nature none of its cases has.
    const struct {
        const char *name;
        int classe;
        // A null nature means no nature filter; 999 lies outside the generated natures 1 to 60, so
        // that row times an empty result.
        QVariant nature;
    } sections[] = {{"browser tab 4, class 3", 3, QVariant()},
                    {"browser tab 4, class 3, nature 5", 3, 5},
                    {"browser tab 4, class 3, empty nature", 3, 999}};
    for (const auto &section : sections) {
        auto firstPage = [&] {
            // Here the comparison is the project's own full-list statement rather than an old text
            // one.
            QSqlQuery q = CaseStore::tabPage(4, 1, std::nullopt, section.classe, section.nature).run(db);
            QList<qint64> ids;
            while (q.next())
                ids << q.value(QStringLiteral("af_Id")).toLongLong();
            return ids;
        };
        const QList<qint64> page = firstPage();
        report(section.name, runs, [&] { return int(firstPage().size()); },
               [&] { return fetchAll(db, CaseStore::tabQuery(4, section.classe, section.nature, 1)); },
               [&] { return lookup(db, page); });
    }
    // "1بن علي 7920" targets case 1: its client 7920 has the first surname, since 7920 % 8 = 0,
    // and the phrase begins with the case number 1.
    for (const QString text : {QStringLiteral("1بن علي 7920"), QStringLiteral("قاسمي"), QStringLiteral("zzz")}) {
        auto firstPage = [&] {
            QSqlQuery q = CaseStore::searchPage(CaseSearch::condition(db, text, uid), std::nullopt).run(db);
            QList<qint64> ids;
            while (q.next())
                ids << q.value(QStringLiteral("af_Id")).toLongLong();
            return ids;
        };
        const QList<qint64> page = firstPage();
        report(qPrintable(QStringLiteral("browser quick search \"%1\"").arg(text)), runs, [&] { return int(firstPage().size()); },
               [&] { return fetchAll(db, CaseStore::quickSearchQuery(db, text, 1)); }, [&] { return lookup(db, page); });
    }
    // On the day the office was generated, this reminder finds the 250 cases whose filing date is
    // today.
    report("filing reminder (login)", runs, [&] { return int(LoginStore::dueFilings(db).size()); },
           [&] {
               return fetchLiteral(db, QStringLiteral("SELECT *,GetClientNom(af_Client) as clnom FROM `affaire` WHERE "
                                                      "datediff(af_plus1,CURDATE()) < 10 and datediff(af_plus1,CURDATE()) >= 0"));
           });
    report("date search (today)", runs, [&] { return fetchAll(db, DashboardQueries::byHearingDate(today, uid)); }, {});
    report("client search", runs, [&] { return fetchAll(db, DashboardQueries::byClient(7919, uid)); }, {});
    report("agenda, week", runs,
           [&] { return int(AgendaStore::load(db, HearingPeriods::AgendaWeek, today).size()); }, {});
    report("agenda, all", runs, [&] { return int(AgendaStore::load(db, HearingPeriods::All, today).size()); }, {});
    // "--no-writes" skips the trigger write costs at the end.
    if (!(argc > 2 && qstrcmp(argv[2], "--no-writes") == 0))
        writeCosts(db, today);
    // The total includes generating the office when no database name was given.
    std::printf("\nwhole run %.0f s\n", total.elapsed() / 1000.0);
    return 0;
}
