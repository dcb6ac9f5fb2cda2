/*
 * Takes over httplib's accept loop. Each connection is admitted only under a total limit and a
 * per-address limit, runs on a pool of reusable threads through httplib's own per-connection
 * handler, and is shut down by a watcher thread when it waits too long for a request or takes too
 * long serving one. g_mutex guards the open set, the per-address counts and each Connection's
 * started, since and cut fields. The server's socket must already be bound, since serveGated reads
 * it instead of opening one. markRequestStarted, called on the serving thread, moves a connection
 * to the longer limit.
 */
#include "Gate.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace syncd {

namespace {

// httplib serves one accepted connection through a private virtual member and
// its own accept loop admits everyone. Explicit instantiation may name a
// private member, which lets the loop below hand its connections to that same
// code (plain or TLS) after admitting them.
using ServeFn = bool (httplib::Server::*)(socket_t);
struct ServeTag {
    friend ServeFn serveFn(ServeTag);
};
template <ServeFn F>
struct ServeAccess {
    // Explicit instantiation may name the private member, and the friend it defines hands the
    // member pointer out through serveFn(ServeTag).
    friend ServeFn serveFn(ServeTag) { return F; }
};
template struct ServeAccess<&httplib::Server::process_and_close_socket>;

// The bound socket, a protected member.
struct BoundSocket : httplib::Server {
    // A derived class may take &BoundSocket::svr_sock_ and apply it to any Server object.
    static socket_t of(const httplib::Server &server) { return server.*(&BoundSocket::svr_sock_); }
};

using Clock = std::chrono::steady_clock;

struct Connection {
    int watchFd = -1; // a duplicate: shutting it down ends the connection without racing its close
    std::string address;
    // Accept time, reset to the request's start by markRequestStarted.
    Clock::time_point since;
    bool started = false; // a request began: the longer limit applies
    // Set once the connection is shut down, so the watcher does it only once.
    bool cut = false;
};

std::mutex g_mutex;
std::map<std::string, int> g_perAddress;
std::set<Connection *> g_open;
thread_local Connection *t_connection = nullptr;

std::string addressOf(const sockaddr_storage &peer)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(peer).sin_addr, text, sizeof text);
    else if (peer.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(peer).sin6_addr, text, sizeof text);
    // Other address families leave the text empty, so they all share one per-address count.
    return text;
}

void refuse(int fd)
{
    // Content-Length 39 is the exact length of the JSON body.
    static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 5\r\n"
                               "Content-Type: application/json\r\nContent-Length: 39\r\n\r\n"
                               "{\"error\":\"too many connections, retry\"}";
    // Non-blocking, so a peer that reads nothing cannot stall the accept loop; the result is
    // ignored.
    [[maybe_unused]] const ssize_t n = ::send(fd, busy, sizeof busy - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(fd);
}

// Threads that serve connections: as many as are open at once, each staying
// a while after its connection for the next one (keeping its database
// connection), then ending with `threadEnds`.
class Workers {
public:
    explicit Workers(std::function<void()> threadEnds) : m_threadEnds(std::move(threadEnds)) {}

    // False when `most` threads are busy already or none can be started.
    bool run(std::function<void()> job, int most)
    {
        std::lock_guard lock(m_mutex);
        // Jobs are queued only while idle threads outnumber queued jobs: with 1 idle and 0 queued
        // the job is queued, and with 1 idle and 1 queued a new thread starts.
        if (m_idle > int(m_jobs.size())) {
            m_jobs.push_back(std::move(job));
            m_wake.notify_one();
            return true;
        }
        if (m_count >= most)
            return false;
        try {
            // The new thread blocks on m_mutex until this call returns, so it finds the job pushed
            // below.
            std::thread([this] { loop(); }).detach();
        } catch (const std::system_error &) {
            return false;
        }
        ++m_count;
        m_jobs.push_back(std::move(job));
        return true;
    }

private:
    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            // Thirty seconds without a job ends the thread, and m_threadEnds runs outside the
            // lock.
            const bool woken = m_wake.wait_for(lock, std::chrono::seconds(30), [this] { return !m_jobs.empty(); });
            --m_idle;
            if (!woken) {
                --m_count;
                lock.unlock();
                if (m_threadEnds)
                    m_threadEnds();
                return;
            }
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::function<void()> m_threadEnds;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    int m_idle = 0;
    int m_count = 0;
};

void watch(GateLimits limits)
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto now = Clock::now();
        std::lock_guard lock(g_mutex);
        for (Connection *c : g_open) {
            const int limit = c->started ? limits.requestSeconds : limits.headerSeconds;
            if (!c->cut && now - c->since > std::chrono::seconds(limit)) {
                ::shutdown(c->watchFd, SHUT_RDWR);
                c->cut = true;
            }
        }
    }
}

} // namespace

void markRequestStarted()
{
    // Nothing to do on threads the gate did not start.
    if (!t_connection)
        return;
    std::lock_guard lock(g_mutex);
    t_connection->started = true;
    t_connection->since = Clock::now();
}

void serveGated(httplib::Server &server, const GateLimits &limits, std::function<void()> threadEnds)
{
    std::thread(watch, limits).detach();
    // Built on the first call, so a later call's threadEnds is not used.
    static Workers workers(std::move(threadEnds));
    const socket_t listening = BoundSocket::of(server);
    for (;;) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        const int fd = ::accept4(listening, reinterpret_cast<sockaddr *>(&peer), &size, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors or memory: wait briefly and try again; any other error ends the
            // loop.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            return;
        }
        auto *c = new Connection;
        c->address = addressOf(peer);
        c->since = Clock::now();
        {
            std::lock_guard lock(g_mutex);
            const int open = int(g_open.size());
            int &mine = g_perAddress[c->address];
            if (mine >= limits.perAddress || open >= limits.total) {
                // operator[] has just created a zero count for a new address, so it is erased and
                // refused addresses leave no entry.
                if (mine == 0)
                    g_perAddress.erase(c->address);
                delete c;
                refuse(fd);
                continue;
            }
            ++mine;
            c->watchFd = ::dup(fd);
            g_open.insert(c);
        }
        // The one cleanup path, run either after serving or when no thread could take the
        // connection.
        auto release = [c] {
            std::lock_guard lock(g_mutex);
            g_open.erase(c);
            if (--g_perAddress[c->address] == 0)
                g_perAddress.erase(c->address);
            ::close(c->watchFd);
            delete c;
        };
        const bool started = workers.run(
            [&server, fd, c, release] {
                t_connection = c;
                (server.*serveFn(ServeTag{}))(fd);
                t_connection = nullptr;
                release();
            },
            limits.total);
        if (!started) {
            release();
            refuse(fd);
        }
    }
}

} // namespace syncd
