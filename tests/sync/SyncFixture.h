#pragma once
#include "core/DbParams.h"
#include "sync/TQoSyncClient.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace maktab::test {

// A stand-in service in this process: records every request and answers
// through `answer` (by default an empty success for each path).
class FakeSyncService {
public:
    struct Seen {
        std::string method;
        std::string path;
        std::map<std::string, std::string> params;
        std::string body;
    };
    using Answer = std::function<void(const httplib::Request &, httplib::Response &)>;

    FakeSyncService();
    ~FakeSyncService();
    QString baseUrl() const;
    void setAnswer(const std::string &path, Answer answer);
    std::vector<Seen> seen(const std::string &path = {}) const;
    void clearSeen();

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::map<std::string, Answer> m_answers;
};

// An installation: an office database of its own and a client on it.
struct Installation {
    QSqlDatabase db;
    DbParams params;
    std::unique_ptr<sync::TQoSyncClient> client;

    // A fresh office; `baseUrl` stored, registered as device `deviceId` in
    // slot `slot` with token `token` (no service asked).
    static Installation stored(const QString &name, const QString &baseUrl, qint64 deviceId = 7, int slot = 1,
                               const QString &token = QStringLiteral("T0KEN"));
    // A fresh office registered at a real service: account `phone` (made when
    // missing), device identifier `name`.
    static Installation registered(const QString &name, const QString &baseUrl, const QString &phone);
    void reload() { client = std::make_unique<sync::TQoSyncClient>(db); }
};

// Every synchronised table's rows as text, documents as their SHA-1, in key order.
QStringList snapshot(const QSqlDatabase &db);

} // namespace maktab::test
