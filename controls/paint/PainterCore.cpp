/*
 * Holds the drawing steps that the derived painters build on, and passes GDI calls on to the
 * platform layer. A caller first gives the device context with of_sethdc; of_setdevicecontext then
 * measures the control and fills the vertex tables, and the gradient routines colour two of those
 * vertices and draw. Text follows a bracket: beginText creates and selects the fonts, and
 * releaseTextFonts puts the old font back and frees them. The context, the border flag, the tables
 * and the font handles are shared state, so each call works with what the previous one left.
 */
#include "controls/paint/PainterCore.h"

#include <QWidget>

#include <cmath>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/Window.h"

// A virtual call made here would reach no derived override, as the derived part is already
// destroyed. A painter that overrides releaseFonts to free more must do so in its own destructor
// too.
PainterCore::~PainterCore()
{
    // Fonts made by of_createfont outside a text routine belong to the painter.
    if (ib_fontsowned) {
        pb::DeleteObject(iul_font);
        pb::DeleteObject(iul_fontbold);
    }
}

// The handles keep their old numbers after this; ib_fontsowned alone tells whether they are still
// valid, and clearing it prevents a second delete.
void PainterCore::releaseFonts()
{
    if (!ib_fontsowned)
        return;
    pb::DeleteObject(iul_font);
    pb::DeleteObject(iul_fontbold);
    ib_fontsowned = false;
}

// Division truncates toward zero, so the remainder decides whether to step one further out. 1050 /
// 100 gives 10 remainder 50, and twice 50 reaches 100, so the result is 11; -1050 / 100 gives -11.
// den must not be zero.
qint32 PainterCore::wholePixels(qint64 num, qint64 den)
{
    qint64 q = num / den;
    qint64 r = num % den;
    if (2 * std::llabs(r) >= std::llabs(den))
        q += ((num < 0) != (den < 0)) ? -1 : 1;
    return qint32(q);
}

int PainterCore::of_sethdc(qint32 al_hdc)
{
    il_hdc = al_hdc;
    return 1;
}

// Red is the lowest byte, then green, then blue, each scaled by 256 for the gradient vertices. The
// colour 4227327 (hex 4080FF) gives red 65280, green 32768 and blue 16384.
void PainterCore::of_splitrgb(qint32 al_color, qint32 &red, qint32 &green, qint32 &blue) const
{
    red = (al_color % 256) * 256;
    al_color = al_color / 256;
    green = (al_color % 256) * 256;
    // Kept as a 64-bit product so that large values do not overflow; callers keep the low 16 bits.
    blue = qint32(quint32(qint64(al_color / 256) * 256));
}

// The fields are signed 16-bit, so a full intensity of 65280 is stored as -256 with the same bits;
// toVertices reads it back as unsigned. Position and alpha stay as they were.
void PainterCore::setVertexColor(trivertex &v, qint32 color) const
{
    qint32 r, g, b;
    of_splitrgb(color, r, g, b);
    v.red = qint16(quint16(quint32(r)));
    v.green = qint16(quint16(quint32(g)));
    v.blue = qint16(quint16(quint32(b)));
}

bool PainterCore::of_setdevicecontext(QWidget *ado_palette)
{
    if (!ado_palette)
        return false;
    // Despite its name, hdc receives the window handle; drawing goes to il_hdc, which this routine
    // does not touch.
    hdc = pb::Handle(ado_palette);
    getclientrect(qint32(hdc), dc_rect);
    // Widened to 64 bits so that the products below cannot overflow.
    const qint64 L = dc_rect.left, T = dc_rect.top, R = dc_rect.right, B = dc_rect.bottom;
    // Band edges: B - B * 0.65 and T + B * 0.65 / 2, exact decimals made whole once.
    const qint32 y1 = wholePixels(35 * B, 100);
    auto set = [](trivertex *t, qint64 l, qint64 top, qint64 r, qint64 bottom) {
        t[0].x = qint32(l);
        t[0].y = qint32(top);
        t[1].x = qint32(r);
        t[1].y = qint32(top);
        t[2].x = qint32(r);
        t[2].y = qint32(bottom);
        t[3].x = qint32(l);
        t[3].y = qint32(bottom);
    };
    // With a border the tables lie one pixel inside the client area, leaving room for the frame.
    // For T = 0 and B = 100 the upper band ends at 35 and the lower one starts at 33 (32.5 rounded
    // up), so they overlap. Without a border the lower band starts at 32 (31.5 rounded up).
    if (ib_displayborder) {
        const qint32 y3 = wholePixels(200 * T + 65 * B, 200);
        set(corner, L + 1, T + 1, R - 1, B - 1);
        set(vistacorner1, L + 1, T + 1, R - 1, y1);
        set(vistacorner3, L + 1, y3, R - 1, B - 1);
    } else {
        const qint32 y3 = wholePixels(200 * T + 65 * B - 200, 200);
        set(corner, L, T, R, B);
        set(vistacorner1, L, T, R, y1);
        set(vistacorner3, L, y3, R, B);
    }
    return true;
}

