/*
 * Checks that window handles, device contexts and theme calls answer over Qt widgets. A handle is
 * taken from a widget, passed to the calls, and tried again once the widget is deleted. Output
 * variables start with odd values, because a failing call must leave them as they were.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Theme.h"
#include "platform/gdi/Window.h"

using namespace pb;

TEST(Window, HandleAndClientRectFollowTheWidget)
{
    auto *w = new QWidget;
    w->resize(120, 45);
    HWND h = Handle(w);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(Handle(w), h);
    RECT rc{7, 7, 7, 7};
    EXPECT_TRUE(GetClientRect(h, &rc));
    EXPECT_EQ(rc, (RECT{0, 0, 120, 45}));

    HDC dc = GetDC(h);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(ImageOfDC(dc)->size(), QSize(120, 45));
    EXPECT_EQ(ReleaseDC(h, dc), 1);
    // A device context is given back once; the second release finds nothing and answers 0.
    EXPECT_EQ(ReleaseDC(h, dc), 0);

    delete w;
    RECT after{1, 2, 3, 4};
    EXPECT_FALSE(GetClientRect(h, &after));
    EXPECT_EQ(after, (RECT{1, 2, 3, 4}));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetDC(h), 0u);
    EXPECT_EQ(Handle(nullptr), 0u);
}

TEST(Window, MouseLeaveTrackingFiresOnce)
{
    QWidget w;
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = Handle(&w);
    EXPECT_TRUE(TrackMouseEvent(&tme));
    // Taking the request also clears it, so one request gives one leave.
    EXPECT_TRUE(takeMouseLeaveTracking(tme.hwndTrack));
    EXPECT_FALSE(takeMouseLeaveTracking(tme.hwndTrack));
}

TEST(Theme, ClassicLookOnly)
{
    EXPECT_FALSE(IsThemeActive());
    EXPECT_FALSE(IsAppThemed());
    EXPECT_EQ(OpenThemeData(0, QStringLiteral("Window")), 0u);
    COLORREF c = 1234;
    EXPECT_EQ(GetThemeColor(0, 1, 1, 3821, &c), E_HANDLE);
    EXPECT_EQ(c, 1234u);
    QString name = QStringLiteral("keep");
    EXPECT_NE(GetCurrentThemeName(&name, 100, nullptr, 0, nullptr, 0), S_OK);
    EXPECT_EQ(name, QStringLiteral("keep"));
}
