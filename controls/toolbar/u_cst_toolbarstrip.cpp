/*
 * Keeps the strip's list of buttons, separators and hosted controls, holds their pictures in four
 * sizes, and paints the result. Both groups live in toolbaritemsleft: an item's position tells
 * which end it belongs to, and its public number is its 1-based place in that list. Adding or
 * removing an item ends in updateAndRepaint, where the layout pass writes outlines, hidden flags
 * and state colours into the items; onpaint then hands the list to the painter. Orientation, theme
 * and picture size are shared state, read by both layout and painting. The setters that take a
 * text find the item's number through findText first.
 */
#include "controls/toolbar/u_cst_toolbarstrip.h"

#include <algorithm>

#include <QLabel>
#include <QMetaObject>

#include "controls/listbar/n_cst_xplistbar_gradient.h"
#include "controls/toolbar/u_cst_toolbarchevron.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/Window.h"
#include "platform/runtime/Units.h"

namespace
{

// The index is shared: entry i belongs to lists_[i] and to entry i of both tables in
// sizeForPictures, and of_addimage publishes the lists by fixed index. Reorder or extend them only
// together.
constexpr qint32 pictureSizes[4] = {16, 24, 32, 48};

} // namespace

// The order of steps matters. The chevron must exist before of_setsize, because that call lays out
// a hidden strip at once and the layout starts by clearing the chevron's list.
u_cst_toolbarstrip::u_cst_toolbarstrip(QWidget *parent, int widthUnits, int heightUnits)
    : u_cst_canvas(parent)
{
    Resize(widthUnits, heightUnits);
    for (int i = 0; i < 4; ++i)
        lists_[i] =
            pb::ImageList_Create(pictureSizes[i], pictureSizes[i], pb::ILC_COLOR32 | pb::ILC_MASK, 0, 4);
    st_1 = new QLabel(this);
    st_1->setFont(QFont(QStringLiteral("Tahoma")));
    st_1->hide();
    uo_toolbarchevron = new u_cst_toolbarchevron(this);
    uo_toolbarchevron->of_setparent(this);

    il_id = inv_tooltip.of_addtool(this, QString(), n_cst_tooltip::ttf_subclass);
    istr_trackmouseevent.cbsize = 16;
    istr_trackmouseevent.dwflags = tme_leave;
    istr_trackmouseevent.hwndtrack = pb::Handle(this);
    istr_trackmouseevent.dwhovertime = 0;
    of_getwindow();
    // Taken from the size asked for, before of_setsize replaces the height of a horizontal strip
    // or the width of a vertical one. Equal sides give vertical; the default 498 by 104 gives
    // horizontal.
    il_currentorientation = Width() > Height() ? horizontal : vertical;
    of_setsize(il_currentsize);

    n_cst_theme theme;
    if (theme.of_isappthemed() && theme.of_iswindowsxp()) {
        // One colour read from the system theme tells the colour schemes apart. A value that is
        // not listed falls back to classic.
        switch (theme.of_getcolor(1, 1, 3821)) {
        case 15029248:
            of_settheme(blue);
            break;
        case 12493732:
            of_settheme(silver);
            break;
        case 8829098:
            of_settheme(olive);
            break;
        default:
            of_settheme(classic);
        }
    } else if (theme.of_iswindowsvista()) {
        of_settheme(blue);
    } else {
        of_settheme(classic);
    }
    // Runs the resize handling once by hand, now that all the parts exist. The numbers passed are
    // Qt pixels, not the layout units of Width() and Height(); resize ignores them and the layout
    // reads the size itself.
    TriggerEvent(QStringLiteral("resize"), {0, width(), height()});
    of_getfontsize();
}

// The strip owns the four picture lists, so they are destroyed here and their handles zeroed.
u_cst_toolbarstrip::~u_cst_toolbarstrip()
{
    toolbaritemsleft.clear();
    for (pb::HIMAGELIST &l : lists_) {
        pb::ImageList_Destroy(l);
        l = 0;
    }
}