// Does not consult ib_displayborder: ab_border shapes the two bands, while corner is inset by one
// pixel either way.
bool PainterCore::of_setdevicecontext(QWidget *ado_palette, int ai_style, bool ab_border)
{
    if (!ado_palette)
        return false;
    hdc = pb::Handle(ado_palette);
    getclientrect(qint32(hdc), dc_rect);
    // For other styles only hdc and dc_rect are refreshed; the vertex tables keep whatever an
    // earlier call laid out.
    if (ai_style != 2)
        return true;
    const qint64 L = dc_rect.left, T = dc_rect.top, R = dc_rect.right, B = dc_rect.bottom;
    // With T = 0 and B = 100 the upper band ends at 52 and the lower one starts at 53.
    const qint32 m1 = wholePixels(52 * B, 100);           // B - B * 0.48
    const qint32 m2 = wholePixels(100 * T + 53 * B, 100); // T + B * 0.53
    auto pt = [](trivertex &v, qint64 x, qint64 y) {
        v.x = qint32(x);
        v.y = qint32(y);
    };
    pt(corner[0], L + 1, T + 1);
    pt(corner[1], R - 1, T + 1);
    pt(corner[2], R - 1, B - 1);
    pt(corner[3], L + 1, B - 1);
    if (ab_border) {
        pt(vistacorner1[0], L + 2, T + 2);
        pt(vistacorner1[1], R - 1, T + 2);
        pt(vistacorner1[2], R - 2, m1);
        pt(vistacorner1[3], L + 1, m1);
        pt(vistacorner3[0], L + 2, m2);
        pt(vistacorner3[1], R, m2);
        pt(vistacorner3[2], R - 2, B - 2);
        pt(vistacorner3[3], L, B - 2);
    } else {
        pt(vistacorner1[0], L, T);
        pt(vistacorner1[1], R, T);
        pt(vistacorner1[2], R, m1);
        pt(vistacorner1[3], L, m1);
        pt(vistacorner3[0], L, m2);
        pt(vistacorner3[1], R, m2);
        pt(vistacorner3[2], R, B);
        pt(vistacorner3[3], L, B);
    }
    return true;
}

// Must run before the gradient, because the rectangle call also fills the inside and would paint
// over it.
void PainterCore::drawFrame(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 color)
{
    quint32 pen = createpen(0, 0, quint32(color));
    quint32 previous = selectobject(quint32(il_hdc), pen);
    rectangle(quint32(il_hdc), x1, y1, x2, y2);
    // GDI cannot delete a pen that is still selected, so the previous one goes back first.
    selectobject(quint32(il_hdc), previous);
    deleteobject(pen);
}

// Expects corner to be laid out already, with the current ib_displayborder setting.
void PainterCore::of_verticalgradient(qint32 al_color1, qint32 al_color2)
{
    setVertexColor(corner[0], al_color1);
    setVertexColor(corner[2], al_color2);
    // A GDI rectangle mesh names two opposite vertices, here top-left 0 and bottom-right 2. That
    // is why just those two receive a colour.
    gradient_rect mesh[1] = {{0, 2}};
    // Stepping out by one pixel undoes the inset made while measuring, so the frame falls on the
    // edge of the client area.
    if (ib_displayborder)
        drawFrame(corner[0].x - 1, corner[0].y - 1, corner[2].x + 1, corner[2].y + 1, 1090519039);
    gradientrectangle(il_hdc, corner, 4, mesh, 1, gradient_fill_rect_v);
}

void PainterCore::of_verticalgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette)
{
    // Measuring reads ib_displayborder for the inset and the drawing below reads it for the frame,
    // so set the flag before calling this overload.
    if (!of_setdevicecontext(ado_palette))
        return;
    of_verticalgradient(al_color1, al_color2);
}

