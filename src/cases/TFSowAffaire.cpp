/*
 * Lists the office's cases in a grid, filtered by one of four state tabs. The list can also be
 * narrowed to a court class opened in the side sections and a nature chosen within it, or replaced
 * by a quick or advanced search. Every listing goes through run() (one query) or runPages() (first
 * page now, later pages as the grid scrolls). Both remember their query, so refresh() can repeat
 * it after commands or DataChanges notices. m_mode (tab index + 1), m_classe and m_nature are the
 * shared filter state: applyTabConfig turns m_mode into hidden columns, and updateActions into
 * enabled buttons. Most case commands go to handlers registered with setActionHandler, which
 * receive the current row's case id.
 */
#include "cases/TFSowAffaire.h"

#include "cases/CaseCommands.h"

#include "cases/CaseStore.h"
#include "cases/DateDelegate.h"
#include "cases/TFArchiveDlg.h"
#include "cases/TF_ADD_AFFAIRE.h"
#include "cases/TFilter.h"
#include "core/DataChanges.h"
#include "core/DbError.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/GridServices.h"
#include "ui/Prompter.h"
#include "ui/RowPagesModel.h"
#include "ui/WindowFit.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace maktab {

namespace {
const QString kTitle = QStringLiteral("قضايا المكتب");
// Both lists follow tab order; kStateNames is read at m_mode - 1 for the status line.
const QStringList kTabCaptions = {QStringLiteral("قضايا بدون ترقيم"), QStringLiteral("قضــايا مؤجلـة"),
                                  QStringLiteral("قضايا مفصول فيها "), QStringLiteral("قضـــايا مؤرشـفة")};
const QStringList kStateNames = {QStringLiteral("قضايا بدون ترقيم"), QStringLiteral("قضايا مؤجلة"),
                                 QStringLiteral("قضايا مفصول فيها"), QStringLiteral("قضايا مؤرشفة")};
const QString kEditCaption = QStringLiteral("التعديل على القضية ");
const QString kCompleteCaption = QStringLiteral("اتمام معلومات القضية");
// Column positions in the rows CaseStore returns. ColId holds the case key read by currentCase(),
// and ColDate with ColId locate the last loaded row when asking for the next page.
enum { ColDate = 3, ColCause = 4, ColNature = 5, ColVerdict = 7, ColFnum = 10, ColType2 = 11, ColEnq = 12,
       ColNch = 14, ColId = 16, ColArch = 17 };
// The section title with a mark telling whether it is open.
void setSectionOpen(QToolButton *header, bool open)
{
    // The bare title is kept in the className property, so the mark is swapped each time instead
    // of piling up in front of the text.
    header->setText((open ? QStringLiteral("▾  ") : QStringLiteral("◂  ")) + header->property("className").toString());
}
} // namespace

