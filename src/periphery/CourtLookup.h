#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QUrl>
#include <optional>

namespace maktab {

// The login the courts' web service gave for one case (empty texts when none is stored).
struct CourtLogin {
    QString user;      // af_NetUser
    QString password;  // af_NetPass
};

// What the court lookup reads and stamps in the database. Throws DbError.
class CourtLookupStore {
public:
    explicit CourtLookupStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // Stamps the case's last lookup (af_dernier_up) now and returns its login;
    // nothing when no live case has that key.
    std::optional<CourtLogin> open(qint64 afId);

private:
    QSqlDatabase m_db;
};

// Where the credentials may go: only documents of the configured court site.
namespace courtsite {

// The case-lookup page ("/affaire/") of `site` as the setting holds it: a URL,
// or a bare host (with an optional port) taken as https. Invalid when `site`
// is empty or not an http(s) address.
QUrl lookupPage(const QString &site);

// "scheme://host[:port]" as a browser reports a document's origin; empty for
// anything but http(s) with a host.
QString origin(const QUrl &url);

// True when `page` has the origin of `court` (same scheme, host and port).
bool sameSite(const QUrl &page, const QUrl &court);

// Script for the loaded document: when its origin is `courtOrigin` and it has
// an element named "user", writes the login into the first "user" and the first
// "pw" element and evaluates to true; otherwise touches nothing, evaluates to false.
QString fillScript(const CourtLogin &login, const QString &courtOrigin);

} // namespace courtsite

} // namespace maktab
