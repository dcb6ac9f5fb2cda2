#pragma once
// The settings window's daily backup box: folder, hour, copies kept, encrypted second copy, timer.
#include <QGroupBox>

class QLabel;
class QLineEdit;
class QSpinBox;

namespace maktab {

class TFData;

// The settings' daily backup: the folder, the hour and how many to keep, the
// second place for the encrypted copy with its pass phrase, and the timer that
// runs it installed or removed.
class BackupSchedulePanel : public QGroupBox {
    Q_OBJECT
public:
    explicit BackupSchedulePanel(TFData &data, QWidget *parent = nullptr);

    void install();
    void removeTimer();
    void choosePhrase();

private:
    void showState();

    TFData &m_data;
    QLineEdit *m_dir;
    QSpinBox *m_hour;
    QSpinBox *m_keep;
    QLineEdit *m_copyDir;
    QLabel *m_state;
};

} // namespace maktab
