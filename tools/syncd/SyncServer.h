#pragma once
#include <httplib.h>
#include <memory>
#include <string>

namespace syncd {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8443;             // 0: any free port
    std::string certFile;        // both set: HTTPS (TLS 1.2 or later)
    std::string keyFile;
    // The largest statement the service database takes: no document may be larger.
    size_t maxPacket = size_t(64) * 1024 * 1024;
};

// The most a request to `path` may carry, checked before its body is read.
size_t bodyLimit(const std::string &method, const std::string &path, size_t maxPacket);

// The server, HTTPS when a certificate and key are given, with every route registered.
std::unique_ptr<httplib::Server> makeServer(const ServerOptions &options);

// Every request the service answers.
void registerRoutes(httplib::Server &server, size_t maxPacket);

// Route sets, one per protocol.
void registerAccountRoutes(httplib::Server &server);
void registerRowRoutes(httplib::Server &server);
void registerBlobRoutes(httplib::Server &server, size_t maxPacket);

} // namespace syncd
