/*
 * Prepares the embedded browser before the application starts. Graphics contexts are always
 * shared, and for root only, the no-sandbox flag is appended once to QTWEBENGINE_CHROMIUM_FLAGS,
 * keeping any flags already set.
 */
#include "periphery/EmbeddedBrowser.h"

#include "platform/Processes.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace maktab::periphery {

void prepareEmbeddedBrowser()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (!platform::runningAsRoot())
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--no-sandbox"))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + "--no-sandbox");
}

} // namespace maktab::periphery
