#pragma once
// The editing window of templates and copied-in files: the document is open in
// the word processor, and this window waits until the user has closed it there.
#include <QDialog>

class QLabel;

namespace maktab {

class EditSession;

class TOleContainerForm : public QDialog {
    Q_OBJECT
public:
    explicit TOleContainerForm(QWidget *parent = nullptr);

    // Opens `path` in the word processor and waits (modal, through the
    // prompter) until that program has ended; the file then holds what the
    // user saved. False, after telling the user, when the word processor
    // cannot be started.
    static bool editFile(QWidget *parent, const QString &path);

    EditSession *session() const { return m_session; }

protected:
    void reject() override;

private:
    EditSession *m_session;
    QLabel *m_text;
};

} // namespace maktab
