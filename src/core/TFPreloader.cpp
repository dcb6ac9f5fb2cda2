/*
 * Borderless busy dialog that draws a turning arc with a caption under it; the spin timer drives
 * the repaints, and Timer1 closes it only when a caller starts it.
 */
#include "core/TFPreloader.h"

#include <QPainter>
#include <QShowEvent>

namespace maktab {

TFPreloader::TFPreloader(QWidget *owner, const QString &caption)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_caption(caption)
{
    setObjectName(QStringLiteral("FPreloader"));
    setFixedSize(176, 175);
    setAccessibleName(caption);
    m_timer.setInterval(5000);
    m_timer.setSingleShot(true);
    m_timer.setObjectName(QStringLiteral("Timer1"));
    // Timer1 is set up but not started here: the auto-close after five seconds happens only if the
    // caller starts it.
    connect(&m_timer, &QTimer::timeout, this, &QDialog::accept);
    m_spin.setInterval(40);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        // At 12 degrees every 40 ms, a full turn takes 30 ticks, 1.2 seconds.
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void TFPreloader::setCaption(const QString &caption)
{
    m_caption = caption;
    setAccessibleName(caption);
    update();
}

void TFPreloader::showEvent(QShowEvent *event)
{
    if (parentWidget()) {
        const QRect r = parentWidget()->window()->geometry();
        // Centres on the owner's top-level window rather than on the owner widget.
        move(r.center() - rect().center());
    }
    m_spin.start();
    QDialog::showEvent(event);
}

void TFPreloader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    const QRectF arc(48, 30, 80, 80);
    p.setPen(QPen(palette().highlight().color(), 8, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree; the negative start makes the arc turn
    // clockwise, leaving a 90-degree gap.
    p.drawArc(arc, -m_angle * 16, 270 * 16);
    p.setPen(palette().windowText().color());
    p.drawText(QRect(0, 120, width(), 40), Qt::AlignCenter, m_caption);
}

} // namespace maktab
