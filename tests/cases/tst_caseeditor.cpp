/*
 * Drives the case editor TF_ADD_AFFAIRE through its widgets, found by object name, and checks what
 * it writes to the affaire, retard, court and client tables. Other tests go straight to CaseStore,
 * HearingStore, CaseNumberLock and the addRECOURS procedure to test how cases are numbered. Each
 * test builds a fresh Office fixture and, where the editor may prompt, a ScriptedPrompter that
 * answers dialogs with the lambdas queued by answerDialog and records every message and dialog.
 * prepareNew proposes a number for the year, and a save may move the case past numbers taken
 * meanwhile by another editor, another thread or a deleted case. An edit skips the checks a new
 * case must pass and writes no hearing.
 */
#include "OfficeFixture.h"

#include "cases/HearingStore.h"
#include "cases/TFADD_COURT.h"
#include "cases/TF_ADD_AFFAIRE.h"
#include "clients/TAddCient.h"
#include "clients/TChoixClient.h"
#include "clients/TFSelectClient.h"
#include "support/ScriptedPrompter.h"
#include "support/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QThread>
#include <QSqlError>
#include <optional>

using namespace maktab;
using namespace maktab::test;

namespace {

// It is looked up by text only after a class is chosen, so which of the same-named ids gets saved
// depends on the list that the class fills.
const QString kCivil = QStringLiteral("الغرفة المدنية");   // ids 3, 17 and 52 share this name

// Fills every field a new case requires: class 1 (council), its civil chamber, a client, a court.
void fillRequired(TF_ADD_AFFAIRE &w, qint64 clientId, const QString &clientName)
{
    child<QComboBox>(&w, "Combo_clasess")->setCurrentIndex(1);
    auto *nature = child<QComboBox>(&w, "ComboNature");
    nature->setCurrentIndex(nature->findText(kCivil));
    child<QComboBox>(&w, "sComboBox2")->setCurrentText(QStringLiteral("مدعي (ة)"));
    child<QLineEdit>(&w, "sEdit2")->setText(clientName);
    child<QLineEdit>(&w, "sEdit6")->setText(QString::number(clientId));
    child<QPlainTextEdit>(&w, "sMemo1")->setPlainText(QStringLiteral("نزاع 'عقاري' 100%"));
    child<QComboBox>(&w, "sComboBox4")->setCurrentIndex(0);
    child<QPlainTextEdit>(&w, "sEdit4")->setPlainText(QStringLiteral("خصم أول\nخصم ثان"));
}

// Clicks BtnSave so the button's own connection runs, rather than a direct call to save().
void save(TF_ADD_AFFAIRE &w) { QTest::mouseClick(child<QPushButton>(&w, "BtnSave"), Qt::LeftButton); }

// Builds a minimal CaseRecord for CaseStore calls that bypass the editor: class 0, nature 1, the
// given client and subject, filed today, user 1.
CaseRecord plainCase(qint64 clientId, const QString &objectif)
{
    CaseRecord r;
    r.afClass = 0;
    r.natureId = 1;
    r.typeClient = QStringLiteral("طالب");
    r.clientId = clientId;
    r.objectif = objectif;
    r.dateDossier = QDate::currentDate();
    r.contre = QStringLiteral("خصم");
    r.userId = 1;
    r.plus1 = zeroDate();
    return r;
}

} // namespace

class TstCaseEditor : public QObject {
    Q_OBJECT
private slots:
    void newCaseWithoutCourtInformation();
    void newCaseWithCourtInformation();
    void checks_data();
    void checks();
    void twoEditorsOpenedTogetherGetDifferentNumbers();
    void concurrentSavesNeverShareANumber();
    void deletedCaseKeepsItsNumber();
    void liveNumberIsUnique_data();
    void liveNumberIsUnique();
    void recourseWaitsForTheEditorsLock();
    void editSkipsChecksAndKeepsFollowUpDate();
    void assistantNeverSeesOrChangesTheFee();
    void feeTakesDigitsOnly();
    void typingInCourtListAddsACourt();
    void chooserNewClientReturnsItsOwnKey();
    void chooserExistingClient();
};