TFSowAffaire::TFSowAffaire(TFData &data, GridServices &grids, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_grids(grids)
{
    // Any change announced through DataChanges reruns whatever the grid currently shows.
    DataChanges::follow(this, [this] { refresh(); });
    setObjectName(QStringLiteral("TFSowAffaire"));
    setWindowTitle(kTitle);
    setLayoutDirection(Qt::RightToLeft);
    buildUi();
    // As shown: all classes and natures, the pending tab, no action on a case yet.
    m_hidden = {ColDate, ColCause, ColNature, ColFnum, ColId, ColArch};
    {
        // The tab signal is blocked so nothing is queried here; open() calls tabChanged() itself
        // once the window is shown.
        QSignalBlocker b(m_tabs);
        m_tabs->setCurrentIndex(1);
    }
    // Mode is the tab index plus one, so index 1 gives mode 2.
    m_mode = 2;
    updateActions();
    m_btnAppeal->setEnabled(false);
    m_btnVerdict->setEnabled(false);
    m_btnDelay->setEnabled(false);
    showBarStatus();
}

// Creates the window, which is deleted on close, shows it maximised, and runs the first listing,
// since the constructor kept the tab signal silent.
TFSowAffaire *TFSowAffaire::open(TFData &data, GridServices &grids, QWidget *parent)
{
    auto *w = new TFSowAffaire(data, grids, parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    ui::showMaximised(w);
    w->tabChanged();
    return w;
}

// TFData keeps the user id as text; it is converted here and passed to every listing and search
// query.
int TFSowAffaire::userId() const { return m_data.GetUserID().toInt(); }

void TFSowAffaire::buildUi()
{
    auto mkBtn = [](const QString &text, const char *name) {
        auto *b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_btnEdit = mkBtn(kEditCaption, "BtnEdit");
    m_btnVerdict = mkBtn(QStringLiteral("اضافة حكم /  قرار"), "BtnVerdict");
    m_btnDelay = mkBtn(QStringLiteral("تأجيل القضية    "), "BtnDelay");
    m_btnDetails = mkBtn(QStringLiteral("عرض التفاصيل  "), "BtnDetails");
    m_btnAppeal = mkBtn(QStringLiteral("استئناف / طعـن"), "BtnAppeal");
    m_btnMore = mkBtn(QStringLiteral("المزيـــد >>"), "BtnMore");
    m_btnFilter = mkBtn(QStringLiteral("بحث متقدم"), "BtnFilter");
    m_btnLess = mkBtn(QStringLiteral(">>"), "BtnLess");
    m_btnLess->setAccessibleName(QStringLiteral("اخفاء المزيد"));
    m_btnDelete = mkBtn(QStringLiteral("حذف القضية"), "BtnDelete");
    m_btnArchive = mkBtn(QStringLiteral("ارشفة القضية"), "BtnArchive");
    m_btnUndoArchive = mkBtn(QStringLiteral("التراجع عن الارشفة"), "BtnUndoArchive");
    m_btnRemoveVerdict = mkBtn(QStringLiteral("حذف الحــكم"), "BtnRemoveVerdict");
    m_btnPrint = mkBtn(QStringLiteral("    طباعة  قائمة     القضايا"), "BtnPrint");

    auto *toolbar = new QHBoxLayout;
    for (QPushButton *b : {m_btnEdit, m_btnVerdict, m_btnDelay, m_btnDetails, m_btnAppeal, m_btnFilter, m_btnMore})
        toolbar->addWidget(b);
    toolbar->addStretch();
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("EditSearch"));
    m_search->setPlaceholderText(QStringLiteral("بحث عن قضية في المكتب"));
    m_search->setAccessibleName(QStringLiteral("بحث عن قضية في المكتب"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(260);
    toolbar->addWidget(m_search);

    m_more = new QFrame;
    m_more->setObjectName(QStringLiteral("PanelMore"));
    m_more->setFrameShape(QFrame::StyledPanel);
    auto *moreLay = new QHBoxLayout(m_more);
    for (QPushButton *b : {m_btnLess, m_btnDelete, m_btnArchive, m_btnUndoArchive, m_btnRemoveVerdict, m_btnPrint})
        moreLay->addWidget(b);
    moreLay->addStretch();
    m_more->hide();

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("sTabControl1"));
    m_tabs->setExpanding(false);
    // Every state's tab stays in sight: no scroll arrows hiding the last ones.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideRight);
    for (const QString &c : kTabCaptions)
        m_tabs->addTab(c);

    m_model = new RowPagesModel(this);
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->setItemDelegate(new DateDelegate(m_grid));

    // Status line
    auto *status = new QFrame;
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setFrameShape(QFrame::StyledPanel);
    // The status frame and its three labels are watched, so a click on any of them recomputes
    // their texts (see eventFilter).
    status->installEventFilter(this);
    auto *statusLay = new QHBoxLayout(status);
    statusLay->setSpacing(40);
    m_statusClass = new QLabel;
    m_statusClass->setObjectName(QStringLiteral("LabelClass"));
    m_statusNature = new QLabel;
    m_statusNature->setObjectName(QStringLiteral("LabelNature"));
    m_statusState = new QLabel;
    m_statusState->setObjectName(QStringLiteral("LabelState"));
    for (QLabel *l : {m_statusClass, m_statusNature, m_statusState}) {
        l->installEventFilter(this);
        statusLay->addWidget(l);
    }
    statusLay->addStretch();

    // Class sections
    auto *side = new QWidget;
    auto *sideLay = new QVBoxLayout(side);
    sideLay->setContentsMargins(2, 2, 2, 2);
    QStringList classes;
    try {
        classes = m_data.LoadClassesAsStringList();
    } catch (const std::exception &) {
        // If the classes cannot be loaded, the side bar shows no sections instead of the window
        // failing.
        classes.clear();
    }
    // Exactly seven section slots are built; slots with no class name stay hidden, so only the
    // first seven classes get a section. The slot index i is the class number openSection and
    // m_classe use.
    for (int i = 0; i < 7; ++i) {
        auto *header = new QToolButton;
        header->setObjectName(QStringLiteral("SectionHeader%1").arg(i));
        header->setCheckable(true);
        header->setToolButtonStyle(Qt::ToolButtonTextOnly);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        header->setProperty("className", i < classes.size() ? classes[i] : QString());
        header->setAccessibleName(header->property("className").toString());
        setSectionOpen(header, false);
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("SectionBody%1").arg(i));
        auto *bodyLay = new QVBoxLayout(body);
        bodyLay->setContentsMargins(0, 0, 0, 0);
        body->hide();
        const bool shown = i < classes.size();
        header->setVisible(shown);
        sideLay->addWidget(header);
        sideLay->addWidget(body);
        m_sectionHeaders << header;
        m_sectionBodies << body;
        // Checking a header opens its section. Unchecking closes only the section that is open,
        // because openSection unchecks the others with their signals blocked.
        connect(header, &QToolButton::toggled, this, [this, i](bool on) {
            if (on)
                openSection(i);
            else if (m_classe == i)
                closeSection();
        });
    }
    sideLay->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("SectionBar"));
    scroll->setWidget(side);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(230);

    auto *center = new QVBoxLayout;
    center->addLayout(toolbar);
    center->addWidget(m_more);
    center->addWidget(m_tabs);
    center->addWidget(m_grid, 1);
    center->addWidget(status);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(scroll);
    lay->addLayout(center, 1);

    // Context menu
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_actEdit = m_menu->addAction(QStringLiteral("تعديل على المعلومات"));
    m_actVerdict = m_menu->addAction(QStringLiteral("اضافة حكم"));
    m_actDelay = m_menu->addAction(QStringLiteral("تاجيل"));
    m_actDetails = m_menu->addAction(QStringLiteral("عرض تفاصيل القضية"));
    m_actAppeal = m_menu->addAction(QStringLiteral("استاناف"));
    m_actDelete = m_menu->addAction(QStringLiteral("حذف القضية"));
    m_actArchive = m_menu->addAction(QStringLiteral("ارشفة"));
    m_menu->addSeparator();
    m_actDocuments = m_menu->addAction(QStringLiteral("عرض وثائق القضية"));
    m_actPleading = m_menu->addAction(QStringLiteral("اضافة عريضة"));
    m_actFolder = m_menu->addAction(QStringLiteral("فتح مجلد  حفظ العرائض"));
    m_actWeb = m_menu->addAction(QStringLiteral("عرض القضية من الموقع"));

    connect(m_tabs, &QTabBar::currentChanged, this, &TFSowAffaire::tabChanged);
    connect(m_search, &QLineEdit::textChanged, this, &TFSowAffaire::quickSearch);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFSowAffaire::titleClicked);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { runAction(Action::Details); });
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(m_grid->viewport()->mapToGlobal(p)); });
    connect(m_btnMore, &QPushButton::clicked, m_more, &QWidget::show);
    connect(m_btnLess, &QPushButton::clicked, m_more, &QWidget::hide);
    connect(m_btnFilter, &QPushButton::clicked, this, &TFSowAffaire::openFilter);
    connect(m_btnDelete, &QPushButton::clicked, this, &TFSowAffaire::deleteCase);
    connect(m_btnArchive, &QPushButton::clicked, this, &TFSowAffaire::archiveCase);
    connect(m_btnUndoArchive, &QPushButton::clicked, this, &TFSowAffaire::undoArchive);
    connect(m_btnEdit, &QPushButton::clicked, this, &TFSowAffaire::editCase);
    connect(m_btnVerdict, &QPushButton::clicked, this, [this] { runAction(Action::Verdict); });
    connect(m_btnDelay, &QPushButton::clicked, this, [this] { runAction(Action::Postpone); });
    connect(m_btnDetails, &QPushButton::clicked, this, [this] { runAction(Action::Details); });
    connect(m_btnAppeal, &QPushButton::clicked, this, [this] { runAction(Action::Appeal); });
    connect(m_btnRemoveVerdict, &QPushButton::clicked, this, [this] { runAction(Action::RemoveVerdict); });
    connect(m_btnPrint, &QPushButton::clicked, this, [this] { runAction(Action::Print); });
    connect(m_actEdit, &QAction::triggered, this, &TFSowAffaire::editCase);
    connect(m_actVerdict, &QAction::triggered, this, [this] { runAction(Action::Verdict); });
    connect(m_actDelay, &QAction::triggered, this, [this] { runAction(Action::Postpone); });
    connect(m_actDetails, &QAction::triggered, this, [this] { runAction(Action::Details); });
    connect(m_actAppeal, &QAction::triggered, this, [this] { runAction(Action::Appeal); });
    connect(m_actDelete, &QAction::triggered, this, &TFSowAffaire::deleteCase);
    connect(m_actArchive, &QAction::triggered, this, &TFSowAffaire::archiveCase);
    connect(m_actDocuments, &QAction::triggered, this, [this] { runAction(Action::Documents); });
    connect(m_actPleading, &QAction::triggered, this, [this] { runAction(Action::NewPleading); });
    connect(m_actFolder, &QAction::triggered, this, &TFSowAffaire::openFolder);
    connect(m_actWeb, &QAction::triggered, this, [this] { runAction(Action::WebLookup); });
}

