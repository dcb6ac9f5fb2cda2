/*
 * A modal question with two buttons. Each button first emits its signal and then ends exec() with
 * the matching Choice, so the owner may react to either the signal or the result. Closing the
 * window any other way yields Cancelled, which equals QDialog::Rejected (0).
 */
#include "admin/TFChoixClose.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

TFChoixClose::TFChoixClose(QWidget *parent, int openPleadings)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FChoixClose"));
    setWindowTitle(QStringLiteral("الخروج من البرنامج"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    auto *question = new QLabel(QStringLiteral("هل تريد الخروج من البرنامج او تسجيل الدخول بمستخدم مغاير ؟"), this);
    question->setObjectName(QStringLiteral("sLabel1"));
    auto *quit = new QPushButton(QStringLiteral("انهاء البرنامج"), this);
    quit->setObjectName(QStringLiteral("sButton1"));
    auto *change = new QPushButton(QStringLiteral("تغيير المستخدم"), this);
    change->setObjectName(QStringLiteral("sButton2"));
    // The signal goes out before done(), so connected slots run while the dialog is still showing.
    connect(quit, &QPushButton::clicked, this, [this] {
        emit endProgramRequested();
        done(EndProgram);
    });
    connect(change, &QPushButton::clicked, this, [this] {
        emit changeUserRequested();
        done(ChangeUser);
    });

    auto *pleadings = new QLabel(QStringLiteral("العرائض المفتوحة (%1) ستحفظ قبل إنهاء البرنامج").arg(openPleadings), this);
    pleadings->setObjectName(QStringLiteral("sLabelPleadings"));
    // The note is hidden when the count is zero or negative.
    pleadings->setVisible(openPleadings > 0);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(quit);
    buttons->addWidget(change);
    auto *root = new QVBoxLayout(this);
    root->addWidget(question);
    root->addWidget(pleadings);
    root->addLayout(buttons);
}

} // namespace maktab
