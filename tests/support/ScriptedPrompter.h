#pragma once
#include "ui/Prompter.h"

#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>

namespace maktab::test {

// Answers every prompt from a script, in order, and records what was asked.
// Install it for a scope: `ScriptedPrompter p;` (installs itself, uninstalls on destruction).
class ScriptedPrompter : public Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    struct Asked {
        QString kind;   // "information", "warning", "error", "confirm", "question", "open", "save", "dir", "text", "dialog"
        QString title;
        QString text;   // message text, or the dialog's object name
        QString detail; // errorDetail()'s detail
    };

    // Queue answers, consumed in order by the prompts that take one:
    void answerConfirm(bool ok) { m_bools.push_back(ok); }          // confirm() and question()
    void answerFile(const QString &path) { m_texts.push_back(path); } // open/save/dir dialogs, getText
    void answerText(const QString &text, bool ok = true) { m_texts.push_back(ok ? text : QString()); m_textOk.push_back(ok); }
    // Handle the next modal dialog: fill it and return a result (QDialog::Accepted/Rejected).
    void answerDialog(std::function<int(QDialog *)> handler) { m_dialogs.push_back(std::move(handler)); }

    const std::vector<Asked> &asked() const { return m_asked; }
    QStringList messages() const;   // texts of every message box, in order
    QString lastMessage() const;
    void clear();

    void information(QWidget *, const QString &title, const QString &text) override;
    void warning(QWidget *, const QString &title, const QString &text) override;
    void error(QWidget *, const QString &title, const QString &text) override;
    void errorDetail(QWidget *, const QString &title, const QString &text, const QString &detail) override;
    bool confirm(QWidget *, const QString &title, const QString &text) override;
    bool question(QWidget *, const QString &title, const QString &text) override;
    QString openFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter) override;
    QString existingDirectory(QWidget *, const QString &caption, const QString &dir) override;
    QString getText(QWidget *, const QString &title, const QString &label, const QString &initial, bool *ok) override;
    int exec(QDialog *dialog) override;

private:
    bool nextBool(const QString &what);
    QString nextText(const QString &what);

    std::vector<Asked> m_asked;
    std::deque<bool> m_bools;
    std::deque<QString> m_texts;
    std::deque<bool> m_textOk;
    std::deque<std::function<int(QDialog *)>> m_dialogs;
};

} // namespace maktab::test
