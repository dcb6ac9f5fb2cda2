#pragma once
// The person form: a client's or another contact's name, birth date, telephones, e-mail and address.
#include "clients/ClientStore.h"

#include "ui/DialogParts.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSqlDatabase;

namespace maktab {

// The person dialog: enters a client or another contact. Each field takes its
// column's length; the opener decides the kind and saves the record before the
// dialog closes, so a refused save keeps what was typed.
class TAddCient : public dlg::CheckedDialog {
    Q_OBJECT
public:
    explicit TAddCient(const QSqlDatabase &db, QWidget *parent = nullptr);

    // Fills the fields from `rec`; the kind list shows rec.type and stays
    // disabled, and the additional-clients field is shown for clients only.
    void setRecord(const ClientRecord &rec);
    // The fields as typed, with the kind and key given to setRecord.
    ClientRecord record() const;

    static QStringList kindNames();

    // Shows `rec` and hands the typed record to `save` before closing (a
    // DbError from it is shown and keeps the dialog open): the saved record,
    // or nothing when cancelled.
    static std::optional<ClientRecord> editRecord(const QSqlDatabase &db, const ClientRecord &rec,
                                                  const std::function<void(ClientRecord &)> &save, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyKind(int type);

    ClientRecord m_base;
    QLineEdit *m_nom;
    QLabel *m_prenomLabel;
    QPlainTextEdit *m_prenom;
    QDateEdit *m_date;
    QLineEdit *m_tell;
    QLineEdit *m_tell2;
    QLineEdit *m_email;
    QLineEdit *m_lieu;
    QComboBox *m_kind;
};

} // namespace maktab
