// Three service instances, one per node of a three-node Galera cluster, and
// three offices synchronising the same account through them. Run by
// scripts/cluster-test.sh (skipped unless MAKTAB_GALERA_PORTS names the nodes).
#include "support/SyncServiceProcess.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>
#include <atomic>
#include <httplib.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

using Json = nlohmann::ordered_json;
using maktab::test::SyncServiceProcess;

namespace {

struct Answer {
    int status = 0;
    Json body;
};

// One request, sent again while the service answers 503 or cannot be reached,
// as an office does with a single request.
Answer call(int port, const std::string &method, const std::string &path, const Json &body, const std::string &token)
{
    Answer a;
    for (int attempt = 0; attempt < 12; ++attempt) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(120, 0);
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        const auto r = method == "GET" ? client.Get(path.c_str(), headers)
                                       : client.Post(path.c_str(), headers, body.dump(), "application/json");
        a = r ? Answer{r->status, Json::parse(r->body, nullptr, false)} : Answer{};
        if (a.status != 503 && a.status != 0)
            return a;
        QThread::msleep(100 + QRandomGenerator::global()->bounded(400u));
    }
    return a;
}

// An office as the service sees it: rows it changed and rows it holds.
struct Office {
    int port = 0;
    qint64 device = 0;
    std::string token;
    std::string cursor;
    std::map<std::string, std::pair<std::string, std::string>> rows; // key -> (updated_at, value)
    std::set<std::string> changed;
    int failedRuns = 0;
    int duplicates = 0;

    void edit(const std::string &key, const std::string &stamp, const std::string &value)
    {
        rows[key] = {stamp, value};
        changed.insert(key);
    }

    // A push of what changed, then a pull; false when either failed.
    bool run()
    {
        Json out = Json::array();
        for (const std::string &k : changed)
            out.push_back({{"af_Id", k}, {"updated_at", rows[k].first}, {"v", rows[k].second}});
        if (!out.empty()) {
            const Json body{{"device_id", device}, {"tables", {{"affaire", {{"rows", out}, {"deletions", Json::array()}}}}}};
            if (call(port, "POST", "/api/sync/push", body, token).status != 200) {
                ++failedRuns;
                return false;
            }
            changed.clear();
        }
        std::string path = "/api/sync/pull?device_id=" + std::to_string(device);
        if (!cursor.empty())
            path += "&since=" + httplib::detail::encode_query_param(cursor);
        const Answer pulled = call(port, "GET", path, {}, token);
        if (pulled.status != 200 || !pulled.body.is_object()) {
            ++failedRuns;
            return false;
        }
        std::set<std::string> seen;
        for (const Json &row : pulled.body["tables"]["affaire"]["rows"]) {
            const std::string key = row.value("af_Id", std::string());
            duplicates += seen.insert(key).second ? 0 : 1;
            const std::string stamp = row.value("updated_at", std::string());
            auto &mine = rows[key];
            if (!changed.count(key) && stamp >= mine.first)
                mine = {stamp, row.value("v", std::string())};
        }
        cursor = pulled.body.value("server_time", std::string());
        return true;
    }
};

} // namespace

