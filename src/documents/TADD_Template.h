#pragma once
// Asks the name of a new template before it is written in the word processor.
#include "ui/DialogParts.h"
#include <QSqlDatabase>

class QLineEdit;

namespace maktab {

class TADD_Template : public dlg::CheckedDialog {
    Q_OBJECT
public:
    explicit TADD_Template(const QSqlDatabase &db, QWidget *parent = nullptr);
    QString name() const;

private:
    QLineEdit *m_name;
};

} // namespace maktab
