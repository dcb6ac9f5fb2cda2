// Hearings, verdicts and resumptions: the dialogs answered by the scripted
// prompter, the results read back from a fresh office database.
#include "HearingFixture.h"
#include "core/TextCut.h"

#include "cases/CaseCommands.h"
#include "cases/HearingStore.h"
#include "cases/TFREPRISE.h"

using namespace maktab;
using namespace maktab::test;

namespace {

// Captured once when the test binary starts; every case date and expected date below is an offset
// from this value, so the comparisons within one run agree with each other.
const QDate today = QDate::currentDate();

// Answers the postponement dialog.
std::function<int(QDialog *)> delayAnswer(const QDate &date, const QString &cause, bool alert)
{
    // The lambda captures by value, so the answer outlives the arguments passed here. It fills the
    // three fields by object name and returns Accepted directly without pressing any button,
    // unlike resumeAnswer.
    return [=](QDialog *d) {
        child<QDateEdit>(d, QStringLiteral("DateDelay"))->setDate(date);
        child<QPlainTextEdit>(d, QStringLiteral("MemoCause"))->setPlainText(cause);
        child<QAbstractButton>(d, QStringLiteral("CheckAlert"))->setChecked(alert);
        return QDialog::Accepted;
    };
}

// Fills the resumption dialog and presses its confirm button.
std::function<int(QDialog *)> resumeAnswer(const QString &numCourt, const QString &cause, const QString &court,
                                           const QString &fee, const QDate &date)
{
    // The fields are filled by object name and then OK is clicked. The returned value is the
    // result the dialog holds after that click, so the dialog's own checks decide whether the
    // caller sees Accepted or Rejected.
    return [=](QDialog *d) {
        child<QLineEdit>(d, QStringLiteral("EditNumCourt"))->setText(numCourt);
        child<QLineEdit>(d, QStringLiteral("EditCause"))->setText(cause);
        child<QComboBox>(d, QStringLiteral("ComboCourt"))->setCurrentText(court);
        child<QLineEdit>(d, QStringLiteral("EditFee"))->setText(fee);
        child<QDateEdit>(d, QStringLiteral("DateHearing"))->setDate(date);
        clickOk(d);
        return d->result();
    };
}

} // namespace

// QtTest runs each private slot as a test function. A slot whose name ends in _data supplies the
// rows for the slot of the same name without it, which then runs once per row.
class TestHearing : public QObject {
    Q_OBJECT
private slots:
    void postponeKeepsTheLatestHearing_data();
    void postponeKeepsTheLatestHearing();
    void postponeWithAppointment_data();
    void postponeWithAppointment();
    void postponeRefusesCauseLongerThanAHearingHolds();
    void postponeCancelledStoresNothing();
    void postponeMovesDecidedCaseBackToPending();
    void deletingHearingsFallsBack();
    void completeCourtInformation();
    void verdictAndItsRemoval();
    void resumeTakesCaseToNextCourt_data();
    void resumeTakesCaseToNextCourt();
    void resumeRefusedClasses_data();
    void resumeRefusedClasses();
    void resumeDialogChecks();
    void resumeFailureLeavesNothing();
    void resumeAddsCourtFromDialog();
    void causeLabelIsStripped();
};

// The case starts with its hearing at today+10. offset is the postponement date and
// expectedCurrent is FDATE afterwards. For example, offset 3 falls before day 10, so FDATE stays
// at today+10, while offset 20 moves it to today+20.
void TestHearing::postponeKeepsTheLatestHearing_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("expectedCurrent");
    QTest::newRow("earlier date keeps FDATE") << 3 << 10;
    QTest::newRow("later date becomes current") << 20 << 20;
    QTest::newRow("same date becomes current") << 10 << 10;
}

