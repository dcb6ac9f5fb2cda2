/*
 * Builds the settings window as tabbed pages: office heading, accounts, backup and restore,
 * sections and chambers, templates, then panels for the office network, holidays and the web
 * server. Pages load lazily: showPage() runs the matching load when a tab becomes current. Account
 * changes go through mayAdministerAccounts() and TADD_USER::edit with AccountStore, and section
 * flags through SettingsStore. A successful restore or a network-panel request emits
 * restartRequested, closes the dialog and calls app_restart::request().
 */
#include "admin/TFSetting.h"

#include "core/DataChanges.h"
#include "documents/DocumentUi.h"
#include "documents/TemplateOps.h"
#include "documents/TemplateStore.h"

#include "admin/AccountStore.h"
#include "admin/AdminTexts.h"
#include "admin/AppRestart.h"
#include "admin/BackupRestoreFlow.h"
#include "admin/BackupSchedulePanel.h"
#include "admin/OfficeNetworkPanel.h"
#include "admin/SettingsStore.h"
#include "admin/TADD_USER.h"
#include "admin/WebServerPage.h"
#include "agenda/THolidaysPage.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextOption>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace maktab {

namespace {

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// This is the shared setup of the two grids: whole-row single selection, no in-place editing and
// no row numbers. The sections grid later switches to item selection, because its flag is chosen
// by column.
QTableView *readOnlyGrid(const char *name, QWidget *parent)
{
    auto *v = new QTableView(parent);
    v->setObjectName(QLatin1String(name));
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

// Switches the flag under the current cell of the sections grid (a class
// column N1..N7); false when the cell is no class cell or nothing changed.
bool switchNatureAvailability(TFData &data, QTableView *grid, QSqlQueryModel *model, QWidget *parent)
{
    // The current cell, not the selection, decides which section and which class are switched.
    const QModelIndex cell = grid->currentIndex();
    if (!cell.isValid())
        return false;
    const QSqlRecord row = model->record(cell.row());
    const QString column = row.fieldName(cell.column());
    // Only the computed columns of naturesQuery qualify: two characters, N followed by a digit,
    // such as N3. Na_3, Na_id and Na_Nom fail the length test.
    if (column.size() != 2 || !column.startsWith(QLatin1Char('N')) || !column.at(1).isDigit()) {
        prompter().information(parent, parent->windowTitle(),
                               QStringLiteral("اختر خانة القسم تحت الجهة القضائية التي تريد تغيير توفره فيها"));
        return false;
    }
    // Column N3 gives classPos 2. The current value is read from the raw column Na_3 of the same
    // row, and its opposite is written.
    const int classPos = column.at(1).digitValue() - 1;
    const bool available = row.value(QStringLiteral("Na_%1").arg(classPos + 1)).toInt() != 0;
    const int naId = row.value(QStringLiteral("Na_id")).toInt();
    // Returns true when the update ran without an error; dbCall shows any failure itself.
    return dbCall(parent, parent->windowTitle(),
                  [&] { SettingsStore(data.db()).setNatureAvailable(naId, classPos, !available); });
}

} // namespace

TFSetting::TFSetting(TFData &data, QWidget *parent)
    : QDialog(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("FSetting"));
    setWindowTitle(QStringLiteral("اعدادات البرنامح"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    resize(760, 480);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("sPageControl1"));

    // Page 1: office heading.
    auto *p1 = new QWidget;
    p1->setObjectName(QStringLiteral("sTabSheet1"));
    auto *box = new QGroupBox(QStringLiteral("رأس صفحة الطباعة"), p1);
    box->setObjectName(QStringLiteral("sGroupBox1"));
    m_heading = new QPlainTextEdit(box);
    m_heading->setObjectName(QStringLiteral("DBMemo1"));
    m_heading->setAccessibleName(box->title());
    // An Arabic heading reads from the right even when a line starts with digits or Latin letters.
    QTextOption headingOption = m_heading->document()->defaultTextOption();
    headingOption.setTextDirection(Qt::RightToLeft);
    headingOption.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    m_heading->document()->setDefaultTextOption(headingOption);
    m_confirmHeading = button(QStringLiteral("تاكيد المعلومات"), "sButton1", box);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_heading);
    boxLayout->addWidget(m_confirmHeading, 0, Qt::AlignLeft);
    (new QVBoxLayout(p1))->addWidget(box);
    // While loadHeading() fills the text, m_loadingHeading is set. The confirm button therefore
    // appears only for the user's own typing.
    connect(m_heading, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loadingHeading)
            m_confirmHeading->show();
    });
    connect(m_confirmHeading, &QPushButton::clicked, this, &TFSetting::confirmHeading);

    // Page 2: accounts.
    auto *p2 = new QWidget;
    p2->setObjectName(QStringLiteral("sTabSheet2"));
    m_users = readOnlyGrid("DBGrid1", p2);
    m_usersModel = new QSqlQueryModel(this);
    m_users->setModel(m_usersModel);
    m_users->setAccessibleName(QStringLiteral("قائمة مستخدمي البرنامج"));
    auto *addUserBtn = button(QStringLiteral("اضافة مستخدم"), "sButton2", p2);
    auto *editUserBtn = button(QStringLiteral("تعديل المستخدم"), "sButton3", p2);
    auto *deleteUserBtn = button(QStringLiteral("حذف المستخدم"), "sButton4", p2);
    connect(addUserBtn, &QPushButton::clicked, this, &TFSetting::addUser);
    connect(editUserBtn, &QPushButton::clicked, this, &TFSetting::editUser);
    connect(deleteUserBtn, &QPushButton::clicked, this, &TFSetting::deleteUser);
    auto *userButtons = new QVBoxLayout;
    userButtons->addWidget(addUserBtn);
    userButtons->addWidget(editUserBtn);
    userButtons->addWidget(deleteUserBtn);
    userButtons->addStretch();
    auto *p2Layout = new QHBoxLayout(p2);
    p2Layout->addWidget(m_users, 1);
    p2Layout->addLayout(userButtons);

    // Page 3: backup and restore.
    auto *p3 = new QWidget;
    p3->setObjectName(QStringLiteral("sTabSheet3"));
    auto *text = new QLabel(QStringLiteral("هذه العملية تمكنك من حفظ نسخة من جميع المعلومات \nالمحفوضة في البرنامج حيث يمكنك \n"
                                           "حفظها في Flash Disck او اي مكان اخر\nواستعادتها من جديد في حال تعطل هذا الجهاز\n"
                                           "او في حال مزامنة معلومات البرنامج مع برنامج اخر \nمثبت على حاسوبك الشخصي\n\n"
                                           "ملاحضة : لا يمكن للمستخدمين المتصلين عبر الشبكة \nاستعمال حفظ نسخة احتياطية"),
                            p3);
    text->setObjectName(QStringLiteral("sLabel5"));
    auto *backupBtn = button(QStringLiteral("حفظ"), "sButton5", p3);
    auto *restoreBtn = button(QStringLiteral("استعادة"), "sButton6", p3);
    backupBtn->setAccessibleName(QStringLiteral("حفظ نسخة احتياطية"));
    restoreBtn->setAccessibleName(QStringLiteral("استعادة نسخة احتياطية"));
    connect(backupBtn, &QPushButton::clicked, this, &TFSetting::backup);
    connect(restoreBtn, &QPushButton::clicked, this, &TFSetting::restore);
    auto *p3Buttons = new QHBoxLayout;
    p3Buttons->addWidget(backupBtn);
    p3Buttons->addWidget(restoreBtn);
    p3Buttons->addStretch();
    auto *p3Layout = new QVBoxLayout(p3);
    p3Layout->addWidget(text);
    p3Layout->addLayout(p3Buttons);
    p3Layout->addWidget(new BackupSchedulePanel(m_data, p3));
    p3Layout->addStretch();

    // Page 4: sections and chambers; a class cell switches the section's
    // availability at that class of courts.
    auto *p4 = new QWidget;
    p4->setObjectName(QStringLiteral("sTabSheet4"));
    m_natures = readOnlyGrid("DBGrid2", p4);
    // This overrides readOnlyGrid's row selection, so a single class cell can be current.
    m_natures->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_naturesModel = new QSqlQueryModel(this);
    m_natures->setModel(m_naturesModel);
    m_natures->setAccessibleName(QStringLiteral("الأقسام والغرف"));
    auto *availability = button(QStringLiteral("متوفرة / غير متوفرة"), "BtnNatureAvailable", p4);
    availability->setToolTip(QStringLiteral("اختر خانة القسم تحت الجهة القضائية ثم انقر هنا (او انقر عليها مرتين)"));
    // The cell is copied before the reload because setQuery resets the model and loses the current
    // index. Afterwards the same row and column numbers are made current again.
    auto switchAvailability = [this] {
        const QModelIndex cell = m_natures->currentIndex();
        if (!switchNatureAvailability(m_data, m_natures, m_naturesModel, this))
            return;
        loadNatures();
        m_natures->setCurrentIndex(m_naturesModel->index(cell.row(), cell.column()));
    };
    connect(availability, &QPushButton::clicked, this, switchAvailability);
    // A double-click makes the clicked cell current first, so the lambda sees that cell.
    connect(m_natures, &QTableView::doubleClicked, this, switchAvailability);
    auto *p4Layout = new QVBoxLayout(p4);
    p4Layout->addWidget(m_natures);
    p4Layout->addWidget(availability, 0, Qt::AlignLeading);

    // Page 5: templates.
    auto *p5 = new QWidget;
    p5->setObjectName(QStringLiteral("sTabSheet5"));
    m_templates = new QTreeWidget(p5);
    m_templates->setObjectName(QStringLiteral("ListView1"));
    m_templates->setHeaderLabels({QStringLiteral("النموذج"), QStringLiteral("الملف"), QStringLiteral("الرقم")});
    m_templates->setRootIsDecorated(false);
    m_templates->setAccessibleName(QStringLiteral("النماذج"));
    auto *addTpl = button(QStringLiteral("اضافة نموذج"), "sButton7", p5);
    auto *editTpl = button(QStringLiteral("تعديل"), "sButton8", p5);
    auto *deleteTpl = button(QStringLiteral("حذف "), "sButton9", p5);
    // The key stays with the row, out of sight.
    m_templates->setColumnHidden(2, true);
    // Nothing is reloaded here; the list is refreshed by the callback given to DataChanges::follow
    // below.
    connect(addTpl, &QPushButton::clicked, this, [this] { TemplateOps::add(this, m_data.db(), QStringLiteral("doc")); });
    connect(editTpl, &QPushButton::clicked, this, [this] { onSelectedTemplate(&TemplateOps::edit); });
    connect(m_templates, &QTreeWidget::itemDoubleClicked, this, [this] { onSelectedTemplate(&TemplateOps::edit); });
    connect(deleteTpl, &QPushButton::clicked, this, [this] { onSelectedTemplate(&TemplateOps::remove); });
    DataChanges::follow(m_templates, [this] { loadTemplates(); });
    auto *tplButtons = new QVBoxLayout;
    tplButtons->addWidget(addTpl);
    tplButtons->addWidget(editTpl);
    tplButtons->addWidget(deleteTpl);
    tplButtons->addStretch();
    auto *p5Layout = new QHBoxLayout(p5);
    p5Layout->addWidget(m_templates, 1);
    p5Layout->addLayout(tplButtons);

    // The backup page gets no pointer because showPage() has nothing to load for it.
    m_pageHeading = p1;
    m_pageUsers = p2;
    m_pageNatures = p4;
    m_pageTemplates = p5;
    m_pages->addTab(p1, QStringLiteral("معلومات المكتب"));
    m_pages->addTab(p2, QStringLiteral("مستخدمي البرنامج"));
    m_pages->addTab(p3, QStringLiteral("حفظ واستعادة النسخة الاحتياطية"));
    m_pages->addTab(p4, QStringLiteral("الاقسام والغرف"));
    m_pages->addTab(p5, QStringLiteral("نماذج "));
    // The network panel has no load in showPage(). Its restart request goes straight to
    // restartApplication().
    auto *network = new OfficeNetworkPanel(m_data, QString(), this);
    connect(network, &OfficeNetworkPanel::restartRequested, this, &TFSetting::restartApplication);
    m_pages->addTab(network, QStringLiteral("شبكة المكتب"));
    // The page is created without a parent. addTab reparents it into the tab widget, which then
    // owns it.
    m_holidays = new THolidaysPage(m_data);
    m_pages->addTab(m_holidays, QStringLiteral("التقويم والعطل"));
    m_pages->addTab(new WebServerPage(m_data, this), QStringLiteral("سرفر الويب"));
    (new QVBoxLayout(this))->addWidget(m_pages);

    // The first tab was already current before the connect below, so currentChanged will not
    // announce it. The call here makes the heading load on opening.
    m_pages->setCurrentIndex(0);
    showPage(0);
    connect(m_pages, &QTabWidget::currentChanged, this, &TFSetting::showPage);
}

