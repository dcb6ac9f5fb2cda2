/*
 * Lists stored pleadings one page at a time in a table fed by a QSqlQueryModel, filtered by a
 * search text and three combos, and sorted by the clicked header. Any filter change runs
 * applyFilter: it counts the matches, rebuilds the page combo with its signals blocked, and shows
 * page 1. Picking a page in the combo calls showPage, which reruns the store's page query built
 * from filter(). Row actions read the current row through selected(). Page-wide export and
 * mirroring ask the store again for the current page's rows. Every database step goes through
 * dbCall, and an action returns early when dbCall reports false.
 */
#include "documents/TReport_Form.h"

#include "documents/DocSearchBox.h"

#include "core/DataChanges.h"
#include "core/TFData.h"
#include "documents/DocumentFiles.h"
#include "documents/DocumentStore.h"
#include "documents/MergeFields.h"
#include "documents/DocumentUi.h"
#include "documents/TOleRpContainer.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/GridServices.h"
#include "ui/Prompter.h"
#include "ui/WindowFit.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace maktab {

namespace {
const QString kTitle = QStringLiteral("عرائض ");
const QString kNone = QStringLiteral("بدون تحديد");
// Heading i names column i of the page query. Columns past the last heading get no heading and are
// hidden in showPage.
const QStringList kHeadings = {
    QStringLiteral("الرقم"),      QStringLiteral("اسم الوثيقة"), QStringLiteral("الموكل"),
    QStringLiteral("رقم القضية"), QStringLiteral("نوع الموكل"),  QStringLiteral("الموضوع"),
    QStringLiteral("السنة"),      QStringLiteral("منطوق الحكم"), QStringLiteral("طبيعة القضية"),
    QStringLiteral("صنف القضية"), QStringLiteral("المكان")};
// Paired with kHeadings by index. A width of 0 leaves the column at its default; column 0 is
// hidden anyway.
const int kWidths[] = {0, 150, 170, 100, 85, 175, 50, 140, 130, 110, 140};

// The label is made the combo's buddy so its mnemonic focuses the combo. Both widgets are added to
// the given bar, which takes ownership of them.
QComboBox *labelledCombo(QHBoxLayout *bar, const QString &label, const char *name)
{
    auto *l = new QLabel(label);
    auto *c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    c->setMinimumWidth(150);
    l->setBuddy(c);
    bar->addWidget(l);
    bar->addWidget(c);
    return c;
}

QPushButton *button(QHBoxLayout *bar, const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    bar->addWidget(b);
    return b;
}
} // namespace

