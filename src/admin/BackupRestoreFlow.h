#pragma once
#include <QString>

class QWidget;

namespace maktab {

class TFData;

// The backup and restore commands of the settings window: the backup dialog,
// the file choice, the busy window while the server program runs, and the
// truthful outcome.
class BackupRestoreFlow {
public:
    BackupRestoreFlow(TFData &data, QWidget *parent);

    // True when a backup file was written.
    bool backup();
    // True when the office now holds the restored data (the caller restarts).
    bool restore();

    static QString backupText();
    static QString restoreText();

private:
    TFData &m_data;
    QWidget *m_parent;
};

} // namespace maktab
