#include "documents/TOleRpContainer.h"

#include "documents/DocumentFiles.h"
#include "documents/DocumentUi.h"
#include "documents/MergeFields.h"
#include "platform/WordProcessor.h"
#include "ui/Prompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace maktab {

namespace {
const QString kTitle = QStringLiteral("تفاصيل حول الوثيقة");
const QString kSynced = QStringLiteral("تمت عملية مزامنة العرايضة");

// A pleading is a .doc unless its content is of the newer formats (a template may be).
QString wordExtension(const QByteArray &bytes)
{
    const QString ext = documentFormat(bytes);
    return ext == QLatin1String(".docx") || ext == QLatin1String(".odt") ? ext : QStringLiteral(".doc");
}
} // namespace

TOleRpContainer *TOleRpContainer::openNew(const QSqlDatabase &db, qint64 afId, const QString &name,
                                          const QByteArray &bytes, QWidget *parent)
{
    // A working file of its own: several new pleadings may be open at once.
    const QString path = docui::newWorkingPath(QStringLiteral("TmpNew"), wordExtension(bytes));
    if (!writeOver(path, bytes)) {
        prompter().error(parent, kTitle, QStringLiteral("تعذر تحضير نسخة العمل من الوثيقة"));
        return nullptr;
    }
    auto *w = new TOleRpContainer(db, 0, afId, name, path, parent);
    w->show();
    return w;
}

TOleRpContainer *TOleRpContainer::openExisting(const QSqlDatabase &db, qint64 reportId, QWidget *parent)
{
    DocumentStore store(db);
    std::optional<DocumentRow> row;
    QByteArray bytes;
    if (!docui::storeCall(parent, kTitle, [&] {
            row = store.row(DocKind::Pleading, reportId);
            if (row)
                bytes = store.bytes(DocKind::Pleading, reportId);
        }))
        return nullptr;
    if (!row) {
        prompter().information(parent, kTitle, QStringLiteral("هذه الوثيقة لم تعد موجودة"));
        return nullptr;
    }
    const QString path = docui::newWorkingPath(QStringLiteral("TMPDoc") + QString::number(reportId), row->ext);
    if (!writeOver(path, bytes)) {
        prompter().error(parent, kTitle, QStringLiteral("تعذر تحضير نسخة العمل من الوثيقة"));
        return nullptr;
    }
    auto *w = new TOleRpContainer(db, reportId, row->caseId, row->name, path, parent);
    w->show();
    return w;
}

TOleRpContainer::TOleRpContainer(const QSqlDatabase &db, qint64 report, qint64 afId, const QString &name,
                                 const QString &path, QWidget *parent)
    : QDialog(parent), m_db(db), m_report(report), m_afId(afId), m_name(name), m_path(path),
      m_session(new EditSession(this)), m_title(new QLabel(this)), m_show(new QPushButton(this)),
      m_replace(new QPushButton(this)), m_copy(new QPushButton(QStringLiteral("حفظ نسخة خارجية"), this)),
      m_folder(new QPushButton(QStringLiteral("مزامنة العريضة الى المجلد"), this)),
      m_autoSave(new QCheckBox(QStringLiteral("الحفظ التلقائي كل 2 د"), this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("TOleRpContainer"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_title->setObjectName(QStringLiteral("LabelTitle"));
    m_show->setObjectName(QStringLiteral("BtnShow"));
    m_replace->setObjectName(QStringLiteral("BtnReplace"));
    m_copy->setObjectName(QStringLiteral("BtnExternalCopy"));
    m_folder->setObjectName(QStringLiteral("BtnCaseFolder"));
    m_autoSave->setObjectName(QStringLiteral("CheckAutoSave"));
    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));

    auto *lay = new QGridLayout(this);
    lay->addWidget(picture, 0, 0, 2, 1);
    lay->addWidget(m_title, 0, 1, 1, 2);
    lay->addWidget(m_show, 2, 1);
    lay->addWidget(m_replace, 2, 2);
    lay->addWidget(m_copy, 3, 1);
    lay->addWidget(m_folder, 3, 2);
    lay->addWidget(m_autoSave, 4, 1, 1, 2);

    // On show, by mode.
    m_timer->setInterval(kAutoSaveMs);
    const bool isNew = m_report == 0;
    m_show->setText(isNew ? QStringLiteral("تحرير ملف جديد") : QStringLiteral("معاينة الوثيقة"));
    m_replace->setText(isNew ? QStringLiteral("نسخ من ملف") : QStringLiteral("استبدال بملف Word"));
    m_copy->setEnabled(!isNew);
    m_folder->setEnabled(!isNew);
    m_autoSave->setVisible(!isNew);
    m_title->setText(QStringLiteral("عنوان الوثيقة : ") + m_name);
    setWindowTitle(QStringLiteral("رقم القضية:") + (m_afId > 0 ? QString::number(m_afId) : QString()));

    connect(m_show, &QPushButton::clicked, this, &TOleRpContainer::showDocument);
    connect(m_replace, &QPushButton::clicked, this, &TOleRpContainer::replaceByFile);
    connect(m_copy, &QPushButton::clicked, this, &TOleRpContainer::saveExternalCopy);
    connect(m_folder, &QPushButton::clicked, this, &TOleRpContainer::copyToCaseFolder);
    connect(m_autoSave, &QCheckBox::toggled, this, [this](bool on) { on ? m_timer->start() : m_timer->stop(); });
    connect(m_timer, &QTimer::timeout, this, &TOleRpContainer::autoSave);
    connect(m_session, &EditSession::finished, this, [this] { m_show->setEnabled(true); });
}

