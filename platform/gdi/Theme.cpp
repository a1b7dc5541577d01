/*
 * Answers the visual-style calls for a system without styles: queries say no, and opening yields
 * handle 0, which later calls reject with E_HANDLE.
 */
#include "platform/gdi/Theme.h"

namespace pb
{

bool IsThemeActive()
{
    return false;
}
bool IsAppThemed()
{
    return false;
}

HTHEME OpenThemeData(HWND, const QString &)
{
    return 0;
}

HRESULT CloseThemeData(HTHEME theme)
{
    return theme == 0 ? E_HANDLE : S_OK;
}

HRESULT GetThemeColor(HTHEME theme, int, int, int, COLORREF *)
{
    return theme == 0 ? E_HANDLE : E_NOTIMPL;
}

HRESULT GetCurrentThemeName(QString *, int, QString *, int, QString *, int)
{
    return E_NOTIMPL;
}

// Reports success without storing anything, so callers carry on normally.
HRESULT SetWindowTheme(HWND, const QString &, const QString &)
{
    return S_OK;
}

HTHEME GetWindowTheme(HWND)
{
    return 0;
}

bool IsThemePartDefined(HTHEME, int, int)
{
    return false;
}

} // namespace pb
