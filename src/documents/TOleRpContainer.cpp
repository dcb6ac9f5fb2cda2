/*
 * Runs one non-modal window per open pleading: the stored bytes are written to a working file,
 * edited in the word processor through an EditSession, and written back to DocumentStore on
 * demand, on a timer, when the window closes, or when the window it was opened from closes. A
 * report id of 0 marks a pleading not yet stored; the first successful storeWorking adds it and
 * later ones replace its bytes. Each change is mirrored to a PleadingJournal record under the
 * working path, so a pleading that could not be stored is kept for the next start. A static
 * registry lists open windows for openPaths and storeAndCloseAll, and m_tag set to 1 or m_closing
 * marks a window already finished, so the destructor and closeEvent do not store it again.
 */
#include "documents/TOleRpContainer.h"

#include "documents/DocumentFiles.h"
#include "documents/DocumentUi.h"
#include "documents/MergeFields.h"
#include "platform/WordProcessor.h"
#include "ui/Prompter.h"

#include <QCheckBox>
#include <QDateTime>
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

// Function-local list of live windows: the constructor appends each window and the destructor
// removes it.
QList<TOleRpContainer *> &registry()
{
    static QList<TOleRpContainer *> windows;
    return windows;
}
} // namespace

QList<TOleRpContainer *> TOleRpContainer::openWindows() { return registry(); }

QSet<QString> TOleRpContainer::openPaths()
{
    QSet<QString> paths;
    for (TOleRpContainer *w : registry())
        paths.insert(w->workingPath());
    return paths;
}

void TOleRpContainer::storeAndCloseAll(QWidget *owner)
{
    // Loops over a copy, so windows that leave the registry during the loop do not disturb it.
    const QList<TOleRpContainer *> windows = registry();
    for (TOleRpContainer *w : windows) {
        // A null owner closes every window; otherwise only windows whose parent chain reaches
        // owner, at any depth.
        bool under = owner == nullptr;
        for (QObject *p = w->parent(); p && !under; p = p->parent())
            under = p == owner;
        if (under)
            w->ownerClosing();
    }
}

TOleRpContainer *TOleRpContainer::openNew(const QSqlDatabase &db, qint64 afId, const QString &name,
                                          const QByteArray &bytes, QWidget *parent)
{
    // A working file of its own: several new pleadings may be open at once.
    const QString path = PleadingJournal::newWorkingPath(name, pleadingFormat(bytes));
    if (!writeOver(path, bytes)) {
        prompter().error(parent, kTitle, QStringLiteral("تعذر تحضير نسخة العمل من الوثيقة"));
        return nullptr;
    }
    // Report 0 marks the pleading as new; it gets its id at the first store.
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
    // The row is gone, for example deleted since the list was shown.
    if (!row) {
        prompter().information(parent, kTitle, QStringLiteral("هذه الوثيقة لم تعد موجودة"));
        return nullptr;
    }
    const QString path = PleadingJournal::newWorkingPath(row->name, row->ext);
    if (!writeOver(path, bytes)) {
        prompter().error(parent, kTitle, QStringLiteral("تعذر تحضير نسخة العمل من الوثيقة"));
        return nullptr;
    }
    auto *w = new TOleRpContainer(db, reportId, row->caseId, row->name, path, parent);
    // The hash of the stored bytes joins the record the constructor already wrote.
    w->m_record.storedHash = PleadingJournal::hashOf(bytes);
    PleadingJournal::write(w->m_record);
    w->show();
    return w;
}