TReport_Form::TReport_Form(TFData &data, QWidget *parent)
    : QDialog(parent)
    , m_data(data)
    , m_store(data.db(), data.GetUserID().toInt())
{
    dlg::setUp(this, "TReport_Form", kTitle);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1340, 700);

    auto *top = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("بحث :"));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("EditSearch"));
    m_search->setPlaceholderText(QStringLiteral("اسم الوثيقة , رقم القضية ,اسم الوثيقة,اسم الموكل"));
    m_search->setMinimumWidth(280);
    searchLabel->setBuddy(m_search);
    top->addWidget(searchLabel);
    top->addWidget(m_search);
    m_class = labelledCombo(top, QStringLiteral("صنف القضية : "), "ComboClass");
    m_nature = labelledCombo(top, QStringLiteral("القسم او الغرفة : "), "ComboNature");
    m_lawyer = labelledCombo(top, QStringLiteral("الاستاذ :"), "ComboLawyer");
    top->addStretch();

    m_model = new QSqlQueryModel(this);
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    GridServices::setUpRowList(m_grid);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->horizontalHeader()->setSectionsClickable(true);

    auto *bottom = new QHBoxLayout;
    auto *exportOneBtn = button(bottom, QStringLiteral("استخراج الوثيقة الى سطح المكتب"), "BtnExportOne");
    auto *exportPageBtn = button(bottom, QStringLiteral("استخراج جميع وثائق الصفحة"), "BtnExportPage");
    auto *mirrorBtn = button(bottom, QStringLiteral("مزامنة عرائض الصفحة"), "BtnMirrorPage");
    bottom->addStretch();
    auto *nextBtn = button(bottom, QStringLiteral("الصفحة التالية"), "BtnNextPage");
    m_pages = new QComboBox;
    m_pages->setObjectName(QStringLiteral("ComboPage"));
    m_pages->setAccessibleName(QStringLiteral("الصفحة"));
    m_pages->setMinimumWidth(70);
    bottom->addWidget(m_pages);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    auto *docSearch = new DocSearchBox(data.db(), data.GetUserID(), this);
    lay->addWidget(docSearch);
    lay->addWidget(m_grid, 1);
    lay->addLayout(bottom);

    m_menu = new QMenu(this);
    // Each context-menu entry is also added to the dialog itself, and each one acts on the row
    // selected() returns.
    const struct {
        const char *name;
        QString text;
        void (TReport_Form::*slot)();
    } items[] = {
        {"ActPreview", QStringLiteral("معاينة المستند"), &TReport_Form::preview},
        {"ActOpenFolder", QStringLiteral("فتح موقع الملف"), &TReport_Form::openFolder},
        {"ActWriteToFolder", QStringLiteral("مزامنة العريضة"), &TReport_Form::writeToCaseFolder},
        {"ActExport", QStringLiteral("استخراج المستند"), &TReport_Form::exportOne},
        {"ActDelete", QStringLiteral("حذف المستند"), &TReport_Form::deleteOne},
    };
    for (const auto &it : items) {
        QAction *a = m_menu->addAction(it.text);
        a->setObjectName(QLatin1String(it.name));
        connect(a, &QAction::triggered, this, it.slot);
        addAction(a);
    }

    // The lists of the filters.
    m_class->addItem(kNone);
    QStringList classes;
    // A failure while loading the office's class names is treated as an empty list, which then
    // falls back to the default names.
    try {
        classes = m_data.LoadClassesAsStringList();
    } catch (const std::exception &) {
        classes.clear();
    }
    // An office that never changed the class names uses the ones the windows are designed with.
    m_class->addItems(classes.isEmpty() ? TFData::defaultClassNames() : classes);
    m_nature->addItem(kNone);
    m_lawyer->addItem(kNone);
    dbCall(this, kTitle, [&] {
        m_nature->addItems(m_store.natureNames());
        // The lawyer's id is kept as item data, and filter() reads it back through currentData.
        for (const auto &[name, id] : m_store.lawyers())
            m_lawyer->addItem(name, id);
    });

    connect(m_search, &QLineEdit::textChanged, this, &TReport_Form::applyFilter);
    for (QComboBox *c : {m_class, m_nature, m_lawyer})
        connect(c, &QComboBox::currentIndexChanged, this, &TReport_Form::applyFilter);
    // The page combo's index is 0-based while pages are 1-based. An index of -1 (empty combo)
    // shows nothing.
    connect(m_pages, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            showPage(i + 1);
    });
    connect(nextBtn, &QPushButton::clicked, this, &TReport_Form::nextPage);
    connect(exportOneBtn, &QPushButton::clicked, this, &TReport_Form::exportOne);
    connect(exportPageBtn, &QPushButton::clicked, this, &TReport_Form::exportPage);
    connect(mirrorBtn, &QPushButton::clicked, this, &TReport_Form::mirrorPage);
    connect(m_grid, &QTableView::doubleClicked, this, &TReport_Form::preview);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->popup(m_grid->viewport()->mapToGlobal(pos)); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TReport_Form::sortBy);

    // Only the pleading's id is used here. The name and case arguments are ignored.
    m_preview = [this](QWidget *parent, qint64 anId, const QString &, qint64) {
        TOleRpContainer::openExisting(m_data.db(), anId, parent);
    };
    // Attachments open straight from the search box, while pleadings go through the same m_preview
    // the grid uses.
    connect(docSearch, &DocSearchBox::openRequested, this, [this](DocKind kind, qint64 id, qint64 caseId, const QString &name) {
        if (kind == DocKind::Attachment)
            DocSearchBox::openAttachment(m_data.db(), id, this);
        else if (m_preview)
            m_preview(this, id, name, caseId);
    });
    applyFilter();
    // Pleadings saved or deleted anywhere show here, on the page the user is reading.
    DataChanges::follow(this, [this] {
        const int page = currentPage();
        applyFilter();
        if (page > 1 && page <= pageCount())
            m_pages->setCurrentIndex(page - 1);
    });
    ui::fitToScreen(this);
}

void TReport_Form::showModal(TFData &data, QWidget *parent)
{
    TReport_Form w(data, parent);
    prompter().exec(&w);
}

// Built fresh from the widgets on every query, so the count, the page query and pageRows all see
// the same filter and sort order.
PleadingFilter TReport_Form::filter() const
{
    PleadingFilter f;
    f.courtClass = m_class->currentIndex() - 1;
    if (m_nature->currentIndex() > 0)
        f.nature = m_nature->currentText();
    if (m_lawyer->currentIndex() > 0)
        f.lawyer = m_lawyer->currentData();
    f.search = m_search->text();
    f.orderField = m_orderField;
    f.descending = m_descending;
    return f;
}

int TReport_Form::currentPage() const { return m_pages->currentIndex() + 1; }
int TReport_Form::pageCount() const { return m_pages->count(); }

