/*
 * Tests the iCalendar export. The ical escaping and 75-octet line folding helpers are called
 * directly. A full export is run through the maktabctl program against an office database built by
 * test::Office, and its output is parsed back with libical. exportFor writes the password to a
 * file, passes that file's path instead of the password, and returns the bytes of the exported
 * file. The export test builds a hearing, an appointment, deadlines, a past case and a secret case
 * owned by another user. It then checks what account 1 and the owner each get, that the output is
 * valid iCalendar, and that the output is the same on every run.
 */
#include "cases/HearingFixture.h"
#include "calendar/ICalendar.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <libical/ical.h>

using namespace maktab;

class TstICalendar : public QObject {
    Q_OBJECT
private slots:
    void escapesText_data();
    void escapesText();
    void foldsAt75Octets_data();
    void foldsAt75Octets();
    void exportIsValidAndPrivate();

private:
    QByteArray exportFor(const test::Office &office, qint64 account);
    QTemporaryDir m_dir;
};

void TstICalendar::escapesText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain Arabic") << QStringLiteral("جلسة المحكمة") << QStringLiteral("جلسة المحكمة");
    // Semicolons and commas are escaped with a backslash.
    QTest::newRow("separators") << QStringLiteral("a;b,c") << QStringLiteral("a\\;b\\,c");
    // Input a, backslash, comma gives a, two backslashes, backslash, comma. Backslashes must be
    // escaped before the separators; otherwise the backslash added before the comma would itself
    // be doubled.
    QTest::newRow("backslash first") << QStringLiteral("a\\,") << QStringLiteral("a\\\\\\,");
    // CRLF, a lone LF and a lone CR each become one literal \n, so CRLF is not counted as two
    // breaks.
    QTest::newRow("line breaks") << QStringLiteral("1\r\n2\n3\r4") << QStringLiteral("1\\n2\\n3\\n4");
    // A colon is kept unescaped in text values.
    QTest::newRow("colon kept") << QStringLiteral("رقم: 5") << QStringLiteral("رقم: 5");
}

void TstICalendar::escapesText()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(ical::escapeText(text), escaped);
}

void TstICalendar::foldsAt75Octets_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("short") << QByteArray("SUMMARY:x");
    // A line of exactly 75 octets stays whole, while 76 needs one fold.
    QTest::newRow("exactly 75") << QByteArray(75, 'a');
    QTest::newRow("76") << QByteArray(76, 'a');
    QTest::newRow("long ASCII") << QByteArray(400, 'b');
    // Two-octet letters after an odd prefix: a naive cut lands inside a letter.
    QTest::newRow("Arabic") << QByteArray("DESCRIPTION:x") + QStringLiteral("محكمة ").repeated(40).toUtf8();
    // Each character here is a four-octet UTF-8 sequence, so a cut on any octet boundary other
    // than a sequence boundary would split one.
    QTest::newRow("four-octet") << QByteArray("SUMMARY:") + QString::fromUtf8("\xF0\x9F\x93\x85").repeated(50).toUtf8();
}

void TstICalendar::foldsAt75Octets()
{
    QFETCH(QByteArray, line);
    const QByteArray folded = ical::fold(line);
    // Pieces are split on LF; every piece except the last must end with CR, so each fold is a
    // CRLF.
    const QList<QByteArray> parts = folded.split('\n');
    for (int i = 0; i < parts.size(); ++i) {
        QByteArray part = parts.at(i);
        if (i + 1 < parts.size()) {
            // The CR is removed before the length check, because the 75-octet limit excludes the
            // line break.
            QVERIFY(part.endsWith('\r'));
            part.chop(1);
        }
        // The limit includes the leading space of a continuation line.
        QVERIFY2(part.size() <= 75, part.constData());
        // Every continuation line begins with the single space that marks a fold.
        if (i > 0)
            QVERIFY(part.startsWith(' '));
        // Every piece is whole UTF-8 on its own.
        QCOMPARE(QString::fromUtf8(part).toUtf8(), part);
    }
    // Removing each CRLF-plus-space must give the input back exactly, so folding only inserts
    // breaks and never drops or changes octets.
    QByteArray unfolded = folded;
    unfolded.replace("\r\n ", "");
    QCOMPARE(unfolded, line);
}

