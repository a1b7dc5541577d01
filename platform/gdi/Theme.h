#pragma once

#include <QString>

#include "platform/gdi/GdiTypes.h"

// The visual-style functions. This platform has no visual styles: every
// program runs with the classic look, so no theme data can be opened.
namespace pb
{

bool IsThemeActive();
bool IsAppThemed();
HTHEME OpenThemeData(HWND hwnd, const QString &classList); // always 0
HRESULT CloseThemeData(HTHEME theme);
// Leaves `color` untouched and answers E_HANDLE for a theme of 0.
HRESULT GetThemeColor(HTHEME theme, int partId, int stateId, int propId, COLORREF *color);
// Leaves the buffers untouched and answers a failure: there is no current style.
HRESULT GetCurrentThemeName(QString *name, int nameChars, QString *colorScheme, int colorChars,
                            QString *sizeName, int sizeChars);
HRESULT SetWindowTheme(HWND hwnd, const QString &subAppName, const QString &subIdList);
HTHEME GetWindowTheme(HWND hwnd);
bool IsThemePartDefined(HTHEME theme, int partId, int stateId);

} // namespace pb