void PainterCore::xpGradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette, bool ab_displayborder,
                             qint32 al_bordercolor, bool ab_vertical)
{
    // Has to be set before measuring, which takes the inset from it. The value stays on the
    // painter and affects later calls that measure or draw with it.
    ib_displayborder = ab_displayborder;
    if (!of_setdevicecontext(ado_palette))
        return;
    setVertexColor(corner[0], al_color1);
    setVertexColor(corner[2], al_color2);
    gradient_rect mesh[1] = {{0, 2}};
    if (ab_displayborder)
        drawFrame(corner[0].x - 1, corner[0].y - 1, corner[2].x + 1, corner[2].y + 1, al_bordercolor);
    gradientrectangle(il_hdc, corner, 4, mesh, 1, ab_vertical ? gradient_fill_rect_v : gradient_fill_rect_h);
}

// Works by division instead of shifting. For value 5 and bit 3, 5 / 4 is 1.25, the remainder by 2
// is 1.25 and its floor is 1, so the bit is set; for bit 2, 5 / 2 leaves 0.5 and the floor is 0. A
// negative quotient leaves a remainder of zero or below, which reads as clear.
bool PainterCore::of_getbit(qint32 al_decimal, int ai_bit) const
{
    if (ai_bit < 1)
        return false; // no such bit; the arithmetic below would divide by zero
    double power = std::pow(2.0, ai_bit - 1);
    // 2 to the power 31 does not fit a qint32, so bit 32 and above use the lowest negative value
    // as divisor.
    qint32 p = power >= 2147483648.0 ? INT32_MIN : qint32(power);
    double q = double(al_decimal) / double(p);
    double r = std::fmod(q, 2.0);
    return std::floor(r) > 0;
}

// Reads both values through of_getbit and so shares its view of negative numbers: 6 and 3 give 2,
// but -1 and 7 give 0. of_bitwiseor works on the raw patterns instead.
qint32 PainterCore::of_bitwiseand(qint32 al_value1, qint32 al_value2) const
{
    // Summed unsigned, because adding bit 32 would overflow a signed value.
    quint32 result = 0;
    for (int n = 1; n <= 32; ++n)
        if (of_getbit(al_value1, n) && of_getbit(al_value2, n))
            result += quint32(1) << (n - 1);
    return qint32(result);
}

qint32 PainterCore::of_bitwiseor(qint32 aul_arg1, qint32 aul_arg2) const
{
    return qint32(quint32(aul_arg1) | quint32(aul_arg2));
}

// One character of the face name field is kept free for the terminating null. The weight is the
// regular one; of_createfont changes it for the bold font.
pb::LOGFONTW PainterCore::textLogfont(const QString &as_name, qint32 al_size, bool ab_underline)
{
    pb::LOGFONTW lf;
    lf.lfFaceName = as_name.left(pb::LF_FACESIZE - 1);
    lf.lfWeight = 400;
    // A negative height asks GDI for a character height; a positive one would mean the cell
    // height, including internal leading.
    lf.lfHeight = -al_size;
    lf.lfPitchAndFamily = 49;
    lf.lfClipPrecision = 2;
    lf.lfOutPrecision = 1;
    lf.lfQuality = 1;
    lf.lfCharSet = 1;
    lf.lfUnderline = ab_underline ? 1 : 0;
    return lf;
}

quint32 PainterCore::createfontindirect(const pb::LOGFONTW &lf)
{
    // The single-byte call: the face name passes through the 8-bit code page.
    pb::LOGFONTA a;
    a.lfHeight = lf.lfHeight;
    a.lfWidth = lf.lfWidth;
    a.lfEscapement = lf.lfEscapement;
    a.lfOrientation = lf.lfOrientation;
    a.lfWeight = lf.lfWeight;
    a.lfItalic = lf.lfItalic;
    a.lfUnderline = lf.lfUnderline;
    a.lfStrikeOut = lf.lfStrikeOut;
    a.lfCharSet = lf.lfCharSet;
    a.lfOutPrecision = lf.lfOutPrecision;
    a.lfClipPrecision = lf.lfClipPrecision;
    a.lfQuality = lf.lfQuality;
    a.lfPitchAndFamily = lf.lfPitchAndFamily;
    QByteArray face = lf.lfFaceName.toLocal8Bit();
    // Cut to the field without splitting a character.
    QString name = lf.lfFaceName;
    // The limit counts bytes, while the name is shortened by characters. In a two-byte code page
    // with a 32-byte field, a name of 20 such characters takes 40 bytes and is cut to 15
    // characters, 30 bytes.
    while (face.size() > pb::LF_FACESIZE - 1 && !name.isEmpty()) {
        name.chop(1);
        face = name.toLocal8Bit();
    }
    std::copy(face.begin(), face.end(), a.lfFaceName);
    return pb::CreateFontIndirectA(a);
}

