#pragma once
// A new office's own server serving the office network, shared by the tests of
// one executable (set up once: provisioning takes seconds).
#include "core/Config.h"
#include "provisioning/TMySQLServiceManager.h"
#include "support/ForeignHostRelay.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace maktab::test {

// Log lines without their "[hh:mm:ss] " prefix.
inline QStringList messages(const QStringList &logs)
{
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] "));
    QStringList out;
    for (const QString &l : logs) {
        QString m = l;
        m.remove(stamp);
        out << m;
    }
    return out;
}

inline const QString kOtherHost = QStringLiteral("127.77.0.1");

// A new office's own server, as the first start sets it up; then the
// administrator turns on the office network. Shared by the tests below.
struct NetworkOffice {
    QTemporaryDir base;
    Config config{base.path() + QStringLiteral("/settings")};
    TMySQLServiceManager manager{config, base.path()};
    QStringList log;
    bool otherHostReachedBeforeNetwork = true;
    bool otherHostReachedAfterNetwork = false;
    QString passwordStoredAtProvisioning;

    NetworkOffice()
    {
        config.setDatabaseName(QStringLiteral("office_n"));
        manager.Initialize();
        log = messages(manager.GetLogs());
        passwordStoredAtProvisioning = config.hasDbPassword() ? config.dbPassword() : QString();
        otherHostReachedBeforeNetwork = tcpReachable(kOtherHost, manager.port());
        manager.setServesOfficeNetwork(true);
        manager.stopServer();
        TMySQLServiceManager(config, base.path()).Initialize();
        otherHostReachedAfterNetwork = tcpReachable(kOtherHost, manager.port());
    }
    ~NetworkOffice() { manager.stopServer(); }
};

inline NetworkOffice &networkOffice()
{
    static NetworkOffice office;
    return office;
}

} // namespace maktab::test