void TestHearing::postponeKeepsTheLatestHearing()
{
    QFETCH(int, offset);
    QFETCH(int, expectedCurrent);
    Office o;
    // pendingCase creates the case together with one hearing row. That is why the count below is 2
    // after a single postponement.
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة البليدة")),
                                    today.addDays(10));
    ScriptedPrompter p;
    // The alert box is left unchecked, which is why no alert row is expected at the end.
    p.answerDialog(delayAnswer(today.addDays(offset), QStringLiteral("لجوابنا"), false));
    QVERIFY(CaseCommands::postpone(*o.data, id, nullptr));
    QCOMPARE(p.lastMessage(), QStringLiteral("تم إضافة التأجيل للقضية"));
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM retard WHERE id_af = ?"), {id}), 2);
    QCOMPARE(o.field(id, QStringLiteral("FDATE")).toDate(), today.addDays(expectedCurrent));
    // af_Arch stays 2 here. Across this file, 1 marks a case without court information, 2 one with
    // a hearing, 3 one with a verdict and 4 one archived by a resumption.
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 2);
    // nbr_retard follows the number of hearing rows: one from pendingCase plus one from the
    // postponement.
    QCOMPARE(o.field(id, QStringLiteral("nbr_retard")).toInt(), 2);
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM alert")), 0);
}

// The rows give a short cause, a cause of exactly 40 characters, and 39 characters plus one
// four-byte UTF-8 character. The last one makes QString::size() 41 while the character count is
// 40, so that row passes only if the limit counts characters rather than UTF-16 units.
void TestHearing::postponeWithAppointment_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("short cause") << QStringLiteral("لجوابهم");
    QTest::newRow("cause as long as a hearing holds") << QString(40, QChar(0x0644));
    // Two UTF-16 units for one character: the fortieth character may be an emoji, stored whole (not '?').
    QTest::newRow("emoji as the fortieth character")
        << QString(39, QChar(0x0628)) + QString::fromUtf8("\xF0\x9F\x93\x85");
}

void TestHearing::postponeWithAppointment()
{
    QFETCH(QString, cause);
    Office o;
    // The last argument is the court number. The alert topic checked below joins a label with it,
    // as in "…- N°: 24/1177".
    const qint64 id = o.pendingCase(o.client(QStringLiteral("سليمة بن علي")), o.court(QStringLiteral("مجلس قضاء")),
                                    today.addDays(2), 0, 3, QStringLiteral("24/1177"));
    ScriptedPrompter p;
    // With the alert box checked, the postponement also writes one alert row carrying the new
    // date, the client name and the cause.
    p.answerDialog(delayAnswer(today.addDays(30), cause, true));
    QVERIFY(CaseCommands::postpone(*o.data, id, nullptr));
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM alert")), 1);
    QSqlQuery q = sql::exec(o.db, QStringLiteral("SELECT topic, dt_appointment, `client`, Subject FROM alert"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("الغرفة المدنية - N°: 24/1177"));
    QCOMPARE(q.value(1).toDate(), today.addDays(30));
    QCOMPARE(q.value(2).toString(), QStringLiteral("سليمة بن علي"));
    QCOMPARE(q.value(3).toString(), cause);
    QCOMPARE(o.field(id, QStringLiteral("FCause")).toString(), cause);
    // A '?' in the stored cause would mean a character was replaced on its way into the column.
    // The emoji row is the one that exercises this.
    QVERIFY(!o.field(id, QStringLiteral("FCause")).toString().contains(QLatin1Char('?')));
}

void TestHearing::postponeRefusesCauseLongerThanAHearingHolds()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    // This cause is longer than the 40 characters a hearing holds, which the warning text checked
    // below also states.
    const QString cause = QStringLiteral("لإيداع تقرير الخبير بعد انتهاء المهلة التي منحتها المحكمة للطرفين");
    ScriptedPrompter p;
    p.answerDialog(delayAnswer(today.addDays(30), cause, true));
    QString kept;
    // The second scripted answer receives the dialog shown again after the warning. It records the
    // memo text, which must still hold the rejected cause, and then cancels, so postpone returns
    // false.
    p.answerDialog([&](QDialog *d) {
        kept = child<QPlainTextEdit>(d, QStringLiteral("MemoCause"))->toPlainText();
        return int(QDialog::Rejected);
    });
    QVERIFY(!CaseCommands::postpone(*o.data, id, nullptr));
    QCOMPARE(p.messages(),
             QStringList{QStringLiteral("النص المكتوب في حقل «السبب» أطول من 40 حرفا، قصّره ثم أعد المحاولة")});
    QCOMPARE(kept, cause);
    // Only the hearing created by pendingCase remains, and no alert is written even though the
    // alert box was checked in the refused attempt.
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM retard")), 1);
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM alert")), 0);
}

