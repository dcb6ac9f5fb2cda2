#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace maktab::docui {

// Runs a store call of the document windows; a document too large for the
// server or a database failure is shown in Arabic and false returned.
bool storeCall(QWidget *parent, const QString &title, const std::function<void()> &call);

// A fresh working file name in the user's private temporary folder:
// `stem` + a random part + `ext` (nothing is created).
QString newWorkingPath(const QString &stem, const QString &ext);

// Opens a file or folder with the program the desktop chooses; tests replace it.
using Opener = std::function<bool(const QString &path)>;
bool openWithDesktop(const QString &path);
void setOpener(Opener opener);

// After a failed store: offers to save the working file elsewhere. True when
// a copy was written (the caller may then close); the working file stays.
bool offerSaveElsewhere(QWidget *parent, const QString &title, const QString &workingPath);

// Writes `bytes` where the user chooses (save dialog), with `ext` added unless typed;
// false when cancelled or not written (told to the user).
bool exportBytes(QWidget *parent, const QString &title, const QByteArray &bytes, const QString &ext);

// The filter of the word-processor file dialogs.
QString wordFilter();

} // namespace maktab::docui