// Adding or replacing a handler re-evaluates which buttons and menu items are enabled.
void TFSowAffaire::setActionHandler(Action action, std::function<void(qint64)> handler)
{
    m_handlers.insert(static_cast<int>(action), std::move(handler));
    updateActions();
}

// Reads the key from column ColId of the current row even though that column is hidden; with no
// current row there is no case.
std::optional<qint64> TFSowAffaire::currentCase() const
{
    const QModelIndex idx = m_grid->currentIndex();
    if (!idx.isValid())
        return std::nullopt;
    return m_model->index(idx.row(), ColId).data().toLongLong();
}

// On success, the query becomes the one refresh() repeats and paging is switched off. On failure
// with showErrors, the grid is emptied and the failed query is still remembered. With showErrors
// false, the previous query, rows and paging all stay as they were.
void TFSowAffaire::run(const BoundQuery &query, bool showErrors)
{
    try {
        QSqlQuery q = query.run(m_data.db());
        m_query = query;
        m_pages = nullptr;
        m_model->setQuery(q);
    } catch (const DbError &e) {
        if (!showErrors)
            return;
        m_query = query;
        m_pages = nullptr;
        m_model->clear();
        showDbError(this, kTitle, e);
        return;
    }
    showRows();
}

void TFSowAffaire::runPages(const CasePageStatement &pages, const BoundQuery &whole)
{
    // The first page at once, the next ones as the grid scrolls to its end.
    auto next = [this, pages](const RowPagesModel::Row &last) {
        try {
            QSqlQuery q = pages(CasePlace::of(last.at(ColDate), last.at(ColId).toLongLong())).run(m_data.db());
            return RowPagesModel::read(q);
        } catch (const DbError &e) {
            showDbError(this, kTitle, e);
            return QList<RowPagesModel::Row>();
        }
    };
    // Sorting on a title reads the whole list.
    m_query = whole;
    try {
        QSqlQuery first = pages(std::nullopt).run(m_data.db());
        // m_pages is set only after the first page ran, so after a failure refresh() falls back to
        // the plain whole query.
        m_pages = pages;
        m_model->setPages(first, next, CaseSearch::kPageSize);
    } catch (const DbError &e) {
        m_pages = nullptr;
        m_model->clear();
        showDbError(this, kTitle, e);
        return;
    }
    showRows();
}