void TstCaseEditor::newCaseWithoutCourtInformation()
{
    Office o;
    ScriptedPrompter p;
    const qint64 cl = o.client(QStringLiteral("موكل أول"));
    o.court(QStringLiteral("مجلس قضاء الجزائر"), 1);
    TF_ADD_AFFAIRE w(*o.data);
    w.prepareNew();
    // A new editor starts with court information off, and in an empty office the first number of
    // the year is 1.
    QVERIFY(!w.courtInfoNow());
    QCOMPARE(w.proposedNumber(), 1);
    QCOMPARE(child<QLabel>(&w, "LabelToggle")->text(), QStringLiteral("ادخال رقم القضية ومعلومات الجهة القضائية الان"));
    // The lawyer list starts on its first entry.
    QCOMPARE(child<QComboBox>(&w, "sComboBox5")->currentText(), QStringLiteral("المحامي 1"));
    fillRequired(w, cl, QStringLiteral("موكل أول"));
    child<QLineEdit>(&w, "sEdit3")->setText(QStringLiteral("25000"));
    child<QLineEdit>(&w, "sEdit5")->setText(QStringLiteral("2024/77"));   // typed but not stored
    QSignalSpy saved(&w, &TF_ADD_AFFAIRE::saved);
    save(w);
    // An empty message list shows that every check passed.
    QCOMPARE(p.messages(), QStringList());
    QCOMPARE(saved.count(), 1);
    // The saved signal carries the new case's key as its first argument.
    const qint64 key = saved.at(0).at(0).toLongLong();

    QSqlQuery q = sql::exec(o.db, QStringLiteral(
        "SELECT af_Arch, af_NumCourt, af_Num, af_Anne, Af_Nature, af_Client, af_Prix, af_user, af_secret, "
        "af_plus1, af_Contre, af_objectife, af_type_2, Get_Court_Nom(Af_Lieu) FROM affaire WHERE af_Id = ?"), {key});
    QVERIFY(q.next());
    // af_Arch is 1 without court information; the next test expects 2 when court information is
    // given.
    QCOMPARE(q.value(0).toInt(), 1);
    // The court number stays NULL even though text was typed into its field.
    QVERIFY(q.value(1).isNull());
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toInt(), QDate::currentDate().year());
    QCOMPARE(q.value(4).toInt(), 17);   // the council's civil chamber, not the first of that name
    QCOMPARE(q.value(5).toLongLong(), cl);
    QCOMPARE(q.value(6).toDouble(), 25000.0);
    QCOMPARE(q.value(7).toString(), QStringLiteral("1"));
    QCOMPARE(q.value(8).toInt(), 0);
    QCOMPARE(q.value(9).toDate(), QDate(1899, 12, 30));
    // The newline typed in the adversaries field is stored as \r\n.
    QCOMPARE(q.value(10).toString(), QStringLiteral("خصم أول\r\nخصم ثان"));
    QCOMPARE(q.value(11).toString(), QStringLiteral("نزاع 'عقاري' 100%"));
    QCOMPARE(q.value(12).toString(), QString(""));
    QCOMPARE(q.value(13).toString(), QStringLiteral("مجلس قضاء الجزائر"));
    // Without court information, no hearing row is written.
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM retard")).toInt(), 0);
    // A successful save closes the editor.
    QVERIFY(!w.isVisible());
}

void TstCaseEditor::newCaseWithCourtInformation()
{
    Office o;
    ScriptedPrompter p;
    const qint64 cl = o.client(QStringLiteral("موكل"));
    o.court(QStringLiteral("محكمة سيدي امحمد"));
    // The existing case takes number 1 of the year, so the editor must propose 2.
    o.caseOf(cl, QStringLiteral("قضية سابقة"));   // number 1 of the year
    TF_ADD_AFFAIRE w(*o.data);
    w.prepareNew();
    QCOMPARE(w.proposedNumber(), 2);
    // Clicking the cover panel switches court information on, and the toggle label changes to
    // match.
    QTest::mouseClick(child<QFrame>(&w, "PanelCover"), Qt::LeftButton);
    QVERIFY(w.courtInfoNow());
    QCOMPARE(child<QLabel>(&w, "LabelToggle")->text(),
             QStringLiteral("ادخال رقم القضية ومعلومات الجهة القضائية في وقت اخر"));
    fillRequired(w, cl, QStringLiteral("موكل"));
    child<QLineEdit>(&w, "sEdit5")->setText(QStringLiteral("2024/1205"));
    child<QDateEdit>(&w, "sDateEdit2")->setDate(QDate(2030, 3, 10));
    child<QComboBox>(&w, "sEdit7")->setCurrentText(QStringLiteral("لجوابنا"));
    child<QCheckBox>(&w, "sCheckBox1")->setChecked(true);
    w.show();
    test::screenshot(&w, QStringLiteral("case-editor"));
    QSignalSpy saved(&w, &TF_ADD_AFFAIRE::saved);
    save(w);
    QCOMPARE(p.messages(), QStringList());
    QCOMPARE(saved.count(), 1);
    const qint64 key = saved.at(0).at(0).toLongLong();

    QCOMPARE(o.value(QStringLiteral("SELECT af_Arch FROM affaire WHERE af_Id = ?"), {key}).toInt(), 2);
    QCOMPARE(o.value(QStringLiteral("SELECT af_NumCourt FROM affaire WHERE af_Id = ?"), {key}).toString(),
             QStringLiteral("2024/1205"));
    // The checked sCheckBox1 is stored as af_secret = 1.
    QCOMPARE(o.value(QStringLiteral("SELECT af_secret FROM affaire WHERE af_Id = ?"), {key}).toInt(), 1);
    // The hearing row repeats the case number and year and also points to the case key.
    QSqlQuery h = sql::exec(o.db, QStringLiteral("SELECT Pe_afnum, Pe_afanne, id_af, ReDate, Re_Cause, Re_id FROM retard"));
    QVERIFY(h.next());
    QCOMPARE(h.value(0).toInt(), 2);
    QCOMPARE(h.value(1).toInt(), QDate::currentDate().year());
    QCOMPARE(h.value(2).toLongLong(), key);
    QCOMPARE(h.value(3).toDate(), QDate(2030, 3, 10));
    QCOMPARE(h.value(4).toString(), QStringLiteral("لجوابنا"));
    QVERIFY(h.value(5).toLongLong() > 0);
    QVERIFY(!h.next());   // exactly one hearing
    // The first hearing is the case's latest one.
    QCOMPARE(o.value(QStringLiteral("SELECT ReDate FROM retard2 WHERE Re_affaire = ?"), {key}).toDate(), QDate(2030, 3, 10));
    // retard2 counts this single hearing.
    QCOMPARE(o.value(QStringLiteral("SELECT nbr_retard FROM retard2 WHERE Re_affaire = ?"), {key}).toInt(), 1);
}

