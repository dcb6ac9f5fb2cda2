/*
 * Drives WorkingDays, DeadlineRule and HijriHolidays through data-driven QtTest rows. Each _data
 * slot declares columns and rows, and the slot of the same name fetches one row at a time and
 * checks it. The calendar under test comes from office(), with a rest-day mask chosen per row. The
 * deadline rows first compute a date from a base and a day count. They then extend that date past
 * the rest days and holidays of the same calendar and compare the note and hint that result.
 */
#include "agenda/WorkingDays.h"

#include <QtTest>

using namespace maktab;

// The office calendar and the deadline arithmetic, without a database.
class TstWorkingDays : public QObject {
    Q_OBJECT
private slots:
    void nextWorkingDay_data();
    void nextWorkingDay();
    void duration_data();
    void duration();
    void extension_data();
    void extension();
    void hijriHolidays();
};

namespace {
// Labour day (yearly) and one dated court holiday.
WorkingDays office(int rest = WorkingDays::kDefaultRestDays)
{
    // The last field marks a holiday as yearly. The first entry also matches 1 May in other years,
    // which the 2025 rows rely on, so its year 2000 is never compared. The second entry matches
    // only 14 March 2024.
    return WorkingDays(rest, {{1, QDate(2000, 5, 1), QStringLiteral("عيد العمال"), true},
                              {2, QDate(2024, 3, 14), QStringLiteral("عطلة قضائية"), false}});
}
} // namespace

void TstWorkingDays::nextWorkingDay_data()
{
    QTest::addColumn<int>("rest");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("next");
    QTest::addColumn<QString>("reason");
    // With the default rest mask, Friday and Saturday are non-working, as the rows below show. A
    // working day comes back unchanged, with an empty reason.
    const int fs = WorkingDays::kDefaultRestDays;
    QTest::newRow("sunday works") << fs << QDate(2024, 3, 17) << QDate(2024, 3, 17) << QString();
    QTest::newRow("friday") << fs << QDate(2024, 3, 15) << QDate(2024, 3, 17) << QStringLiteral("الجمعة");
    QTest::newRow("saturday") << fs << QDate(2024, 3, 16) << QDate(2024, 3, 17) << QStringLiteral("السبت");
    // 14 March 2024 is a Thursday. The holiday, then Friday and Saturday, push the next working
    // day to Sunday the 17th, and the reason names the holiday rather than a weekday.
    QTest::newRow("holiday before the weekend") << fs << QDate(2024, 3, 14) << QDate(2024, 3, 17)
                                                << QStringLiteral("عطلة قضائية");
    QTest::newRow("dated holiday is one year only") << fs << QDate(2025, 3, 13) << QDate(2025, 3, 13) << QString();
    // 1 May 2025 is a Thursday, so the yearly holiday plus the weekend lands on Sunday 4 May.
    QTest::newRow("yearly holiday, any year") << fs << QDate(2025, 5, 1) << QDate(2025, 5, 4)
                                              << QStringLiteral("عيد العمال");
    QTest::newRow("sunday rest instead") << WorkingDays::bit(Qt::Sunday) << QDate(2024, 3, 15) << QDate(2024, 3, 15)
                                         << QString();
    // When every day is a rest day, nextWorkingDay returns an invalid QDate, and the reason is the
    // weekday name of that Monday.
    QTest::newRow("no working day at all") << WorkingDays::kAllDays << QDate(2024, 3, 18) << QDate()
                                           << QStringLiteral("الاثنين");
}

void TstWorkingDays::nextWorkingDay()
{
    QFETCH(int, rest);
    QFETCH(QDate, day);
    QFETCH(QDate, next);
    QFETCH(QString, reason);
    const WorkingDays cal = office(rest);
    QCOMPARE(cal.nextWorkingDay(day), next);
    // A day counts as working exactly when it is its own next working day. The invalid result of
    // the all-rest row therefore makes isWorkingDay false.
    QCOMPARE(cal.isWorkingDay(day), next == day);
    QCOMPARE(cal.reason(day), reason);
}

void TstWorkingDays::duration_data()
{
    // durationDays reads the trimmed text as a whole number. Blank text counts as zero and is
    // accepted. Letters, decimals and values past int range give 0 and are rejected. 40000 still
    // parses but fails isValidDuration.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("number") << "30" << 30 << true;
    QTest::newRow("spaces") << " 15 " << 15 << true;
    QTest::newRow("negative") << "-3" << -3 << true;
    QTest::newRow("blank") << "  " << 0 << true;
    QTest::newRow("letters") << "abc" << 0 << false;
    QTest::newRow("decimal") << "2.5" << 0 << false;
    QTest::newRow("beyond a century") << "40000" << 40000 << false;
    QTest::newRow("beyond an int") << "99999999999" << 0 << false;
}