void TestHearing::postponeCancelledStoresNothing()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    ScriptedPrompter p;
    // The alert box is checked before cancelling, so the test shows that a cancelled dialog writes
    // neither a hearing nor an alert and shows no message.
    p.answerDialog([](QDialog *d) {
        child<QAbstractButton>(d, QStringLiteral("CheckAlert"))->setChecked(true);
        return QDialog::Rejected;
    });
    QVERIFY(!CaseCommands::postpone(*o.data, id, nullptr));
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM retard")), 1);
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM alert")), 0);
    QVERIFY(p.messages().isEmpty());
}

void TestHearing::postponeMovesDecidedCaseBackToPending()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    // HearingStore is used directly, with no dialogs. setVerdict moves the case to af_Arch 3, and
    // the following postpone brings it back to 2 with FDATE on the new hearing.
    HearingStore(o.db).setVerdict(id, QStringLiteral("رفض الدعوى"), today);
    // The braced value lists date, cause and alert flag, matching the three fields of the
    // postponement dialog.
    HearingStore(o.db).postpone(id, {today.addDays(7), QStringLiteral("لإعادة السير"), false});
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 2);
    QCOMPARE(o.field(id, QStringLiteral("FDATE")).toDate(), today.addDays(7));
}

void TestHearing::deletingHearingsFallsBack()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    HearingStore store(o.db);
    store.postpone(id, {today.addDays(14), QStringLiteral("للمرافعة"), false});
    // facts yields the case's number and year. Hearings are listed by that pair, not by the case
    // id.
    const auto facts = store.facts(id);
    QVERIFY(facts);
    // The rows come back ordered so that the hearing at today+14 is second and the one created by
    // pendingCase is first.
    auto rows = store.hearings(facts->num, facts->anne);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).date, today.addDays(14));

    // Deleting the latest hearing makes the remaining one current again. FDATE falls back to
    // today, and FCause falls back to the cause pendingCase gave that first hearing.
    store.deleteHearing(rows.at(1).reId);
    QCOMPARE(o.field(id, QStringLiteral("FDATE")).toDate(), today);
    QCOMPARE(o.field(id, QStringLiteral("FCause")).toString(), QStringLiteral("للإطلاع"));

    // Once the last hearing is removed, FDATE becomes null rather than keeping a stale date, and
    // no retard2 row is left for the case.
    store.deleteHearing(rows.at(0).reId);
    QVERIFY(o.field(id, QStringLiteral("FDATE")).isNull());
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM retard2 WHERE Re_affaire = ?"), {id}), 0);
    QVERIFY(store.hearings(facts->num, facts->anne).isEmpty());
}