class TestSyncCluster : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString ports = qEnvironmentVariable("MAKTAB_GALERA_PORTS");
        if (ports.isEmpty())
            QSKIP("no Galera cluster (scripts/cluster-test.sh starts one)");
        m_nodes = ports.split(QLatin1Char(','));
        QCOMPARE(m_nodes.size(), 3);
        const QString database = QStringLiteral("cluster_%1").arg(QCoreApplication::applicationPid());
        for (int i = 0; i < 3; ++i) {
            // Each instance starts on its own node and knows the others.
            QStringList nodes;
            for (int k = 0; k < 3; ++k)
                nodes << QStringLiteral("127.0.0.1:") + m_nodes.at((i + k) % 3);
            auto service = std::make_unique<SyncServiceProcess>();
            service->setDatabaseName(database);
            service->setDbNodes(nodes);
            QVERIFY2(service->start(), qPrintable(service->error()));
            m_services.push_back(std::move(service));
        }
        // Registered through one instance, logged in through another at once.
        const Json account{{"name", "office"}, {"phone", "0770"}, {"password", "secret"}};
        QCOMPARE(call(port(0), "POST", "/api/register", account, {}).status, 200);
        const Answer login = call(port(1), "POST", "/api/login", {{"phone", "0770"}, {"password", "secret"}}, {});
        QCOMPARE(login.status, 200);
        const std::string token = login.body.value("token", std::string());
        // The three offices activate at the same moment through different nodes.
        std::vector<std::thread> threads;
        m_offices.resize(3);
        for (int i = 0; i < 3; ++i)
            threads.emplace_back([&, i] {
                const Answer a = call(port(i), "POST", "/api/device/activate", {{"mac_serial", "PC-" + std::to_string(i)}}, token);
                m_offices[size_t(i)].port = port(i);
                m_offices[size_t(i)].device = a.body.value("device_id", qint64(0));
                m_offices[size_t(i)].token = a.body.value("token", std::string());
            });
        for (auto &t : threads)
            t.join();
        for (const Office &o : m_offices)
            QVERIFY(o.device > 0 && !o.token.empty());
    }

    // 30 concurrent rounds of the same keys through three nodes: every run
    // goes through, and the offices end with the same rows.
    void convergesOverConcurrentRounds() { rounds(30, [](int) {}); }

    // A node stops applying for a while (as a donor or an overloaded node
    // does) while the offices push through it: nothing is lost or doubled.
    void survivesAHeldBackNode()
    {
        QSqlDatabase node = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("held"));
        node.setHostName(QStringLiteral("127.0.0.1"));
        node.setPort(m_nodes.at(1).toInt());
        node.setUserName(qEnvironmentVariable("MAKTAB_TEST_DB_USER", QStringLiteral("RumoUser")));
        node.setPassword(qEnvironmentVariable("MAKTAB_TEST_DB_PASSWORD"));
        QVERIFY(node.open());
        QSqlQuery q(node);
        std::thread release;
        rounds(6, [&](int round) {
            if (round != 1)
                return;
            QVERIFY(q.exec(QStringLiteral("SET GLOBAL wsrep_desync = ON")));
            QVERIFY(q.exec(QStringLiteral("FLUSH TABLES WITH READ LOCK")));
            release = std::thread([&] {
                QThread::sleep(12);
                q.exec(QStringLiteral("UNLOCK TABLES"));
                q.exec(QStringLiteral("SET GLOBAL wsrep_desync = OFF"));
            });
        });
        if (release.joinable())
            release.join();
    }

    // A node killed in the middle of the offices' pushes: its instance moves
    // to another node and the offices still converge.
    void survivesAKilledNode()
    {
        rounds(6, [&](int round) {
            if (round != 2)
                return;
            std::thread([dir = qEnvironmentVariable("MAKTAB_GALERA_DIR")] {
                QThread::msleep(50);
                QProcess::execute(QStringLiteral(MAKTAB_SOURCE_DIR "/scripts/galera-cluster.sh"),
                                  {QStringLiteral("kill"), dir, QStringLiteral("3")});
            }).detach();
        });
    }

private:
    int port(int i) const { return m_services.at(size_t(i))->port(); }

    // `count` rounds in which every office edits the same keys and one of its
    // own, then all run at once; two quiet runs each at the end.
    void rounds(int count, const std::function<void(int)> &beforeRound)
    {
        for (int r = 0; r < count; ++r) {
            ++m_round;
            for (size_t o = 0; o < m_offices.size(); ++o) {
                // A later office writes a later stamp: it wins the round.
                const std::string stamp = QDateTime(QDate(2024, 1, 1), QTime(0, 0))
                                              .addSecs(m_round * 10 + qint64(o))
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                              .toStdString();
                for (int k = 0; k < 5; ++k)
                    m_offices[o].edit("shared" + std::to_string(k), stamp, std::to_string(m_round) + "/" + std::to_string(o));
                const std::string own = "own-" + std::to_string(o) + "-" + std::to_string(m_round);
                m_offices[o].edit(own, stamp, own);
                m_expected[own] = own;
            }
            beforeRound(r);
            std::vector<std::thread> threads;
            for (Office &o : m_offices)
                threads.emplace_back([&o] { o.run(); });
            for (auto &t : threads)
                t.join();
        }
        for (int quiet = 0; quiet < 2; ++quiet)
            for (Office &o : m_offices)
                QVERIFY(o.run());
        const std::string winner = std::to_string(m_round) + "/2";
        for (int k = 0; k < 5; ++k)
            m_expected["shared" + std::to_string(k)] = winner;
        for (const Office &o : m_offices) {
            QCOMPARE(o.failedRuns, 0);
            QCOMPARE(o.duplicates, 0);
            for (const auto &[key, value] : m_expected) {
                const auto it = o.rows.find(key);
                QVERIFY2(it != o.rows.end(), key.c_str());
                QCOMPARE(it->second.second, value);
            }
            QCOMPARE(o.rows.size(), m_offices.front().rows.size());
        }
    }

    QStringList m_nodes;
    std::vector<std::unique_ptr<SyncServiceProcess>> m_services;
    std::vector<Office> m_offices;
    std::map<std::string, std::string> m_expected;
    qint64 m_round = 0;
};

QTEST_GUILESS_MAIN(TestSyncCluster)
#include "tst_synccluster.moc"
