#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace maktab::ical {

// One calendar entry: a whole day unless `time` is valid.
struct Event {
    QString uid;            // stable across exports: made from the row's own key
    QDate date;
    QTime time;
    QString summary;
    QString description;
    QString location;
    QDateTime modified;     // the row's last change (DTSTAMP)
};

// What an entry is made from, as both the office database and the web copy hold it.
struct Hearing {
    QString key;            // the hearing's own key
    QDate date;
    QString cause;
    QString caseNumber;     // "year/number"
    QString courtNumber;    // the case's number at the court
    QString client;
    QString adversary;
    QString court;
    QDateTime modified;
};
struct Appointment {
    QString key;
    QDate date;
    QTime time;
    QString topic;
    QString client;
    QString subject;
    QDateTime modified;
};
struct Deadline {
    QString key;            // the deadline's uuid
    QDate date;
    QString type;
    QString title;
    QString caseNumber;
    QString client;
    QString court;
    QString note;
    QDateTime modified;
};

Event hearingEvent(const Hearing &h);
Event appointmentEvent(const Appointment &a);
Event deadlineEvent(const Deadline &d);

// "year/number" as the office shows a case.
QString caseNumber(const QVariant &number, const QVariant &year);

// A whole calendar: CRLF line ends, every line folded at 75 octets.
QByteArray calendar(const QList<Event> &events, const QString &name);

// TEXT value escaping: backslash, semicolon, comma and line breaks.
QString escapeText(const QString &text);
// Folds one content line (without its line end) into lines of at most 75
// octets joined by CRLF and a space, never inside a UTF-8 sequence.
QByteArray fold(const QByteArray &line);

} // namespace maktab::ical