QByteArray TstICalendar::exportFor(const test::Office &office, qint64 account)
{
    // One output file per account. The password file is overwritten on each call.
    const QString file = m_dir.filePath(QStringLiteral("feed-%1.ics").arg(account));
    const QString pwFile = m_dir.filePath(QStringLiteral("pw"));
    QFile pw(pwFile);
    pw.open(QIODevice::WriteOnly);
    pw.write(office.params.password.toUtf8());
    pw.close();
    QProcess p;
    // The program's directory comes from MAKTAB_BIN_DIR. --since today keeps items dated before
    // today out of the export.
    p.start(qEnvironmentVariable("MAKTAB_BIN_DIR") + QStringLiteral("/maktabctl"),
            {QStringLiteral("ical"), QStringLiteral("export"), file, QStringLiteral("--account"),
             QString::number(account), QStringLiteral("--host"), office.params.host, QStringLiteral("--port"),
             QString::number(office.params.port), QStringLiteral("--user"), office.params.user,
             QStringLiteral("--password-file"), pwFile,
             QStringLiteral("--database"), office.params.database, QStringLiteral("--since"),
             QDate::currentDate().toString(Qt::ISODate)},
            QIODevice::ReadOnly);
    // A failed or timed-out run only logs its stderr. The file is still read, and the callers
    // check the result is not empty.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void TstICalendar::exportIsValidAndPrivate()
{
    test::Office office;
    const QDate tomorrow = QDate::currentDate().addDays(1);
    const qint64 court = office.court(QStringLiteral("محكمة سيدي امحمد، القسم المدني"));
    const qint64 own = office.pendingCase(office.client(QStringLiteral("بن علي"), QStringLiteral("محمد")), court, tomorrow);
    const qint64 secret = office.pendingCase(office.client(QStringLiteral("سري"), QStringLiteral("جدا")), court, tomorrow);
    // The second case is moved to user '2' and marked secret, so account 1 must not see it but
    // account 2 must.
    sql::exec(office.db, QStringLiteral("UPDATE affaire SET af_user = '2', af_secret = 1 WHERE af_Id = ?"), {secret});
    // The hearing three days ago falls before --since and must not appear.
    const qint64 old = office.pendingCase(office.client(QStringLiteral("قديم")), court, QDate::currentDate().addDays(-3));
    Q_UNUSED(old);
    // Each deadline falls ten days after tomorrow. The fixed UUIDs let the test find the events by
    // UID prefix.
    auto deadline = [&](qint64 afId, const QString &uuid) {
        sql::exec(office.db,
                  QStringLiteral("INSERT INTO deadlines (id, uuid, affaire, case_title, type_label, deadline_date) "
                                 "VALUES (UUID_SHORT(), ?, ?, 'ملف', 'استئناف', ?)"),
                  {uuid, afId, tomorrow.addDays(10)});
    };
    deadline(own, QStringLiteral("11111111-1111-1111-1111-111111111111"));
    deadline(secret, QStringLiteral("22222222-2222-2222-2222-222222222222"));
    // The subject contains ';' and ',' so escaping is checked through libical's parse.
    sql::exec(office.db,
              QStringLiteral("INSERT INTO alert (id, topic, dt_appointment, time_appointment, `client`, `Subject`) "
                             "VALUES ('A1', 'لقاء', ?, '09:30:00', 'بن علي', 'مراجعة; الملف, كاملا')"),
              {tomorrow});
    const QString ownNumber = office.value(QStringLiteral("SELECT CONCAT(af_Anne, '/', af_Num) FROM affaire WHERE af_Id = ?"),
                                           {own}).toString();

    const QByteArray ics = exportFor(office, 1);
    QVERIFY(!ics.isEmpty());
    // A second export of the same data gives identical bytes, so UIDs and ordering are derived
    // from the data.
    QCOMPARE(exportFor(office, 1), ics);   // stable: same UIDs, same bytes
    QVERIFY(ics.endsWith("\r\n"));
    // Equal counts mean every LF in the file belongs to a CRLF.
    QCOMPARE(ics.count("\r\n"), ics.count('\n'));
    for (const QByteArray &line : ics.split('\n'))
        QVERIFY2(line.size() <= 76, line.constData());   // 75 octets and the CR

    // A real calendar library reads it without complaint.
    icalcomponent *cal = icalparser_parse_string(ics.constData());
    QVERIFY(cal);
    QCOMPARE(icalcomponent_isa(cal), ICAL_VCALENDAR_COMPONENT);
    // libical records parse problems as error properties in the component; zero means it accepted
    // every line.
    QCOMPARE(icalcomponent_count_errors(cal), 0);
    QStringList uids, summaries;
    QString hearingLocation, hearingDescription;
    for (icalcomponent *e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        uids << QString::fromUtf8(icalcomponent_get_uid(e));
        summaries << QString::fromUtf8(icalcomponent_get_summary(e));
        // The hearing event carries the court as location and the client and case number in its
        // description.
        if (uids.last().startsWith(QLatin1String("hearing-"))) {
            hearingLocation = QString::fromUtf8(icalcomponent_get_location(e));
            hearingDescription = QString::fromUtf8(icalcomponent_get_description(e));
            // QDate::fromString with yyyyMMdd parses only an 8-digit string, so this also requires
            // the hearing's start to be a bare date rather than a date-time.
            QCOMPARE(QDate::fromString(QString::fromLatin1(icaltime_as_ical_string(icalcomponent_get_dtstart(e))),
                                       QStringLiteral("yyyyMMdd")),
                     tomorrow);
        }
        if (uids.last().startsWith(QLatin1String("appointment-"))) {
            // libical unescapes the text, so ';' and ',' come back literal, and the client and
            // subject lines are joined by a newline.
            QCOMPARE(QString::fromUtf8(icalcomponent_get_description(e)),
                     QStringLiteral("الموكل: بن علي\nالموضوع: مراجعة; الملف, كاملا"));
            // The appointment starts at the alert's time_appointment, 09:30.
            QCOMPARE(icalcomponent_get_dtstart(e).hour, 9);
        }
    }
    icalcomponent_free(cal);
    // Tomorrow's hearing, the appointment and the open deadline; nothing of the secret case.
    QCOMPARE(uids.size(), 3);
    QCOMPARE(uids.filter(QStringLiteral("deadline-11111111")).size(), 1);
    QCOMPARE(uids.filter(QStringLiteral("appointment-A1@")).size(), 1);
    QVERIFY(!summaries.join(QLatin1Char('|')).contains(QStringLiteral("سري")));
    // Account 1's own case number appears in exactly two summaries: its hearing and its deadline.
    QCOMPARE(summaries.filter(ownNumber).size(), 2);
    QCOMPARE(hearingLocation, QStringLiteral("محكمة سيدي امحمد، القسم المدني"));
    QVERIFY(hearingDescription.contains(QStringLiteral("الموكل: بن علي محمد")));
    QVERIFY(hearingDescription.contains(QStringLiteral("رقم القضية: ") + ownNumber));

    // The owner of the secret case sees it.
    const QByteArray owners = exportFor(office, 2);
    QVERIFY(owners.contains("deadline-22222222"));
    // Folding can split the Arabic name across lines, so each CRLF-plus-space is removed before
    // searching.
    QVERIFY(QString::fromUtf8(owners).remove(QStringLiteral("\r\n ")).contains(QStringLiteral("سري")));
}

QTEST_MAIN(TstICalendar)
#include "tst_icalendar.moc"
