#pragma once
// The busy spinner shown over a window while a long step (backup, restore...) runs.
#include <QDialog>
#include <QTimer>

namespace maktab {

// The shared busy window: a borderless spinner with a caption, centred on its
// owner; when the caller enables Timer1 it closes itself after five seconds.
class TFPreloader : public QDialog {
    Q_OBJECT
public:
    explicit TFPreloader(QWidget *owner = nullptr, const QString &caption = QStringLiteral("loading..."));

    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }
    QTimer *Timer1() { return &m_timer; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_caption;
    QTimer m_timer;
    QTimer m_spin;
    int m_angle = 0;
};

} // namespace maktab
