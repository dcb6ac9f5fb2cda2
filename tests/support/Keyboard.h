#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace maktab::test {

// Types `text` into `w` key by key, as an Arabic keyboard would: each key
// carries its character (QTest::keyClicks takes Latin-1 only).
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace maktab::test