// Each row clears one field and names the message and the widget that must get focus. The court
// number and the cause are only required when court information is on, and the last row, with no
// message, shows that the save then succeeds.
void TstCaseEditor::checks_data()
{
    QTest::addColumn<QString>("cleared");
    QTest::addColumn<bool>("courtInfo");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("class") << "Combo_clasess" << false << "يجب عليك اختيار نوع الجهة القضائية" << "Combo_clasess";
    QTest::newRow("nature") << "ComboNature" << false << "يجب عليك اختيار قسم او غرفة القضية" << "ComboNature";
    QTest::newRow("client") << "sEdit2" << false << "يجب عليك اختيار موكل للقضية" << "sEdit2";
    QTest::newRow("subject") << "sMemo1" << false << "يجب عليك كتابة  موضوع" << "sMemo1";
    QTest::newRow("court") << "sComboBox4" << false << "جب عليك اختيار الجهة القضائية" << "sComboBox4";
    QTest::newRow("adversaries") << "sEdit4" << false << "يجب اعليك ادخال اسماء الخصوم" << "sEdit4";
    QTest::newRow("court number") << "sEdit5" << true << "يجب عليك ادخال رقم القضية الخاص بالجهة القضائية" << "sEdit5";
    QTest::newRow("cause") << "sEdit7" << true << "يجب عليك ادخال سبب تاجيل القضية" << "sEdit7";
    QTest::newRow("no court info: number and cause not needed") << "sEdit5" << false << "" << "";
}

void TstCaseEditor::checks()
{
    QFETCH(QString, cleared);
    QFETCH(bool, courtInfo);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Office o;
    ScriptedPrompter p;
    const qint64 cl = o.client(QStringLiteral("موكل"));
    o.court(QStringLiteral("محكمة"));
    TF_ADD_AFFAIRE w(*o.data);
    w.prepareNew();
    w.show();
    // Focus is checked at the end, and focusWidget needs an exposed, active window.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (courtInfo)
        w.toggleCourtInfo();
    fillRequired(w, cl, QStringLiteral("موكل"));
    // Both court fields are filled in every row, so only the cleared field can fail.
    child<QLineEdit>(&w, "sEdit5")->setText(QStringLiteral("12/2024"));
    child<QComboBox>(&w, "sEdit7")->setCurrentText(QStringLiteral("لجوابهم"));
    QWidget *target = child<QWidget>(&w, cleared.toLatin1().constData());
    // Clearing depends on the widget kind: an editable combo gets empty text, and a non-editable
    // one gets index -1, meaning no selection.
    if (auto *c = qobject_cast<QComboBox *>(target)) {
        if (c->isEditable())
            c->setCurrentText(QString());
        else
            c->setCurrentIndex(-1);
    } else if (auto *l = qobject_cast<QLineEdit *>(target)) {
        l->clear();
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(target)) {
        m->clear();
    }
    QSignalSpy saved(&w, &TF_ADD_AFFAIRE::saved);
    save(w);
    if (message.isEmpty()) {
        QCOMPARE(p.messages(), QStringList());
        QCOMPARE(saved.count(), 1);
        QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM affaire")).toInt(), 1);
        return;
    }
    QCOMPARE(p.messages(), QStringList{message});
    QCOMPARE(saved.count(), 0);
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM affaire")).toInt(), 0);
    // A refused save keeps the editor open.
    QVERIFY(w.isVisible());
    QWidget *f = QApplication::focusWidget();
    QVERIFY(f);
    // For an editable QComboBox, focus goes to its inner line edit, so the combo's name can show
    // up as the parent's name instead.
    QVERIFY2(f->objectName() == focus || f->parentWidget()->objectName() == focus, qPrintable(f->objectName()));
}

