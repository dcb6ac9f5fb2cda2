#pragma once
#include "cases/CaseSearch.h"
#include "core/BoundQuery.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace maktab {

// A name shown in a list with the key it stands for.
struct NamedKey {
    QString name;
    QVariant key;
};

// A case file as the editor shows and saves it (columns of `affaire`).
struct CaseRecord {
    qint64 afId = -1;
    int afNum = 0;
    int afAnne = 0;
    int arch = 1;
    int afClass = -1;
    QVariant natureId;     // Na_id
    QString natureName;
    QString typeClient;
    qint64 clientId = -1;
    QString clientName;
    QString objectif;
    QDate dateDossier;
    QString contre;
    QString observation;
    QVariant prix;         // double, or null
    QVariant courtId;      // Co_id, or null
    QString courtName;
    QVariant numCourt;     // text, or null
    QString numEnq;
    QVariant userId;       // Us_id, or null
    QString userName;
    bool secret = false;
    QVariant plus1;        // QDate, or null
    // shown only
    QVariant lastHearing;
    QString lastCause;
};

struct FirstHearing {
    QDate date;
    QString cause;
};

struct NewCaseResult {
    qint64 afId = -1;
    int number = 0;
    int year = 0;
    bool numberChanged = false;
};

struct CourtRecord {
    QString nom;
    int classe = 0;
    QString tell;
    QString fax;
    QString wilaya;
    QString email;
};

// The zero date: a follow-up date no reminder ever matches.
inline QDate zeroDate() { return QDate(1899, 12, 30); }

// Serialises the numbering of new cases across workstations: hold it from
// choosing a number (GetNumNewAffaire) until the insert is committed. It is
// the server's named lock of this database, released on destruction and by
// the server when the connection drops. Throws DbError after 15 s of waiting.
class CaseNumberLock {
public:
    explicit CaseNumberLock(const QSqlDatabase &db);
    ~CaseNumberLock();
    CaseNumberLock(const CaseNumberLock &) = delete;
    CaseNumberLock &operator=(const CaseNumberLock &) = delete;

private:
    QSqlDatabase m_db;
};

// Every statement of the case windows.
class CaseStore {
public:
    explicit CaseStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // --- lists of the editor ---
    int proposeNumber() const;
    QList<NamedKey> courts() const;
    QList<NamedKey> lawyers() const;
    QList<NamedKey> naturesOfClass(int classPos) const;   // natures whose Na_Class is classPos + 1
    QList<NamedKey> naturesAvailable(int classPos) const; // natures whose flag for the class is 1

    std::optional<CaseRecord> load(qint64 afId) const;

    // Stores a new case (state 1, or 2 with its first hearing) in one
    // transaction. The office number is `proposedNumber` when no case of the
    // year holds it (deleted ones included), otherwise the year's next free
    // number; concurrent savers are serialised by a named lock.
    NewCaseResult insertCase(const CaseRecord &rec, int proposedNumber,
                             const std::optional<FirstHearing> &hearing);
    void updateCase(const CaseRecord &rec);
    qint64 addCourt(const CourtRecord &court);

    void softDelete(qint64 afId);
    int nextArchiveNumber() const;
    // `number` as typed (the database refuses a non-number); `year` four digits.
    void archive(qint64 afId, const QString &number, const QString &year);
    // Back to state 2 without a verdict, 3 with one; the archive number stays.
    void undoArchive(qint64 afId);

    // --- browser lists ---
    // Visible columns of the case lists, then af_Id and af_Arch.
    static QStringList browserFields();
    static QStringList browserTitles();
    static BoundQuery tabQuery(int state, int classe, const QVariant &nature, int userId);
    static BoundQuery sectionQuery(int state, int classe, int userId);
    static BoundQuery natureQuery(int state, int classe, const QVariant &nature, int userId);
    static BoundQuery quickSearchQuery(const QSqlDatabase &db, const QString &text, int userId);
    // The quick search a page at a time, in the typed search's order (latest
    // hearing, cases without one first, then the key); `condition` from
    // CaseSearch::condition. Columns: browserFields().
    static BoundQuery searchPage(const BoundQuery &condition, const std::optional<CasePlace> &after);
    // A state tab a page at a time, latest hearing first (cases without one
    // last), then the key: the same cases as tabQuery, read from the tables and
    // case_search instead of the view. Columns: browserFields().
    static BoundQuery tabPage(int state, int userId, const std::optional<CasePlace> &after, int classe = -1,
                              const QVariant &nature = QVariant());
    // Joins giving, for affaire `a`, the names vaffaire shows: client `c` (live
    // clients only), nature `n`, court `co` and lawyer `u`.
    static QString listJoins();
    // browserFields() of the cases `keys` (s_dated, s_date, s_id as `k`) gives, in `order`.
    static BoundQuery browserRows(const BoundQuery &keys, const QString &order);
    int countWithoutCourtInfo(int classe, int userId) const;

    // Advanced search options, in the order of the search window.
    enum FilterField { NumCourt, NumArchive, HearingDate, ClientName, CourtName, Adversary };
    // state 0: all states. At most 10 rows.
    static BoundQuery filterQuery(FilterField field, int state, const QString &text, int userId);

    // --- case picker ---
    static QStringList pickerFields();
    static BoundQuery pickerQuery(const QString &text, int userId);

private:
    QSqlDatabase m_db;
};

} // namespace maktab
