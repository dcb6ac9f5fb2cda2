#pragma once
#include <functional>
#include <httplib.h>

namespace syncd {

// What one caller may hold of the service.
struct GateLimits {
    int perAddress = 32;       // open connections from one address
    int total = 256;           // open connections in all (each may hold a database connection)
    int headerSeconds = 10;    // to send a request's line and headers after connecting
    int requestSeconds = 900;  // for one request, body and answer included
};

// Serves the connections accepted on the socket `server` was bound to
// (bind_to_port / bind_to_any_port), each on a thread of its own: a caller
// over its share is answered 503 at once, and a connection that sends its
// headers too slowly or holds a request too long is cut off, so a few slow
// callers cannot keep the others out. A thread idle for a while ends, after
// calling `threadEnds`. Returns when the socket fails.
void serveGated(httplib::Server &server, const GateLimits &limits, std::function<void()> threadEnds = {});

// From the routing handlers: the current connection has begun a request.
void markRequestStarted();

} // namespace syncd
