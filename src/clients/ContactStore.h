#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace maktab {

// A person of the `client` table as the person dialog edits it.
struct ContactRecord {
    qint64 id = 0;          // 0 for a new contact
    QString name;           // Cl_Nom
    QString additional;     // Cl_Prenom: additional clients, one per line (clients only)
    QString tell;
    QString tell2;
    QString email;
    QString address;        // Cl_lieu
    QString birthDate;      // Cl_date, "yyyy-MM-dd" or empty
    int type = 0;           // CL_type: 0 client, 1..5 other contacts
};

// A court as the court dialog edits it.
struct ContactCourt {
    qint64 id = 0;          // 0 for a new court
    QString name;           // Co_Nom
    int courtClass = 0;     // co_class
    QString address;        // Co_wilaya
    QString tell;           // Co_Tell
    QString fax;            // Co_fax
    QString email;          // Co_Email
};

// One line of the contacts grid (courts shown through the same columns).
struct ContactRow {
    qint64 id = 0;
    QString name;
    QString tell;
    QString tell2;
    QString birthDate;      // empty for courts
    QString email;
    QString address;
};

// The office's address book: six kinds of persons and the courts.
// Every statement binds its values; database failures throw DbError.
class ContactStore {
public:
    static constexpr int kCourtsTab = 6;
    static constexpr int kTabCount = 7;
    static constexpr int kSearchLimit = 20;

    enum class DeleteOutcome { Deleted, OwesFees, NotFound };

    explicit ContactStore(const QSqlDatabase &db) : m_db(db) {}

    // Tab 0..5: persons of that kind; tab 6: courts. An empty search gives the
    // whole list; otherwise at most kSearchLimit rows whose name, telephones,
    // address or e-mail (and additional clients, for persons) contain `search`.
    QList<ContactRow> list(int tab, const QString &search = QString()) const;

    ContactRecord person(qint64 id) const;   // throws DbError when missing
    qint64 addPerson(const ContactRecord &record) const;
    void updatePerson(const ContactRecord &record) const;

    ContactCourt court(qint64 id) const;      // throws DbError when missing
    qint64 addCourt(const ContactCourt &record) const;
    void updateCourt(const ContactCourt &record) const;

    // Soft-deletes a client who owes nothing (Credit <= 0).
    DeleteOutcome deleteClient(qint64 id) const;

private:
    qint64 newKey(const QString &seed) const;

    QSqlDatabase m_db;
};

} // namespace maktab
