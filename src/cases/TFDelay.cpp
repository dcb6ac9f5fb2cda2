/*
 * Collects a postponement and returns it whole from postponement(). It holds the new hearing date,
 * which starts on `today`; a cause limited to the length of retard.Re_Cause; and whether to add an
 * appointment.
 */
#include "cases/TFDelay.h"

#include "ui/DialogParts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace maktab {

TFDelay::TFDelay(const QSqlDatabase &db, QWidget *parent, const QDate &today)
    : dlg::CheckedDialog(parent)
{
    dlg::setUp(this, "TFDelay", QStringLiteral("تاجيل القضية الى"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_date = dlg::dateEdit(form, QStringLiteral("التاريخ"), "DateDelay", today);
    m_cause = new QPlainTextEdit;
    m_cause->setObjectName(QStringLiteral("MemoCause"));
    // Tab moves to the next field instead of typing a tab into the cause.
    m_cause->setTabChangesFocus(true);
    m_cause->setMaximumHeight(80);
    dlg::limitToColumn(m_cause, db, QStringLiteral("retard"), QStringLiteral("Re_Cause"));
    dlg::addRow(form, QStringLiteral("السبب"), m_cause);
    m_alert = new QCheckBox(QStringLiteral("إضافة إلى  المواعيد"));
    m_alert->setObjectName(QStringLiteral("CheckAlert"));
    form->addRow(QString(), m_alert);
    layout->addLayout(form);
    dlg::addButtons(this, layout);
}

Postponement TFDelay::postponement() const
{
    // The cause is trimmed; the date and the tick box are taken as they are.
    return {m_date->date(), m_cause->toPlainText().trimmed(), m_alert->isChecked()};
}

} // namespace maktab
