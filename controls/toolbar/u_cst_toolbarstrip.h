#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include "controls/paint/n_cst_theme.h"
#include "controls/paint/n_cst_toolbarstrip_gradient.h"
#include "controls/paint/u_cst_canvas.h"
#include "controls/toolbar/n_cst_tooltip.h"
#include "controls/toolbar/toolbaritem.h"
#include "platform/gdi/GdiTypes.h"

class QLabel;
class u_cst_toolbarchevron;

// The owner-drawn toolbar: buttons with picture, text and tip, separators and
// hosted controls in a left and a right group; hover and press looks, tips,
// and an overflow chevron for the items that do not fit. A click reaches the
// host as the event "ue_buttonclicked" with the item's text (attach a script
// with events().setEvent, or override ue_buttonclicked).
class u_cst_toolbarstrip : public u_cst_canvas
{
    Q_OBJECT
public:
    static constexpr qint32 blue = 16306873;
    static constexpr qint32 silver = 15788264;
    static constexpr qint32 olive = 13626090;
    static constexpr qint32 classic = 16184306;
    static constexpr qint32 default_ = 0;
    static constexpr qint32 link = 1, label = 2, line = 3;
    static constexpr qint32 xp = 0, vistaembossed = 1, vistaoriginal = 2, vistaglass = 3, custom = 4;
    static constexpr qint32 left = 1, right = 2;
    static constexpr qint32 texttop = 1, textbottom = 2, textright = 3, textleft = 4;
    static constexpr qint32 horizontal = 1, vertical = 2;
    static constexpr qint32 small = 16, medium = 24, large = 32, xlarge = 48;
    static constexpr qint32 ild_transparent = 1;
    static constexpr qint32 lvm_getimagelist = 4098;
    static constexpr qint32 lvsil_normal = 0;
    static constexpr quint32 wm_mouseleave = 675;
    static constexpr quint32 tme_leave = 2;
    // Transparent picture pixels: red, green and blue 192.
    static constexpr qint32 maskcolor = 12632256;

    // The orientation follows the size given here: wider than high is horizontal.
    explicit u_cst_toolbarstrip(QWidget *parent = nullptr, int widthUnits = 498, int heightUnits = 104);
    ~u_cst_toolbarstrip() override;

    // ---- State (public as the control exposes it) ----
    qint32 il_currenttextposition = textright;
    QString fontname = QStringLiteral("Tahoma");
    qint32 fontsize = 11;
    qint32 fontcolor = 0;
    bool bold = false;
    qint32 il_currentorientation = horizontal;
    qint32 il_currentstyle = xp;
    qint32 il_currenttheme = blue;
    qint32 il_textheight = 0;
    bool ib_displaytext = false;
    bool ib_displayborder = true;
    bool ib_raisedborder = false;
    bool ib_solidbackground = false;
    bool ib_mousecaptured = false;
    qint32 il_index = 0;
    qint32 il_id = 0;
    qint32 il_moindex = 0;
    bool ib_mouseover = false;
    bool ib_mouseleave = false;
    bool ib_selected = false;
    bool ib_mousedown = false;
    n_cst_tooltip inv_tooltip;
    QList<toolbaritem> toolbaritemsleft;
    QList<toolbaritem> toolbaritemsright; // kept for the interface; unused
    QPointer<QWidget> iw_parent;
    n_cst_toolbarstrip_gradient in_gradient;
    qint32 il_currentsize = small;
    qint32 il_imagelistsmall = 0, il_imagelistmedium = 0, il_imagelistlarge = 0, il_imagelistxlarge = 0;
    qint32 imagecount = 0;
    qint32 il_leftendpoint = 0;
    bool ib_lefthidden = false;
    trackmouseevent istr_trackmouseevent;

    QLabel *st_1 = nullptr;
    u_cst_toolbarchevron *uo_toolbarchevron = nullptr;

    using u_cst_canvas::resize;

    // ---- Events ----
    int onpaint(pb::HDC hdc) override;
    long resize(quint32 sizetype, int newwidth, int newheight) override;
    long mousemove(quint32 flags, int xpos, int ypos) override;
    long lbuttondown(quint32 flags, int xpos, int ypos) override;
    long lbuttonup(quint32 flags, int xpos, int ypos) override;
    long other(quint32 wparam, qint32 lparam) override;
    virtual void mouseenter(qint32 xpos, qint32 ypos);
    virtual void mouseleave();
    virtual void ue_buttonclicked(const QString &as_button);
    virtual void ue_mouseenter(const QString &as_button);

