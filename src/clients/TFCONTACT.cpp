/*
 * Shows the office's contacts in one window, one tab per kind, with a table filled from
 * ContactStore::list for the current tab and the search text. m_rows holds the rows last loaded,
 * in the same order as the model's rows, so a grid row number indexes straight into it to find a
 * contact's id. Add and edit hand a record to an editor from ContactEditors, together with a save
 * callback that writes through m_store. After a successful save the list is loaded again with the
 * saved id selected. Deleting is allowed only on the clients tab and goes through
 * ContactStore::deleteClient.
 */
#include "clients/TFCONTACT.h"

#include "core/DbError.h"
#include "core/TFData.h"
#include "documents/PrintedLists.h"
#include "ui/ArabicUi.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace maktab {

namespace {
const QString kCaption = QStringLiteral("جهات اتصال المكتب");
// Index of the birth-date column among the six headers below; it is hidden on the courts tab.
constexpr int kBirthColumn = 3;
} // namespace

QStringList TFCONTACT::tabCaptions()
{
    return {QStringLiteral("الموكلون"),          QStringLiteral("المحامون"),          QStringLiteral("جهات عامة"),
            QStringLiteral("المفوضين القضائيين"), QStringLiteral("الخبراء القضائيين"), QStringLiteral("الوكالات العقارية"),
            QStringLiteral("جهات قضائية")};
}

TFCONTACT::TFCONTACT(TFData &data, ContactEditors editors, QWidget *parent)
    : QDialog(parent)
    , m_data(data)
    , m_store(data.db())
    , m_editors(std::move(editors))
{
    setObjectName(QStringLiteral("TFCONTACT"));
    setWindowTitle(kCaption);
    setLayoutDirection(Qt::RightToLeft);
    resize(1000, 600);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabControl"));
    for (const QString &caption : tabCaptions())
        m_tabs->addTab(caption);

    auto *addButton = new QPushButton(QStringLiteral("اضافة "), this);
    addButton->setObjectName(QStringLiteral("btnAdd"));
    auto *editButton = new QPushButton(QStringLiteral("تعديل "), this);
    editButton->setObjectName(QStringLiteral("btnEdit"));
    auto *deleteButton = new QPushButton(QStringLiteral("حـــذف "), this);
    deleteButton->setObjectName(QStringLiteral("btnDelete"));
    auto *printButton = new QPushButton(QStringLiteral("طباعة القائمة"), this);
    printButton->setObjectName(QStringLiteral("btnPrint"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setPlaceholderText(QStringLiteral("بحث عن جهة اتصال"));
    m_search->setAccessibleName(QStringLiteral("بحث عن جهة اتصال"));
    m_search->setClearButtonEnabled(true);

    // Six columns, one for each field that load copies from a ContactRow, in the same order as the
    // header labels.
    m_model = new QStandardItemModel(0, 6, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("الاسم واللقب"), QStringLiteral("رقم الهاتــف 1"),
                                        QStringLiteral("رقم الهاتف 2"), QStringLiteral("تاريخ الميلاد"),
                                        QStringLiteral("البريد الالكتروني"), QStringLiteral("العنــوان")});
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("gridContacts"));
    m_grid->setAccessibleName(kCaption);
    m_grid->setModel(m_model);
    // The two phone columns and the e-mail column stay left-to-right inside the right-to-left
    // window.
    for (int column : {1, 2, 4})
        arabic::keepLeftToRight(m_grid, column);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *bar = new QHBoxLayout;
    bar->addWidget(addButton);
    bar->addWidget(editButton);
    bar->addWidget(deleteButton);
    bar->addWidget(printButton);
    bar->addStretch();
    bar->addWidget(m_search, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);

    connect(m_tabs, &QTabBar::currentChanged, this, &TFCONTACT::tabChanged);
    // Every keystroke reloads the current tab, filtered by the new text.
    connect(m_search, &QLineEdit::textChanged, this, [this] { load(); });
    connect(addButton, &QPushButton::clicked, this, &TFCONTACT::add);
    connect(editButton, &QPushButton::clicked, this, &TFCONTACT::edit);
    connect(deleteButton, &QPushButton::clicked, this, &TFCONTACT::remove);
    connect(printButton, &QPushButton::clicked, this, &TFCONTACT::print);
    connect(m_grid, &QTableView::doubleClicked, this, &TFCONTACT::edit);

    // The tabs were added before currentChanged was connected, so the first list is loaded by
    // calling tabChanged directly.
    m_tabs->setCurrentIndex(0);
    tabChanged();
}

void TFCONTACT::showModal(TFData &data, const ContactEditors &editors, QWidget *parent)
{
    // The window lives on the stack for the modal run, so it is destroyed when exec returns.
    TFCONTACT window(data, editors, parent);
    prompter().exec(&window);
}

int TFCONTACT::currentTab() const { return m_tabs->currentIndex(); }

void TFCONTACT::setCurrentTab(int tab) { m_tabs->setCurrentIndex(tab); }

qint64 TFCONTACT::currentId() const
{
    const int row = m_grid->currentIndex().row();
    // 0 means no contact: either no row is current or the row lies beyond m_rows; edit and remove
    // stop on it.
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : 0;
}

void TFCONTACT::dbError(const DbError &e) { showDbError(this, kCaption, e); }

