#pragma once
#include "core/DbParams.h"

#include <QString>
#include <QStringList>

namespace maktab {

class TFData;

// Points the data module's connection at this workstation's database or at
// the main workstation's, with the configured office account. The configured
// server address is only read: the next start connects to it again.
class DataSourceSwitch {
public:
    enum class Outcome { Switched, NoLocalDatabase, ServerUnavailable };

    // `localPort`: the port of this workstation's own database server.
    DataSourceSwitch(TFData &data, int localPort);

    // The registered main workstation, empty when this workstation is it.
    QString mainAddress() const;
    // Where an entry leads: index 0 this workstation, 1 the main workstation.
    DbParams target(int entry) const;
    // Closes the connection and opens it on `entry`; on failure it stays closed.
    Outcome switchTo(int entry, QString *serverText = nullptr);

    static QString messageFor(Outcome outcome);

private:
    TFData &m_data;
    int m_localPort;
};

} // namespace maktab