void TstCaseEditor::twoEditorsOpenedTogetherGetDifferentNumbers()
{
    Office o;
    ScriptedPrompter p;
    const qint64 cl = o.client(QStringLiteral("موكل"));
    o.court(QStringLiteral("محكمة"));
    // A second login gives another TFData on its own connection, as from another workstation.
    auto second = o.login(QStringLiteral("1"));   // another workstation
    TF_ADD_AFFAIRE a(*o.data);
    TF_ADD_AFFAIRE b(*second);
    a.prepareNew();
    b.prepareNew();
    QCOMPARE(a.proposedNumber(), 1);
    // Nothing is saved yet, so both editors propose 1.
    QCOMPARE(b.proposedNumber(), 1);
    fillRequired(a, cl, QStringLiteral("موكل"));
    fillRequired(b, cl, QStringLiteral("موكل"));
    save(a);
    QCOMPARE(p.messages(), QStringList());
    // The second save finds 1 taken. It stores the case as 2 and tells the user, with the new
    // number shown as year/number, e.g. 2025/2.
    save(b);
    const int year = QDate::currentDate().year();
    QCOMPARE(p.messages().size(), 1);
    QVERIFY2(p.lastMessage().contains(QStringLiteral("%1/2").arg(year)), qPrintable(p.lastMessage()));
    QSqlQuery q = sql::exec(o.db, QStringLiteral("SELECT af_Num FROM affaire ORDER BY af_Num"));
    QList<int> nums;
    while (q.next())
        nums << q.value(0).toInt();
    QCOMPARE(nums, (QList<int>{1, 2}));
}