int u_cst_toolbarstrip::of_getwindow()
{
    // iw_parent is a QPointer and turns null when its window is destroyed, so a later call
    // searches again. A result of 0 means the window was already known, not that the search
    // failed.
    if (iw_parent)
        return 0;
    QWidget *p = parentWidget();
    while (p && !p->isWindow())
        p = p->parentWidget();
    // Stays null for a strip without a parent, and the result is still 1.
    iw_parent = p;
    return 1;
}

// ---- Items -----------------------------------------------------------------

int u_cst_toolbarstrip::of_additem(const QString &as_text, const QString &as_image, const QString &as_tiptext,
                                   int al_position)
{
    // The number returned counts over both groups, starting at 1. It holds until of_removeitem or
    // of_reset changes the list, so callers that keep items for long do better with the text.
    toolbaritem item;
    item.text = as_text;
    item.tiptext = as_tiptext;
    item.image = as_image;
    item.enabled = true;
    item.visible = true;
    // Copied at this moment: a later change of ib_displaytext does not reach an item that is
    // already in the list.
    item.displaytext = ib_displaytext;
    item.separator = false;
    item.imageindex = of_addimage(as_image);
    item.position = al_position;
    toolbaritemsleft.append(item);
    const int n = int(toolbaritemsleft.size());
    updateAndRepaint();
    return n;
}

int u_cst_toolbarstrip::of_additem(const QString &as_text, const QString &as_image)
{
    return of_additem(as_text, as_image, as_text, left);
}

int u_cst_toolbarstrip::of_additem(const QString &as_text, const QString &as_image, const QString &as_tiptext)
{
    return of_additem(as_text, as_image, as_tiptext, left);
}

int u_cst_toolbarstrip::of_additem(const QString &as_text, const QString &as_image, int al_position)
{
    return of_additem(as_text, as_image, as_text, al_position);
}

int u_cst_toolbarstrip::of_addseparator(int al_position)
{
    toolbaritem item;
    item.separator = true;
    item.visible = true;
    item.position = al_position;
    toolbaritemsleft.append(item);
    const int n = int(toolbaritemsleft.size());
    updateAndRepaint();
    return n;
}

int u_cst_toolbarstrip::of_addseparator()
{
    return of_addseparator(left);
}

int u_cst_toolbarstrip::of_addobject(const QString &as_text, QWidget *ado_object, int al_position)
{
    // Hosted controls are laid out only in a horizontal strip, so a vertical one refuses them with
    // -1, as it does a null control.
    if (il_currentorientation == vertical || !ado_object)
        return -1;
    of_getwindow();
    // The control becomes a child of the strip, which from now on deletes it along with its other
    // children. Qt hides a widget when its parent changes, hence the show() that follows.
    ado_object->setParent(this);
    ado_object->show();
    toolbaritem item;
    item.objectreference = ado_object;
    item.objecttype = true;
    item.visible = true;
    item.text = as_text;
    item.position = al_position;
    toolbaritemsleft.append(item);
    const int n = int(toolbaritemsleft.size());
    updateAndRepaint();
    return n;
}

int u_cst_toolbarstrip::of_addobject(const QString &as_text, QWidget *ado_object)
{
    return of_addobject(as_text, ado_object, left);
}

// Compares with regard to case, unlike findText, and takes out each item of that text, not just
// the first. Items behind a removed one move down in number. The pictures stay in the lists, so
// the imageindex of the kept items remains right. The result is 1 even when nothing matched.
int u_cst_toolbarstrip::of_removeitem(const QString &as_text)
{
    // An item stays only when both texts are set and differ: a null on either
    // side never counts as different, so a null argument removes every item and
    // an item with a null text goes with every call.
    QList<toolbaritem> kept;
    for (const toolbaritem &item : std::as_const(toolbaritemsleft))
        if (!item.text.isNull() && !as_text.isNull() && item.text != as_text)
            kept.append(item);
    toolbaritemsleft = kept;
    updateAndRepaint();
    return 1;
}

// Drops the items but neither the pictures nor imagecount: after three pictures and a reset, the
// next one added is still number 4.
int u_cst_toolbarstrip::of_reset()
{
    toolbaritemsleft.clear();
    updateAndRepaint();
    return 1;
}

