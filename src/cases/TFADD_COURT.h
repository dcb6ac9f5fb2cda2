#pragma once
// The court form: name, class, telephones, address and e-mail of a court.
#include "cases/CaseStore.h"

#include "ui/DialogParts.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QSqlDatabase;

namespace maktab {

// The court dialog: name, class, two telephones, address, e-mail. Each field
// takes its column's length; the opener stores the record before it closes
// (dlg::onAccept), so a refused save keeps what was typed.
class TFADD_COURT : public dlg::CheckedDialog {
    Q_OBJECT
public:
    explicit TFADD_COURT(const QSqlDatabase &db, QWidget *parent = nullptr);

    void setRecord(const CourtRecord &rec);
    CourtRecord record() const;

    static QStringList classNames();

    // Asks for a new court and stores it before the dialog closes: its name
    // and key, or nothing when cancelled.
    static std::optional<NamedKey> addNew(const QSqlDatabase &db, QWidget *parent);
    // Shows `rec` and hands the typed record to `save` before closing (a
    // DbError from it is shown and keeps the dialog open); false when cancelled.
    static bool editRecord(const QSqlDatabase &db, CourtRecord &rec, const std::function<void(const CourtRecord &)> &save,
                           QWidget *parent);

private:
    QLineEdit *m_nom;
    QComboBox *m_class;
    QLineEdit *m_tell;
    QLineEdit *m_fax;
    QLineEdit *m_wilaya;
    QLineEdit *m_email;
};

} // namespace maktab
