// The synchronisation client against a stand-in service that records every
// request: wire formats, batches, cursors, applying pulled rows, errors, documents.
#include "SyncFixture.h"

#include "core/Sql.h"
#include "support/TestDb.h"

#include <QCryptographicHash>
#include <QtTest>
#include <atomic>

using namespace maktab;
using maktab::sync::Json;
using maktab::test::FakeSyncService;
using maktab::test::Installation;

namespace {

// Inserts count charge rows in one statement from MariaDB's seq_1_to_N sequence table, which
// yields 1 to N; Fac_num takes the sequence number. No statement is run for a count of zero.
void addExpenses(const QSqlDatabase &db, int count)
{
    if (count > 0)
        sql::exec(db, QStringLiteral("INSERT INTO charge (Fac_id, Fac_num, Fac_Date, Fac_desc) "
                                     "SELECT 0, seq, '2024-01-01', 'مصروف' FROM seq_1_to_%1").arg(count));
}

// Counts the rows one push body carries for table.
int rowsIn(const FakeSyncService::Seen &push, const char *table)
{
    const Json body = Json::parse(push.body);
    return int(body["tables"][table]["rows"].size());
}

// Lowercase hex SHA-1, the form the manifest rows below expect for matching digests.
QString digest(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

} // namespace

class TestSyncClient : public QObject {
    Q_OBJECT
private slots:
    void firstSyncSendsEveryRowInBatches_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("batches");
        // At most 300 rows per push: 301 gives 300 then 1, 650 gives 300, 300, 50; no rows means
        // no push request.
        QTest::newRow("none") << 0 << QList<int>{};
        QTest::newRow("300 in one") << 300 << QList<int>{300};
        QTest::newRow("301 in two") << 301 << QList<int>{300, 1};
        QTest::newRow("650") << 650 << QList<int>{300, 300, 50};
    }
    void firstSyncSendsEveryRowInBatches()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, batches);
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl());
        addExpenses(office.db, rows);
        // The client's last error becomes the failure message.
        QVERIFY2(office.client->TrySync(), qPrintable(office.client->FLastError));
        QList<int> sent;
        for (const auto &push : service.seen("/api/sync/push"))
            sent << rowsIn(push, "charge");
        QCOMPARE(sent, batches);
        const auto pulls = service.seen("/api/sync/pull");
        QCOMPARE(pulls.size(), size_t(1));
        // The first pull has no cursor yet, so it sends only device_id; 7 is the default from
        // Installation::stored.
        QCOMPARE(pulls[0].params, (std::map<std::string, std::string>{{"device_id", "7"}}));
        // The cursors the service gave are kept for the next run.
        office.reload();
        // The push cursor is the fake service's answer time and is stored only when something was
        // pushed; with no rows it stays empty.
        QCOMPARE(office.client->FLastPushCursor, rows ? QStringLiteral("2030-01-01 00:00:00") : QString());
        QCOMPARE(office.client->FLastPullCursor, QStringLiteral("2030-01-02 00:00:00"));
        QCOMPARE(office.client->FLastSyncStatus, QStringLiteral("ok"));
    }

    void laterSyncSendsOnlyChangesAndPullsSinceItsCursor()
    {
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl());
        addExpenses(office.db, 3);
        QVERIFY(office.client->TrySync());
        // A pull cursor is planted in sync_config, so the next pull must send it as since.
        sql::exec(office.db, QStringLiteral("UPDATE sync_config SET last_pull_cursor = '2029-05-06 07:08:09' WHERE id = 1"));
        office.reload();
        const QString cursor = office.client->FLastPushCursor;
        service.clearSeen();
        QVERIFY(office.client->TrySync());
        QVERIFY(service.seen("/api/sync/push").empty()); // nothing changed: nothing pushed
        QCOMPARE(service.seen("/api/sync/pull")[0].params.at("since"), std::string("2029-05-06 07:08:09"));
        office.reload();
        // Nothing was pushed, so the push cursor is unchanged.
        QCOMPARE(office.client->FLastPushCursor, cursor);

        // One row changed since: only that row goes, also when its edit kept
        // the stamp (made within the second of the version sent).
        for (const bool sameSecond : {false, true}) {
            // Per the comment above, with this session variable set the update keeps the row's old
            // stamp, so the client must find the change another way than by a newer stamp.
            if (sameSecond)
                test::mustExec(office.db, QStringLiteral("SET @disable_triggers = 1"));
            sql::exec(office.db, QStringLiteral("UPDATE charge SET Fac_desc = ? ORDER BY Fac_id LIMIT 1"),
                      {sameSecond ? QStringLiteral("ثانية") : QStringLiteral("تغيير")});
            // Triggers are turned back on so the later statements stamp rows normally.
            test::mustExec(office.db, QStringLiteral("SET @disable_triggers = 0"));
            service.clearSeen();
            QVERIFY(office.client->TrySync());
            const auto pushes = service.seen("/api/sync/push");
            QCOMPARE(pushes.size(), size_t(1));
            QCOMPARE(rowsIn(pushes[0], "charge"), 1);
        }
    }

    void pushBodyIsCompactOrderedAndEscaped()
    {
        FakeSyncService service;
        // Device 4242 is used to check that device_id is sent as a JSON number.
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl(), 4242);
        // The SQL literal's \n gives a real newline in Fac_desc, and Fac_sTVA is NULL.
        sql::exec(office.db, QStringLiteral("INSERT INTO charge (Fac_id, Fac_num, Fac_Date, Fac_desc, Fac_TVA, Fac_Achat, Fac_sTVA) "
                                            "VALUES (99, 'N1', '2024-02-03', 'مصروف\\nجديد', 2.5, 1, NULL)"));
        QVERIFY(office.client->TrySync());
        const std::string body = service.seen("/api/sync/push").at(0).body;
        // The body must start exactly like this: device_id, then tables, with each row's columns
        // in a fixed order and numbers unquoted.
        const std::string head = "{\"device_id\":4242,\"tables\":{\"charge\":{\"rows\":[{\"Fac_id\":99,\"Fac_num\":\"N1\",";
        const std::string desc = "\"Fac_desc\":\"\\u0645\\u0635\\u0631\\u0648\\u0641\\n\\u062c\\u062f\\u064a\\u062f\"";
        // The date is sent with a 00:00:00 time, the uninserted Fac_Fourni with its value 0, and
        // the decimal as 2.5.
        const std::string numbers = "\"Fac_Date\":\"2024-02-03 00:00:00\",\"Fac_Fourni\":0,\"Fac_TVA\":2.5,";
        const std::string null = "\"Fac_sTVA\":null";
        // Each table ends with its deletions array, even when empty, and the body has no blanks.
        const std::string end = "}],\"deletions\":[]}}}";
        // rfind from position 0 is a starts-with test.
        const bool starts = body.rfind(head, 0) == 0;
        QVERIFY2(starts, body.c_str());
        for (const std::string &part : {desc, numbers, null}) {
            const bool found = body.find(part) != std::string::npos;
            QVERIFY2(found, part.c_str());
        }
        const bool ends = body.size() > end.size() && body.compare(body.size() - end.size(), end.size(), end) == 0;
        QVERIFY(ends);
        for (unsigned char c : body)
            QVERIFY(c >= 32 && c < 128);
    }

    void deletionsAreSentOnceInTheirOwnRequests()
    {
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl());
        addExpenses(office.db, 2);
        QVERIFY(office.client->TrySync());
        // One of the two rows already synchronised is deleted.
        sql::exec(office.db, QStringLiteral("DELETE FROM charge ORDER BY Fac_id LIMIT 1"));
        service.clearSeen();
        QVERIFY(office.client->TrySync());
        const auto pushes = service.seen("/api/sync/push");
        QCOMPARE(pushes.size(), size_t(1));
        const Json body = Json::parse(pushes[0].body);
        // The deletion goes in a request with no rows, and its key is sent as a string even though
        // Fac_id is numeric.
        QCOMPARE(body["tables"]["charge"]["rows"].size(), size_t(0));
        QCOMPARE(body["tables"]["charge"]["deletions"].size(), size_t(1));
        QVERIFY(body["tables"]["charge"]["deletions"][0].is_string());
        service.clearSeen();
        // A third run sends nothing, so a deletion is not sent again after the service accepted
        // it.
        QVERIFY(office.client->TrySync());
        QVERIFY(service.seen("/api/sync/push").empty());
    }

    void pulledRowsKeepOnlyTheTablesOwnColumns()
    {
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl());
        sql::exec(office.db, QStringLiteral("INSERT INTO charge (Fac_id, Fac_num, Fac_Date, Fac_desc) VALUES (55, 'old', '2020-01-01', 'قديم')"));
        // The pulled data mixes cases: row 55 exists locally with its key as a string; members
        // named owner_id in either case and a member for no column; a member that is not an
        // object; an alert time given as a full date-time; and a table whose value is not an
        // object. The checks below show what each becomes.
        service.setAnswer("/api/sync/pull", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("{\"server_time\":\"2030-01-02 00:00:00\",\"tables\":{\n                \"charge\":{\"rows\":[\n                  {\"Fac_id\":\"55\",\"owner_id\":3,\"Fac_num\":\"new\",\"Fac_desc\":null,\"Fac_Date\":\"2024-03-01 00:00:00\",\"updated_at\":\"2024-03-01 10:00:00\"},\n                  {\"Fac_id\":56,\"OWNER_ID\":\"x\",\"Fac_num\":\"\\u062c\",\"Fac_Date\":\"2024-03-02 00:00:00\",\"updated_at\":\"2024-03-02 10:00:00\",\"no_such_column\":\"1; DROP TABLE client\"},\n                  \"not a row\"],\n                  \"deletions\":[]},\n                \"alert\":{\"rows\":[{\"id\":\"A1\",\"Subject\":\"موعد\",\"dt_appointment\":\"2024-04-05 00:00:00\",\"time_appointment\":\"1899-12-30 09:30:00\"}]},\n                \"paiement\":\"not an object\"}}", "application/json");
        });
        QVERIFY2(office.client->TrySync(), qPrintable(office.client->FLastError));
        QSqlQuery q = sql::exec(office.db, QStringLiteral("SELECT Fac_num, Fac_desc, updated_at FROM charge ORDER BY Fac_id"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("new"));
        QVERIFY(q.isNull(1)); // a null member stores NULL
        // updated_at is the pulled row's value, not a local stamp.
        QCOMPARE(q.value(2).toDateTime().toString(Qt::ISODate), QStringLiteral("2024-03-01T10:00:00"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ج"));
        QCOMPARE(sql::scalar(office.db, QStringLiteral("SELECT COUNT(*) FROM client")).toInt(), 0);
        // Only the time part of time_appointment is kept, so the appointment reads 09:30.
        QCOMPARE(sql::scalar(office.db, QStringLiteral("SELECT CONCAT(dt_appointment, ' ', time_appointment) FROM alert")).toString(),
                 QStringLiteral("2024-04-05 09:30:00"));
        // Received rows are not changes of this installation.
        QCOMPARE(sql::scalar(office.db, QStringLiteral("SELECT COUNT(*) FROM charge WHERE updated_at > NOW() - INTERVAL 1 HOUR")).toInt(), 0);
    }

    void pulledDeletionsRemoveRowsWithoutSendingThemBack()
    {
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl());
        // An hour-ahead push cursor makes these rows count as already sent, so this run has
        // nothing to push.
        sql::exec(office.db, QStringLiteral("INSERT INTO charge (Fac_id, Fac_num, Fac_Date) VALUES (55, 'a', '2020-01-01'), (56, 'b', '2020-01-01')"));
        sql::exec(office.db, QStringLiteral("UPDATE sync_config SET last_push_cursor = NOW() + INTERVAL 1 HOUR WHERE id = 1"));
        office.reload();
        service.setAnswer("/api/sync/pull", [](const httplib::Request &, httplib::Response &response) {
            // Deletion keys are accepted both as numbers and as strings.
            response.set_content("{\"server_time\":\"2030-01-02 00:00:00\",\"tables\":{\"charge\":{\"rows\":[],\"deletions\":[55,\"56\"]}}}",
                                 "application/json");
        });
        QVERIFY(office.client->TrySync());
        QCOMPARE(sql::scalar(office.db, QStringLiteral("SELECT COUNT(*) FROM charge")).toInt(), 0);
        // Rows removed by a pull leave no entry in sync_deletions, so they are never pushed back
        // as deletions.
        QCOMPARE(sql::scalar(office.db, QStringLiteral("SELECT COUNT(*) FROM sync_deletions")).toInt(), 0);
    }

    void failuresAreRecordedWithTheirReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        // CR and LF each become a space, giving "line one  line two " (19 characters). The body
        // text is then cut at 200 characters and "..." is added, which leaves 181 x's.
        const QByteArray longBody = "line one\r\nline two " + QByteArray(240, 'x');
        QTest::newRow("long error body") << 500 << longBody
            << QStringLiteral("HTTP 500 [GET /api/sync/pull?device_id=7]: line one  line two ")
                   + QString(200 - 19, QLatin1Char('x')) + QStringLiteral("...");
        // A JSON reply that is not an object is reported with its body; a blank reply gets another
        // message, without a body.
        QTest::newRow("array") << 200 << QByteArray("[1,2]")
            << QStringLiteral("استجابة ليست JSON [GET /api/sync/pull?device_id=7] HTTP 200: [1,2]");
        QTest::newRow("blank") << 200 << QByteArray(" \n")
            << QStringLiteral("استجابة فارغة [GET /api/sync/pull?device_id=7] HTTP 200");
        // Control bytes appear in the message as \x escapes instead of raw bytes.
        QTest::newRow("control bytes") << 500 << QByteArray("bad\x1b[31mred\x07")
            << QStringLiteral("HTTP 500 [GET /api/sync/pull?device_id=7]: bad\\x1b[31mred\\x07");
    }
    void failuresAreRecordedWithTheirReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl());
        service.setAnswer("/api/sync/pull", [&](const httplib::Request &, httplib::Response &response) {
            response.status = status;
            response.set_content(reply.toStdString(), "text/plain");
        });
        QVERIFY(!office.client->TrySync());
        QCOMPARE(office.client->FLastError, message);
        QSqlQuery q = sql::exec(office.db, QStringLiteral("SELECT last_sync_status, last_sync_error FROM sync_config"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("error"));
        // The stored error is cut to 255 characters, while FLastError keeps the whole message.
        QCOMPARE(q.value(1).toString(), message.left(255));
    }

    // A redirect never takes the password or the token to another origin
    // (another host, port, or from https to http): refused, told in Arabic.
    void redirectsToAnotherOriginAreRefused_data()
    {
        QTest::addColumn<int>("code");
        for (int code : {301, 302, 303, 307, 308})
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    void redirectsToAnotherOriginAreRefused()
    {
        QFETCH(int, code);
        FakeSyncService service, stranger;
        // Device 0, slot 0 and no token: not registered, so only Login is tried.
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl(), 0, 0, QString());
        const std::string elsewhere = stranger.baseUrl().toStdString();
        service.setAnswer("/api/login", [&](const httplib::Request &, httplib::Response &response) {
            // The redirect points to the other fake service, which has a different port and so
            // another origin.
            response.set_redirect(elsewhere + "/api/login", code);
        });
        stranger.setAnswer("/api/login", [](const httplib::Request &, httplib::Response &response) {
            response.set_content(R"({"token":"STRANGER"})", "application/json");
        });
        try {
            office.client->Login(QStringLiteral("0661"), QStringLiteral("pw"));
            QFAIL("a redirect to another origin was followed");
        } catch (const sync::SyncError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("توجيه")), qPrintable(e.message()));
        }
        // The other service never got any request, so the phone and password did not reach it.
        QVERIFY(stranger.seen().empty());
        office.reload();
        // Read back from the database: the refused login stored no token.
        QCOMPARE(office.client->FToken, QString());

        // Within the service's own origin a redirect is followed, token and all.
        service.setAnswer("/api/login", [&](const httplib::Request &, httplib::Response &response) {
            // A 303 turns the POST into a GET, which would drop the body, so 307 is used in its
            // place.
            response.set_redirect("/api/v2/login", code == 303 ? 307 : code);
        });
        service.setAnswer("/api/v2/login", [](const httplib::Request &request, httplib::Response &response) {
            // The token comes back only if the phone is still in the body, proving the redirected
            // request carried it.
            response.set_content(request.body.find("0661") != std::string::npos ? R"({"token":"OWN"})" : "{}", "application/json");
        });
        QVERIFY(office.client->Login(QStringLiteral("0661"), QStringLiteral("pw")));
        QCOMPARE(office.client->FToken, QStringLiteral("OWN"));
    }

    // Plain http only to this computer; any other host needs https. Nothing is sent.
    void plainHttpOnlyForLoopback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("other host") << "http://192.0.2.10:8080" << false;
        QTest::newRow("named host") << "http://sync.example.invalid" << false;
        // "LOOP" is replaced by the fake service's own loopback address.
        QTest::newRow("loopback") << "LOOP" << true;
    }
    void plainHttpOnlyForLoopback()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), url == QLatin1String("LOOP") ? service.baseUrl() : url);
        const bool ok = office.client->TrySync();
        QCOMPARE(ok, allowed);
        // The refusal names https, so the user learns what is required.
        if (!allowed)
            QVERIFY2(office.client->FLastError.contains(QStringLiteral("https")), qPrintable(office.client->FLastError));
    }

    // A reply larger than its route allows ends the request instead of the memory.
    void oversizedReplyIsRefused()
    {
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl());
        service.setAnswer("/api/sync/push", [](const httplib::Request &, httplib::Response &response) {
            // 5 << 20 is 5 MiB of spaces ahead of a valid "{}", so the reply is valid JSON; only
            // its size causes the refusal.
            response.set_content(std::string(5 << 20, ' ') + "{}", "application/json");
        });
        addExpenses(office.db, 1);
        QVERIFY(!office.client->TrySync());
        QVERIFY2(office.client->FLastError.contains(QStringLiteral("أكبر من المسموح")), qPrintable(office.client->FLastError));
    }

    // A path escape such as %3A survives into the message as it was sent.
    void messageKeepsThePathAsSent()
    {
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl());
        service.setAnswer("/api/blob/download", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("oops", "text/plain");
        });
        try {
            // The source id "x:y" is percent-encoded in the query. The reply "oops" with status
            // 200 is not JSON, so the call throws.
            office.client->DownloadBlob(QStringLiteral("report"), QStringLiteral("Bfile"), QStringLiteral("x:y"));
            QFAIL("no error");
        } catch (const sync::SyncError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("source_id=x%3Ay] HTTP 200: oops")), qPrintable(e.message()));
        }
    }

    // The service's 503 (a conflict to retry) costs a few tries of that one request, not the run.
    void busyServiceIsRetried()
    {
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl());
        // Atomic because the handler runs on the service's thread while the test reads the count.
        std::atomic<int> calls{0};
        service.setAnswer("/api/sync/push", [&](const httplib::Request &, httplib::Response &response) {
            // The first two pushes get 503 and the third succeeds. A count of 3 shows the same
            // request was retried twice and the run still succeeded.
            if (++calls <= 2) {
                response.status = 503;
                response.set_content(R"({"error":"busy"})", "application/json");
                return;
            }
            response.set_content(R"({"server_time":"2030-01-01 00:00:00"})", "application/json");
        });
        addExpenses(office.db, 1);
        QVERIFY2(office.client->TrySync(), qPrintable(office.client->FLastError));
        QCOMPARE(calls.load(), 3);
    }

    void unregisteredInstallationDoesNotSync()
    {
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl(), 0, 0, QString());
        // No device or token, so the run fails with an error message.
        QVERIFY(!office.client->TrySync());
        QVERIFY(!office.client->FLastError.isEmpty());
        // It fails before sending anything.
        QVERIFY(service.seen().empty());
    }

    void documentsFollowTheManifest_data()
    {
        QTest::addColumn<QString>("local");      // key=bytes|... ("-" for NULL)
        QTest::addColumn<QString>("manifest");   // the "manifest" member's JSON
        QTest::addColumn<QStringList>("uploads");
        QTest::addColumn<QStringList>("downloads");
        QTest::addColumn<QString>("after");      // key=bytes after the run
        const QString abc = digest("abc");
        // Rows: a document the service lacks is uploaded; one the service has and the local row
        // lacks is downloaded. Equal digests move nothing. Different digests upload first, then
        // download the service's copy. A manifest member or manifest that is not an object counts
        // as empty. A download for a missing local row writes nothing. An empty document is still
        // uploaded.
        QTest::newRow("only here: uploaded, not downloaded") << "1=abc" << "{\"fo_file\":{}}"
                                                             << QStringList{"1"} << QStringList{} << "1=abc";
        QTest::newRow("only there: downloaded") << "1=-" << QString::fromUtf8("{\"fo_file\":{\"1\":\"%1\"}}").arg(digest("srv"))
                                                << QStringList{} << QStringList{"1"} << "1=srv";
        QTest::newRow("same digest: nothing moves") << "1=abc" << QString::fromUtf8("{\"fo_file\":{\"1\":\"%1\"}}").arg(abc)
                                                    << QStringList{} << QStringList{} << "1=abc";
        QTest::newRow("different: up, then the service's copy down") << "1=abc" << "{\"fo_file\":{\"1\":\"0000\"}}"
                                                                     << QStringList{"1"} << QStringList{"1"} << "1=srv";
        QTest::newRow("member not an object") << "1=abc|2=def" << "{\"fo_file\":[]}"
                                              << QStringList{"1", "2"} << QStringList{} << "1=abc|2=def";
        QTest::newRow("no manifest object") << "1=abc" << "\"none\"" << QStringList{"1"} << QStringList{} << "1=abc";
        QTest::newRow("no local row: asked, nothing written") << "" << "{\"fo_file\":{\"9\":\"00\"}}"
                                                               << QStringList{} << QStringList{"9"} << "";
        QTest::newRow("empty document") << "1=" << "{\"fo_file\":{}}" << QStringList{"1"} << QStringList{} << "1=";
    }
    void documentsFollowTheManifest()
    {
        QFETCH(QString, local);
        QFETCH(QString, manifest);
        QFETCH(QStringList, uploads);
        QFETCH(QStringList, downloads);
        QFETCH(QString, after);
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl());
        QHash<QString, QByteArray> before;
        for (const QString &pair : local.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const QString key = pair.section(QLatin1Char('='), 0, 0), bytes = pair.section(QLatin1Char('='), 1);
            // before keeps the bytes each upload must carry, compared by source_id.
            before.insert(key, QByteArray("", 0) + bytes.toUtf8());
            // "-" binds a typed null so fo_file is NULL; any other text, even empty, binds bytes.
            sql::exec(office.db, QStringLiteral("INSERT INTO formular (fo_id, fo_nom, fo_path, fo_file) VALUES (?, 'n', 'p', ?)"),
                      {key, bytes == QLatin1String("-") ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(before.value(key))});
        }
        // An hour-ahead push cursor keeps the inserted rows out of the push, so only document
        // requests are checked.
        sql::exec(office.db, QStringLiteral("UPDATE sync_config SET last_push_cursor = NOW() + INTERVAL 1 HOUR WHERE id = 1"));
        office.reload();
        const std::string manifestText = manifest.toStdString();
        service.setAnswer("/api/blob/manifest", [&](const httplib::Request &request, httplib::Response &response) {
            // Only formular gets the row's manifest; every other table gets an empty one.
            response.set_content(request.get_param_value("table") == "formular" ? "{\"manifest\":" + manifestText + "}"
                                                                                 : std::string("{\"manifest\":{}}"),
                                 "application/json");
        });
        service.setAnswer("/api/blob/download", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("{\"data\":\"c3J2\"}", "application/json"); // "srv"
        });
        QVERIFY2(office.client->TrySync(), qPrintable(office.client->FLastError));
        QStringList up, down;
        for (const auto &s : service.seen("/api/blob/upload")) {
            const Json body = Json::parse(s.body);
            // The upload body must start with "table", the key order
            // documentsTravelInBase64LinesOf76 also checks.
            QCOMPARE(QString::fromStdString(body.begin().key()), QStringLiteral("table"));
            QCOMPARE(body["column"], Json("fo_file"));
            const QByteArray data = QByteArray::fromStdString(body["data"].get<std::string>());
            // The uploaded Base64 must decode to the exact local bytes.
            QCOMPARE(QByteArray::fromBase64(data), before.value(QString::fromStdString(body["source_id"].get<std::string>())));
            up << QString::fromStdString(body["source_id"].get<std::string>());
        }
        // Only formular downloads count; other tables' requests are ignored.
        for (const auto &s : service.seen("/api/blob/download"))
            if (s.params.at("table") == "formular")
                down << QString::fromStdString(s.params.at("source_id"));
        QCOMPARE(up, uploads);
        QCOMPARE(down, downloads);
        QStringList now;
        QSqlQuery q = sql::exec(office.db, QStringLiteral("SELECT fo_id, fo_file FROM formular ORDER BY fo_id"));
        // NULL is written "-" so the result can be compared with the after column.
        while (q.next())
            now << q.value(0).toString() + QLatin1Char('=') + (q.isNull(1) ? QStringLiteral("-") : q.value(1).toString());
        QCOMPARE(now.join(QLatin1Char('|')), after);
    }

    void documentsTravelInBase64LinesOf76()
    {
        FakeSyncService service;
        Installation office = Installation::stored(QStringLiteral("a"), service.baseUrl());
        // 200 bytes make 268 Base64 characters (67 groups of 4), so 3 full lines of 76 and a last
        // line of 40.
        QByteArray bytes(200, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        sql::exec(office.db, QStringLiteral("INSERT INTO report (an_id, an_aff, an_nom, an_bath, Bfile) VALUES (5, 1, 'n', 'p', ?)"), {bytes});
        QVERIFY(office.client->TrySync());
        const auto up = service.seen("/api/blob/upload");
        QCOMPARE(up.size(), size_t(1));
        // Keys come in the order table, column, source_id, data, with the id as a string.
        const std::string head = "{\"table\":\"report\",\"column\":\"Bfile\",\"source_id\":\"5\",\"data\":\"";
        const bool starts = up[0].body.rfind(head, 0) == 0;
        QVERIFY(starts);
        const std::string data = Json::parse(up[0].body)["data"].get<std::string>();
        // After JSON parsing, the escaped breaks are a real CRLF, so splitting on LF leaves a CR
        // at the end of every line but the last.
        const QList<QByteArray> lines = QByteArray::fromStdString(data).split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], bytes.toBase64().left(76) + "\r");
        // 268 - 228 = 40 characters, with no CR after the last line.
        QCOMPARE(lines[3].size(), 268 - 3 * 76);
    }
};

QTEST_GUILESS_MAIN(TestSyncClient)
#include "tst_syncclient.moc"
