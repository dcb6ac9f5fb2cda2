#pragma once
// Chooses the template a new document starts from, and names the document;
// the office's templates are added, edited, renamed and deleted here too.
#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;
class QMenu;
class QTreeWidget;

namespace maktab {

class TCHOIX_TEMPLATE : public QDialog {
    Q_OBJECT
public:
    explicit TCHOIX_TEMPLATE(const QSqlDatabase &db, QWidget *parent = nullptr);

    // The chosen template (-1: none) and the name typed for the document.
    qint64 templateId() const;
    QString documentName() const;

    void reload();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void choose();
    qint64 selectedOrTell();

    QSqlDatabase m_db;
    QLineEdit *m_name;
    QTreeWidget *m_list;
    QMenu *m_menu;
};

} // namespace maktab
