/*
 * Builds the office-wide pleadings list as SQL over the vreports view and writes one page of its
 * documents to disk. where() holds the filters and the per-user permission test, so count() and
 * listQuery() narrow to exactly the same rows. pageQuery() adds the page limit to listQuery(), and
 * rows() maps that page into PleadingRow values. exportPage() and mirrorPage() take those rows,
 * fetch each pleading's bytes from DocumentStore and write them under a name built from the row,
 * stopping at the first file that cannot be written.
 */
#include "documents/PleadingListStore.h"

#include "core/SearchText.h"
#include "core/Sql.h"
#include "documents/DocumentFiles.h"
#include "documents/DocumentStore.h"
#include "documents/FolderPaths.h"
#include "documents/MergeFields.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace maktab {

namespace {
// Selected after the shown columns but kept off the grid; rows() reads af_Id and af_Num by name
// from here, so both must stay for caseId and caseNum to be filled.
const QString kHidden = QStringLiteral("af_Id, af_Num, created_at");
} // namespace

QStringList PleadingListStore::shownColumns()
{
    return {QStringLiteral("an_id"),         QStringLiteral("an_nom"),       QStringLiteral("Cl"),
            QStringLiteral("af_NumCourt"),   QStringLiteral("af_TypeClient"), QStringLiteral("af_objectife"),
            QStringLiteral("af_Anne"),       QStringLiteral("VERDICT"),      QStringLiteral("Na"),
            QStringLiteral("Nclass"),        QStringLiteral("Ncourt")};
}

// Returns only the FROM/WHERE tail with its bound values, so the same text serves both SELECT
// COUNT(*) and the column list; values are appended in the order their placeholders appear.
BoundQuery PleadingListStore::where(const PleadingFilter &f) const
{
    BoundQuery q;
    // af_Id > 0 drops rows without a case, and Get_permission is asked about each case with the
    // logged-in account as the first bound value.
    q.statement = QStringLiteral(" FROM vreports WHERE af_Id > 0 AND Get_permission(af_Id, ?) = 1");
    q.values << m_userId;
    if (f.courtClass >= 0) {
        q.statement += QStringLiteral(" AND af_Class = ?");
        q.values << f.courtClass;
    }
    if (!f.nature.isEmpty()) {
        q.statement += QStringLiteral(" AND Na = ?");
        q.values << f.nature;
    }
    // The lawyer id is bound as text, whatever type the QVariant holds.
    if (f.lawyer.isValid()) {
        q.statement += QStringLiteral(" AND af_user = ?");
        q.values << f.lawyer.toString();
    }
    if (!f.search.trimmed().isEmpty()) {
        // A case without a court number still matches on its client or name.
        const BoundQuery like = search::likeCondition(
            QStringLiteral("CONCAT(COALESCE(af_NumCourt, ''), COALESCE(Cl, ''), an_nom)"), f.search.trimmed());
        q.statement += QStringLiteral(" AND ") + like.statement;
        q.values += like.values;
    }
    return q;
}

BoundQuery PleadingListStore::listQuery(const PleadingFilter &f) const
{
    // The order field is pasted into the statement text rather than bound, so only a shown column
    // or created_at may reach it; any other name falls back to created_at.
    QStringList orderable = shownColumns();
    orderable << QStringLiteral("created_at");
    const QString field = orderable.contains(f.orderField) ? f.orderField : QStringLiteral("created_at");
    BoundQuery w = where(f);
    // an_id last: pleadings saved in the same second keep one order across pages.
    w.statement = QStringLiteral("SELECT ") + shownColumns().join(QStringLiteral(", ")) + QStringLiteral(", ")
                  + kHidden + w.statement + QStringLiteral(" ORDER BY ") + field
                  + (f.descending ? QStringLiteral(" DESC") : QString()) + QStringLiteral(", an_id")
                  + (f.descending ? QStringLiteral(" DESC") : QString());
    return w;
}

BoundQuery PleadingListStore::pageQuery(const PleadingFilter &f, int page) const
{
    BoundQuery q = listQuery(f);
    q.statement += QStringLiteral(" LIMIT ?, ?");
    // Page 3 skips (3 - 1) * 40 = 80 rows and takes 40; page 0 or below is treated as page 1.
    q.values << (std::max(page, 1) - 1) * kPageSize << kPageSize;
    return q;
}

int PleadingListStore::count(const PleadingFilter &f) const
{
    // Uses where() alone, without ORDER BY or LIMIT, so the total covers every page of
    // listQuery().
    const BoundQuery w = where(f);
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT COUNT(*)") + w.statement, w.values);
    return q.next() ? q.value(0).toInt() : 0;
}

int PleadingListStore::pageCount(int rows)
{
    // 81 rows give (81 + 39) / 40 = 3 pages; 0 to 40 rows give 1, so an empty list still shows one
    // page.
    return rows <= kPageSize ? 1 : (rows + kPageSize - 1) / kPageSize;
}

