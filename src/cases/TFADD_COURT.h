#pragma once
#include "cases/CaseStore.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace maktab {

// The court dialog: name, class, two telephones, address, e-mail. It checks
// nothing; the opener stores the record.
class TFADD_COURT : public QDialog {
    Q_OBJECT
public:
    explicit TFADD_COURT(QWidget *parent = nullptr);

    void setRecord(const CourtRecord &rec);
    CourtRecord record() const;

    static QStringList classNames();

private:
    QLineEdit *m_nom;
    QComboBox *m_class;
    QLineEdit *m_tell;
    QLineEdit *m_fax;
    QLineEdit *m_wilaya;
    QLineEdit *m_email;
};

} // namespace maktab