// When the count fails, the previous grid and page list stay as they were.
void TReport_Form::applyFilter()
{
    int rows = 0;
    if (!dbCall(this, kTitle, [&] { rows = m_store.count(filter()); }))
        return;
    // With no matches there are no pages. The combo stays empty with index -1, so currentPage()
    // gives 0, and showPage(1) still runs the query.
    const int pages = PleadingListStore::pageCount(rows);
    {
        // Blocking stops clear and addItem from firing showPage once per change; the single
        // showPage below does the work.
        const QSignalBlocker block(m_pages);
        m_pages->clear();
        for (int p = 1; p <= pages; ++p)
            m_pages->addItem(QString::number(p));
        m_pages->setCurrentIndex(0);
    }
    showPage(1);
}

void TReport_Form::showPage(int page)
{
    try {
        // On a DbError the grid is emptied rather than left showing a page of the old filter.
        m_model->setQuery(m_store.pageQuery(filter(), page).run(m_data.db()));
    } catch (const DbError &e) {
        m_model->clear();
        showDbError(this, kTitle, e);
        return;
    }
    for (int i = 0; i < kHeadings.size(); ++i) {
        m_model->setHeaderData(i, Qt::Horizontal, kHeadings[i]);
        if (kWidths[i] > 0)
            m_grid->setColumnWidth(i, kWidths[i]);
    }
    // an_id is the database's key, not a number anyone reads: kept for the operations, not shown.
    m_grid->setColumnHidden(0, true);
    // Extra columns stay in the model, where selected() can still read them by name, but they are
    // not shown.
    for (int c = kHeadings.size(); c < m_model->columnCount(); ++c)
        m_grid->setColumnHidden(c, true);
    // The first row is selected at column 1 because column 0 is hidden.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 1));
}

void TReport_Form::nextPage()
{
    // This also covers the empty list, where 0 >= 0.
    if (currentPage() >= pageCount()) {
        prompter().information(this, kTitle, QStringLiteral("؟"));
        return;
    }
    // Moving the combo's index is what shows the next page, through its currentIndexChanged
    // connection.
    m_pages->setCurrentIndex(m_pages->currentIndex() + 1);
}

// The header section maps to a field name through shownColumns(). Clicking the same column again
// flips the direction, and a new column starts ascending. For example, clicking column 2 twice
// sorts it ascending, then descending. Only the current page is rerun, since sorting doesn't
// change the page count.
void TReport_Form::sortBy(int column)
{
    const QStringList columns = PleadingListStore::shownColumns();
    if (column < 0 || column >= columns.size())
        return;
    m_descending = m_orderField == columns[column] ? !m_descending : false;
    m_orderField = columns[column];
    const int page = currentPage();
    showPage(page);
}

// Fields are read by name from the model's record, so the result doesn't depend on column order or
// on which columns are hidden. It is empty when no cell is current.
std::optional<PleadingRow> TReport_Form::selected() const
{
    const QModelIndex idx = m_grid->currentIndex();
    if (!idx.isValid())
        return std::nullopt;
    const QSqlRecord rec = m_model->record(idx.row());
    PleadingRow r;
    r.id = rec.value(QStringLiteral("an_id")).toLongLong();
    r.caseId = rec.value(QStringLiteral("af_Id")).toLongLong();
    r.name = rec.value(QStringLiteral("an_nom")).toString();
    r.client = rec.value(QStringLiteral("Cl")).toString();
    r.court = rec.value(QStringLiteral("Ncourt")).toString();
    r.nature = rec.value(QStringLiteral("Na")).toString();
    r.caseNum = rec.value(QStringLiteral("af_Num")).toInt();
    r.year = rec.value(QStringLiteral("af_Anne")).toInt();
    return r;
}

// The rows are queried from the store again instead of read from the grid. A failed query gives an
// empty list, after dbCall has reported it.
QList<PleadingRow> TReport_Form::pageRows() const
{
    QList<PleadingRow> rows;
    // dbCall needs a non-const widget for its message, hence the cast; only the local list is
    // written.
    dbCall(const_cast<TReport_Form *>(this), kTitle, [&] { rows = m_store.rows(filter(), currentPage()); });
    return rows;
}

