#include "ui/DialogParts.h"

#include "core/ColumnLimits.h"
#include "ui/Formats.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace maktab::dlg {

void setUp(QDialog *d, const char *objectName, const QString &caption)
{
    d->setObjectName(QLatin1String(objectName));
    d->setWindowTitle(caption);
    d->setLayoutDirection(Qt::RightToLeft);
    d->setModal(true);
}

void addRow(QFormLayout *form, const QString &label, QWidget *field)
{
    auto *l = new QLabel(label);
    l->setBuddy(field);
    form->addRow(l, field);
}

void limitToColumn(QLineEdit *e, const QSqlDatabase &db, const QString &table, const QString &column)
{
    const int max = columns::maxLength(db, table, column);
    if (max > 0)
        e->setMaxLength(max);
}

QLineEdit *lineEdit(QFormLayout *form, const QString &label, const char *name, int maxLength)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    addRow(form, label, e);
    return e;
}

QDateEdit *dateEdit(QFormLayout *form, const QString &label, const char *name, const QDate &value)
{
    auto *e = new QDateEdit(value);
    e->setObjectName(QLatin1String(name));
    e->setCalendarPopup(true);
    showDayFirst(e);
    addRow(form, label, e);
    return e;
}

void showDayFirst(QDateEdit *e)
{
    // Direction first: the format's sections are laid out by the direction in force.
    e->setLayoutDirection(Qt::LeftToRight);
    e->setDisplayFormat(QLatin1String(fmt::kDateFormat));
    e->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    if (e->calendarPopup() && e->calendarWidget())
        e->calendarWidget()->setLayoutDirection(Qt::RightToLeft);
}

void addButtons(QDialog *d, QBoxLayout *layout, const QString &okText, const QString &cancelText, const char *okName)
{
    auto *row = new QHBoxLayout;
    auto *ok = new QPushButton(okText);
    ok->setObjectName(QLatin1String(okName));
    ok->setDefault(true);
    auto *cancel = new QPushButton(cancelText);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
}

} // namespace maktab::dlg
