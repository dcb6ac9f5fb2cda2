#pragma once
// The judicial-action form of the case details: one action's kind, number, date, address, person, bailiff and state.
#include "cases/ActionStore.h"

#include "ui/DialogParts.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;

class QSqlDatabase;

namespace maktab {

// "معلومات حول الإجراء ": one judicial action. Checks nothing; the caller stores it.
class TAdd_action : public dlg::CheckedDialog {
    Q_OBJECT
public:
    TAdd_action(const QSqlDatabase &db, const JudicialAction &action, QWidget *parent = nullptr);
    JudicialAction action() const;

private:
    JudicialAction m_action;
    QLineEdit *m_numero;
    QLineEdit *m_address;
    QDateEdit *m_date;
    QComboBox *m_type;
    QLineEdit *m_requester;
    QLineEdit *m_huissier;
    QComboBox *m_status;
};

} // namespace maktab