void TFSetting::showPage(int index)
{
    // By the page itself: pages are inserted over time and their positions move.
    QWidget *page = m_pages->widget(index);
    // A DbError from any load is shown, and the page keeps whatever it displayed before.
    try {
        if (page == m_pageHeading)
            loadHeading();
        else if (page == m_pageUsers)
            loadUsers();
        else if (page == m_pageNatures)
            loadNatures();
        else if (page == m_pageTemplates)
            loadTemplates();
        else if (page == m_holidays)
            m_holidays->load();
    } catch (const DbError &e) {
        showDbError(this, windowTitle(), e);
    }
}

void TFSetting::loadHeading()
{
    // A heading typed but not confirmed stays as typed when the page shows again.
    if (m_confirmHeading->isVisibleTo(this) && m_heading->document()->isModified())
        return;
    // The flag keeps the textChanged handler from showing the confirm button for this programmatic
    // fill.
    m_loadingHeading = true;
    m_heading->setPlainText(SettingsStore(m_data.db()).bureauHeading());
    // The modified flag is cleared so that isModified() afterwards reflects the user's typing
    // only.
    m_heading->document()->setModified(false);
    m_loadingHeading = false;
    m_confirmHeading->hide();
}

void TFSetting::confirmHeading()
{
    try {
        // The whole text, line breaks included, becomes the heading. On a DbError the button stays
        // visible and the document stays modified, so the next showing keeps what was typed.
        SettingsStore(m_data.db()).setBureauHeading(m_heading->toPlainText());
    } catch (const DbError &e) {
        showDbError(this, windowTitle(), e);
        return;
    }
    m_heading->document()->setModified(false);
    m_confirmHeading->hide();
    // Emitted only after the save succeeded.
    emit headingSaved();
}

