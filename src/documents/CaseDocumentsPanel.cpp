/*
 * Shows one case's pleadings and attachments in a table and offers the actions on the selected row
 * through buttons, a context menu and double click. m_rows holds the DocumentRow behind each table
 * row by index, and current() reads the selection through it. Each action goes to DocumentStore
 * through docui::storeCall, which returns false when the store call fails. Pleadings open in
 * TOleRpContainer windows that are tracked so closeDocumentWindows can close them. Other documents
 * go to a working copy opened by the desktop program.
 */
#include "documents/CaseDocumentsPanel.h"

#include "core/DataChanges.h"
#include "documents/DocumentFiles.h"
#include "documents/DocumentUi.h"
#include "documents/NewPleading.h"
#include "documents/TDlg_Scann_Open.h"
#include "documents/TFUpload.h"
#include "documents/TOleContainerForm.h"
#include "documents/MergeFields.h"
#include "documents/TOleRpContainer.h"
#include "ui/Formats.h"
#include "ui/Prompter.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace maktab {

namespace {

// Shown after a successful synchronisation in either direction: folder into program, or program
// into folder.
const QString kSynced = QStringLiteral("تمت عملية مزامنة العرايضة");

// A function-local static, so one adder is shared by every panel. It stays empty until
// setAttachmentAdder is called, and while empty, addAttachment shows the real dialog.
CaseDocumentsPanel::AttachmentAdder &attachmentAdder()
{
    static CaseDocumentsPanel::AttachmentAdder adder;
    return adder;
}

// The sent status wins over the file type. The extension is lower-cased so ".PDF" and ".pdf" get
// the same icon.
QIcon iconFor(const QWidget *w, const DocumentRow &r)
{
    if (r.status == QLatin1String("sent"))
        return w->style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QString ext = r.ext.toLower();
    if (ext == QLatin1String(".pdf"))
        return w->style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (ext == QLatin1String(".doc") || ext == QLatin1String(".docx") || ext == QLatin1String(".odt"))
        return w->style()->standardIcon(QStyle::SP_FileDialogContentsView);
    return w->style()->standardIcon(QStyle::SP_FileIcon);
}

} // namespace

void CaseDocumentsPanel::setAttachmentAdder(AttachmentAdder adder) { attachmentAdder() = std::move(adder); }