// The filter is captured by value, so later pages keep the filter that was current when the
// listing started, even if the tab or section changes meanwhile. A nature applies only while a
// class is open.
void TFSowAffaire::runTabPages()
{
    const int state = m_mode;
    const int user = userId();
    const int classe = m_classe;
    const QVariant nature = m_classe >= 0 ? m_nature : QVariant();
    runPages([=](const std::optional<CasePlace> &after) { return CaseStore::tabPage(state, user, after, classe, nature); },
             CaseStore::tabQuery(state, classe, nature, user));
}

void TFSowAffaire::showRows()
{
    const QStringList titles = CaseStore::browserTitles();
    for (int i = 0; i < titles.size(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, titles[i]);
    applyColumns();
    // Selecting the first row gives the commands a current case at once.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
}

// Hides every column in m_hidden, then moves column ColNch: to visual position 1 in the archive
// layout, and back to visual position 14 otherwise. Example: entering the archive tab with ColNch
// at visual 14 moves it to 1; leaving moves it back.
void TFSowAffaire::applyColumns()
{
    QHeaderView *h = m_grid->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColumnHidden(c, m_hidden.contains(c));
    const int visualNch = h->visualIndex(ColNch);
    if (m_archiveLayout && visualNch != 1 && visualNch >= 0)
        h->moveSection(visualNch, 1);
    else if (!m_archiveLayout && visualNch != ColNch && visualNch >= 0)
        h->moveSection(visualNch, ColNch);
}

void TFSowAffaire::applyTabConfig()
{
    // Undo-archive first off, column 14 hidden and back in its place.
    m_hidden.insert(ColNch);
    m_archiveLayout = false;
    auto show = [this](std::initializer_list<int> cols) { for (int c : cols) m_hidden.remove(c); };
    auto hide = [this](std::initializer_list<int> cols) { for (int c : cols) m_hidden.insert(c); };
    // Each state then shows and hides its own columns. ColNature and ColFnum are hidden again
    // after the switch, whatever the state.
    switch (m_mode) {
    case 1: hide({ColDate, ColCause, ColVerdict, ColFnum, ColType2}); show({ColEnq}); break;
    case 2: show({ColDate, ColCause}); hide({ColVerdict, ColType2, ColEnq}); break;
    case 3: show({ColDate, ColVerdict}); hide({ColCause, ColType2, ColEnq}); break;
    case 4:
        show({ColDate, ColVerdict, ColNch});
        hide({ColCause, ColType2, ColEnq});
        m_archiveLayout = true;
        break;
    default: break;
    }
    m_hidden.insert(ColNature);
    m_hidden.insert(ColFnum);
    applyColumns();
    updateActions();
    resizeTabs();
}

// Enabling by state: appeal only in states 3 and 4 with a handler; verdict and postpone from state
// 2 upward with their handlers; archive only in 3; undo-archive only in 4. In state 1, edit takes
// the complete-information caption and depends on its handler. In the other states edit stays
// enabled, since editCase opens the editor itself.
void TFSowAffaire::updateActions()
{
    auto has = [this](Action a) { return static_cast<bool>(m_handlers.value(static_cast<int>(a))); };
    const int m = m_mode;
    const bool appeal = (m == 3 || m == 4) && has(Action::Appeal);
    const bool verdictDelay = m >= 2;
    m_btnAppeal->setEnabled(appeal);
    m_actAppeal->setEnabled(appeal);
    m_btnVerdict->setEnabled(verdictDelay && has(Action::Verdict));
    m_actVerdict->setEnabled(verdictDelay && has(Action::Verdict));
    m_btnDelay->setEnabled(verdictDelay && has(Action::Postpone));
    m_actDelay->setEnabled(verdictDelay && has(Action::Postpone));
    m_btnArchive->setEnabled(m == 3);
    m_actArchive->setEnabled(m == 3);
    m_btnUndoArchive->setEnabled(m == 4);
    const bool edit = m == 1 ? has(Action::CompleteInfo) : true;
    m_btnEdit->setText(m == 1 ? kCompleteCaption : kEditCaption);
    m_btnEdit->setEnabled(edit);
    m_actEdit->setEnabled(edit);
    m_btnDetails->setEnabled(has(Action::Details));
    m_actDetails->setEnabled(has(Action::Details));
    m_btnRemoveVerdict->setEnabled(has(Action::RemoveVerdict));
    m_btnPrint->setEnabled(has(Action::Print));
    m_actDocuments->setEnabled(has(Action::Documents));
    m_actPleading->setEnabled(has(Action::NewPleading));
    m_actWeb->setEnabled(has(Action::WebLookup));
}

// The four tabs share the grid's width, never under 40 pixels: a 1000-pixel grid gives 1000 / 4 -
// 10 = 240-pixel tabs.
void TFSowAffaire::resizeTabs()
{
    const int w = std::max(40, m_grid->width() / 4 - 10);
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(w));
}

