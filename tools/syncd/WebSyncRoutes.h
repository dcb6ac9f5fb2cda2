#pragma once
#include <QSqlDatabase>
#include <httplib.h>

namespace syncd {

// The older web synchronisation under "/api/win_v1": a form-encoded upload of
// row batches, a download of the rows changed since a time, and the stamp.
// Rows are kept per account, as the office sent them.
void registerWebSyncRoutes(httplib::Server &server, size_t maxPacket);

} // namespace syncd