// The four columns match the four header labels and the four cells built in reload(). The place
// decides whether the preview button and the send action exist.
CaseDocumentsPanel::CaseDocumentsPanel(const QSqlDatabase &db, Place place, QWidget *parent)
    : QWidget(parent), m_db(db), m_place(place), m_list(new QTableWidget(0, 4, this)), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("CaseDocumentsPanel"));
    setLayoutDirection(Qt::RightToLeft);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_list->setObjectName(QStringLiteral("GridDocuments"));
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("اسم الملف"), QStringLiteral("النوع"), QStringLiteral("التاريخ"), QStringLiteral("الحالة")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With single selection, current() only needs the first selected row.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->setWordWrap(false);
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    lay->addWidget(m_list, 1);

    auto *bar = new QHBoxLayout;
    // Builds a button in the bar and connects its click to the given member slot. Used for the
    // bar's buttons below.
    auto button = [this, bar](const char *name, const QString &text, void (CaseDocumentsPanel::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    button("BtnCopyIn", QStringLiteral("نسخ من ملف"), &CaseDocumentsPanel::copyIn);
    button("BtnNewPleading", QStringLiteral("تحرير عريضة"), &CaseDocumentsPanel::newPleading);
    button("BtnAddAttachment", QStringLiteral("اضافة مرفق"), &CaseDocumentsPanel::addAttachment);
    // Only the documents window gets a preview button; in both places, preview is also reachable
    // by double click and from the menu.
    if (place == Place::DocumentsWindow)
        button("BtnPreview", QStringLiteral("معاينة المستند"), &CaseDocumentsPanel::preview);
    bar->addStretch();
    lay->addLayout(bar);

    auto action = [this](const char *name, const QString &text, void (CaseDocumentsPanel::*slot)()) {
        QAction *a = m_menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    action("ActPreview", QStringLiteral("معاينة المستند"), &CaseDocumentsPanel::preview);
    action("ActOpenFolder", QStringLiteral("فتح موقع الملف"), &CaseDocumentsPanel::openFolder);
    action("ActTakeFolder", QStringLiteral("اعتماد عريضة المجلد"), &CaseDocumentsPanel::takeFolderPleading);
    action("ActWriteFolder", QStringLiteral("مزامنة مع الاستبدال"), &CaseDocumentsPanel::writeToFolder);
    action("ActReplace", QStringLiteral("استبدال العريضة بملف"), &CaseDocumentsPanel::replaceByFile);
    action("ActExport", QStringLiteral("استخراج المستند"), &CaseDocumentsPanel::exportDocument);
    action("ActDelete", QStringLiteral("حذف المستند"), &CaseDocumentsPanel::deleteDocument);
    // Sending to the reporting judge is offered only in the case details window.
    if (place == Place::DetailsWindow) {
        m_menu->addSeparator();
        action("ActSend", QStringLiteral("إرسال إلى القاضي المقرر"), &CaseDocumentsPanel::sendToJudge);
    }
    connect(m_list, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(m_list->viewport()->mapToGlobal(p)); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { preview(); });
    // None of the actions below calls reload itself. Deletes, sends, replacements and the
    // attachment dialog's additions reach the list through this hook.
    DataChanges::follow(this, [this] { reload(); });
}

void CaseDocumentsPanel::setCase(qint64 afId)
{
    m_afId = afId;
    reload();
}

void CaseDocumentsPanel::reload()
{
    // Before any case is set, m_afId is -1 and nothing is loaded.
    if (m_afId <= 0)
        return;
    // The selection is read before the rows are replaced. A row is reselected only when both its
    // id and its kind match the kept one.
    const std::optional<DocumentRow> keep = current();
    QList<DocumentRow> rows;
    // If the store call fails, both the table and m_rows keep their previous contents.
    if (!docui::storeCall(this, title(), [&] { rows = DocumentStore(m_db).forCase(m_afId); }))
        return;
    // m_rows must stay in step with the table rows by index, since current() maps the selected row
    // number into it.
    m_rows = rows;
    m_list->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const DocumentRow &d = rows.at(r);
        const QStringList cells{d.name, d.kind == DocKind::Pleading ? QStringLiteral("عريضة") : QStringLiteral("مرفق"),
                                fmt::date(d.createdAt.date()),
                                d.status == QLatin1String("sent") ? QStringLiteral("أرسلت") : QString()};
        for (int c = 0; c < cells.size(); ++c)
            m_list->setItem(r, c, new QTableWidgetItem(cells.at(c)));
        m_list->item(r, 0)->setIcon(iconFor(this, d));
        if (keep && keep->id == d.id && keep->kind == d.kind)
            m_list->selectRow(r);
    }
}

std::optional<DocumentRow> CaseDocumentsPanel::current() const
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    // The bounds check guards against a selection that points past m_rows.
    if (selected.isEmpty() || selected.first().row() >= m_rows.size())
        return std::nullopt;
    return m_rows.at(selected.first().row());
}

// No selection gives nullopt without a message. A selected attachment is refused with a message,
// because these actions work only on pleadings.
std::optional<DocumentRow> CaseDocumentsPanel::pleadingOrTell()
{
    auto row = current();
    if (row && row->kind != DocKind::Pleading) {
        prompter().information(this, title(), QStringLiteral("هذه العملية خاصة بالعرائض"));
        return std::nullopt;
    }
    return row;
}

// A window that failed to open arrives as null and is ignored. QPointer entries become null once
// their window is destroyed.
void CaseDocumentsPanel::track(TOleRpContainer *w)
{
    if (!w)
        return;
    m_windows.append(w);
    emit documentWindowOpened(w);
}

QString CaseDocumentsPanel::folderOrTell()
{
    QString folder;
    // The result is empty either when storeCall failed, which reports the failure itself, or when
    // no folder could be made, which is reported here. Callers only test for empty.
    if (!docui::storeCall(this, title(), [&] { folder = caseFolder(m_db, m_afId); }))
        return {};
    if (folder.isEmpty())
        prompter().error(this, title(), QStringLiteral("تعذر إنشاء مجلد القضية"));
    return folder;
}

