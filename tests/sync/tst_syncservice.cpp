// The reference service on its own: accounts, tokens, device slots and documents.
#include "ServiceDb.h"
#include "SyncServer.h"
#include "support/SyncServiceProcess.h"
#include "support/TestDb.h"

#include <QSqlQuery>
#include <QtTest>
#include <thread>
#include <httplib.h>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
using maktab::test::SyncServiceProcess;

namespace {

// Status 0 and a null body mean no HTTP answer arrived at all.
struct Answer {
    int status = 0;
    Json body;
};

// Posts JSON to the service on loopback. The 120-second read timeout leaves room for a push held
// up by a locked row. The Authorization header is sent only for a non-empty token. The body is
// parsed without exceptions, so a non-JSON reply becomes nlohmann's discarded value, not an error.
Answer post(int port, const std::string &path, const Json &body, const std::string &token = {})
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    const auto result = client.Post(path.c_str(), headers, body.dump(), "application/json");
    if (!result)
        return {};
    return {result->status, Json::parse(result->body, nullptr, false)};
}

// Unlike post, this always sends an Authorization header, and any transport failure or status
// other than 200 gives a null Json.
Json get(int port, const std::string &path, const std::string &token)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);
    const auto result = client.Get(path.c_str(), httplib::Headers{{"Authorization", "Bearer " + token}});
    return result && result->status == 200 ? Json::parse(result->body, nullptr, false) : Json();
}

// Registers the phone with the fixed password "secret" and logs in. The register answer is ignored
// because a taken phone also answers 200. The result is an empty string if the login body has no
// token.
std::string tokenFor(int port, const std::string &phone)
{
    post(port, "/api/register", {{"name", "office"}, {"phone", phone}, {"password", "secret"}});
    const Answer a = post(port, "/api/login", {{"phone", phone}, {"password", "secret"}});
    return a.body.value("token", std::string());
}

} // namespace

