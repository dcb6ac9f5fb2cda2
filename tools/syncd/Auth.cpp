/*
 * Resolves bearer tokens to callers, and issues and revokes tokens, keeping only each token's
 * SHA-256 digest in the tokens table. callerOf reads the header through bearerToken, looks the
 * digest up among unexpired rows and pushes the expiry forward at most once a day. A positive
 * answer is cached per thread in t_checked, so later checks in the same request skip the database.
 * forgetCheckedCaller must run when a request begins, and revokeToken clears the cache so the
 * revoked token is not answered from it.
 */
#include "Auth.h"

#include "ServiceDb.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <atomic>
#include <httplib.h>

namespace syncd {

namespace {

// Read and written without a lock; setTokenLifetimeDays clamps it to at least one day.
std::atomic<int> g_lifetimeDays{90};

QString digestOf(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString bearerToken(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    static const std::string prefix = "Bearer ";
    // Only an exact, case-sensitive "Bearer " prefix with something after it, in a header of at
    // most 512 characters, counts; a token of only spaces trims to empty and is then treated as
    // missing.
    if (header.size() <= prefix.size() || header.size() > 512 || header.compare(0, prefix.size(), prefix) != 0)
        return {};
    return QString::fromStdString(header.substr(prefix.size())).trimmed();
}

// The admission check and the route both ask: the answer is kept for the request.
struct Checked {
    const httplib::Request *request = nullptr;
    QString token;
    std::optional<Caller> caller;
};
thread_local Checked t_checked;

} // namespace

void forgetCheckedCaller() { t_checked = {}; }

void setTokenLifetimeDays(int days) { g_lifetimeDays = std::max(1, days); }
int tokenLifetimeDays() { return g_lifetimeDays; }

std::optional<qint64> accountOf(const httplib::Request &request)
{
    const std::optional<Caller> caller = callerOf(request);
    return caller ? std::optional<qint64>(caller->account) : std::nullopt;
}

std::optional<Caller> callerOf(const httplib::Request &request)
{
    const QString token = bearerToken(request);
    // Only successes are stored, so an unknown token goes to the database on each call.
    if (t_checked.request == &request && t_checked.token == token)
        return t_checked.caller;
    if (token.isEmpty())
        return std::nullopt;
    const QSqlDatabase db = threadDb();
    const QString digest = digestOf(token);
    // The third column is true once the expiry lies more than a day short of a full lifetime, that
    // is, the token was last renewed over a day ago: with 90 days, a token renewed at T expires at
    // T+90 and qualifies once NOW() passes T+1.
    QSqlQuery q = run(db, QStringLiteral("SELECT account_id, device_id, expires_at < NOW() + INTERVAL ? DAY - INTERVAL 1 DAY "
                                         "FROM tokens WHERE token_hash = ? AND expires_at > NOW()"),
                      {tokenLifetimeDays(), digest});
    if (!q.next())
        return std::nullopt;
    Caller caller;
    caller.account = q.value(0).toLongLong();
    if (!q.isNull(1))
        caller.device = q.value(1).toLongLong();
    // A token in use lasts on; renewed once a day at most.
    if (q.value(2).toInt() != 0)
        run(db, QStringLiteral("UPDATE tokens SET expires_at = NOW() + INTERVAL ? DAY WHERE token_hash = ?"),
            {tokenLifetimeDays(), digest});
    t_checked = {&request, token, caller};
    return caller;
}

QString issueToken(const QSqlDatabase &db, qint64 account, std::optional<qint64> device)
{
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(raw.data()),
                                         reinterpret_cast<quint32 *>(raw.data() + raw.size()));
    const QString token = QString::fromLatin1(raw.toHex());
    QSqlDatabase handle = db;
    inTransaction(handle, [&] {
        // Deleting before inserting, in one transaction, leaves each device at most one live
        // token.
        if (device)
            run(handle, QStringLiteral("DELETE FROM tokens WHERE account_id = ? AND device_id = ?"), {account, *device});
        run(handle, QStringLiteral("INSERT INTO tokens (token_hash, account_id, device_id, expires_at) "
                               "VALUES (?, ?, ?, NOW() + INTERVAL ? DAY)"),
            {digestOf(token), account, device ? QVariant(*device) : QVariant(QMetaType(QMetaType::LongLong)),
             tokenLifetimeDays()});
    });
    return token;
}

void revokeToken(const httplib::Request &request, bool everywhere)
{
    const std::optional<Caller> caller = callerOf(request);
    if (!caller)
        return;
    if (everywhere)
        run(threadDb(), QStringLiteral("DELETE FROM tokens WHERE account_id = ?"), {caller->account});
    else
        run(threadDb(), QStringLiteral("DELETE FROM tokens WHERE token_hash = ?"), {digestOf(bearerToken(request))});
    // Without this, the cached caller would still answer for the revoked token later in the same
    // request.
    t_checked = {};
}

} // namespace syncd