// Layout has to come before the repaint, because the painter gets the item list as it is, with the
// outlines, hidden flags and colours that the last layout pass stored there.
void u_cst_toolbarstrip::updateAndRepaint()
{
    of_updatepoints();
    SetRedraw(true);
}

// ---- Pictures and text metrics ----------------------------------------------

int u_cst_toolbarstrip::of_addimage(const QString &as_image)
{
    // Picture numbers start at 1 and are not reused: the same picture added twice takes two
    // places. For number 3, each list is first filled up to two pictures, so that the new one
    // becomes the third.
    ++imagecount;
    for (int i = 0; i < 4; ++i) {
        pb::HIMAGELIST himl = lists_[i];
        // A picture that cannot be read still takes its place (a blank one),
        // so that number k stays the k-th picture of every list.
        while (pb::ImageList_GetImageCount(himl) < imagecount - 1) {
            QImage blank(pictureSizes[i], pictureSizes[i], QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::transparent);
            pb::HBITMAP bmp = pb::CreateBitmapFromImage(blank);
            pb::ImageList_Add(himl, bmp, 0);
            pb::DeleteObject(bmp);
        }
        // A negative result means that the picture was not added; a transparent one of the right
        // size then takes its number.
        if (pb::ImageList_AddPicture(himl, as_image, pb::COLORREF(maskcolor)) < 0) {
            QImage blank(pictureSizes[i], pictureSizes[i], QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::transparent);
            pb::HBITMAP bmp = pb::CreateBitmapFromImage(blank);
            pb::ImageList_Add(himl, bmp, 0);
            pb::DeleteObject(bmp);
        }
    }
    // The published handles are set only here, so they stay 0, and onpaint passes 0 to the
    // painter, until the first picture is added.
    il_imagelistsmall = qint32(lists_[0]);
    il_imagelistmedium = qint32(lists_[1]);
    il_imagelistlarge = qint32(lists_[2]);
    il_imagelistxlarge = qint32(lists_[3]);
    return imagecount;
}

// Matches the size exactly; any other size gives 0. Unlike the published handles, lists_ is filled
// by the constructor, so this works before any picture is added.
pb::HIMAGELIST u_cst_toolbarstrip::imageList(qint32 size) const
{
    for (int i = 0; i < 4; ++i)
        if (pictureSizes[i] == size)
            return lists_[i];
    return 0;
}

// Despite the name, the result is always 1; what is measured goes into il_textheight. A sample of
// all letters is run through a painter on the device context of the hidden label st_1, and the
// height the painter reports is kept.
int u_cst_toolbarstrip::of_getfontsize()
{
    const pb::HWND h = pb::Handle(st_1);
    const pb::HDC dc = pb::GetDC(h);
    n_cst_xplistbar_gradient painter;
    painter.of_sethdc(qint32(dc));
    painter.of_drawtext(this, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), 0,
                        fontname, fontsize, bold, 0, 0, 0, 0, 50, false, false, false, false);
    pb::ReleaseDC(h, dc);
    il_textheight = painter.il_newheight;
    return 1;
}

// Measures by running the text through a painter on the hidden label's device context and reading
// back the size it reports. The result is in pixels with a small margin added, and its meaning
// depends on the orientation, so layout must not swap px and py freely.
point u_cst_toolbarstrip::of_gettextwidth(const QString &as_text, bool ab_bold)
{
    const pb::HWND h = pb::Handle(st_1);
    const pb::HDC dc = pb::GetDC(h);
    n_cst_toolbarstrip_gradient painter;
    painter.of_sethdc(qint32(dc));
    point p;
    if (il_currentorientation == horizontal) {
        painter.of_drawtext(this, as_text, 0, fontname, fontsize, ab_bold, 0, 0, 0, 0, 50, false, false,
                            false, false);
        // The horizontal painter reports layout units, which are converted before the 4 pixel
        // margin is added.
        p.px = pb::xUnitsToPixels(painter.il_newwidth) + 4;
        p.py = pb::yUnitsToPixels(painter.il_newheight) + 4;
    } else {
        // The vertical call's sizes are used as reported, with no unit conversion. Here py is the
        // length along the strip, which placeVertical uses as the extent of the text.
        painter.of_drawverticaltext(this, as_text, 0, fontname, fontsize, ab_bold, 0, 0, 0, 0, 0, false,
                                    false, false, false);
        p.px = painter.il_newwidth;
        p.py = painter.il_newheight + 2;
    }
    pb::ReleaseDC(h, dc);
    return p;
}