void TFSetting::loadUsers()
{
    // The chosen account stays chosen across a reload.
    const int keep = currentUserId();
    // Column 0 holds Us_id. It is hidden but still read to find accounts; column 1 gets the list's
    // caption.
    m_usersModel->setQuery(SettingsStore(m_data.db()).usersQuery());
    m_usersModel->setHeaderData(1, Qt::Horizontal, QStringLiteral("قائمة مستخدمي البرنامج"));
    m_users->setColumnHidden(0, true);
    // When no row carries the kept id, row 0 becomes current.
    int row = 0;
    for (int r = 0; r < m_usersModel->rowCount(); ++r)
        if (m_usersModel->index(r, 0).data().toInt() == keep)
            row = r;
    // An empty list leaves no current index. currentUserId() then returns 0, which editUser and
    // deleteUser refuse.
    if (m_usersModel->rowCount() > 0)
        m_users->setCurrentIndex(m_usersModel->index(row, 1));
}

void TFSetting::loadNatures()
{
    m_naturesModel->setQuery(SettingsStore(m_data.db()).naturesQuery());
    // Field names decide each column: Na_Nom gets the caption, N1 to N7 get the court class names,
    // and every other column, the raw flags and Na_id included, is hidden.
    const QSqlRecord rec = m_naturesModel->record();
    QStringList classes;
    // A failing class lookup is swallowed, and defaultClassNames() supplies the headings instead.
    try {
        classes = m_data.LoadClassesAsStringList();
    } catch (const std::exception &) {
    }
    if (classes.isEmpty())
        classes = TFData::defaultClassNames();
    for (int c = 0; c < rec.count(); ++c) {
        const QString name = rec.fieldName(c);
        if (name == QLatin1String("Na_Nom")) {
            m_naturesModel->setHeaderData(c, Qt::Horizontal, QStringLiteral("الأقسام والغرف"));
        } else if (name.size() == 2 && name.startsWith(QLatin1Char('N')) && name.at(1).isDigit()) {
            const int k = name.at(1).digitValue() - 1;
            // Column N3 takes classes[2]. If the class list is shorter than that, the column keeps
            // the name N3.
            m_naturesModel->setHeaderData(c, Qt::Horizontal, k < classes.size() ? classes.at(k) : name);
        } else {
            m_natures->setColumnHidden(c, true);
        }
    }
    // Columns are sized to their content instead of stretching the last one.
    m_natures->horizontalHeader()->setStretchLastSection(false);
    m_natures->resizeColumnsToContents();
}

