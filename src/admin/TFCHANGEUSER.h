#pragma once
#include <QDialog>

class QLineEdit;

namespace maktab {

class TFData;

// The logged-in user's name dialog.
class TFCHANGEUSER : public QDialog {
    Q_OBJECT
public:
    explicit TFCHANGEUSER(const QString &currentName, QWidget *parent = nullptr);
    QString newName() const;

    // Shows the dialog with the logged-in name and, on OK, stores the new name
    // of the logged-in account. True when it was changed.
    static bool run(TFData &data, QWidget *parent);

private:
    void confirm();
    QLineEdit *m_new;
};

} // namespace maktab
