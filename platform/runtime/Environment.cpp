/*
 * Fills the description from the struct's defaults and the primary screen, which is asked for only
 * once a QGuiApplication is known to exist.
 */
#include "platform/runtime/Environment.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace pb
{

int GetEnvironment(Environment &env)
{
    env = Environment{};
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return -1;
    const QScreen *s = QGuiApplication::primaryScreen();
    if (!s)
        return -1;
    env.ScreenWidth = s->geometry().width();
    env.ScreenHeight = s->geometry().height();
    // A depth of 24 gives 16777216; the cap of 32 gives 4294967296, which needs the 64-bit field.
    env.NumberOfColors = qint64(std::pow(2.0, qMin(s->depth(), 32)));
    return env.ScreenWidth > 0 && env.ScreenHeight > 0 ? 1 : -1;
}

} // namespace pb
