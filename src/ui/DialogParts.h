#pragma once
#include <QDate>
#include <QString>

class QBoxLayout;
class QDateEdit;
class QDialog;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QSqlDatabase;
class QWidget;

namespace maktab::dlg {

// Pieces shared by the small record dialogs: right-to-left set-up, labelled
// fields (the label is the field's buddy, so screen readers name it) and the
// confirm / cancel row.
void setUp(QDialog *d, const char *objectName, const QString &caption);
QLineEdit *lineEdit(QFormLayout *form, const QString &label, const char *name, int maxLength = 0);
QDateEdit *dateEdit(QFormLayout *form, const QString &label, const char *name, const QDate &value);
// Shows `e`'s date as dd/MM/yyyy whatever the window's direction (a right-to-left
// date edit mirrors its sections into 2026/01/05); its calendar stays Arabic.
void showDayFirst(QDateEdit *e);
// Limits `e` to the length of `table`.`column` (see core/ColumnLimits.h).
void limitToColumn(QLineEdit *e, const QSqlDatabase &db, const QString &table, const QString &column);
void addRow(QFormLayout *form, const QString &label, QWidget *field);
// "تاكيـــــد " ends with OK through `accept`, "الغاء الامر " rejects.
void addButtons(QDialog *d, QBoxLayout *layout, const QString &okText = QStringLiteral("تاكيـــــد "),
                const QString &cancelText = QStringLiteral("الغاء الامر "), const char *okName = "BtnOk");

} // namespace maktab::dlg