void CaseDocumentsPanel::preview()
{
    const auto row = current();
    if (!row)
        return;
    // A pleading opens in its own window. Any other document is written to a fresh working copy
    // that the desktop opens.
    if (row->kind == DocKind::Pleading) {
        // A window of its own, kept by the window that holds this list.
        track(TOleRpContainer::openExisting(m_db, row->id, window()));
        return;
    }
    QByteArray bytes;
    if (!docui::storeCall(this, title(), [&] { bytes = DocumentStore(m_db).bytes(row->kind, row->id); }))
        return;
    const QString path = docui::newWorkingPath(QStringLiteral("TMPDoc"), row->ext);
    // A failed write and a failed open give the same message.
    if (!writeOver(path, bytes) || !docui::openWithDesktop(path))
        prompter().error(this, title(), QStringLiteral("تعذر فتح المستند"));
}

void CaseDocumentsPanel::openFolder()
{
    const QString folder = folderOrTell();
    if (!folder.isEmpty() && !docui::openWithDesktop(folder))
        prompter().error(this, title(), QStringLiteral("تعذر فتح مجلد القضية"));
}

void CaseDocumentsPanel::takeFolderPleading()
{
    const auto row = pleadingOrTell();
    if (!row)
        return;
    // The user confirms before the folder is even looked up. Declining leaves everything
    // untouched.
    if (!prompter().confirm(this, title(),
                            QStringLiteral("هذه العملية تؤدي الى حذف العريضة المحفوضة في البرنامج واستبدالها "
                                           "بالعريضة المتواجدة في مجلد القضية")))
        return;
    const QString folder = folderOrTell();
    if (folder.isEmpty())
        return;
    bool ok = false;
    QByteArray bytes;
    // Under its own format's name; older copies were all named ".doc".
    for (const QString &ext : {row->ext, QStringLiteral(".docx"), QStringLiteral(".odt"), QStringLiteral(".doc")}) {
        bytes = readWhole(folder + QLatin1Char('/') + pleadingFileName(row->name, row->id, ext), &ok);
        if (ok)
            break;
    }
    // When no name gives a readable file, the stored pleading is left unchanged.
    if (!ok) {
        prompter().information(this, title(), QStringLiteral("لا توجد نسخة من هذه العريضة في مجلد القضية"));
        return;
    }
    if (docui::storeCall(this, title(), [&] { DocumentStore(m_db).replaceBytes(row->kind, row->id, bytes); }))
        prompter().information(this, title(), kSynced);
}

void CaseDocumentsPanel::writeToFolder()
{
    const auto row = pleadingOrTell();
    if (!row)
        return;
    QByteArray bytes;
    if (!docui::storeCall(this, title(), [&] { bytes = DocumentStore(m_db).bytes(row->kind, row->id); }))
        return;
    const QString folder = folderOrTell();
    if (folder.isEmpty())
        return;
    // The target name takes its extension from the stored bytes' format, not from row->ext. This
    // is the name takeFolderPleading looks for first when the row's ext agrees.
    const QString target = folder + QLatin1Char('/') + pleadingFileName(row->name, row->id, pleadingFormat(bytes));
    // Confirmation is asked only when a file with that name is already there to be overwritten.
    if (QFileInfo::exists(target)
        && !prompter().confirm(this, title(),
                               QStringLiteral("هذه العملية تؤدي الى حذف العريضة المتواجدة في ملف القضية "
                                              "واستبدالها بالعريضة المحفوضة في البرنامح")))
        return;
    if (!writeOver(target, bytes)) {
        prompter().error(this, title(), QStringLiteral("تعذر حفظ العريضة في مجلد القضية"));
        return;
    }
    prompter().information(this, title(), kSynced);
    // After saving, the folder is opened for the user; a failure to open it is not reported.
    docui::openWithDesktop(folder);
}

void CaseDocumentsPanel::replaceByFile()
{
    const auto row = pleadingOrTell();
    if (!row)
        return;
    // The file is chosen before the confirmation, so cancelling the file dialog asks nothing.
    const QString chosen = prompter().openFileName(this, QStringLiteral("اختيار مرفق "), QString(), docui::wordFilter());
    if (chosen.isEmpty())
        return;
    if (!prompter().confirm(this, title(),
                            QStringLiteral("هذه العملية تؤدي الى حذف العريضة المحفوضة في البرنامج واستبدالها "
                                           "بالملف المختار")))
        return;
    bool ok = false;
    // The file is read only after the user confirms; a read failure leaves the stored pleading as
    // it was.
    const QByteArray bytes = readWhole(chosen, &ok);
    if (!ok) {
        prompter().error(this, title(), QStringLiteral("الملف المختار غير موجود"));
        return;
    }
    if (docui::storeCall(this, title(), [&] { DocumentStore(m_db).replaceBytes(row->kind, row->id, bytes); }))
        prompter().information(this, title(), QStringLiteral("تم الاستبدال"));
}

