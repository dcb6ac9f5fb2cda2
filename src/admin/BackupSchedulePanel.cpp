/*
 * Settings panel for the daily automatic backup: a backup folder, an hour, how many copies to keep
 * and an optional second folder for an encrypted copy. On construction it reads the installed plan
 * from BackupTimer and the second folder from the application config. It keeps the second folder
 * and the encryption recipient there under two keys, and installs or removes the timer on button
 * clicks. showState refreshes the status line after each change, and a second folder is accepted
 * only once a pass phrase has produced a valid recipient.
 */
#include "admin/BackupSchedulePanel.h"

#include "admin/BackupCipher.h"
#include "admin/BackupTimer.h"
#include "admin/TPassPhrase.h"
#include "core/PrivateDirs.h"
#include "core/TFData.h"
#include "ui/Prompter.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace maktab {

namespace {

// Config keys for the second folder and for the Recipient::toText form; the pass phrase itself is
// never stored.
const QString kCopyDir = QStringLiteral("backup/copyDir");
const QString kRecipient = QStringLiteral("backup/recipient");

// Builds a labelled row of a line edit and a browse button and returns the edit; the label is the
// edit's buddy, so its shortcut focuses the edit.
QLineEdit *folderField(QFormLayout *form, const QString &label, const char *name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(row);
    edit->setObjectName(QLatin1String(name));
    auto *browse = new QToolButton(row);
    browse->setText(QStringLiteral("..."));
    browse->setAccessibleName(QStringLiteral("اختيار المجلد"));
    h->addWidget(edit, 1);
    h->addWidget(browse);
    auto *l = new QLabel(label, parent);
    l->setBuddy(edit);
    form->addRow(l, row);
    // The edit is the connection context, so the lambda goes away with it; a cancelled chooser
    // returns empty and leaves the text alone.
    QObject::connect(browse, &QToolButton::clicked, edit, [edit, label] {
        const QString d = prompter().existingDirectory(edit->window(), label, edit->text());
        if (!d.isEmpty())
            edit->setText(QDir::toNativeSeparators(d));
    });
    return edit;
}

// Labelled spin box limited to [min, max]; the constructor uses 0 to 23 for the hour and 1 to 365
// for the copies kept.
QSpinBox *spin(QFormLayout *form, const QString &label, const char *name, int min, int max, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    auto *l = new QLabel(label, parent);
    l->setBuddy(s);
    form->addRow(l, s);
    return s;
}

} // namespace

BackupSchedulePanel::BackupSchedulePanel(TFData &data, QWidget *parent)
    : QGroupBox(QStringLiteral("الحفظ اليومي التلقائي"), parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("BackupSchedule"));
    auto *form = new QFormLayout(this);
    m_dir = folderField(form, QStringLiteral("مجلد النسخ :"), "EditBackupDir", this);
    m_hour = spin(form, QStringLiteral("ساعة الحفظ :"), "SpinBackupHour", 0, 23, this);
    m_keep = spin(form, QStringLiteral("عدد النسخ الاخيرة المحفوظة :"), "SpinBackupKeep", 1, 365, this);
    m_copyDir = folderField(form, QStringLiteral("المكان الثاني (نسخة مشفرة) :"), "EditCopyDir", this);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("LabelTimerState"));
    m_state->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    auto *installBtn = new QPushButton(QStringLiteral("تفعيل الحفظ اليومي"), this);
    installBtn->setObjectName(QStringLiteral("BtnInstallTimer"));
    auto *removeBtn = new QPushButton(QStringLiteral("ايقاف الحفظ اليومي"), this);
    removeBtn->setObjectName(QStringLiteral("BtnRemoveTimer"));
    auto *phraseBtn = new QPushButton(QStringLiteral("عبارة مرور النسخة المشفرة"), this);
    phraseBtn->setObjectName(QStringLiteral("BtnChoosePhrase"));
    buttons->addWidget(installBtn);
    buttons->addWidget(removeBtn);
    buttons->addWidget(phraseBtn);
    buttons->addStretch();
    form->addRow(buttons);
    form->addRow(m_state);
    connect(installBtn, &QPushButton::clicked, this, &BackupSchedulePanel::install);
    connect(removeBtn, &QPushButton::clicked, this, &BackupSchedulePanel::removeTimer);
    connect(phraseBtn, &QPushButton::clicked, this, &BackupSchedulePanel::choosePhrase);

    BackupTimer::Plan plan;
    // The private backups folder is set first, so it stays the field's value unless installedPlan
    // supplies another.
    plan.dir = QDir::toNativeSeparators(privateDir(QStringLiteral("backups")));
    BackupTimer::installedPlan(plan);
    m_dir->setText(plan.dir);
    m_hour->setValue(plan.hour);
    m_keep->setValue(plan.keep);
    // The second folder comes from the config, not from the timer plan.
    m_copyDir->setText(m_data.config().value(kCopyDir).toString());
    showState();
}

