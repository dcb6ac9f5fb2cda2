/*
 * Shows a modal dialog for the backup pass phrase. In Ask mode the phrase is typed once. In Choose
 * mode it is typed twice and must be at least kMinLength characters long. The accept check keeps
 * the dialog open until the input passes. ask and choose build the dialog on the stack, run it
 * through the prompter and return the phrase, or an empty string when the dialog is not accepted.
 */
#include "admin/TPassPhrase.h"

#include "ui/Prompter.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace maktab {

TPassPhrase::TPassPhrase(Mode mode, QWidget *parent)
    : dlg::CheckedDialog(parent)
    , m_mode(mode)
{
    dlg::setUp(this, "TPassPhrase", QStringLiteral("عبارة مرور النسخة الاحتياطية"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(mode == Mode::Ask
                                ? QStringLiteral("هذه النسخة مشفرة، ادخل عبارة المرور التي اختيرت لها :")
                                : QStringLiteral("تشفر النسخ المحفوظة في المكان الثاني بهذه العبارة، ولا تحفظ العبارة في "
                                                 "البرنامج.\nاحفظها في مكان امن : بدونها لا يمكن استعادة هذه النسخ."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_phrase = dlg::lineEdit(form, QStringLiteral("عبارة المرور :"), "EditPhrase");
    m_phrase->setEchoMode(QLineEdit::Password);
    // Only Choose mode creates the confirmation field, so m_again stays null in Ask mode and the
    // accept check reads it only under Choose.
    if (mode == Mode::Choose) {
        m_again = dlg::lineEdit(form, QStringLiteral("اعد كتابتها :"), "EditPhraseAgain");
        m_again->setEchoMode(QLineEdit::Password);
    }
    // The checks run in a fixed order: empty, then (Choose only) too short, then mismatch. A
    // 7-character phrase is therefore refused for its length before the second entry is compared.
    dlg::onAccept(this, [this] {
        if (m_phrase->text().isEmpty()) {
            prompter().warning(this, windowTitle(), QStringLiteral("ادخل عبارة المرور"));
            return false;
        }
        if (m_mode == Mode::Choose) {
            if (m_phrase->text().size() < kMinLength) {
                prompter().warning(this, windowTitle(),
                                   QStringLiteral("عبارة المرور قصيرة، اكتب %1 احرف على الاقل").arg(kMinLength));
                return false;
            }
            if (m_phrase->text() != m_again->text()) {
                prompter().warning(this, windowTitle(), QStringLiteral("العبارتان غير متطابقتين"));
                return false;
            }
        }
        return true;
    });
    dlg::addButtons(this, layout);
}

QString TPassPhrase::phrase() const { return m_phrase->text(); }

QString TPassPhrase::ask(QWidget *parent)
{
    TPassPhrase d(Mode::Ask, parent);
    // An empty phrase can never be accepted, so an empty result here always means the dialog was
    // cancelled or closed.
    return prompter().exec(&d) == QDialog::Accepted ? d.phrase() : QString();
}

QString TPassPhrase::choose(QWidget *parent)
{
    TPassPhrase d(Mode::Choose, parent);
    return prompter().exec(&d) == QDialog::Accepted ? d.phrase() : QString();
}

} // namespace maktab
