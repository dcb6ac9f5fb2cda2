#pragma once
#include <httplib.h>

namespace syncd {

// A lawyer's private calendar address: "POST /api/win_v1/calendar_feed" (with
// the office's bearer token and the lawyer's account number "user") gives
// "/calendar/SECRET.ics", which serves the hearings, appointments and open
// deadlines the office sent, as that lawyer may see them, to anyone holding
// the address and to no one else.
void registerCalendarRoutes(httplib::Server &server);

} // namespace syncd