void TstCaseEditor::concurrentSavesNeverShareANumber()
{
    Office o;
    const qint64 cl = o.client(QStringLiteral("موكل"));
    // Six savers all offer number 1 at once, so five of them must be moved to higher numbers.
    constexpr int kSavers = 6;
    QList<QThread *> threads;
    QList<int> numbers(kSavers, 0);
    QStringList errors;
    QMutex mutex;
    for (int i = 0; i < kSavers; ++i) {
        // Each thread writes only its own numbers[i], so only the shared errors list needs the
        // mutex.
        threads << QThread::create([&, i] {
            const QString name = QStringLiteral("saver%1").arg(i);
            {
                QSqlDatabase db = openConnection(o.params, name);
                CaseRecord r;
                r.afClass = 0;
                r.natureId = 1;
                r.typeClient = QStringLiteral("طالب");
                r.clientId = cl;
                r.objectif = name;
                r.dateDossier = QDate::currentDate();
                r.contre = QStringLiteral("خصم");
                r.userId = 1;
                r.plus1 = zeroDate();
                try {
                    // Each hearing's cause is the saver's name, which is also the case subject, so
                    // the join below can tie each hearing to its own case.
                    numbers[i] = CaseStore(db).insertCase(r, 1, FirstHearing{QDate(2030, 1, 1), name}).number;
                } catch (const DbError &e) {
                    QMutexLocker l(&mutex);
                    errors << e.message();
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    }
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    QCOMPARE(errors, QStringList());
    std::sort(numbers.begin(), numbers.end());
    // After sorting, the numbers must be exactly 1 to 6, with no duplicate and no gap.
    QCOMPARE(numbers, (QList<int>{1, 2, 3, 4, 5, 6}));
    // each hearing belongs to its own case
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM retard r JOIN affaire a ON a.af_Id = r.id_af "
                                    "AND a.af_Num = r.Pe_afnum AND a.af_objectife = r.Re_Cause")).toInt(), kSavers);
}

// A deleted case keeps its number: the next case is numbered past it (also
// when the deleted number is typed) and shows none of its hearings.
void TstCaseEditor::deletedCaseKeepsItsNumber()
{
    Office o;
    const qint64 cl = o.client(QStringLiteral("موكل"));
    CaseStore store(o.db);
    const NewCaseResult first = store.insertCase(plainCase(cl, QStringLiteral("أولى")), store.proposeNumber(),
                                                 FirstHearing{QDate(2030, 1, 1), QStringLiteral("للمرافعة")});
    // A second hearing is added under the first case's number and year.
    HearingStore(o.db).addHearing(first.number, first.year, QDate(2030, 2, 1), QStringLiteral("للرد"), QVariant(), QString());
    store.softDelete(first.afId);

    // The deleted case's number still counts when the next number is proposed.
    QCOMPARE(store.proposeNumber(), first.number + 1);
    // Offering the deleted number moves the case to the next one and sets numberChanged.
    const NewCaseResult next = store.insertCase(plainCase(cl, QStringLiteral("ثانية")), first.number, std::nullopt);
    QCOMPARE(next.number, first.number + 1);
    QVERIFY(next.numberChanged);
    // FDATE and nbr_retard are NULL, so none of the deleted case's hearings are attached to the
    // new case.
    QVERIFY(o.value(QStringLiteral("SELECT FDATE FROM vaffaire WHERE af_Id = ?"), {next.afId}).isNull());
    QVERIFY(o.value(QStringLiteral("SELECT nbr_retard FROM vaffaire WHERE af_Id = ?"), {next.afId}).isNull());
}

// The database itself refuses a second live case with the same number and
// year; deleted cases and other years do not count.
void TstCaseEditor::liveNumberIsUnique_data()
{
    QTest::addColumn<int>("otherYear");
    QTest::addColumn<int>("otherDeleted");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same number, same year") << 0 << 0 << false;
    QTest::newRow("same number, a deleted case") << 0 << 1 << true;
    QTest::newRow("same number, another year") << 1 << 0 << true;
}

void TstCaseEditor::liveNumberIsUnique()
{
    QFETCH(int, otherYear);
    QFETCH(int, otherDeleted);
    QFETCH(bool, accepted);
    Office o;
    const QString insert = QStringLiteral(
        "INSERT INTO affaire (af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier, af_Contre, "
        "af_Anne, Af_Nature, deleted) VALUES (200, 0, '', 1, '', '2026-01-01', '', ?, 1, ?)");
    // The first row is live: number 200 in 2026.
    sql::exec(o.db, insert, {2026, 0});
    bool ok = true;
    try {
        // The second insert changes only the year or the deleted flag, as each data row sets.
        sql::exec(o.db, insert, {2026 + otherYear, otherDeleted});
    } catch (const DbError &e) {
        ok = false;
        // The refusal must be the server's duplicate-key error, not some other failure.
        QVERIFY2(e.message().contains(QStringLiteral("Duplicate")), qPrintable(e.message()));
    }
    QCOMPARE(ok, accepted);
    // Deleting the live one frees nothing for reuse by the editor, but the key allows it.
    sql::exec(o.db, QStringLiteral("UPDATE affaire SET deleted = 1 WHERE af_Anne = 2026"));
    // This insert must succeed: sql::exec throws DbError on failure, as the try block above shows.
    sql::exec(o.db, insert, {2026, 0});
}

// The recourse procedure numbers a case too: it waits while an editor holds
// the numbering lock, then takes the next number.
void TstCaseEditor::recourseWaitsForTheEditorsLock()
{
    Office o;
    const qint64 cl = o.client(QStringLiteral("موكل"));
    const NewCaseResult base = CaseStore(o.db).insertCase(plainCase(cl, QStringLiteral("أصل")), 1, std::nullopt);
    QString error;
    // Held in std::optional so the lock can be released at a chosen point with reset(); it is
    // taken on the test's main connection.
    std::optional<CaseNumberLock> editor;
    editor.emplace(o.db);
    QThread *recourse = QThread::create([&] {
        {
            // Runs on its own connection, in a separate session, so the procedure can block on the
            // lock held by the main connection.
            QSqlDatabase db = openConnection(o.params, QStringLiteral("recourse"));
            QSqlQuery q(db);
            // The error is kept as text and checked on the main thread after wait().
            if (!q.exec(QStringLiteral("CALL addRECOURS(%1, 1)").arg(base.afId)))
                error = q.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("recourse"));
    });
    recourse->start();
    // After 700 ms the thread is still blocked, and no case has been added.
    QVERIFY(!recourse->wait(700));
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM affaire")).toInt(), 1);
    // The editor saves its case under the lock, then releases it.
    sql::exec(o.db, QStringLiteral("UPDATE affaire SET af_Num = af_Num WHERE af_Id = ?"), {base.afId});
    editor.reset();
    // Once the lock is released, the procedure must finish within 20 s.
    QVERIFY(recourse->wait(20000));
    delete recourse;
    QCOMPARE(error, QString());
    // The recourse case is created with class 1 and takes the number after the base case.
    QCOMPARE(o.value(QStringLiteral("SELECT MAX(af_Num) FROM affaire WHERE af_Class = 1")).toInt(), base.number + 1);
    // IS_USED_LOCK returns NULL when no session holds the named lock. The name includes
    // DATABASE(), so the lock applies to one database only.
    QVERIFY(o.value(QStringLiteral("SELECT IS_USED_LOCK(CONCAT('maktab.', DATABASE(), '.case_number'))")).isNull());
}

void TstCaseEditor::editSkipsChecksAndKeepsFollowUpDate()
{
    Office o;
    ScriptedPrompter p;
    const qint64 cl = o.client(QStringLiteral("موكل"));
    o.court(QStringLiteral("محكمة"));
    const qint64 id = o.caseOf(cl, QStringLiteral("موضوع"), 2, 1, false, 1, 17);
    // The follow-up date, the NUM_EnQ value and the fee are set directly, so the test can check
    // that an edit keeps them.
    sql::exec(o.db, QStringLiteral("UPDATE affaire SET af_plus1 = '2031-02-03', af_NUM_EnQ = '55', af_Prix = 1500.5 "
                                   "WHERE af_Id = ?"), {id});
    TF_ADD_AFFAIRE w(*o.data);
    QVERIFY(w.prepareEdit(id));
    QVERIFY(!w.isNew());
    // In edit mode the court-information toggle is hidden.
    QVERIFY(child<QLabel>(&w, "LabelToggle")->isHidden());
    QCOMPARE(child<QComboBox>(&w, "ComboNature")->currentText(), kCivil);
    QCOMPARE(child<QLineEdit>(&w, "sEdit11")->text(), QStringLiteral("55"));
    // The fee is shown with two decimals: 1500.5 becomes "1500.50".
    QCOMPARE(child<QLineEdit>(&w, "sEdit3")->text(), QStringLiteral("1500.50"));
    // A new case with an empty subject is refused (see checks), but this edit must still save.
    child<QPlainTextEdit>(&w, "sMemo1")->clear();
    child<QLineEdit>(&w, "sEdit5")->setText(QStringLiteral("99/2024"));
    QSignalSpy saved(&w, &TF_ADD_AFFAIRE::saved);
    save(w);
    QCOMPARE(p.messages(), QStringList());
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toLongLong(), id);
    QSqlQuery q = sql::exec(o.db, QStringLiteral("SELECT af_objectife, af_plus1, Af_Nature, af_NumCourt, af_Prix, "
                                                 "af_NUM_EnQ, af_Arch FROM affaire WHERE af_Id = ?"), {id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString(""));
    QCOMPARE(q.value(1).toDate(), QDate(2031, 2, 3));
    QCOMPARE(q.value(2).toInt(), 17);
    QCOMPARE(q.value(3).toString(), QStringLiteral("99/2024"));
    QCOMPARE(q.value(4).toDouble(), 1500.5);
    QCOMPARE(q.value(5).toString(), QStringLiteral("55"));
    // af_Arch stays 2 even though a court number was typed.
    QCOMPARE(q.value(6).toInt(), 2);
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM retard")).toInt(), 0);   // an edit writes no hearing
}

void TstCaseEditor::assistantNeverSeesOrChangesTheFee()
{
    // The office is logged in as user "2" instead of the default.
    Office o(QStringLiteral("2"));
    ScriptedPrompter p;
    const qint64 cl = o.client(QStringLiteral("موكل"));
    o.court(QStringLiteral("محكمة"));
    const qint64 id = o.caseOf(cl, QStringLiteral("موضوع"));
    sql::exec(o.db, QStringLiteral("UPDATE affaire SET af_Prix = 1234.5 WHERE af_Id = ?"), {id});
    {
        TF_ADD_AFFAIRE w(*o.data);
        QVERIFY(w.prepareEdit(id));
        w.show();
        // The fee field stays hidden for this user.
        QVERIFY(!child<QLineEdit>(&w, "sEdit3")->isVisible());
        child<QLineEdit>(&w, "sEdit3")->setText(QStringLiteral("1"));   // even a stray text is ignored
        save(w);
        // The stored fee is unchanged after the edit.
        QCOMPARE(o.value(QStringLiteral("SELECT af_Prix FROM affaire WHERE af_Id = ?"), {id}).toDouble(), 1234.5);
    }
    TF_ADD_AFFAIRE w(*o.data);
    w.prepareNew();
    w.show();
    QVERIFY(!child<QLineEdit>(&w, "sEdit3")->isVisible());
    // the lawyer list offers lawyers only and starts on its first entry
    QCOMPARE(child<QComboBox>(&w, "sComboBox5")->count(), 1);
    fillRequired(w, cl, QStringLiteral("موكل"));
    QSignalSpy saved(&w, &TF_ADD_AFFAIRE::saved);
    save(w);
    QCOMPARE(saved.count(), 1);
    // A new case saved by this user has a fee of 0.
    QCOMPARE(o.value(QStringLiteral("SELECT af_Prix FROM affaire WHERE af_Id = ?"), {saved.at(0).at(0)}).toDouble(), 0.0);
}

void TstCaseEditor::feeTakesDigitsOnly()
{
    Office o;
    TF_ADD_AFFAIRE w(*o.data);
    w.prepareNew();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // the chamber list sends the focus back while no class is chosen
    child<QComboBox>(&w, "ComboNature")->setFocus();
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(&w, "Combo_clasess"));
    auto *fee = child<QLineEdit>(&w, "sEdit3");
    // The fee starts at "0".
    QCOMPARE(fee->text(), QStringLiteral("0"));
    fee->clear();
    // Letters, the comma and the minus sign are refused, so "12a,5-3" becomes "1253".
    QTest::keyClicks(fee, QStringLiteral("12a,5-3"));
    QCOMPARE(fee->text(), QStringLiteral("1253"));
    QTest::keyClick(fee, Qt::Key_Backspace);
    QCOMPARE(fee->text(), QStringLiteral("125"));
}

