#pragma once
#include "core/DbParams.h"

#include <QString>
#include <QStringList>

namespace maktab {

// The daily backup as a systemd user timer: a service running
// `maktabctl backup --dir DIR --keep N` and a timer starting it at the chosen
// hour (and at the next start when the machine was off then). The units are
// written under the user's systemd folder; `systemctl --user` takes them up
// when a user manager runs (otherwise they wait for the next login).
class BackupTimer {
public:
    struct Plan {
        int hour = 2;          // 0..23
        QString dir;
        int keep = 7;
        QString maktabctl;     // the command line program; beside the application by default
        DbParams params;       // host, port, user and database (the password stays in the settings)
    };

    static QString unitFolder();   // ~/.config/systemd/user (XDG_CONFIG_HOME)
    static QString serviceName() { return QStringLiteral("maktab-backup.service"); }
    static QString timerName() { return QStringLiteral("maktab-backup.timer"); }

    static QString serviceUnit(const Plan &plan);
    static QString timerUnit(const Plan &plan);
    // One argument of ExecStart, quoted so systemd reads it back unchanged.
    static QString quoteArgument(const QString &arg);

    // Writes both units and enables the timer; false with `error` set when the
    // files cannot be written. `activated` tells whether systemctl took them.
    static bool install(const Plan &plan, QString *error = nullptr, bool *activated = nullptr);
    // Disables the timer and removes both units; false when a file stays.
    static bool remove(QString *error = nullptr);
    static bool isInstalled();
    // The plan read back from the installed units (hour, folder, count).
    static bool installedPlan(Plan &plan);
};

} // namespace maktab
