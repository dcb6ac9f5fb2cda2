// Periods and agenda rules that need no database.
#include "dashboard/AgendaStore.h"
#include "dashboard/HearingPeriods.h"

#include <QtTest>

using namespace maktab;

// A Qt Test suite that pins down the date ranges HearingPeriods gives for the case tabs and agenda
// filters, the order AgendaStore::sort puts agenda items in, and how AgendaLook presents them:
// colours, icons, texts and day names. Each slot ending in _data fills a table of rows. QtTest
// then runs the slot of the same name without the suffix once per row, and that slot pulls the
// columns out by name with QFETCH. Every date is fixed, around Monday 2 March 2026, and "now" is 4
// March 2026 at 10:00, so the results never depend on the real clock.
class TstPeriods : public QObject {
    Q_OBJECT
private slots:
    void caseTabs_data();
    void caseTabs();
    void lastMonthAtMonthEnd();
    void agendaWeekNeverMoves_data();
    void agendaWeekNeverMoves();
    void agendaMonthAndAll();
    void agendaOrder();
    void appointmentLook_data();
    void appointmentLook();
    void deadlineLook_data();
    void deadlineLook();
    void icons_data();
    void icons();
    void dayNames();
};

// Week of Monday 2 March 2026.
void TstPeriods::caseTabs_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("weekFrom");
    QTest::addColumn<QDate>("weekTo");
    // The Saturday and Sunday rows expect the following Monday's week. For example, on Saturday 7
    // March the Week tab covers 9 to 15 March, not the week that is ending.
    const QDate mon(2026, 3, 2), nextMon(2026, 3, 9);
    QTest::newRow("Monday") << mon << mon << mon.addDays(6);
    QTest::newRow("Tuesday") << mon.addDays(1) << mon << mon.addDays(6);
    QTest::newRow("Wednesday") << mon.addDays(2) << mon << mon.addDays(6);
    QTest::newRow("Thursday") << mon.addDays(3) << mon << mon.addDays(6);
    QTest::newRow("Friday") << mon.addDays(4) << mon << mon.addDays(6);
    QTest::newRow("Saturday") << mon.addDays(5) << nextMon << nextMon.addDays(6);
    QTest::newRow("Sunday") << mon.addDays(6) << nextMon << nextMon.addDays(6);
}

void TstPeriods::caseTabs()
{
    QFETCH(QDate, today);
    QFETCH(QDate, weekFrom);
    QFETCH(QDate, weekTo);
    // The extra parentheses around each braced DayRange keep the comma inside the braces from
    // splitting the QCOMPARE macro's arguments.
    QCOMPARE(HearingPeriods::forTab(HearingPeriods::Week, today), (DayRange{weekFrom, weekTo}));
    QCOMPARE(HearingPeriods::forTab(HearingPeriods::Today, today), (DayRange{today, today}));
    QCOMPARE(HearingPeriods::forTab(HearingPeriods::Tomorrow, today), (DayRange{today.addDays(1), today.addDays(1)}));
    // Next30Days includes both ends, so it spans 31 calendar days, from today to today+30. NoTab
    // spans 8 days, from today to today+7.
    QCOMPARE(HearingPeriods::forTab(HearingPeriods::Next30Days, today), (DayRange{today, today.addDays(30)}));
    QCOMPARE(HearingPeriods::forTab(HearingPeriods::NoTab, today), (DayRange{today, today.addDays(7)}));
    // LastMonth ends yesterday and starts on the same day of the previous month.
    QCOMPARE(HearingPeriods::forTab(HearingPeriods::LastMonth, today),
             (DayRange{today.addMonths(-1), today.addDays(-1)}));
    // A hearing today is in today, the 30 days and, on a weekday, the week.
    QVERIFY(HearingPeriods::forTab(HearingPeriods::Next30Days, today).contains(today));
    // Week holds today only from Monday to Friday (dayOfWeek 1 to 5). On a weekend the range has
    // already moved to next Monday, so today falls outside it.
    QCOMPARE(HearingPeriods::forTab(HearingPeriods::Week, today).contains(today), today.dayOfWeek() <= 5);
    // LastMonth stops at yesterday, so it can never contain today.
    QVERIFY(!HearingPeriods::forTab(HearingPeriods::LastMonth, today).contains(today));
}

