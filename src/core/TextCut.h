#pragma once
// Cuts long texts (error details) to what a message or a column can take.
#include <QString>

namespace maktab {

// Longest error detail shown to a user or printed: the start says what failed.
constexpr int kMaxDetailChars = 4096;

// The first `maxChars` characters of `text`, counted as the database counts
// them (code points): a character outside the basic plane is never split
// into half a pair, which the server would store as '?'.
QString cutText(const QString &text, int maxChars);

} // namespace maktab
