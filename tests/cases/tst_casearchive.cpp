/*
 * Tests archiving from the case browser TFSowAffaire and picking a case with Tselect_affaire. Each
 * test makes its own Office, opens the browser and moves its tab bar, where index state minus one
 * lists that state's cases: index 2 holds decided cases and index 3 archived ones.
 * ScriptedPrompter plays the user. answerDialog fills and submits the archive or picker dialog,
 * answerConfirm answers yes or no, and messages and asked record what was shown. Results are
 * checked in the widgets and by reading affaire and the vaffaire view directly.
 */
#include "OfficeFixture.h"

#include "cases/TFSowAffaire.h"
#include "cases/Tselect_affaire.h"
#include "support/ScriptedPrompter.h"
#include "ui/GridServices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

using namespace maktab;
using namespace maktab::test;

namespace {

// Archives the browser's current (decided) case through the dialog with `number` / `year`.
void archiveWith(ScriptedPrompter &p, TFSowAffaire &b, const QString &number, const QString &year,
                 QString *proposedNumber = nullptr, QString *proposedYear = nullptr)
{
    // The answerer runs when the BtnArchive click below opens the dialog. It copies the prefilled
    // number and year out when asked, then overwrites both and presses OK. Returning d->result()
    // keeps the dialog's own outcome, so an entry that the dialog refuses comes back as not
    // Accepted.
    p.answerDialog([=](QDialog *d) {
        if (proposedNumber)
            *proposedNumber = child<QLineEdit>(d, "EditNumArch")->text();
        if (proposedYear)
            *proposedYear = child<QLineEdit>(d, "EditYear")->text();
        child<QLineEdit>(d, "EditNumArch")->setText(number);
        child<QLineEdit>(d, "EditYear")->setText(year);
        QTest::mouseClick(child<QPushButton>(d, "BtnOK"), Qt::LeftButton);
        return d->result();
    });
    QTest::mouseClick(child<QPushButton>(&b, "BtnArchive"), Qt::LeftButton);
}

} // namespace

class TstCaseArchive : public QObject {
    Q_OBJECT
private slots:
    void archiveNumbersFollowTheYearsCases();
    void archiveWithAnEarlierYear();
    void archiveRefusesAShortYearAndANonNumber();
    void undoArchive_data();
    void undoArchive();
    void pickerShowsTheCurrentCaseAlone();
    void pickerSearch();
};

void TstCaseArchive::archiveNumbersFollowTheYearsCases()
{
    Office o;
    ScriptedPrompter p;
    const qint64 cl = o.client(QStringLiteral("م"));
    const qint64 first = o.caseOf(cl, QStringLiteral("أ"), 3);
    const qint64 second = o.caseOf(cl, QStringLiteral("ب"), 3);
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    child<QTabBar>(&b, "sTabControl1")->setCurrentIndex(2);
    // Row 0 is taken without knowing which of the two cases it is; chosen records it, and other
    // below is the remaining one.
    b.grid()->setCurrentIndex(b.grid()->model()->index(0, 0));
    const qint64 chosen = *b.currentCase();
    const QString year = QString::number(QDate::currentDate().year());
    QString proposed, proposedYear;
    archiveWith(p, b, QStringLiteral("1"), year, &proposed, &proposedYear);
    // With no case archived yet this year, the dialog proposes 1 and the current year.
    QCOMPARE(proposed, QStringLiteral("1"));
    QCOMPARE(proposedYear, year);
    QCOMPARE(p.messages(), QStringList());
    QCOMPARE(o.value(QStringLiteral("SELECT af_Arch FROM affaire WHERE af_Id = ?"), {chosen}).toInt(), 4);
    QCOMPARE(o.value(QStringLiteral("SELECT af_num_arch FROM affaire WHERE af_Id = ?"), {chosen}).toInt(), 1);
    // The archive date keeps today's date with no time of day, so it reads back as midnight.
    QCOMPARE(o.value(QStringLiteral("SELECT DATE(af_date_arch) FROM affaire WHERE af_Id = ?"), {chosen}).toDate(),
             QDate::currentDate());
    QCOMPARE(o.value(QStringLiteral("SELECT TIME(af_date_arch) FROM affaire WHERE af_Id = ?"), {chosen}).toString(),
             QStringLiteral("00:00:00"));
    // Archiving re-runs the decided tab, so only the other case is left in it.
    QCOMPARE(b.grid()->model()->rowCount(), 1);   // the tab was re-run
    // the next number counts deleted cases too
    CaseStore(o.db).softDelete(chosen);
    // chosen is now soft-deleted yet still counted, so the proposal for the remaining case is 2,
    // not 1.
    archiveWith(p, b, QStringLiteral("2"), year, &proposed);
    QCOMPARE(proposed, QStringLiteral("2"));
    const qint64 other = chosen == first ? second : first;
    // NCH in vaffaire joins year and number, here the current year followed by /2.
    QCOMPARE(o.value(QStringLiteral("SELECT NCH FROM vaffaire WHERE af_Id = ?"), {other}).toString(),
             year + QStringLiteral("/2"));
}