void TstPeriods::lastMonthAtMonthEnd()
{
    // Like the server's date_sub(.., INTERVAL 1 MONTH): clamped to the shorter month.
    QCOMPARE(HearingPeriods::forTab(0, QDate(2026, 3, 31)).from, QDate(2026, 2, 28));
    // Tab value 0 must give the last-month range. In the leap year 2024, 31 March clamps to 29
    // February instead of 28.
    QCOMPARE(HearingPeriods::forTab(0, QDate(2024, 3, 31)).from, QDate(2024, 2, 29));
    // On 1 January the range crosses the year boundary and covers all of December 2025, from the
    // 1st to the 31st.
    QCOMPARE(HearingPeriods::forTab(0, QDate(2026, 1, 1)), (DayRange{QDate(2025, 12, 1), QDate(2025, 12, 31)}));
}

void TstPeriods::agendaWeekNeverMoves_data()
{
    QTest::addColumn<QDate>("today");
    const QDate mon(2026, 3, 2);
    // The rows are named from the C-locale day names 1 to 7, Monday to Sunday, one row per day of
    // the week of 2 March.
    for (int i = 0; i < 7; ++i)
        QTest::newRow(qPrintable(QLocale::c().dayName(i + 1))) << mon.addDays(i);
}

void TstPeriods::agendaWeekNeverMoves()
{
    QFETCH(QDate, today);
    DayRange r;
    // agendaRange returns true and writes the bounds through the pointer when the filter has a
    // bounded range.
    QVERIFY(HearingPeriods::agendaRange(HearingPeriods::AgendaWeek, today, &r));
    // Unlike the Week tab, AgendaWeek stays at Monday 2 to Sunday 8 March on every day, weekend
    // included.
    QCOMPARE(r, (DayRange{QDate(2026, 3, 2), QDate(2026, 3, 8)}));
    QVERIFY(HearingPeriods::agendaRange(HearingPeriods::AgendaToday, today, &r));
    QCOMPARE(r, (DayRange{today, today}));
    QVERIFY(HearingPeriods::agendaRange(HearingPeriods::AgendaTomorrow, today, &r));
    QCOMPARE(r, (DayRange{today.addDays(1), today.addDays(1)}));
}

void TstPeriods::agendaMonthAndAll()
{
    DayRange r;
    QVERIFY(HearingPeriods::agendaRange(HearingPeriods::AgendaMonth, QDate(2024, 2, 10), &r));
    // AgendaMonth covers the whole calendar month of the given day, which is 29 days for February
    // 2024.
    QCOMPARE(r, (DayRange{QDate(2024, 2, 1), QDate(2024, 2, 29)}));
    // All has no bounds, so agendaRange returns false and r is not checked afterwards.
    QVERIFY(!HearingPeriods::agendaRange(HearingPeriods::All, QDate(2024, 2, 10), &r));
}

namespace {
// Builds an Alert-kind item with a time. The deadline helper below leaves the time unset and marks
// the item not done unless told otherwise.
AgendaItem appointment(const QString &id, const QDate &d, const QTime &t)
{
    AgendaItem a;
    a.kind = AgendaItem::Alert;
    a.id = id;
    a.date = d;
    a.time = t;
    return a;
}
AgendaItem deadline(const QString &id, const QDate &d, bool done = false)
{
    AgendaItem a;
    a.kind = AgendaItem::Deadline;
    a.id = id;
    a.date = d;
    a.done = done;
    return a;
}
} // namespace

