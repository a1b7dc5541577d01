#pragma once

#include "platform/gdi/GdiTypes.h"

class QWidget;

// Window handles: a 32-bit number per widget, stable for the widget's life.
namespace pb
{

// The handle of `widget` (registered on first use); 0 for nullptr.
HWND Handle(QWidget *widget);
// The widget behind a handle, nullptr when it is gone or unknown.
QWidget *WidgetOf(HWND hwnd);
bool IsWindow(HWND hwnd);
// The client rectangle (0, 0, width, height) in pixels. False, and `rc`
// untouched, when the window does not exist.
bool GetClientRect(HWND hwnd, RECT *rc);
// Mouse capture: every mouse event goes to the capturing window until released.
HWND SetCapture(HWND hwnd); // answers the window that held the capture before
bool ReleaseCapture();
HWND GetCapture();

// Mouse-leave tracking: after TrackMouseEvent with TME_LEAVE the window gets
// one WM_MOUSELEAVE when the pointer leaves it (canvas controls turn it into
// their `other` event).
inline constexpr quint32 TME_LEAVE = 0x2;
inline constexpr quint32 TME_CANCEL = 0x80000000;
inline constexpr quint32 WM_MOUSELEAVE = 0x2A3;
struct TRACKMOUSEEVENT {
    quint32 cbSize = 16;
    quint32 dwFlags = 0;
    HWND hwndTrack = 0;
    quint32 dwHoverTime = 0;
};
bool TrackMouseEvent(TRACKMOUSEEVENT *tme);
// True (once) when leave tracking was armed for `hwnd`; the window calls it as the pointer leaves.
bool takeMouseLeaveTracking(HWND hwnd);

} // namespace pb
