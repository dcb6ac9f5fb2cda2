#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace maktab {

// One web link of the office's register (a row of `tsites`).
struct SiteRecord {
    QString id;       // siteid; empty for a new link
    QString name;     // Sitenom
    QString address;  // Siteadd
};

// Every statement of the web links register. Throws DbError on failure.
class SiteStore {
public:
    explicit SiteStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // An address the links open in a browser: http(s), with a host, no blanks;
    // "www.example.dz" alone is taken as http.
    static bool isWebAddress(const QString &text);

    // Live links, oldest first.
    QList<SiteRecord> list() const;
    // Adds `rec` saved by account `userId`.
    void add(const SiteRecord &rec, const QString &userId);
    void update(const SiteRecord &rec, const QString &userId);
    // Marks the link deleted; the row stays.
    void softDelete(const QString &id);

private:
    QSqlDatabase m_db;
};

} // namespace maktab