TOleRpContainer::TOleRpContainer(const QSqlDatabase &db, qint64 report, qint64 afId, const QString &name,
                                 const QString &path, QWidget *parent)
    : QDialog(parent), m_db(db), m_report(report), m_afId(afId), m_name(name), m_path(path),
      m_session(new EditSession(this)), m_title(new QLabel(this)), m_show(new QPushButton(this)),
      m_replace(new QPushButton(this)), m_copy(new QPushButton(QStringLiteral("حفظ نسخة خارجية"), this)),
      m_folder(new QPushButton(QStringLiteral("مزامنة العريضة الى المجلد"), this)),
      m_store(new QPushButton(QStringLiteral("حفظ العريضة"), this)), m_state(new QLabel(this)),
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
    m_store->setObjectName(QStringLiteral("BtnStore"));
    m_state->setObjectName(QStringLiteral("LabelState"));
    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));

    auto *lay = new QGridLayout(this);
    lay->addWidget(picture, 0, 0, 2, 1);
    lay->addWidget(m_title, 0, 1, 1, 2);
    lay->addWidget(m_show, 2, 1);
    lay->addWidget(m_replace, 2, 2);
    lay->addWidget(m_copy, 3, 1);
    lay->addWidget(m_folder, 3, 2);
    lay->addWidget(m_store, 4, 1);
    lay->addWidget(m_autoSave, 4, 2);
    lay->addWidget(m_state, 5, 0, 1, 3);

    // On show, by mode.
    m_timer->setInterval(kAutoSaveMs);
    // The button's text depends on whether the pleading is new or already stored.
    m_show->setText(m_report == 0 ? QStringLiteral("تحرير ملف جديد") : QStringLiteral("معاينة الوثيقة"));
    showMode();
    m_title->setText(QStringLiteral("عنوان الوثيقة : ") + m_name);
    // The office's number, never the internal key.
    QString number;
    // Without a case, or when the lookup throws DbError, the title shows the label with no number.
    if (m_afId > 0) {
        try {
            number = DocumentStore(m_db).caseNumber(m_afId);
        } catch (const DbError &) {
        }
    }
    setWindowTitle(QStringLiteral("رقم القضية: ") + number);

    m_record.path = m_path;
    m_record.report = m_report;
    m_record.caseId = m_afId;
    m_record.name = m_name;
    // The record is keyed by the working path and names the database, so it can be matched to the
    // right store later.
    m_record.database = PleadingJournal::databaseKey(m_db);
    PleadingJournal::write(m_record);
    registry().append(this);
    // Stored when the window it was opened from closes, before it takes this one along.
    if (parent)
        parent->window()->installEventFilter(this);

    connect(m_show, &QPushButton::clicked, this, &TOleRpContainer::showDocument);
    connect(m_replace, &QPushButton::clicked, this, &TOleRpContainer::replaceByFile);
    connect(m_copy, &QPushButton::clicked, this, &TOleRpContainer::saveExternalCopy);
    connect(m_folder, &QPushButton::clicked, this, &TOleRpContainer::copyToCaseFolder);
    // Ticking the box starts the timer, clearing it stops it.
    connect(m_autoSave, &QCheckBox::toggled, this, [this](bool on) { on ? m_timer->start() : m_timer->stop(); });
    connect(m_timer, &QTimer::timeout, this, &TOleRpContainer::autoSave);
    connect(m_store, &QPushButton::clicked, this, &TOleRpContainer::storeAction);
    connect(m_session, &EditSession::finished, this, &TOleRpContainer::editorEnded);
}

TOleRpContainer::~TOleRpContainer()
{
    registry().removeAll(this);
    // closeEvent or ownerClosing already stored or gave up on this window, so nothing is stored
    // again.
    if (m_tag == 1 || m_closing)
        return;
    // Destroyed with a window that did not say it was closing: stored quietly;
    // what cannot be stored stays recorded and is offered at the next start.
    if (storeWorking(true) && !m_session->isRunning())
        PleadingJournal::remove(m_path);
}

void TOleRpContainer::showMode()
{
    // A new pleading has no stored copy yet, so the external copy and folder sync are disabled and
    // auto-save hidden; storeWorking calls this again once the first store gives it an id.
    const bool isNew = m_report == 0;
    m_replace->setText(isNew ? QStringLiteral("نسخ من ملف") : QStringLiteral("استبدال بملف Word"));
    m_copy->setEnabled(!isNew);
    m_folder->setEnabled(!isNew);
    m_autoSave->setVisible(!isNew);
}

bool TOleRpContainer::editing()
{
    // Returns true, after telling the user, when the word processor still holds the file; callers
    // then do nothing.
    if (!m_session->isRunning())
        return false;
    prompter().information(this, kTitle,
                           QStringLiteral("الوثيقة مفتوحة في برنامج الوورد: احفظها فيه ثم أغلقه أولا"));
    return true;
}

void TOleRpContainer::editorEnded()
{
    m_show->setEnabled(true);
    // Set by closeEvent while the editor ran; cleared before close() so the close takes the normal
    // storing path now that the session has ended.
    if (m_closeWhenEnded) {
        m_closeWhenEnded = false;
        close();
    }
}

void TOleRpContainer::storeAction()
{
    // The status line shows the time of the last successful store, e.g. 14:05.
    if (storeWorking(false))
        m_state->setText(QStringLiteral("تم حفظ العريضة على الساعة ")
                         + QTime::currentTime().toString(QStringLiteral("HH:mm")));
}

bool TOleRpContainer::eventFilter(QObject *watched, QEvent *e)
{
    // A hide the window system did not make (minimising does) is the owner closing.
    if (e->type() == QEvent::Hide && !e->spontaneous() && parentWidget() && watched == parentWidget()->window())
        ownerClosing();
    // The event is passed on unchanged; watching never blocks the owner.
    return QDialog::eventFilter(watched, e);
}