void TFCONTACT::tabChanged()
{
    // A new tab starts from its whole list.
    {
        // Blocking signals keeps the clear from firing textChanged, so load runs once, below,
        // instead of twice.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    // Courts have no birth date, so the column is hidden only on the courts tab and is shown again
    // on the others.
    m_grid->setColumnHidden(kBirthColumn, currentTab() == ContactStore::kCourtsTab);
    load();
}

void TFCONTACT::load(qint64 selectId)
{
    QList<ContactRow> rows;
    try {
        rows = m_store.list(currentTab(), m_search->text());
    } catch (const DbError &e) {
        dbError(e);
        return;
    }
    m_rows = rows;
    // The model is rebuilt from scratch, so row i of the model is m_rows[i], which currentId
    // relies on.
    m_model->removeRows(0, m_model->rowCount());
    int select = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        const ContactRow &r = m_rows[i];
        QList<QStandardItem *> items;
        for (const QString &text : {r.name, r.tell, r.tell2, r.birthDate, r.email, r.address}) {
            auto *item = new QStandardItem(text);
            item->setEditable(false);
            items.append(item);
        }
        m_model->appendRow(items);
        // A selectId of 0 selects nothing. Example: load(17) after adding contact 17 makes that
        // contact's row current.
        if (selectId != 0 && r.id == selectId)
            select = i;
    }
    m_grid->resizeColumnsToContents();
    if (select >= 0)
        m_grid->setCurrentIndex(m_model->index(select, 0));
}

void TFCONTACT::add()
{
    const int tab = currentTab();
    try {
        // Courts use their own record type and editor; every other tab edits a ContactRecord whose
        // type is the tab index.
        if (tab == ContactStore::kCourtsTab) {
            // Without an installed editor the button does nothing.
            if (!m_editors.court)
                return;
            ContactCourt record;
            // Filled by the save callback, which runs inside the editor; it stays 0 if the editor
            // is cancelled before any save.
            qint64 added = 0;
            if (!m_editors.court(record, [&](ContactCourt &r) { added = m_store.addCourt(r); }, this))
                return;
            load(added);
        } else {
            if (!m_editors.person)
                return;
            ContactRecord record;
            record.type = tab;
            qint64 added = 0;
            // The type is forced again at save time, so the stored kind is always the current tab,
            // whatever the editor left in the record.
            auto save = [&](ContactRecord &r) {
                r.type = tab;
                // Additional clients belong only to clients (tab 0). The editor hides that field
                // on other tabs, and any value is dropped here before the insert.
                if (tab != 0)
                    r.additional.clear();
                added = m_store.addPerson(r);
            };
            // False means cancelled: nothing was saved, so there is no reload.
            if (!m_editors.person(record, tab == 0, save, this))
                return;
            load(added);
        }
    } catch (const DbError &e) {
        dbError(e);
    }
}

void TFCONTACT::edit()
{
    const qint64 id = currentId();
    if (id == 0)
        return;
    const int tab = currentTab();
    try {
        if (tab == ContactStore::kCourtsTab) {
            if (!m_editors.court)
                return;
            ContactCourt record = m_store.court(id);
            // The id is put back before the update, so the editor cannot redirect the update to
            // another row; for persons the type is pinned the same way.
            auto save = [&](ContactCourt &r) {
                r.id = id;
                m_store.updateCourt(r);
            };
            if (!m_editors.court(record, save, this))
                return;
        } else {
            if (!m_editors.person)
                return;
            ContactRecord record = m_store.person(id);
            record.type = tab;
            auto save = [&](ContactRecord &r) {
                r.id = id;
                r.type = tab;
                m_store.updatePerson(r);
            };
            if (!m_editors.person(record, tab == 0, save, this))
                return;
        }
        // Reloads with the edited contact reselected, since a changed name may move it within the
        // list.
        load(id);
    } catch (const DbError &e) {
        dbError(e);
    }
}

void TFCONTACT::remove()
{
    const int tab = currentTab();
    // Only clients (tab 0) can be deleted; courts and the other kinds get an information message
    // instead.
    if (tab == ContactStore::kCourtsTab) {
        prompter().information(this, kCaption, QStringLiteral("لا يمكنك حذف جهة قضائة مرتبطة بقضايا"));
        return;
    }
    if (tab != 0) {
        prompter().information(this, kCaption, QStringLiteral("لا يمكن حذف هذا النوع من جهات الاتصال"));
        return;
    }
    const qint64 id = currentId();
    if (id == 0)
        return;
    if (!prompter().confirm(this, kCaption, QStringLiteral("هل تريد حذف جهة الإتصال")))
        return;
    try {
        // OwesFees leaves the list as it is. NotFound reloads just like Deleted, which drops a row
        // that is no longer there.
        switch (m_store.deleteClient(id)) {
        case ContactStore::DeleteOutcome::OwesFees:
            prompter().warning(this, kCaption, QStringLiteral("هذا الزبون يملك ديون غير مسددة"));
            break;
        case ContactStore::DeleteOutcome::Deleted:
        case ContactStore::DeleteOutcome::NotFound:
            load();
            break;
        }
    } catch (const DbError &e) {
        dbError(e);
    }
}

void TFCONTACT::print()
{
    QList<ContactListRow> rows;
    // Prints what is on screen, meaning the current tab filtered by the search. Fields go in the
    // order name, phone 1, address, phone 2; birth date and e-mail are left out.
    for (const ContactRow &r : m_rows)
        rows.append({r.name, r.tell, r.address, r.tell2});
    // The tab's caption becomes the list's title.
    PrintedLists::printClientList(m_data, m_tabs->tabText(currentTab()), rows, this);
}

} // namespace maktab