QList<PleadingRow> PleadingListStore::rows(const PleadingFilter &f, int page) const
{
    QList<PleadingRow> out;
    QSqlQuery q = pageQuery(f, page).run(m_db);
    while (q.next()) {
        PleadingRow r;
        // Columns are read by name, so their position in the SELECT does not matter.
        r.id = q.value(QStringLiteral("an_id")).toLongLong();
        r.caseId = q.value(QStringLiteral("af_Id")).toLongLong();
        r.name = q.value(QStringLiteral("an_nom")).toString();
        r.client = q.value(QStringLiteral("Cl")).toString();
        r.court = q.value(QStringLiteral("Ncourt")).toString();
        r.nature = q.value(QStringLiteral("Na")).toString();
        r.caseNum = q.value(QStringLiteral("af_Num")).toInt();
        r.year = q.value(QStringLiteral("af_Anne")).toInt();
        out << r;
    }
    return out;
}

QStringList PleadingListStore::natureNames() const
{
    QStringList out;
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT DISTINCT Na_Nom FROM nature ORDER BY Na_Nom"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QList<std::pair<QString, qint64>> PleadingListStore::lawyers() const
{
    QList<std::pair<QString, qint64>> out;
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT Us_Nom, Us_id FROM `user` WHERE deleted = 0 AND us_Type = 0 "
                                                 "ORDER BY Us_id"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toLongLong()});
    return out;
}

QString PleadingListStore::lawyerFolder() const
{
    // The stored path is trimmed; an unset or blank value yields an empty string, meaning no
    // mirror folder.
    QString path = sql::scalar(m_db, QStringLiteral("SELECT us_syc_path FROM `user` WHERE Us_id = ?"), {m_userId})
                       .toString()
                       .trimmed();
    if (path.isEmpty())
        return {};
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // Where Qt does not treat the path as absolute, a leading drive letter with an optional
    // separator is dropped and backslashes become slashes. "D:Affaires" becomes "Affaires" and
    // C:\Cases\Old becomes "Cases/Old", both placed under the home folder. A path that was only a
    // drive falls back to Affaires.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]?"));
    path.remove(drive);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QDir::home().filePath(path.isEmpty() ? QStringLiteral("Affaires") : path));
}

QString PleadingListStore::exportPath(const QString &folder, const PleadingRow &r, const QString &ext)
{
    // With a blank client the stem is just the document name; otherwise it is "client - name",
    // with the client trimmed and the name as stored.
    const QString stem = r.client.trimmed().isEmpty() ? r.name : r.client.trimmed() + QStringLiteral(" - ") + r.name;
    return pathInside(folder, {stem + ext});
}

QString PleadingListStore::mirrorPath(const QString &root, const PleadingRow &r, const QString &ext)
{
    // The case folder joins the case number and the client with no separator: number 12 and client
    // X give "12X".
    return pathInside(root, {r.court, QString::number(r.year), r.nature, QString::number(r.caseNum) + r.client,
                             pleadingFileName(r.name, r.id, ext)});
}

PageWrite PleadingListStore::exportPage(const QList<PleadingRow> &rows, const QString &folder) const
{
    PageWrite w;
    DocumentStore docs(m_db);
    QSet<QString> written;
    for (const PleadingRow &r : rows) {
        const QByteArray bytes = docs.bytes(DocKind::Pleading, r.id);
        // The extension comes from the stored bytes through pleadingFormat, not from a fixed .doc.
        const QString named = exportPath(folder, r, pleadingFormat(bytes));
        // Two rows of one name (one client, two cases) make two files, never one over the other.
        QString path = named;
        // written only tracks paths taken in this call. A clash tries numberedPath(named, 2), then
        // 3, and so on until an untaken path is found. A file left by an earlier export is not
        // checked and goes straight to writeOver.
        for (int n = 2; !path.isEmpty() && written.contains(path); ++n)
            path = numberedPath(named, n);
        written.insert(path);
        // An empty path is reported as the folder itself. The loop stops at the first failure, so
        // failedPath names that row alone and later rows are not tried.
        if (path.isEmpty() || !writeOver(path, bytes)) {
            w.failedPath = path.isEmpty() ? folder : path;
            break;
        }
        ++w.written;
    }
    return w;
}

PageWrite PleadingListStore::mirrorPage(const QList<PleadingRow> &rows, const QString &root) const
{
    PageWrite w;
    DocumentStore docs(m_db);
    for (const PleadingRow &r : rows) {
        const QByteArray bytes = docs.bytes(DocKind::Pleading, r.id);
        const QString path = mirrorPath(root, r, pleadingFormat(bytes));
        // Every folder down to the file is created first; a failure reports that folder, not the
        // file.
        if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path())) {
            w.failedPath = path.isEmpty() ? root : QFileInfo(path).path();
            break;
        }
        // An existing mirror copy is counted as kept and is never replaced, even when the stored
        // pleading has changed since.
        if (QFileInfo::exists(path)) {
            ++w.kept;
            continue;
        }
        // A failed write ends the page here, as a failed folder does.
        if (!writeIfAbsent(path, bytes)) {
            w.failedPath = path;
            break;
        }
        ++w.written;
    }
    return w;
}

} // namespace maktab