void BackupSchedulePanel::showState()
{
    // sealed is true only when the stored text parses into a valid recipient; missing or malformed
    // text reads as no phrase chosen.
    const bool sealed = BackupCipher::Recipient::fromText(m_data.config().value(kRecipient).toString()).isValid();
    QString text = BackupTimer::isInstalled() ? QStringLiteral("الحفظ اليومي مفعل على هذا الجهاز.")
                                              : QStringLiteral("الحفظ اليومي غير مفعل على هذا الجهاز.");
    // The encryption note follows the field's current text, so it reflects what was typed even
    // before install saves it.
    if (!m_copyDir->text().isEmpty())
        text += sealed ? QStringLiteral(" النسخة الثانية مشفرة بعبارة المرور.")
                       : QStringLiteral(" لم تختر عبارة مرور للنسخة الثانية بعد.");
    m_state->setText(text);
}

void BackupSchedulePanel::choosePhrase()
{
    // An empty result means the dialog was cancelled.
    const QString phrase = TPassPhrase::choose(this);
    if (phrase.isEmpty())
        return;
    BackupCipher::Recipient r;
    // makeRecipient draws a fresh salt, so choosing the same phrase again still yields a new
    // recipient.
    if (!BackupCipher::makeRecipient(phrase, r)) {
        prompter().error(this, title(), QStringLiteral("تعذر تحضير مفتاح التشفير"));
        return;
    }
    // Replaces any earlier recipient; copies made before still open with the phrase they were
    // sealed under, since their header carries their own salt.
    m_data.config().setValue(kRecipient, r.toText());
    showState();
}

void BackupSchedulePanel::install()
{
    const QString dir = QDir::fromNativeSeparators(m_dir->text().trimmed());
    const QString copyDir = QDir::fromNativeSeparators(m_copyDir->text().trimmed());
    // The backup folder must be given and must be an absolute path.
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir)) {
        prompter().warning(this, title(), QStringLiteral("اختر مجلد النسخ"));
        return;
    }
    // QDir equality compares the two paths, so the same folder typed in both fields is refused.
    if (!copyDir.isEmpty() && QDir(copyDir) == QDir(dir)) {
        prompter().warning(this, title(), QStringLiteral("المكان الثاني يجب ان يكون غير مجلد النسخ"));
        return;
    }
    // A second folder with no valid recipient prompts for a phrase once; if that is cancelled or
    // fails, nothing is installed.
    if (!copyDir.isEmpty() && !BackupCipher::Recipient::fromText(m_data.config().value(kRecipient).toString()).isValid()) {
        choosePhrase();
        if (!BackupCipher::Recipient::fromText(m_data.config().value(kRecipient).toString()).isValid())
            return;
    }
    // The second folder is stored before BackupTimer::install runs, so it is kept whatever install
    // returns.
    m_data.config().setValue(kCopyDir, copyDir);
    BackupTimer::Plan plan;
    plan.hour = m_hour->value();
    plan.keep = m_keep->value();
    plan.dir = dir;
    // The timed backup uses the same connection settings as the application.
    plan.params = m_data.connectionParams();
    QString error;
    bool active = false;
    // active tells whether the timer runs now or starts with the next session on this machine, and
    // picks the message below.
    if (!BackupTimer::install(plan, &error, &active)) {
        prompter().error(this, title(), QStringLiteral("تعذر تفعيل الحفظ اليومي :\n") + error);
        return;
    }
    showState();
    prompter().information(this, title(),
                           active ? QStringLiteral("تم تفعيل الحفظ اليومي على الساعة %1:00").arg(plan.hour)
                                  : QStringLiteral("تم تسجيل الحفظ اليومي على الساعة %1:00، ويبدأ عند فتح الجلسة القادمة "
                                                   "على هذا الجهاز")
                                        .arg(plan.hour));
}

void BackupSchedulePanel::removeTimer()
{
    QString error;
    // On failure the state line is not refreshed; BackupTimer's error text is shown instead.
    if (!BackupTimer::remove(&error)) {
        prompter().error(this, title(), QStringLiteral("تعذر ايقاف الحفظ اليومي :\n") + error);
        return;
    }
    showState();
    prompter().information(this, title(), QStringLiteral("تم ايقاف الحفظ اليومي"));
}

} // namespace maktab
