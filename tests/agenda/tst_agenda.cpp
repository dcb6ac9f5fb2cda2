/*
 * Checks the agenda: the appointment window with its period tabs and editor, the deadline dialog
 * and window, and the office calendar with rest days and holidays. Each case runs on a new
 * test::Office database made in init and dropped in cleanup. Rows are inserted through plain SQL
 * or DeadlineStore, and most windows are given a fixed today, so tab contents and computed dates
 * do not depend on the real clock. Every dialog and confirmation goes through a ScriptedPrompter.
 * Its answer, either a yes or no or a callback that fills and closes the dialog, must be queued
 * before the click that raises it. The tests then read its record of prompts. Results are checked
 * in the windows' rows and again in the tables.
 */
#include "agenda/AgendaFields.h"
#include "agenda/AlertStore.h"
#include "agenda/CalendarStore.h"
#include "agenda/DeadlineStore.h"
#include "agenda/TFAMAlert.h"
#include "agenda/TFAlert.h"
#include "agenda/THolidaysPage.h"
#include "agenda/Tadd_deadline.h"
#include "agenda/TfrmDeadlines.h"
#include "cases/OfficeFixture.h"
#include "cases/TFSelectDate.h"
#include "dashboard/AgendaStore.h"
#include "dashboard/HearingPeriods.h"
#include "support/ScriptedPrompter.h"
#include "ui/GridServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeEdit>

using namespace maktab;
using test::child;

namespace {

// Looks up a button by object name through test::child, so a missing name stops the test. The
// click is delivered synchronously.
void click(QObject *parent, const char *name) { child<QAbstractButton>(parent, name)->click(); }

// Clicks the dialog's confirm button; its result says whether it closed with OK.
int confirmDialog(QDialog *d, const char *okName = "BtnOk")
{
    // Used inside prompter callbacks: the dialog's own OK handler runs, and its result tells the
    // prompter whether the dialog was accepted or stayed refused.
    click(d, okName);
    return d->result();
}

// Inserts an appointment directly into the table, always at 10:30 with a fixed client and subject
// and the topic prefix followed by id. urgent and priority default to 0.
void addAlert(const QSqlDatabase &db, const QString &id, const QDate &date, int urgent = 0, int priority = 0)
{
    // Dates and flags go in as bound values in the order of the placeholders; the time and text
    // columns are literals in the statement.
    sql::exec(db,
              QStringLiteral("INSERT INTO alert (id, topic, dt_appointment, time_appointment, `client`, `Subject`, "
                             "is_urgent, priority) VALUES (?, ?, ?, '10:30:00', 'السيد كمال', 'نص', ?, ?)"),
              {id, QStringLiteral("موعد ") + id, date, urgent, priority});
}

// Builds a deadline whose base date is 30 days before the given date and whose duration is 30, so
// base plus duration equals the deadline. Returns the id that DeadlineStore::save assigns.
quint64 addDeadline(const QSqlDatabase &db, const QString &title, const QDate &date, bool done = false)
{
    DeadlineRecord r;
    r.caseTitle = title;
    // Uses the second kind, so DeadlineStore::kinds() must have at least two entries.
    r.typeLabel = DeadlineStore::kinds().at(1);
    r.baseDate = date.addDays(-30);
    r.durationDays = 30;
    r.deadlineDate = date;
    r.done = done;
    return DeadlineStore(db).save(r);
}

// Reduces rows to their ids, in window order, so a whole list can be compared with one QCOMPARE.
QStringList ids(const QList<AlertRecord> &rows)
{
    QStringList out;
    for (const AlertRecord &r : rows)
        out << r.id;
    return out;
}

// Same for deadlines, by case title; the order of the rows matters in the comparisons.
QStringList titles(const QList<DeadlineRecord> &rows)
{
    QStringList out;
    for (const DeadlineRecord &r : rows)
        out << r.caseTitle;
    return out;
}

} // namespace

// Appointments, deadlines and the office calendar on a fresh office database.
class TstAgenda : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void periodTabs_data();
    void periodTabs();
    void searchByDateLeavesTheTabs();
    void editorStoresAndAddsWhenEmpty();
    void editorRefusesWithoutLosingInput();
    void appointmentTimeIsTypedLeftToRight();
    void deleteAsksFirst();

    void dialogComputesTheDeadline();
    void dialogDatesStartTodayAndTakeTypedDates();
    void dialogPicksACaseAndSaves();
    void dialogExtension_data();
    void dialogExtension();
    void windowAddEditCancel();
    void doneMovesToTheSecondTab();
    void deletedDeadlineVanishesButStays();
    void windowHintsAtNonWorkingDays();

    void hijriHolidaysAreAddedOnce();
    void holidaysPage();
    void screenshots();

private:
    std::unique_ptr<test::Office> m_office;
    QSqlDatabase db() const { return m_office->db; }
    TFData &data() { return *m_office->data; }
};

// Each case gets a new database and TFData, so rows added in one case never leak into another.
void TstAgenda::init() { m_office = std::make_unique<test::Office>(); }

void TstAgenda::cleanup() { m_office.reset(); }

// ---------------------------------------------------------------- appointments

