#include "SyncServer.h"

#include "CalendarRoutes.h"
#include "Gate.h"
#include "Reply.h"
#include "ServiceDb.h"
#include "WebSyncRoutes.h"

#include <openssl/ssl.h>

namespace syncd {

namespace {

constexpr size_t kSmallBody = 64 * 1024;

bool startsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// Who may ask without a token.
bool isOpen(const httplib::Request &request)
{
    return (request.method == "POST" && (request.path == "/api/register" || request.path == "/api/login"))
           || (request.method == "GET" && startsWith(request.path, "/calendar/"));
}

// Before any body is read: the token, then the announced size against the route's limit.
httplib::Server::HandlerResponse admit(const httplib::Request &request, httplib::Response &response, size_t maxPacket)
{
    markRequestStarted();
    forgetCheckedCaller();
    if (!isOpen(request) && !callerOf(request)) {
        replyError(response, 401, "unauthorized");
        response.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    }
    const size_t limit = bodyLimit(request.method, request.path, maxPacket);
    const std::string length = request.get_header_value("Content-Length");
    if (!length.empty() && (length.size() > 18 || std::strtoull(length.c_str(), nullptr, 10) > limit)) {
        replyError(response, 413, "the request is too large");
        response.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

} // namespace

size_t bodyLimit(const std::string &method, const std::string &path, size_t maxPacket)
{
    if (method != "POST")
        return kSmallBody;
    // A document as Base64 in JSON.
    if (path == "/api/blob/upload")
        return maxPacket / 3 * 4 + kSmallBody;
    // Form-encoded rows whose documents travel as hexadecimal: two of the largest.
    if (path == "/api/win_v1/dbtarvel_sync_up")
        return 4 * maxPacket + kSmallBody;
    // A batch of rows, stored in one transaction.
    if (path == "/api/sync/push")
        return maxPacket;
    return kSmallBody;
}

std::unique_ptr<httplib::Server> makeServer(const ServerOptions &options)
{
    std::unique_ptr<httplib::Server> server;
    if (!options.certFile.empty() && !options.keyFile.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
        if (!tls->is_valid())
            return nullptr;
        SSL_CTX_set_min_proto_version(tls->ssl_context(), TLS1_2_VERSION);
        server = std::move(tls);
    } else {
        server = std::make_unique<httplib::Server>();
    }
    server->set_exception_handler([](const httplib::Request &request, httplib::Response &response, std::exception_ptr e) {
        // The cause goes to the service's log; the client learns only whether sending again may help.
        try {
            std::rethrow_exception(e);
        } catch (const Busy &busy) {
            response.set_header("Retry-After", "1");
            replyError(response, 503, busy.what());
        } catch (const DbError &error) {
            qWarning("%s %s: database error %s: %s", request.method.c_str(), request.path.c_str(),
                     qPrintable(error.code), error.what());
            if (error.isConflict()) {
                response.set_header("Retry-After", "1");
                replyError(response, 503, "the database is busy with the same rows, send the request again");
            } else if (error.isNodeLost()) {
                // The next request of this thread connects to another node.
                releaseThreadDb();
                response.set_header("Retry-After", "1");
                replyError(response, 503, "the database node was lost, send the request again");
            } else {
                replyError(response, 500, "internal error");
            }
        } catch (const std::exception &other) {
            qWarning("%s %s: %s", request.method.c_str(), request.path.c_str(), other.what());
            replyError(response, 500, "internal error");
        } catch (...) {
            qWarning("%s %s: unknown failure", request.method.c_str(), request.path.c_str());
            replyError(response, 500, "internal error");
        }
    });
    const size_t maxPacket = options.maxPacket;
    server->set_pre_routing_handler([maxPacket](const httplib::Request &request, httplib::Response &response) {
        return admit(request, response, maxPacket);
    });
    // A body sent without its length (chunked) stops at the largest limit.
    server->set_payload_max_length(4 * maxPacket + kSmallBody);
    server->set_read_timeout(10, 0);
    server->set_keep_alive_timeout(5);
    registerRoutes(*server, maxPacket);
    return server;
}

void registerRoutes(httplib::Server &server, size_t maxPacket)
{
    registerAccountRoutes(server);
    registerRowRoutes(server);
    registerBlobRoutes(server, maxPacket);

    registerWebSyncRoutes(server, maxPacket);
    registerCalendarRoutes(server);

    // Further route sets are registered here.
}

} // namespace syncd