void TstCaseArchive::archiveWithAnEarlierYear()
{
    Office o;
    ScriptedPrompter p;
    const qint64 id = o.caseOf(o.client(QStringLiteral("م")), QStringLiteral("أ"), 3);
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    child<QTabBar>(&b, "sTabControl1")->setCurrentIndex(2);
    // The year may differ from today's: number 15 with year 2019.
    archiveWith(p, b, QStringLiteral("15"), QStringLiteral("2019"));
    const QDate today = QDate::currentDate();
    const QDate stored = o.value(QStringLiteral("SELECT DATE(af_date_arch) FROM affaire WHERE af_Id = ?"), {id}).toDate();
    QCOMPARE(stored.year(), 2019);
    // Only the year is replaced; the month stays today's.
    QCOMPARE(stored.month(), today.month());
    QCOMPARE(o.value(QStringLiteral("SELECT NCH FROM vaffaire WHERE af_Id = ?"), {id}).toString(), QStringLiteral("2019/15"));
    child<QTabBar>(&b, "sTabControl1")->setCurrentIndex(3);
    // Column 14 of the archived tab shows the same year/number text.
    QCOMPARE(b.grid()->model()->index(0, 14).data().toString(), QStringLiteral("2019/15"));
}

void TstCaseArchive::archiveRefusesAShortYearAndANonNumber()
{
    Office o;
    ScriptedPrompter p;
    const qint64 id = o.caseOf(o.client(QStringLiteral("م")), QStringLiteral("أ"), 3);
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    child<QTabBar>(&b, "sTabControl1")->setCurrentIndex(2);
    bool stayedOpen = false;
    // The answerer reports back by reference and returns Rejected itself, which closes the dialog
    // that the refused year left open.
    p.answerDialog([&](QDialog *d) {
        child<QLineEdit>(d, "EditYear")->setText(QStringLiteral("20"));
        QTest::mouseClick(child<QPushButton>(d, "BtnOK"), Qt::LeftButton);
        stayedOpen = d->result() != QDialog::Accepted;
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(child<QPushButton>(&b, "BtnArchive"), Qt::LeftButton);
    QVERIFY(stayedOpen);
    QCOMPARE(p.messages(), QStringList{QStringLiteral("يجب عليك ادخال سنة الارشيف باربعة ارقام")});
    // Nothing is written: the case is still decided (state 3).
    QCOMPARE(o.value(QStringLiteral("SELECT af_Arch FROM affaire WHERE af_Id = ?"), {id}).toInt(), 3);

    // clear() empties what the prompter recorded, so the checks below count from zero.
    p.clear();
    // A number that is no number is refused before the database.
    archiveWith(p, b, QStringLiteral("abc"), QString::number(QDate::currentDate().year()));
    QCOMPARE(p.asked().size(), size_t(2));
    QCOMPARE(p.messages(), QStringList{QStringLiteral("يجب أن يكون رقم الارشيف عددا صحيحا")});
    QCOMPARE(o.value(QStringLiteral("SELECT af_Arch FROM affaire WHERE af_Id = ?"), {id}).toInt(), 3);
    // The refused number never reaches the table, so af_num_arch is still NULL.
    QVERIFY(o.value(QStringLiteral("SELECT af_num_arch FROM affaire WHERE af_Id = ?"), {id}).isNull());
}

void TstCaseArchive::undoArchive_data()
{
    // Each row gives a verdict or none, the user's answer and the state expected after: undoing
    // goes back to pending (2) without a verdict and to decided (3) with one, and a refusal keeps
    // the case archived (4).
    QTest::addColumn<QVariant>("verdict");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("state");
    QTest::newRow("no verdict") << QVariant() << true << 2;
    QTest::newRow("verdict") << QVariant(QStringLiteral("رفض الدعوى")) << true << 3;
    QTest::newRow("cancelled") << QVariant(QStringLiteral("رفض الدعوى")) << false << 4;
}

void TstCaseArchive::undoArchive()
{
    QFETCH(QVariant, verdict);
    QFETCH(bool, confirm);
    QFETCH(int, state);
    Office o;
    ScriptedPrompter p;
    const qint64 id = o.caseOf(o.client(QStringLiteral("م")), QStringLiteral("أ"), 4);
    // The case is archived by hand with number 3. A missing verdict is bound as a null QString, so
    // VERDICT gets NULL.
    sql::exec(o.db, QStringLiteral("UPDATE affaire SET VERDICT = ?, af_num_arch = 3, af_date_arch = NOW() WHERE af_Id = ?"),
              {verdict.isValid() ? verdict : QVariant(QMetaType::fromType<QString>()), id});
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    child<QTabBar>(&b, "sTabControl1")->setCurrentIndex(3);
    p.answerConfirm(confirm);
    QTest::mouseClick(child<QPushButton>(&b, "BtnUndoArchive"), Qt::LeftButton);
    // Exactly one confirmation is asked, whatever the answer.
    QCOMPARE(p.asked().size(), size_t(1));
    QCOMPARE(o.value(QStringLiteral("SELECT af_Arch FROM affaire WHERE af_Id = ?"), {id}).toInt(), state);
    // The archive number stays 3 after an undo and after a refusal.
    QCOMPARE(o.value(QStringLiteral("SELECT af_num_arch FROM affaire WHERE af_Id = ?"), {id}).toInt(), 3);
    // A confirmed undo moves the case off the archived tab, leaving it empty; a refusal leaves its
    // one row.
    QCOMPARE(b.grid()->model()->rowCount(), confirm ? 0 : 1);
}

void TstCaseArchive::pickerShowsTheCurrentCaseAlone()
{
    Office o;
    ScriptedPrompter p;
    const qint64 cl = o.client(QStringLiteral("م"));
    o.caseOf(cl, QStringLiteral("أ"));
    const qint64 current = o.caseOf(cl, QStringLiteral("ب"));
    o.caseOf(cl, QStringLiteral("ت"));
    {
        // Given a case id, the picker lists that case only; with std::nullopt below it lists all
        // three.
        Tselect_affaire picker(*o.data, current);
        QCOMPARE(picker.visibleRows(), 1);
        QCOMPARE(picker.current()->afId, current);
        QCOMPARE(picker.current()->year, QDate::currentDate().year());
        QCOMPARE(picker.current()->row.value(QStringLiteral("af_objectife")).toString(), QStringLiteral("ب"));
    }
    Tselect_affaire all(*o.data, std::nullopt);
    QCOMPARE(all.visibleRows(), 3);
    // pick() through the dialog; an empty list refuses with a message
    p.answerDialog([](QDialog *d) {
        child<QLineEdit>(d, "EditSearch")->setText(QStringLiteral("لا شيء"));
        QTest::mouseClick(child<QPushButton>(d, "BtnOK"), Qt::LeftButton);
        if (d->result() == QDialog::Accepted)
            return int(QDialog::Accepted);
        child<QLineEdit>(d, "EditSearch")->setText(QStringLiteral("ت"));
        QTest::mouseClick(child<QPushButton>(d, "BtnOK"), Qt::LeftButton);
        return d->result();
    });
    // pick starts on current, yet the search reaches the third case, so the search covers more
    // than the case the picker opened on.
    const auto picked = Tselect_affaire::pick(*o.data, current);
    QCOMPARE(p.messages(), QStringList{QStringLiteral("يجب عليك اختيار قضية من القائمة")});
    QVERIFY(picked);
    QCOMPARE(picked->row.value(QStringLiteral("af_objectife")).toString(), QStringLiteral("ت"));
}

void TstCaseArchive::pickerSearch()
{
    Office o;
    const qint64 cl = o.client(QStringLiteral("م"));
    for (int i = 0; i < 25; ++i)
        o.caseOf(cl, QStringLiteral("بيع %1").arg(i));
    // Secret and owned by account 2, so the logged-in account 1 never sees it.
    o.caseOf(cl, QStringLiteral("بيع سري"), 2, 2, true);            // another account's secret case
    // Owner "0" keeps this case out of the list too, leaving the 25 ordinary cases.
    o.caseOf(cl, QStringLiteral("بيع يتيم"), 2, QStringLiteral("0"));   // no owner
    Tselect_affaire picker(*o.data, std::nullopt);
    QCOMPARE(picker.visibleRows(), 25);
    child<QLineEdit>(&picker, "EditSearch")->setText(QStringLiteral("بيع"));
    // All 25 subjects contain the text, but a search shows only 20 rows.
    QCOMPARE(picker.visibleRows(), 20);
    child<QLineEdit>(&picker, "EditSearch")->setText(QStringLiteral("سري"));
    QCOMPARE(picker.visibleRows(), 0);
    child<QLineEdit>(&picker, "EditSearch")->setText(QStringLiteral("بيع 1"));
    // The search matches any part of the subject, so 1 also matches 10 through 19.
    QCOMPARE(picker.visibleRows(), 11);   // 1, 10 ... 19
    // the fields run into each other: the opponent, then the subject
    child<QLineEdit>(&picker, "EditSearch")->setText(QStringLiteral("خصمبيع 2"));
    QCOMPARE(picker.visibleRows(), 6);    // 2, 20 ... 24
}

QTEST_MAIN(TstCaseArchive)
#include "tst_casearchive.moc"
