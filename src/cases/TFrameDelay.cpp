/*
 * Shows one hearing, keyed by m_reId, as an editable adjournment cause with a "save" button and a
 * menu to change the date or delete the hearing. Nothing is written here. Each action emits a
 * signal that carries the hearing key, and the receiver does the saving, rescheduling or deleting.
 */
#include "cases/TFrameDelay.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace maktab {

TFrameDelay::TFrameDelay(qint64 reId, const QString &cause, QWidget *parent)
    : QWidget(parent)
    , m_reId(reId)
{
    setLayoutDirection(Qt::RightToLeft);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *label = new QLabel(QStringLiteral("سبب التاجيــل :"));
    // The cause is set before textChanged is connected below, so the initial text does not reveal
    // the save button.
    m_cause = new QPlainTextEdit(cause);
    m_cause->setObjectName(QStringLiteral("MemoCause"));
    // Tab moves the focus on instead of typing a tab into the cause.
    m_cause->setTabChangesFocus(true);
    m_cause->setFixedHeight(48);
    label->setBuddy(m_cause);

    m_save = new QPushButton(QStringLiteral("حفظ التغيير"));
    m_save->setObjectName(QStringLiteral("BtnSaveCause"));
    // Stays hidden until the cause is edited.
    m_save->hide();

    auto *changeDate = new QAction(QStringLiteral("تعديل التاريخ"), this);
    changeDate->setObjectName(QStringLiteral("ActChangeDate"));
    auto *remove = new QAction(QStringLiteral("حذف التاجيل"), this);
    remove->setObjectName(QStringLiteral("ActDeleteHearing"));
    auto *menu = new QMenu(this);
    menu->addAction(changeDate);
    menu->addAction(remove);
    auto *more = new QToolButton;
    more->setObjectName(QStringLiteral("BtnHearingMenu"));
    more->setText(QStringLiteral("⋮"));
    more->setAccessibleName(QStringLiteral("خيارات الجلسة"));
    more->setToolTip(more->accessibleName());
    // The menu opens at once on click; the button has no default action.
    more->setPopupMode(QToolButton::InstantPopup);
    more->setMenu(menu);

    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addStretch();
    top->addWidget(m_save);
    top->addWidget(more);
    layout->addLayout(top);
    layout->addWidget(m_cause);

    connect(m_cause, &QPlainTextEdit::textChanged, m_save, &QWidget::show);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Hidden before emitting: the button shows again only after a new edit.
        m_save->hide();
        emit saveCauseRequested(m_reId, m_cause->toPlainText());
    });
    connect(changeDate, &QAction::triggered, this, [this] { emit changeDateRequested(m_reId); });
    connect(remove, &QAction::triggered, this, [this] { emit deleteRequested(m_reId); });
}

// Returns the text as it is now, including edits that were not saved.
QString TFrameDelay::causeText() const { return m_cause->toPlainText(); }

} // namespace maktab
