/*
 * Gives widgets numeric handles on demand and tracks mouse capture and leave requests by handle.
 * One registry holds all of this state. A widget has no handle until Handle() is first called on
 * it; the other calls turn the number back into a widget through WidgetOf.
 */
#include "platform/gdi/Window.h"

#include <QPointer>
#include <QWidget>

#include <unordered_map>
#include <unordered_set>

namespace pb
{

namespace
{

struct Registry {
    // QPointer turns null when its widget dies, so a lookup never yields a dangling pointer.
    std::unordered_map<HWND, QPointer<QWidget>> widgets;
    HWND next = 0x10000;
    HWND captured = 0;
    std::unordered_set<HWND> leaveTracked;
};

Registry &registry()
{
    static Registry r;
    return r;
}

const char *handleProperty = "pbWindowHandle";

} // namespace

HWND Handle(QWidget *widget)
{
    if (!widget)
        return 0;
    // The number is kept on the widget itself, so asking again gives the same handle.
    QVariant v = widget->property(handleProperty);
    if (v.isValid())
        return v.value<HWND>();
    Registry &r = registry();
    HWND h = r.next++;
    r.widgets[h] = widget;
    widget->setProperty(handleProperty, QVariant::fromValue<HWND>(h));
    QObject::connect(widget, &QObject::destroyed, [h] { registry().widgets.erase(h); });
    return h;
}

QWidget *WidgetOf(HWND hwnd)
{
    auto &w = registry().widgets;
    auto it = w.find(hwnd);
    return it == w.end() ? nullptr : it->second.data();
}

bool IsWindow(HWND hwnd)
{
    return WidgetOf(hwnd) != nullptr;
}

bool GetClientRect(HWND hwnd, RECT *rc)
{
    QWidget *w = WidgetOf(hwnd);
    if (!w || !rc)
        return false;
    *rc = RECT{0, 0, w->width(), w->height()};
    return true;
}

HWND SetCapture(HWND hwnd)
{
    Registry &r = registry();
    HWND previous = r.captured;
    // Capturing the same window again skips the release.
    if (QWidget *old = WidgetOf(previous); old && previous != hwnd)
        old->releaseMouse();
    QWidget *w = WidgetOf(hwnd);
    if (w) {
        if (w->isVisible())
            w->grabMouse();
        r.captured = hwnd;
    }
    return previous;
}

bool ReleaseCapture()
{
    Registry &r = registry();
    if (QWidget *w = WidgetOf(r.captured); w && w->isVisible())
        w->releaseMouse();
    r.captured = 0;
    return true;
}

HWND GetCapture()
{
    Registry &r = registry();
    // A captured widget that has since been destroyed counts as no capture.
    return WidgetOf(r.captured) ? r.captured : 0;
}

bool TrackMouseEvent(TRACKMOUSEEVENT *tme)
{
    if (!tme || !IsWindow(tme->hwndTrack))
        return false;
    // Cancel wins when both flags are set.
    if (tme->dwFlags & TME_CANCEL)
        registry().leaveTracked.erase(tme->hwndTrack);
    else if (tme->dwFlags & TME_LEAVE)
        registry().leaveTracked.insert(tme->hwndTrack);
    return true;
}

bool takeMouseLeaveTracking(HWND hwnd)
{
    // Erasing makes the request one-shot: a second call answers false until tracking is asked for
    // again.
    return registry().leaveTracked.erase(hwnd) > 0;
}

} // namespace pb
