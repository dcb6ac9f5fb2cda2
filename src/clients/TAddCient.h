#pragma once
#include "clients/ClientStore.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace maktab {

// The person dialog: enters a client or another contact. It checks nothing;
// the opener decides the kind and saves the record through ClientStore.
class TAddCient : public QDialog {
    Q_OBJECT
public:
    explicit TAddCient(QWidget *parent = nullptr);

    // Fills the fields from `rec`; the kind list shows rec.type and stays
    // disabled, and the additional-clients field is shown for clients only.
    void setRecord(const ClientRecord &rec);
    // The fields as typed, with the kind and key given to setRecord.
    ClientRecord record() const;

    static QStringList kindNames();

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