bool TOleRpContainer::editing()
{
    if (!m_session->isRunning())
        return false;
    prompter().information(this, kTitle,
                           QStringLiteral("الوثيقة مفتوحة في برنامج الوورد: احفظها فيه ثم أغلقه أولا"));
    return true;
}

void TOleRpContainer::showDocument()
{
    if (editing())
        return;
    QString why;
    if (!m_session->start(m_path, &why)) {
        prompter().errorDetail(this, kTitle, WordProcessor::startFailedText(), why);
        return;
    }
    m_show->setText(QStringLiteral("معاينة الوثيقة"));
}

void TOleRpContainer::replaceByFile()
{
    if (editing())
        return;
    const QString chosen = prompter().openFileName(this, kTitle, QString(), docui::wordFilter());
    if (chosen.isEmpty())
        return;
    bool ok = false;
    const QByteArray bytes = readWhole(chosen, &ok);
    if (!ok) {
        prompter().error(this, kTitle, QStringLiteral("الملف المختار غير موجود"));
        return;
    }
    // Stored at the next auto-save or when the window closes.
    if (!writeOver(m_path, bytes))
        prompter().error(this, kTitle, QStringLiteral("تعذر نسخ الملف المختار"));
}

void TOleRpContainer::saveExternalCopy()
{
    DocumentStore store(m_db);
    std::optional<DocumentRow> row;
    QByteArray bytes;
    if (!docui::storeCall(this, kTitle, [&] {
            row = store.row(DocKind::Pleading, m_report);
            if (row)
                bytes = store.bytes(DocKind::Pleading, m_report);
        })
        || !row)
        return;
    // The stored version, as the user last saved it to the office.
    docui::exportBytes(this, kTitle, bytes, row->ext);
}

void TOleRpContainer::copyToCaseFolder()
{
    DocumentStore store(m_db);
    std::optional<DocumentRow> row;
    QByteArray bytes;
    QString folder;
    if (!docui::storeCall(this, kTitle, [&] {
            row = store.row(DocKind::Pleading, m_report);
            if (row) {
                bytes = store.bytes(DocKind::Pleading, m_report);
                folder = caseFolder(m_db, row->caseId);
            }
        })
        || !row)
        return;
    if (folder.isEmpty()) {
        prompter().error(this, kTitle, QStringLiteral("تعذر إنشاء مجلد القضية"));
        return;
    }
    const QString target = folder + QLatin1Char('/') + pleadingFileName(row->name, row->id);
    if (QFileInfo::exists(target)) {
        // Never overwritten here; the user is told instead of hearing of a success.
        prompter().information(this, kTitle, QStringLiteral("العريضة موجودة من قبل في مجلد القضية ولم تُستبدل"));
        return;
    }
    if (!writeIfAbsent(target, bytes)) {
        prompter().error(this, kTitle, QStringLiteral("تعذر حفظ العريضة في مجلد القضية"));
        return;
    }
    prompter().information(this, kTitle, kSynced);
}

void TOleRpContainer::autoSave()
{
    if (m_report == 0)
        return;
    bool ok = false;
    const QByteArray bytes = readWhole(m_path, &ok);
    if (!ok)
        return;
    try {
        DocumentStore(m_db).replaceBytes(DocKind::Pleading, m_report, bytes);
    } catch (const DbError &) {
        // Tried again at the next tick and at closing, where a failure is shown.
    }
}

bool TOleRpContainer::storeNow()
{
    bool ok = false;
    const QByteArray bytes = readWhole(m_path, &ok);
    if (!ok) {
        prompter().error(this, kTitle, QStringLiteral("تعذر قراءة نسخة العمل من الوثيقة"));
        return false;
    }
    DocumentStore store(m_db);
    if (m_report == 0) {
        qint64 id = 0;
        const QString ext = wordExtension(bytes);
        if (!docui::storeCall(this, kTitle, [&] { id = store.addPleading(m_afId, m_name, bytes, ext); }))
            return false;
        m_report = id;
        QFile::remove(m_path);
        m_tag = 1;
        emit stored(id);
        return true;
    }
    if (!docui::storeCall(this, kTitle, [&] { store.replaceBytes(DocKind::Pleading, m_report, bytes); }))
        return false;
    QFile::remove(m_path);
    m_tag = 1;
    emit stored(m_report);
    return true;
}

void TOleRpContainer::closeEvent(QCloseEvent *e)
{
    if (m_tag == 1 || m_closing) {
        e->accept();
        return;
    }
    if (editing()) {
        e->ignore();
        return;
    }
    m_timer->stop();
    if (storeNow() || docui::offerSaveElsewhere(this, kTitle, m_path)) {
        e->accept();
        deleteLater();
        return;
    }
    if (m_autoSave->isChecked())
        m_timer->start();
    e->ignore();
}

void TOleRpContainer::reject()
{
    // Escape closes like the window's close button, storing the document.
    close();
}

} // namespace maktab