void TFSetting::loadTemplates()
{
    QList<TemplateRow> rows;
    // storeCall reports a failure itself, and the previous list is then left untouched.
    if (!docui::storeCall(this, TemplateOps::title(), [&] { rows = TemplateStore(m_data.db()).list(0); }))
        return;
    m_templates->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const TemplateRow &r : rows) {
        auto *item = new QTreeWidgetItem(m_templates);
        item->setIcon(0, icon);
        item->setText(0, r.name);
        item->setText(1, r.path);
        // The row's key is stored under column 0's UserRole, and onSelectedTemplate reads it back
        // from there.
        item->setData(0, Qt::UserRole, r.id);
    }
}

// Runs one TemplateOps action on the current item's key. With no current item, it asks the user to
// pick one instead.
void TFSetting::onSelectedTemplate(bool (*op)(QWidget *, const QSqlDatabase &, qint64))
{
    const QTreeWidgetItem *item = m_templates->currentItem();
    if (!item) {
        prompter().information(this, TemplateOps::title(), QStringLiteral("اختر نموذجا من القائمة أولا"));
        return;
    }
    op(this, m_data.db(), item->data(0, Qt::UserRole).toLongLong());
}

int TFSetting::currentUserRow() const
{
    // A selected row wins over the current index; with neither, the result is -1.
    const QModelIndexList rows = m_users->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        return rows.first().row();
    const QModelIndex i = m_users->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int TFSetting::currentUserId() const
{
    const int row = currentUserRow();
    // 0 stands for no account chosen, and editUser and deleteUser stop on it.
    return row >= 0 ? m_usersModel->index(row, 0).data().toInt() : 0;
}

QString TFSetting::currentUserName() const
{
    const int row = currentUserRow();
    return row >= 0 ? m_usersModel->index(row, 1).data().toString() : QString();
}

bool TFSetting::mayAdministerAccounts()
{
    int cls = 1;
    try {
        cls = m_data.GetUserClasse();
    } catch (const DbError &e) {
        showDbError(this, windowTitle(), e);
        return false;
    }
    // Class 1 is refused with the assistant message, and every other class may manage accounts. A
    // failed class lookup also refuses.
    if (cls == 1) {
        prompter().warning(this, windowTitle(), admin_texts::assistantRefusal());
        return false;
    }
    return true;
}

void TFSetting::addUser()
{
    if (!mayAdministerAccounts())
        return;
    AccountRecord account;
    // edit() saves through AccountStore::add before the dialog closes. The list is reloaded only
    // after acceptance, inside dbCall so that a reload failure is shown.
    if (TADD_USER::edit(m_data.db(), account, [this](const AccountRecord &a) { AccountStore(m_data.db()).add(a); }, this))
        dbCall(this, windowTitle(), [this] { loadUsers(); });
}

void TFSetting::editUser()
{
    if (!mayAdministerAccounts())
        return;
    const int id = currentUserId();
    if (id == 0) {
        prompter().warning(this, windowTitle(), QStringLiteral("اختر المستخدم من القائمة اولا"));
        return;
    }
    try {
        AccountStore store(m_data.db());
        // The save callback captures store by reference. The store lives until the try block ends,
        // which is after edit() returns.
        AccountRecord account = store.get(id);
        if (!TADD_USER::edit(m_data.db(), account, [&store](const AccountRecord &a) { store.update(a); }, this))
            return;
        // Reached only on acceptance, which means update() succeeded.
        loadUsers();
    } catch (const DbError &e) {
        showDbError(this, windowTitle(), e);
    }
}

void TFSetting::deleteUser()
{
    if (!mayAdministerAccounts())
        return;
    const int id = currentUserId();
    if (id == 0) {
        prompter().warning(this, windowTitle(), QStringLiteral("اختر المستخدم من القائمة اولا"));
        return;
    }
    // The logged-in account must stay: every later question about the user reads it.
    if (QString::number(id) == m_data.GetUserID()) {
        prompter().warning(this, windowTitle(), QStringLiteral("لا يمكن حذف المستخدم الذي سجل به الدخول حاليا"));
        return;
    }
    // The name in the question comes from the same row as id.
    if (!prompter().confirm(this, windowTitle(),
                            QStringLiteral("هل تريد حذف المستخدم \"%1\" نهائيا ؟").arg(currentUserName())))
        return;
    try {
        AccountStore(m_data.db()).remove(id);
        // Selection and current index are dropped first, so loadUsers() finds no id to keep and
        // lands on row 0.
        m_users->clearSelection();
        m_users->setCurrentIndex({});
        loadUsers();
    } catch (const DbError &e) {
        showDbError(this, windowTitle(), e);
    }
}

void TFSetting::backup()
{
    // Nothing in this window is reloaded after a backup.
    BackupRestoreFlow(m_data, this).backup();
}

void TFSetting::restore()
{
    // A restore that returns false leaves the window as it is. A completed restore restarts the
    // program.
    if (!BackupRestoreFlow(m_data, this).restore())
        return;
    restartApplication();
}

void TFSetting::restartApplication()
{
    // The signal goes out while the dialog is still open. accept() then closes it, and only after
    // that is app_restart::request() called.
    emit restartRequested();
    accept();
    app_restart::request();
}

} // namespace maktab
