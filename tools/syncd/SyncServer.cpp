#include "SyncServer.h"

#include "CalendarRoutes.h"
#include "Reply.h"
#include "WebSyncRoutes.h"

#include <openssl/ssl.h>

namespace syncd {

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
    server->set_exception_handler([](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
        // The cause stays in the service; the client learns only that it failed.
        replyError(response, 500, "internal error");
    });
    registerRoutes(*server);
    return server;
}

void registerRoutes(httplib::Server &server)
{
    registerAccountRoutes(server);
    registerRowRoutes(server);
    registerBlobRoutes(server);

    registerWebSyncRoutes(server);
    registerCalendarRoutes(server);

    // Further route sets are registered here.
}

} // namespace syncd
