#pragma once
#include "core/DbError.h"

#include <QString>
#include <functional>

class QWidget;

namespace maktab {

// The user's words for a database failure: an Arabic sentence chosen from the
// server's message (too long, duplicate, lost connection, ...), never the raw text.
QString arabicDbMessage(const QString &serverText);

// The server's text as shown under "details": cut to a few KB.
QString dbErrorDetail(const QString &serverText);

// Shows `e` through the prompter: the Arabic sentence, the server's text as detail.
void showDbError(QWidget *parent, const QString &title, const DbError &e);

// Runs a store call; on DbError shows it (above) and returns false, so the
// window stays open with everything typed still in place.
bool dbCall(QWidget *parent, const QString &title, const std::function<void()> &call);

} // namespace maktab