void TestHearing::completeCourtInformation()
{
    Office o;
    const qint64 courtId = o.court(QStringLiteral("محكمة الحراش"));
    // An invalid QDate creates the case at af_Arch 1 with no hearing. The count of 1 at the end
    // therefore comes only from the hearing entered in the dialog.
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), courtId, QDate());
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 1);
    ScriptedPrompter p;
    p.answerDialog([](QDialog *d) {
        child<QLineEdit>(d, QStringLiteral("EditNumCourt"))->setText(QStringLiteral("25/0999"));
        child<QDateEdit>(d, QStringLiteral("DateHearing"))->setDate(today.addDays(5));
        child<QLineEdit>(d, QStringLiteral("EditCause"))->setText(QStringLiteral("أول جلسة"));
        child<QLineEdit>(d, QStringLiteral("EditUser"))->setText(QStringLiteral("avocat"));
        child<QLineEdit>(d, QStringLiteral("EditPass"))->setText(QStringLiteral("s3cret"));
        return QDialog::Accepted;
    });
    // Completing the information stores the court number, the hearing, and the network user and
    // password as typed, and moves the case to af_Arch 2.
    QVERIFY(CaseCommands::completeCourtInfo(*o.data, id, nullptr));
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 2);
    QCOMPARE(o.field(id, QStringLiteral("af_NumCourt")).toString(), QStringLiteral("25/0999"));
    // The dialog script never picks a court, so Af_Lieu keeps the court the case was created with.
    QCOMPARE(o.field(id, QStringLiteral("Af_Lieu")).toLongLong(), courtId);
    QCOMPARE(o.field(id, QStringLiteral("af_NetUser")).toString(), QStringLiteral("avocat"));
    QCOMPARE(o.field(id, QStringLiteral("af_NetPass")).toString(), QStringLiteral("s3cret"));
    QCOMPARE(o.field(id, QStringLiteral("FDATE")).toDate(), today.addDays(5));
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM retard WHERE id_af = ?"), {id}), 1);
}

void TestHearing::verdictAndItsRemoval()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    ScriptedPrompter p;
    const QDate decided = today.addDays(-1);
    // The verdict is dated yesterday to show that the stored date comes from the dialog and not
    // from the current day.
    p.answerDialog([=](QDialog *d) {
        child<QPlainTextEdit>(d, QStringLiteral("MemoVerdict"))->setPlainText(QStringLiteral("قبول الدعوى شكلا"));
        child<QDateEdit>(d, QStringLiteral("DateVerdict"))->setDate(decided);
        return QDialog::Accepted;
    });
    QVERIFY(CaseCommands::verdict(*o.data, id, nullptr));
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 3);
    QCOMPARE(o.field(id, QStringLiteral("VERDICT")).toString(), QStringLiteral("قبول الدعوى شكلا"));
    QCOMPARE(o.field(id, QStringLiteral("af_date_VERDICT")).toDate(), decided);

    // Declining the confirmation makes removeVerdict return false and leaves the case decided at
    // af_Arch 3.
    p.answerConfirm(false);
    QVERIFY(!CaseCommands::removeVerdict(*o.data, id, nullptr));
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 3);

    p.answerConfirm(true);
    // After confirming, VERDICT is cleared to null and the case returns to 2. af_date_VERDICT
    // keeps the earlier date.
    QVERIFY(CaseCommands::removeVerdict(*o.data, id, nullptr));
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 2);
    QVERIFY(o.field(id, QStringLiteral("VERDICT")).isNull());
    QCOMPARE(o.field(id, QStringLiteral("af_date_VERDICT")).toDate(), decided);
}

void TestHearing::resumeTakesCaseToNextCourt_data()
{
    // Each row maps an old class to the next one: 0→1, 1→2, 3→4, and 4 stays 4. Each row also maps
    // fee text to the stored amount: "12,500" gives 12500, "1500.5" gives 1500.5 and an empty text
    // gives 0.
    QTest::addColumn<int>("classe");
    QTest::addColumn<int>("newClass");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<double>("storedFee");
    QTest::newRow("first instance to appeal") << 0 << 1 << QStringLiteral("35000") << 35000.0;
    QTest::newRow("appeal to supreme court") << 1 << 2 << QStringLiteral("12,500") << 12500.0;
    QTest::newRow("administrative court to council of state") << 3 << 4 << QString() << 0.0;
    QTest::newRow("council of state stays") << 4 << 4 << QStringLiteral("1500.5") << 1500.5;
}