void TFSowAffaire::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    resizeTabs();
}

// The order is: mode from the tab, status line, new paged listing, then columns and buttons for
// that mode.
void TFSowAffaire::tabChanged()
{
    m_mode = m_tabs->currentIndex() + 1;
    showBarStatus();
    runTabPages();
    applyTabConfig();
}

// Opens section classe: builds its nature radio list from the database, runs the section listing,
// and moves the tab to the resulting mode.
void TFSowAffaire::openSection(int classe)
{
    // One section open at a time.
    for (int i = 0; i < m_sectionHeaders.size(); ++i) {
        if (i == classe)
            continue;
        QSignalBlocker b(m_sectionHeaders[i]);
        m_sectionHeaders[i]->setChecked(false);
        setSectionOpen(m_sectionHeaders[i], false);
        m_sectionBodies[i]->hide();
    }
    // The previous section's nature frame is deleted later, after pending events, and replaced
    // below.
    if (m_frame) {
        m_frame->deleteLater();
        m_frame = nullptr;
    }
    {
        QSignalBlocker b(m_sectionHeaders[classe]);
        m_sectionHeaders[classe]->setChecked(true);
        setSectionOpen(m_sectionHeaders[classe], true);
    }
    // Opening a class clears any nature choice.
    m_nature = QVariant();
    m_classe = classe;

    QList<NamedKey> natures;
    int countWithout = 0;
    CaseStore store(m_data.db());
    try {
        natures = store.naturesAvailable(classe);
        if (m_arch == QLatin1String("-1"))
            countWithout = store.countWithoutCourtInfo(classe, userId());
    } catch (const DbError &e) {
        // On a database error the section still opens, with no natures and a zero count.
        showDbError(this, kTitle, e);
    }

    m_frame = new QGroupBox(QStringLiteral(" الأقسـام و الغـــرف "));
    m_frame->setObjectName(QStringLiteral("TFrameOption1"));
    auto *fl = new QVBoxLayout(m_frame);
    m_natureGroup = new QButtonGroup(m_frame);
    m_tab.clear();
    for (int i = 0; i < natures.size(); ++i) {
        auto *rb = new QRadioButton(natures[i].name);
        rb->setObjectName(QStringLiteral("Nature%1").arg(i));
        m_natureGroup->addButton(rb, i);
        fl->addWidget(rb);
        m_tab << natures[i].key;
    }
    fl->addStretch();
    connect(m_natureGroup, &QButtonGroup::idClicked, this, &TFSowAffaire::chooseNature);
    QWidget *body = m_sectionBodies[classe];
    body->layout()->addWidget(m_frame);
    // Fewer than three natures get 170 pixels; four natures get 35 * 4 + 100 = 240.
    body->setFixedHeight(natures.size() < 3 ? 170 : 35 * static_cast<int>(natures.size()) + 100);
    body->show();

    // The count of cases without court information is used only while m_arch is "-1": any such
    // case picks state 1, none picks state 2. In both branches m_arch then takes the mode as text,
    // so the shown code never returns it to "-1".
    if (m_arch == QLatin1String("-1")) {
        m_mode = countWithout == 0 ? 2 : 1;
        m_arch = QString::number(m_mode);
    } else {
        m_arch = QString::number(m_mode);
    }
    // The section listing is a single, unpaged query.
    run(CaseStore::sectionQuery(m_arch.toInt(), classe, userId()));
    {
        QSignalBlocker b(m_tabs);
        // Blocked so that tabChanged does not replace this section listing with a tab listing.
        m_tabs->setCurrentIndex(m_mode - 1);
    }
    applyTabConfig();
    showBarStatus();
}

