#pragma once
// The print-title prompt: the user checks the title before a list is previewed and printed.
#include <QDialog>

class QLineEdit;

namespace maktab {

// The print-title dialog shown before a list is printed: the caller fills
// the title, the user may change it, "عرض وطباعة" ends with OK.
class TPrinter : public QDialog {
    Q_OBJECT
public:
    explicit TPrinter(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;

    // Shows the dialog (through the prompter) with `title` filled in; on OK
    // `title` holds what the user left there and the result is true.
    static bool askTitle(QWidget *parent, QString &title);

private:
    QLineEdit *m_title;
};

} // namespace maktab
