#include "platform/runtime/DialogOwner.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace pb
{

namespace
{
// The windows that were active, the latest first.
QList<QPointer<QWidget>> &wasActive()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

void noteActive()
{
    QWidget *active = QApplication::activeWindow();
    if (!active)
        return;
    QList<QPointer<QWidget>> &windows = wasActive();
    windows.removeIf([active](const QPointer<QWidget> &w) { return !w || w == active; });
    windows.prepend(active);
}

bool shows(const QWidget *w)
{
    return w && w->isVisible() && !w->isMinimized();
}

QMargins frameMargins(const QWidget *w)
{
    const QRect frame = w->frameGeometry();
    const QRect inner = w->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}
} // namespace

void watchActiveWindows()
{
    static bool watching = false;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (watching || !app)
        return;
    watching = true;
    QObject::connect(app, &QGuiApplication::focusWindowChanged, app, [] { noteActive(); });
    noteActive();
}

QWidget *dialogOwner(const QWidget *opening)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    // A window just hidden may still be the active one until the window
    // system says otherwise: only one that shows owns a dialog.
    for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (shows(w) && w != opening)
            return w->window();
    for (const QPointer<QWidget> &w : wasActive())
        if (shows(w) && w != opening)
            return w;
    return nullptr;
}

void centreOver(QWidget *w, const QWidget *owner)
{
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!w || !screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame the window manager puts around the window, known once it
    // has shown; until then the owner's is the best guess.
    const QMargins own = frameMargins(w);
    const QMargins margins = own.isNull() && owner ? frameMargins(owner) : own;
    QRect frame = w->geometry().marginsAdded(margins);
    frame.moveCenter(owner ? owner->frameGeometry().center() : area.center());
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
    // Qt moves a window not made yet, or one whose frame it knows, by its
    // frame; one made whose frame is not known yet (a dialog as it shows) by
    // what lies inside the frame.
    const bool byFrame = !w->testAttribute(Qt::WA_WState_Created) || !own.isNull();
    w->move(byFrame ? frame.topLeft() : frame.topLeft() + QPoint(margins.left(), margins.top()));
}

} // namespace pb