void TFSowAffaire::closeSection()
{
    // Guards against closing when no section, or an out-of-range one, is recorded as open.
    if (m_classe >= 0 && m_classe < m_sectionBodies.size()) {
        QSignalBlocker b(m_sectionHeaders[m_classe]);
        m_sectionHeaders[m_classe]->setChecked(false);
        setSectionOpen(m_sectionHeaders[m_classe], false);
        m_sectionBodies[m_classe]->hide();
    }
    if (m_frame) {
        m_frame->deleteLater();
        m_frame = nullptr;
    }
    m_classe = -1;
    m_nature = QVariant();
    m_tab.clear();
    // Returns to the paged tab listing across all classes.
    tabChanged();
}

void TFSowAffaire::chooseNature(int index)
{
    // Ignored when no class is open or when the index falls outside the natures loaded for it.
    if (m_classe < 0 || index < 0 || index >= m_tab.size())
        return;
    m_nature = m_tab[index];
    // Checks the radio button when the call comes from code rather than a click.
    if (m_natureGroup && m_natureGroup->button(index))
        m_natureGroup->button(index)->setChecked(true);
    // A failure here keeps the list as it was.
    run(CaseStore::natureQuery(m_mode, m_classe, m_nature, userId()), false);
    showBarStatus();
}

