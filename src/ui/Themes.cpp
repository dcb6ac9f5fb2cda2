/*
 * Provides the application's skins as style sheets kept in the themes resource. names() and kFiles
 * list the skins in the same index order. clamp() maps an out-of-range index to 0 before a file
 * name is built. styleSheet() registers the resource once, on its first call, and reads the file.
 * apply() sets that sheet on the running QApplication.
 */
#include "ui/Themes.h"

#include <QApplication>
#include <QFile>

// Kept at global scope because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initThemeResources() { Q_INIT_RESOURCE(themes); }

namespace maktab {

namespace {
// Resource file base names, one per index of names(). A new skin needs an entry in both lists and
// a larger kCount.
const char *const kFiles[Themes::kCount] = {
    "00_blue_waves", "01_ios_dark", "02_ios4", "03_jeans", "04_light_board", "05_material_dark",
    "06_notes_leather", "07_opus", "08_windows11_light", "09_snow_leopard", "10_topaz"};
}

QStringList Themes::names()
{
    return {QStringLiteral("Blue waves"),   QStringLiteral("iOS dark"),      QStringLiteral("iOS4"),
            QStringLiteral("Jeans"),        QStringLiteral("Light Board"),   QStringLiteral("Material Dark"),
            QStringLiteral("Notes Leather"), QStringLiteral("Opus"),         QStringLiteral("Windows 11 light"),
            QStringLiteral("Snow Leopard"), QStringLiteral("Topaz")};
}

// For example, -1 and 11 both give 0, and 10 stays 10.
int Themes::clamp(int index) { return index < 0 || index > kCount - 1 ? 0 : index; }

int Themes::next(int current)
{
    int n = current + 1;
    // For example, next(8) gives 9, and next(9) gives 0.
    if (n >= kCount - 1)
        n = 0;
    return n;
}

QString Themes::styleSheet(int index)
{
    // The function-local static runs the registration only on the first call, and C++ makes that
    // first initialisation thread-safe.
    static bool loaded = (initThemeResources(), true);
    Q_UNUSED(loaded);
    QFile f(QStringLiteral(":/themes/%1.qss").arg(QLatin1String(kFiles[clamp(index)])));
    // A missing resource gives an empty sheet. apply() then sets that empty sheet, which leaves
    // the widgets with their default look.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void Themes::apply(int index)
{
    // The cast fails under a QCoreApplication or QGuiApplication, and then no style is set.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(styleSheet(index));
}

} // namespace maktab
