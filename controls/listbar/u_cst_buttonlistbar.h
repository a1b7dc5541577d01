#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "controls/listbar/buttons.h"
#include "controls/listbar/n_cst_buttonlistbar_gradient.h"
#include "controls/listbar/u_cst_buttonlistbarscroll.h"
#include "controls/paint/u_cst_canvas.h"
#include "platform/runtime/Value.h"

// The vertical navigation bar of buttons: a picture and a caption per button,
// four colour themes, hover and selection looks, a button and a list look, and
// hover scrolling through two arrows when the buttons do not fit.
//
// Units: the bar's and the arrows' geometry, il_y and the positions of the
// mouse events are layout units; outlines, picture and caption sizes and the
// scroll step are pixels of the client area.
//
// Setters store their value, mark the layout dirty where geometry or colours
// depend on it and ask for a repaint; the paint lays the buttons out while
// ib_dirty is set. Hover and scrolling write looks and outlines themselves.
//
// The owner hears of selections through the events `selectionchanging`
// (oldindex, newindex; the bar's own script answers 1, any other answer
// cancels) and `selectionchanged` (oldindex, newindex), attached by name with
// events().setEvent(...).
//
// The mouse logic (mousemove, lbuttonup, the capture flags) is plain state: a
// test or the canvas's Qt mouse handling feeds it positions in layout units.
class u_cst_buttonlistbar : public u_cst_canvas
{
    Q_OBJECT
public:
    static constexpr qint32 vertical = 1;
    static constexpr qint32 horizontal = 2;
    static constexpr qint32 button = 1;
    static constexpr qint32 list = 2;
    static constexpr qint32 small = 16;
    static constexpr qint32 medium = 24;
    static constexpr qint32 large = 36;
    static constexpr qint32 xlarge = 48;
    static constexpr qint32 blue = 16306873;
    static constexpr qint32 silver = 15788264;
    static constexpr qint32 olive = 13626090;
    static constexpr qint32 classic = 16184306;
    static constexpr qint32 default_ = 0;
    static constexpr int wm_getfont = 49;
    // Time between two scroll steps: il_speed pixels per step, whatever the machine.
    static constexpr int scrollinterval = 25;

    // The bar is created at its size (layout units), since its constructor
    // fixes the orientation from it: taller than wide stacks the buttons.
    explicit u_cst_buttonlistbar(QWidget *parent = nullptr, int ai_width = 599, int ai_height = 596);
    ~u_cst_buttonlistbar() override;

    n_cst_buttonlistbar_gradient in_gradient;
    qint32 il_y = 20;
    qint32 il_imagelistsmall = 0;
    qint32 il_imagelistmedium = 0;
    qint32 il_imagelistlarge = 0;
    qint32 il_imagelistxlarge = 0;
    qint32 il_imagelist = 0;
    qint32 il_speed = 10;
    qint32 il_index = 0;    // button under the pointer; -1 over the bar on no button; 0 away
    qint32 il_selected = 0; // selected button; 0 for none
    qint32 il_nextindex = 0;
    bool ib_mousecaptured = false;
    QStringList is_images;
    bool ib_boldselected = false;
    bool ib_dirty = false;
    QList<buttons> ist_buttons;
    qint32 il_currentorientation = 0;
    qint32 il_currentsize = 24;
    qint32 il_currenttheme = blue;
    qint32 il_currentstyle = 1;
    QPointer<QWidget> iw_parent;

    u_cst_buttonlistbarscroll *uo_scrolldown = nullptr;
    u_cst_buttonlistbarscroll *uo_scrollup = nullptr;
    QWidget *st_buttonlistbarlabel = nullptr; // hidden; captions are measured in its context

    // ---- Events ----
    long constructor();
    int onpaint(pb::HDC hdc) override;
    long resize(quint32 sizetype, int newwidth, int newheight) override;
    virtual void mouseenter();
    virtual void mouseleave();
    long mousemove(quint32 flags, int xpos, int ypos) override;
    long lbuttondown(quint32 flags, int xpos, int ypos) override;
    // Selects the button that was pressed when the release comes over it,
    // whatever moves came before (none, one or many).
    long lbuttonup(quint32 flags, int xpos, int ypos) override;