// All tests share one service process started once, so each test uses its own phone number (0550
// to 0555) to keep its accounts apart.
class TestSyncService : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests; on failure the service's own error text is printed.
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.error()));
    }

    // The second registration with the same phone still answers 200, but its password is refused
    // with 401. The first password logs in and returns a token of at least 32 characters.
    void logsInOnlyWithTheRightPassword()
    {
        const int port = m_service.port();
        QCOMPARE(post(port, "/api/register", {{"name", "a"}, {"phone", "0550"}, {"password", "pw1"}}).status, 200);
        // Taken phones are not told apart; the first owner keeps the account.
        QCOMPARE(post(port, "/api/register", {{"name", "b"}, {"phone", "0550"}, {"password", "pw2"}}).status, 200);
        QCOMPARE(post(port, "/api/login", {{"phone", "0550"}, {"password", "pw2"}}).status, 401);
        const Answer ok = post(port, "/api/login", {{"phone", "0550"}, {"password", "pw1"}});
        QCOMPARE(ok.status, 200);
        QVERIFY(ok.body.value("token", std::string()).size() >= 32);
    }

    // Slots are keyed by mac_serial within an account. PC-1 gets index 1 and PC-2 gets index 2.
    // Activating PC-1 again returns index 1 and the same device_id, and the limit reported is 50
    // devices.
    void givesEachComputerItsOwnLastingSlot()
    {
        const int port = m_service.port();
        const std::string token = tokenFor(port, "0551");
        const Answer first = post(port, "/api/device/activate", {{"mac_serial", "PC-1"}, {"name", "desk"}}, token);
        const Answer second = post(port, "/api/device/activate", {{"mac_serial", "PC-2"}, {"name", "laptop"}}, token);
        const Answer again = post(port, "/api/device/activate", {{"mac_serial", "PC-1"}, {"name", "desk"}}, token);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.body["device_index"].get<int>(), 1);
        QCOMPARE(second.body["device_index"].get<int>(), 2);
        QCOMPARE(again.body["device_index"].get<int>(), 1);
        QCOMPARE(again.body["device_id"], first.body["device_id"]);
        QCOMPARE(first.body["max_devices"].get<int>(), 50);
        // Slots are per account: another office starts at 1 again.
        const Answer other = post(port, "/api/device/activate", {{"mac_serial", "PC-1"}}, tokenFor(port, "0552"));
        QCOMPARE(other.body["device_index"].get<int>(), 1);
        QVERIFY(other.body["device_id"] != first.body["device_id"]);
    }

    // One row sends no Authorization header at all; the other sends a well-formed 32-character
    // token that no login issued.
    void refusesRequestsWithoutAValidToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("none") << QString();
        QTest::newRow("unknown") << QStringLiteral("0123456789abcdef0123456789abcdef");
    }
    void refusesRequestsWithoutAValidToken()
    {
        QFETCH(QString, token);
        // Each of the three protected routes must answer 401, and a failure names the path.
        for (const char *path : {"/api/device/activate", "/api/sync/push", "/api/blob/upload"}) {
            const Answer a = post(m_service.port(), path, {{"mac_serial", "X"}}, token.toStdString());
            QVERIFY2(a.status == 401, path);
        }
    }

    // A document reaches the service whole however its JSON is written.
    void takesDocumentsInAnyJsonShape_data()
    {
        // lineBreaks makes the test split the Base64 text, and key is the source_id used to
        // download it back.
        QTest::addColumn<QByteArray>("body"); // %1 stands for the data text
        QTest::addColumn<bool>("lineBreaks");
        QTest::addColumn<QString>("key");
        QTest::newRow("as the client writes it") << QByteArray(R"({"table":"formular","column":"fo_file","source_id":"1","data":"%1"})")
                                                 << true << "1";
        QTest::newRow("blanks, a number key") << QByteArray(R"( { "table" : "formular" , "column":"fo_file", "source_id": 2, "data": "%1" } )")
                                              << false << "2";
        QTest::newRow("members in another order") << QByteArray(R"({"data":"%1","source_id":"3","column":"fo_file","table":"formular"})")
                                                  << true << "3";
        QTest::newRow("escaped key") << QByteArray(R"({"table":"formular","column":"fo_file","source_id":"4","data":"%1"})")
                                     << false << "4";
        QTest::newRow("escaped slashes") << QByteArray(R"({"table":"formular","column":"fo_file","source_id":"5","data":"%1"})")
                                         << false << "5";
    }
    void takesDocumentsInAnyJsonShape()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, lineBreaks);
        QFETCH(QString, key);
        // Every seventh byte (i = 0, 7, 14, ...) takes the low byte of i, and all others are 0xff.
        // For example, bytes 1 to 6 are all 0xff.
        QByteArray bytes(1000, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i % 7 ? 0xff : i); // many '/' in its Base64
        QByteArray data = bytes.toBase64();
        // Inserts the JSON escape \r\n as four characters after each run of 76 Base64 characters.
        // The step is 76 + 4 because each insert moves the following text four places on.
        if (lineBreaks)
            for (qsizetype at = 76; at < data.size(); at += 76 + 4)
                data.insert(at, "\\r\\n");
        // Only this row writes every '/' as "\/", which JSON allows as an escape of the same
        // character.
        if (QTest::currentDataTag() == QLatin1String("escaped slashes"))
            data.replace("/", "\\/");
        const std::string token = tokenFor(m_service.port(), "0553");
        httplib::Client client("127.0.0.1", m_service.port());
        const httplib::Headers headers{{"Authorization", "Bearer " + token}};
        // QByteArray::replace changes body in place before it is sent.
        const auto up = client.Post("/api/blob/upload", headers, body.replace("%1", data).toStdString(), "application/json");
        QVERIFY(up && up->status == 200);
        const auto down = client.Get(("/api/blob/download?table=formular&column=fo_file&source_id=" + key.toStdString()).c_str(), headers);
        QVERIFY(down && down->status == 200);
        const Json reply = Json::parse(down->body);
        // Getting the original 1000 bytes back means the service removed the line breaks and slash
        // escapes before storing the data.
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(reply["data"].get<std::string>())), bytes);
    }

    // A push that commits late (a busy or lagging database) still reaches a
    // device that pulled meanwhile: cursors count the account's changes, not a clock.
    void pullCursorMissesNoLateCommit()
    {
        // Device A pushes late1 at version 1, and device B pulls to get a first cursor.
        const int port = m_service.port();
        const std::string account = tokenFor(port, "0554");
        auto device = [&](const char *serial) {
            const Json a = post(port, "/api/device/activate", {{"mac_serial", serial}}, account).body;
            return std::make_pair(a.value("device_id", qint64(0)), a.value("token", std::string()));
        };
        const auto [a, aToken] = device("PC-LATE-A");
        const auto [b, bToken] = device("PC-LATE-B");
        // a and aToken are copied into the lambda by name because structured bindings cannot be
        // captured directly before C++20.
        auto push = [&, a = a, aToken = aToken](const char *version) {
            // Each version gets its own updated_at second and v, so B can tell which push it
            // received.
            const Json row{{"af_Id", "late1"}, {"updated_at", std::string("2024-01-01 10:00:0") + version}, {"v", version}};
            return post(port, "/api/sync/push", {{"device_id", a}, {"tables", {{"affaire", {{"rows", Json::array({row})}, {"deletions", Json::array()}}}}}},
                        aToken).status;
        };
        QCOMPARE(push("1"), 200);
        const std::string pullPath = "/api/sync/pull?device_id=" + std::to_string(b);
        Json first = get(port, pullPath, bToken);
        QVERIFY(first.is_object());
        // Another session holds the row, so the next push waits inside its transaction.
        const maktab::DbParams p = maktab::test::serverParams();
        // A separate connection under its own name locks the row, so the service's push waits on
        // it.
        QSqlDatabase lockDb = maktab::test::openConnection(p, QStringLiteral("late-lock"));
        QSqlQuery lock(lockDb);
        QVERIFY(lock.exec(QStringLiteral("USE `%1`").arg(m_service.databaseName())));
        QVERIFY(lock.exec(QStringLiteral("START TRANSACTION")));
        QVERIFY(lock.exec(QStringLiteral("SELECT row_json FROM sync_rows WHERE row_key = 'late1' FOR UPDATE")));
        // Written by the pusher thread and read here after join.
        std::atomic<int> late{0};
        std::thread pusher([&] { late = push("2"); });
        // Past the few seconds of overlap a clock-based cursor allowed.
        QTest::qWait(7000);
        // server_time holds a space and colons, so it is URL-encoded. This pull's server_time
        // becomes the cursor for the last pull.
        const Json meanwhile = get(port, pullPath + "&since=" + httplib::detail::encode_query_param(first.value("server_time", std::string())), bToken);
        QVERIFY(meanwhile.is_object());
        QVERIFY(lock.exec(QStringLiteral("COMMIT")));
        pusher.join();
        QCOMPARE(late.load(), 200);
        const std::string cursor = meanwhile.value("server_time", std::string());
        // After the commit, a pull from the cursor given during the wait must return exactly one
        // row, the version-2 one.
        const Json after = get(port, pullPath + "&since=" + httplib::detail::encode_query_param(cursor), bToken);
        QVERIFY(after.is_object());
        const Json rows = after["tables"]["affaire"]["rows"];
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows[0].value("v", std::string()), std::string("2"));
    }

    // The web download's cursor is the largest web_received_at the office got:
    // a change number, so no clock decides what is sent; a time still works.
    void webDownloadCursorCountsChanges()
    {
        const int port = m_service.port();
        const std::string token = tokenFor(port, "0555");
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(120, 0);
        const httplib::Headers auth{{"Authorization", "Bearer " + token}};
        // Posts one row with id and name both set to key as a form-encoded JSON array.
        auto upload = [&](const std::string &key) {
            const std::string rows = Json::array({{{"id", key}, {"name", key}}}).dump();
            const auto r = client.Post("/api/win_v1/dbtarvel_sync_up", auth,
                                       "table=clients&arr_json=" + httplib::detail::encode_query_param(rows),
                                       "application/x-www-form-urlencoded");
            return r ? r->status : 0;
        };
        auto download = [&](const std::string &since) {
            const auto r = client.Get(("/api/win_v1/dbtarvel_sync_down?table=clients&last_sync=" +
                                       httplib::detail::encode_query_param(since)).c_str(), auth);
            // A failure gives a null Json, whose size() is 0.
            return r && r->status == 200 ? Json::parse(r->body, nullptr, false) : Json();
        };
        QCOMPARE(upload("c1"), 200);
        QCOMPARE(upload("c2"), 200);
        const Json all = download("");
        QCOMPARE(int(all.size()), 2);
        std::string cursor;
        for (const Json &row : all)
            cursor = std::max(cursor, row.value("web_received_at", std::string()));
        // Pulling from the cursor returns nothing until c3 is uploaded, and then returns only c3.
        QCOMPARE(int(download(cursor).size()), 0);
        QCOMPARE(upload("c3"), 200);
        const Json next = download(cursor);
        QCOMPARE(int(next.size()), 1);
        QCOMPARE(next[0].value("id", std::string()), std::string("c3"));
        // A date-time cursor older than every change returns all three rows.
        QCOMPARE(int(download("2000-01-01 00:00:00").size()), 3);
    }

    // Conflicts are run again after a pause, then answered 503 with a reason.
    void retriesConflictsThenAnswersBusy()
    {
        const maktab::DbParams p = maktab::test::serverParams();
        QSqlDatabase db = maktab::test::openConnection(p, QStringLiteral("retry"));
        int calls = 0;
        // A 1213 deadlock is retried. The first two calls throw and the third returns, so the
        // function runs three times.
        syncd::inTransaction(db, [&] {
            if (++calls < 3)
                throw syncd::DbError("Deadlock found when trying to get lock", QStringLiteral("1213"));
        });
        QCOMPARE(calls, 3);
        calls = 0;
        // A deadlock on every call stops after six runs and ends as Busy.
        QVERIFY_THROWS_EXCEPTION(syncd::Busy, syncd::inTransaction(db, [&] {
            ++calls;
            throw syncd::DbError("Deadlock found when trying to get lock", QStringLiteral("1213"));
        }));
        QCOMPARE(calls, 6);
        calls = 0;
        // A 1062 duplicate is not retried: one run, and the DbError itself comes out.
        QVERIFY_THROWS_EXCEPTION(syncd::DbError, syncd::inTransaction(db, [&] {
            ++calls;
            throw syncd::DbError("Duplicate entry", QStringLiteral("1062"));
        }));
        QCOMPARE(calls, 1);

        // The server is bound to loopback with port 0, so it gets its port from bind_to_any_port
        // below.
        auto server = syncd::makeServer({"127.0.0.1", 0, {}, {}});
        // The route stands for any whose transaction kept conflicting.
        server->set_pre_routing_handler([](const httplib::Request &, httplib::Response &) {
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Busy thrown from a handler must come back as 503 with its text in the JSON error member.
        server->Get("/busy", [](const httplib::Request &, httplib::Response &) { throw syncd::Busy("the rows are busy"); });
        const int port = server->bind_to_any_port("127.0.0.1");
        std::thread serving([&] { server->listen_after_bind(); });
        httplib::Client client("127.0.0.1", port);
        const auto answer = client.Get("/busy");
        // The server is stopped only after the answer has arrived, and joining waits for
        // listen_after_bind to return.
        server->stop();
        serving.join();
        QVERIFY(answer);
        QCOMPARE(answer->status, 503);
        QCOMPARE(Json::parse(answer->body).value("error", std::string()), std::string("the rows are busy"));
    }

private:
    // One service process is started in initTestCase and serves every test.
    SyncServiceProcess m_service;
};

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_syncservice.moc"
