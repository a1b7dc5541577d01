#pragma once

#include <QString>

#include "controls/paint/point.h"
#include "platform/gdi/GdiTypes.h"

class QWidget;

// What the three painters of the owner-drawn controls share: the data model
// (device context, measured client rectangle, vertex tables), the Windows
// functions they call under their own names, the colour split, the two ways of
// measuring a control, the plain vertical gradient, the bit helpers and font
// ownership. The painters (n_cst_toolbarstrip_gradient, n_cst_buttonlistbar_gradient,
// n_cst_xplistbar_gradient) derive from it.
//
// The vertex tables are indexed from 0: corner[0] is the top-left vertex,
// corner[1] top-right, corner[2] bottom-right, corner[3] bottom-left.
// All coordinates are 32-bit.
class PainterCore
{
public:
    struct trivertex {
        qint32 x = 0;
        qint32 y = 0;
        qint16 red = 0; // intensity * 256, kept as its low 16 bits
        qint16 green = 0;
        qint16 blue = 0;
        qint16 alpha = 0;
    };
    struct gradient_rect {
        quint32 upperleft = 0;
        quint32 lowerright = 0;
    };
    struct gradient_triangle {
        quint32 vertex1 = 0;
        quint32 vertex2 = 0;
        quint32 vertex3 = 0;
    };
    struct rect {
        qint32 left = 0;
        qint32 top = 0;
        qint32 right = 0;
        qint32 bottom = 0;
    };

    static constexpr quint32 gradient_fill_rect_h = 0;
    static constexpr quint32 gradient_fill_rect_v = 1;
    static constexpr quint32 gradient_fill_triangle = 2;
    static constexpr quint32 gradient_fill_op_flag = 255;
    static constexpr qint32 ild_transparent = 1;
    static constexpr qint32 lvm_getimagelist = 4098;
    static constexpr qint32 lvsil_normal = 0;
    static constexpr qint32 ild_blend50 = 4;
    static constexpr qint32 ild_blend25 = 2;
    static constexpr const char *topleft = "TOPLEFT";
    static constexpr const char *topright = "TOPRIGHT";
    static constexpr const char *bottomright = "BOTTOMRIGHT";
    static constexpr const char *bottomleft = "BOTTOMLEFT";
    static constexpr qint32 align_left = 0;
    static constexpr qint32 align_center = 1;
    static constexpr qint32 align_right = 2;
    static constexpr qint32 dt_word_ellipsis = 262144;
    static constexpr qint32 dt_calcrect = 1024;
    static constexpr qint32 dt_wordbreak = 16;
    static constexpr qint32 dt_vcenter = 4;

    PainterCore() = default;
    virtual ~PainterCore();
    PainterCore(const PainterCore &) = delete;
    PainterCore &operator=(const PainterCore &) = delete;

    // ---- Data (public: the item painting of the controls reads and fills it) ----
    bool ib_displayborder = false;
    qint32 il_hdc = 0;       // device context every routine draws on
    qint32 il_newheight = 0; // extent of the last measured text (unit: per painter)
    qint32 il_newwidth = 0;
    pb::HWND hdc = 0; // window handle of the control last measured
    quint32 iul_font = 0;
    quint32 iul_fontbold = 0;
    rect dc_rect;
    trivertex corner[4];
    trivertex vistacorner1[4];
    trivertex vistacorner3[4];

