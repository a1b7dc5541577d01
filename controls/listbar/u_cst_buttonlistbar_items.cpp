/*
 * Fills, searches and empties the bar's list of buttons. A button is spread over parallel stores:
 * its record, a data entry at the same position, and a picture number that holds for four image
 * lists, one per size. Adding appends to these stores together and then lays the bar out again,
 * while of_reset empties them together so that numbering restarts at 1. Lookups by index or
 * caption scan from the front and stop at the first match. generation_ changes with the list,
 * which tells a running scroll or a pending selection that its buttons are outdated.
 */
#include "controls/listbar/u_cst_buttonlistbar.h"

#include <QImage>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"

namespace
{

constexpr pb::COLORREF maskColor = 12632256; // red, green and blue 192: transparent

} // namespace

qint32 u_cst_buttonlistbar::of_additem(const QString &as_text, const QString &as_image)
{
    ++il_nextindex;
    buttons b;
    b.as_text = as_text;
    b.al_image = of_addimage(as_image);
    b.ab_enabled = true;
    b.al_index = il_nextindex;
    b.ab_invalid = false;
    b.ast_point = {point{0, 0}, point{0, 0}, point{0, 0}, point{0, 0}};
    ist_buttons.append(b);
    // Data lives at the button's own position, so buttons added with and
    // without data never shift each other's.
    ia_data.append(pb::Value());
    ++generation_;
    of_reorganize(il_y);
    redraw();
    return il_nextindex;
}

int u_cst_buttonlistbar::of_additem(const QString &as_text, const QString &as_image, const pb::Value &aa_data)
{
    const int i_retval = int(of_additem(as_text, as_image));
    // The shorter overload has just appended a null entry for this button, so the last entry is
    // the one to fill.
    ia_data.last() = aa_data;
    return i_retval;
}

pb::Value u_cst_buttonlistbar::of_getdata(int ai_index) const
{
    if (ai_index <= 0)
        return pb::Value();
    const int p = of_getarrayposition(ai_index);
    if (p == 0 || p > ia_data.size())
        return pb::Value();
    return ia_data[p - 1];
}

QString u_cst_buttonlistbar::of_gettext(qint32 al_index) const
{
    const int p = of_getarrayposition(al_index);
    return p == 0 ? QString() : ist_buttons[p - 1].as_text;
}

// Positions count from 1, which leaves 0 free to mean that no button has the index; callers
// subtract 1 before they read the list.
int u_cst_buttonlistbar::of_getarrayposition(qint32 al_index) const
{
    for (int i = 1; i <= ist_buttons.size(); ++i)
        if (ist_buttons[i - 1].al_index == al_index)
            return i;
    return 0;
}

int u_cst_buttonlistbar::of_settext(qint32 al_item, const QString &as_text)
{
    for (buttons &b : ist_buttons) {
        if (b.al_index == al_item) {
            b.as_text = as_text;
            break;
        }
    }
    // A new caption can wrap to another height or need another width, so the outlines must be
    // measured again.
    ib_dirty = true;
    redraw();
    return 1;
}

int u_cst_buttonlistbar::of_settext(const QString &as_item, const QString &as_text)
{
    if (as_item.isNull())
        return 1;
    // The match is exact and case-sensitive, unlike the caption lookup in of_setenabled; of
    // several equal captions the first one changes.
    for (const buttons &b : std::as_const(ist_buttons)) {
        if (!b.as_text.isNull() && b.as_text == as_item) {
            of_settext(b.al_index, as_text);
            break;
        }
    }
    return 1;
}

int u_cst_buttonlistbar::of_setenabled(qint32 al_index, bool ab_enabled)
{
    for (buttons &b : ist_buttons) {
        if (b.al_index == al_index) {
            b.ab_enabled = ab_enabled;
            break;
        }
    }
    // A repaint is enough, since the outline does not depend on the flag; hit testing and
    // of_selectbutton read it when they run.
    redraw();
    return 1;
}

int u_cst_buttonlistbar::of_setenabled(const QString &as_text, bool ab_enabled)
{
    if (as_text.isNull())
        return 1;
    const QString wanted = as_text.toLower();
    for (const buttons &b : std::as_const(ist_buttons)) {
        if (!b.as_text.isNull() && b.as_text.toLower() == wanted) {
            of_setenabled(b.al_index, ab_enabled);
            break;
        }
    }
    return 1;
}

int u_cst_buttonlistbar::of_reset()
{
    il_y = 20;
    ist_buttons.clear();
    ia_data.clear();
    // Index -1 empties a list but keeps its handle, so later pictures go into the same four lists.
    for (qint32 h : {lv_imagelistxlarge, lv_imagelistlarge, lv_imagelistsmall, lv_imagelistmedium})
        pb::ImageList_Remove(pb::HIMAGELIST(h), -1);
    il_index = 0;
    il_selected = 0;
    il_nextindex = 0;
    // A capture the bar holds is given back, so no other window is starved of the mouse.
    of_releasemouse();
    ib_mousecaptured = false;
    is_images.clear();
    ++generation_;
    stopScroll();
    redraw();
    return 1;
}

// number is the count the list must reach. If the third picture fails to load, the list still
// holds 2, and one blank brings it to 3.
void u_cst_buttonlistbar::addPicture(qint32 list, const QString &file, int number, int size)
{
    const pb::HIMAGELIST himl = pb::HIMAGELIST(list);
    pb::ImageList_AddPicture(himl, file, maskColor);
    // A picture that could not be loaded leaves a blank in its place, so the
    // pictures added after it keep their numbers.
    while (pb::ImageList_GetImageCount(himl) < number) {
        QImage blank(size, size, QImage::Format_RGB32);
        // The blank has the mask colour, so it is wholly transparent when drawn.
        blank.fill(QColor(192, 192, 192));
        const pb::HBITMAP bitmap = pb::CreateBitmapFromImage(blank);
        const int added = pb::ImageList_AddMasked(himl, bitmap, maskColor);
        pb::DeleteObject(bitmap);
        // A list that refuses the blank would never reach number, and the loop would not end.
        if (added < 0)
            break;
    }
}

int u_cst_buttonlistbar::of_addimage(const QString &as_image)
{
    is_images.append(as_image);
    const int ll_item = int(is_images.size());
    addPicture(lv_imagelistsmall, as_image, ll_item, small);
    addPicture(lv_imagelistmedium, as_image, ll_item, medium);
    addPicture(lv_imagelistlarge, as_image, ll_item, large);
    addPicture(lv_imagelistxlarge, as_image, ll_item, xlarge);
    // The handles must be copied before chooseImageList runs, because it picks il_imagelist from
    // these copies.
    il_imagelistsmall = lv_imagelistsmall;
    il_imagelistmedium = lv_imagelistmedium;
    il_imagelistlarge = lv_imagelistlarge;
    il_imagelistxlarge = lv_imagelistxlarge;
    chooseImageList();
    return ll_item;
}
