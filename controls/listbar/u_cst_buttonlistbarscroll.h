#pragma once

#include "controls/listbar/n_cst_buttonlistbar_gradient.h"
#include "controls/paint/u_cst_canvas.h"

class u_cst_buttonlistbar;

// A scroll arrow of the button list bar: a thin strip across the bar with a
// small black triangle. Hovering, not clicking, drives it: the first mouse move
// onto it takes the mouse capture and raises `mouseenter` (the bar starts
// scrolling); a move seen outside it gives the capture up and posts
// `mouseleave`. Scripts attached by name to `mouseenter` and `mouseleave`
// (events()) run after the arrow's own repaint.
class u_cst_buttonlistbarscroll : public u_cst_canvas
{
    Q_OBJECT
public:
    explicit u_cst_buttonlistbarscroll(QWidget *parent = nullptr);
    ~u_cst_buttonlistbarscroll() override;

    // The bar that owns the arrow (it owns the arrow as a child widget, so it outlives it).
    u_cst_buttonlistbar *iuo_parent = nullptr;
    n_cst_buttonlistbar_gradient in_gradient;
    bool ib_used = false;
    bool ib_selected = false;
    bool ib_mousecaptured = false; // the pointer came onto the arrow and was not seen outside since
    bool ib_arrowup = false;

    int onpaint(pb::HDC hdc) override;
    long mousemove(quint32 flags, int xpos, int ypos) override;
    virtual void mouseenter();
    virtual void mouseleave();

    int of_drawarrow(qint32 ahdc);
    int of_capturemouse();
    bool of_ismousecaptured() const { return ib_mousecaptured; }
    int of_releasemouse();
    int of_setarrow(const QString &as_arrow);
    int of_setparent(u_cst_buttonlistbar *auo_parent);

    // Visibility as the bar sees it: the arrow's own switch, whatever its parent's.
    void Show();
    // Hiding an arrow that holds the capture gives the capture up: a hidden
    // arrow gets no more mouse moves that could release it.
    void Hide();
    bool Visible() const { return !isHidden(); }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void postMouseleave();
};
