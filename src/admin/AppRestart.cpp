/*
 * Keeps one process-wide restart handler and a flag; request() sets the flag before calling the
 * handler if one is installed, and reset() clears both.
 */
#include "admin/AppRestart.h"

namespace maktab::app_restart {

namespace {
std::function<void()> &handler()
{
    static std::function<void()> h;
    return h;
}
bool g_requested = false;
} // namespace

void setHandler(std::function<void()> h) { handler() = std::move(h); }

void request()
{
    g_requested = true;
    if (handler())
        handler()();
}

bool requested() { return g_requested; }

void reset()
{
    handler() = nullptr;
    g_requested = false;
}

} // namespace maktab::app_restart