void TestHearing::resumeTakesCaseToNextCourt()
{
    QFETCH(int, classe);
    QFETCH(int, newClass);
    QFETCH(QString, fee);
    QFETCH(double, storedFee);
    Office o;
    // This court keeps the fixture's default class. The appeal court below gets class 1 and is the
    // one the dialog picks by name.
    o.court(QStringLiteral("محكمة البليدة"));
    const qint64 appealCourt = o.court(QStringLiteral("مجلس قضاء البليدة"), 1);
    const qint64 clientId = o.client(QStringLiteral("أحمد"));
    // An archived case of the year fixes the next archive number.
    const qint64 other = o.pendingCase(clientId, appealCourt, today, 0);
    // This other case is archived as number 6 of the year, so the resumed case must receive
    // archive number 7 and NCH "year/7".
    sql::exec(o.db, QStringLiteral("UPDATE affaire SET af_Arch = 4, af_num_arch = 6 WHERE af_Id = ?"), {other});
    const qint64 id = o.pendingCase(clientId, appealCourt, today.addDays(-30), classe, 3, QStringLiteral("23/0001"));
    HearingStore(o.db).setVerdict(id, QStringLiteral("الزام المدعى عليه"), today.addDays(-2));
    // The expected case number is read from the database function before resume runs, since resume
    // takes that number for the new case.
    const int expectedNumber = o.value(QStringLiteral("SELECT GetNumNewAffaire()")).toInt();
    const int cases = o.count(QStringLiteral("SELECT COUNT(*) FROM affaire"));

    ScriptedPrompter p;
    p.answerDialog(resumeAnswer(QStringLiteral("25/0777"), QStringLiteral("أول جلسة"), QStringLiteral("مجلس قضاء البليدة"), fee, today.addDays(9)));
    QVERIFY(CaseCommands::resume(*o.data, id, nullptr));
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM affaire")), cases + 1);

    // Only three cases exist at this point, so excluding the original and the archived one leaves
    // the new copy.
    const qint64 newId = o.value(QStringLiteral("SELECT af_Id FROM affaire WHERE af_Id <> ? AND af_Id <> ? "),
                                 {id, other})
                             .toLongLong();
    QCOMPARE(o.field(newId, QStringLiteral("af_Class")).toInt(), newClass);
    QCOMPARE(o.field(newId, QStringLiteral("af_Anne")).toInt(), today.year());
    QCOMPARE(o.field(newId, QStringLiteral("af_Num")).toInt(), expectedNumber);
    QCOMPARE(o.field(newId, QStringLiteral("af_Arch")).toInt(), 2);
    QCOMPARE(o.field(newId, QStringLiteral("af_NumCourt")).toString(), QStringLiteral("25/0777"));
    QCOMPARE(o.field(newId, QStringLiteral("Af_Lieu")).toLongLong(), appealCourt);
    QCOMPARE(o.field(newId, QStringLiteral("Af_Nature")).toInt(), 3);
    QCOMPARE(o.field(newId, QStringLiteral("af_user")).toString(), QStringLiteral("1"));
    QCOMPARE(o.field(newId, QStringLiteral("af_Client")).toLongLong(), clientId);
    QCOMPARE(o.field(newId, QStringLiteral("af_Prix")).toDouble(), storedFee);
    QCOMPARE(o.field(newId, QStringLiteral("FDATE")).toDate(), today.addDays(9));
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM retard WHERE id_af = ?"), {newId}), 1);

    // The original case ends archived at af_Arch 4. The final message names the new case by year
    // and number, for example "2025/N" when N is expectedNumber.
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 4);
    QCOMPARE(o.field(id, QStringLiteral("af_num_arch")).toInt(), 7);
    QCOMPARE(o.field(id, QStringLiteral("NCH")).toString(), QStringLiteral("%1/7").arg(today.year()));
    QVERIFY(p.lastMessage().contains(QStringLiteral("%1/%2").arg(today.year()).arg(expectedNumber)));
}

