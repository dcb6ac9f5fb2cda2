#pragma once
// "Archive the case": asks the archive number of a decided case.
#include "ui/DialogParts.h"

#include <QDialog>

class QLineEdit;

class QSqlDatabase;

namespace maktab {

// Asks for the archive number (number / four-digit year) of a decided case.
class TFArchiveDlg : public dlg::CheckedDialog {
    Q_OBJECT
public:
    explicit TFArchiveDlg(QWidget *parent = nullptr);

    void setProposal(int number, int year);
    QString number() const;
    QString year() const;

    void accept() override;

private:
    QLineEdit *m_number;
    QLineEdit *m_year;
};

} // namespace maktab
