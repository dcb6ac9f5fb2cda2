#pragma once
#include "core/BoundQuery.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace maktab {

// What the pleadings list is narrowed to.
struct PleadingFilter {
    int courtClass = -1;      // af_Class, -1: any
    QString nature;           // the chamber's name (Na), empty: any
    QVariant lawyer;          // Us_id of the case's lawyer, invalid: any
    QString search;           // inside court number + client + document name
    QString orderField = QStringLiteral("created_at");
    bool descending = false;
};

// One pleading of a page, with what its file names are built from.
struct PleadingRow {
    qint64 id = -1;        // an_id
    qint64 caseId = -1;    // af_Id
    QString name;          // an_nom
    QString client;        // Cl
    QString court;         // Ncourt
    QString nature;        // Na
    int caseNum = 0;       // af_Num
    int year = 0;          // af_Anne
};

// Files written for a page: how many were written, how many were already
// there and kept, and the first one that could not be written.
struct PageWrite {
    int written = 0;
    int kept = 0;
    QString failedPath;
};

// The office-wide pleadings list, forty to a page, and the page's copies on disk.
class PleadingListStore {
public:
    static constexpr int kPageSize = 40;

    // `userId`: the logged-in account (another lawyer's confidential cases stay hidden).
    PleadingListStore(QSqlDatabase db, int userId) : m_db(std::move(db)), m_userId(userId) {}

    // The grid's columns in order; hidden ones follow.
    static QStringList shownColumns();
    // The statement of the whole list (no page limit).
    BoundQuery listQuery(const PleadingFilter &f) const;
    BoundQuery pageQuery(const PleadingFilter &f, int page) const;
    int count(const PleadingFilter &f) const;
    // 1 for up to forty rows (also none), otherwise enough pages for all.
    static int pageCount(int rows);
    QList<PleadingRow> rows(const PleadingFilter &f, int page) const;

    QStringList natureNames() const;
    // The office's lawyers: name and Us_id.
    QList<std::pair<QString, qint64>> lawyers() const;
    // The account's mirror folder (us_syc_path): absolute; a relative one (the
    // historical default "D:Affaires") is taken inside the user's home folder
    // without its drive letter; empty when none is set.
    QString lawyerFolder() const;

    // "client - document name" + `ext` in `folder`, as one safe segment.
    static QString exportPath(const QString &folder, const PleadingRow &r, const QString &ext = QStringLiteral(".doc"));
    // root / court / year / chamber / number + client / name + id + `ext`.
    static QString mirrorPath(const QString &root, const PleadingRow &r, const QString &ext = QStringLiteral(".doc"));

    // Writes every row to exportPath under its own format's extension, replacing
    // an earlier export; a name another row of the page took gets a number.
    PageWrite exportPage(const QList<PleadingRow> &rows, const QString &folder) const;
    // Writes every row to mirrorPath, creating the folders; an existing file stays.
    PageWrite mirrorPage(const QList<PleadingRow> &rows, const QString &root) const;

private:
    BoundQuery where(const PleadingFilter &f) const;

    QSqlDatabase m_db;
    int m_userId;
};

} // namespace maktab