quint32 PainterCore::of_createfont(const QString &as_name, qint32 al_size, bool ab_underline)
{
    // Frees the old pair before its handles are overwritten, since nothing else remembers them.
    // Those fonts must no longer be selected into a context at this point.
    releaseFonts();
    pb::LOGFONTW lf = textLogfont(as_name, al_size, ab_underline);
    iul_font = createfontindirect(lf);
    // The same description is used again, so the two fonts differ in weight alone.
    lf.lfWeight = 700;
    iul_fontbold = createfontindirect(lf);
    ib_fontsowned = true;
    return 1;
}

// An empty text counts as blank. Only the plain space is skipped, so a tab or line break makes the
// text non-blank.
bool PainterCore::isBlank(const QString &text)
{
    for (QChar c : text)
        if (c != u' ')
            return false;
    return true;
}

// Creates both weights even though one is selected. Pair each call with releaseTextFonts, on the
// same il_hdc, and hand it the value returned here.
quint32 PainterCore::selectTextFont(const QString &as_font, qint32 al_size, bool ab_bold, bool ab_underline)
{
    of_createfont(as_font, al_size, ab_underline);
    return selectobject(quint32(il_hdc), ab_bold ? iul_fontbold : iul_font);
}

void PainterCore::releaseTextFonts(quint32 previousFont)
{
    // The old font goes back first, because GDI does not delete a font that is still selected.
    selectobject(quint32(il_hdc), previousFont);
    releaseFonts();
}

// On false no font has been created or selected and setup is unfilled, so releaseTextFonts must
// not follow. A null control also answers false but leaves the last measured extent alone.
bool PainterCore::beginText(QWidget *ado_palette, const QString &as_text, qint32 al_color,
                            const QString &as_font, qint32 al_size, bool ab_bold, qint32 al_align,
                            qint32 al_height, bool ab_elipse, bool ab_underline, bool ab_wordwrap,
                            TextSetup &setup)
{
    if (isBlank(as_text)) {
        il_newwidth = 1;
        il_newheight = al_height;
        return false;
    }
    if (!of_setdevicecontext(ado_palette))
        return false;
    setup.dc = quint32(il_hdc);
    setup.previousFont = selectTextFont(as_font, al_size, ab_bold, ab_underline);
    setup.format = al_align;
    // The ellipsis takes precedence over word break when drawing, while the measuring flags follow
    // ab_wordwrap alone. Centred wrapped text gets 1 | 16 = 17 for drawing and 1024 | 16 = 1040
    // for measuring.
    if (ab_elipse)
        setup.format = of_bitwiseor(al_align, dt_word_ellipsis);
    else if (ab_wordwrap)
        setup.format = of_bitwiseor(al_align, dt_wordbreak);
    setup.calcFormat = ab_wordwrap ? of_bitwiseor(dt_calcrect, dt_wordbreak) : dt_calcrect;
    // The background mode and text colour stay on the context after the text is done;
    // releaseTextFonts restores just the font.
    setbkmode(setup.dc, 1);
    settextcolor(setup.dc, quint32(al_color));
    return true;
}

void PainterCore::drawOneLine(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 color)
{
    // gradient_rect serves as a point here, with upperleft holding x and lowerright holding y.
    // Negative coordinates survive, as polyline turns them back into signed values.
    gradient_rect pts[2] = {{quint32(x1), quint32(y1)}, {quint32(x2), quint32(y2)}};
    quint32 pen = createpen(0, 0, quint32(color));
    quint32 previous = selectobject(quint32(il_hdc), pen);
    polyline(il_hdc, pts, 2);
    selectobject(quint32(il_hdc), previous);
    deleteobject(pen);
}

// ---- Windows functions ------------------------------------------------------

quint32 PainterCore::setbkmode(quint32 lhdc, quint32 nbkmode)
{
    return quint32(pb::SetBkMode(lhdc, int(nbkmode)));
}

// A context obtained here has to be given back through releasedc with the same window.
qint32 PainterCore::getdc(qint32 hwnd)
{
    return qint32(pb::GetDC(pb::HWND(hwnd)));
}