// ---- Theme and appearance ---------------------------------------------------

qint32 u_cst_toolbarstrip::colorOf(qint32 theme, const QString &as_color)
{
    // One row per colour name and one column per theme. The theme constants serve here only as
    // keys to pick a column, so a new theme needs a column, a case in the switch and a value in
    // every row.
    struct Row {
        const char *name;
        qint32 blue, silver, olive, classic;
    };
    static const Row table[] = {
        {"BORDER", 11897452, 9531248, 4487779, 8421504},
        {"BACKGROUND1", 16706781, 16446707, 14612468, 15922421},
        {"BACKGROUND2", 14854529, 11900825, 9553591, 13292245},
        {"BACKGROUND3", 15912886, 14338505, 12050133, 14673126},
        {"HIGHLIGHT1", 13432319, 13432063, 13432063, 13811126},
        {"HIGHLIGHT2", 9556223, 9556223, 9556223, 13811126},
        {"HIGHLIGHTBORDER", 8388608, 7293771, 3693887, 6956042},
        {"SELECTED1", 5149182, 5149182, 5149182, 11899525},
        {"SELECTED2", 9360383, 9360383, 9360383, 11899525},
        {"SEPARATOR", 13339754, 9399662, 5800032, 10921638},
        {"CAP", 10248507, 9531248, 4487779, 8421504},
    };
    if (as_color.isNull())
        return 0;
    // Names match without regard to case: "border" under silver gives 9531248. An unknown name, or
    // a theme without a column, gives 0.
    const QString name = as_color.toUpper();
    for (const Row &r : table) {
        if (name != QLatin1String(r.name))
            continue;
        switch (theme) {
        case blue:
            return r.blue;
        case silver:
            return r.silver;
        case olive:
            return r.olive;
        case classic:
            return r.classic;
        default:
            return 0;
        }
    }
    return 0;
}

qint32 u_cst_toolbarstrip::of_getcolor(const QString &as_color) const
{
    return colorOf(il_currenttheme, as_color);
}

int u_cst_toolbarstrip::of_settheme(qint32 al_color)
{
    il_currenttheme = al_color;
    SetRedraw(true);
    return 1;
}

// The text is matched without regard to case, and an unknown one selects classic instead of
// failing.
int u_cst_toolbarstrip::of_settheme(const QString &as_color)
{
    const QString n = as_color.toUpper();
    if (n == u"BLUE")
        of_settheme(blue);
    else if (n == u"SILVER")
        of_settheme(silver);
    else if (n == u"OLIVE")
        of_settheme(olive);
    else if (n == u"CLASSIC")
        of_settheme(classic);
    else if (n == u"DEFAULT")
        of_settheme(default_);
    else
        of_settheme(classic);
    return 1;
}

// Sets the flag on the items now in the list; ib_displaytext, which new items copy, is left as it
// is. Showing text widens the buttons, so a new layout follows.
int u_cst_toolbarstrip::of_displaytext(bool ab_display)
{
    for (toolbaritem &item : toolbaritemsleft)
        item.displaytext = ab_display;
    updateAndRepaint();
    return 1;
}

// Needs a layout and not just a repaint, because placeChevron sizes and places the chevron
// differently with and without a border.
int u_cst_toolbarstrip::of_displayborder(bool ab_border)
{
    ib_displayborder = ab_border;
    updateAndRepaint();
    return 1;
}

// Either value switches the plain border off. of_displayborder also does the layout and repaint,
// so ib_raisedborder must be set before it is called.
int u_cst_toolbarstrip::of_displayraisedborder(bool ab_show)
{
    ib_raisedborder = ab_show;
    of_displayborder(false);
    return 1;
}

int u_cst_toolbarstrip::of_displaysolidbackground(bool ab_switch)
{
    ib_solidbackground = ab_switch;
    SetRedraw(true);
    return 1;
}