void TstAgenda::periodTabs_data()
{
    // tabs lists every period index whose list must contain the alert. Any index not listed must
    // show an empty list.
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QList<int>>("tabs");
    // Monday 30 March 2026: its week (Sunday to Saturday) runs into April.
    const QDate monday(2026, 3, 30);
    // Yesterday's alert appears only in tab 0.
    QTest::newRow("yesterday") << monday << monday.addDays(-1) << QList<int>{0};
    // Tab 1 is today's list, and today's alert shows only there, not in the later tabs.
    QTest::newRow("today only under today") << monday << monday << QList<int>{1};
    // A next-day alert appears in tabs 2 to 5 together, so the later tabs cover overlapping,
    // widening ranges.
    QTest::newRow("tomorrow") << monday << monday.addDays(1) << QList<int>{2, 3, 4, 5};
    // Two days later but in the next month, the alert shows only in tab 5, even though it falls in
    // the same Sunday-to-Saturday week.
    QTest::newRow("same week, next month") << monday << QDate(2026, 4, 2) << QList<int>{5};
    QTest::newRow("next week, same month") << QDate(2026, 3, 10) << QDate(2026, 3, 20) << QList<int>{4, 5};
    QTest::newRow("next year") << monday << QDate(2027, 3, 31) << QList<int>{5};
}

// For each row, clicks every tab in turn and checks that the active index follows the click and
// that a1 appears exactly in the listed tabs.
void TstAgenda::periodTabs()
{
    QFETCH(QDate, today);
    QFETCH(QDate, date);
    QFETCH(QList<int>, tabs);
    // A second alert on the same date is marked deleted, so every tab must also leave out deleted
    // rows.
    addAlert(db(), QStringLiteral("a1"), date);
    addAlert(db(), QStringLiteral("gone"), date);
    sql::exec(db(), QStringLiteral("UPDATE alert SET deleted = 1 WHERE id = 'gone'"));
    GridServices grids(m_office->cfg);
    TFAlert window(data(), grids, nullptr, today);
    // The window opens on tab 0 before any click.
    QCOMPARE(window.periodIndex(), 0);
    // Tab buttons are found by the names TabPeriod0 up to kPeriodCount minus 1.
    for (int tab = 0; tab < AlertStore::kPeriodCount; ++tab) {
        click(&window, QStringLiteral("TabPeriod%1").arg(tab).toLatin1().constData());
        QCOMPARE(window.periodIndex(), tab);
        QCOMPARE(ids(window.rows()), tabs.contains(tab) ? QStringList{QStringLiteral("a1")} : QStringList{});
    }
}

// Searching by a date replaces the tab filter: the index becomes -1 and no tab stays checked. A
// cancelled search keeps the last list.
void TstAgenda::searchByDateLeavesTheTabs()
{
    const QDate today(2026, 3, 30);
    addAlert(db(), QStringLiteral("a1"), QDate(2026, 5, 7));
    addAlert(db(), QStringLiteral("a2"), QDate(2026, 5, 8));
    test::ScriptedPrompter prompts;
    GridServices grids(m_office->cfg);
    TFAlert window(data(), grids, nullptr, today);
    // The prompter hands this callback the date dialog the window opened; picking a date and
    // returning Accepted stands in for the user's choice.
    prompts.answerDialog([](QDialog *d) {
        static_cast<TFSelectDate *>(d)->setSelectedDate(QDate(2026, 5, 7));
        return int(QDialog::Accepted);
    });
    click(&window, "btnSearchDate");
    // -1 marks that the list comes from a search, not from a period tab.
    QCOMPARE(window.periodIndex(), -1);
    QCOMPARE(ids(window.rows()), QStringList{QStringLiteral("a1")});
    for (int tab = 0; tab < AlertStore::kPeriodCount; ++tab)
        QVERIFY(!child<QAbstractButton>(&window, QStringLiteral("TabPeriod%1").arg(tab).toLatin1().constData())
                     ->isChecked());
    // Cancelled: the list stays.
    prompts.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    // After the rejected dialog, the rows from the previous search are still there.
    click(&window, "btnSearchDate");
    QCOMPARE(ids(window.rows()), QStringList{QStringLiteral("a1")});
}

