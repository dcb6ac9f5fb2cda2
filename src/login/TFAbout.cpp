/*
 * Builds the modal About dialog: the program name in a larger bold font, a line on what it
 * manages, and the version. One OK button accepts the dialog.
 */
#include "login/TFAbout.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace maktab {

TFAbout::TFAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FAbout"));
    setWindowTitle(QStringLiteral("حول البرنامج"));
    setLayoutDirection(Qt::RightToLeft);
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(QStringLiteral("مكتب — Maktab"), this);
    QFont f = name->font();
    // Six points above the label's default size.
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    name->setFont(f);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    auto *what = new QLabel(QStringLiteral("برنامج تسيير مكتب المحامي\n"
                                           "القضايا، الجلسات، الموكلون، الأتعاب، المواعيد والوثائق"),
                            this);
    what->setAlignment(Qt::AlignCenter);
    layout->addWidget(what);
    const QString version = QCoreApplication::applicationVersion();
    // When the application sets no version, 1.0 is shown.
    auto *ver = new QLabel(QStringLiteral("الإصدار ") + (version.isEmpty() ? QStringLiteral("1.0") : version), this);
    ver->setObjectName(QStringLiteral("LblVersion"));
    ver->setAlignment(Qt::AlignCenter);
    layout->addWidget(ver);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace maktab
