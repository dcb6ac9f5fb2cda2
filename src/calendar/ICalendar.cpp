/*
 * Builds iCalendar text for hearings, appointments and deadlines. Three mapping functions turn
 * each record into an Event. They give it a UID made of a kind prefix, the record key and a fixed
 * suffix, and a summary and description from which empty parts are dropped. calendar() then writes
 * the events into one VCALENDAR block with CRLF line ends. It escapes text values and folds long
 * lines by octet count without splitting UTF-8 characters. Events without a valid date are left
 * out. Timed events last one hour, and untimed ones become all-day events.
 */
#include "calendar/ICalendar.h"

#include <QStringList>
#include <QVariant>

namespace maktab::ical {

namespace {
// iCalendar's line limit, counted in octets and excluding the CRLF.
constexpr int kMaxOctets = 75;
const QString kUidDomain = QStringLiteral("@maktab");

// Writes one "label: value" line per non-blank value, with values trimmed. If every value is blank
// the result is empty, and calendar() then omits the property.
QString joinLines(const QList<std::pair<QString, QString>> &labelled)
{
    QStringList lines;
    for (const auto &[label, value] : labelled)
        if (!value.trimmed().isEmpty())
            lines << label + QStringLiteral(": ") + value.trimmed();
    return lines.join(QLatin1Char('\n'));
}

QString joinNonEmpty(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(separator);
}

QByteArray utc(const QDateTime &t)
{
    // An invalid modification time falls back to a fixed UTC stamp, so DTSTAMP is always written.
    const QDateTime v = t.isValid() ? t.toUTC() : QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    return v.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}
} // namespace

QString caseNumber(const QVariant &number, const QVariant &year)
{
    if (number.isNull() || year.isNull())
        return {};
    // Year first. For example, number 15 and year 2023 give "2023/15", and a null part gives an
    // empty string.
    return year.toString() + QLatin1Char('/') + number.toString();
}

Event hearingEvent(const Hearing &h)
{
    Event e;
    // The kind prefix keeps equal keys from different tables apart. For example, hearing key 12
    // and deadline key 12 give two distinct UIDs.
    e.uid = QStringLiteral("hearing-") + h.key + kUidDomain;
    e.date = h.date;
    // The fixed prefix keeps the first part non-empty even when the case number is blank.
    e.summary = joinNonEmpty({QStringLiteral("جلسة ") + h.caseNumber, h.client}, QStringLiteral(" - "));
    e.description = joinLines({{QStringLiteral("رقم القضية"), h.caseNumber},
                               {QStringLiteral("رقم القضية بالمحكمة"), h.courtNumber},
                               {QStringLiteral("الموكل"), h.client},
                               {QStringLiteral("الخصم"), h.adversary},
                               {QStringLiteral("المحكمة"), h.court},
                               {QStringLiteral("سبب التأجيل"), h.cause}});
    e.location = h.court;
    e.modified = h.modified;
    return e;
}

Event appointmentEvent(const Appointment &a)
{
    Event e;
    e.uid = QStringLiteral("appointment-") + a.key + kUidDomain;
    e.date = a.date;
    e.time = a.time;
    // An empty topic is replaced by a default word, so the summary never starts blank.
    e.summary = joinNonEmpty({a.topic.isEmpty() ? QStringLiteral("موعد") : a.topic, a.client}, QStringLiteral(" - "));
    e.description = joinLines({{QStringLiteral("الموكل"), a.client}, {QStringLiteral("الموضوع"), a.subject}});
    e.modified = a.modified;
    return e;
}

Event deadlineEvent(const Deadline &d)
{
    Event e;
    e.uid = QStringLiteral("deadline-") + d.key + kUidDomain;
    e.date = d.date;
    e.summary = joinNonEmpty({QStringLiteral("أجل ") + d.type, d.caseNumber, d.client}, QStringLiteral(" - "));
    e.description = joinLines({{QStringLiteral("القضية"), d.title},
                               {QStringLiteral("رقم القضية"), d.caseNumber},
                               {QStringLiteral("الموكل"), d.client},
                               {QStringLiteral("المحكمة"), d.court},
                               {QStringLiteral("ملاحظة"), d.note}});
    e.location = d.court;
    e.modified = d.modified;
    return e;
}

QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Backslash, semicolon and comma are the separators in iCalendar TEXT, so each is prefixed
        // with a backslash.
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || c == QLatin1Char(','))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\r')) {
            // For a CRLF pair the CR is skipped and the LF emits the escape, so "a\r\nb" gives one
            // \n. A lone CR still gives one.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                continue;
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            continue;   // other control characters are not allowed in TEXT
        else
            out += c;
    }
    return out;
}

QByteArray fold(const QByteArray &line)
{
    QByteArray out;
    int start = 0;
    int limit = kMaxOctets;
    // A line of 75 octets or fewer is returned unchanged. A 160-octet ASCII line is cut into 75,
    // then 74, then 11 octets.
    while (line.size() - start > limit) {
        int cut = start + limit;
        // Back up to the first octet of a UTF-8 sequence.
        while (cut > start && (uchar(line.at(cut)) & 0xC0) == 0x80)
            --cut;
        out += line.mid(start, cut - start);
        out += "\r\n ";
        start = cut;
        limit = kMaxOctets - 1;   // the leading space counts
    }
    out += line.mid(start);
    return out;
}

QByteArray calendar(const QList<Event> &events, const QString &name)
{
    QByteArray out;
    // Each logical line is folded first, then terminated with CRLF.
    auto line = [&out](const QByteArray &l) { out += fold(l) + "\r\n"; };
    // Empty values write no property at all, and non-empty ones are escaped before UTF-8 encoding.
    auto text = [&line](const char *property, const QString &value) {
        if (!value.isEmpty())
            line(QByteArray(property) + ':' + escapeText(value).toUtf8());
    };
    line("BEGIN:VCALENDAR");
    line("VERSION:2.0");
    line("PRODID:-//Maktab//Maktab 1.0//AR");
    line("CALSCALE:GREGORIAN");
    line("METHOD:PUBLISH");
    text("X-WR-CALNAME", name);
    for (const Event &e : events) {
        // Events without a valid date are dropped silently.
        if (!e.date.isValid())
            continue;
        line("BEGIN:VEVENT");
        line("UID:" + escapeText(e.uid).toUtf8());
        line("DTSTAMP:" + utc(e.modified));
        if (e.time.isValid()) {
            // Floating local time: the office's own clock, wherever the phone is.
            line("DTSTART:" + QDateTime(e.date, e.time).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1());
            line("DURATION:PT1H");
        } else {
            line("DTSTART;VALUE=DATE:" + e.date.toString(QStringLiteral("yyyyMMdd")).toLatin1());
            // DTEND is exclusive in iCalendar, so the following day makes a one-day all-day event.
            line("DTEND;VALUE=DATE:" + e.date.addDays(1).toString(QStringLiteral("yyyyMMdd")).toLatin1());
        }
        text("SUMMARY", e.summary);
        text("LOCATION", e.location);
        text("DESCRIPTION", e.description);
        // TRANSPARENT keeps these events from marking the time as busy.
        line("TRANSP:TRANSPARENT");
        line("END:VEVENT");
    }
    line("END:VCALENDAR");
    return out;
}

} // namespace maktab::ical
