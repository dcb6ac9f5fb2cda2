/*
 * Stands in for the application's prompter while it exists: each message box, file or folder
 * chooser, text input and modal dialog is appended to m_asked, and any that needs an answer takes
 * the next one from its own queue (booleans, texts with an optional ok flag, dialog handlers).
 * When a queue runs dry the prompt gets a cancel-like answer and a warning is logged, so a test
 * that scripted too few answers goes on instead of waiting on a real window.
 */
#include "support/ScriptedPrompter.h"

#include "ui/DialogParts.h"

#include <QDialog>
#include <QtTest>

namespace maktab::test {

// Construction and destruction install and uninstall this object, so the instance must outlive
// every prompt the test triggers.
ScriptedPrompter::ScriptedPrompter() { Prompter::install(this); }
ScriptedPrompter::~ScriptedPrompter() { Prompter::install(nullptr); }

QStringList ScriptedPrompter::messages() const
{
    QStringList out;
    // Keeps the kinds that show a message (information, warning, error, confirm, question, text);
    // for text, the recorded text is the input's label.
    for (const Asked &a : m_asked)
        if (a.kind != QLatin1String("dialog") && a.kind != QLatin1String("open") && a.kind != QLatin1String("save")
            && a.kind != QLatin1String("dir"))
            out << a.text;
    return out;
}

QString ScriptedPrompter::lastMessage() const
{
    const QStringList m = messages();
    return m.isEmpty() ? QString() : m.last();
}

void ScriptedPrompter::clear()
{
    m_asked.clear();
    m_bools.clear();
    m_texts.clear();
    m_textOk.clear();
    m_dialogs.clear();
}

// Pops the next queued confirm() or question() answer; an empty queue gives false, the same as
// Cancel.
bool ScriptedPrompter::nextBool(const QString &what)
{
    if (m_bools.empty()) {
        qWarning("ScriptedPrompter: unexpected %s, answering Cancel", qPrintable(what));
        return false;
    }
    const bool b = m_bools.front();
    m_bools.pop_front();
    return b;
}

QString ScriptedPrompter::nextText(const QString &what)
{
    if (m_texts.empty()) {
        qWarning("ScriptedPrompter: unexpected %s, answering Cancel", qPrintable(what));
        return {};
    }
    const QString t = m_texts.front();
    m_texts.pop_front();
    return t;
}

void ScriptedPrompter::information(QWidget *, const QString &title, const QString &text)
{
    m_asked.push_back({QStringLiteral("information"), title, text});
}

void ScriptedPrompter::warning(QWidget *, const QString &title, const QString &text)
{
    m_asked.push_back({QStringLiteral("warning"), title, text});
}

void ScriptedPrompter::error(QWidget *, const QString &title, const QString &text)
{
    m_asked.push_back({QStringLiteral("error"), title, text});
}

void ScriptedPrompter::errorDetail(QWidget *, const QString &title, const QString &text, const QString &detail)
{
    m_asked.push_back({QStringLiteral("error"), title, text, detail});
}

bool ScriptedPrompter::confirm(QWidget *, const QString &title, const QString &text)
{
    m_asked.push_back({QStringLiteral("confirm"), title, text});
    return nextBool(QStringLiteral("confirmation '%1'").arg(text));
}

bool ScriptedPrompter::question(QWidget *, const QString &title, const QString &text)
{
    m_asked.push_back({QStringLiteral("question"), title, text});
    return nextBool(QStringLiteral("question '%1'").arg(text));
}

QString ScriptedPrompter::openFileName(QWidget *, const QString &caption, const QString &, const QString &filter)
{
    m_asked.push_back({QStringLiteral("open"), caption, filter});
    return nextText(QStringLiteral("open-file dialog"));
}

QString ScriptedPrompter::saveFileName(QWidget *, const QString &caption, const QString &, const QString &filter)
{
    m_asked.push_back({QStringLiteral("save"), caption, filter});
    return nextText(QStringLiteral("save-file dialog"));
}

QString ScriptedPrompter::existingDirectory(QWidget *, const QString &caption, const QString &)
{
    m_asked.push_back({QStringLiteral("dir"), caption, QString()});
    return nextText(QStringLiteral("folder dialog"));
}

QString ScriptedPrompter::getText(QWidget *, const QString &title, const QString &label, const QString &, bool *ok)
{
    m_asked.push_back({QStringLiteral("text"), title, label});
    // A flag queued by answerText() decides ok; answerFile() queues no flag, so then ok is true
    // just when a text is waiting. Example: answerText("x", false) queues an empty text and false,
    // so getText returns "" with ok false.
    const bool good = m_textOk.empty() ? !m_texts.empty() : m_textOk.front();
    if (!m_textOk.empty())
        m_textOk.pop_front();
    const QString t = nextText(QStringLiteral("text input"));
    if (ok)
        *ok = good;
    return t;
}

int ScriptedPrompter::exec(QDialog *dialog)
{
    m_asked.push_back({QStringLiteral("dialog"), dialog->windowTitle(), dialog->objectName()});
    dialog->show();
    // A handler returning Accepted stands for the confirm button: the dialog's
    // checks and save run, and when they refuse, the dialog stays open for the
    // next handler with its input as it was.
    int r = QDialog::Rejected;
    for (;;) {
        if (m_dialogs.empty()) {
            qWarning("ScriptedPrompter: unexpected dialog '%s', rejecting it", qPrintable(dialog->objectName()));
            r = QDialog::Rejected;
            break;
        }
        auto handler = std::move(m_dialogs.front());
        m_dialogs.pop_front();
        // Reset before each handler, so a result of Accepted afterwards can only come from that
        // handler's own steps.
        dialog->setResult(QDialog::Rejected);
        r = handler(dialog);
        // Stops when the handler rejects, or when it already got the dialog accepted itself.
        if (r != QDialog::Accepted || dialog->result() == QDialog::Accepted)
            break;
        // Closed by one of its own steps, or refused and still open for the next handler.
        if (!dialog->isVisible() || dlg::tryAccept(dialog) || !dialog->isVisible()) {
            // The dialog's own result is taken; when it stays open and tryAccept refuses, the loop
            // goes on and the next queued handler works on the same input.
            r = dialog->result();
            break;
        }
    }
    // The final result is stamped on the dialog and it is hidden, as after a real modal run.
    dialog->setResult(r);
    dialog->hide();
    return r;
}

} // namespace maktab::test
