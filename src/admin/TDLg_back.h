#pragma once
// The backup prompt: explains the backup or restore about to run and takes the file to use.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace maktab {

// Backup dialog: an explanatory text, an optional file-name field with a
// browse button, "continue" (OK) and "cancel" (Ignore).
class TDLg_back : public QDialog {
    Q_OBJECT
public:
    enum { Ignore = 5 };

    explicit TDLg_back(const QString &text, QWidget *parent = nullptr);

    void setFileName(const QString &name);
    QString fileName() const;
    void setFileFieldVisible(bool visible);
    bool fileFieldVisible() const { return m_fileVisible; }

private:
    void browse();
    void proceed();

    QLabel *m_text;
    QWidget *m_fileRow;
    QLineEdit *m_file;
    bool m_fileVisible = true;
};

} // namespace maktab