// Covers three paths: edit on an empty list adds a new appointment, editing a stored row rewrites
// it, and a cancelled add stores nothing.
void TstAgenda::editorStoresAndAddsWhenEmpty()
{
    const QDate today(2026, 3, 30);
    test::ScriptedPrompter prompts;
    GridServices grids(m_office->cfg);
    TFAlert window(data(), grids, nullptr, today);
    // Today's tab is empty at first, which makes the edit button act as add.
    click(&window, "TabPeriod1");
    QVERIFY(window.rows().isEmpty());

    // Edit on an empty list adds; the time is the picker's.
    prompts.answerDialog([](QDialog *d) {
        child<QLineEdit>(d, "EditTopic")->setText(QStringLiteral("جلسة صلح"));
        child<QLineEdit>(d, "EditClient")->setText(QStringLiteral("شركة النور"));
        child<QTimeEdit>(d, "TimeAppointment")->setTime(QTime(9, 15));
        child<QPlainTextEdit>(d, "MemoSubject")->setPlainText(QStringLiteral("إحضار العقد الأصلي"));
        return confirmDialog(d);
    });
    // With no current row, the callback fills the editor that opens, and its confirm inserts a
    // row.
    click(&window, "btnEdit");
    QCOMPARE(window.rows().size(), 1);
    const AlertRecord added = window.rows().first();
    QCOMPARE(added.topic, QStringLiteral("جلسة صلح"));
    // The new appointment takes the window's today as its date, since the callback never sets a
    // date.
    QCOMPARE(added.date, today);
    QCOMPARE(added.time, QTime(9, 15));
    // The new row becomes the current one.
    QCOMPARE(window.currentRow(), 0);

    // An appointment received with other values: confirming stores 0 in both.
    addAlert(db(), QStringLiteral("sync1"), today, 1, 7);
    // Clicking the tab again reloads the list, so the directly inserted sync1 is listed.
    click(&window, "TabPeriod1");
    const int row = ids(window.rows()).indexOf(QStringLiteral("sync1"));
    window.setCurrentRow(row);
    prompts.answerDialog([](QDialog *d) {
        // QCOMPARE returns from the enclosing function on failure, which cannot compile inside a
        // callback that returns int. Wrapping it in a void lambda called at once lets it check
        // that the editor loaded the stored 10:30.
        [&] { QCOMPARE(child<QTimeEdit>(d, "TimeAppointment")->time(), QTime(10, 30)); }();
        // Moving the date takes the row out of today's tab, which is checked below.
        child<QDateEdit>(d, "DateAppointment")->setDate(QDate(2026, 4, 1));
        return confirmDialog(d);
    });
    click(&window, "btnEdit");
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT is_urgent, priority, dt_appointment, time_appointment "
                                                 "FROM alert WHERE id = 'sync1'"));
    QVERIFY(q.next());
    // Saving from the editor writes 0 into both is_urgent and priority, replacing the 1 and 7 that
    // were inserted, while the untouched time stays 10:30.
    QCOMPARE(q.value(0).toInt(), 0);
    QCOMPARE(q.value(1).toInt(), 0);
    QCOMPARE(q.value(2).toDate(), QDate(2026, 4, 1));
    QCOMPARE(q.value(3).toTime(), QTime(10, 30));
    // Only the appointment added earlier remains under today.
    QCOMPARE(ids(window.rows()), QStringList{added.id});   // moved out of today's list

    // Cancel stores nothing.
    prompts.answerDialog([](QDialog *d) {
        child<QLineEdit>(d, "EditTopic")->setText(QStringLiteral("لا يحفظ"));
        return int(QDialog::Rejected);
    });
    click(&window, "btnAdd");
    // Still two rows, the added one and sync1, so the rejected add wrote nothing.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM alert")).toInt(), 2);
}

void TstAgenda::editorRefusesWithoutLosingInput()
{
    test::ScriptedPrompter prompts;
    AlertRecord r;
    r.date = QDate(2026, 3, 30);
    TFAMAlert editor(db(), r, nullptr);
    editor.show();
    // 256 characters is one more than the 255 the warning must name.
    const QString tooLong(256, QChar(u'ن'));
    child<QLineEdit>(&editor, "EditTopic")->setText(QStringLiteral("موعد"));
    child<QPlainTextEdit>(&editor, "MemoSubject")->setPlainText(tooLong);
    // Line fields take their column's length.
    QCOMPARE(child<QLineEdit>(&editor, "EditTopic")->maxLength(), 50);
    QCOMPARE(child<QLineEdit>(&editor, "EditClient")->maxLength(), 40);

    // The refused OK must raise a warning, keep the editor open and keep the long text for
    // correction.
    click(&editor, "BtnOk");
    QCOMPARE(prompts.asked().back().kind, QStringLiteral("warning"));
    QVERIFY(prompts.lastMessage().contains(QStringLiteral("255")));
    QVERIFY(editor.isVisible());
    QCOMPARE(child<QPlainTextEdit>(&editor, "MemoSubject")->toPlainText(), tooLong);

    // A database failure is told in Arabic with the server's text as detail; the editor stays.
    child<QPlainTextEdit>(&editor, "MemoSubject")->setPlainText(QStringLiteral("نص قصير"));
    // Renaming the table makes the save fail inside the database, without touching the editor.
    test::mustExec(db(), QStringLiteral("RENAME TABLE alert TO alert_away"));
    click(&editor, "BtnOk");
    QCOMPARE(prompts.asked().back().kind, QStringLiteral("error"));
    // The server's own text goes only into the detail, so the main message must not name the
    // table.
    QVERIFY(!prompts.asked().back().detail.isEmpty());
    QVERIFY(!prompts.lastMessage().contains(QStringLiteral("alert")));
    QVERIFY(editor.isVisible());
    // With the table restored, the same editor saves, and savedId finds the stored subject.
    test::mustExec(db(), QStringLiteral("RENAME TABLE alert_away TO alert"));
    click(&editor, "BtnOk");
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(AlertStore(db()).find(editor.savedId())->subject, QStringLiteral("نص قصير"));
}

