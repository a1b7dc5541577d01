/*
 * Checks the canvas base class through a subclass that paints one red square and records the calls
 * it receives. Painting is tested by grabbing the parent and reading pixels inside and outside the
 * square, so the background can be told apart as the canvas's own colour or the parent's picture.
 * Mouse and leave events go in as Qt events and must come out as calls on the overridden methods,
 * with positions in layout units.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "controls/paint/u_cst_canvas.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Window.h"
#include "platform/runtime/Units.h"

namespace
{

// Paints a red square in its top-left corner; the rest is left alone.
class Square : public u_cst_canvas
{
public:
    using u_cst_canvas::u_cst_canvas;
    // The state to switch to from inside onpaint; it is used only while doSwitch is set.
    bool switchTo = false;
    bool doSwitch = false;
    pb::RECT client;
    int paints = 0;
    QList<QString> calls;
    int onpaint(pb::HDC hdc) override
    {
        u_cst_canvas::onpaint(hdc);
        ++paints;
        if (doSwitch)
            of_settransparent(switchTo);
        // Kept so the test can compare the client area seen during the paint with the widget's
        // geometry.
        pb::GetClientRect(pb::Handle(this), &client);
        pb::HBRUSH b = pb::CreateSolidBrush(pb::RGB(255, 0, 0));
        pb::FillRect(hdc, pb::RECT{0, 0, 5, 5}, b);
        pb::DeleteObject(b);
        return 1;
    }
    long mousemove(quint32 flags, int x, int y) override
    {
        calls << QStringLiteral("mousemove %1 %2 %3").arg(flags).arg(x).arg(y);
        return 0;
    }
    long clicked(quint32, int x, int y) override
    {
        calls << QStringLiteral("clicked %1 %2").arg(x).arg(y);
        return 0;
    }
    long other(quint32, qint32) override
    {
        // Records the message number, since this one method can receive different messages.
        calls << QStringLiteral("other %1").arg(messageNumber());
        return 0;
    }
};

class Parent : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 128, 0));
    }
};

} // namespace

TEST(Canvas, DefaultSizeIsFourHundredByTwoHundredUnits)
{
    u_cst_canvas c;
    EXPECT_EQ(c.width(), pb::xUnitsToPixels(400));
    EXPECT_EQ(c.height(), pb::yUnitsToPixels(200));
    // The widget is sized in whole pixels, yet Width() and Height() must give back exactly 400 and
    // 200 units.
    EXPECT_EQ(c.Width(), 400);
    EXPECT_EQ(c.Height(), 200);
}

TEST(Canvas, TransparentShowsTheParentWhereThePaintDrewNothing)
{
    Parent parent;
    parent.resize(40, 40);
    auto *c = new Square(&parent);
    c->setGeometry(10, 10, 20, 20);
    c->setBackColor(pb::RGB(0, 0, 255));
    parent.show();

    QImage opaque = parent.grab().toImage();
    // The canvas sits at 10, 10, so this pixel is its local 1, 1, inside the 5 by 5 square. The
    // pixel at 25, 25 is local 15, 15, which onpaint leaves alone.
    EXPECT_EQ(opaque.pixelColor(11, 11), QColor(255, 0, 0));
    EXPECT_EQ(opaque.pixelColor(25, 25), QColor(0, 0, 255)); // the control's own background
    EXPECT_EQ(c->client, (pb::RECT{0, 0, 20, 20}));

    c->of_settransparent(true);
    QImage transparent = parent.grab().toImage();
    EXPECT_EQ(transparent.pixelColor(11, 11), QColor(255, 0, 0));
    EXPECT_EQ(transparent.pixelColor(25, 25), QColor(0, 128, 0)); // the parent's picture

    // A switch made inside the paint holds for that paint.
    c->doSwitch = true;
    c->switchTo = false;
    QImage switched = parent.grab().toImage();
    // The canvas went into this paint transparent and turned opaque inside onpaint. Blue here, not
    // the parent's green, means the state at the start of the paint did not decide the background.
    EXPECT_EQ(switched.pixelColor(25, 25), QColor(0, 0, 255));
    EXPECT_FALSE(c->of_istransparent());
}

TEST(Canvas, MouseEventsArriveInLayoutUnits)
{
    Square c;
    c.resize(100, 50);
    QPointF at(14, 10);
    QMouseEvent move(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&c, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &release);
    // Three events leave two calls, because the press and the release together make one click.
    ASSERT_EQ(c.calls.size(), 2);
    EXPECT_EQ(c.calls[0], QStringLiteral("mousemove %1 %2 %3")
                              .arg(pb::MK_LBUTTON | pb::MK_SHIFT)
                              .arg(pb::xPixelsToUnits(14))
                              .arg(pb::yPixelsToUnits(10)));
    EXPECT_EQ(c.calls[1],
              QStringLiteral("clicked %1 %2").arg(pb::xPixelsToUnits(14)).arg(pb::yPixelsToUnits(10)));
}

TEST(Canvas, EventsByNameAndMouseLeave)
{
    Square c;
    long seen = 0;
    c.events().setEvent(QStringLiteral("ue_custom"), [&](const pb::EventArgs &a) {
        seen = long(a.value(0).toLong());
        return 7L;
    });
    // Event names match without regard to case, and the handler's own result, 7, comes back to the
    // caller. A name with no event gives -1.
    EXPECT_EQ(c.TriggerEvent(QStringLiteral("UE_CUSTOM"), {5}), 7);
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(c.TriggerEvent(QStringLiteral("nothing")), -1);
    // Triggered by name, the event reaches the overridden method with its arguments in order and
    // unconverted; only real mouse events go through the change from pixels to units.
    c.TriggerEvent(QStringLiteral("mousemove"), {1, 2, 3});
    EXPECT_EQ(c.calls.last(), QStringLiteral("mousemove 1 2 3"));

    pb::TRACKMOUSEEVENT tme;
    // The leave message has to be asked for first. The first Leave event uses the request up, so
    // the second adds nothing and the count stays at 1.
    tme.dwFlags = pb::TME_LEAVE;
    tme.hwndTrack = pb::Handle(&c);
    pb::TrackMouseEvent(&tme);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&c, &leave);
    QApplication::sendEvent(&c, &leave); // fires once per arming
    EXPECT_EQ(c.calls.count(QStringLiteral("other %1").arg(pb::WM_MOUSELEAVE)), 1);
}
