// The reference service on its own: accounts, tokens and device slots.
#include "support/SyncServiceProcess.h"

#include <QtTest>
#include <httplib.h>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
using maktab::test::SyncServiceProcess;

namespace {

struct Answer {
    int status = 0;
    Json body;
};

Answer post(int port, const std::string &path, const Json &body, const std::string &token = {})
{
    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    const auto result = client.Post(path.c_str(), headers, body.dump(), "application/json");
    if (!result)
        return {};
    return {result->status, Json::parse(result->body, nullptr, false)};
}

std::string tokenFor(int port, const std::string &phone)
{
    post(port, "/api/register", {{"name", "office"}, {"phone", phone}, {"password", "secret"}});
    const Answer a = post(port, "/api/login", {{"phone", phone}, {"password", "secret"}});
    return a.body.value("token", std::string());
}

} // namespace

class TestSyncService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.error()));
    }

    void logsInOnlyWithTheRightPassword()
    {
        const int port = m_service.port();
        QCOMPARE(post(port, "/api/register", {{"name", "a"}, {"phone", "0550"}, {"password", "pw1"}}).status, 200);
        QCOMPARE(post(port, "/api/register", {{"name", "b"}, {"phone", "0550"}, {"password", "pw2"}}).status, 409);
        QCOMPARE(post(port, "/api/login", {{"phone", "0550"}, {"password", "pw2"}}).status, 401);
        const Answer ok = post(port, "/api/login", {{"phone", "0550"}, {"password", "pw1"}});
        QCOMPARE(ok.status, 200);
        QVERIFY(ok.body.value("token", std::string()).size() >= 32);
    }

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

    void refusesRequestsWithoutAValidToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("none") << QString();
        QTest::newRow("unknown") << QStringLiteral("0123456789abcdef0123456789abcdef");
    }
    void refusesRequestsWithoutAValidToken()
    {
        QFETCH(QString, token);
        for (const char *path : {"/api/device/activate", "/api/sync/push", "/api/blob/upload"}) {
            const Answer a = post(m_service.port(), path, {{"mac_serial", "X"}}, token.toStdString());
            QVERIFY2(a.status == 401, path);
        }
    }

private:
    SyncServiceProcess m_service;
};

QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_syncservice.moc"
