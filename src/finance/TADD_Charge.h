#pragma once
// The expense form: kind, date, payee, amount and description of one office expense.
#include "finance/ExpenseStore.h"

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

namespace maktab {

// The expense dialog: kind, date, receiving party, amount and description of
// one office expense. OK ("تأكيد الصرف") only with a valid amount and texts
// that fit their columns.
class TADD_Charge : public QDialog {
    Q_OBJECT
public:
    // `kinds` as ExpenseStore::kinds() gives them (the first entry is left out).
    TADD_Charge(const QSqlDatabase &db, const QStringList &kinds, QWidget *parent = nullptr);

    void setRecord(const ExpenseRecord &r);
    // The record as edited (valid after OK).
    ExpenseRecord record() const;
    QStringList kindItems() const;

    // Called on OK with the edited record; a DbError keeps the dialog open (shown in Arabic).
    using Saver = std::function<void(const ExpenseRecord &)>;
    // Shows the dialog (through the prompter) on `r`; true with `r` as saved
    // by `save` once OK went through.
    static bool edit(QWidget *parent, const QSqlDatabase &db, const QStringList &kinds, ExpenseRecord &r,
                     const Saver &save);

    void accept() override;
    // Asks for a new kind and selects it.
    void addKind();

private:
    // The Arabic message for what is not acceptable, with the field to fix; empty when all is well.
    QString problem(QWidget **field) const;

    QSqlDatabase m_db;
    ExpenseRecord m_record;
    Saver m_saver;
    bool m_saved = false;
    QComboBox *m_kind;
    QDateEdit *m_date;
    QLineEdit *m_party;
    QLineEdit *m_amount;
    QPlainTextEdit *m_desc;
};

} // namespace maktab