void TstCaseEditor::typingInCourtListAddsACourt()
{
    Office o;
    ScriptedPrompter p;
    o.court(QStringLiteral("محكمة قديمة"));
    TF_ADD_AFFAIRE w(*o.data);
    w.prepareNew();
    auto *courts = child<QComboBox>(&w, "sComboBox4");
    QString typedPhone;
    // Answers the add-court dialog opened by the key press below, and keeps what the phone field
    // accepted.
    p.answerDialog([&](QDialog *d) {
        child<QLineEdit>(d, "EditNom")->setText(QStringLiteral("محكمة بئر مراد رايس"));
        child<QComboBox>(d, "ComboClass")->setCurrentIndex(2);
        // The column holds 10 characters: the eleventh key is refused as it is typed.
        QTest::keyClicks(child<QLineEdit>(d, "EditTel1"), QStringLiteral("02155512345"));
        typedPhone = child<QLineEdit>(d, "EditTel1")->text();
        return int(QDialog::Rejected);
    });
    // Typing a letter into the court list opens the add-court dialog instead of entering text.
    QTest::keyClick(courts, Qt::Key_M);
    // Two entries are recorded: the dialog, then a warning raised by the length limit.
    QCOMPARE(p.asked().size(), size_t(2));
    QCOMPARE(p.asked()[0].text, QStringLiteral("TFADD_COURT"));
    QCOMPARE(p.asked()[1].kind, QStringLiteral("warning"));
    QCOMPARE(p.messages(), QStringList{QStringLiteral("لا يتسع حقل «رقم الهاتف 1» لأكثر من 10 حرفا")});
    QCOMPARE(typedPhone, QStringLiteral("0215551234"));
    // A rejected dialog adds nothing to the list.
    QCOMPARE(courts->count(), 1);

    // Clears the recorded prompts, so the counts below start from zero.
    p.clear();
    p.answerDialog([](QDialog *d) {
        child<QLineEdit>(d, "EditNom")->setText(QStringLiteral("محكمة بئر مراد رايس"));
        child<QComboBox>(d, "ComboClass")->setCurrentIndex(2);
        child<QLineEdit>(d, "EditTel1")->setText(QStringLiteral("021555"));
        return int(QDialog::Accepted);
    });
    // Accepting adds the court to the list and selects it, and the class picked in the dialog is
    // stored.
    QTest::keyClick(courts, Qt::Key_M);
    QCOMPARE(p.messages(), QStringList());
    QCOMPARE(courts->count(), 2);
    QCOMPARE(courts->currentText(), QStringLiteral("محكمة بئر مراد رايس"));
    QCOMPARE(o.value(QStringLiteral("SELECT co_class FROM court WHERE Co_Nom = ?"), {courts->currentText()}).toInt(), 2);
    // Enter and the arrow keys do not open the dialog
    QTest::keyClick(courts, Qt::Key_Up);
    QTest::keyClick(courts, Qt::Key_Return);
    // Only the dialog for the M key is recorded; Up and Return opened nothing.
    QCOMPARE(p.asked().size(), size_t(1));
    // the button beside the list opens the same dialog; cancelling adds nothing
    p.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    QTest::mouseClick(child<QPushButton>(&w, "BtnAddCourt"), Qt::LeftButton);
    QCOMPARE(p.asked().size(), size_t(2));
    QCOMPARE(courts->count(), 2);
    // The database still holds only the old court and the one added above.
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM court")).toInt(), 2);
    // offered by every editor opened afterwards
    TF_ADD_AFFAIRE later(*o.data);
    later.prepareNew();
    QVERIFY(child<QComboBox>(&later, "sComboBox4")->findText(QStringLiteral("محكمة بئر مراد رايس")) >= 0);
}