void CaseDocumentsPanel::exportDocument()
{
    const auto row = current();
    if (!row)
        return;
    QByteArray bytes;
    if (docui::storeCall(this, title(), [&] { bytes = DocumentStore(m_db).bytes(row->kind, row->id); }))
        docui::exportBytes(this, title(), bytes, row->ext);
}

void CaseDocumentsPanel::deleteDocument()
{
    const auto row = current();
    // Confirmation is asked only when a row is selected.
    if (!row || !prompter().confirm(this, title(), QStringLiteral("هل تريد حقا حذف هذه العريضة")))
        return;
    // The row disappears from the list only when the reload hook runs.
    docui::storeCall(this, title(), [&] { DocumentStore(m_db).markDeleted(row->kind, row->id); });
}

void CaseDocumentsPanel::sendToJudge()
{
    const auto row = current();
    if (!row || !prompter().confirm(this, title(), QStringLiteral("هل أنت متأكد من عملية إرسال الملف")))
        return;
    // Nothing leaves the computer now: the mark travels with the next synchronisation.
    if (docui::storeCall(this, title(), [&] { DocumentStore(m_db).markSent(row->kind, row->id); }))
        prompter().information(this, title(), QStringLiteral("سيُرسل المستند مع المزامنة القادمة"));
}

void CaseDocumentsPanel::copyIn()
{
    if (m_afId <= 0)
        return;
    // First the user names the new pleading in the TFUpload dialog. Then a file is chosen, copied
    // to a working path, edited, read back and stored under that name.
    TFUpload ask(m_db, QStringLiteral("report"), this);
    if (prompter().exec(&ask) != QDialog::Accepted)
        return;
    const QString chosen = prompter().openFileName(this, QStringLiteral("اختيار مرفق "), QString(), docui::wordFilter());
    if (chosen.isEmpty())
        return;
    bool ok = false;
    const QByteArray original = readWhole(chosen, &ok);
    if (!ok) {
        prompter().error(this, title(), QStringLiteral("الملف المختار غير موجود"));
        return;
    }
    // The user may change the document before it joins the case; the chosen file stays as it was.
    const QString ext = QLatin1Char('.') + QFileInfo(chosen).suffix().toLower();
    const QString path = docui::newWorkingPath(QStringLiteral("Tmp"), ext);
    // If the copy cannot be written or editing does not finish, the panel returns without a
    // message and the working copy stays on disk.
    if (!writeOver(path, original) || !TOleContainerForm::editFile(this, path))
        return;
    const QByteArray bytes = readWhole(path, &ok);
    // The working copy is removed only once the pleading is stored.
    if (ok && docui::storeCall(this, title(), [&] { DocumentStore(m_db).addPleading(m_afId, ask.name(), bytes, ext); })) {
        QFile::remove(path);
        return;
    }
    // On a failed read-back or store, the edited copy is offered for saving elsewhere so the
    // user's changes are not lost.
    docui::offerSaveElsewhere(this, title(), path);
}

void CaseDocumentsPanel::newPleading()
{
    // Without a case nothing starts. The new pleading's window is tracked like any previewed
    // pleading.
    if (m_afId > 0)
        track(startNewPleading(m_db, m_afId, window()));
}

void CaseDocumentsPanel::addAttachment()
{
    if (m_afId <= 0)
        return;
    // With a test adder installed, it replaces the dialog; its boolean result is not used here.
    if (attachmentAdder()) {
        attachmentAdder()(this, m_db, m_afId);
        return;
    }
    // The list follows what the dialog stores.
    TDlg_Scann_Open dialog(m_db, prompter(), m_afId, this);
    prompter().exec(&dialog);
}

bool CaseDocumentsPanel::closeDocumentWindows()
{
    // Never refused: what cannot be stored now is kept and offered at the next start.
    for (const QPointer<TOleRpContainer> &w : std::as_const(m_windows)) {
        if (w)
            w->ownerClosing();
    }
    m_windows.clear();
    return true;
}

} // namespace maktab
