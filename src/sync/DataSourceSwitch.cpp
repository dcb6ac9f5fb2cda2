/*
 * Moves the data module's single connection between this workstation's own server and the main
 * workstation's. target builds the parameters from the configured office account, and switchTo
 * closes the connection and reopens it there. A failure is turned into an outcome, which
 * messageFor turns into the text shown.
 */
#include "sync/DataSourceSwitch.h"

#include "core/DbConnectOptions.h"
#include "core/TFData.h"

namespace maktab {

DataSourceSwitch::DataSourceSwitch(TFData &data, int localPort)
    : m_data(data)
    , m_localPort(localPort)
{
}

QString DataSourceSwitch::mainAddress() const
{
    const QString server = m_data.Get_Server_ip_regedit().trimmed();
    // A blank or loopback registered address means this workstation is the main one.
    return server.isEmpty() || server == QLatin1String("127.0.0.1") ? QString() : server;
}

DbParams DataSourceSwitch::target(int entry) const
{
    // The office account of the configuration, never a password-less administrator.
    DbParams p = m_data.config().dbParams();
    if (entry == 0) {
        // When another workstation is the main one, the local private server's port replaces the
        // configured port; otherwise the configured port is kept.
        if (!mainAddress().isEmpty())
            p.port = m_localPort;
        p.host = QStringLiteral("127.0.0.1");
    } else {
        p.host = mainAddress();
    }
    return p;
}

DataSourceSwitch::Outcome DataSourceSwitch::switchTo(int entry, QString *serverText)
{
    m_data.closeConnection();
    const DbParams p = target(entry);
    QString error;
    // An empty host (entry 1 on the main workstation) fails without any attempt, which leaves
    // error empty.
    if (!p.host.isEmpty() && m_data.openConnection(p, &error))
        return Outcome::Switched;
    m_data.closeConnection();
    if (serverText)
        *serverText = error;
    return entry == 0 ? Outcome::NoLocalDatabase : Outcome::ServerUnavailable;
}

QString DataSourceSwitch::messageFor(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Switched:
        return QStringLiteral("تم تغيير المصدر");
    case Outcome::NoLocalDatabase:
        return QStringLiteral("لا توجد قواعد بينات على هذا الجهاز");
    case Outcome::ServerUnavailable:
        return QStringLiteral("جهاز السيرفر غير متوفر قد يكون العنوان خاطى او ان جدار الحماية مفعل");
    }
    return {};
}

} // namespace maktab
