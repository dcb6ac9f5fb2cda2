/*
 * Builds the judicial-action form from a JudicialAction and rebuilds one from the widgets. The
 * constructor fills each field from the given action. action() starts from that same action, so
 * any field the form does not show is carried over unchanged.
 */
#include "cases/TAdd_action.h"
#include "core/TextCut.h"

#include "ui/DialogParts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace maktab {

TAdd_action::TAdd_action(const JudicialAction &action, QWidget *parent)
    : QDialog(parent)
    , m_action(action)
{
    dlg::setUp(this, "TAdd_action", QStringLiteral("معلومات حول الإجراء "));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_numero = dlg::lineEdit(form, QStringLiteral("الرقم "), "EditNumero", 20);
    m_address = dlg::lineEdit(form, QStringLiteral("العنوان"), "EditAddress", 40);
    // An action without a valid request date opens on today's date.
    m_date = dlg::dateEdit(form, QStringLiteral("التاريخ"), "DateRequest",
                           action.dateRequest.isValid() ? action.dateRequest : QDate::currentDate());
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("ComboType"));
    m_type->setEditable(true);
    m_type->addItems(ActionStore::types());
    // The box is editable, so a stored type that is missing from the list still shows as typed.
    m_type->setCurrentText(action.typeAction);
    dlg::addRow(form, QStringLiteral("نوع الإجراء"), m_type);
    m_requester = dlg::lineEdit(form, QStringLiteral("الشخص المعني"), "EditRequester", 50);
    m_huissier = dlg::lineEdit(form, QStringLiteral("المحضر القضائي"), "EditHuissier", 40);
    m_status = new QComboBox;
    m_status->setObjectName(QStringLiteral("ComboStatus"));
    m_status->addItems(ActionStore::statuses());
    // findText gives -1 for a status not in the list, which leaves nothing selected and makes
    // action() return an empty status.
    m_status->setCurrentIndex(m_status->findText(action.status));
    dlg::addRow(form, QStringLiteral("الحالة"), m_status);
    layout->addLayout(form);
    dlg::addButtons(this, layout, QStringLiteral("تأكيد التغييرات"), QStringLiteral("الغاء الامر"));

    m_numero->setText(action.numero);
    m_address->setText(action.address);
    m_requester->setText(action.requester);
    m_huissier->setText(action.huissier);
}

JudicialAction TAdd_action::action() const
{
    JudicialAction a = m_action;
    a.numero = m_numero->text().trimmed();
    a.address = m_address->text().trimmed();
    a.dateRequest = m_date->date();
    // The type is the only field cut to a fixed width here: 20 characters, after trimming.
    a.typeAction = cutText(m_type->currentText().trimmed(), 20);
    a.requester = m_requester->text().trimmed();
    a.huissier = m_huissier->text().trimmed();
    a.status = m_status->currentText();
    return a;
}

} // namespace maktab
