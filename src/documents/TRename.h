#pragma once
// Asks the new name of a template.
#include "ui/DialogParts.h"
#include <QSqlDatabase>

class QLineEdit;

namespace maktab {

class TRename : public dlg::CheckedDialog {
    Q_OBJECT
public:
    TRename(const QSqlDatabase &db, const QString &current, QWidget *parent = nullptr);
    QString name() const;

private:
    QLineEdit *m_name;
};

} // namespace maktab