void TstWorkingDays::duration()
{
    QFETCH(QString, text);
    QFETCH(int, days);
    QFETCH(bool, accepted);
    QCOMPARE(DeadlineRule::durationDays(text), days);
    QCOMPARE(DeadlineRule::isValidDuration(text), accepted);
}

void TstWorkingDays::extension_data()
{
    QTest::addColumn<QDate>("base");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("deadline");
    QTest::addColumn<QDate>("extended");
    QTest::addColumn<QString>("note");
    // deadline() adds calendar days to the base. 1 March 2024 plus 30 is Sunday 31 March, which
    // stays. Plus 15 is Saturday 16 March, moved to Sunday 17 with a note naming the new weekday
    // and a dd/MM/yyyy date. Minus 1 crosses into the leap day.
    QTest::newRow("30 days") << QDate(2024, 3, 1) << 30 << QDate(2024, 3, 31) << QDate(2024, 3, 31) << QString();
    QTest::newRow("15 days, a saturday") << QDate(2024, 3, 1) << 15 << QDate(2024, 3, 16) << QDate(2024, 3, 17)
                                         << QStringLiteral("يصادف يوم عطلة، مُدّد إلى الأحد 17/03/2024");
    QTest::newRow("backwards") << QDate(2024, 3, 1) << -1 << QDate(2024, 2, 29) << QDate(2024, 2, 29) << QString();
    QTest::newRow("holiday then weekend") << QDate(2025, 4, 1) << 30 << QDate(2025, 5, 1) << QDate(2025, 5, 4)
                                          << QStringLiteral("يصادف يوم عطلة، مُدّد إلى الأحد 04/05/2025");
    // An invalid base gives an invalid deadline, and extending it neither moves it nor writes a
    // note.
    QTest::newRow("no base") << QDate() << 30 << QDate() << QDate() << QString();
}

void TstWorkingDays::extension()
{
    QFETCH(QDate, base);
    QFETCH(int, days);
    QFETCH(QDate, deadline);
    QFETCH(QDate, extended);
    QFETCH(QString, note);
    QCOMPARE(DeadlineRule::deadline(base, days), deadline);
    const DeadlineRule::Extension e = DeadlineRule::extend(deadline, office());
    QCOMPARE(e.date, extended);
    // moved must be true exactly when the date changed, and hint() must return text exactly in
    // that case.
    QCOMPARE(e.moved, extended != deadline);
    QCOMPARE(e.note, note);
    QCOMPARE(DeadlineRule::hint(deadline, office()).isEmpty(), !e.moved);
}

void TstWorkingDays::hijriHolidays()
{
    // Eid al-Fitr 1445 was seen on 10 April 2024; the arithmetic calendar may differ by a day or two.
    const QList<Holiday> y2024 = HijriHolidays::forYear(2024);
    // Returns an invalid date when no holiday has that name, which makes the range check below
    // fail with an empty message.
    auto find = [&y2024](const QString &name) {
        for (const Holiday &h : y2024)
            if (h.name == name)
                return h.date;
        return QDate();
    };
    const QDate fitr = find(QStringLiteral("عيد الفطر"));
    QVERIFY2(fitr >= QDate(2024, 4, 8) && fitr <= QDate(2024, 4, 12), qPrintable(fitr.toString(Qt::ISODate)));
    const QDate adha = find(QStringLiteral("عيد الأضحى"));
    QVERIFY2(adha >= QDate(2024, 6, 14) && adha <= QDate(2024, 6, 18), qPrintable(adha.toString(Qt::ISODate)));
    // A Gregorian year holds each Hijri holiday once (twice for the few that recur within 354 days), all in that year.
    for (int year : {2024, 2025, 2026, 2027, 2030}) {
        const QList<Holiday> list = HijriHolidays::forYear(year);
        QVERIFY(list.size() >= 7 && list.size() <= 9);
        for (const Holiday &h : list) {
            QCOMPARE(h.date.year(), year);
            // Hijri holidays come back as dated entries, never yearly ones, because their
            // Gregorian date shifts from year to year.
            QVERIFY(!h.yearly);
        }
    }
}

// No widgets are used, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TstWorkingDays)
#include "tst_workingdays.moc"
