#pragma once
// "Appeal the case": the new number, first hearing, court and fee of the case taken to appeal.
#include "cases/HearingStore.h"

#include "ui/DialogParts.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;

class QSqlDatabase;

namespace maktab {

// "استاناف القضية": the new court number, first hearing, court and fee of the
// case a decided one is taken to. Checks the number, the cause and the court.
class TFREPRISE : public dlg::CheckedDialog {
    Q_OBJECT
public:
    // `addCourt` runs the court dialog and stores the court; it returns the
    // new court's name, or an empty text when nothing was added.
    TFREPRISE(const QSqlDatabase &db, const QStringList &courtNames, std::function<QString()> addCourt, QWidget *parent = nullptr,
              const QDate &today = QDate::currentDate());
    Resumption resumption() const;

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addCourt();
    void refuse(QWidget *focus, const QString &message);

    std::function<QString()> m_addCourt;
    QDate m_today;
    QLineEdit *m_numCourt;
    QDateEdit *m_date;
    QLineEdit *m_cause;
    QComboBox *m_court;
    QLineEdit *m_fee;
};

} // namespace maktab
