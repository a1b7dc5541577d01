#pragma once

#include <QWidget>

#include "platform/gdi/GdiTypes.h"
#include "platform/runtime/PowerObject.h"

// The canvas control: a child window that paints itself. Every paint hands a
// device context of the whole client area to `onpaint`; what that paint drew is
// what the control shows. A transparent canvas shows its parent's picture
// wherever its paint drew nothing. Mouse messages reach the events below, with
// positions in layout units from the control's top-left corner, and can be
// handled by overriding them or by attaching a script by name (events()).
class u_canvas : public QWidget
{
    Q_OBJECT
public:
    explicit u_canvas(QWidget *parent = nullptr);
    ~u_canvas() override;

    using QWidget::resize;

    // Paint event. The ancestor draws nothing and answers 0.
    virtual int onpaint(pb::HDC hdc);
    // True: parts the paint leaves untouched show the parent; false: the
    // control's background colour. A switch made inside a paint holds for that paint.
    void of_settransparent(bool ab_set);
    bool of_istransparent() const { return ib_transparent; }

    // Window-message events; flags are the MK_ key flags, positions in layout units.
    virtual long mousemove(quint32 flags, int xpos, int ypos);
    virtual long mousewithin(quint32 flags, int xpos, int ypos);
    virtual long lbuttondown(quint32 flags, int xpos, int ypos);
    virtual long lbuttonup(quint32 flags, int xpos, int ypos);
    virtual long clicked(quint32 flags, int xpos, int ypos);
    // Size change: size type 0 (restored), new width and height in pixels.
    virtual long resize(quint32 sizetype, int newwidth, int newheight);
    // Messages without an event of their own; messageNumber() tells which (WM_MOUSELEAVE).
    virtual long other(quint32 wparam, qint32 lparam);
    quint32 messageNumber() const { return il_messagenumber; }

    // Scripts attached by name; the events above fall back to them.
    pb::PowerObject &events() { return events_; }
    // Runs an event by name: the mouse, size and other events with their arguments,
    // any other name through the attached scripts (-1 when there is none).
    long TriggerEvent(const QString &name, const pb::EventArgs &args = {});

    // Position and size in layout units, as the run time's properties.
    int X() const;
    int Y() const;
    int Width() const;
    int Height() const;
    void Move(int x, int y);
    void Resize(int width, int height);
    // True asks for a new paint of the whole control.
    void SetRedraw(bool redraw);
    // The background shown when opaque (the button face colour).
    void setBackColor(pb::COLORREF color) { il_backcolor = color; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    long scriptOr(const QString &name, const pb::EventArgs &args);
    bool ib_transparent = false;
    bool ib_pressed = false;
    quint32 il_messagenumber = 0;
    pb::COLORREF il_backcolor;
    // The layout units last set, kept so that reading them back gives the same
    // numbers while the pixel geometry has not changed since.
    QRect unitsGeometry_;
    QRect pixelsAtSet_;
    pb::PowerObject events_;
};
