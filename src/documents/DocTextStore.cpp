#include "documents/DocTextStore.h"

#include "cases/DbTransaction.h"
#include "core/Sql.h"
#include "db/OfficeRepair.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

namespace maktab {

namespace {

// Table names come only from here.
QString table(DocKind kind) { return kind == DocKind::Pleading ? QStringLiteral("report") : QStringLiteral("annexe"); }

} // namespace

QList<PendingText> DocTextStore::pending(int limit, bool retryFailed) const
{
    const QString missing = retryFailed ? QStringLiteral("(t.d_id IS NULL OR t.d_state = 2)") : QStringLiteral("t.d_id IS NULL");
    QList<PendingText> out;
    for (const DocKind kind : {DocKind::Pleading, DocKind::Attachment}) {
        if (out.size() >= limit)
            break;
        QSqlQuery q = sql::exec(m_db,
                                QStringLiteral("SELECT d.an_id, d.Ext FROM %1 d LEFT JOIN doc_text t ON t.d_kind = ? AND t.d_id = d.an_id "
                                               "WHERE d.deleted = 0 AND d.Bfile IS NOT NULL AND %2 ORDER BY d.an_id DESC LIMIT %3")
                                    .arg(table(kind), missing)
                                    .arg(limit - out.size()),
                                {int(kind)});
        while (q.next()) {
            PendingText p;
            p.kind = kind;
            p.id = q.value(0).toLongLong();
            p.ext = q.value(1).toString();
            if (p.ext.isEmpty() && kind == DocKind::Pleading)
                p.ext = QStringLiteral(".doc");
            out << p;
        }
    }
    return out;
}

std::optional<QByteArray> DocTextStore::bytes(DocKind kind, qint64 id, QByteArray *digest) const
{
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT Bfile FROM %1 WHERE an_id = ? AND deleted = 0 AND Bfile IS NOT NULL")
                                      .arg(table(kind)),
                            {id});
    if (!q.next())
        return std::nullopt;
    QByteArray b = q.value(0).toByteArray();
    if (digest)
        *digest = QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex();
    return b;
}

bool DocTextStore::store(DocKind kind, qint64 id, const QByteArray &digest, const ExtractedText &text) const
{
    const QString terms = text.state == ExtractedText::State::Text ? doc_terms::indexTerms(text.text) : QString();
    DbTransaction tx(m_db);
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("INSERT INTO doc_text (d_kind, d_id, d_state, d_pages, d_text) "
                                           "SELECT ?, ?, ?, ?, ? FROM %1 WHERE an_id = ? AND SHA1(Bfile) = ? "
                                           "ON DUPLICATE KEY UPDATE d_state = VALUES(d_state), d_pages = VALUES(d_pages), "
                                           "d_text = VALUES(d_text), d_made = CURRENT_TIMESTAMP")
                                .arg(table(kind)),
                            {int(kind), id, int(text.state), text.pages, text.text, id, QString::fromLatin1(digest)});
    if (q.numRowsAffected() <= 0)
        return false;   // the document holds other bytes now (or is gone)
    sql::exec(m_db, QStringLiteral("REPLACE INTO doc_terms (d_kind, d_id, d_terms) VALUES (?, ?, ?)"),
              {int(kind), id, terms.isEmpty() ? QStringLiteral("") : terms});
    sql::exec(m_db, QStringLiteral("DELETE FROM doc_words WHERE w_kind = ? AND w_id = ?"), {int(kind), id});
    db::fillDocWords(m_db, std::pair{int(kind), id});
    tx.commit();
    return true;
}

int DocTextStore::removeOrphans() const
{
    int n = 0;
    for (const DocKind kind : {DocKind::Pleading, DocKind::Attachment}) {
        // The words of documents gone first, found through their row of doc_terms.
        QSqlQuery gone = sql::exec(m_db, QStringLiteral("SELECT t.d_id FROM doc_terms t LEFT JOIN %1 d ON d.an_id = t.d_id "
                                                        "WHERE t.d_kind = ? AND d.an_id IS NULL")
                                             .arg(table(kind)),
                                   {int(kind)});
        while (gone.next())
            sql::exec(m_db, QStringLiteral("DELETE FROM doc_words WHERE w_kind = ? AND w_id = ?"), {int(kind), gone.value(0)});
        for (const char *t : {"doc_text", "doc_terms"}) {
            QSqlQuery q = sql::exec(m_db, QStringLiteral("DELETE t FROM %2 t LEFT JOIN %1 d ON d.an_id = t.d_id "
                                                         "WHERE t.d_kind = ? AND d.an_id IS NULL")
                                              .arg(table(kind), QLatin1String(t)),
                                    {int(kind)});
            n += q.numRowsAffected();
        }
    }
    return n;
}

