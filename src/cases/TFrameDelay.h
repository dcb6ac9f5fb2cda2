#pragma once
// One hearing opened in the case details window: its adjournment reason, editable, and its menu.
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QAction;

namespace maktab {

// The opened section of one hearing in the details window: its cause, which
// can be edited, and the menu to change its date or delete it.
class TFrameDelay : public QWidget {
    Q_OBJECT
public:
    explicit TFrameDelay(qint64 reId, const QString &cause, QWidget *parent = nullptr);

    qint64 hearingKey() const { return m_reId; }
    QString causeText() const;

signals:
    void saveCauseRequested(qint64 reId, const QString &text);
    void changeDateRequested(qint64 reId);
    void deleteRequested(qint64 reId);

private:
    qint64 m_reId;
    QPlainTextEdit *m_cause;
    QPushButton *m_save;
};

} // namespace maktab