    // ---- Routines shared by the family ----
    int of_sethdc(qint32 al_hdc);
    void of_splitrgb(qint32 al_color, qint32 &red, qint32 &green, qint32 &blue) const;
    // Measures the control and lays out the tables (bands at 35 % and 32.5 %), inset by ib_displayborder.
    bool of_setdevicecontext(QWidget *ado_palette);
    // Measures the control; style 2 lays out the tables with bands at 52 % and 53 %.
    bool of_setdevicecontext(QWidget *ado_palette, int ai_style, bool ab_border);
    void of_verticalgradient(qint32 al_color1, qint32 al_color2);
    void of_verticalgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette);
    // Bit ai_bit (1 = lowest) of a value as the painters read it: bits of a
    // negative value read as clear, except bit 32 of -2147483648; every number
    // from 32 up reads like 32; numbers below 1 read as clear.
    bool of_getbit(qint32 al_decimal, int ai_bit) const;
    qint32 of_bitwiseand(qint32 al_value1, qint32 al_value2) const;
    // The bitwise OR of the two 32-bit patterns.
    qint32 of_bitwiseor(qint32 aul_arg1, qint32 aul_arg2) const;
    // Makes the regular (400) and bold (700) font of the face, character height
    // al_size pixels. Fonts made by an earlier call and not yet freed are freed
    // first; the painter frees what it still holds when it ends.
    quint32 of_createfont(const QString &as_name, qint32 al_size, bool ab_underline);

    // ---- Windows functions under the painters' names ----
    quint32 setbkmode(quint32 lhdc, quint32 nbkmode);
    qint32 getdc(qint32 hwnd);
    qint32 getclientrect(qint32 hwnd, rect &lprect);
    qint32 releasedc(qint32 hwnd, qint32 hdc1);
    bool gradientrectangle(qint32 hdc2, const trivertex *pvert, quint32 numvert, const gradient_rect *pmesh,
                           quint32 nummesh, quint32 dmode);
    bool gradienttriangle(qint32 hdc3, const trivertex *pvert, quint32 numvert,
                          const gradient_triangle *pmesh, quint32 nummesh, quint32 dmode);
    quint32 rectangle(quint32 hwnd, qint32 x1, qint32 y1, qint32 x2, qint32 y2);
    quint32 createpen(quint32 npenstyle, quint32 nwidth, quint32 crcolor);
    quint32 selectobject(quint32 hdc4, quint32 hobject);
    bool deleteobject(quint32 hgdiobject);
    quint32 drawtext(quint32 lhdc, const QString &lpstr, qint32 ncount, rect &lprect, quint32 wformat);
    quint32 settextcolor(quint32 lhdc, quint32 crcolor);
    quint32 roundrect(quint32 hdc5, qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 x3, qint32 y3);
    quint32 fillrgn(qint32 hdc6, qint32 hrgn, qint32 hbrush);
    quint32 createrectrgn(qint32 x1, qint32 y1, qint32 x2, qint32 y2);
    quint32 createroundrectrgn(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 x3, qint32 y3);
    quint32 polybezier(qint32 hdc7, const rect &lprect, qint32 cpoints);
    quint32 polyline(qint32 hdc8, const gradient_rect *lppt, qint32 cpoints);
    bool ellipse(quint32 hwnd, qint32 x1, qint32 y1, qint32 x2, qint32 y2);
    quint32 createpolygonrgn(const point *ppoint, qint32 count, qint32 fillmode);
    qint32 selectcliprgn(quint32 lhdc, quint32 lhrgn);
    qint32 ptinregion(quint32 hrgn, qint32 x, qint32 y);
    bool imagelist_draw(qint32 himl, qint32 i, qint32 hdcdst, qint32 lx, qint32 ly, quint32 fstyle);
    bool imagelist_drawex(qint32 himl, qint32 i, qint32 hdcdst, qint32 lx, qint32 ly, qint32 lwidth,
                          qint32 lheight, qint32 lback, qint32 lfore, quint32 fstyle);
    quint32 createsolidbrush(qint32 crcolor);

    // A decimal position made a whole pixel: num / den rounded half away from zero.
    static qint32 wholePixels(qint64 num, qint64 den);

protected:
    // The XP look: one gradient over the control, framed when asked.
    void xpGradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette, bool ab_displayborder,
                    qint32 al_bordercolor, bool ab_vertical);
    // Stores a colour's split into one vertex.
    void setVertexColor(trivertex &v, qint32 color) const;
    // Frames (x1, y1)-(x2, y2) with a one-pixel pen of `color`; the inside takes the context's brush.
    void drawFrame(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 color);
    // One two-point line with a pen made for it.
    void drawOneLine(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 color);

    // Text steps the text routines share: the blank test, the measure of the
    // control, the fonts and their release.
    static bool isBlank(const QString &text);
    // Creates the fonts and selects the bold or regular one; answers the font selected before.
    quint32 selectTextFont(const QString &as_font, qint32 al_size, bool ab_bold, bool ab_underline);
    void releaseTextFonts(quint32 previousFont);
    // What a text routine sets up before drawing: the context, the font selected
    // before (for releaseTextFonts), the drawing flags (the alignment with the
    // ellipsis or the word break) and the measuring flags.
    struct TextSetup {
        quint32 dc = 0;
        quint32 previousFont = 0;
        qint32 format = 0;
        qint32 calcFormat = 0;
    };
    // A blank text measures 1 wide and al_height high and is not drawn; otherwise
    // the control is measured, the font selected and the context set for
    // transparent text in al_color. False when there is nothing to draw.
    bool beginText(QWidget *ado_palette, const QString &as_text, qint32 al_color, const QString &as_font,
                   qint32 al_size, bool ab_bold, qint32 al_align, qint32 al_height, bool ab_elipse,
                   bool ab_underline, bool ab_wordwrap, TextSetup &setup);
    // Frees every font the painter still owns.
    virtual void releaseFonts();
    // Turns a font description into a font: the single-byte or the wide call.
    virtual quint32 createfontindirect(const pb::LOGFONTW &lf);
    static pb::LOGFONTW textLogfont(const QString &as_name, qint32 al_size, bool ab_underline);

    bool ib_fontsowned = false;
};
