#pragma once
// The office's address book: clients, lawyers, public bodies, bailiffs, experts and courts, one tab each.
#include "clients/ContactStore.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QStandardItemModel;
class QTabBar;
class QTableView;

namespace maktab {

class DbError;

class TFData;

// The record editors the contacts window opens. Each shows its dialog on
// `record` and returns true on OK with `record` filled in.
struct ContactEditors {
    // The person dialog, its kind set to record.type and locked; the
    // additional-clients field is shown only when `showAdditional`.
    // `save` stores the typed record before the dialog closes; a DbError from
    // it keeps the dialog open. False when cancelled.
    std::function<bool(ContactRecord &record, bool showAdditional,
                       const std::function<void(ContactRecord &)> &save, QWidget *parent)>
        person;
    // The court dialog, saving the same way.
    std::function<bool(ContactCourt &record, const std::function<void(ContactCourt &)> &save, QWidget *parent)> court;
};

// The office's address book: clients, five other kinds of persons and the
// courts, one tab each, with search, add, edit, delete and a printed list.
class TFCONTACT : public QDialog {
    Q_OBJECT
public:
    TFCONTACT(TFData &data, ContactEditors editors, QWidget *parent = nullptr);

    // Opens the window modally (the main window's "جهة الإتصال").
    static void showModal(TFData &data, const ContactEditors &editors, QWidget *parent);

    int currentTab() const;
    void setCurrentTab(int tab);
    QList<ContactRow> rows() const { return m_rows; }
    qint64 currentId() const;

    static QStringList tabCaptions();

private:
    void tabChanged();
    void load(qint64 selectId = 0);
    void add();
    void edit();
    void remove();
    void print();
    void dbError(const DbError &e);

    TFData &m_data;
    ContactStore m_store;
    ContactEditors m_editors;
    QList<ContactRow> m_rows;

    QTabBar *m_tabs;
    QLineEdit *m_search;
    QTableView *m_grid;
    QStandardItemModel *m_model;
};

} // namespace maktab
