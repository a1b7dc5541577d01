/*
 * Passes cell format settings to the workbook library and releases the library's format together
 * with the object. The setters act on the format handle given as their argument, not on the member
 * `handle`, and hand their values on unchecked. of_str2alignment supplies the codes for the two
 * numeric alignment setters.
 */
#include "export/writer/n_dwr_format.h"

#include "platform/workbook/Workbook.h"

// A handle of 0 means there is no format to release. The class forbids copying because two objects
// with the same handle would both release it here.
n_dwr_format::~n_dwr_format()
{
    if (handle != 0)
        wbl::fmt_destroyFormat(handle); // not virtual here: the object is going
}

void n_dwr_format::setnumformat(uint32_t f, const QString &as_format)
{
    wbl::fmt_setNumFormat(f, as_format);
}
void n_dwr_format::setfontname(uint32_t f, const QString &as_font)
{
    wbl::fmt_setFontName(f, as_font);
}
void n_dwr_format::setfontsize(uint32_t f, int32_t value)
{
    wbl::fmt_setFontSize(f, value);
}
void n_dwr_format::setfontitalic(uint32_t f, int32_t value)
{
    wbl::fmt_setFontItalic(f, value);
}
void n_dwr_format::setfontunderline(uint32_t f, int32_t value)
{
    wbl::fmt_setFontUnderline(f, value);
}
void n_dwr_format::setfontweight(uint32_t f, int32_t value)
{
    wbl::fmt_setFontWeight(f, value);
}
void n_dwr_format::sethalign(uint32_t f, int32_t value)
{
    wbl::fmt_setHAlign(f, value);
}
void n_dwr_format::setvalign(uint32_t f, int32_t value)
{
    wbl::fmt_setVAlign(f, value);
}
void n_dwr_format::settextalign(uint32_t f, const QString &value)
{
    wbl::fmt_setTextAlign(f, value);
}
void n_dwr_format::setwrap(uint32_t f, int32_t value)
{
    wbl::fmt_setWrap(f, value);
}
void n_dwr_format::setfgcolor(uint32_t f, uint32_t value)
{
    wbl::fmt_setFgColor(f, value);
}
void n_dwr_format::setbgcolor(uint32_t f, uint32_t value)
{
    wbl::fmt_setBgColor(f, value);
}
void n_dwr_format::setborderstyle(uint32_t f, int32_t value)
{
    wbl::fmt_setBorderStyle(f, value);
}
void n_dwr_format::setfontfamily(uint32_t f, int32_t value)
{
    wbl::fmt_setFontFamily(f, value);
}
void n_dwr_format::setfontcharset(uint32_t f, int32_t value)
{
    wbl::fmt_setFontCharset(f, value);
}
void n_dwr_format::setfontshadow(uint32_t f, int32_t value)
{
    wbl::fmt_setFontShadow(f, value);
}
void n_dwr_format::setfontoutline(uint32_t f, int32_t value)
{
    wbl::fmt_setFontOutline(f, value);
}
void n_dwr_format::setrotation(uint32_t f, int32_t value)
{
    wbl::fmt_setRotation(f, value);
}
// Leaves the member `handle` as it is; the destructor still destroys a non-zero one.
void n_dwr_format::destroyformat(uint32_t f)
{
    wbl::fmt_destroyFormat(f);
}
void n_dwr_format::setlocked(uint32_t f, int32_t value)
{
    wbl::fmt_setLocked(f, value);
}

// One list serves both directions, so the result must go to the setter the word was meant for: 2
// is center for sethalign but bottom for setvalign. Vertical centring therefore needs "middle" or
// "vcenter", which give 1. An unknown or empty word gives 0, that is left or top.
int32_t n_dwr_format::of_str2alignment(const QString &as_alignment) const
{
    const QString word = as_alignment.toLower();
    if (word == QLatin1String("left"))
        return 0;
    if (word == QLatin1String("right"))
        return 1;
    if (word == QLatin1String("center"))
        return 2;
    if (word == QLatin1String("justify") || word == QLatin1String("justified"))
        return 3;
    if (word == QLatin1String("top"))
        return 0;
    if (word == QLatin1String("bottom"))
        return 2;
    if (word == QLatin1String("middle") || word == QLatin1String("vcenter"))
        return 1;
    return 0;
}
