/*
 * Owns one named QMYSQL connection per instance and serves the office data and workstation
 * settings built on it. The constructor registers the connection closed; openConnection()
 * configures it through setOfficeParams() and opens it. Every query method goes through db(), so
 * each needs an open connection first. Settings calls forward to the shared Config, and
 * Create_if_Not_Exist() seeds the server address, its ini copy and the class names on a new
 * workstation.
 */
#include "core/TFData.h"

#include "core/DbConnectOptions.h"
#include "core/DbError.h"
#include "core/PrivateDirs.h"
#include "core/Sql.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace maktab {

namespace {
// Gives each instance a distinct connection name (FDConnection1_0, FDConnection1_1, ...), so
// several can coexist in Qt's connection registry.
QAtomicInt g_connectionCounter;
const QString kClasses = QStringLiteral("classes");
} // namespace

TFData::TFData(Config &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_connectionName(QStringLiteral("FDConnection1_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
    // The connection stays closed until the login opens it.
    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connectionName);
}

TFData::~TFData()
{
    {
        // The handle lives in its own scope, so no QSqlDatabase copy remains when removeDatabase()
        // runs.
        QSqlDatabase d = QSqlDatabase::database(m_connectionName, false);
        if (d.isOpen())
            d.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool TFData::openConnection(const DbParams &params, QString *error)
{
    QSqlDatabase d = QSqlDatabase::database(m_connectionName, false);
    // Any earlier session is closed first, because new parameters only take effect on the next
    // open.
    if (d.isOpen())
        d.close();
    setOfficeParams(d, params);
    // m_params is updated before open(), so it holds the new parameters even when the connection
    // fails.
    m_params = params;
    if (!d.open()) {
        if (error)
            *error = d.lastError().text();
        return false;
    }
    QSqlQuery q(d);
    // These settings run after each successful open, because session settings are lost whenever
    // the connection closes.
    q.exec(QStringLiteral("SET NAMES utf8mb4"));
    // Edits made here are stamped, so the synchronisations send them.
    q.exec(QStringLiteral("SET @disable_triggers = 0"));
    return true;
}

void TFData::closeConnection()
{
    QSqlDatabase d = QSqlDatabase::database(m_connectionName, false);
    if (d.isOpen())
        d.close();
}

bool TFData::isConnected() const { return QSqlDatabase::database(m_connectionName, false).isOpen(); }

QSqlDatabase TFData::db() const { return QSqlDatabase::database(m_connectionName, false); }

void TFData::SetUserInf(const QString &UID, const QString &Unom, const QString &UDTD)
{
    m_userInf = {UID, Unom, UDTD};
}

int TFData::userIntColumn(const char *column) const
{
    // The column name is pasted into the SQL text, so only the fixed names passed by the two
    // callers below reach it; the account id is bound. A missing account throws DbError.
    const QVariant v = sql::scalar(db(), QStringLiteral("SELECT %1 FROM `user` WHERE us_id = ?")
                                             .arg(QLatin1String(column)),
                                   {GetUserID()});
    if (!v.isValid())
        throw DbError(QStringLiteral("no account with id '%1'").arg(GetUserID()));
    return v.toInt();
}

int TFData::GetUserClasse() const { return userIntColumn("us_type"); }
int TFData::Get_user_langu() const { return userIntColumn("us_langue"); }

QString TFData::GetAccessToken() const
{
    // Takes the first bureau row by id. An empty table gives an invalid QVariant and so an empty
    // string.
    return sql::scalar(db(), QStringLiteral("SELECT access_token FROM bureau ORDER BY id LIMIT 1")).toString();
}

QString TFData::GetTempDir()
{
    // The result always ends with a separator, so callers can append a file name directly, and it
    // uses the platform's separators.
    QString t = QDir::tempPath();
    if (!t.endsWith(QLatin1Char('/')))
        t += QLatin1Char('/');
    return QDir::toNativeSeparators(t);
}

QString TFData::Get_lien_Affaire(const QString &ID) const
{
    // Working copies of the office's documents: in the user's own folder,
    // never in a shared, predictable one.
    const QString docs = privateDir(QStringLiteral("DOCS"));
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT af_Num, af_Anne FROM affaire WHERE af_Id = ?"), {ID});
    if (!q.next())
        throw DbError(QStringLiteral("no case with key %1").arg(ID));
    // The folder name joins the case's number and year with an underscore: number 12 and year 7
    // give DOCS/12_7. An id that matches no case throws DbError before any folder is made.
    const QString folder = docs + QDir::separator() + q.value(0).toString() + QLatin1Char('_')
                           + q.value(1).toString();
    QDir().mkpath(folder);
    // Its files are the office's documents: the user's alone, like DOCS itself.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir::toNativeSeparators(folder);
}

void TFData::RefrechIDRetard() const
{
    QSqlQuery q(db());
    // Fills in the case id only on delay rows where it is still NULL, matching number and year
    // against cases not marked deleted.
    q.exec(QStringLiteral("UPDATE retard r JOIN affaire a ON a.af_Num = r.Pe_afnum AND a.af_Anne = r.Pe_afanne "
                          "AND a.deleted = 0 SET r.id_af = a.af_id WHERE r.id_af IS NULL"));
}

QString TFData::Get_Server_ip_regedit() const { return m_config.server(); }

void TFData::Create_if_Not_Exist()
{
    // There are three cases. An existing server store is copied to the ini; otherwise an existing
    // ini supplies the server store; otherwise both get the loopback address.
    if (m_config.serverStoreExists()) {
        Create_ini_file(m_config.server());
    } else if (m_config.iniExists()) {
        m_config.setServer(m_config.iniServer());
    } else {
        m_config.setServer(QStringLiteral("127.0.0.1"));
        Create_ini_file(QStringLiteral("127.0.0.1"));
    }
    // A fresh workstation offers the built-in class names.
    if (m_config.productValue(GS_NOM, kClasses).toString().isEmpty()) {
        QJsonArray arr;
        for (const QString &n : defaultClassNames())
            arr.append(QJsonObject{{QStringLiteral("nom"), n}});
        m_config.setProductValue(GS_NOM, kClasses,
                                 QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact)));
    }
}

void TFData::Create_ini_file(const QString &Server) { m_config.setIniServer(Server); }

QString TFData::Ini_get_Server() const { return m_config.iniServer(); }

QStringList TFData::LoadClassesAsStringList() const
{
    QStringList list;
    if (!m_config.productStoreExists(GS_NOM))
        return list;
    const QString text = m_config.productValue(GS_NOM, kClasses).toString();
    if (text.isEmpty())
        return list;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return list;
    // Non-object entries are skipped, but an object without "nom" throws std::runtime_error. A
    // missing store, empty text or non-array JSON gives an empty list.
    for (const QJsonValue &v : doc.array()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        if (!o.contains(QStringLiteral("nom")))
            throw std::runtime_error("Value 'nom' not found");
        list << o.value(QStringLiteral("nom")).toString();
    }
    return list;
}

QStringList TFData::defaultClassNames()
{
    return {QStringLiteral("المحكمة"),         QStringLiteral("المجلس"),
            QStringLiteral("المحكمة العليا"),  QStringLiteral("المحكمة الادارية"),
            QStringLiteral("مجلس الدولة"),     QStringLiteral("محكمة الجنايات"),
            QStringLiteral("المحكمة العسكرية")};
}

QString GetFiel(int Num)
{
    static const char *const names[10] = {"Na_1", "Na_2", "Na_3", "Na_4", "Na_5",
                                          "Na_6", "Na_7", "Na_8", "Na_9", "Na_10"};
    // Maps 1..10 to the names Na_1..Na_10; any other number gives an empty string.
    if (Num < 1 || Num > 10)
        return {};
    return QString::fromLatin1(names[Num - 1]);
}

} // namespace maktab
