#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace maktab {

// Statements of the settings window's pages.
class SettingsStore {
public:
    explicit SettingsStore(const QSqlDatabase &db) : m_db(db) {}

    // The office heading printed on documents (first office row).
    QString bureauHeading() const;
    void setBureauHeading(const QString &heading);

    // Accounts not marked deleted: Us_id, Us_Nom.
    QSqlQuery usersQuery() const;
    // Sections and chambers with their availability per court class (N1..N7).
    QSqlQuery naturesQuery() const;
    // Makes section `naId` available (or not) at the courts of class
    // `classPos` (0 to 6, the flags Na_1 to Na_7).
    void setNatureAvailable(int naId, int classPos, bool available);

private:
    QSqlDatabase m_db;
};

} // namespace maktab
