#pragma once
// "Where to save the file": the user picks the folder an exported file is written to.
#include <QDialog>

class QLineEdit;

namespace maktab {

// Folder choice for the windows that export files. The caller reads Filename
// after OK.
class TDirForm : public QDialog {
    Q_OBJECT
public:
    explicit TDirForm(QWidget *parent = nullptr);

    // Follows the folder field.
    QString Filename;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void browse();
    void save();
    QLineEdit *m_dir;
};

} // namespace maktab