QList<TextMatch> DocTextStore::search(const QString &typed, const QString &userId, std::optional<qint64> caseId, int limit) const
{
    const QString query = doc_terms::booleanQuery(typed);
    if (query.isEmpty())
        return {};
    limit = qMax(1, limit);
    // The visible, live documents among `keys`, with what the list shows.
    auto visible = [&](DocKind kind, const QStringList &keys) {
        QHash<qint64, TextMatch> out;
        if (keys.isEmpty())
            return out;
        QVariantList values{userId};
        QString marks;
        for (const QString &k : keys) {
            marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
            values << k.toLongLong();
        }
        if (caseId)
            values << *caseId;
        QSqlQuery q = sql::exec(m_db,
                                QStringLiteral("SELECT d.an_id, d.an_nom, d.an_aff, a.af_Num, a.af_Anne, "
                                               "CONCAT_WS(' ', c.Cl_Nom, c.Cl_Prenom) FROM %1 d "
                                               "JOIN affaire a ON a.af_Id = d.an_aff LEFT JOIN client c ON c.Cl_Id = a.af_Client "
                                               "WHERE d.deleted = 0 AND a.af_user > 0 AND (a.af_user = ? OR a.af_secret <> 1) "
                                               "AND d.an_id IN (%2)%3")
                                    .arg(table(kind), marks, caseId ? QStringLiteral(" AND d.an_aff = ?") : QString()),
                                values);
        while (q.next()) {
            TextMatch m;
            m.kind = kind;
            m.id = q.value(0).toLongLong();
            m.name = q.value(1).toString();
            m.caseId = q.value(2).toLongLong();
            m.caseNumber = q.value(3).toString() + QLatin1Char('/') + q.value(4).toString();
            m.client = q.value(5).toString();
            out.insert(m.id, m);
        }
        return out;
    };
    QList<TextMatch> out;
    if (caseId) {
        // One case holds few documents: their words are compared here.
        const QList<QStringList> groups = doc_terms::queryGroups(typed);
        QStringList keys[2];
        for (const DocKind kind : {DocKind::Pleading, DocKind::Attachment}) {
            QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT t.d_id, t.d_terms FROM doc_terms t JOIN %1 d ON d.an_id = t.d_id "
                                                         "WHERE t.d_kind = ? AND d.an_aff = ? AND d.deleted = 0")
                                              .arg(table(kind)),
                                    {int(kind), *caseId});
            while (q.next())
                if (doc_terms::termsMatch(q.value(1).toString(), groups))
                    keys[int(kind)] << q.value(0).toString();
        }
        for (const DocKind kind : {DocKind::Pleading, DocKind::Attachment})
            for (const TextMatch &m : visible(kind, keys[int(kind)]))
                out << m;
        std::sort(out.begin(), out.end(), [](const TextMatch &a, const TextMatch &b) { return a.id > b.id; });
        if (out.size() > limit)
            out = out.mid(0, limit);
    }
    // How many documents hold each typed form: a word in many is ranked from
    // doc_words a page at a time; the full-text index lists every match.
    const QList<QStringList> groups = doc_terms::queryGroups(typed);
    QHash<QString, qint64> docs;
    bool frequent = false;
    if (!caseId) {
        QVariantList forms;
        QString marks;
        for (const QStringList &g : groups)
            for (const QString &f : g) {
                forms << f;
                marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
            }
        QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT w_term, COUNT(*) FROM doc_words WHERE w_term IN (%1) GROUP BY w_term")
                                          .arg(marks),
                                forms);
        while (q.next())
            docs.insert(q.value(0).toString(), q.value(1).toLongLong());
        qint64 rarest = std::numeric_limits<qint64>::max();
        for (const QStringList &g : groups) {
            qint64 n = 0;
            for (const QString &f : g)
                n += docs.value(f);
            rarest = qMin(rarest, n);
        }
        frequent = rarest >= m_postingsFrom;
    }
    // The best matches first (a short read), then who may see them; more are
    // read only when too many were left out.
    for (int fetch = limit * 4; !caseId; fetch *= 4) {
        out.clear();
        std::optional<Ranked> fromWords = frequent ? rankFromWords(groups, docs, fetch) : std::nullopt;
        Ranked ranked;
        if (fromWords) {
            ranked = *fromWords;
        } else {
            QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT d_kind, d_id, MATCH(d_terms) AGAINST (? IN BOOLEAN MODE) AS score "
                                                         "FROM doc_terms WHERE MATCH(d_terms) AGAINST (? IN BOOLEAN MODE) "
                                                         "ORDER BY score DESC, d_id DESC LIMIT %1")
                                              .arg(fetch),
                                    {query, query});
            while (q.next())
                ranked.append({q.value(0).toInt() == 1 ? DocKind::Pleading : DocKind::Attachment, q.value(1).toLongLong(),
                               q.value(2).toDouble()});
        }
        QStringList keys[2];
        for (const auto &[kind, id, score] : std::as_const(ranked))
            keys[int(kind)] << QString::number(id);
        const QHash<qint64, TextMatch> seen[2] = {visible(DocKind::Attachment, keys[0]), visible(DocKind::Pleading, keys[1])};
        for (const auto &[kind, id, score] : std::as_const(ranked)) {
            const auto it = seen[int(kind)].constFind(id);
            if (it == seen[int(kind)].constEnd())
                continue;
            TextMatch m = *it;
            m.score = score;
            out << m;
            if (out.size() == limit)
                break;
        }
        if (out.size() == limit || ranked.size() < fetch)
            break;
    }
    for (TextMatch &m : out) {
        const QString text = sql::scalar(m_db, QStringLiteral("SELECT d_text FROM doc_text WHERE d_kind = ? AND d_id = ?"),
                                         {int(m.kind), m.id})
                                 .toString();
        m.snippet = doc_terms::snippet(text, typed);
    }
    return out;
}

