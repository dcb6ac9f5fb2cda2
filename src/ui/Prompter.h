#pragma once
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace maktab {

// Every message box, question, file or folder dialog and modal dialog of the
// application goes through the installed Prompter, so tests can answer them.
class Prompter {
public:
    virtual ~Prompter() = default;

    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void error(QWidget *parent, const QString &title, const QString &text) = 0;
    // An error whose technical `detail` (a server's message) sits behind "details".
    virtual void errorDetail(QWidget *parent, const QString &title, const QString &text, const QString &detail) = 0;
    // OK / Cancel question; true for OK.
    virtual bool confirm(QWidget *parent, const QString &title, const QString &text) = 0;
    // Yes / No question; true for Yes.
    virtual bool question(QWidget *parent, const QString &title, const QString &text) = 0;
    // Empty text when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) = 0;
    // Free text; `ok` false when cancelled.
    virtual QString getText(QWidget *parent, const QString &title, const QString &label,
                            const QString &initial, bool *ok) = 0;
    // Runs a modal dialog and returns its result (QDialog::Accepted / Rejected).
    virtual int exec(QDialog *dialog) = 0;

    // The process-wide prompter (a QtPrompter unless one was installed).
    static Prompter &instance();
    // Installs `p` (not owned); nullptr restores the default.
    static void install(Prompter *p);
};

// Shorthand for Prompter::instance().
inline Prompter &prompter() { return Prompter::instance(); }

// The real dialogs.
class QtPrompter : public Prompter {
public:
    void information(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    void error(QWidget *parent, const QString &title, const QString &text) override;
    void errorDetail(QWidget *parent, const QString &title, const QString &text, const QString &detail) override;
    bool confirm(QWidget *parent, const QString &title, const QString &text) override;
    bool question(QWidget *parent, const QString &title, const QString &text) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) override;
    QString getText(QWidget *parent, const QString &title, const QString &label, const QString &initial,
                    bool *ok) override;
    int exec(QDialog *dialog) override;
};

} // namespace maktab