void TFSowAffaire::quickSearch(const QString &text)
{
    if (text.isEmpty())
        return;   // the last result stays on screen
    BoundQuery condition, whole;
    const int user = userId();
    // Both queries are built first. If either fails, dbCall returns false and the grid keeps its
    // current listing.
    if (!dbCall(this, kTitle, [&] {
            condition = CaseSearch::condition(m_data.db(), text, QString::number(user));
            whole = CaseStore::quickSearchQuery(m_data.db(), text, user);
        }))
        return;
    // Pages come from the search condition, while sorting on a title uses the whole query.
    runPages([condition](const std::optional<CasePlace> &after) { return CaseStore::searchPage(condition, after); }, whole);
}

void TFSowAffaire::showQuery(const BoundQuery &query) { run(query); }

// Repeats whatever produced the grid: the tab listing when no statement is remembered, otherwise
// the paged or the plain query.
void TFSowAffaire::refresh()
{
    if (m_query.statement.isEmpty())
        tabChanged();
    else if (m_pages)
        runPages(m_pages, m_query);
    else
        run(m_query);
}

// Falls back to the generic texts when no class or nature is chosen or the lookup fails. The state
// name comes from kStateNames at m_mode - 1, and is empty when that index is out of range.
void TFSowAffaire::showBarStatus()
{
    QString cls = QStringLiteral("جميع الجهات القضائية");
    QString nat = QStringLiteral("جميع الاقسام والغرف");
    try {
        if (m_classe >= 0)
            cls = sql::scalar(m_data.db(), QStringLiteral("SELECT GET_CLASSE_NOM(?)"), {m_classe}).toString();
        if (m_nature.isValid() && !m_nature.isNull())
            nat = sql::scalar(m_data.db(), QStringLiteral("SELECT Get_Nature_Nom(?)"), {m_nature}).toString();
    } catch (const DbError &) {
        // the status line keeps its generic texts
    }
    m_statusClass->setText(QStringLiteral("الجهة القضائية  :  ") + cls);
    m_statusNature->setText(QStringLiteral("القسم او الغرفة  :") + nat);
    m_statusState->setText(QStringLiteral("حالة القضايا  :") + kStateNames.value(m_mode - 1));
}