void TOleRpContainer::ownerClosing()
{
    // Runs once: after the first call m_closing is set, and a window already closed by closeEvent
    // has m_tag 1.
    if (m_tag == 1 || m_closing)
        return;
    m_closing = true;
    m_timer->stop();
    m_closeWhenEnded = false;
    // Stored with messages; stored() is emitted even if the word processor still has the file
    // open.
    const bool ok = storeWorking(false);
    if (ok)
        emit stored(m_report);
    // The record is removed only when the store succeeded and the editor has ended; m_tag 1 then
    // makes the destructor skip storing.
    if (ok && !m_session->isRunning()) {
        PleadingJournal::remove(m_path);
        m_tag = 1;
    } else if (!ok) {
        prompter().information(this, kTitle,
                               QStringLiteral("ستعرض عليك العريضة «%1» لحفظها عند التشغيل القادم للبرنامج").arg(m_name));
    }
    // Otherwise the word processor still holds it: what is saved there later is offered at the next start.
    hide();
    // Destruction is deferred to the event loop, so the window is not deleted while this call or
    // the caller's loop is still using it.
    deleteLater();
}

void TOleRpContainer::showDocument()
{
    if (editing())
        return;
    QString why;
    // On failure the reason from start() is shown as detail and the button text stays as it was.
    if (!m_session->start(m_path, &why)) {
        prompter().errorDetail(this, kTitle, WordProcessor::startFailedText(), why);
        return;
    }
    // Once opened, a new pleading's button too switches to preview.
    m_show->setText(QStringLiteral("معاينة الوثيقة"));
}

void TOleRpContainer::replaceByFile()
{
    if (editing())
        return;
    // Only the working file is replaced; the store is touched later.
    const QString chosen = prompter().openFileName(this, kTitle, QString(), docui::wordFilter());
    if (chosen.isEmpty())
        return;
    bool ok = false;
    // An unreadable choice leaves the working file untouched.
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
    // A failed call or a missing row ends silently here; only the stored bytes are exported, never
    // the working file.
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
                // The folder is looked up in the same store call; an empty result means it could
                // not be made.
                folder = caseFolder(m_db, row->caseId);
            }
        })
        || !row)
        return;
    if (folder.isEmpty()) {
        prompter().error(this, kTitle, QStringLiteral("تعذر إنشاء مجلد القضية"));
        return;
    }
    // The file name comes from the pleading's name, its id and the format detected from the bytes.
    const QString target = folder + QLatin1Char('/') + pleadingFileName(row->name, row->id, pleadingFormat(bytes));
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

// Only stored pleadings are auto-saved; for new ones the checkbox is hidden anyway.
void TOleRpContainer::autoSave()
{
    // A failure is tried again at the next tick and at closing, where it is shown.
    if (m_report != 0)
        storeWorking(true);
}

bool TOleRpContainer::storeWorking(bool quiet)
{
    bool ok = false;
    // The working file is read first; if that fails, the store is not touched.
    const QByteArray bytes = readWhole(m_path, &ok);
    if (!ok) {
        if (!quiet)
            prompter().error(this, kTitle, QStringLiteral("تعذر قراءة نسخة العمل من الوثيقة"));
        return false;
    }
    DocumentStore store(m_db);
    const auto call = [&] {
        // For a new pleading addPleading's returned id becomes m_report, so every later call
        // replaces bytes instead of adding a second row.
        if (m_report == 0)
            m_report = store.addPleading(m_afId, m_name, bytes, pleadingFormat(bytes));
        else
            store.replaceBytes(DocKind::Pleading, m_report, bytes);
    };
    // Quiet mode swallows DbError and only reports false; otherwise storeCall handles the error.
    if (quiet) {
        try {
            call();
        } catch (const DbError &) {
            return false;
        }
    } else if (!docui::storeCall(this, kTitle, call)) {
        return false;
    }
    // The record now holds the id and the hash of exactly what was stored.
    m_record.report = m_report;
    m_record.storedHash = PleadingJournal::hashOf(bytes);
    PleadingJournal::write(m_record);
    showMode();
    return true;
}

void TOleRpContainer::closeEvent(QCloseEvent *e)
{
    // Already stored, or given up by ownerClosing: the close goes through without storing again.
    if (m_tag == 1 || m_closing) {
        e->accept();
        return;
    }
    if (m_session->isRunning()) {
        // Closes itself once the word processor has ended (it may be ending already).
        m_closeWhenEnded = true;
        m_state->setText(QStringLiteral("ستحفظ العريضة وتغلق النافذة عند إغلاق برنامج الوورد"));
        e->ignore();
        return;
    }
    // Stopped so a timer tick cannot store while the close is under way.
    m_timer->stop();
    // Stored: the record is dropped, m_tag 1 keeps the destructor from storing again, and the
    // window is deleted.
    if (storeWorking(false)) {
        PleadingJournal::remove(m_path);
        m_tag = 1;
        emit stored(m_report);
        e->accept();
        deleteLater();
        return;
    }
    if (docui::offerSaveElsewhere(this, kTitle, m_path)) {
        // The working file and its record stay: offered again at the next start.
        m_closing = true;
        e->accept();
        deleteLater();
        return;
    }
    // The close is refused and the window stays open; auto-save resumes if it was on.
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