void TestHearing::resumeRefusedClasses_data()
{
    // Cases in these classes have no next court, so resume must refuse them.
    QTest::addColumn<int>("classe");
    QTest::newRow("supreme court") << 2;
    QTest::newRow("criminal court") << 5;
    QTest::newRow("military court") << 6;
}

void TestHearing::resumeRefusedClasses()
{
    QFETCH(int, classe);
    Office o;
    // A court of class 2 exists and the dialog names it, so the refusal cannot come from a missing
    // court.
    o.court(QStringLiteral("المحكمة العليا"), 2);
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today, classe);
    HearingStore(o.db).setVerdict(id, QStringLiteral("نقض"), today);
    ScriptedPrompter p;
    p.answerDialog(resumeAnswer(QStringLiteral("25/1"), QStringLiteral("سبب"), QStringLiteral("المحكمة العليا"), QStringLiteral("10"), today));
    // The refusal shows exactly one warning and leaves everything as it was: no new case or
    // hearing, and the original still decided and unarchived.
    QVERIFY(!CaseCommands::resume(*o.data, id, nullptr));
    QCOMPARE(p.messages().size(), 1);
    QCOMPARE(p.asked().back().kind, QStringLiteral("warning"));
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM affaire")), 1);
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM retard")), 1);
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 3);
    QVERIFY(o.field(id, QStringLiteral("af_num_arch")).isNull());
}

void TestHearing::resumeDialogChecks()
{
    Office o;
    ScriptedPrompter p;
    // The dialog is built with one court name in its list and an empty second list, and is driven
    // directly without any command.
    TFREPRISE dlg(o.db, {QStringLiteral("مجلس قضاء الجزائر")}, {});
    dlg.show();
    auto *num = child<QLineEdit>(&dlg, QStringLiteral("EditNumCourt"));
    auto *cause = child<QLineEdit>(&dlg, QStringLiteral("EditCause"));
    auto *court = child<QComboBox>(&dlg, QStringLiteral("ComboCourt"));
    // It opens with no court selected and the hearing date set to today.
    QCOMPARE(court->currentIndex(), -1);
    QCOMPARE(child<QDateEdit>(&dlg, QStringLiteral("DateHearing"))->date(), today);

    // Each click on OK with a required field missing shows one message and leaves the dialog open
    // as Rejected. The checks run in the order court number, cause, court choice, so filling them
    // one by one brings up each message in turn.
    clickOk(&dlg);
    QCOMPARE(p.lastMessage(), QStringLiteral("يجب عليك ادخال رقم القضية الخاص بالجهة القضائية"));
    num->setText(QStringLiteral("25/3"));
    clickOk(&dlg);
    QCOMPARE(p.lastMessage(), QStringLiteral("يجب عليك ادخال سبب تاجيل القضية"));
    cause->setText(QStringLiteral("للمرافعة"));
    clickOk(&dlg);
    QCOMPARE(p.lastMessage(), QStringLiteral("يجب عليك اختيار الجهة القضائية الخاصة بالاستاناف"));
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    court->setCurrentIndex(0);
    clickOk(&dlg);
    // With all three fields set, OK accepts without a further message, for 3 messages in total,
    // and resumption() carries the chosen court name.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(p.messages().size(), 3);
    QCOMPARE(dlg.resumption().courtName, QStringLiteral("مجلس قضاء الجزائر"));

    // Shown again, it starts blank.
    dlg.show();
    QVERIFY(num->text().isEmpty());
    QCOMPARE(court->currentIndex(), -1);
}

