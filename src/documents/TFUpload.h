#pragma once
// Asks the name under which a file chosen on the computer joins the case.
#include "ui/DialogParts.h"

#include <QSqlDatabase>

class QLineEdit;

namespace maktab {

class TFUpload : public dlg::CheckedDialog {
    Q_OBJECT
public:
    // The name is limited to `table`.an_nom ("report" for a pleading, "annexe" for an attachment).
    TFUpload(const QSqlDatabase &db, const QString &table, QWidget *parent = nullptr);
    QString name() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLineEdit *m_name;
};

} // namespace maktab
