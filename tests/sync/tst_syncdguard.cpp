// The reference service against hostile callers: nested JSON, oversized and
// token-less bodies, slow connections, stolen or old tokens, guessed calendar
// addresses and implausible values.
#include "support/SyncServiceProcess.h"
#include "support/TestDb.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QUrl>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using Json = nlohmann::ordered_json;
using maktab::test::SyncServiceProcess;

namespace {

// A status of 0 with empty text means no HTTP answer arrived at all; body() parses without
// throwing, so empty or malformed text gives a discarded JSON value whose value() calls then fall
// back to their defaults.
struct Answer {
    int status = 0;
    std::string text;
    Json body() const { return Json::parse(text, nullptr, false); }
};

// Each call opens its own client, so no connection is reused between requests; for GET the body
// and type are ignored, and a failed or timed-out request returns the default Answer, status 0.
Answer send(int port, const std::string &method, const std::string &path, const std::string &body = {},
            const std::string &token = {}, const std::string &type = "application/json")
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0); // passwords are hashed slowly on purpose
    httplib::Headers headers;
    // An empty token sends no Authorization header at all, which is how the tests call routes
    // anonymously.
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    const auto result = method == "GET" ? client.Get(path.c_str(), headers)
                                        : client.Post(path.c_str(), headers, body, type.c_str());
    if (!result)
        return {};
    return {result->status, result->body};
}

// Serialises the JSON and posts it with the default application/json type.
Answer post(int port, const std::string &path, const Json &body, const std::string &token = {})
{
    return send(port, "POST", path, body.dump(), token);
}

// The register answer is ignored, so a phone already registered with this same password still
// yields a token; an empty string means the log-in failed or its answer had no token.
std::string loginToken(int port, const std::string &phone)
{
    post(port, "/api/register", {{"name", "office"}, {"phone", phone}, {"password", "secret"}});
    return post(port, "/api/login", {{"phone", phone}, {"password", "secret"}}).body().value("token", std::string());
}

struct Device {
    qint64 id = 0;
    std::string token;
};

// A failed activation yields id 0 and an empty token, which is why callers check for id > 0.
Device activate(int port, const std::string &accountToken, const std::string &serial)
{
    const Json a = post(port, "/api/device/activate", {{"mac_serial", serial}, {"name", "pc"}}, accountToken).body();
    return {a.value("device_id", qint64(0)), a.value("token", std::string())};
}

std::string pushBody(qint64 device, const Json &rows, const Json &deletions = Json::array())
{
    return Json{{"device_id", device}, {"tables", {{"affaire", {{"rows", rows}, {"deletions", deletions}}}}}}.dump();
}

// Rows of `affaire` a first pull brings.
Json pulledCases(int port, const Device &d)
{
    // A null JSON value, not an array, comes back on any non-200 or malformed answer, so tests use
    // is_array() to tell whether a token was accepted; at() throws if the answer has tables but no
    // affaire rows.
    const Answer a = send(port, "GET", "/api/sync/pull?device_id=" + std::to_string(d.id), {}, d.token);
    const Json pulled = a.body();
    if (a.status != 200 || !pulled.is_object() || !pulled.contains("tables"))
        return Json();
    return pulled.at("tables").at("affaire").at("rows");
}

// A raw TCP connection to the service from `source` (any 127.x address).
int connectFrom(const char *source, int port)
{
    // Binding a chosen 127.x source address before connecting makes each test look like a separate
    // caller to the service's per-address limit.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A single send whose result is ignored; MSG_NOSIGNAL keeps a write to a connection the service
// already closed from raising SIGPIPE and ending the test process.
void writeAll(int fd, const std::string &text) { [[maybe_unused]] ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// What arrives on `fd` within `ms`; stops at the end of the stream.
// `closed` tells whether the service ended the connection.
std::string readFor(int fd, int ms, bool *closed = nullptr)
{
    std::string out;
    QElapsedTimer clock;
    clock.start();
    if (closed)
        *closed = false;
    // Each poll waits only for the time still left, but at least 1 ms, so the total wait stays
    // near `ms`.
    while (clock.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<qint64>(1, ms - clock.elapsed()))) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero bytes means the peer closed; an error is treated the same way.
        if (n <= 0) {
            if (closed)
                *closed = true;
            break;
        }
        out.append(buffer, size_t(n));
        // Without a `closed` pointer the read stops once a full header block has arrived; with one
        // it keeps reading until the close or the time limit, so a caller can observe the
        // connection being ended.
        if (out.find("\r\n\r\n") != std::string::npos && !closed)
            break;
    }
    return out;
}