// Sorts by passing the field for the clicked column and the remembered statement to
// ClickTitleGrid, then runs the result as a single unpaged query. Columns past the field list, or
// an empty statement, do nothing.
void TFSowAffaire::titleClicked(int column)
{
    const QStringList fields = CaseStore::browserFields();
    if (column < 0 || column >= fields.size() || m_query.statement.isEmpty())
        return;
    BoundQuery q = m_query;
    q.statement = m_grids.ClickTitleGrid(fields[column], q.statement);
    run(q);
}

// Print gets -1 because it works on the list, not on one case. Every other action needs a current
// row, and the grid is refreshed once the handler returns.
void TFSowAffaire::runAction(Action action)
{
    const auto handler = m_handlers.value(static_cast<int>(action));
    if (!handler)
        return;
    if (action == Action::Print) {
        handler(-1);
        return;
    }
    const auto id = currentCase();
    if (!id)
        return;
    handler(*id);
    refresh();
}

// In state 1, editing means completing the case's information through its handler. Otherwise the
// editor opens, and the grid refreshes when the editor saves; a null editor means nothing was
// opened.
void TFSowAffaire::editCase()
{
    if (m_mode == 1) {
        runAction(Action::CompleteInfo);
        return;
    }
    const auto id = currentCase();
    if (!id)
        return;
    if (auto *editor = TF_ADD_AFFAIRE::openEdit(m_data, *id, this))
        connect(editor, &TF_ADD_AFFAIRE::saved, this, &TFSowAffaire::refresh);
}

// The grid is refreshed even when the deletion is declined or fails.
void TFSowAffaire::deleteCase()
{
    const auto id = currentCase();
    if (!id)
        return;
    if (prompter().confirm(this, kTitle, QStringLiteral("هل تريد حذف هذه القضية ؟"))) {
        try {
            CaseStore(m_data.db()).softDelete(*id);
        } catch (const DbError &e) {
            showDbError(this, kTitle, e);
        }
    }
    refresh();
}

void TFSowAffaire::archiveCase()
{
    const auto id = currentCase();
    if (!id)
        return;
    // The tab is reloaded only when archive reports success.
    if (CaseCommands::archive(m_data, *id, this))
        tabChanged();
}

void TFSowAffaire::undoArchive()
{
    const auto id = currentCase();
    // Only acts in the archive state, with a case selected and after confirmation.
    if (!id || m_mode != 4)
        return;
    if (!prompter().confirm(this, kTitle, QStringLiteral("هل تريد اخراج هذه القضية من الارشيف ؟")))
        return;
    try {
        CaseStore(m_data.db()).undoArchive(*id);
    } catch (const DbError &e) {
        showDbError(this, kTitle, e);
        return;
    }
    tabChanged();
}

void TFSowAffaire::openFolder()
{
    const auto id = currentCase();
    if (!id)
        return;
    try {
        // Opens the case's folder path from TFData with the desktop's default handler for local
        // files.
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_data.Get_lien_Affaire(QString::number(*id))));
    } catch (const DbError &e) {
        showDbError(this, kTitle, e);
    }
}

void TFSowAffaire::openFilter()
{
    auto *f = TFilter::open(m_data, this);
    connect(f, &TFilter::searched, this, &TFSowAffaire::showQuery);
}

void TFSowAffaire::closeEvent(QCloseEvent *event)
{
    m_model->clear();
    emit closed();
    QWidget::closeEvent(event);
}

bool TFSowAffaire::eventFilter(QObject *watched, QEvent *event)
{
    // A mouse release on the status frame or any of its labels recomputes the three texts; the
    // event is still passed on.
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == m_statusClass || watched == m_statusNature || watched == m_statusState
            || watched->objectName() == QLatin1String("StatusBar")))
        showBarStatus();
    return QWidget::eventFilter(watched, event);
}

} // namespace maktab
