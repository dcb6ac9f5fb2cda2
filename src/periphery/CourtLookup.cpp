/*
 * Reads a case's stored court-site login and builds the script that fills it into the court's
 * lookup page, using origin checks to keep the credentials within documents of the configured
 * site. lookupPage turns the setting into the page to load, origin and sameSite compare a loaded
 * page with it, and fillScript repeats the origin check inside the page itself.
 */
#include "periphery/CourtLookup.h"

#include "core/Sql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

namespace maktab {

std::optional<CourtLogin> CourtLookupStore::open(qint64 afId)
{
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT af_NetUser, af_NetPass FROM affaire "
                                                 "WHERE af_Id = ? AND deleted = 0"),
                            {afId});
    if (!q.next())
        return std::nullopt;
    // The stamp is written only after a live case was found, so an unknown or deleted key changes
    // nothing.
    CourtLogin login{q.value(0).toString(), q.value(1).toString()};
    sql::exec(m_db, QStringLiteral("UPDATE affaire SET af_dernier_up = NOW() WHERE af_Id = ?"), {afId});
    return login;
}

namespace courtsite {

namespace {

bool isWeb(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

QUrl lookupPage(const QString &site)
{
    const QString text = site.trimmed();
    if (text.isEmpty())
        return {};
    QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("https://") + text);
    if (!isWeb(url))
        return {};
    url.setPath(QStringLiteral("/affaire/"));
    url.setQuery(QString());
    url.setFragment(QString());
    url.setUserInfo(QString());
    return url;
}

QString origin(const QUrl &url)
{
    if (!isWeb(url))
        return {};
    QUrl o;
    o.setScheme(url.scheme());
    o.setHost(url.host());
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port() != -1 && url.port() != defaultPort)
        o.setPort(url.port());
    return o.toString(QUrl::FullyEncoded);
}

bool sameSite(const QUrl &page, const QUrl &court)
{
    const QString o = origin(court);
    // An empty court origin never matches, so two invalid URLs are not treated as the same site.
    return !o.isEmpty() && origin(page) == o;
}

QString fillScript(const CourtLogin &login, const QString &courtOrigin)
{
    // The values travel as JSON string literals, never spliced into code.
    QString args = QString::fromUtf8(
        QJsonDocument(QJsonArray{courtOrigin, login.user, login.password}).toJson(QJsonDocument::Compact));
    // U+2028 and U+2029 may appear raw in JSON strings but were line terminators in older
    // JavaScript string literals, so they are escaped.
    args.replace(QChar(0x2028), QLatin1String("\\u2028")).replace(QChar(0x2029), QLatin1String("\\u2029"));
    args = args.mid(1, args.size() - 2);
    return QStringLiteral("(function (origin, user, pw) {\n"
                          "  if (location.origin !== origin) return false;\n"
                          "  var u = document.getElementsByName('user');\n"
                          "  if (u.length === 0) return false;\n"
                          "  u[0].value = user;\n"
                          "  var p = document.getElementsByName('pw');\n"
                          "  if (p.length > 0) p[0].value = pw;\n"
                          "  return true;\n"
                          "})(%1)")
        .arg(args);
}

} // namespace courtsite

} // namespace maktab