    // ---- Items ----
    int of_additem(const QString &as_text, const QString &as_image, const QString &as_tiptext,
                   int al_position);
    int of_additem(const QString &as_text, const QString &as_image);
    int of_additem(const QString &as_text, const QString &as_image, const QString &as_tiptext);
    int of_additem(const QString &as_text, const QString &as_image, int al_position);
    int of_addseparator(int al_position);
    int of_addseparator();
    int of_addobject(const QString &as_text, QWidget *ado_object, int al_position);
    int of_addobject(const QString &as_text, QWidget *ado_object);
    int of_removeitem(const QString &as_text);
    int of_reset();
    int of_reorganize() { return 1; }
    int of_reorganizeright() { return 1; }
    int of_getwindow();

    // ---- Pictures and text metrics ----
    int of_addimage(const QString &as_image);
    int of_getfontsize();
    point of_gettextwidth(const QString &as_text, bool ab_bold);
    // The four picture lists (16, 24, 32, 48 pixels), whatever of_addimage published.
    pb::HIMAGELIST imageList(qint32 size) const;

    // ---- Theme and appearance ----
    int of_settheme(qint32 al_color);
    int of_settheme(const QString &as_color);
    qint32 of_getcolor(const QString &as_color) const;
    int of_displaytext(bool ab_display);
    int of_displayborder(bool ab_border);
    int of_displayraisedborder(bool ab_show);
    int of_displaysolidbackground(bool ab_switch);
    int of_setstyle(qint32 al_style);
    int of_settextposition(int) { return 1; }
    int of_setfontname(const QString &as_font);
    int of_setfontcolor(qint32 al_color);
    int of_setfontsize(int ai_fontsize);
    int of_setsize(int al_size);

    // ---- Item properties ----
    int of_setenabled(const QString &as_item, bool ab_switch);
    int of_setimage(const QString &as_item, const QString &as_image);
    QString of_getimage(const QString &as_item) const;
    int of_toggle(const QString &as_item);
    bool of_istoggleon(const QString &as_item) const;
    int of_displaytext(const QString &as_item, bool ab_display);
    int of_settext(const QString &as_item, const QString &as_text);
    int of_settiptext(const QString &as_item, const QString &as_text);
    int of_setvisible(const QString &as_item, bool ab_switch);
    bool of_isvisible(const QString &as_item) const;
    bool of_isenabled(const QString &as_item) const;
    int of_settext(qint32 al_item, const QString &as_text);
    int of_settiptext(qint32 al_item, const QString &as_text);
    int of_displaytext(qint32 al_item, bool ab_display);
    int of_toggle(qint32 al_item);
    int of_setenabled(qint32 al_item, bool ab_switch);
    int of_setvisible(qint32 al_item, bool ab_switch);
    int of_displaytext(qint32 al_item, bool ab_display, qint32 al_position);
    int of_setenabled(qint32 al_item, bool ab_switch, int al_position);
    int of_settext(qint32 al_item, const QString &as_text, int al_position);
    int of_settiptext(qint32 al_item, const QString &as_text, int al_position);
    int of_toggle(qint32 al_item, int al_position);
    int of_setvisible(qint32 al_item, bool ab_switch, int al_position);

    // ---- Mouse ----
    int of_capturemouse();
    bool of_ismousecaptured() const { return ib_mousecaptured; }
    int of_releasemouse();
    int of_indexfrompoint(qint32 xpos, qint32 ypos);

    // ---- Layout ----
    int of_updatepoints();
    int of_updatepointsleft();
    int of_updatepointsright();

    // A band at the trailing end (layout units) that other controls cover:
    // items do not go there but into the chevron, which stands before it.
    void setReservedEnd(int units);
    int reservedEnd() const { return reservedEnd_; }

    // The colour of a name under a theme (the strip's colour table).
    static qint32 colorOf(qint32 theme, const QString &as_color);
    // Control height (horizontal) or width (vertical) for a picture size; 0 when none.
    static int sizeForPictures(qint32 orientation, qint32 size);

protected:
    bool event(QEvent *e) override;

private:
    // Empties the tip's area, which also takes a showing tip away.
    void dropTip();
    int of_getwidth() const;
    int of_getheight() const;
    bool of_isinobject(qint32 xpos, qint32 ypos) const;
    // One item slot by index, or nullptr when out of range.
    toolbaritem *itemAt(qint32 al_item);
    int findText(const QString &as_item) const; // 1-based, 0 none
    void updateAndRepaint();
    void setStateColors(toolbaritem &item, qint32 index) const;
    void placeChevron();
    // One horizontal or vertical placement; rightward/leftward by group.
    struct Pass;
    void placeHorizontalLeft(Pass &p, toolbaritem &item);
    void placeHorizontalRight(Pass &p, toolbaritem &item);
    void placeVertical(Pass &p, toolbaritem &item, bool rightGroup);
    void runRightPass(Pass &p, qint32 startX, int chevronCount);
    void postMouseLeave();

    pb::HIMAGELIST lists_[4] = {0, 0, 0, 0};
    int reservedEnd_ = 0;
};
