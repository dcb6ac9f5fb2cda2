#pragma once
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace httplib {
struct Request;
}

namespace syncd {

// The account of the request's bearer token, nothing when the header is
// missing or the token unknown. Tokens are kept only as SHA-256 digests.
std::optional<qint64> accountOf(const httplib::Request &request);

// Who sent a request: the account, and the device when the token was given
// at the device's activation.
struct Caller {
    qint64 account = 0;
    std::optional<qint64> device;
};
std::optional<Caller> callerOf(const httplib::Request &request);

// A new random token for `account`, stored as its digest; the clear text is
// returned once, to be handed to the client.
QString issueToken(const QSqlDatabase &db, qint64 account, std::optional<qint64> device = std::nullopt);

} // namespace syncd