void TstPeriods::agendaOrder()
{
    const QDate d(2026, 3, 4);
    QList<AgendaItem> items = {deadline(QStringLiteral("d2"), d.addDays(1)),
                               appointment(QStringLiteral("a3"), d.addDays(2), QTime(8, 0)),
                               deadline(QStringLiteral("dsame"), d),
                               appointment(QStringLiteral("a15"), d, QTime(15, 0)),
                               appointment(QStringLiteral("a0930"), d, QTime(9, 30)),
                               appointment(QStringLiteral("a1"), d.addDays(-1), QTime(18, 0))};
    // The expected order sorts by date first. Within 4 March the two appointments come in time
    // order, 09:30 before 15:00, and the untimed deadline follows them. The 5 March deadline comes
    // before the 6 March appointment.
    AgendaStore::sort(items);
    QStringList ids;
    for (const AgendaItem &i : items)
        ids << i.id;
    QCOMPARE(ids, (QStringList{QStringLiteral("a1"), QStringLiteral("a0930"), QStringLiteral("a15"),
                               QStringLiteral("dsame"), QStringLiteral("d2"), QStringLiteral("a3")}));
}

void TstPeriods::appointmentLook_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QColor>("icon");
    QTest::addColumn<QColor>("background");
    const QDate today(2026, 3, 4);
    // Against 10:00 on 4 March, a 09:00 appointment today has passed and shows grey on light grey.
    // 11:00 today is green on pale green, tomorrow is blue on white, and past days are grey. A
    // week ahead is black on white.
    QTest::newRow("today, time passed") << today << QTime(9, 0) << QColor(0x808080) << QColor(0xF0F0F0);
    QTest::newRow("today, later") << today << QTime(11, 0) << QColor(0x008000) << QColor(0xE8F5E8);
    QTest::newRow("tomorrow") << today.addDays(1) << QTime(8, 0) << QColor(0x0000FF) << QColor(Qt::white);
    QTest::newRow("yesterday") << today.addDays(-1) << QTime(23, 0) << QColor(0x808080) << QColor(0xF0F0F0);
    QTest::newRow("next week") << today.addDays(7) << QTime(8, 0) << QColor(Qt::black) << QColor(Qt::white);
}

void TstPeriods::appointmentLook()
{
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QColor, icon);
    QFETCH(QColor, background);
    const QDateTime now(QDate(2026, 3, 4), QTime(10, 0));
    const AgendaItem a = appointment(QStringLiteral("x"), date, time);
    QCOMPARE(AgendaLook::iconColor(a, now), icon);
    QCOMPARE(AgendaLook::background(a, now), background);
    // For an appointment, timeText is just its time as hh:mm, whatever the date.
    QCOMPARE(AgendaLook::timeText(a, now.date()), time.toString(QStringLiteral("hh:mm")));
}

void TstPeriods::deadlineLook_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("iconColor");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("textColor");
    // Open deadlines show the calendar icon: green on pale green today, navy on white ahead, and
    // red when past. The remaining-days text is blue. Done deadlines show the check mark in grey
    // whatever their date.
    QTest::newRow("today") << 0 << false << QStringLiteral("📅") << QColor(0x008000) << QColor(0xE8F5E8)
                           << QStringLiteral("متبقي 0 يوم") << QColor(0x0000FF);
    QTest::newRow("in 5 days") << 5 << false << QStringLiteral("📅") << QColor(0x000080) << QColor(Qt::white)
                               << QStringLiteral("متبقي 5 يوم") << QColor(0x0000FF);
    QTest::newRow("yesterday") << -1 << false << QStringLiteral("📅") << QColor(0xFF0000) << QColor(Qt::white)
                               << QStringLiteral("منتهي") << QColor(0xFF0000);
    QTest::newRow("done, past") << -3 << true << QStringLiteral("✓") << QColor(0x808080) << QColor(0xF0F0F0)
                                << QStringLiteral("مكتمل") << QColor(0x008000);
    QTest::newRow("done, today") << 0 << true << QStringLiteral("✓") << QColor(0x808080) << QColor(0xF0F0F0)
                                 << QStringLiteral("مكتمل") << QColor(0x008000);
}

