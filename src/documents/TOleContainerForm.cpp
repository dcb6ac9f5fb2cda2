/*
 * Shows a modal wait window while a file is edited in the word processor through an EditSession.
 * editFile starts the session first and opens the window only when that succeeded; the session's
 * finished signal accepts the window, and reject() is overridden so Escape or the close button
 * cannot dismiss it while the session runs. editFile returns true once the window has closed,
 * whatever the user did in the editor.
 */
#include "documents/TOleContainerForm.h"

#include "platform/WordProcessor.h"
#include "ui/Prompter.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace maktab {

namespace {
const QString kTitle = QStringLiteral("تحرير");
}

TOleContainerForm::TOleContainerForm(QWidget *parent)
    : QDialog(parent), m_session(new EditSession(this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("TOleContainerForm"));
    setWindowTitle(kTitle);
    setLayoutDirection(Qt::RightToLeft);
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    m_text->setObjectName(QStringLiteral("LabelEditing"));
    m_text->setText(QStringLiteral("الوثيقة مفتوحة في برنامج الوورد.\n"
                                   "احفظ تعديلاتك فيه ثم أغلقه، فتعود إلى البرنامج تلقائيا."));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(icon);
    lay->addWidget(m_text);
    resize(460, 180);
    // The window closes itself when the word processor ends, which is the only way out while the
    // session runs.
    connect(m_session, &EditSession::finished, this, [this] { accept(); });
}

void TOleContainerForm::reject()
{
    // Closing here would leave the word processor's edits behind.
    if (m_session->isRunning()) {
        prompter().information(this, kTitle,
                               QStringLiteral("احفظ الوثيقة في برنامج الوورد ثم أغلقه، وتُغلق هذه النافذة بعده"));
        return;
    }
    QDialog::reject();
}

bool TOleContainerForm::editFile(QWidget *parent, const QString &path)
{
    TOleContainerForm form(parent);
    QString why;
    // Started before the window is shown, so on failure no window appears and the reason from
    // start() is shown as detail.
    if (!form.m_session->start(path, &why)) {
        prompter().errorDetail(parent, kTitle, WordProcessor::startFailedText(), why);
        return false;
    }
    // Blocks here until the finished signal accepts the form.
    prompter().exec(&form);
    return true;
}

} // namespace maktab
