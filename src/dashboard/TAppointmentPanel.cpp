/*
 * Builds one framed agenda entry from an item and a moment. Colours and texts all come from
 * AgendaLook and are computed first, because the frame's style sheet and each label's style are
 * built from them. The colours are then kept for the getters. The item is stored so the edit and
 * delete buttons can re-emit it, leaving the owner to act on it. The grid puts the icon, day, time
 * and buttons on one row and the wrapped description across the full width below.
 */
#include "dashboard/TAppointmentPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace maktab {

namespace {
// Each label gets a complete style with a transparent background, so the frame's colour shows
// through. %1 is the point size, %2 the weight and %3 the colour as #rrggbb. The final
// two-argument arg fills %2 and %3 in one call.
QString labelStyle(int points, bool bold, const QColor &color)
{
    return QStringLiteral("background: transparent; border: 0px; font-family: 'Times New Roman', 'Noto Naskh Arabic',"
                          " 'Noto Color Emoji'; font-size: %1pt; font-weight: %2; color: %3;")
        .arg(points)
        .arg(bold ? QStringLiteral("bold") : QStringLiteral("normal"), color.name());
}
} // namespace

TAppointmentPanel::TAppointmentPanel(const AgendaItem &item, const QDateTime &now, QWidget *parent)
    : QFrame(parent)
    , m_item(item)
{
    // The time text and its colour depend only on the day, while the background and icon colour
    // get the full moment.
    const QDate today = now.date();
    const bool alert = item.kind == AgendaItem::Alert;
    m_background = AgendaLook::background(item, now);
    m_iconColor = AgendaLook::iconColor(item, now);
    m_timeColor = AgendaLook::timeColor(item, today);

    setObjectName(QStringLiteral("agendaPanel"));
    setLayoutDirection(Qt::RightToLeft);
    // As tall as its lines need at the agenda column's width (about 300 px at 1366 x 768).
    setMinimumHeight(70);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setFrameShape(QFrame::Box);
    // The object-name selector keeps this background and border on the frame itself, so they don't
    // cascade onto the labels and buttons inside it.
    setStyleSheet(QStringLiteral("QFrame#agendaPanel { background-color: %1; border: 1px solid #b0b0b0; }")
                      .arg(m_background.name()));

    lblIcon = new QLabel(AgendaLook::icon(item), this);
    lblIcon->setObjectName(QStringLiteral("lblIcon"));
    // Narrow enough for the agenda's quarter of a 1366-pixel screen.
    lblIcon->setFixedWidth(40);
    lblIcon->setAlignment(Qt::AlignCenter);
    lblIcon->setStyleSheet(labelStyle(20, false, m_iconColor));

    lblDay = new QLabel(AgendaLook::dayText(item), this);
    lblDay->setObjectName(QStringLiteral("lblDay"));
    lblDay->setAlignment(Qt::AlignCenter);
    lblDay->setContentsMargins(4, 0, 4, 0);
    lblDay->setStyleSheet(labelStyle(12, true, Qt::black));

    lblTime = new QLabel(AgendaLook::timeText(item, today), this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setMinimumWidth(64);
    lblTime->setAlignment(Qt::AlignCenter);
    // Alerts show their time larger and bold (14 pt bold); every other kind uses 12 pt normal.
    lblTime->setStyleSheet(labelStyle(alert ? 14 : 12, alert, m_timeColor));

    lblSubject = new QLabel(AgendaLook::description(item), this);
    lblSubject->setObjectName(QStringLiteral("lblSubject"));
    lblSubject->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblSubject->setWordWrap(true);
    lblSubject->setStyleSheet(labelStyle(13, false, Qt::black));
    lblSubject->setContentsMargins(6, 0, 6, 4);
    // An ignored horizontal policy stops the unwrapped description from widening the panel; it
    // wraps at whatever width the grid gives and grows in height instead.
    lblSubject->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);

    auto makeButton = [this](const QString &text, const QString &name, const QString &accessible) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setAccessibleName(accessible);
        b->setToolTip(accessible);
        b->setAutoRaise(true);
        b->setFixedWidth(32);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: 0px; color: black;"
                                        " font-family: 'Noto Color Emoji', 'Times New Roman'; font-size: 14pt; }"
                                        " QToolButton:hover { background: #dde6f0; }"));
        return b;
    };
    btnEdit = makeButton(QStringLiteral("✏"), QStringLiteral("btnEdit"), QStringLiteral("تعديل"));
    btnDelete = makeButton(QStringLiteral("🗑"), QStringLiteral("btnDelete"), QStringLiteral("حذف"));
    // Both lambdas emit the copy kept in m_item, so the receiver gets the item as it was when the
    // panel was built.
    connect(btnEdit, &QToolButton::clicked, this, [this] { emit editRequested(m_item); });
    connect(btnDelete, &QToolButton::clicked, this, [this] { emit deleteRequested(m_item); });

    // Right to left: icon, day and time on top with the buttons at the left
    // edge; the description below on the whole width, every line of it shown.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    grid->addWidget(lblIcon, 0, 0);
    grid->addWidget(lblDay, 0, 1);
    grid->addWidget(lblTime, 0, 2);
    // Column 3 stays empty and takes all spare width, which pushes the delete and edit buttons to
    // the far (left) edge.
    grid->setColumnStretch(3, 1);
    grid->addWidget(btnDelete, 0, 4);
    grid->addWidget(btnEdit, 0, 5);
    // Row 1 spans all six columns, including the stretch and button columns.
    grid->addWidget(lblSubject, 1, 0, 1, 6);
}

} // namespace maktab
