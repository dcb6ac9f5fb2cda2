#pragma once
#include <QLocale>

class QApplication;
class QAbstractItemView;
class QLineEdit;

namespace maktab::arabic {

// The office's locale: Arabic as written in Algeria (Latin digits, Arabic
// month and day names, short dates "dd/MM/yyyy").
QLocale officeLocale();

// Makes the whole application speak Arabic: the default locale, Qt's own
// Arabic strings (standard buttons, calendars) and right-aligned right-to-left
// text in every multi-line field. False when Qt's Arabic strings are missing.
bool install(QApplication &app);

// A phone number, an e-mail or a code kept as typed ("+213 …") inside Arabic
// text: the field edits left to right and stays on the right-hand side.
void keepLeftToRight(QLineEdit *field);
// The same for one column of a list.
void keepLeftToRight(QAbstractItemView *view, int column);

} // namespace maktab::arabic
