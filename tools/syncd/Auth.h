#pragma once
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace httplib {
struct Request;
}

namespace syncd {

// The account of the request's bearer token, nothing when the header is
// missing or the token unknown or expired. Tokens are kept only as SHA-256 digests.
std::optional<qint64> accountOf(const httplib::Request &request);

// Who sent a request: the account, and the device when the token was given
// at the device's activation.
struct Caller {
    qint64 account = 0;
    std::optional<qint64> device;
};
std::optional<Caller> callerOf(const httplib::Request &request);
// A new request begins on this thread: nothing checked for an earlier one counts.
void forgetCheckedCaller();

// A new random token for `account`, stored as its digest; the clear text is
// returned once, to be handed to the client. A token given to a device ends
// every earlier token of that device.
QString issueToken(const QSqlDatabase &db, qint64 account, std::optional<qint64> device = std::nullopt);

// Ends the request's own token, or with `everywhere` every token of its account.
void revokeToken(const httplib::Request &request, bool everywhere);

// How long a token lasts since it was last used (days); 90 unless set.
void setTokenLifetimeDays(int days);
int tokenLifetimeDays();

} // namespace syncd