std::string nestedArrays(int depth)
{
    // For example nestedArrays(3) is "[[[]]]": depth opening brackets followed by as many closing
    // ones.
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

// A case row carrying `depth` nested arrays.
std::string deepRow(int depth)
{
    // For depth 2 this gives {"af_Id":"deep2","updated_at":"2024-01-01 10:00:00","x":[[]]}; the
    // "deep" prefix of the key lets the test look for any stored leftover.
    return R"({"af_Id":"deep)" + std::to_string(depth) + R"(","updated_at":"2024-01-01 10:00:00","x":)" + nestedArrays(depth) + "}";
}

QString sha256(const std::string &text)
{
    // Lowercase hex SHA-256, the form the tests compare against stored token and feed-key digests.
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestSyncdGuard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The 3-second header time-out and the limit of 8 connections per address are the numbers
        // slowCallersDoNotKeepOthersOut relies on.
        m_service.setExtraArguments({QStringLiteral("--header-timeout"), QStringLiteral("3"),
                                     QStringLiteral("--max-per-address"), QStringLiteral("8")});
        QVERIFY2(m_service.start(), qPrintable(m_service.error()));
        m_port = m_service.port();
        m_account = loginToken(m_port, "0660");
        QVERIFY(!m_account.empty());
        m_device = activate(m_port, m_account, "PC-GUARD");
        QVERIFY(m_device.id > 0 && !m_device.token.empty());
        const maktab::DbParams p = maktab::test::serverParams();
        m_db = maktab::test::openConnection(p, QStringLiteral("guard"));
        QVERIFY(m_db.isOpen());
        // The direct database connection is switched to the service's own schema so tests can
        // inspect and alter what it stored.
        QVERIFY(QSqlQuery(m_db).exec(QStringLiteral("USE `%1`").arg(m_service.databaseName())));
    }

    // Deep nesting is refused before any tree is built, stored or served.
    void refusesDeeplyNestedJson_data()
    {
        QTest::addColumn<int>("depth");
        // The two depths cover a payload just beyond the refusal point and one far deeper, to
        // check that no recursive parse runs at all.
        QTest::newRow("just over the limit") << 40;
        QTest::newRow("deep enough to exhaust a stack") << 100000;
    }
    void refusesDeeplyNestedJson()
    {
        QFETCH(int, depth);
        // The payloads are built as text so the test itself never constructs the deep tree.
        const std::string nested = nestedArrays(depth);
        const std::string row = deepRow(depth);
        const std::string push = "{\"device_id\":" + std::to_string(m_device.id) + ",\"tables\":{\"affaire\":{\"rows\":[" + row + "],\"deletions\":[]}}}";
        QCOMPARE(send(m_port, "POST", "/api/sync/push", push, m_device.token).status, 400);
        // The web route takes rows as a percent-encoded arr_json form field under the table name
        // affaires.
        const std::string form = "table=affaires&arr_json=" + QUrl::toPercentEncoding(QString::fromStdString("[" + row + "]")).toStdString();
        // win_v1 routes are called with the account token, not the device token.
        QCOMPARE(send(m_port, "POST", "/api/win_v1/dbtarvel_sync_up", form, m_account, "application/x-www-form-urlencoded").status, 400);
        // The deep value sits inside an otherwise ordinary-looking upload, so only the nesting can
        // be the reason for a 400.
        QCOMPARE(send(m_port, "POST", "/api/blob/upload", R"({"table":"formular","column":"fo_file","source_id":"1","x":)" + nested + R"(,"data":"AAAA"})",
                      m_device.token).status, 400);
        // Still serving, and nothing of it kept.
        const Json rows = pulledCases(m_port, m_device);
        // An array here proves pull still works after the three refusals.
        QVERIFY(rows.is_array());
        for (const Json &r : rows)
            QVERIFY(r.value("af_Id", std::string()).rfind("deep", 0) != 0);
        QCOMPARE(send(m_port, "GET", "/api/win_v1/dbtarvel_sync_down?table=affaires", {}, m_account).status, 200);
    }

    // The token and the announced size are checked from the headers alone:
    // the answer comes without the body ever being sent.
    void answersFromTheHeadersBeforeAnyBody_data()
    {
        // Together, rows one and five show the order of checks: a push with the same length is
        // refused with 401 without a token and with 413 with one, so the token is judged before
        // the size.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("status");
        QTest::newRow("push without a token") << "/api/sync/push" << false << "536870912" << 401;
        QTest::newRow("document without a token") << "/api/blob/upload" << false << "536870912" << 401;
        QTest::newRow("web rows without a token") << "/api/win_v1/dbtarvel_sync_up" << false << "536870912" << 401;
        QTest::newRow("document over the packet limit") << "/api/blob/upload" << true << "1073741824" << 413;
        QTest::newRow("push over the packet limit") << "/api/sync/push" << true << "536870912" << 413;
        QTest::newRow("log-in of a megabyte") << "/api/login" << false << "1048576" << 413;
        // The length is sent as text so it can exceed any 64-bit integer: 99999999999999999999999
        // is about 1e23, above the roughly 1.8e19 an unsigned 64-bit value holds.
        QTest::newRow("absurd length") << "/api/sync/push" << true << "99999999999999999999999" << 413;
    }
    void answersFromTheHeadersBeforeAnyBody()
    {
        QFETCH(QString, path);
        QFETCH(bool, withToken);
        QFETCH(QString, length);
        QFETCH(int, status);
        // A source address of its own keeps these connections from counting against the addresses
        // the other tests use.
        const int fd = connectFrom("127.0.0.3", m_port);
        QVERIFY(fd >= 0);
        std::string head = "POST " + path.toStdString() + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
        if (withToken)
            head += "Authorization: Bearer " + m_device.token + "\r\n";
        // The header block ends with its blank line, but none of the announced body is ever
        // written.
        writeAll(fd, head + "Content-Length: " + length.toStdString() + "\r\n\r\n");
        // With no `closed` pointer, readFor returns as soon as the answer's headers are in.
        const std::string answer = readFor(fd, 60000);
        ::close(fd);
        // Only the status line's prefix is checked; the first 200 characters of the answer are
        // shown on failure.
        QVERIFY2(answer.rfind("HTTP/1.1 " + std::to_string(status), 0) == 0, answer.substr(0, 200).c_str());
    }

    // Callers that send their headers a byte at a time neither take every
    // connection nor hold theirs for ever; others are still served.
    void slowCallersDoNotKeepOthersOut()
    {
        std::vector<int> slow;
        for (int i = 0; i < 12; ++i) {
            const int fd = connectFrom("127.0.0.4", m_port);
            QVERIFY(fd >= 0);
            writeAll(fd, "GET /api/sync/pull HTTP/1.1\r\n");
            slow.push_back(fd);
        }
        // Beyond its share (8) an address is told at once to come back later.
        int refused = 0;
        for (int fd : slow) {
            bool closed = false;
            // Passing `closed` makes each read wait the full 300 ms or until the service closes,
            // so a 503 and its close are both caught.
            const std::string early = readFor(fd, 300, &closed);
            refused += early.rfind("HTTP/1.1 503", 0) == 0 ? 1 : 0;
        }
        // 12 connections against a share of 8 leaves exactly 4 refused.
        QCOMPARE(refused, 4);
        // Another caller is answered while the slow ones keep trickling.
        std::atomic<int> otherStatus{0};
        std::thread other([&] {
            const int fd = connectFrom("127.0.0.5", m_port);
            writeAll(fd, "GET /api/blob/manifest?table=affaire HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
            const std::string answer = readFor(fd, 60000);
            ::close(fd);
            // atoi at offset 9 reads the three-digit code right after "HTTP/1.1 "; -1 marks an
            // answer that is not a status line.
            otherStatus = answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : -1;
        });
        // The service cuts the trickling ones off after its header time-out (3 s).
        std::vector<bool> cut(slow.size(), false);
        QElapsedTimer clock;
        clock.start();
        int remaining = int(slow.size());
        // Each round writes one byte to every open connection and waits up to 50 ms for a close,
        // then pauses 500 ms; the four refused connections are seen as closed in the first round,
        // and the whole loop is capped at 60 s.
        while (remaining > 0 && clock.elapsed() < 60000) {
            for (size_t i = 0; i < slow.size(); ++i) {
                if (cut[i])
                    continue;
                writeAll(slow[i], "X");
                bool closed = false;
                readFor(slow[i], 50, &closed);
                if (closed) {
                    cut[i] = true;
                    --remaining;
                }
            }
            QTest::qWait(500);
        }
        other.join();
        for (int fd : slow)
            ::close(fd);
        // 401 is expected because the manifest request carries no token; any status shows the
        // caller was answered.
        QCOMPARE(otherStatus.load(), 401);
        QCOMPARE(remaining, 0);
        // The 45 s bound leaves ample slack over the 3 s header time-out yet still fails if
        // connections are held for most of the loop's 60 s cap.
        QVERIFY2(clock.elapsed() < 45000, "slow connections were held far past the header time-out");
    }

    void tokensEndOnLogOutReactivationAndAge()
    {
        // A phone of its own keeps this account's tokens apart from the shared fixture.
        const std::string account = loginToken(m_port, "0661");
        const Device first = activate(m_port, account, "PC-A");
        const Device again = activate(m_port, account, "PC-A");
        // Activating the same serial again returns the same device id but a new token.
        QCOMPARE(again.id, first.id);
        // A new log-in of the same computer ends its earlier token.
        QCOMPARE(pulledCases(m_port, first).is_array(), false);
        QCOMPARE(pulledCases(m_port, again).is_array(), true);
        // An explicit log-out ends the token that asks, and only that one.
        const Device other = activate(m_port, account, "PC-B");
        QCOMPARE(post(m_port, "/api/logout", Json::object(), again.token).status, 200);
        QCOMPARE(pulledCases(m_port, again).is_array(), false);
        QCOMPARE(pulledCases(m_port, other).is_array(), true);
        // A token left unused past its lifetime is refused.
        QSqlQuery age(m_db);
        // The row is found by the SHA-256 digest of the token, so tokens are stored as digests;
        // moving expires_at one second into the past simulates age without waiting.
        QVERIFY(age.prepare(QStringLiteral("UPDATE tokens SET expires_at = NOW() - INTERVAL 1 SECOND WHERE token_hash = ?")));
        age.addBindValue(sha256(other.token));
        // Exactly one affected row confirms that the digest matched a single stored token.
        QVERIFY(age.exec() && age.numRowsAffected() == 1);
        QCOMPARE(pulledCases(m_port, other).is_array(), false);
        // Everywhere: every token of the account.
        const Device third = activate(m_port, account, "PC-C");
        QCOMPARE(pulledCases(m_port, third).is_array(), true);
        // Log-out with "everywhere" is sent with the account token; afterwards even that token is
        // refused, as the 401 from activate shows.
        QCOMPARE(post(m_port, "/api/logout", {{"everywhere", true}}, account).status, 200);
        QCOMPARE(pulledCases(m_port, third).is_array(), false);
        QCOMPARE(post(m_port, "/api/device/activate", {{"mac_serial", "PC-D"}}, account).status, 401);
    }

    void calendarFeedsAreKeptAsDigestsAndCanBeRevoked()
    {
        const std::string account = loginToken(m_port, "0662");
        // Every feed request posts the same form body, user=7, with the given token.
        const auto ask = [&](const std::string &token, const std::string &path) {
            return send(m_port, "POST", path, "user=7", token, "application/x-www-form-urlencoded");
        };
        const std::string url = ask(account, "/api/win_v1/calendar_feed").body().value("url", std::string());
        QVERIFY(url.rfind("/calendar/", 0) == 0);
        // "/calendar/" is 10 characters, so the secret is taken as the 64 characters that follow.
        const std::string secret = url.substr(10, 64);
        QCOMPARE(send(m_port, "GET", url).status, 200);
        // Only the digest is kept.
        QSqlQuery stored(m_db);
        // Every stored key row is scanned: none may hold the secret in plain text, and at least
        // one must hold its digest.
        QVERIFY(stored.exec(QStringLiteral("SELECT secret_hash FROM calendar_feed_keys")));
        bool digestKept = false;
        while (stored.next()) {
            QVERIFY(stored.value(0).toString() != QString::fromStdString(secret));
            digestKept = digestKept || stored.value(0).toString() == sha256(secret);
        }
        QVERIFY(digestKept);
        // Asking again gives a new address and ends the old one.
        const std::string renewed = ask(account, "/api/win_v1/calendar_feed").body().value("url", std::string());
        QVERIFY(renewed != url);
        QCOMPARE(send(m_port, "GET", url).status, 404);
        QCOMPARE(send(m_port, "GET", renewed).status, 200);
        // Revoked on request, and with the token that asked for it.
        QCOMPARE(ask(account, "/api/win_v1/calendar_feed/revoke").status, 200);
        QCOMPARE(send(m_port, "GET", renewed).status, 404);
        const std::string last = ask(account, "/api/win_v1/calendar_feed").body().value("url", std::string());
        QCOMPARE(send(m_port, "GET", last).status, 200);
        QCOMPARE(post(m_port, "/api/logout", Json::object(), account).status, 200);
        QCOMPARE(send(m_port, "GET", last).status, 404);
    }

    void refusesImplausibleValues_data()
    {
        QTest::addColumn<QString>("path");
        // In the key rows, .arg fills %2 with 65 'k' characters and replaces %1 with "%1" again,
        // keeping the placeholder for the device id filled in the test.
        QTest::addColumn<QString>("body"); // %1: the device id
        QTest::addColumn<QString>("type");
        const QString json = QStringLiteral("application/json");
        QTest::newRow("a stamp in the far future") << "/api/sync/push"
            << R"({"device_id":%1,"tables":{"affaire":{"rows":[{"af_Id":"f1","updated_at":"9999-12-31 23:59:59"}],"deletions":[]}}})" << json;
        QTest::newRow("a stamp that is no time") << "/api/sync/push"
            << R"({"device_id":%1,"tables":{"affaire":{"rows":[{"af_Id":"f2","updated_at":"yesterday"}],"deletions":[]}}})" << json;
        QTest::newRow("a key over the column") << "/api/sync/push"
            << QStringLiteral(R"({"device_id":%1,"tables":{"affaire":{"rows":[{"af_Id":"%2","updated_at":"2024-01-01 00:00:00"}],"deletions":[]}}})")
                   .arg(QStringLiteral("%1"), QString(65, QLatin1Char('k')))
            << json;
        QTest::newRow("a deletion key over the column") << "/api/sync/push"
            << QStringLiteral(R"({"device_id":%1,"tables":{"affaire":{"rows":[],"deletions":["%2"]}}})").arg(QStringLiteral("%1"), QString(65, QLatin1Char('k')))
            << json;
        // source_id 9 is the key the leftover check looks for in sync_blobs.
        QTest::newRow("a document that is no Base64") << "/api/blob/upload"
            << R"({"table":"formular","column":"fo_file","source_id":"9","data":"not base64 at all!"})" << json;
        // A percent-encoded one-element array whose af_id holds 200 'k' characters.
        QTest::newRow("a web row key over the column") << "/api/win_v1/dbtarvel_sync_up"
            << QStringLiteral("table=affaires&arr_json=%5B%7B%22af_id%22%3A%22") + QString(200, QLatin1Char('k')) + QStringLiteral("%22%7D%5D")
            << "application/x-www-form-urlencoded";
    }
    void refusesImplausibleValues()
    {
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, type);
        // Routes under win_v1 take the account token; every other route takes the device token.
        const std::string token = path.contains(QLatin1String("win_v1")) ? m_account : m_device.token;
        const Answer a = send(m_port, "POST", path.toStdString(), body.arg(m_device.id).toStdString(), token, type.toStdString());
        QCOMPARE(a.status, 400);
        QSqlQuery left(m_db);
        // One sum over the three tables covers what any of the rows might have left; the length
        // bounds of 60 and 150 sit below the 65 and 200 characters sent.
        QVERIFY(left.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM sync_rows WHERE row_key IN ('f1','f2') OR LENGTH(row_key) > 60)"
                                         " + (SELECT COUNT(*) FROM sync_blobs WHERE row_key = '9')"
                                         " + (SELECT COUNT(*) FROM websync_rows WHERE LENGTH(row_key) > 150)")));
        QVERIFY(left.next());
        QCOMPARE(left.value(0).toInt(), 0);
    }

    // Neither register nor log-in tells whether a phone has an account.
    void hidesWhichPhonesHaveAccounts()
    {
        // Both registrations use phone 0663 with different names and passwords.
        const Json fresh{{"name", "x"}, {"phone", "0663"}, {"password", "one"}};
        const Json taken{{"name", "y"}, {"phone", "0663"}, {"password", "two"}};
        const Answer first = post(m_port, "/api/register", fresh);
        const Answer second = post(m_port, "/api/register", taken);
        QCOMPARE(first.status, 200);
        QCOMPARE(second.status, first.status);
        // Identical status and body mean a second registration cannot be told apart from a first.
        QCOMPARE(second.text, first.text);
        // The first owner keeps the account.
        QCOMPARE(post(m_port, "/api/login", {{"phone", "0663"}, {"password", "two"}}).status, 401);
        QCOMPARE(post(m_port, "/api/login", {{"phone", "0663"}, {"password", "one"}}).status, 200);
        // An unknown phone costs the same hashing as a wrong password: the
        // fastest of a few tries each, compared loosely.
        auto fastest = [&](const std::string &phone) {
            qint64 best = std::numeric_limits<qint64>::max();
            Answer last;
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer clock;
                clock.start();
                last = post(m_port, "/api/login", {{"phone", phone}, {"password", "wrong"}});
                best = std::min(best, clock.nsecsElapsed());
            }
            return std::make_pair(best, last);
        };
        const auto [known, knownAnswer] = fastest("0663");
        const auto [unknown, unknownAnswer] = fastest("0669999");
        QCOMPARE(unknownAnswer.status, knownAnswer.status);
        QCOMPARE(unknownAnswer.text, knownAnswer.text);
        // An unknown phone must take more than a third of the known phone's time; if the known one
        // takes 300 ms, the unknown must exceed 100 ms, which it could not if hashing were
        // skipped.
        QVERIFY2(unknown * 3 > known, qPrintable(QStringLiteral("unknown %1 ms, known %2 ms").arg(unknown / 1e6).arg(known / 1e6)));
    }

private:
    SyncServiceProcess m_service;
    QSqlDatabase m_db;
    int m_port = 0;
    // The account token of phone 0660, made once in initTestCase and shared by the tests.
    std::string m_account;
    // The device activated as PC-GUARD, whose token the sync and blob tests use.
    Device m_device;
};

// Runs the tests with a non-GUI application object, since only networking and SQL are needed.
QTEST_GUILESS_MAIN(TestSyncdGuard)
#include "tst_syncdguard.moc"