bool TReport_Form::openLocalFolder(const QString &folder)
{
    // Callers ignore the result, so a folder that fails to open is not reported.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void TReport_Form::preview()
{
    const auto r = selected();
    if (!r)
        return;
    if (m_preview)
        m_preview(this, r->id, r->name, r->caseId);
}

void TReport_Form::openFolder()
{
    const auto r = selected();
    if (!r)
        return;
    QString folder;
    if (!dbCall(this, kTitle, [&] { folder = caseFolder(m_data.db(), r->caseId); }))
        return;
    // An empty folder name is how caseFolder signals that the case folder could not be made.
    if (folder.isEmpty()) {
        prompter().warning(this, kTitle, QStringLiteral("تعذر إنشاء مجلد القضية"));
        return;
    }
    openLocalFolder(folder);
}

void TReport_Form::writeToCaseFolder()
{
    const auto r = selected();
    if (!r)
        return;
    QString folder;
    QByteArray bytes;
    if (!dbCall(this, kTitle, [&] {
            folder = caseFolder(m_data.db(), r->caseId);
            bytes = DocumentStore(m_data.db()).bytes(DocKind::Pleading, r->id);
        }))
        return;
    if (folder.isEmpty()) {
        prompter().warning(this, kTitle, QStringLiteral("تعذر إنشاء مجلد القضية"));
        return;
    }
    // The extension is chosen by pleadingFormat from the stored bytes, and the id keeps two
    // pleadings with the same name apart.
    const QString path = QDir(folder).filePath(pleadingFileName(r->name, r->id, pleadingFormat(bytes)));
    // A file already in the folder stays as it is.
    if (!QFileInfo::exists(path) && !writeIfAbsent(path, bytes)) {
        prompter().error(this, kTitle, QStringLiteral("تعذر كتابة الملف في مجلد القضية"));
        return;
    }
    // Also shown when the file already existed and nothing was written.
    prompter().information(this, kTitle, QStringLiteral("تم الحفظ بنجاح"));
    openLocalFolder(folder);
}

void TReport_Form::exportOne()
{
    const auto r = selected();
    if (!r)
        return;
    QByteArray bytes;
    if (!dbCall(this, kTitle, [&] { bytes = DocumentStore(m_data.db()).bytes(DocKind::Pleading, r->id); }))
        return;
    // Named after what the bytes are: a .docx is never written under ".doc".
    const QString ext = pleadingFormat(bytes);
    QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Falls back to the home folder when the system reports no desktop folder.
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    const QString chosen = prompter().saveFileName(this, QStringLiteral("استخراج المستند"),
                                                   QDir(start).filePath(safeFileName(r->name + ext)), docui::wordFilter());
    if (chosen.isEmpty())
        return;
    // withExtension applies the extension from the bytes even when the user typed a different one
    // in the dialog.
    if (!writeOver(withExtension(chosen, ext), bytes)) {
        prompter().error(this, kTitle, QStringLiteral("تعذر كتابة الملف، تأكد من أن المكان المختار يقبل الكتابة"));
        return;
    }
    prompter().information(this, kTitle, QStringLiteral("تم استخراج المستند"));
}

void TReport_Form::exportPage()
{
    const QString folder = prompter().existingDirectory(this, QStringLiteral("مكان حفظ الملف"), QString());
    if (folder.isEmpty())
        return;
    // Exports the rows of the current page only. A failure reports the one path the store names in
    // failedPath.
    const QList<PleadingRow> rows = pageRows();
    PageWrite w;
    if (!dbCall(this, kTitle, [&] { w = m_store.exportPage(rows, folder); }))
        return;
    if (!w.failedPath.isEmpty()) {
        prompter().errorDetail(this, kTitle, QStringLiteral("تعذر كتابة الملف، تأكد من أن المكان المختار يقبل الكتابة"),
                               w.failedPath);
        return;
    }
    prompter().information(this, kTitle, QStringLiteral("تم إسخراج الملفات"));
}

void TReport_Form::mirrorPage()
{
    QString root;
    if (!dbCall(this, kTitle, [&] { root = m_store.lawyerFolder(); }))
        return;
    // An empty root means no sync folder could be found. Otherwise mkpath creates it, along with
    // any missing parents.
    if (root.isEmpty() || !QDir().mkpath(root)) {
        prompter().errorDetail(this, kTitle, QStringLiteral("تعذر الوصول الى مجلد المزامنة الخاص بالأستاذ"), root);
        return;
    }
    const QList<PleadingRow> rows = pageRows();
    PageWrite w;
    if (!dbCall(this, kTitle, [&] { w = m_store.mirrorPage(rows, root); }))
        return;
    if (!w.failedPath.isEmpty()) {
        prompter().errorDetail(this, kTitle, QStringLiteral("تعذر كتابة الملف في مجلد المزامنة"), w.failedPath);
        return;
    }
    prompter().information(this, kTitle, QStringLiteral("تم"));
}

void TReport_Form::deleteOne()
{
    const auto r = selected();
    if (!r)
        return;
    if (!prompter().confirm(this, kTitle, QStringLiteral("هل تريد الحذف ؟")))
        return;
    // markDeleted is used rather than removing the row. Refiltering afterwards returns the list to
    // page 1 with the new count.
    if (!dbCall(this, kTitle, [&] { DocumentStore(m_data.db()).markDeleted(DocKind::Pleading, r->id); }))
        return;
    applyFilter();
}

} // namespace maktab
