#pragma once
// "Add a new item": the name of a new kind of expense.
#include <QDialog>
#include <optional>

class QLineEdit;
class QSqlDatabase;

namespace maktab {

// The small name dialog: the user types the name of a new item (a kind of
// expense); "تأكيد" accepts only a name that is not empty.
class TAdd_Nom : public QDialog {
    Q_OBJECT
public:
    explicit TAdd_Nom(QWidget *parent = nullptr);

    // The field takes no more than `table`.`column` holds.
    void limitTo(const QSqlDatabase &db, const QString &table, const QString &column);
    QString name() const;

    // Shows the dialog (through the prompter); the name on OK.
    static std::optional<QString> ask(QWidget *parent, const QSqlDatabase &db, const QString &table,
                                      const QString &column);

    void accept() override;

private:
    QLineEdit *m_name;
};

} // namespace maktab
