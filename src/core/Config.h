#pragma once
#include "core/DbParams.h"

#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

namespace maktab {

// Settings kept outside the database: the server address store ("GS_TARVEL"),
// the per-product store (court class names, grid layouts) and the ini copy of
// the server address. Native QSettings by default; a root folder puts every
// store in ini files below it (tests, portable installs).
class Config {
public:
    explicit Config(const QString &root = QString());
    ~Config();

    static inline const QString kServerStore = QStringLiteral("GS_TARVEL");
    static inline const QString kDefaultDbPassword = QStringLiteral("Tolm8273");

    // --- server address store ---
    bool serverStoreExists() const;
    QString server() const;              // empty when absent
    void setServer(const QString &address);

    int port() const;                    // 3306 unless set
    void setPort(int port);
    QString databaseName() const;        // "dbtarvel" unless set
    void setDatabaseName(const QString &name);
    QString dbUser() const;              // "RumoUser" unless set
    QString dbPassword() const;          // historical default unless set
    bool hasDbPassword() const;          // a password was stored (not the historical default)
    void setDbPassword(const QString &password);
    DbParams dbParams() const;           // everything above, host = server() or 127.0.0.1

    // --- ini copy ---
    QString iniPath() const;
    void setIniPath(const QString &path);
    bool iniExists() const;
    QString iniServer() const;           // empty when absent
    void setIniServer(const QString &address);

    // --- per-product store (court classes, grid layouts) ---
    bool productStoreExists(const QString &product) const;
    QVariant productValue(const QString &product, const QString &key, const QVariant &def = {}) const;
    void setProductValue(const QString &product, const QString &key, const QVariant &value);

    // --- the courts' case-lookup site ("https://host", or "host[:port]" for https); empty until set ---
    QString courtSite() const;
    void setCourtSite(const QString &site);

    // Any other application value (paths of the local server, ...).
    QVariant value(const QString &key, const QVariant &def = {}) const;
    void setValue(const QString &key, const QVariant &value);

    QString root() const { return m_root; }

private:
    std::unique_ptr<QSettings> store(const QString &name) const;
    QString m_root;
    QString m_iniPath;
};

} // namespace maktab