std::optional<DocTextStore::Ranked> DocTextStore::rankFromWords(const QList<QStringList> &groups,
                                                                const QHash<QString, qint64> &docs, int fetch) const
{
    // The index scores a document by the sum, over the typed forms it holds, of
    // the square of log10(documents / documents holding the form) (each form is
    // stored once per document). A document
    // holds each word in one or more of its forms: every such choice of forms
    // has its score, and the choices are read best first, each newest first.
    struct Choice {
        QStringList held, lacked;
        double score = 0;
    };
    const double total = qMax(1.0, sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM doc_terms")).toDouble());
    auto weight = [&](const QString &form) {
        // A form in every document still counts a little, as in the index.
        const double n = double(qMax<qint64>(1, docs.value(form)));
        const double idf = n >= total ? std::log10(1.0001) : std::log10(total / n);
        return idf * idf;
    };
    QList<Choice> choices{Choice{}};
    for (const QStringList &g : groups) {
        if (g.size() > 3)
            return std::nullopt;
        QList<Choice> next;
        for (int mask = 1; mask < (1 << g.size()); ++mask) {
            Choice part;
            bool absent = false;
            for (int k = 0; k < g.size(); ++k) {
                if (!(mask & (1 << k))) {
                    part.lacked << g[k];
                    continue;
                }
                absent = absent || docs.value(g[k]) == 0;
                part.held << g[k];
            }
            if (absent)
                continue;
            for (const Choice &c : std::as_const(choices)) {
                // A form typed in two words is held or lacked in both at once.
                Choice both{c.held, c.lacked + part.lacked, c.score};
                for (const QString &f : std::as_const(part.held))
                    if (!both.held.contains(f)) {
                        both.held << f;
                        both.score += weight(f);
                    }
                bool contradicts = false;
                for (const QString &f : std::as_const(both.lacked))
                    contradicts = contradicts || both.held.contains(f);
                if (!contradicts)
                    next << both;
            }
        }
        choices = next;
        if (choices.size() > 27)
            return std::nullopt;
    }
    std::stable_sort(choices.begin(), choices.end(), [](const Choice &a, const Choice &b) { return a.score > b.score; });

    // One choice's documents, newest first: from the rarest held form's rows,
    // each checked against the others by their key, and only while the
    // document's words are stored (a document read again has none meanwhile).
    auto read = [&](const Choice &c, int n) {
        QString drive = c.held.first();
        for (const QString &f : c.held)
            if (docs.value(f) < docs.value(drive))
                drive = f;
        QString joins;
        QString where = QStringLiteral("p.w_term = ?");
        QVariantList values;
        int k = 0;
        for (const QString &f : c.held) {
            if (f == drive)
                continue;
            joins += QStringLiteral(" JOIN doc_words h%1 ON h%1.w_term = ? AND h%1.w_id = p.w_id AND h%1.w_kind = p.w_kind").arg(++k);
            values << f;
        }
        for (const QString &f : c.lacked) {
            joins += QStringLiteral(" LEFT JOIN doc_words h%1 ON h%1.w_term = ? AND h%1.w_id = p.w_id AND h%1.w_kind = p.w_kind")
                         .arg(++k);
            where += QStringLiteral(" AND h%1.w_id IS NULL").arg(k);
            values << f;
        }
        values << drive;
        QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT STRAIGHT_JOIN p.w_kind, p.w_id FROM doc_words p "
                                                     "JOIN doc_terms t ON t.d_kind = p.w_kind AND t.d_id = p.w_id%1 "
                                                     "WHERE %2 ORDER BY p.w_id DESC, p.w_kind DESC LIMIT %3")
                                          .arg(joins, where)
                                          .arg(n),
                                values);
        QList<std::pair<qint64, int>> found;
        while (q.next())
            found.append({q.value(1).toLongLong(), q.value(0).toInt()});
        return found;
    };
    Ranked out;
    for (int i = 0; i < choices.size() && out.size() < fetch;) {
        // Choices scored alike make one rank, newest first across them.
        int j = i + 1;
        while (j < choices.size() && std::abs(choices[j].score - choices[i].score) <= 1e-9 * qMax(1.0, choices[i].score))
            ++j;
        const int need = fetch - int(out.size());
        QList<std::pair<qint64, int>> found;
        for (int k = i; k < j; ++k)
            found += read(choices[k], need);
        std::sort(found.begin(), found.end(), std::greater<>());
        for (int k = 0; k < found.size() && k < need; ++k)
            out.append({found[k].second == 1 ? DocKind::Pleading : DocKind::Attachment, found[k].first, choices[i].score});
        i = j;
    }
    return out;
}

} // namespace maktab
