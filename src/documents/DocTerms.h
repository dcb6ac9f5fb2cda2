#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace maktab::doc_terms {

// The words of a text as the document search compares them: in search form
// (core/SearchText), without Arabic marks or tatweel, Arabic words light-
// stemmed (the conjunction و, the article and its prefixed forms, and the
// common suffixes of plurals, duals, gender and pronouns) and French words
// stemmed by the Snowball stemmer, then stripped of accents.

// The stems of one word; a word opening with و gives it with and without, since
// the letter may be the conjunction or the word's own (وكيل).
QStringList stems(const QString &word);

// Words of a text: runs of letters and digits, with their positions.
QList<QPair<int, int>> wordSpans(const QString &text);

// The stored form for the index: every stem once, followed by '_' and padded
// to the index's shortest word, separated by spaces.
QString indexTerms(const QString &text, int maxChars = 4 * 1024 * 1024);

// The typed words as the index's tokens: one group per word, any of whose
// forms matches.
QList<QStringList> queryGroups(const QString &typed);
// Whether a document's stored terms hold every group.
bool termsMatch(const QString &terms, const QList<QStringList> &groups);

// The index's boolean query for typed words: every word must be there (in one
// of its forms). Empty when nothing searchable was typed.
QString booleanQuery(const QString &typed);

// The sentence of `text` holding the most of `typed`'s words, with the
// positions of the matching words in it (for highlighting).
struct Snippet {
    QString text;
    QList<QPair<int, int>> marks;   // start, length in `text`
};
Snippet snippet(const QString &text, const QString &typed, int maxChars = 220);

} // namespace maktab::doc_terms
