/*
 * Runs the button list bar: it creates the scroll arrows, picture lists and label font, chooses
 * the colour theme, and paints the background and buttons. Changes to size, scroll position or
 * theme only set ib_dirty and ask for a redraw; the next paint then works out the button outlines
 * once before drawing them. Mouse capture is tracked in a flag that is checked against the window
 * system, so that the hover ends when the capture is lost or the bar is hidden.
 */
#include "controls/listbar/u_cst_buttonlistbar.h"

#include <QHideEvent>

#include "controls/paint/n_cst_theme.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/Window.h"
#include "platform/runtime/Units.h"

namespace
{

// One colour name with its value in each theme.
struct ColorRow {
    const char16_t *name;
    qint32 blue, silver, olive, classic, fallback; // fallback: the default theme (0)
};

// Red is in the lowest byte, as in a Windows colour value: rgb(108, 138, 181) is 108 + 35328 +
// 11862016 = 11897452.
constexpr qint32 rgb(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

// Tested in this order; every name is its own entry.
const ColorRow colorTable[] = {
    {u"BORDER", rgb(108, 138, 181), rgb(112, 111, 145), rgb(99, 122, 68), rgb(128, 128, 128), 0},
    {u"ITEMBORDER", rgb(4, 56, 148), rgb(112, 111, 145), rgb(99, 122, 68), rgb(128, 128, 128), 0},
    {u"HOVER1", rgb(255, 255, 220), rgb(255, 255, 220), rgb(255, 255, 220), rgb(182, 189, 210),
     rgb(255, 255, 255)},
    {u"HOVER2", rgb(247, 192, 91), rgb(247, 192, 91), rgb(247, 192, 91), rgb(182, 189, 210),
     rgb(255, 255, 255)},
    {u"BACKGROUND1", rgb(122, 161, 230), rgb(196, 200, 212), rgb(204, 217, 173), rgb(255, 255, 255), 0},
    {u"BACKGROUND2", rgb(99, 117, 214), rgb(177, 179, 200), rgb(165, 189, 132), rgb(255, 255, 255), 0},
    {u"HOVERSELECTED1", rgb(232, 127, 8), rgb(232, 127, 8), rgb(232, 127, 8), rgb(133, 146, 181), 0},
    {u"HOVERSELECTED2", rgb(247, 219, 124), rgb(247, 219, 124), rgb(247, 219, 124), rgb(133, 146, 181), 0},
    {u"SELECTED1", rgb(247, 219, 124), rgb(251, 230, 148), rgb(251, 230, 148), rgb(212, 213, 216), 0},
    {u"SELECTED2", rgb(238, 150, 21), rgb(238, 150, 21), rgb(238, 150, 21), rgb(212, 213, 216), 0},
    {u"ITEMTEXT", 0, 0, 0, 0, 0},
    {u"SCROLLBAR", rgb(169, 199, 240), rgb(192, 192, 211), rgb(197, 212, 159), rgb(212, 208, 200), 0},
    {u"SCROLLBARSELECTED", rgb(255, 238, 194), rgb(255, 238, 194), rgb(255, 238, 194), rgb(182, 189, 210), 0},
    {u"SCROLLBARBORDER", rgb(127, 157, 185), rgb(165, 172, 178), rgb(164, 185, 127), rgb(128, 128, 128), 0},
    {u"SCROLLBARSELECTEDBORDER", rgb(0, 0, 128), rgb(75, 75, 111), rgb(63, 93, 56), rgb(10, 36, 106), 0},
};

} // namespace

// Builds the parts first and runs constructor() last, because the resize event started there
// already uses both arrows.
u_cst_buttonlistbar::u_cst_buttonlistbar(QWidget *parent, int ai_width, int ai_height) : u_cst_canvas(parent)
{
    // create: the nested controls, in this order.
    uo_scrolldown = new u_cst_buttonlistbarscroll(this);
    // A starting place only; resize() moves this arrow to the bottom edge.
    uo_scrolldown->Move(0, 544);
    uo_scrollup = new u_cst_buttonlistbarscroll(this);
    uo_scrollup->Move(0, 0);
    const std::pair<qint32 *, int> lists[] = {{&lv_imagelistlarge, large},
                                              {&lv_imagelistxlarge, xlarge},
                                              {&lv_imagelistmedium, medium},
                                              {&lv_imagelistsmall, small}};
    // Each list starts empty and grows by four pictures at a time. The destructor destroys all
    // four.
    for (auto [handle, size] : lists)
        *handle = qint32(pb::ImageList_Create(size, size, pb::ILC_COLOR32 | pb::ILC_MASK, 0, 4));
    st_buttonlistbarlabel = new QWidget(this);
    st_buttonlistbarlabel->setObjectName(QStringLiteral("st_buttonlistbarlabel"));
    st_buttonlistbarlabel->resize(8, 8); // only measured in, never shown
    st_buttonlistbarlabel->hide();
    // The label's font: Tahoma at 10 points, normal weight.
    pb::LOGFONTW lf;
    // A negative height asks for the character height without the inner leading. At 96 dpi, 10
    // points give 13.33, so -13.
    lf.lfHeight = -pb::MulDiv(10, qRound(pb::logicalDpi()), 72);
    lf.lfWeight = 400;
    lf.lfFaceName = QStringLiteral("Tahoma");
    labelFont_ = pb::CreateFontIndirectW(lf);

    // The bar's own answer to a selection: let it go on.
    events().setEvent(QStringLiteral("selectionchanging"), [](const pb::EventArgs &) { return 1L; });

    // The arrows attach themselves to the bar; resting on one scrolls.
    uo_scrolldown->of_setparent(this);
    uo_scrolldown->of_setarrow(QStringLiteral("down"));
    uo_scrollup->of_setparent(this);
    uo_scrollup->of_setarrow(QStringLiteral("up"));
    uo_scrolldown->events().setEvent(QStringLiteral("mouseenter"), [this](const pb::EventArgs &) {
        of_scrolldown();
        return 0L;
    });
    uo_scrollup->events().setEvent(QStringLiteral("mouseenter"), [this](const pb::EventArgs &) {
        of_scrollup();
        return 0L;
    });
    for (u_cst_buttonlistbarscroll *arrow : {uo_scrolldown, uo_scrollup})
        arrow->events().setEvent(QStringLiteral("mouseleave"), [this](const pb::EventArgs &) {
            redraw();
            return 0L;
        });

    scrollTimer_.setInterval(scrollinterval);
    connect(&scrollTimer_, &QTimer::timeout, this, [this] { of_scrollstep(); });

    // Calls the base class directly, because the bar's own Resize would already run the resize
    // event, which constructor() is about to start.
    u_cst_canvas::Resize(ai_width, ai_height);
    // The constructor runs the resize event itself; no second one when first shown.
    setAttribute(Qt::WA_PendingResizeEvent, false);
    constructor();
}

u_cst_buttonlistbar::~u_cst_buttonlistbar()
{
    scrollTimer_.stop();
    // The capture is released only if the bar still holds it, so one that another window has taken
    // since is left alone.
    if (ib_mousecaptured && pb::GetCapture() == pb::Handle(this))
        pb::ReleaseCapture();
    for (qint32 h : {lv_imagelistsmall, lv_imagelistmedium, lv_imagelistlarge, lv_imagelistxlarge})
        pb::ImageList_Destroy(pb::HIMAGELIST(h));
    pb::DeleteObject(labelFont_);
}

long u_cst_buttonlistbar::constructor()
{
    // A bar whose height and width are equal counts as horizontal.
    il_currentorientation = Height() > Width() ? vertical : horizontal;
    {
        n_cst_theme theme;
        const bool themed = theme.of_isappthemed();
        const bool xp = theme.of_iswindowsxp();
        // The fill colour is asked for only on a themed XP; otherwise it stays 0, and
        // themeForStyle does not look at it.
        qint32 fill = 0;
        if (themed && xp) {
            fill = theme.of_getcolor(1, 1, 3821);
            theme.of_getcolor(1, 1, 3805); // the edge highlight, asked for and not used
        }
        of_settheme(themeForStyle(themed, xp, theme.of_iswindowsvista(), fill));
    }
    TriggerEvent(QStringLiteral("resize"));
    of_getparentwindow();
    return 0;
}

// On a themed XP the fill colour must match one of three values exactly, and any other, such as 0,
// gives classic. Everywhere else the hint is ignored: Vista gets blue, themed or not, and the rest
// classic.
qint32 u_cst_buttonlistbar::themeForStyle(bool ab_appthemed, bool ab_windowsxp, bool ab_windowsvista,
                                          qint32 al_fillcolorhint)
{
    if (ab_appthemed && ab_windowsxp) {
        switch (al_fillcolorhint) {
        case 15029248:
            return blue;
        case 12493732:
            return silver;
        case 8829098:
            return olive;
        default:
            return classic;
        }
    }
    return ab_windowsvista ? blue : classic;
}

void u_cst_buttonlistbar::Resize(int width, int height)
{
    // Visibility is read before the base class resizes, so the choice rests on the state at the
    // time of the call.
    const bool pending = !isVisible();
    u_cst_canvas::Resize(width, height);
    if (pending) {
        // A hidden widget hears of its new size only when shown; place the arrows now.
        resize(0, width, height);
        setAttribute(Qt::WA_PendingResizeEvent, false);
    }
}

long u_cst_buttonlistbar::resize(quint32, int, int)
{
    uo_scrollup->Resize(Width(), uo_scrollup->Height());
    uo_scrolldown->Resize(Width(), uo_scrolldown->Height());
    // The arrow sits on the bottom edge: a bar of 1200 with an arrow of 80 puts it at 1120.
    uo_scrolldown->Move(uo_scrolldown->X(), qint16(Height() - uo_scrolldown->Height()));
    // The position stays the same, but whether the lower arrow shows depends on the height, so it
    // has to be decided again.
    of_reorganize(il_y);
    redraw();
    return 0;
}

// Stores the position and decides both arrows from it. In a bar 1000 high, 1500 shows only the
// lower arrow, 10 only the upper one, and 500 neither. The button outlines are worked out again at
// the next paint.
int u_cst_buttonlistbar::of_reorganize(qint32 al_y)
{
    il_y = al_y;
    if (al_y > Height())
        uo_scrolldown->Show();
    else
        uo_scrolldown->Hide();
    if (il_y < 20)
        uo_scrollup->Show();
    else
        uo_scrollup->Hide();
    ib_dirty = true;
    redraw();
    return 1;
}

// Climbs from the parent to the nearest window and remembers it. When there is none the result is
// null, and the next call searches again. Once found, the window is kept even if the bar is moved
// to another parent.
QWidget *u_cst_buttonlistbar::of_getparentwindow()
{
    if (iw_parent)
        return iw_parent;
    QWidget *po_parent = parentWidget();
    while (po_parent && !po_parent->isWindow())
        po_parent = po_parent->parentWidget();
    iw_parent = po_parent;
    return po_parent;
}

void u_cst_buttonlistbar::redraw()
{
    ++redrawRequests_;
    SetRedraw(true);
}

// ---- Colours and themes ----

qint32 u_cst_buttonlistbar::colorOf(const QString &as_color, qint32 al_theme)
{
    if (as_color.isNull())
        return 0;
    // Upper and lower case are treated alike. An unknown name or theme gives 0, the same value as
    // black, so a caller can't tell the two apart: "hover1" in the default theme gives white, a
    // misspelt name gives 0.
    const QString name = as_color.toUpper();
    for (const ColorRow &row : colorTable) {
        if (name != QStringView(row.name))
            continue;
        switch (al_theme) {
        case blue:
            return row.blue;
        case silver:
            return row.silver;
        case olive:
            return row.olive;
        case classic:
            return row.classic;
        case default_:
            return row.fallback;
        default:
            return 0;
        }
    }
    return 0;
}

qint32 u_cst_buttonlistbar::of_getcolor(const QString &as_color) const
{
    return colorOf(as_color, il_currenttheme);
}

int u_cst_buttonlistbar::of_settheme(qint32 al_color)
{
    il_currenttheme = al_color;
    ib_dirty = true;
    redraw();
    return 1;
}

// Takes the theme by name in any case; an unknown, empty or null name gives classic. The numeric
// form does the storing and the redraw.
int u_cst_buttonlistbar::of_settheme(const QString &as_color)
{
    const QString name = as_color.toUpper();
    qint32 theme = classic;
    if (name == u"BLUE")
        theme = blue;
    else if (name == u"SILVER")
        theme = silver;
    else if (name == u"OLIVE")
        theme = olive;
    else if (name == u"CLASSIC")
        theme = classic;
    else if (name == u"DEFAULT")
        theme = default_;
    of_settheme(theme);
    return 1;
}

// ---- Painting ----

int u_cst_buttonlistbar::onpaint(pb::HDC hdc)
{
    u_cst_canvas::onpaint(hdc);
    // The painter must have the device context before the calls below, which draw into it.
    in_gradient.of_sethdc(qint32(hdc));
    in_gradient.of_verticalgradient(of_getcolor(QStringLiteral("BACKGROUND1")),
                                    of_getcolor(QStringLiteral("BACKGROUND2")), this, true,
                                    of_getcolor(QStringLiteral("BORDER")), 0);
    // However many changes came since the last paint, the outlines are worked out once. This has
    // to happen before of_drawbuttons, which reads them.
    if (ib_dirty) {
        of_updatepoints();
        ib_dirty = false;
    }
    // The height is converted because the outlines it is compared with are in pixels.
    in_gradient.of_drawbuttons(this, ist_buttons, of_getcolor(QStringLiteral("ITEMBORDER")), il_imagelist,
                               ib_boldselected, il_currentsize, pb::yUnitsToPixels(Height()),
                               int(il_currentstyle));
    return 1;
}

// ---- Capture kept honest with the window system ----

bool u_cst_buttonlistbar::captureLost() const
{
    // True only when the bar believes it has the capture and the window system names another
    // holder or none.
    return ib_mousecaptured && pb::GetCapture() != pb::Handle(const_cast<u_cst_buttonlistbar *>(this));
}

void u_cst_buttonlistbar::leaveEvent(QEvent *event)
{
    u_cst_canvas::leaveEvent(event);
    // Qt only tells us of leaving when we no longer hold the grab: the capture
    // went elsewhere, so no move will come to clear the hover.
    if (captureLost()) {
        // Only the flag is cleared: the capture is no longer the bar's to release.
        ib_mousecaptured = false;
        mouseleave();
    }
}

void u_cst_buttonlistbar::hideEvent(QHideEvent *event)
{
    u_cst_canvas::hideEvent(event);
    // No mouse moves reach a hidden bar, so a capture still held is given back here and the hover
    // cleared.
    if (ib_mousecaptured) {
        of_releasemouse();
        mouseleave();
    }
    // Scrolling stops whether or not the mouse was captured, so the timer doesn't go on moving a
    // hidden bar.
    stopScroll();
}
