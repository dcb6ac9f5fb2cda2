#pragma once
// Not a window: the one connection to the office database and the logged-in account every window uses.
#include "core/Config.h"
#include "core/Dates.h"
#include "core/DbParams.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <array>

namespace maktab {

// The data module: owns the one connection to the office database, the
// logged-in account and the small shared operations every window uses.
class TFData : public QObject {
    Q_OBJECT
public:
    explicit TFData(Config &config, QObject *parent = nullptr);
    ~TFData() override;

    // Product key naming the per-product settings store; the main window sets it.
    QString GS_NOM = QStringLiteral("TARVELODZD");
    // Base address of the older web API (path "/api/win_v1").
    QString BaseURL;

    Config &config() { return m_config; }

    // --- connection (FDConnection1) ---
    // Opens the connection on `params` (closing any previous one); false with `error` set on failure.
    bool openConnection(const DbParams &params, QString *error = nullptr);
    void closeConnection();
    bool isConnected() const;
    QSqlDatabase db() const;
    DbParams connectionParams() const { return m_params; }
    QString connectionName() const { return m_connectionName; }

    // --- logged-in account ---
    void SetUserInf(const QString &UID, const QString &Unom, const QString &UDTD);
    const std::array<QString, 3> &UserInf() const { return m_userInf; }
    QString GetUserID() const { return m_userInf[0]; }
    QString GetUserName() const { return m_userInf[1]; }
    int GetUserClasse() const;          // throws DbError when the account row is missing
    int Get_user_langu() const;         // likewise
    QString GetAccessToken() const;
    static QString GetSelectCompte() { return QStringLiteral(" af_user > 0 "); }

    // --- folders ---
    static QString GetTempDir();                       // ends with a separator
    QString Get_lien_Affaire(const QString &ID) const; // a case's working folder, created
    void RefrechIDRetard() const;                      // errors ignored

    static QDateTime StrToDate(const QString &dt_str) { return maktab::StrToDate(dt_str); }

    // --- configuration ---
    QString Get_Server_ip_regedit() const;
    void Create_if_Not_Exist();
    void Create_ini_file(const QString &Server);
    QString Ini_get_Server() const;
    // Court class names of the `classes` setting; throws std::runtime_error on an object without "nom".
    QStringList LoadClassesAsStringList() const;

    // The seven class names the case windows are designed with.
    static QStringList defaultClassNames();

private:
    int userIntColumn(const char *column) const;

    Config &m_config;
    QString m_connectionName;
    DbParams m_params;
    std::array<QString, 3> m_userInf;
};

// Name of the nature availability column for court class `Num` (1..10): "Na_1" ... "Na_10".
QString GetFiel(int Num);

} // namespace maktab
