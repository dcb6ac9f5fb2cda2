/*
 * Cuts text to a number of code points without splitting a surrogate pair.
 */
#include "core/TextCut.h"

namespace maktab {

QString cutText(const QString &text, int maxChars)
{
    if (maxChars <= 0)
        return {};
    qsizetype i = 0;
    for (int n = 0; i < text.size() && n < maxChars; ++n)
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    // For example, "a😀b" with 2 gives "a😀", since i steps by 1 and then by 2.
    return i >= text.size() ? text : text.left(i);
}

} // namespace maktab
