// The reference service on its own: accounts, tokens, device slots and documents.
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
        // Taken phones are not told apart; the first owner keeps the account.
        QCOMPARE(post(port, "/api/register", {{"name", "b"}, {"phone", "0550"}, {"password", "pw2"}}).status, 200);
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

    // A document reaches the service whole however its JSON is written.
    void takesDocumentsInAnyJsonShape_data()
    {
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
        QByteArray bytes(1000, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i % 7 ? 0xff : i); // many '/' in its Base64
        QByteArray data = bytes.toBase64();
        if (lineBreaks)
            for (qsizetype at = 76; at < data.size(); at += 76 + 4)
                data.insert(at, "\\r\\n");
        if (QTest::currentDataTag() == QLatin1String("escaped slashes"))
            data.replace("/", "\\/");
        const std::string token = tokenFor(m_service.port(), "0553");
        httplib::Client client("127.0.0.1", m_service.port());
        const httplib::Headers headers{{"Authorization", "Bearer " + token}};
        const auto up = client.Post("/api/blob/upload", headers, body.replace("%1", data).toStdString(), "application/json");
        QVERIFY(up && up->status == 200);
        const auto down = client.Get(("/api/blob/download?table=formular&column=fo_file&source_id=" + key.toStdString()).c_str(), headers);
        QVERIFY(down && down->status == 200);
        const Json reply = Json::parse(down->body);
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(reply["data"].get<std::string>())), bytes);
    }

private:
    SyncServiceProcess m_service;
};

QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_syncservice.moc"
