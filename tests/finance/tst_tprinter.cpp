/*
 * Tests TPrinter's title dialog by answering it through a ScriptedPrompter. askTitle must return
 * true and write the edited title back into the caller's string when the dialog is accepted, and
 * leave the string unchanged when it is rejected. The dialog's btnShow button must accept the
 * dialog directly.
 */
#include "finance/TPrinter.h"
#include "support/ScriptedPrompter.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace maktab;

class TstTPrinter : public QObject {
    Q_OBJECT
private slots:
    void titleComesBackOnOk();
    void cancelKeepsTitle();
    void buttonEndsWithOk();
};

void TstTPrinter::titleComesBackOnOk()
{
    test::ScriptedPrompter p;
    // The script rejects unless edtTitle already holds the caller's title, so acceptance also
    // proves askTitle fills the edit from the string it was given.
    p.answerDialog([](QDialog *d) {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("edtTitle"));
        if (!edit || edit->text() != QStringLiteral("احصائيات مالية"))
            return int(QDialog::Rejected);
        edit->setText(QStringLiteral("جدول جلسات الغد"));
        return int(QDialog::Accepted);
    });
    QString title = QStringLiteral("احصائيات مالية");
    QVERIFY(TPrinter::askTitle(nullptr, title));
    QCOMPARE(title, QStringLiteral("جدول جلسات الغد"));
    // The prompter records each dialog it answered; this entry's title is the caption askTitle
    // puts on the window.
    QCOMPARE(p.asked().front().title, QStringLiteral("طباعة قائمة القضايا"));
}

void TstTPrinter::cancelKeepsTitle()
{
    test::ScriptedPrompter p;
    p.answerDialog([](QDialog *d) {
        // The text is changed before rejecting, so an unchanged title afterwards shows the edit
        // was discarded rather than never touched.
        d->findChild<QLineEdit *>(QStringLiteral("edtTitle"))->setText(QStringLiteral("x"));
        return int(QDialog::Rejected);
    });
    QString title = QStringLiteral("قائمة القضايا");
    QVERIFY(!TPrinter::askTitle(nullptr, title));
    QCOMPARE(title, QStringLiteral("قائمة القضايا"));
}

void TstTPrinter::buttonEndsWithOk()
{
    TPrinter dialog;
    dialog.show();
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("btnShow"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("عرض وطباعة"));
    button->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TstTPrinter)
#include "tst_tprinter.moc"
