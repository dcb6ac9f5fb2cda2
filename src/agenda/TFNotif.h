#pragma once
// The reminder after login: cases whose last filing date is near; the user ticks those dealt with.
#include <QDialog>
#include <QList>
#include <QVector>

class QCheckBox;

namespace maktab {

// A case whose last filing date comes within the reminder's ten days.
struct FilingDue {
    qint64 id = 0;          // af_id
    QString numCourt;       // af_NumCourt
    QString clientName;     // clnom
};

// The filing reminder shown once after login: one check box per case; the
// button closes it with OK and the caller clears the ticked cases' reminders.
class TFNotif : public QDialog {
    Q_OBJECT
public:
    explicit TFNotif(const QVector<FilingDue> &rows, QWidget *parent = nullptr);

    // Keys of the ticked cases, in list order.
    QList<qint64> checkedIds() const;

private:
    QVector<QCheckBox *> m_boxes;
};

} // namespace maktab