int u_cst_toolbarstrip::of_setstyle(qint32 al_style)
{
    il_currentstyle = al_style;
    SetRedraw(true);
    return 1;
}

int u_cst_toolbarstrip::of_setfontname(const QString &as_font)
{
    fontname = as_font;
    of_getfontsize();
    SetRedraw(true);
    return 1;
}

int u_cst_toolbarstrip::of_setfontcolor(qint32 al_color)
{
    fontcolor = al_color;
    SetRedraw(true);
    return 1;
}

int u_cst_toolbarstrip::of_setfontsize(int ai_fontsize)
{
    fontsize = ai_fontsize;
    of_getfontsize();
    updateAndRepaint();
    return 1;
}

int u_cst_toolbarstrip::sizeForPictures(qint32 orientation, qint32 size)
{
    // In layout units, matched by index to pictureSizes: 24 pixel pictures need a height of 135 in
    // a horizontal strip and a width of 155 in a vertical one.
    static const int heights[4] = {104, 135, 175, 235};
    static const int widths[4] = {121, 155, 193, 263};
    for (int i = 0; i < 4; ++i)
        if (pictureSizes[i] == size)
            return orientation == horizontal ? heights[i] : widths[i];
    return 0;
}

// Changes only the dimension across the strip and keeps its length. For a visible strip the layout
// follows from the resize event that a changed size brings.
int u_cst_toolbarstrip::of_setsize(int al_size)
{
    il_currentsize = al_size;
    const int extent = sizeForPictures(il_currentorientation, al_size);
    // A size without a table entry is still stored in il_currentsize, but the control keeps its
    // dimensions and onpaint finds no picture list for it.
    if (extent > 0) {
        if (il_currentorientation == horizontal)
            Resize(Width(), extent);
        else
            Resize(extent, Height());
        // A hidden control gets its resize event only when shown; lay out now.
        if (!isVisible())
            of_updatepoints();
    }
    return 1;
}

// ---- Item properties --------------------------------------------------------

toolbaritem *u_cst_toolbarstrip::itemAt(qint32 al_item)
{
    // Numbers start at 1, so 0, the "not found" of findText, is refused here too. The pointer goes
    // into the list and must not be kept across a call that adds or removes items.
    if (al_item < 1 || al_item > toolbaritemsleft.size())
        return nullptr;
    return &toolbaritemsleft[al_item - 1];
}