void TstAgenda::appointmentTimeIsTypedLeftToRight()
{
    test::ScriptedPrompter prompts;
    AlertRecord r;
    r.date = QDate(2026, 3, 30);
    TFAMAlert editor(db(), r, nullptr);
    editor.show();
    // The window must be active, or the simulated key presses do not reach the time field.
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    child<QLineEdit>(&editor, "EditTopic")->setText(QStringLiteral("موعد"));
    auto *time = child<QTimeEdit>(&editor, "TimeAppointment");
    // The field is forced left to right with a 24-hour HH:mm format, so in an Arabic layout the
    // hours are still typed first.
    QCOMPARE(time->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(time->displayFormat(), QStringLiteral("HH:mm"));
    time->setFocus();
    // Hours first, as the lawyer reads them.
    time->setSelectedSection(QDateTimeEdit::HourSection);
    // Typing 15:30 into the hour section gives 15:30, and OK stores that time.
    QTest::keyClicks(time, QStringLiteral("15:30"));
    QCOMPARE(time->time(), QTime(15, 30));
    click(&editor, "BtnOk");
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(AlertStore(db()).find(editor.savedId())->time, QTime(15, 30));
}

// A declined confirmation leaves both rows. A confirmed one removes a2 from the list but only sets
// its deleted flag in the table.
void TstAgenda::deleteAsksFirst()
{
    const QDate today(2026, 3, 30);
    addAlert(db(), QStringLiteral("a1"), today);
    addAlert(db(), QStringLiteral("a2"), today);
    test::ScriptedPrompter prompts;
    GridServices grids(m_office->cfg);
    TFAlert window(data(), grids, nullptr, today);
    click(&window, "TabPeriod1");
    window.setCurrentRow(ids(window.rows()).indexOf(QStringLiteral("a2")));

    prompts.answerConfirm(false);
    click(&window, "btnDelete");
    QCOMPARE(prompts.asked().back().kind, QStringLiteral("confirm"));
    // The kind and the exact question text are both checked.
    QCOMPARE(prompts.lastMessage(), QStringLiteral("هل تريد حذف هذا التنبيه حقا ؟"));
    QCOMPARE(window.rows().size(), 2);

    // a2 is selected again before the second attempt, because the row position is looked up from
    // the list as it stands now.
    window.setCurrentRow(ids(window.rows()).indexOf(QStringLiteral("a2")));
    prompts.answerConfirm(true);
    click(&window, "btnDelete");
    QCOMPARE(ids(window.rows()), QStringList{QStringLiteral("a1")});
    // The row is still in the table, flagged deleted = 1.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT deleted FROM alert WHERE id = 'a2'")).toInt(), 1);
}

// ---------------------------------------------------------------- deadlines

void TstAgenda::dialogComputesTheDeadline()
{
    // No today is passed, so both dates start at the real current date.
    Tadd_deadline dialog(data());
    auto *base = child<agenda::OptionalDateEdit>(&dialog, "dtBase");
    auto *duration = child<QLineEdit>(&dialog, "edtDuration");
    auto *deadline = child<agenda::OptionalDateEdit>(&dialog, "dtDeadline");
    QCOMPARE(base->value(), QDate::currentDate());
    QCOMPARE(deadline->value(), QDate::currentDate());

    // No base date: typing a duration leaves the deadline alone.
    base->setValue(QDate());
    // With the base date empty, typing a duration does not recompute the deadline, whether it was
    // the default or one typed in.
    duration->setText(QStringLiteral("30"));
    QCOMPARE(deadline->value(), QDate::currentDate());
    deadline->setValue(QDate(2024, 5, 5));
    duration->setText(QStringLiteral("31"));
    QCOMPARE(deadline->value(), QDate(2024, 5, 5));

    duration->setText(QStringLiteral("30"));
    // Worked example: base 1 March 2024 plus 30 days gives 31 March.
    base->setValue(QDate(2024, 3, 1));
    QCOMPARE(deadline->value(), QDate(2024, 3, 31));
    // Plus 15 days lands on a Saturday and is kept as is: extension is off in a fresh office, so
    // no note is shown.
    duration->setText(QStringLiteral("15"));
    QCOMPARE(deadline->value(), QDate(2024, 3, 16));   // a Saturday: the office does not extend by default
    QVERIFY(child<QLabel>(&dialog, "lblExtension")->text().isEmpty());
    // A duration that is not a number counts as 0 while typing, so the deadline equals the base
    // date.
    duration->setText(QStringLiteral("abc"));
    QCOMPARE(deadline->value(), QDate(2024, 3, 1));
    // A negative duration goes backwards: ten days before 1 March 2024, a leap year, is 20
    // February.
    duration->setText(QStringLiteral("-10"));
    QCOMPARE(deadline->value(), QDate(2024, 2, 20));

    // The deadline may still be typed over; a base date emptied again changes nothing.
    deadline->setValue(QDate(2024, 4, 2));
    // Emptying the base after a typed deadline, then typing a duration, leaves the typed date in
    // place.
    base->setValue(QDate());
    duration->setText(QStringLiteral("7"));
    QCOMPARE(deadline->value(), QDate(2024, 4, 2));
}

void TstAgenda::dialogDatesStartTodayAndTakeTypedDates()
{
    const QDate today(2026, 12, 1);
    // The given today fills both date fields instead of the real clock.
    Tadd_deadline dialog(data(), nullptr, today);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *base = child<agenda::OptionalDateEdit>(&dialog, "dtBase");
    auto *deadline = child<agenda::OptionalDateEdit>(&dialog, "dtDeadline");
    QCOMPARE(base->value(), today);
    QCOMPARE(deadline->value(), today);
    // Dates are shown day, month, year with slashes.
    QCOMPARE(base->text(), QStringLiteral("01/12/2026"));
    // Typed as every other date field takes it: day, month, year.
    for (auto *field : {base, deadline}) {
        // Both fields are left to right, so typing starts at the day section and 14/12/2026 fills
        // day, month and year in order.
        QCOMPARE(field->layoutDirection(), Qt::LeftToRight);
        field->setFocus();
        field->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(field, QStringLiteral("14/12/2026"));
        QCOMPARE(field->value(), QDate(2026, 12, 14));
    }
}

void TstAgenda::dialogPicksACaseAndSaves()
{
    // One client with two cases in different states; only the first one is expected in the
    // dialog's list.
    const qint64 client = m_office->client(QStringLiteral("سعاد بن علي"));
    const qint64 open = m_office->caseOf(client, QStringLiteral("نزاع عقاري"), 2);
    m_office->caseOf(client, QStringLiteral("قضية محكوم فيها"), 3);
    // The court number on the open case must show in the case number field after the case is
    // chosen.
    sql::exec(db(), QStringLiteral("UPDATE affaire SET af_NumCourt = '24/00123' WHERE af_Id = ?"), {open});

    test::ScriptedPrompter prompts;
    Tadd_deadline dialog(data());
    // Only the case in state 2 is offered; the one in state 3 is left out.
    QCOMPARE(dialog.cases().size(), 1);   // judged cases are not offered
    // Choosing a case fills the title as case name, a slash, then client name.
    dialog.chooseCase(0);
    QCOMPARE(child<QLineEdit>(&dialog, "edtCaseTitle")->text(), QStringLiteral("نزاع عقاري / سعاد بن علي"));
    QCOMPARE(child<QLineEdit>(&dialog, "edtCaseNumber")->text(), QStringLiteral("24/00123"));

    // Without a deadline date (emptied) nothing is stored.
    dialog.show();
    // An emptied deadline date is refused with a message, and the dialog stays open.
    child<agenda::OptionalDateEdit>(&dialog, "dtDeadline")->setValue(QDate());
    click(&dialog, "btnSave");
    QCOMPARE(prompts.lastMessage(), QStringLiteral("أدخل التاريخ النهائي"));
    QVERIFY(dialog.isVisible());
    // A duration that is not a number is refused on saving.
    child<agenda::OptionalDateEdit>(&dialog, "dtBase")->setValue(QDate(2024, 3, 1));
    // While typing, a non-number counts as 0, but saving refuses it outright with a message.
    child<QLineEdit>(&dialog, "edtDuration")->setText(QStringLiteral("ثلاثون"));
    click(&dialog, "btnSave");
    QVERIFY(prompts.lastMessage().startsWith(QStringLiteral("المدة عدد صحيح")));
    QVERIFY(dialog.isVisible());

    // With a valid duration of 30 the deadline becomes base plus 30, the same 31 March as in the
    // earlier test.
    child<QLineEdit>(&dialog, "edtDuration")->setText(QStringLiteral("30"));
    // The kind is stored as the combo's label text, not as its index.
    child<QComboBox>(&dialog, "cmbType")->setCurrentIndex(3);
    click(&dialog, "btnSave");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const auto stored = DeadlineStore(db()).find(dialog.savedId());
    QVERIFY(stored);
    // The stored row links to the chosen case's id.
    QCOMPARE(stored->affaire, open);
    QCOMPARE(stored->caseTitle, QStringLiteral("نزاع عقاري / سعاد بن علي"));
    QCOMPARE(stored->typeLabel, QStringLiteral("الطعن بالنقض"));
    QCOMPARE(stored->deadlineDate, QDate(2024, 3, 31));
    QCOMPARE(stored->uuid.size(), 36);
}

void TstAgenda::dialogExtension_data()
{
    // extend is the office setting. base plus days gives the raw date. deadline is what the dialog
    // must show, and note is the explanation label, which stays empty when nothing was moved.
    QTest::addColumn<bool>("extend");
    QTest::addColumn<QDate>("base");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QDate>("deadline");
    QTest::addColumn<QString>("note");
    // 2024-03-15 is a Friday; 2025-05-01 (Labour day) a Thursday before the weekend.
    QTest::newRow("off, friday") << false << QDate(2024, 3, 1) << "14" << QDate(2024, 3, 15) << QString();
    // Friday and Saturday are the default rest days, so a Friday deadline moves to the Sunday
    // after.
    QTest::newRow("on, friday") << true << QDate(2024, 3, 1) << "14" << QDate(2024, 3, 17)
                                << QStringLiteral("يصادف يوم عطلة، مُدّد إلى الأحد 17/03/2024");
    // With extension off, a deadline on a holiday is kept as computed.
    QTest::newRow("off, holiday and weekend") << false << QDate(2025, 4, 1) << "30" << QDate(2025, 5, 1) << QString();
    // From a Thursday holiday, Friday and Saturday follow as rest days, so the first working day
    // is the Sunday.
    QTest::newRow("on, holiday and weekend") << true << QDate(2025, 4, 1) << "30" << QDate(2025, 5, 4)
                                             << QStringLiteral("يصادف يوم عطلة، مُدّد إلى الأحد 04/05/2025");
    // Already a working day: no change and no note, even with extension on.
    QTest::newRow("on, working day") << true << QDate(2024, 3, 1) << "30" << QDate(2024, 3, 31) << QString();
}

// The settings are written before the dialog is built, so the dialog reads the extension rule when
// it opens.
void TstAgenda::dialogExtension()
{
    QFETCH(bool, extend);
    QFETCH(QDate, base);
    QFETCH(QString, days);
    QFETCH(QDate, deadline);
    QFETCH(QString, note);
    // Uses the default rest days and only switches extension on or off.
    CalendarStore(db()).setSettings({WorkingDays::kDefaultRestDays, extend});
    // The fixed today only sets the starting dates, which the test then overwrites.
    Tadd_deadline dialog(data(), nullptr, QDate(2025, 1, 1));
    child<agenda::OptionalDateEdit>(&dialog, "dtBase")->setValue(base);
    child<QLineEdit>(&dialog, "edtDuration")->setText(days);
    QCOMPARE(child<agenda::OptionalDateEdit>(&dialog, "dtDeadline")->value(), deadline);
    QCOMPARE(child<QLabel>(&dialog, "lblExtension")->text(), note);
    // Typing over the computed date drops the explanation.
    child<agenda::OptionalDateEdit>(&dialog, "dtDeadline")->setValue(QDate(2025, 6, 1));
    // A deadline set by hand clears the note, because the note describes only a computed date.
    QVERIFY(child<QLabel>(&dialog, "lblExtension")->text().isEmpty());
}

// The deadline window toggles between browsing and editing. While editing, the grid and Add are
// disabled and the fields are editable. Save and Cancel return to browsing.
void TstAgenda::windowAddEditCancel()
{
    const QDate today(2026, 3, 30);
    addDeadline(db(), QStringLiteral("ب - قائمة"), QDate(2026, 4, 20));
    test::ScriptedPrompter prompts;
    TfrmDeadlines window(data(), nullptr, today);
    // Tab 0 lists only deadlines that are not done.
    QCOMPARE(titles(window.rows()), QStringList{QStringLiteral("ب - قائمة")});
    QVERIFY(!window.isEditing());
    // While browsing, the fields are read-only and Save is disabled.
    QVERIFY(child<QLineEdit>(&window, "edtCaseTitle")->isReadOnly());
    QVERIFY(!child<QAbstractButton>(&window, "btnSave")->isEnabled());

    click(&window, "btnAdd");
    QVERIFY(window.isEditing());
    // The grid is disabled during an edit, so the selection cannot change under unsaved input.
    QVERIFY(!child<QWidget>(&window, "DBGrid1")->isEnabled());
    QVERIFY(!child<QAbstractButton>(&window, "btnAdd")->isEnabled());
    // A new deadline starts at the window's today.
    QCOMPARE(child<agenda::OptionalDateEdit>(&window, "dtDeadline")->value(), today);
    child<QLineEdit>(&window, "edtCaseTitle")->setText(QStringLiteral("أ - جديد"));
    child<agenda::OptionalDateEdit>(&window, "dtDeadline")->setValue(QDate(2026, 4, 9));
    // A non-number duration is refused, the window stays in edit mode, and nothing typed is lost.
    child<QLineEdit>(&window, "edtDuration")->setText(QStringLiteral("عشرة"));
    click(&window, "btnSave");
    QVERIFY(prompts.lastMessage().startsWith(QStringLiteral("المدة عدد صحيح")));
    QVERIFY(window.isEditing());
    QCOMPARE(child<QLineEdit>(&window, "edtCaseTitle")->text(), QStringLiteral("أ - جديد"));
    child<QLineEdit>(&window, "edtDuration")->setText(QStringLiteral("10"));
    click(&window, "btnSave");
    QVERIFY(!window.isEditing());
    // The new row comes first and becomes current.
    QCOMPARE(titles(window.rows()), (QStringList{QStringLiteral("أ - جديد"), QStringLiteral("ب - قائمة")}));
    QCOMPARE(window.currentRow(), 0);
    const DeadlineRecord added = window.rows().first();
    QCOMPARE(added.uuid.size(), 36);
    QCOMPARE(added.durationDays, 10);
    // The base date was never touched, so it is stored as the window's today.
    QCOMPARE(added.baseDate, today);

    // Edit then cancel: nothing stored, the same row stays current.
    click(&window, "btnEdit");
    // After Edit, a changed title is thrown away by Cancel.
    child<QLineEdit>(&window, "edtCaseTitle")->setText(QStringLiteral("لا يحفظ"));
    click(&window, "btnCancel");
    QVERIFY(!window.isEditing());
    QCOMPARE(window.rows().first().caseTitle, QStringLiteral("أ - جديد"));
    QCOMPARE(child<QLineEdit>(&window, "edtCaseTitle")->text(), QStringLiteral("أ - جديد"));
    // Cancel reloads the stored values and keeps the same current row.
    QCOMPARE(window.currentRow(), 0);
    // Add then cancel: nothing added.
    click(&window, "btnAdd");
    // Add followed by Cancel leaves the count at two.
    click(&window, "btnCancel");
    QCOMPARE(window.rows().size(), 2);
}

void TstAgenda::doneMovesToTheSecondTab()
{
    addDeadline(db(), QStringLiteral("استئناف الحكم"), QDate(2026, 4, 20));
    test::ScriptedPrompter prompts;
    TfrmDeadlines window(data());
    QCOMPARE(window.rows().size(), 1);
    click(&window, "btnEdit");
    // Marking a deadline done and saving takes it out of tab 0.
    child<QCheckBox>(&window, "chkDone")->setChecked(true);
    click(&window, "btnSave");
    QVERIFY(window.rows().isEmpty());
    // Tab 1 lists the done deadlines, with the flag set.
    window.setTabIndex(1);
    QCOMPARE(titles(window.rows()), QStringList{QStringLiteral("استئناف الحكم")});
    QVERIFY(window.rows().first().done);
}

// Deleting hides the deadline from both tabs and from the dashboard agenda. The row stays in the
// table with deleted_at set.
void TstAgenda::deletedDeadlineVanishesButStays()
{
    // One deadline still running and one already done, so each tab holds one row.
    const quint64 running = addDeadline(db(), QStringLiteral("جار"), QDate(2026, 4, 20));
    addDeadline(db(), QStringLiteral("منجز"), QDate(2026, 4, 21), true);
    test::ScriptedPrompter prompts;
    TfrmDeadlines window(data());
    // Counts changed signals; it must fire only once, for the confirmed delete.
    QSignalSpy changed(&window, &TfrmDeadlines::changed);

    // The declined delete must show the exact question and keep the row.
    prompts.answerConfirm(false);
    click(&window, "btnDelete");
    QCOMPARE(prompts.lastMessage(), QStringLiteral("هل تريد بالتأكيد حذف هذا الموعد النهائي؟"));
    QCOMPARE(window.rows().size(), 1);

    prompts.answerConfirm(true);
    click(&window, "btnDelete");
    QVERIFY(window.rows().isEmpty());
    // A single signal in total, so the declined attempt sent none.
    QCOMPARE(changed.size(), 1);
    window.setTabIndex(1);
    QCOMPARE(titles(window.rows()), QStringList{QStringLiteral("منجز")});
    // The row still exists with deleted_at filled in, so the delete is a soft delete.
    QVERIFY(!sql::scalar(db(), QStringLiteral("SELECT deleted_at FROM deadlines WHERE id = ?"), {running}).isNull());
    // AgendaStore leaves out the deleted deadline too, so its id never appears among the items.
    for (const AgendaItem &item : AgendaStore::load(db(), HearingPeriods::All, QDate(2026, 4, 1)))
        QVERIFY(item.id != QString::number(running));
}

void TstAgenda::windowHintsAtNonWorkingDays()
{
    // Created done, so focusing it has to switch to tab 1.
    const quint64 id = addDeadline(db(), QStringLiteral("تعرض"), QDate(2026, 4, 20), true);
    TfrmDeadlines window(data(), nullptr, QDate(2026, 3, 30));
    // Opened on one deadline (the agenda's edit button): its tab, in edit mode.
    QVERIFY(window.focusDeadline(id));
    // focusDeadline selects the deadline's tab and opens it in edit mode.
    QCOMPARE(window.tabIndex(), 1);
    QVERIFY(window.isEditing());

    auto *hint = child<QLabel>(&window, "lblHint");
    auto *date = child<agenda::OptionalDateEdit>(&window, "dtDeadline");
    QVERIFY(hint->isHidden());
    // A Friday is a default rest day, so the hint appears and suggests the Sunday two days later,
    // after Saturday.
    date->setValue(QDate(2026, 4, 17));   // a Friday
    QVERIFY(!hint->isHidden());
    QVERIFY(hint->text().contains(QStringLiteral("الجمعة")));
    QVERIFY(hint->text().contains(QStringLiteral("19/04/2026")));
    // Applying the hint sets the suggested date, and the hint hides because that day is a working
    // day.
    click(&window, "btnApplyHint");
    QCOMPARE(date->value(), QDate(2026, 4, 19));
    QVERIFY(hint->isHidden());
}

// ---------------------------------------------------------------- office calendar

void TstAgenda::hijriHolidaysAreAddedOnce()
{
    // Hijri holidays are filled for the year of the given date and the year after, once only; rows
    // the office deletes are not put back.
    CalendarStore store(db());
    // Keeps only the dated, non-yearly holidays, which is where the Hijri entries go.
    auto dated = [&store] {
        QList<Holiday> out;
        for (const Holiday &h : store.holidays())
            if (!h.yearly)
                out << h;
        return out;
    };
    QCOMPARE(store.holidays().size(), 5);   // the fixed-date ones of the base script
    // A date in 2026 fills both the 2026 and the 2027 entries.
    store.ensureHijriHolidays(QDate(2026, 6, 1));
    const QList<Holiday> filled = dated();
    QCOMPARE(filled.size(), HijriHolidays::forYear(2026).size() + HijriHolidays::forYear(2027).size());
    QCOMPARE(filled.first().date.year(), 2026);
    QCOMPARE(filled.last().date.year(), 2027);

    // A holiday the office deleted stays deleted; the following year comes when it is next year's turn.
    store.removeHoliday(filled.first().id);
    // A later call in the same year adds nothing, so the removed holiday stays removed.
    store.ensureHijriHolidays(QDate(2026, 12, 31));
    QCOMPARE(dated().size(), filled.size() - 1);
    // The first call in 2027 adds only 2028's entries, since 2027's are already there.
    store.ensureHijriHolidays(QDate(2027, 1, 1));
    QCOMPARE(dated().size(), filled.size() - 1 + HijriHolidays::forYear(2028).size());

    // The calendar the deadlines use knows them.
    const WorkingDays cal = store.workingDays(QDate(2027, 1, 1));
    // WorkingDays treats both dated Hijri holidays and yearly ones as days off.
    QVERIFY(!cal.isWorkingDay(HijriHolidays::forYear(2027).first().date));
    QVERIFY(!cal.isWorkingDay(QDate(2027, 11, 1)));   // yearly, from the base script
}

void TstAgenda::holidaysPage()
{
    test::ScriptedPrompter prompts;
    // The page needs load() before its widgets hold the stored settings.
    THolidaysPage page(data(), nullptr, QDate(2026, 3, 30));
    page.load();
    // Checkbox names carry Qt's day number (Monday 1 to Sunday 7), so the defaults are Friday and
    // Saturday, with extension off.
    QVERIFY(child<QCheckBox>(&page, "chkRest5")->isChecked());
    QVERIFY(child<QCheckBox>(&page, "chkRest6")->isChecked());
    QVERIFY(!child<QCheckBox>(&page, "chkRest7")->isChecked());
    QVERIFY(!child<QCheckBox>(&page, "chkExtendDeadlines")->isChecked());
    QVERIFY(page.holidays().size() > 5);   // with this year's and next year's Hijri holidays

    // Every day off is refused; Sunday instead of Saturday with extension is stored.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        child<QCheckBox>(&page, QStringLiteral("chkRest%1").arg(day).toLatin1().constData())->setChecked(true);
    // All seven days checked: the save is refused with a message, and the stored rest days stay
    // the default.
    click(&page, "btnSaveCalendar");
    QCOMPARE(prompts.lastMessage(), QStringLiteral("لا يمكن أن تكون كل أيام الأسبوع أيام راحة"));
    QCOMPARE(CalendarStore(db()).settings().restDays, WorkingDays::kDefaultRestDays);
    // Only Friday and Sunday are checked this time.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        child<QCheckBox>(&page, QStringLiteral("chkRest%1").arg(day).toLatin1().constData())
            ->setChecked(day == Qt::Friday || day == Qt::Sunday);
    child<QCheckBox>(&page, "chkExtendDeadlines")->setChecked(true);
    click(&page, "btnSaveCalendar");
    const CalendarSettings s = CalendarStore(db()).settings();
    // Rest days are stored as a bit mask, one WorkingDays::bit per day, combined with OR.
    QCOMPARE(s.restDays, WorkingDays::bit(Qt::Friday) | WorkingDays::bit(Qt::Sunday));
    QVERIFY(s.extendDeadlines);

    // A holiday needs a name; a named one is listed and selected.
    const int before = page.holidays().size();
    // An empty name is refused, and the list size is unchanged.
    child<QLineEdit>(&page, "edtHolidayName")->clear();
    click(&page, "btnAddHoliday");
    QCOMPARE(prompts.lastMessage(), QStringLiteral("أدخل اسم العطلة"));
    QCOMPARE(page.holidays().size(), before);
    child<QDateEdit>(&page, "dtHoliday")->setDate(QDate(2026, 8, 18));
    child<QLineEdit>(&page, "edtHolidayName")->setText(QStringLiteral("العطلة القضائية"));
    click(&page, "btnAddHoliday");
    QCOMPARE(page.holidays().size(), before + 1);
    // The added holiday makes its date a non-working day in the calendar that deadlines use.
    QVERIFY(!CalendarStore(db()).workingDays(QDate(2026, 3, 30)).isWorkingDay(QDate(2026, 8, 18)));

    // Deleting asks first.
    prompts.answerConfirm(true);
    // The confirmed delete removes the selected row, which is the one just added, so the count and
    // the working day come back.
    click(&page, "btnDeleteHoliday");
    QCOMPARE(page.holidays().size(), before);
    QVERIFY(CalendarStore(db()).workingDays(QDate(2026, 3, 30)).isWorkingDay(QDate(2026, 8, 18)));
}

// Each window at the size it opens with, for a look (only when a folder is given).
void TstAgenda::screenshots()
{
    // Screenshots are taken only when this variable names a folder; otherwise the case is skipped.
    const QString dir = QString::fromLocal8Bit(qgetenv("MAKTAB_SCREENSHOT_DIR"));
    if (dir.isEmpty())
        QSKIP("MAKTAB_SCREENSHOT_DIR not set");
    const QDate today(2026, 3, 30);
    addAlert(db(), QStringLiteral("s1"), today);
    addAlert(db(), QStringLiteral("s2"), today);
    addDeadline(db(), QStringLiteral("نزاع عقاري / سعاد بن علي"), QDate(2026, 4, 17));
    addDeadline(db(), QStringLiteral("طعن في حكم / شركة النور"), QDate(2026, 4, 20));
    const qint64 client = m_office->client(QStringLiteral("سعاد بن علي"));
    m_office->caseOf(client, QStringLiteral("نزاع عقاري"), 2);
    // Extension is switched on so the add-deadline window can show an extended date with its note.
    CalendarStore(db()).setSettings({WorkingDays::kDefaultRestDays, true});
    // Shows the window, lets pending events run so the layout settles, checks that it fits within
    // 1366 by 740, then saves a PNG named after it.
    auto save = [&dir](QWidget *w, const char *name) {
        w->show();
        QApplication::processEvents();
        QVERIFY(w->width() <= 1366 && w->height() <= 740);
        QVERIFY(w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
    };
    GridServices grids(m_office->cfg);
    TFAlert alerts(data(), grids, nullptr, today);
    click(&alerts, "TabPeriod1");
    save(&alerts, "alerts");
    // The editor opens on the first row of today's tab.
    TFAMAlert editor(db(), alerts.rows().first(), nullptr);
    save(&editor, "alert-editor");
    TfrmDeadlines deadlines(data(), nullptr, today);
    // The deadline window is captured in edit mode.
    click(&deadlines, "btnEdit");
    save(&deadlines, "deadlines");
    Tadd_deadline add(data(), nullptr, today);
    add.chooseCase(0);
    child<agenda::OptionalDateEdit>(&add, "dtBase")->setValue(QDate(2026, 3, 1));
    child<QLineEdit>(&add, "edtDuration")->setText(QStringLiteral("47"));
    save(&add, "add-deadline");
    THolidaysPage page(data(), nullptr, today);
    page.load();
    // The holidays page gets a set size before it is captured.
    page.resize(760, 480);
    save(&page, "holidays");
}

// Creates the application object that the windows need and runs each private slot in order.
QTEST_MAIN(TstAgenda)
#include "tst_agenda.moc"
