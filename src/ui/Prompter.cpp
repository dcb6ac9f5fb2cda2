/*
 * Routes every dialog through one replaceable Prompter: instance() returns the installed prompter
 * if there is one, else a single QtPrompter created on first use. QtPrompter shows the real Qt
 * dialogs; its message boxes are built by box() right to left and run modally, giving back the
 * clicked button. errorDetail builds its own box to add the detail text.
 */
#include "ui/Prompter.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace maktab {

namespace {
// Not owned; an installed prompter must outlive its installation, since instance() hands out
// references to it.
Prompter *g_installed = nullptr;

int box(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons)
{
    // On the stack and run with exec, so the box is gone once the user answers.
    QMessageBox mb(icon, title, text, buttons, parent);
    mb.setLayoutDirection(Qt::RightToLeft);
    return mb.exec();
}
} // namespace

Prompter &Prompter::instance()
{
    // Function-local static, built on first call even when another prompter is installed.
    static QtPrompter real;
    return g_installed ? *g_installed : real;
}

void Prompter::install(Prompter *p) { g_installed = p; }

void QtPrompter::information(QWidget *parent, const QString &title, const QString &text)
{
    box(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
}

void QtPrompter::warning(QWidget *parent, const QString &title, const QString &text)
{
    box(parent, QMessageBox::Warning, title, text, QMessageBox::Ok);
}

void QtPrompter::error(QWidget *parent, const QString &title, const QString &text)
{
    box(parent, QMessageBox::Critical, title, text, QMessageBox::Ok);
}

void QtPrompter::errorDetail(QWidget *parent, const QString &title, const QString &text, const QString &detail)
{
    QMessageBox mb(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    mb.setLayoutDirection(Qt::RightToLeft);
    // An empty detail shows no details button.
    if (!detail.isEmpty())
        mb.setDetailedText(detail);
    mb.exec();
}

bool QtPrompter::confirm(QWidget *parent, const QString &title, const QString &text)
{
    // Anything but OK, including closing the box, gives false.
    return box(parent, QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel)
           == QMessageBox::Ok;
}

bool QtPrompter::question(QWidget *parent, const QString &title, const QString &text)
{
    // Anything but Yes, including closing the box, gives false.
    return box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

QString QtPrompter::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtPrompter::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString QtPrompter::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString QtPrompter::getText(QWidget *parent, const QString &title, const QString &label,
                            const QString &initial, bool *ok)
{
    return QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, ok);
}

// Virtual in Prompter, so an installed prompter can return a result without running the dialog.
int QtPrompter::exec(QDialog *dialog) { return dialog->exec(); }

} // namespace maktab