// The first match wins, without regard to case, so with two items of the same text the later one
// can be reached only by number.
int u_cst_toolbarstrip::findText(const QString &as_item) const
{
    if (as_item.isNull())
        return 0;
    for (int i = 0; i < toolbaritemsleft.size(); ++i) {
        const QString &t = toolbaritemsleft[i].text;
        if (t.compare(as_item, Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

int u_cst_toolbarstrip::of_setenabled(const QString &as_item, bool ab_switch)
{
    const int i = findText(as_item);
    return i ? of_setenabled(i, ab_switch, left) : 0;
}

// The new picture is appended and the item pointed at it. The old one keeps its place in the
// lists, since taking it out would shift the numbers that other items hold.
int u_cst_toolbarstrip::of_setimage(const QString &as_item, const QString &as_image)
{
    const int i = findText(as_item);
    if (!i)
        return 0;
    toolbaritemsleft[i - 1].image = as_image;
    toolbaritemsleft[i - 1].imageindex = of_addimage(as_image);
    updateAndRepaint();
    return 1;
}

QString u_cst_toolbarstrip::of_getimage(const QString &as_item) const
{
    const int i = findText(as_item);
    return i ? toolbaritemsleft[i - 1].image : QString(QLatin1String(""));
}

int u_cst_toolbarstrip::of_toggle(const QString &as_item)
{
    const int i = findText(as_item);
    return i ? of_toggle(i, left) : 0;
}

bool u_cst_toolbarstrip::of_istoggleon(const QString &as_item) const
{
    const int i = findText(as_item);
    return i && toolbaritemsleft[i - 1].toggle;
}

int u_cst_toolbarstrip::of_displaytext(const QString &as_item, bool ab_display)
{
    const int i = findText(as_item);
    if (!i)
        return 0;
    of_displaytext(qint32(i), ab_display, left);
    return 1;
}

// The text is also the key: from here on the item is found by the new text, not by the old one.
int u_cst_toolbarstrip::of_settext(const QString &as_item, const QString &as_text)
{
    const int i = findText(as_item);
    if (!i)
        return 0;
    toolbaritemsleft[i - 1].text = as_text;
    return 1;
}

int u_cst_toolbarstrip::of_settiptext(const QString &as_item, const QString &as_text)
{
    const int i = findText(as_item);
    if (!i)
        return 0;
    toolbaritemsleft[i - 1].tiptext = as_text;
    return 1;
}

int u_cst_toolbarstrip::of_setvisible(const QString &as_item, bool ab_switch)
{
    const int i = findText(as_item);
    return i ? of_setvisible(i, ab_switch, left) : 0;
}

bool u_cst_toolbarstrip::of_isvisible(const QString &as_item) const
{
    const int i = findText(as_item);
    return i && toolbaritemsleft[i - 1].visible;
}

bool u_cst_toolbarstrip::of_isenabled(const QString &as_item) const
{
    const int i = findText(as_item);
    return i && toolbaritemsleft[i - 1].enabled;
}

int u_cst_toolbarstrip::of_settext(qint32 al_item, const QString &as_text)
{
    return of_settext(al_item, as_text, left);
}

int u_cst_toolbarstrip::of_settiptext(qint32 al_item, const QString &as_text)
{
    return of_settiptext(al_item, as_text, left);
}

int u_cst_toolbarstrip::of_displaytext(qint32 al_item, bool ab_display)
{
    return of_displaytext(al_item, ab_display, left);
}

int u_cst_toolbarstrip::of_toggle(qint32 al_item)
{
    return of_toggle(al_item, left);
}

int u_cst_toolbarstrip::of_setenabled(qint32 al_item, bool ab_switch)
{
    return of_setenabled(al_item, ab_switch, left);
}

int u_cst_toolbarstrip::of_setvisible(qint32 al_item, bool ab_switch)
{
    return of_setvisible(al_item, ab_switch, left);
}

// The side argument of the index forms is accepted for the interface's sake:
// an index counts over both groups.
int u_cst_toolbarstrip::of_displaytext(qint32 al_item, bool ab_display, qint32)
{
    toolbaritem *item = itemAt(al_item);
    if (!item)
        return 0;
    item->displaytext = ab_display;
    updateAndRepaint();
    return 1;
}

int u_cst_toolbarstrip::of_setenabled(qint32 al_item, bool ab_switch, int)
{
    toolbaritem *item = itemAt(al_item);
    if (!item)
        return 0;
    item->enabled = ab_switch;
    updateAndRepaint();
    return 1;
}

int u_cst_toolbarstrip::of_settext(qint32 al_item, const QString &as_text, int)
{
    toolbaritem *item = itemAt(al_item);
    if (!item)
        return 0;
    item->text = as_text;
    updateAndRepaint();
    return 1;
}

// Layout does not read the tip, so no layout or repaint is started.
int u_cst_toolbarstrip::of_settiptext(qint32 al_item, const QString &as_text, int)
{
    toolbaritem *item = itemAt(al_item);
    if (!item)
        return 0;
    item->tiptext = as_text;
    return 1;
}

int u_cst_toolbarstrip::of_toggle(qint32 al_item, int)
{
    toolbaritem *item = itemAt(al_item);
    if (!item)
        return 0;
    item->toggle = !item->toggle;
    updateAndRepaint();
    return 1;
}

// An item that is not visible is skipped by both layout passes, so its neighbours close up, yet it
// keeps its number. This flag is the caller's choice; the separate hidden flag belongs to the
// layout and marks overflow.
int u_cst_toolbarstrip::of_setvisible(qint32 al_item, bool ab_switch, int)
{
    toolbaritem *item = itemAt(al_item);
    if (!item)
        return 0;
    item->visible = ab_switch;
    updateAndRepaint();
    return 1;
}

// ---- Paint ------------------------------------------------------------------

int u_cst_toolbarstrip::onpaint(pb::HDC hdc)
{
    // Painted from back to front: the base, the background, the raised edge, then the buttons. A
    // step moved forward would be covered by the ones after it.
    u_cst_canvas::onpaint(hdc);
    qint32 ll_color1, ll_color2;
    if (!ib_solidbackground) {
        ll_color1 = of_getcolor(QStringLiteral("BACKGROUND1"));
        ll_color2 = of_getcolor(QStringLiteral("BACKGROUND2"));
    } else {
        // Equal colours at both ends make the same gradient calls give an even background.
        ll_color1 = of_getcolor(QStringLiteral("BACKGROUND3"));
        ll_color2 = of_getcolor(QStringLiteral("BACKGROUND3"));
    }
    in_gradient.of_sethdc(qint32(hdc));
    const bool lb_horizontal = il_currentorientation == horizontal;
    switch (il_currentstyle) {
    case xp:
        in_gradient.of_xpgradient(ll_color1, ll_color2, this, ib_displayborder,
                                  of_getcolor(QStringLiteral("BORDER")), lb_horizontal);
        break;
    case vistaembossed:
        in_gradient.of_vista1gradient(ll_color1, ll_color2, this, ib_displayborder,
                                      of_getcolor(QStringLiteral("BORDER")), lb_horizontal);
        break;
    case vistaoriginal:
        in_gradient.of_vista2gradient(ll_color1, ll_color2, this, ib_displayborder,
                                      of_getcolor(QStringLiteral("BORDER")), lb_horizontal);
        break;
    case vistaglass:
        in_gradient.of_vista3gradient(ll_color1, ll_color2, this, ib_displayborder,
                                      of_getcolor(QStringLiteral("BORDER")), lb_horizontal);
        break;
    case custom:
        in_gradient.of_customgradient(ll_color1, ll_color2, this, ib_displayborder,
                                      of_getcolor(QStringLiteral("BORDER")), lb_horizontal);
        break;
    default:
        break;
    }
    // Two lines, 3 in from the right and the bottom edge, drawn over the finished background.
    if (ib_raisedborder) {
        in_gradient.of_drawline(Width() - 3, 0, Width() - 3, Height(), of_getcolor(QStringLiteral("CAP")));
        in_gradient.of_drawline(0, Height() - 3, Width(), Height() - 3, of_getcolor(QStringLiteral("CAP")));
    }
    qint32 il_imagelist = 0;
    // Uses the handles published by of_addimage. A picture size other than the four leaves the
    // handle at 0.
    switch (il_currentsize) {
    case small:
        il_imagelist = il_imagelistsmall;
        break;
    case medium:
        il_imagelist = il_imagelistmedium;
        break;
    case large:
        il_imagelist = il_imagelistlarge;
        break;
    case xlarge:
        il_imagelist = il_imagelistxlarge;
        break;
    default:
        break;
    }
    in_gradient.of_drawbuttons(this, toolbaritemsleft, fontname, int(fontsize), fontcolor, il_imagelist,
                               il_currentorientation);
    return 1;
}

// The arguments are not needed, because the layout asks Width() and Height() for the current size.
long u_cst_toolbarstrip::resize(quint32, int, int)
{
    of_updatepoints();
    return 0;
}

// The room for items in a horizontal strip. The chevron's width is taken off whether it shows or
// not: a width of 498 with a reserved band of 100 and a chevron 50 wide leaves 348.
int u_cst_toolbarstrip::of_getwidth() const
{
    if (il_currentorientation == horizontal)
        return Width() - reservedEnd_ - uo_toolbarchevron->Width();
    return Width();
}

void u_cst_toolbarstrip::setReservedEnd(int units)
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With a
    // width of 498, a request for 600 becomes 498 and -5 becomes 0.
    units = std::clamp(units, 0, std::max(0, Width()));
    // Compared after clamping, so repeated calls with the same effect cost no layout.
    if (units == reservedEnd_)
        return;
    reservedEnd_ = units;
    updateAndRepaint();
}

int u_cst_toolbarstrip::of_getheight() const
{
    if (il_currentorientation == horizontal)
        return Height() - uo_toolbarchevron->Height();
    return Height();
}
