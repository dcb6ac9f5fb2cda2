/*
 * Turns document text and typed search words into the comparable forms used by the document text
 * search. Each word goes through clean, which folds it to search form and drops Arabic marks.
 * Arabic words are then light-stemmed by stripping one article and trailing suffixes. Other words
 * go through the shared Snowball French stemmer and lose their accents. Every stem becomes a
 * '_'-suffixed token; indexTerms, queryGroups, booleanQuery and termsMatch all build on these
 * tokens, so the index and the query agree. snippet uses the same stems to choose the sentence of
 * a text that best shows the typed words.
 */
#include "documents/DocTerms.h"

#include "core/SearchText.h"

#include <QSet>
#include <libstemmer.h>
#include <mutex>

namespace maktab::doc_terms {

namespace {

// Only letters of the Arabic block 0x0600–0x06FF count, so Arabic digits or punctuation alone
// never send a word to the Arabic stemmer.
bool isArabicLetter(QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF && c.isLetter(); }
// Harakat (0x064B–0x065F), superscript alef and tatweel, plus any non-spacing mark; isWordChar
// counts them as word characters so a vowelled word is not split at its marks.
bool isMark(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x064B && u <= 0x065F) || u == 0x0670 || u == 0x0640 || c.category() == QChar::Mark_NonSpacing;
}
bool isWordChar(QChar c) { return c.isLetterOrNumber() || isMark(c); }

// Search form, presentation forms of PDFs folded, marks and tatweel dropped.
QString clean(const QString &word)
{
    // Lowercasing after NFKC makes French words match whatever their case; marks are then removed
    // one by one and the result is passed through search::normalize again.
    QString s = search::normalize(word.normalized(QString::NormalizationForm_KC)).toLower();
    QString out;
    out.reserve(s.size());
    for (const QChar c : s)
        if (!isMark(c))
            out += c;
    return search::normalize(out);
}

// Light stemming of an Arabic word in search form (teh marbuta already heh).
QString arabicStem(QString w)
{
    static const QStringList articles{QStringLiteral("وال"), QStringLiteral("بال"), QStringLiteral("كال"),
                                      QStringLiteral("فال"), QStringLiteral("لل"), QStringLiteral("ال")};
    static const QStringList suffixes{QStringLiteral("ها"), QStringLiteral("ان"), QStringLiteral("ات"),
                                      QStringLiteral("ون"), QStringLiteral("ين"), QStringLiteral("يه"),
                                      QStringLiteral("ه"), QStringLiteral("ي")};
    // Only the first article that fits is removed, and only if at least two letters remain; the
    // prefixed forms are listed before the bare article so they go whole.
    for (const QString &a : articles)
        if (w.startsWith(a) && w.size() - a.size() >= 2) {
            w = w.mid(a.size());
            break;
        }
    // Without a break, every suffix in list order that still ends the shortened word is chopped
    // too, each time only while at least two letters remain.
    for (const QString &s : suffixes)
        if (w.endsWith(s) && w.size() - s.size() >= 2)
            w.chop(s.size());
    return w;
}

QString stripAccents(const QString &s)
{
    QString out;
    for (const QChar c : s.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out;
}

QString frenchStem(const QString &w)
{
    // The stemmer keeps state between calls: one at a time.
    static std::mutex lock;
    // Created once on the first call; if creation fails, every word is only stripped of accents.
    static sb_stemmer *stemmer = sb_stemmer_new("french", "UTF_8");
    const QByteArray utf8 = w.toUtf8();
    std::lock_guard<std::mutex> g(lock);
    if (!stemmer)
        return stripAccents(w);
    // The lock is held until the result is copied, because the returned buffer belongs to the
    // shared stemmer and the next call overwrites it.
    const sb_symbol *r = sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol *>(utf8.constData()), utf8.size());
    if (!r)
        return stripAccents(w);
    // Accents are removed only after stemming, so the French rules still see the accented endings.
    return stripAccents(QString::fromUtf8(reinterpret_cast<const char *>(r), sb_stemmer_length(stemmer)));
}

QString token(const QString &stem)
{
    // A stem "5" gives "5_", then padding gives "5__"; a stem of two or more characters gets only
    // the trailing '_'.
    QString t = stem + QLatin1Char('_');
    while (t.size() < 3)
        t += QLatin1Char('_');
    return t;
}

bool hasArabic(const QString &w)
{
    for (const QChar c : w)
        if (isArabicLetter(c))
            return true;
    return false;
}

bool allDigits(const QString &w)
{
    for (const QChar c : w)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

QStringList stems(const QString &word)
{
    // An empty result yields no stem; the word then adds nothing to an index, a query or a
    // snippet.
    const QString w = clean(word);
    if (w.isEmpty())
        return {};
    // Numbers are kept whole and unstemmed, whatever their length.
    if (allDigits(w))
        return {w};
    if (hasArabic(w)) {
        QStringList out{arabicStem(w)};
        // و the conjunction, or the word's first letter: both forms.
        if (w.startsWith(QChar(0x0648)) && w.size() >= 4) {
            const QString bare = arabicStem(w.mid(1));
            if (bare != out.first())
                out << bare;
        }
        return out;
    }
    // This length rule applies only to non-Arabic words; a single Arabic letter still gives itself
    // as its stem.
    if (w.size() < 2)
        return {};   // an elided article, a stray letter
    return {frenchStem(w)};
}

// Each pair is (start, length) in UTF-16 units of `text`; callers cut words out with mid.
QList<QPair<int, int>> wordSpans(const QString &text)
{
    QList<QPair<int, int>> out;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        while (i < n && !isWordChar(text.at(i)))
            ++i;
        const int b = i;
        while (i < n && isWordChar(text.at(i)))
            ++i;
        if (i > b)
            out.append({b, i - b});
    }
    return out;
}

QString indexTerms(const QString &text, int maxChars)
{
    // Each stem once per document: the index then holds one entry per
    // document and word, so a word found in every document is still read fast.
    QString out;
    QSet<QString> seen;
    for (const auto &[b, n] : wordSpans(text)) {
        for (const QString &s : stems(text.mid(b, n))) {
            if (seen.contains(s))
                continue;
            seen.insert(s);
            // The 4 characters reserve room for the separator, the '_' and padding; once a token
            // would overflow, every later word is left out rather than skipped.
            if (out.size() + s.size() + 4 > maxChars)
                return out;
            if (!out.isEmpty())
                out += QLatin1Char(' ');
            out += token(s);
        }
    }
    return out;
}

QList<QStringList> queryGroups(const QString &typed)
{
    QList<QStringList> groups;
    for (const auto &[b, n] : wordSpans(typed)) {
        QStringList tokens;
        for (const QString &f : stems(typed.mid(b, n)))
            tokens << token(f);
        // A word with no stems adds no group, and a word typed twice adds its group once.
        if (!tokens.isEmpty() && !groups.contains(tokens))
            groups << tokens;
    }
    return groups;
}

bool termsMatch(const QString &terms, const QList<QStringList> &groups)
{
    const QStringList words = terms.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QSet<QString> held(words.begin(), words.end());
    for (const QStringList &g : groups) {
        bool any = false;
        for (const QString &t : g)
            any = any || held.contains(t);
        if (!any)
            return false;
    }
    // Nothing searchable typed matches no document, rather than every one.
    return !groups.isEmpty();
}

QString booleanQuery(const QString &typed)
{
    // Only our own tokens reach the query: letters, digits and '_'.
    QStringList parts;
    for (const QStringList &g : queryGroups(typed))
        parts << (g.size() == 1 ? QLatin1Char('+') + g.first() : QStringLiteral("+(") + g.join(QLatin1Char(' ')) + QLatin1Char(')'));
    return parts.join(QLatin1Char(' '));
}

Snippet snippet(const QString &text, const QString &typed, int maxChars)
{
    // The union of all typed stems; a sentence scores by how many distinct ones it holds.
    QSet<QString> wanted;
    for (const auto &[b, n] : wordSpans(typed))
        for (const QString &s : stems(typed.mid(b, n)))
            wanted.insert(s);
    // Sentences end at . ! ? ؟ ; or a line break.
    auto isEnd = [](QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?') || c == QChar(0x061F)
               || c == QLatin1Char('\n') || c == QChar(0x061B);
    };
    int bestStart = 0, bestEnd = 0, bestHits = 0;
    QList<QPair<int, int>> bestMarks;
    int start = 0;
    const int n = int(text.size());
    // Scans a bounded part of a long text.
    const int limit = qMin(n, 2 * 1024 * 1024);
    // Each sentence runs from `start` up to the next terminator, or to `limit` for the last one.
    while (start < limit) {
        int end = start;
        while (end < limit && !isEnd(text.at(end)))
            ++end;
        const QString sentence = text.mid(start, end - start);
        QSet<QString> hit;
        QList<QPair<int, int>> marks;
        // The break marks a word once, by its first stem that was typed.
        for (const auto &[b, len] : wordSpans(sentence)) {
            for (const QString &s : stems(sentence.mid(b, len)))
                if (wanted.contains(s)) {
                    hit.insert(s);
                    marks.append({start + b, len});
                    break;
                }
        }
        // Only a strictly higher count replaces the best, so the earliest of equal sentences wins;
        // the scan stops as soon as a sentence holds every typed stem.
        if (hit.size() > bestHits) {
            bestHits = int(hit.size());
            bestStart = start;
            bestEnd = end;
            bestMarks = marks;
            if (bestHits == wanted.size())
                break;
        }
        // Skips the terminator itself, so it starts no sentence.
        start = end + 1;
    }
    Snippet out;
    if (bestHits == 0) {
        // With no match anywhere, or nothing searchable typed, the opening of the text is shown
        // without marks.
        out.text = text.left(maxChars).simplified();
        return out;
    }
    // Around the first match when the sentence is long.
    int from = bestStart, to = bestEnd;
    while (from < to && text.at(from).isSpace())
        ++from;
    // With maxChars 220 and a first mark at 500 in a longer sentence starting at 0, the window is
    // 427 to 647.
    if (to - from > maxChars) {
        const int first = bestMarks.first().first;
        from = qMax(from, first - maxChars / 3);
        to = qMin(to, from + maxChars);
    }
    out.text = text.mid(from, to - from);
    // Marks cut by the window are dropped; the rest are shifted to be relative to the snippet.
    for (const auto &[b, len] : std::as_const(bestMarks))
        if (b >= from && b + len <= to)
            out.marks.append({b - from, len});
    // Line breaks inside the sentence read as spaces; positions stay.
    for (QChar &c : out.text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return out;
}

} // namespace maktab::doc_terms