// On failure lprect keeps its old contents and the answer is 0.
qint32 PainterCore::getclientrect(qint32 hwnd, rect &lprect)
{
    pb::RECT r{lprect.left, lprect.top, lprect.right, lprect.bottom};
    bool ok = pb::GetClientRect(pb::HWND(hwnd), &r);
    if (ok)
        lprect = rect{r.left, r.top, r.right, r.bottom};
    return ok ? 1 : 0;
}

qint32 PainterCore::releasedc(qint32 hwnd, qint32 hdc1)
{
    return pb::ReleaseDC(pb::HWND(hwnd), pb::HDC(hdc1));
}

namespace
{

// The casts to quint16 restore the colour intensities: a stored -256 becomes 65280 again.
std::vector<pb::TRIVERTEX> toVertices(const PainterCore::trivertex *v, quint32 n)
{
    std::vector<pb::TRIVERTEX> out(n);
    for (quint32 i = 0; i < n; ++i)
        out[i] = pb::TRIVERTEX{
            v[i].x, v[i].y, quint16(v[i].red), quint16(v[i].green), quint16(v[i].blue), quint16(v[i].alpha)};
    return out;
}

} // namespace

// The mesh entries are indexes into pvert and must be below numvert. Both arrays are copied into
// the platform's own structures, so the caller's data stays unchanged.
bool PainterCore::gradientrectangle(qint32 hdc2, const trivertex *pvert, quint32 numvert,
                                    const gradient_rect *pmesh, quint32 nummesh, quint32 dmode)
{
    if (!pvert || !pmesh)
        return false;
    std::vector<pb::TRIVERTEX> v = toVertices(pvert, numvert);
    std::vector<pb::GRADIENT_RECT> m(nummesh);
    for (quint32 i = 0; i < nummesh; ++i)
        m[i] = pb::GRADIENT_RECT{pmesh[i].upperleft, pmesh[i].lowerright};
    return pb::GradientFill(pb::HDC(hdc2), v.data(), numvert, m.data(), nummesh, dmode);
}

bool PainterCore::gradienttriangle(qint32 hdc3, const trivertex *pvert, quint32 numvert,
                                   const gradient_triangle *pmesh, quint32 nummesh, quint32 dmode)
{
    // Tested before copying, since toVertices reads through pvert at once.
    if (!pvert || !pmesh)
        return false;
    std::vector<pb::TRIVERTEX> v = toVertices(pvert, numvert);
    std::vector<pb::GRADIENT_TRIANGLE> m(nummesh);
    for (quint32 i = 0; i < nummesh; ++i)
        m[i] = pb::GRADIENT_TRIANGLE{pmesh[i].vertex1, pmesh[i].vertex2, pmesh[i].vertex3};
    return pb::GradientFill(pb::HDC(hdc3), v.data(), numvert, m.data(), nummesh, dmode);
}

// The argument called hwnd is used as a device context; drawFrame passes il_hdc. The same holds
// for ellipse.
quint32 PainterCore::rectangle(quint32 hwnd, qint32 x1, qint32 y1, qint32 x2, qint32 y2)
{
    return pb::Rectangle(hwnd, x1, y1, x2, y2) ? 1 : 0;
}

quint32 PainterCore::createpen(quint32 npenstyle, quint32 nwidth, quint32 crcolor)
{
    return pb::CreatePen(int(npenstyle), int(nwidth), crcolor);
}

quint32 PainterCore::selectobject(quint32 hdc4, quint32 hobject)
{
    return pb::SelectObject(hdc4, hobject);
}

bool PainterCore::deleteobject(quint32 hgdiobject)
{
    return pb::DeleteObject(hgdiobject);
}

// lprect goes in and comes back. With dt_calcrect GDI draws nothing and resizes the rectangle to
// the text, so the measured width and height are read from it afterwards.
quint32 PainterCore::drawtext(quint32 lhdc, const QString &lpstr, qint32 ncount, rect &lprect,
                              quint32 wformat)
{
    pb::RECT r{lprect.left, lprect.top, lprect.right, lprect.bottom};
    int h = pb::DrawTextW(lhdc, lpstr, ncount, &r, wformat);
    lprect = rect{r.left, r.top, r.right, r.bottom};
    return quint32(h);
}

