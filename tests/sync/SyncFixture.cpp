/*
 * Fixtures for synchronisation tests: FakeSyncService is an HTTP server on a loopback port that
 * records every request and answers each path with a handler set by the test or a fixed JSON body;
 * Installation builds office databases wired to a sync service, with stored credentials or by
 * registering, logging in and activating a device; snapshot() renders the synchronised tables as
 * sorted text lines so two databases can be compared.
 */
#include "SyncFixture.h"

#include "core/Sql.h"
#include "support/TestDb.h"
#include "sync/SyncTables.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace maktab::test {

FakeSyncService::FakeSyncService()
{
    auto handle = [this](const httplib::Request &request, httplib::Response &response) {
        Answer answer;
        {
            // The request is recorded and any custom answer copied under the lock, and the answer
            // runs after release, so it may call setAnswer() or seen() without deadlocking on the
            // non-recursive mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            Seen s{request.method, request.path, {}, request.body};
            for (const auto &[k, v] : request.params)
                s.params[k] = v;
            m_seen.push_back(std::move(s));
            // Answers are matched by exact path, not by pattern.
            const auto it = m_answers.find(request.path);
            if (it != m_answers.end())
                answer = it->second;
        }
        if (answer) {
            answer(request, response);
            return;
        }
        // Defaults for paths with no custom answer: empty pull tables and manifest, fixed server
        // times, and {} for any other path.
        std::string body = "{}";
        if (request.path == "/api/sync/push")
            body = R"({"server_time":"2030-01-01 00:00:00"})";
        else if (request.path == "/api/sync/pull")
            body = R"({"server_time":"2030-01-02 00:00:00","tables":{}})";
        else if (request.path == "/api/blob/manifest")
            body = R"({"manifest":{}})";
        else if (request.path == "/api/blob/download")
            body = R"({"data":null})";
        response.set_content(body, "application/json");
    };
    // Every GET and POST path goes to the same handler.
    m_server.Get(".*", handle);
    m_server.Post(".*", handle);
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // Waits until the listening thread serves, so a request sent right after construction is not
    // refused.
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

FakeSyncService::~FakeSyncService()
{
    // stop() makes listen_after_bind return, so the join can finish.
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString FakeSyncService::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void FakeSyncService::setAnswer(const std::string &path, Answer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[path] = std::move(answer);
}

std::vector<FakeSyncService::Seen> FakeSyncService::seen(const std::string &path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Seen> out;
    for (const Seen &s : m_seen)
        if (path.empty() || s.path == path)
            out.push_back(s);
    return out;
}

void FakeSyncService::clearSeen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen.clear();
}

Installation Installation::stored(const QString &name, const QString &baseUrl, qint64 deviceId, int slot, const QString &token)
{
    Installation i;
    i.db = createOfficeDb(name, &i.params);
    // Row 1 of sync_config holds the service address, token, device id and slot this installation
    // starts with.
    sql::exec(i.db, QStringLiteral("UPDATE sync_config SET base_url = ?, token = ?, device_id = ?, device_index = ? WHERE id = 1"),
              {baseUrl, token, deviceId, slot});
    // As the application's connection: local edits are stamped.
    mustExec(i.db, QStringLiteral("SET @disable_triggers = 0"));
    i.reload();
    return i;
}

Installation Installation::registered(const QString &name, const QString &baseUrl, const QString &phone)
{
    Installation i;
    i.db = createOfficeDb(name, &i.params);
    sql::exec(i.db, QStringLiteral("UPDATE sync_config SET base_url = ? WHERE id = 1"), {baseUrl});
    // Same session setting on this connection as in stored().
    mustExec(i.db, QStringLiteral("SET @disable_triggers = 0"));
    i.reload();
    // A SyncError from registration is swallowed, so several installations can share one phone's
    // account; login must still succeed or the run aborts.
    try {
        i.client->Register(QStringLiteral("مكتب"), phone, QStringLiteral("secret"));
    } catch (const sync::SyncError &) {
        // the account exists already
    }
    if (!i.client->Login(phone, QStringLiteral("secret")))
        qFatal("login refused");
    i.client->ActivateDevice(name, QStringLiteral("pc-") + name);
    return i;
}

QStringList snapshot(const QSqlDatabase &db)
{
    QStringList out;
    for (const auto &t : sync::kSyncTables) {
        const QString table = QString::fromLatin1(t.name.data(), qsizetype(t.name.size()));
        const QSqlRecord record = db.record(table);
        QStringList columns;
        for (int i = 0; i < record.count(); ++i) {
            const QString c = record.fieldName(i);
            // Blob columns are compared by their SHA1 hash rather than their bytes.
            columns << (sync::isBlobColumn(t.name, c.toStdString()) ? QStringLiteral("SHA1(`%1`)").arg(c)
                                                                      : QStringLiteral("`%1`").arg(c));
        }
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT %1 FROM `%2` ORDER BY `%3`")
                                        .arg(columns.join(QLatin1Char(',')), table,
                                             QString::fromLatin1(t.key.data(), qsizetype(t.key.size()))));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < record.count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            // One line per row, e.g. T:1|x|NULL for table T, rows in key order so equal tables
            // give equal lists.
            out << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    return out;
}

} // namespace maktab::test
