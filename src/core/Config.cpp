/*
 * Reads and writes settings kept outside the database through short-lived QSettings objects. Each
 * accessor opens the named store via store(), reads or writes one key and, for writes, syncs at
 * once so other instances and processes see the value. With a root folder every store is an ini
 * file beneath it; without one, the platform's native per-user store is used. Getters fall back to
 * built-in defaults when a key is absent.
 */
#include "core/Config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace maktab {

namespace {
const QString kServer = QStringLiteral("Server");
const QString kPort = QStringLiteral("Port");
const QString kDatabase = QStringLiteral("Database");
const QString kDbUser = QStringLiteral("DbUser");
const QString kDbPassword = QStringLiteral("DbPassword");

// Prefers an ini beside the executable, named after it, when that folder is writable: a program at
// /opt/x/maktab gives /opt/x/maktab.ini. Otherwise it uses maktab.ini in the user's generic
// configuration folder, creating that folder if missing.
QString defaultIniPath()
{
    const QString exe = QCoreApplication::applicationFilePath();
    if (!exe.isEmpty()) {
        const QFileInfo fi(exe);
        const QFileInfo dir(fi.absolutePath());
        if (dir.isWritable())
            return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".ini");
    }
    // The executable's folder is read-only (installed system-wide): keep the copy with the user.
    const QString cfg = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                        + QStringLiteral("/maktab");
    QDir().mkpath(cfg);
    return cfg + QStringLiteral("/maktab.ini");
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A settings file that holds a password: readable by its owner only. Made empty
// and private before the first write (later writes keep the mode of the file).
void makePrivate(const QString &path)
{
    const QFileInfo fi(path);
    // A missing file is created empty with owner-only read and write, and NewOnly makes that open
    // fail rather than touch a file created in the meantime. An existing file with any permission
    // bit beyond the owner and user read/write bits is set back to owner-only.
    if (!fi.exists()) {
        QDir().mkpath(fi.absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
    } else if ((fi.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0) {
        QFile::setPermissions(path, kOwnerOnly);
    }
}
} // namespace

// An empty root keeps the stores native and picks defaultIniPath(). A given root is created and
// holds the ini as maktab.ini, next to the .conf stores.
Config::Config(const QString &root)
    : m_root(root)
{
    if (!m_root.isEmpty()) {
        QDir().mkpath(m_root);
        m_iniPath = m_root + QStringLiteral("/maktab.ini");
    } else {
        m_iniPath = defaultIniPath();
    }
}

Config::~Config() = default;

std::unique_ptr<QSettings> Config::store(const QString &name) const
{
    // With a root, store X is the file root/X.conf in ini format; without one, it is a native
    // user-scope store whose organisation name is `name`. A new object is made on every call, so
    // nothing is cached between reads.
    auto s = !m_root.isEmpty() ? std::make_unique<QSettings>(m_root + QLatin1Char('/') + name + QStringLiteral(".conf"),
                                                             QSettings::IniFormat)
                               : std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name);
    // The server store holds the office database password.
    if (name == kServerStore)
        makePrivate(s->fileName());
    return s;
}

// Opening the server store calls makePrivate(), so even this check can create an empty file. That
// file still counts as absent because it holds no keys.
bool Config::serverStoreExists() const
{
    auto s = store(kServerStore);
    return !s->allKeys().isEmpty();
}

QString Config::server() const { return store(kServerStore)->value(kServer).toString(); }

void Config::setServer(const QString &address)
{
    auto s = store(kServerStore);
    s->setValue(kServer, address);
    s->sync();
}

int Config::port() const
{
    bool ok = false;
    const int p = store(kServerStore)->value(kPort).toInt(&ok);
    // Falls back to 3306 when the stored value is missing, is not a number or lies outside
    // 1..65535; a stored 70000, for example, reads as 3306.
    return ok && p > 0 && p < 65536 ? p : 3306;
}

void Config::setPort(int port)
{
    auto s = store(kServerStore);
    s->setValue(kPort, port);
    s->sync();
}

QString Config::databaseName() const
{
    const QString n = store(kServerStore)->value(kDatabase).toString();
    // An empty stored name reads as the built-in default, so setDatabaseName("") cannot make it
    // empty.
    return n.isEmpty() ? QStringLiteral("dbtarvel") : n;
}

void Config::setDatabaseName(const QString &name)
{
    auto s = store(kServerStore);
    s->setValue(kDatabase, name);
    s->sync();
}

QString Config::dbUser() const
{
    const QString n = store(kServerStore)->value(kDbUser).toString();
    return n.isEmpty() ? QStringLiteral("RumoUser") : n;
}

QString Config::dbPassword() const
{
    auto s = store(kServerStore);
    // Uses contains() rather than an emptiness test: a stored empty password stays empty, and only
    // a missing key yields the class's default constant.
    return s->contains(kDbPassword) ? s->value(kDbPassword).toString() : kDefaultDbPassword;
}

bool Config::hasDbPassword() const { return store(kServerStore)->contains(kDbPassword); }

void Config::setDbPassword(const QString &password)
{
    auto s = store(kServerStore);
    s->setValue(kDbPassword, password);
    s->sync();
}

DbParams Config::dbParams() const
{
    DbParams p;
    const QString srv = server();
    // The host falls back to the loopback address when no server is stored; the other fields use
    // their getters' own defaults.
    p.host = srv.isEmpty() ? QStringLiteral("127.0.0.1") : srv;
    p.port = port();
    p.user = dbUser();
    p.password = dbPassword();
    p.database = databaseName();
    return p;
}

QString Config::iniPath() const { return m_iniPath; }
void Config::setIniPath(const QString &path) { m_iniPath = path; }
bool Config::iniExists() const { return QFile::exists(m_iniPath); }

QString Config::iniServer() const
{
    if (!iniExists())
        return {};
    QSettings ini(m_iniPath, QSettings::IniFormat);
    return ini.value(QStringLiteral("Setting/Server")).toString();
}

void Config::setIniServer(const QString &address)
{
    // Writes key Server in group Setting, creating the file at m_iniPath if it is absent;
    // iniServer() reads the same key.
    QSettings ini(m_iniPath, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Setting/Server"), address);
    ini.sync();
}

bool Config::productStoreExists(const QString &product) const
{
    // Works like serverStoreExists() for any named store: a store with no keys counts as missing.
    return !store(product)->allKeys().isEmpty();
}

QVariant Config::productValue(const QString &product, const QString &key, const QVariant &def) const
{
    return store(product)->value(key, def);
}

void Config::setProductValue(const QString &product, const QString &key, const QVariant &value)
{
    auto s = store(product);
    s->setValue(key, value);
    s->sync();
}

// Leading and trailing spaces are dropped only on read; setCourtSite() stores the text as given.
QString Config::courtSite() const { return value(QStringLiteral("courtSite")).toString().trimmed(); }

void Config::setCourtSite(const QString &site) { setValue(QStringLiteral("courtSite"), site); }

QVariant Config::value(const QString &key, const QVariant &def) const
{
    // General values share one store named Maktab, separate from the server store and the
    // per-product stores.
    return store(QStringLiteral("Maktab"))->value(key, def);
}

void Config::setValue(const QString &key, const QVariant &value)
{
    auto s = store(QStringLiteral("Maktab"));
    s->setValue(key, value);
    s->sync();
}

} // namespace maktab
