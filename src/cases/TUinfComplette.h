#pragma once
// "Enter the case's information": court number, first hearing and web-lookup login of a case lacking them.
#include "cases/HearingStore.h"

#include "ui/DialogParts.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;

class QSqlDatabase;

namespace maktab {

// "ادخال معلومات القضية": court number, first hearing and web-lookup credentials
// of a case without court information. Accepts any input.
class TUinfComplette : public dlg::CheckedDialog {
    Q_OBJECT
public:
    explicit TUinfComplette(const QSqlDatabase &db, QWidget *parent = nullptr,
                            const QDate &today = QDate::currentDate());
    CourtInfo info() const;

private:
    QLineEdit *m_numCourt;
    QDateEdit *m_date;
    QLineEdit *m_cause;
    QLineEdit *m_user;
    QLineEdit *m_pass;
};

} // namespace maktab
