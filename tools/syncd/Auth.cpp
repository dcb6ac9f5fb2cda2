#include "Auth.h"

#include "ServiceDb.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <httplib.h>

namespace syncd {

namespace {

QString digestOf(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

std::optional<qint64> accountOf(const httplib::Request &request)
{
    const std::optional<Caller> caller = callerOf(request);
    return caller ? std::optional<qint64>(caller->account) : std::nullopt;
}

std::optional<Caller> callerOf(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    static const std::string prefix = "Bearer ";
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const QString token = QString::fromStdString(header.substr(prefix.size())).trimmed();
    if (token.isEmpty())
        return std::nullopt;
    QSqlQuery q = run(threadDb(), QStringLiteral("SELECT account_id, device_id FROM tokens WHERE token_hash = ?"),
                      {digestOf(token)});
    if (!q.next())
        return std::nullopt;
    Caller caller;
    caller.account = q.value(0).toLongLong();
    if (!q.isNull(1))
        caller.device = q.value(1).toLongLong();
    return caller;
}

QString issueToken(const QSqlDatabase &db, qint64 account, std::optional<qint64> device)
{
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(raw.data()),
                                         reinterpret_cast<quint32 *>(raw.data() + raw.size()));
    const QString token = QString::fromLatin1(raw.toHex());
    run(db, QStringLiteral("INSERT INTO tokens (token_hash, account_id, device_id) VALUES (?, ?, ?)"),
        {digestOf(token), account, device ? QVariant(*device) : QVariant(QMetaType(QMetaType::LongLong))});
    return token;
}

} // namespace syncd
