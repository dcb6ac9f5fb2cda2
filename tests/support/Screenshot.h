#pragma once
#include <QString>
#include <QWidget>

namespace maktab::test {

// Draws `w` into NAME.png under $MAKTAB_SCREENSHOT_DIR when that is set (to look
// at a window as a user meets it); does nothing otherwise.
inline void screenshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("MAKTAB_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace maktab::test
