/*
 * Reads and writes the settings window's data on the held connection through the sql helpers. The
 * data is the office heading kept in the lowest-id bureau row, the accounts not marked deleted,
 * and each section's availability flags per court class. Each method runs one statement, except
 * the heading setter, which first looks up the row and then updates or inserts.
 */
#include "admin/SettingsStore.h"

#include "core/DbError.h"
#include "core/Sql.h"

namespace maktab {

QString SettingsStore::bureauHeading() const
{
    return sql::scalar(m_db, QStringLiteral("SELECT bureau_Nom FROM bureau ORDER BY id LIMIT 1")).toString();
}

void SettingsStore::setBureauHeading(const QString &heading)
{
    // An invalid QVariant means the bureau table has no row yet. The insert below then creates the
    // row that bureauHeading() reads.
    const QVariant id = sql::scalar(m_db, QStringLiteral("SELECT id FROM bureau ORDER BY id LIMIT 1"));
    if (id.isValid())
        sql::exec(m_db, QStringLiteral("UPDATE bureau SET bureau_Nom = ? WHERE id = ?"), {heading, id});
    else
        sql::exec(m_db, QStringLiteral("INSERT INTO bureau (bureau_Nom) VALUES (?)"), {heading});
}

QSqlQuery SettingsStore::usersQuery() const
{
    return sql::exec(m_db, QStringLiteral("SELECT Us_id, Us_Nom FROM `user` WHERE deleted = 0 ORDER BY Us_id"));
}

QSqlQuery SettingsStore::naturesQuery() const
{
    return sql::exec(m_db, QStringLiteral("SELECT *, IsDisponible(Na_1) AS N1, IsDisponible(Na_2) AS N2, "
                                          "IsDisponible(Na_3) AS N3, IsDisponible(Na_4) AS N4, IsDisponible(Na_5) AS N5, "
                                          "IsDisponible(Na_6) AS N6, IsDisponible(Na_7) AS N7 FROM nature"));
}

void SettingsStore::setNatureAvailable(int naId, int classPos, bool available)
{
    // A column name cannot be bound as a parameter, so the flag column is picked from this fixed
    // table by position. For example, classPos 2 selects Na_3.
    static const char *const kFlags[] = {"Na_1", "Na_2", "Na_3", "Na_4", "Na_5", "Na_6", "Na_7"};
    if (classPos < 0 || classPos >= 7)
        throw DbError(QStringLiteral("no such court class"));
    sql::exec(m_db, QStringLiteral("UPDATE nature SET %1 = ? WHERE Na_id = ?").arg(QLatin1String(kFlags[classPos])),
              {available ? 1 : 0, naId});
}

} // namespace maktab