void TstCaseEditor::chooserNewClientReturnsItsOwnKey()
{
    Office o;
    ScriptedPrompter p;
    // A client "created later" by another workstation: the newest by creation time.
    sql::exec(o.db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom, created_at) "
                                   "VALUES ('آخر', '', NOW() + INTERVAL 1 HOUR)"));
    TF_ADD_AFFAIRE w(*o.data);
    w.prepareNew();
    // The first answer goes to the chooser: clicking BtnNewClient opens the person dialog,
    // answered by the second lambda, and the chooser returns whatever result that click left.
    p.answerDialog([](QDialog *d) {
        QTest::mouseClick(child<QPushButton>(d, "BtnNewClient"), Qt::LeftButton);
        return d->result();
    });
    p.answerDialog([](QDialog *d) {
        child<QLineEdit>(d, "EditNom")->setText(QStringLiteral("موكل جديد"));
        child<QPlainTextEdit>(d, "MemoPrenom")->setPlainText(QStringLiteral("شريك 1\nشريك 2"));
        child<QLineEdit>(d, "EditTel1")->setText(QStringLiteral("0550"));
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(child<QPushButton>(&w, "BtnChooseClient"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(&w, "sEdit2")->text(), QStringLiteral("موكل جديد"));
    // The key must be the client just inserted, not the newest by created_at, which is the row
    // dated an hour ahead.
    const qint64 key = child<QLineEdit>(&w, "sEdit6")->text().toLongLong();
    QCOMPARE(o.value(QStringLiteral("SELECT Cl_Nom FROM client WHERE Cl_Id = ?"), {key}).toString(),
             QStringLiteral("موكل جديد"));
    QCOMPARE(o.value(QStringLiteral("SELECT Cl_Prenom FROM client WHERE Cl_Id = ?"), {key}).toString(),
             QStringLiteral("شريك 1\r\nشريك 2"));
    QCOMPARE(o.value(QStringLiteral("SELECT CL_type FROM client WHERE Cl_Id = ?"), {key}).toInt(), 0);

    // Cancelling the person dialog leaves the chooser open and stores nothing.
    p.clear();
    p.answerDialog([](QDialog *d) {
        QTest::mouseClick(child<QPushButton>(d, "BtnNewClient"), Qt::LeftButton);
        return d->result();
    });
    p.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    // Clicking the client name field opens the same chooser.
    QTest::mouseClick(child<QLineEdit>(&w, "sEdit2"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(&w, "sEdit6")->text().toLongLong(), key);
    // The second run stored nothing: the table holds only the row inserted by SQL and the client
    // made above.
    QCOMPARE(o.value(QStringLiteral("SELECT COUNT(*) FROM client")).toInt(), 2);
}

void TstCaseEditor::chooserExistingClient()
{
    Office o;
    ScriptedPrompter p;
    // 55 clients, more than the 50 rows the grid is expected to show.
    for (int i = 0; i < 55; ++i)
        o.client(QStringLiteral("موكل %1").arg(i));
    const qint64 expert = o.client(QStringLiteral("خبير 50%"), 4);
    // The target's extra name holds an underscore, so a literal "_" search can find it.
    const qint64 target = o.client(QStringLiteral("زبون 50% خاص"), 0, QStringLiteral("شريك_أ"));
    // This client matches "50%" too, but is soft-deleted before the chooser opens.
    const qint64 gone = o.client(QStringLiteral("زبون 50% محذوف"));
    ClientStore(o.db).softDelete(gone);
    Q_UNUSED(expert);
    TF_ADD_AFFAIRE w(*o.data);
    w.prepareNew();
    int shown = -1, found = -1, underscore = -1;
    p.answerDialog([](QDialog *d) {
        QTest::mouseClick(child<QPushButton>(d, "BtnExistingClient"), Qt::LeftButton);
        return d->result();
    });
    p.answerDialog([&](QDialog *d) {
        auto *grid = child<QTableView>(d, "DBGrid1");
        shown = grid->model()->rowCount();
        // "_" and "%" are LIKE wildcards in SQL. Getting one row for each search shows that the
        // search text is matched literally.
        child<QLineEdit>(d, "EditSearch")->setText(QStringLiteral("_"));
        underscore = grid->model()->rowCount();
        child<QLineEdit>(d, "EditSearch")->setText(QStringLiteral("50%"));
        found = grid->model()->rowCount();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::mouseClick(child<QPushButton>(d, "BtnChoisir"), Qt::LeftButton);
        return d->result();
    });
    QTest::mouseClick(child<QPushButton>(&w, "BtnChooseClient"), Qt::LeftButton);
    // The grid shows only 50 rows, though 57 live clients exist.
    QCOMPARE(shown, 50);
    QCOMPARE(underscore, 1);   // only the additional client "شريك_أ"
    QCOMPARE(found, 1);        // neither the expert nor the deleted client
    QCOMPARE(child<QLineEdit>(&w, "sEdit6")->text().toLongLong(), target);
    QCOMPARE(child<QLineEdit>(&w, "sEdit2")->text(), QStringLiteral("زبون 50% خاص"));
}

QTEST_MAIN(TstCaseEditor)
#include "tst_caseeditor.moc"
