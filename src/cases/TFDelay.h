#pragma once
// "Adjourn the case to": the next hearing's date and reason.
#include "cases/HearingStore.h"

#include "ui/DialogParts.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QPlainTextEdit;

class QSqlDatabase;

namespace maktab {

// "تاجيل القضية الى": the next hearing's date and cause, and whether to put it
// in the appointments. Accepts any input.
class TFDelay : public dlg::CheckedDialog {
    Q_OBJECT
public:
    explicit TFDelay(const QSqlDatabase &db, QWidget *parent = nullptr, const QDate &today = QDate::currentDate());
    Postponement postponement() const;

private:
    QDateEdit *m_date;
    QPlainTextEdit *m_cause;
    QCheckBox *m_alert;
};

} // namespace maktab
