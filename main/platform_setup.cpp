// What the program installs into the platform layer before its first window.
#include "main/platform_setup.h"

#include <QApplication>
#include <QIcon>

#include "platform/gdi/Gdi.h"
#include "platform/runtime/ControlColor.h"
#include "platform/runtime/FocusMarks.h"
#include "platform/runtime/Language.h"
#include "platform/runtime/Paths.h"
#include "platform/win/SysColor.h"

void installPlatformServices()
{
    // System colour codes of windows and controls, and the stand-ins for the
    // Windows font faces the windows are designed with.
    pb::setControlColorResolver([](qint64 color) { return pb::toQColor(color); });
    pb::registerFontSubstitutes();
    // The platform's own dialogs and buttons in Chinese, like the windows.
    pb::useChineseLanguage();
    // Every focused control shows its focus mark, also before the first key.
    pb::useVisibleFocusMarks();
    // The application's own icon ("AppIcon!") on every window.
    const QString icon = pb::findResource(QStringLiteral("src\\tallyra.png"));
    if (!icon.isEmpty())
        QApplication::setWindowIcon(QIcon(icon));
}