void TstPeriods::deadlineLook()
{
    QFETCH(int, offset);
    QFETCH(bool, done);
    QFETCH(QString, icon);
    QFETCH(QColor, iconColor);
    QFETCH(QColor, background);
    QFETCH(QString, text);
    QFETCH(QColor, textColor);
    const QDateTime now(QDate(2026, 3, 4), QTime(10, 0));
    // The row offset counts days from 4 March. For example, -3 gives 1 March and 5 gives 9 March.
    AgendaItem d = deadline(QStringLiteral("1"), now.date().addDays(offset), done);
    d.caseTitle = QStringLiteral("قضية X");
    d.typeLabel = QStringLiteral("استئناف");
    QCOMPARE(AgendaLook::icon(d), icon);
    QCOMPARE(AgendaLook::iconColor(d, now), iconColor);
    QCOMPARE(AgendaLook::background(d, now), background);
    QCOMPARE(AgendaLook::timeText(d, now.date()), text);
    QCOMPARE(AgendaLook::timeColor(d, now.date()), textColor);
    QCOMPARE(AgendaLook::description(d), QStringLiteral("قضية: قضية X\nنوع الأجال :استئناف"));
    // The case-number line is added to the description only once hasCaseNumber is set. Setting
    // caseNumber alone is not what the first description check relied on.
    d.hasCaseNumber = true;
    d.caseNumber = QStringLiteral("12/2026");
    QCOMPARE(AgendaLook::description(d), QStringLiteral("قضية: قضية X\nنوع الأجال :استئناف\nرقم القضية: 12/2026"));
}

void TstPeriods::icons_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("icon");
    // An empty or unmatched topic falls back to the alarm-clock icon.
    QTest::newRow("empty") << QString() << QStringLiteral("⏰");
    QTest::newRow("no match") << QStringLiteral("جلسة") << QStringLiteral("⏰");
    QTest::newRow("call then words") << QStringLiteral("اتصال بالموكل غدا") << QStringLiteral("📞");
    // The topic contains words from two rules, and the meeting icon wins even though the call word
    // comes first in the text. The rule table's order decides, not the word's position in the
    // topic.
    QTest::newRow("earlier row wins") << QStringLiteral("اتصال قبل اجتماع") << QStringLiteral("👥");
    QTest::newRow("delivery") << QStringLiteral("استلام الوثائق") << QStringLiteral("📦");
    QTest::newRow("training") << QStringLiteral("دورة تدريب") << QStringLiteral("🎓");
}

void TstPeriods::icons()
{
    QFETCH(QString, topic);
    QFETCH(QString, icon);
    QCOMPARE(AgendaLook::appointmentIcon(topic), icon);
}

void TstPeriods::dayNames()
{
    const QStringList expected = {QStringLiteral("الاثنين"), QStringLiteral("الثلاثاء"), QStringLiteral("الأربعاء"),
                                  QStringLiteral("الخميس"),  QStringLiteral("الجمعة"),   QStringLiteral("السبت"),
                                  QStringLiteral("الأحد")};
    // 2 March 2026 is a Monday, so i = 0 to 6 walks Monday to Sunday in the same order as the
    // expected list.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(AgendaLook::arabicDayName(QDate(2026, 3, 2).addDays(i)), expected.at(i));
    AgendaItem a = appointment(QStringLiteral("x"), QDate(2026, 3, 8), QTime(9, 0));
    // dayText is the Arabic day name, a newline, then the date as dd/MM/yyyy. 8 March 2026 is a
    // Sunday.
    QCOMPARE(AgendaLook::dayText(a), QStringLiteral("الأحد\n08/03/2026"));
}

// Builds main() with a QCoreApplication, since these checks draw no widgets.
QTEST_GUILESS_MAIN(TstPeriods)
#include "tst_periods.moc"
