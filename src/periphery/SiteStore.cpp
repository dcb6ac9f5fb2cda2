/*
 * Validates web addresses and reads and writes the saved-sites table, where removal only sets
 * deleted, so list stops returning that row.
 */
#include "periphery/SiteStore.h"

#include "core/Sql.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

namespace maktab {

// fromUserInput gives a bare host the http scheme, and the host must contain a dot or be
// localhost, so "example.org" passes while "intranet" and "a b.org" fail.
bool SiteStore::isWebAddress(const QString &text)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(blank))
        return false;
    const QUrl url = QUrl::fromUserInput(t);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    return url.isValid() && web && !url.host().isEmpty()
           && (url.host().contains(QLatin1Char('.')) || url.host() == QLatin1String("localhost"));
}

QList<SiteRecord> SiteStore::list() const
{
    // siteid breaks ties between rows with the same created_at, so the order stays stable.
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT siteid, Sitenom, Siteadd FROM tsites WHERE deleted = 0 "
                                                 "ORDER BY created_at, siteid"));
    QList<SiteRecord> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

// A non-numeric userId is stored as 0, because QString::toInt returns 0 when conversion fails.
void SiteStore::add(const SiteRecord &rec, const QString &userId)
{
    // siteid is left to the insert trigger.
    sql::exec(m_db, QStringLiteral("INSERT INTO tsites (Sitenom, Siteadd, siteuser) VALUES (?, ?, ?)"),
              {rec.name, rec.address, userId.toInt()});
}

void SiteStore::update(const SiteRecord &rec, const QString &userId)
{
    sql::exec(m_db, QStringLiteral("UPDATE tsites SET Sitenom = ?, Siteadd = ?, siteuser = ? WHERE siteid = ?"),
              {rec.name, rec.address, userId.toInt(), rec.id});
}

void SiteStore::softDelete(const QString &id)
{
    sql::exec(m_db, QStringLiteral("UPDATE tsites SET deleted = 1 WHERE siteid = ?"), {id});
}

} // namespace maktab
