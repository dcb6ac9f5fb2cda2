#pragma once
#include <functional>

namespace maktab::app_restart {

// What the application does when a window asks it to start again on fresh
// data (after a restore). main() installs it; without one a request is only
// remembered (tests read it back).
void setHandler(std::function<void()> handler);
void request();
bool requested();
// Forgets the handler and any request (tests).
void reset();

} // namespace maktab::app_restart
