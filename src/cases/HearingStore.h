#pragma once
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>

namespace maktab {

// One hearing of a case: its date and the cause of the postponement that set it.
struct HearingRow {
    qint64 reId = -1;
    QDate date;
    QString cause;
};

// What the hearing and verdict operations need to know about a case.
struct CaseFacts {
    qint64 afId = -1;
    int num = 0;
    int anne = 0;
    int classe = 0;
    int arch = 1;
    QVariant natureId;
    QString natureName;
    QVariant courtId;      // Af_Lieu, or null
    QString numCourt;
    qint64 clientId = -1;
    QString clientName;
    QVariant user;         // af_user
    QString verdict;
    QVariant verdictDate;
    QVariant currentHearing; // FDATE
};

// "تاجيل القضية الى"
struct Postponement {
    QDate date;
    QString cause;
    bool addAppointment = false;
};

// "ادخال معلومات القضية"
struct CourtInfo {
    QString numCourt;
    QDate date;
    QString cause;
    QString netUser;
    QString netPass;
};

// "استاناف القضية"
struct Resumption {
    QString numCourt;
    QDate date;
    QString cause;
    QString courtName;
    QString fee;
};

struct ResumeResult {
    qint64 newId = -1;
    int newNum = 0;
    int newYear = 0;
    int archiveNumber = 0;
};

// Statements of hearings, verdicts and resumptions.
class HearingStore {
public:
    explicit HearingStore(QSqlDatabase db) : m_db(std::move(db)) {}

    std::optional<CaseFacts> facts(qint64 afId) const;

    // A hearing through AddRetard: the case(s) numbered num/anne go to state 2
    // at `courtId` with court number `numCourt`.
    void addHearing(int num, int anne, const QDate &date, const QString &cause, const QVariant &courtId,
                    const QString &numCourt);
    // Postpones the case at its own court and number; with the box ticked,
    // also books the appointment. Throws DbError (nothing stored) on failure.
    void postpone(qint64 afId, const Postponement &p);
    static QString appointmentTopic(const CaseFacts &f);
    // A case without court information gets its number, credentials and first hearing.
    void completeCourtInfo(qint64 afId, const CourtInfo &info);

    void setVerdict(qint64 afId, const QString &text, const QDate &date);
    // Back to pending; the verdict date stays.
    void removeVerdict(qint64 afId);

    // The class a case of class `classe` is taken to; none when it cannot be resumed.
    static std::optional<int> appealClass(int classe);
    static double feeValue(const QString &text);
    // Copies the case into the next court's class, gives the copy its first
    // hearing, fee, nature and owner, and archives the former case: all or nothing.
    // Throws DbError; the caller checks appealClass() first (a refused class throws too).
    ResumeResult resume(qint64 afId, const Resumption &r);

    QList<HearingRow> hearings(int num, int anne) const;
    void setCause(qint64 reId, const QString &cause);
    void setDate(qint64 reId, const QDate &date);
    void deleteHearing(qint64 reId);
    // The text of a hearing's cause box without its leading label.
    static QString stripCauseLabel(const QString &text);

    // Widths of the columns these operations write.
    static constexpr int kCauseWidth = 40;
    static constexpr int kNumCourtWidth = 11;

private:
    QSqlDatabase m_db;
};

} // namespace maktab