    // Resizes in layout units and places the arrows at once, also while the
    // bar is not shown yet.
    void Resize(int width, int height);

    // ---- Member functions ----
    int of_capturemouse();
    bool of_ismousecaptured() const { return ib_mousecaptured; }
    int of_releasemouse();
    qint32 of_getcolor(const QString &as_color) const;
    int of_reorganize(qint32 al_y);
    int of_scrolldown();
    int of_scrollup();
    int of_settheme(qint32 al_color);
    int of_settheme(const QString &as_color);
    int of_addimage(const QString &as_image);
    int of_setsize(int ai_size);
    int of_updatepoints();
    int of_indexfrompoint(qint32 xpos, qint32 ypos);
    int of_mouseover(qint32 al_index);
    int of_mouseleave();
    int of_selectbutton(qint32 al_selected);
    int of_setenabled(qint32 al_index, bool ab_enabled);
    int of_setenabled(const QString &as_text, bool ab_enabled);
    // The caption of a button; "" when no button has that index.
    QString of_gettext(qint32 al_index) const;
    int of_selectbutton(const QString &as_text);
    int of_setscrollspeed(qint32 al_speed);
    int of_additem(const QString &as_text, const QString &as_image, const pb::Value &aa_data);
    // The data given with a button; null when there is none or no such button.
    pb::Value of_getdata(int ai_index) const;
    QWidget *of_getparentwindow();
    qint32 of_additem(const QString &as_text, const QString &as_image);
    int of_settext(qint32 al_item, const QString &as_text);
    int of_settext(const QString &as_item, const QString &as_text);
    int of_gettextwidth(const QString &as_text);
    int of_setstyle(qint32 al_style);
    int of_updatepointsbutton();
    int of_updatepointslist();
    int of_reset();

    // One step of a running hover scroll, as its timer makes it: answers 1
    // when the scroll goes on, 0 when it has stopped (the arrow let go or
    // hid, the buttons changed, or there is nothing to scroll).
    int of_scrollstep();
    bool of_isscrolling() const { return scrollTimer_.isActive(); }

    // The colour of a name under a theme (the table behind of_getcolor).
    static qint32 colorOf(const QString &as_color, qint32 al_theme);
    // The theme the constructor picks from what the visual style reports.
    static qint32 themeForStyle(bool ab_appthemed, bool ab_windowsxp, bool ab_windowsvista,
                                qint32 al_fillcolorhint);
    // How many repaints the bar has asked for (each change of look asks once).
    int redrawRequests() const { return redrawRequests_; }

protected:
    QList<pb::Value> ia_data; // one entry per button, null when it was added without data

    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int of_getarrayposition(qint32 al_index) const;
    void redraw();
    // Gives a button one of the four looks.
    void setLook(buttons &b, bool hovered, bool selected) const;
    void addPicture(qint32 list, const QString &file, int number, int size);
    // Points il_imagelist at the list of il_currentsize; any other size keeps it.
    void chooseImageList();
    // The capture flag says we hold it but another window has taken it.
    bool captureLost() const;
    void startScroll(int direction);
    // The button under a point of the bar (layout units), -1 for none, the
    // arrows' bands and outside the bar.
    qint32 buttonAt(int xpos, int ypos);
    void stopScroll();

    qint32 lv_imagelistsmall = 0;
    qint32 lv_imagelistmedium = 0;
    qint32 lv_imagelistlarge = 0;
    qint32 lv_imagelistxlarge = 0;
    quint32 labelFont_ = 0;
    int redrawRequests_ = 0;
    // Bumped whenever buttons are added or cleared; a scroll stops when it changes.
    quint64 generation_ = 0;
    quint64 scrollGeneration_ = 0;
    // The button a left press went down on (-1 none) until its release; 0 no press.
    qint32 pressIndex_ = 0;
    int scrollDirection_ = 0; // 1 down (buttons move up), -1 up
    QTimer scrollTimer_;
};