void TestHearing::resumeFailureLeavesNothing()
{
    Office o;
    o.court(QStringLiteral("مجلس"), 1);
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    HearingStore(o.db).setVerdict(id, QStringLiteral("حكم"), today);
    // A court number wider than the column makes the hearing step fail after the copy was inserted.
    Resumption r{QStringLiteral("2025/0000123456"), today, QStringLiteral("سبب"), QStringLiteral("مجلس"),
                 QStringLiteral("100")};
    // resume throws DbError. The counts below show that the inserted copy and the archiving of the
    // original are both undone, so the table still holds one case and one hearing.
    QVERIFY_THROWS_EXCEPTION(DbError, HearingStore(o.db).resume(id, r));
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM affaire")), 1);
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM retard")), 1);
    QCOMPARE(o.field(id, QStringLiteral("af_Arch")).toInt(), 3);
    QVERIFY(o.field(id, QStringLiteral("af_num_arch")).isNull());
    // The connection is usable afterwards and a valid resumption goes through.
    r.numCourt = QStringLiteral("25/12");
    const ResumeResult ok = HearingStore(o.db).resume(id, r);
    QCOMPARE(o.field(ok.newId, QStringLiteral("af_Class")).toInt(), 1);
}

void TestHearing::resumeAddsCourtFromDialog()
{
    Office o;
    const qint64 id = o.pendingCase(o.client(QStringLiteral("أحمد")), o.court(QStringLiteral("محكمة")), today);
    HearingStore(o.db).setVerdict(id, QStringLiteral("حكم"), today);
    ScriptedPrompter p;
    // p is captured by reference so that this script can queue the answer for the court dialog
    // before the button click that opens it.
    p.answerDialog([&p](QDialog *d) {
        child<QLineEdit>(d, QStringLiteral("EditNumCourt"))->setText(QStringLiteral("25/44"));
        child<QLineEdit>(d, QStringLiteral("EditCause"))->setText(QStringLiteral("أول جلسة"));
        // The add-court button opens the court dialog (answered next).
        p.answerDialog([](QDialog *court) {
            child<QLineEdit>(court, QStringLiteral("EditNom"))->setText(QStringLiteral("مجلس قضاء تيبازة"));
            return QDialog::Accepted;
        });
        // The script never sets ComboCourt, yet OK is accepted. resumeDialogChecks shows OK fails
        // without a court, so the court added here must be the one selected.
        child<QAbstractButton>(d, QStringLiteral("BtnAddCourt"))->click();
        clickOk(d);
        return d->result();
    });
    QVERIFY(CaseCommands::resume(*o.data, id, nullptr));
    // The court typed into the nested dialog is saved to the court table, and the new class-1 case
    // is placed there.
    const qint64 courtId = o.value(QStringLiteral("SELECT Co_id FROM court WHERE Co_Nom = ?"),
                                   {QStringLiteral("مجلس قضاء تيبازة")})
                               .toLongLong();
    QVERIFY(courtId > 0);
    QCOMPARE(o.count(QStringLiteral("SELECT COUNT(*) FROM affaire WHERE Af_Lieu = ? AND af_Class = 1"), {courtId}), 1);
}

void TestHearing::causeLabelIsStripped()
{
    // The labelled prefix and its colon are removed wherever they appear, and text without the
    // label is returned unchanged. In the third check, the spaces on both sides of the label
    // remain, which gives "x  y" with two spaces.
    QCOMPARE(HearingStore::stripCauseLabel(QStringLiteral("سبب التاجيــل :لجوابنا")), QStringLiteral("لجوابنا"));
    QCOMPARE(HearingStore::stripCauseLabel(QStringLiteral("لجوابنا")), QStringLiteral("لجوابنا"));
    QCOMPARE(HearingStore::stripCauseLabel(QStringLiteral("x سبب التاجيــل : y")), QStringLiteral("x  y"));
}

// QTEST_MAIN creates the application object the dialogs need and runs the test functions. The moc
// include is required because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestHearing)
#include "tst_hearing.moc"
