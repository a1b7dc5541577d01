#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <functional>

#include "controls/paint/n_cst_toolbarstrip_gradient.h"
#include "controls/paint/u_cst_canvas.h"
#include "controls/toolbar/toolbaritem.h"

class QAction;
class QMenu;
class u_cst_toolbarstrip;

// The overflow button at the end of a toolbar strip: a double arrow with a
// small triangle; releasing the mouse on it pops up a menu of the items that
// did not fit. The strip's layout fills its list, shows, moves and sizes it.
class u_cst_toolbarchevron : public u_cst_canvas
{
    Q_OBJECT
public:
    explicit u_cst_toolbarchevron(QWidget *parent = nullptr);
    ~u_cst_toolbarchevron() override;

    QPointer<u_cst_toolbarstrip> iuo_parent;
    n_cst_toolbarstrip_gradient in_gradient;
    bool ib_selected = false;
    bool ib_mousecaptured = false;
    bool ib_mouseleave = false;
    bool ib_mousedown = false;
    bool ib_mouseover = false;
    qint32 il_hover1 = 14483455;
    qint32 il_hover2 = 6013175;
    qint32 il_backcolor1 = 16572875;
    qint32 il_backcolor2 = 14788222;
    QList<toolbaritem> itoolbaritems;

    int onpaint(pb::HDC hdc) override;
    long mousemove(quint32 flags, int xpos, int ypos) override;
    long mousewithin(quint32 flags, int xpos, int ypos) override;
    long clicked(quint32 flags, int xpos, int ypos) override;
    virtual void mouseenter();
    virtual void mouseleave();

    int of_capturemouse();
    bool of_ismousecaptured() const { return ib_mousecaptured; }
    int of_releasemouse();
    int of_drawchevron(pb::HDC ahdc);
    int of_setparent(u_cst_toolbarstrip *auo_parent);
    int of_clearitems();
    int of_registeritem(const toolbaritem &luo_item);

    // Fills `menu` with the entries of the hidden items (runs of separators
    // collapse to one, hosted controls are left out); answers the entry count.
    int of_buildmenu(QMenu &menu);
    // Top-left corner of the popup in the window's units: the chevron's left
    // edge, 10 units above its bottom edge.
    static QPoint popupPosition(int pointerx, int pointery, int xpos, int ypos, int height);

    // Shows the popup and answers the chosen action (nullptr: none). Tests
    // replace it; a null handler restores the real menu.
    using PopupHandler = std::function<QAction *(QMenu &menu, const QPoint &globalPos)>;
    static void setPopupHandler(PopupHandler handler);

private:
    void postMouseLeave();
    bool isOutside(int xpos, int ypos) const;
};
