#pragma once
#include "core/BoundQuery.h"

#include <QString>

namespace maktab::search {

// The form in which the searches compare texts, so a name is found however its
// letters were typed: alef with hamza or madda as a bare alef, alef maqsura as
// yeh, teh marbuta as heh, Arabic-Indic digits as Latin ones. The database's
// function SearchKey() applies the same mapping.
QString normalize(const QString &text);

// "`expression` contains `typed`", both in the form above, with '%', '_' and '!'
// taken literally. Only the replacements that can change the outcome for this
// text are applied to the stored side, after a cheap test on the part of the
// text no replacement touches, so a search costs about what a plain LIKE does.
// `expression` is SQL from the caller's fixed text, never typed text.
BoundQuery likeCondition(const QString &expression, const QString &typed);

} // namespace maktab::search