quint32 PainterCore::settextcolor(quint32 lhdc, quint32 crcolor)
{
    return pb::SetTextColor(lhdc, crcolor);
}

// x3 and y3 are the width and height of the ellipse that rounds the corners, not a third point.
quint32 PainterCore::roundrect(quint32 hdc5, qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 x3, qint32 y3)
{
    return pb::RoundRect(hdc5, x1, y1, x2, y2, x3, y3) ? 1 : 0;
}

quint32 PainterCore::fillrgn(qint32 hdc6, qint32 hrgn, qint32 hbrush)
{
    return pb::FillRgn(pb::HDC(hdc6), pb::HRGN(hrgn), pb::HBRUSH(hbrush)) ? 1 : 0;
}

// The caller owns the new region and frees it with deleteobject; this also applies to the other
// region makers here.
quint32 PainterCore::createrectrgn(qint32 x1, qint32 y1, qint32 x2, qint32 y2)
{
    return pb::CreateRectRgn(x1, y1, x2, y2);
}

quint32 PainterCore::createroundrectrgn(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 x3, qint32 y3)
{
    return pb::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3);
}

quint32 PainterCore::polybezier(qint32 hdc7, const rect &lprect, qint32 cpoints)
{
    // The rectangle's four numbers read as points; only two fit in it.
    pb::POINT pts[2] = {{lprect.left, lprect.top}, {lprect.right, lprect.bottom}};
    return pb::PolyBezier(pb::HDC(hdc7), pts, std::min(cpoints, 2)) ? 1 : 0;
}

quint32 PainterCore::polyline(qint32 hdc8, const gradient_rect *lppt, qint32 cpoints)
{
    // A negative count would turn into a huge size in the cast below, so it is refused first.
    if (!lppt || cpoints < 0)
        return 0;
    std::vector<pb::POINT> pts(static_cast<size_t>(cpoints));
    for (qint32 i = 0; i < cpoints; ++i)
        pts[size_t(i)] = pb::POINT{qint32(lppt[i].upperleft), qint32(lppt[i].lowerright)};
    return pb::Polyline(pb::HDC(hdc8), pts.data(), cpoints) ? 1 : 0;
}

bool PainterCore::ellipse(quint32 hwnd, qint32 x1, qint32 y1, qint32 x2, qint32 y2)
{
    return pb::Ellipse(hwnd, x1, y1, x2, y2);
}

// Answers 0, which is no region, for a null array or a negative count.
quint32 PainterCore::createpolygonrgn(const point *ppoint, qint32 count, qint32 fillmode)
{
    if (!ppoint || count < 0)
        return 0;
    std::vector<pb::POINT> pts(static_cast<size_t>(count));
    for (qint32 i = 0; i < count; ++i)
        pts[size_t(i)] = pb::POINT{ppoint[i].px, ppoint[i].py};
    return pb::CreatePolygonRgn(pts.data(), count, fillmode);
}

// GDI clips with a copy of the region, so the caller still owns lhrgn and has to delete it.
qint32 PainterCore::selectcliprgn(quint32 lhdc, quint32 lhrgn)
{
    return pb::SelectClipRgn(lhdc, lhrgn);
}

qint32 PainterCore::ptinregion(quint32 hrgn, qint32 x, qint32 y)
{
    return pb::PtInRegion(hrgn, x, y) ? 1 : 0;
}

bool PainterCore::imagelist_draw(qint32 himl, qint32 i, qint32 hdcdst, qint32 lx, qint32 ly, quint32 fstyle)
{
    return pb::ImageList_Draw(pb::HIMAGELIST(himl), i, pb::HDC(hdcdst), lx, ly, fstyle);
}

bool PainterCore::imagelist_drawex(qint32 himl, qint32 i, qint32 hdcdst, qint32 lx, qint32 ly, qint32 lwidth,
                                   qint32 lheight, qint32 lback, qint32 lfore, quint32 fstyle)
{
    // The colour casts keep the bit pattern, so a special value such as CLR_NONE can be passed as
    // -1.
    return pb::ImageList_DrawEx(pb::HIMAGELIST(himl), i, pb::HDC(hdcdst), lx, ly, lwidth, lheight,
                                pb::COLORREF(lback), pb::COLORREF(lfore), fstyle);
}

// The caller owns the brush and frees it with deleteobject, once it is no longer selected.
quint32 PainterCore::createsolidbrush(qint32 crcolor)
{
    return pb::CreateSolidBrush(pb::COLORREF(crcolor));
}
