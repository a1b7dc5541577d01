// Painting of the control: bands, objects from their resolved looks, nested reports.
#include "platform/datawindow/control/DataWindow.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "platform/datawindow/control/DwControlUtil.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/datawindow/expr/CodeTable.h"
#include "platform/runtime/DisplayFormat.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Units.h"
#include "platform/win/SysColor.h"

namespace pb
{

using dw::DwObject;
using dwctl::colorOf;
using dwctl::isYes;

namespace
{

// Draws a DataWindow's visible part and measures the nested reports that size themselves. paintTo
// works from back to front: control colour, background band, body lines under a clip, header,
// footer, foreground. It hands each band to paintBand, which fills it and sends its objects to
// paintObject, and these place themselves through the look that lookOf resolves for the row.
// paintTo first sets paintWidth_, contentW_ and gridXs_, which the band and object steps read. A
// nested report runs through paintTo again on a control of its own, inside its parent's clip.
Qt::PenStyle penStyleOf(int s)
{
    switch (s) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    // 0, negative numbers and numbers above 5 come out as a solid line.
    default:
        return Qt::SolidLine;
    }
}

// Borders: 1 shadow, 2 box, 4 underline, 5 lowered, 6 raised.
void drawBorder(QPainter &p, const QRect &r, int border)
{
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height.
    // For r 10 wide from 0, b is 9 wide and the frame covers pixels 0 to 9, so it stays inside r.
    // b.right() is then 8, and b.right() + 1 is r's last pixel.
    QRect b = r.adjusted(0, 0, -1, -1);
    switch (border) {
    case 1:
        p.setPen(Qt::black);
        p.drawRect(b);
        p.setPen(Qt::darkGray);
        p.drawLine(b.left() + 2, b.bottom() + 1, b.right() + 1, b.bottom() + 1);
        p.drawLine(b.right() + 1, b.top() + 2, b.right() + 1, b.bottom() + 1);
        break;
    // 3 is drawn as the plain box too.
    case 2:
    case 3:
        p.setPen(Qt::black);
        p.drawRect(b);
        break;
    case 4:
        p.setPen(Qt::black);
        p.drawLine(b.bottomLeft(), b.bottomRight());
        break;
    case 5:
    case 6: {
        QColor dark = toQColor(PBCOLOR_SYSTEM + COLOR_BTNSHADOW);
        QColor light = toQColor(PBCOLOR_SYSTEM + COLOR_BTNHIGHLIGHT);
        // The two colours change places between lowered and raised: dark on the top and left edges
        // looks sunk, light there looks raised.
        p.setPen(border == 5 ? dark : light);
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(border == 5 ? light : dark);
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
        break;
    }
    // Other numbers, 0 among them, draw no border.
    default:
        break;
    }
}

// Pictures of bitmap objects, found by their delivered names ("src\\x.png")
// and kept, so that painting a row never reads a file.
QPixmap objectPicture(const QString &name)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.constFind(name);
    if (it == cache.constEnd()) {
        const QString path = findResource(name);
        // A name that is not found is kept as a null pixmap, so the search is not repeated on each
        // paint. Entries stay until the program ends, and a picture that changes on disk later is
        // not read again.
        it = cache.insert(name, path.isEmpty() ? QPixmap() : QPixmap(path));
    }
    return it.value();
}

} // namespace

// ------------------------------------------------------------------ painting

QRect DataWindow::lookRect(const DwLook &l, int ox, int oy)
{
    // ox and oy are pixels already, only the look's values are units. Width and height are
    // converted on their own, not as the difference of two converted edges, so objects of equal
    // width get equal pixel widths wherever they stand.
    return QRect(ox + xUnitsToPixels(int(l.num[DwLook::X])), oy + yUnitsToPixels(int(l.num[DwLook::Y])),
                 xUnitsToPixels(int(l.num[DwLook::Width])), yUnitsToPixels(int(l.num[DwLook::Height])));
}

// Gives the rectangle of an object for one row, with the band's origin at ox, oy. An object
// without an ObjInfo gives a null rectangle. The const_cast is there because lookOf is not a const
// method.
QRect DataWindow::objectRect(const DwObject &o, long row, int ox, int oy) const
{
    auto *self = const_cast<DataWindow *>(this);
    const ObjInfo *info = infoOf(o);
    if (!info)
        return QRect();
    DwLook scratch;
    return lookRect(self->lookOf(*info, row, scratch), ox, oy);
}

// Gives the colour behind all bands. A missing property counts as white (16777215), and a
// transparent one is replaced by the window colour, because the fill in paintTo has to cover what
// was there before.
QColor DataWindow::controlColor() const
{
    QColor back =
        model() ? colorOf(model()->dw.get(QStringLiteral("color"), QStringLiteral("16777215")), Qt::white)
                : QColor(Qt::white);
    if (back.alpha() == 0)
        back = toQColor(PBCOLOR_WINDOW);
    return back;
}

// Gives the colour a row appears on, in the order paintBand uses for a whole line: selection
// first, then the detail band's colour worked out for this row, then the control's colour. DwView
// picks its focus mark's colour from it, so a change in how paintBand fills a line belongs here
// too.
QColor DataWindow::rowColor(long row)
{
    if (!model() || row < 1 || row > RowCount())
        return controlColor();
    if (rowSelected(row))
        return toQColor(PBCOLOR_SYSTEM + COLOR_HIGHLIGHT);
    if (const auto *b = model()->band(QStringLiteral("detail"))) {
        const QColor c =
            colorOf(propertyValue(b->props.get(QStringLiteral("color")), row, QStringLiteral("detail")),
                    Qt::transparent);
        // A transparent band colour fills nothing in paintBand, so the control's colour is what
        // shows.
        if (c.alpha() != 0)
            return c;
    }
    return controlColor();
}

// Paints into vr, whose size counts but whose origin is taken as 0, 0; a caller that paints
// elsewhere translates the painter first, as paintReport does.
void DataWindow::paintTo(QPainter &p, const QRect &vr)
{
    // This comes before the check for a model because DwView declares its viewport opaque: Qt does
    // not clear it, and an empty control would keep old pixels.
    p.fillRect(vr, controlColor());
    if (!model() || !view_)
        return;
    // paintBand and paintObject read these two members, so they must be set before the first band
    // is painted.
    paintWidth_ = vr.width();
    contentW_ = contentWidth();
    // Scrolling right moves the content left: a scroll bar at 30 gives an ox of -30.
    const int ox = -view_->horizontalScrollBar()->value();
    const int sy = view_->verticalScrollBar()->value();
    const int hp = headerPx();
    const int fp = footerPx();
    const int bodyTop = hp;
    // Grid lines after each visible cell of the detail band, found once per paint.
    gridXs_.clear();
    if (isGrid()) {
        // One row stands for all when the cell edges are found: the current row, or row 1 when
        // there is none.
        const long probe = std::max<long>(1, GetRow());
        DwLook scratch;
        for (int i : bandObjects_.value(QStringLiteral("detail"))) {
            const ObjInfo &info = objects_[i];
            if (info.kind != dw::DwObjectKind::Column && info.kind != dw::DwObjectKind::Compute)
                continue;
            const DwLook &l = lookOf(info, probe, scratch);
            if (!l.num[DwLook::Visible])
                continue;
            // QRect::right() is the last pixel inside, so a cell at 10 with width 50 ends at 59
            // and its line stands at 60. The offset is left at 0 here because paintBand adds ox.
            gridXs_.push_back(lookRect(l, 0, 0).right() + 1);
        }
    }
    const int bodyBottom = vr.height() - fp;

    // This leaves before the background, body, footer and foreground are painted. If rows are
    // there despite the failure, painting goes on as usual.
    if (retrieveFailed() && RowCount() == 0) {
        paintNotRead(p, vr, ox, hp);
        return;
    }

    // Background band objects (graphs sit there) cover the whole control.
    if (bandObjects_.contains(QStringLiteral("background")))
        paintBand(p, QStringLiteral("background"), std::max<long>(1, GetRow()), ox, 0, vr.height());

    // Clips intersect: a nested report paints inside its parent's clip.
    p.save();
    // With a height of 100, a header of 30 and a footer of 20, the body runs from 30 up to 80.
    // When header and footer leave no room, the height is held at 0 instead of going negative.
    p.setClipRect(QRect(0, bodyTop, vr.width(), std::max(0, bodyBottom - bodyTop)), Qt::IntersectClip);
    int first = lineIndexAtY(sy);
    if (first < 0 && sy <= 0)
        first = 0;
    const int count = lineCount();
    for (int i = std::max(0, first); i < count; ++i) {
        Line l = lineAt(i);
        // Line positions count from the top of the content. With bodyTop 30 and sy 100, a line at
        // 110 is painted at 40. The loop stops at the first line below the body, which relies on
        // lines being ordered from top to bottom.
        int y = bodyTop + l.y - sy;
        if (y >= bodyBottom)
            break;
        if (y + l.h <= bodyTop)
            continue;
        switch (l.kind) {
        case LineKind::Detail:
            // Only this call passes a span, the number of rows side by side on the line. paintBand
            // takes a span above 0 as the sign of a detail line.
            paintBand(p, QStringLiteral("detail"), l.row, ox, y, l.h, l.span);
            break;
        case LineKind::GroupHeader:
            paintBand(p, QStringLiteral("header.%1").arg(l.level), l.row, ox, y, l.h);
            break;
        case LineKind::GroupTrailer:
            paintBand(p, QStringLiteral("trailer.%1").arg(l.level), l.row, ox, y, l.h);
            break;
        case LineKind::Summary:
            paintBand(p, QStringLiteral("summary"), std::max<long>(1, l.row), ox, y, l.h);
            break;
        }
    }
    // The body clip must go before the header and footer are painted: their clips intersect with
    // the current one and would come out empty.
    p.restore();

    // Header and footer expressions are worked out for the row at the scroll position, so they can
    // change while the list scrolls.
    const long topRow = [&] {
        int i = lineIndexAtY(sy);
        return i >= 0 ? long(lineAt(i).row) : std::max<long>(1, std::min<long>(1, RowCount()));
    }();
    if (hp > 0) {
        p.save();
        p.setClipRect(QRect(0, 0, vr.width(), hp), Qt::IntersectClip);
        paintBand(p, QStringLiteral("header"), topRow, ox, 0, hp);
        p.restore();
    }
    if (fp > 0) {
        p.save();
        p.setClipRect(QRect(0, bodyBottom, vr.width(), fp), Qt::IntersectClip);
        paintBand(p, QStringLiteral("footer"), topRow, ox, bodyBottom, fp);
        p.restore();
    }
    // This comes last and without a clip to the body, so its objects lie over the header and
    // footer as well.
    if (bandObjects_.contains(QStringLiteral("foreground")))
        paintBand(p, QStringLiteral("foreground"), std::max<long>(1, GetRow()), ox, 0, vr.height());
}

namespace
{
QString &notReadNoteText()
{
    // One text serves all DataWindow controls in the program.
    static QString note;
    return note;
}
} // namespace

// Nothing is repainted here; a control shows the new text the next time it paints.
void DataWindow::setNotReadNote(const QString &note)
{
    notReadNoteText() = note;
}

// Paints the header and, if a note is set, the note in the space below it. Without a note that
// space keeps the control's colour.
void DataWindow::paintNotRead(QPainter &p, const QRect &vr, int ox, int hp)
{
    // The header still names the list; no total, no graph and no empty rows
    // pretend to be what the database holds.
    if (hp > 0) {
        p.save();
        p.setClipRect(QRect(0, 0, vr.width(), hp), Qt::IntersectClip);
        paintBand(p, QStringLiteral("header"), 1, ox, 0, hp);
        p.restore();
    }
    const QString &note = notReadNoteText();
    if (note.isEmpty())
        return;
    p.save();
    p.setPen(toQColor(PBCOLOR_SYSTEM + COLOR_WINDOWTEXT));
    p.setFont(view_->font());
    // The text keeps 8 pixels clear on both sides, hence the 16. It is centred down to the
    // control's bottom edge, as no footer is painted in this case.
    p.drawText(QRect(8, hp, std::max(0, vr.width() - 16), std::max(0, vr.height() - hp)),
               Qt::AlignCenter | Qt::TextWordWrap, note);
    p.restore();
}

// Paints one band at oy with height h: first the fill, then the selected places of an n-up line,
// then the objects, then the grid lines, each over the one before. For an n-up line, row is the
// first of the span rows on it.
void DataWindow::paintBand(QPainter &p, const QString &band, long row, int ox, int oy, int h, int span)
{
    // One row a line: the whole line shows the selection. Several: each row's
    // part of the line does.
    const bool nUp = span > 0 && rowsPerDetail_ > 1;
    const bool selected = span > 0 && !nUp && rowSelected(row);
    QString colorText;
    if (band.startsWith(QLatin1String("header.")) || band.startsWith(QLatin1String("trailer."))) {
        // A group's colour is kept with the group, not with a band: "header.2" reads
        // "header.color" from group 2.
        const auto *g = model()->group(band.section(QLatin1Char('.'), 1, 1).toInt());
        const QString key = band.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".color");
        if (g)
            colorText = propertyValue(g->props.get(key), row, band);
    } else if (const auto *b = model()->band(band)) {
        colorText = propertyValue(b->props.get(QStringLiteral("color")), row, band);
    }
    // The fill starts at 0 and reaches the farther of the control's edge and the content's end.
    // With a width of 300, content of 500 and ox -30 that is 470.
    const int width = std::max(paintWidth_, contentW_ + ox);
    // The selection takes the place of the band's own colour.
    if (selected) {
        p.fillRect(QRect(0, oy, width, h), toQColor(PBCOLOR_SYSTEM + COLOR_HIGHLIGHT));
    } else if (!colorText.isEmpty()) {
        QColor c = colorOf(colorText, Qt::transparent);
        if (c.alpha() != 0)
            p.fillRect(QRect(0, oy, width, h), c);
    }
    // On a line with span 3 that starts at row 7, places 0 to 2 stand for rows 7 to 9. The spans
    // are in units and converted here; slotSpans_ must hold at least span entries.
    for (int k = 0; nUp && k < span; ++k) {
        const auto [left, right] = slotSpans_[size_t(k)];
        if (left < right && rowSelected(row + k))
            p.fillRect(QRect(ox + xUnitsToPixels(left), oy, xUnitsToPixels(right - left), h),
                       toQColor(PBCOLOR_SYSTEM + COLOR_HIGHLIGHT));
    }
    const bool grid = isGrid() && (band == QLatin1String("detail") || band == QLatin1String("header"));
    for (int i : bandObjects_.value(band)) {
        const ObjInfo &info = objects_[i];
        // The last line of an n-up list may have fewer rows than places.
        if (span > 0 && info.rowInDetail > span)
            continue;
        // rowInDetail counts from 1, so on a line that starts at row 7 an object with rowInDetail
        // 2 shows row 8. In other bands every object takes the band's row.
        const long objRow = span > 0 ? row + info.rowInDetail - 1 : row;
        const bool objSelected = selected || (nUp && info.ownRow && rowSelected(objRow));
        paintObject(p, info, objRow, ox, oy, objSelected, h);
    }
    const int gridLines = model()->dw.getInt(QStringLiteral("grid.lines"), 0);
    if (grid && gridLines != 1 && gridLines != 3) {
        // Grid presentation: a line under each row and after each cell.
        p.setPen(QColor(192, 192, 192));
        // The line is the band's own last pixel row, h - 1, so the fill of the next line does not
        // cover it.
        p.drawLine(0, oy + h - 1, contentW_ + ox, oy + h - 1);
        for (int x : gridXs_)
            if (x + ox >= 0 && x + ox <= width)
                p.drawLine(x + ox, oy, x + ox, oy + h - 1);
    }
}

// Paints one object for one row. Lines, shapes, graphs, reports, bitmaps and buttons each finish
// in their own branch, as do check boxes and radio buttons; other texts go on to the shared
// alignment, text and border steps. The painter's pen and font are left changed, so each branch
// sets what it needs.
void DataWindow::paintObject(QPainter &p, const ObjInfo &info, long row, int ox, int oy, bool selected,
                             int bandH)
{
    using K = dw::DwObjectKind;
    DwLook scratch;
    const DwLook &l = lookOf(info, row, scratch);
    if (!l.num[DwLook::Visible])
        return;
    const DwObject &o = model()->objects[info.index];
    const K kind = info.kind;
    // A line has two end points instead of a rectangle, so it is handled before the rectangle and
    // the test for the visible width.
    if (kind == K::Line) {
        QPen pen(colorOf(l.num[DwLook::PenColor]));
        pen.setWidth(std::max(1, yUnitsToPixels(int(l.num[DwLook::PenWidth]))));
        pen.setStyle(penStyleOf(int(l.num[DwLook::PenStyle])));
        p.setPen(pen);
        p.drawLine(ox + xUnitsToPixels(int(l.num[DwLook::X1])), oy + yUnitsToPixels(int(l.num[DwLook::Y1])),
                   ox + xUnitsToPixels(int(l.num[DwLook::X2])), oy + yUnitsToPixels(int(l.num[DwLook::Y2])));
        return;
    }
    // The rectangle may still change below: in a grid, a cell that starts 4 pixels down in a band
    // of 40 is stretched to a height of 36.
    QRect r = lookRect(l, ox, oy);
    // Only what lies across the visible width is drawn (wide grids scroll sideways).
    if (r.right() < 0 || r.left() > paintWidth_)
        return;
    // In a grid a cell reaches down to the bottom of its (possibly grown) row.
    if (info.band == QLatin1String("detail") && bandH > r.bottom() - oy && isGrid() &&
        (kind == K::Column || kind == K::Compute))
        r.setHeight(std::max(r.height(), bandH - (r.top() - oy)));
    if (kind == K::Rectangle || kind == K::RoundRectangle || kind == K::Ellipse) {
        QPen pen(colorOf(l.num[DwLook::PenColor]));
        pen.setWidth(std::max(1, yUnitsToPixels(int(l.num[DwLook::PenWidth]))));
        pen.setStyle(penStyleOf(int(l.num[DwLook::PenStyle])));
        const int hatch = int(l.num[DwLook::BrushHatch]);
        const QColor bc = colorOf(l.num[DwLook::BrushColor]);
        QBrush brush = Qt::NoBrush;
        // 7 is transparent; 8 takes the background settings.
        if (hatch == 8) {
            const QColor bg = colorOf(l.num[DwLook::BackgroundColor]);
            if (l.num[DwLook::BackgroundMode] == 2 && bg.alpha() != 0)
                brush = QBrush(bg);
        } else if (hatch != 7 && bc.alpha() != 0) {
            static const Qt::BrushStyle styles[] = {Qt::HorPattern,   Qt::BDiagPattern, Qt::VerPattern,
                                                    Qt::CrossPattern, Qt::FDiagPattern, Qt::DiagCrossPattern,
                                                    Qt::SolidPattern};
            // Numbers outside the table are held to its ends: 9 becomes 6, the solid fill, and -1
            // becomes 0.
            brush = QBrush(bc, styles[std::clamp(hatch, 0, 6)]);
        }
        p.setPen(pen);
        p.setBrush(brush);
        QRect inner = r.adjusted(0, 0, -1, -1);
        if (kind == K::Ellipse)
            p.drawEllipse(inner);
        else if (kind == K::RoundRectangle)
            p.drawRoundedRect(inner, 6, 6);
        else
            p.drawRect(inner);
        // The painter is shared with the objects that follow. A brush left set would make
        // drawBorder's box fill itself and cover the text.
        p.setBrush(Qt::NoBrush);
        return;
    }
    if (kind == K::Graph) {
        // With the graph style the place comes from graphRect, not from the object's own look.
        paintGraph(p, o, graphStyle() ? graphRect(o) : r);
        return;
    }
    if (kind == K::Report) {
        paintReport(p, info, row, r, oy + bandH, int(l.num[DwLook::Border]));
        return;
    }
    if (kind == K::Bitmap) {
        const QPixmap pm = objectPicture(l.filename);
        // The picture is stretched to the object's size. One that was not found leaves the place
        // empty.
        if (!pm.isNull())
            p.drawPixmap(r, pm);
        return;
    }
    if (kind != K::Text && kind != K::Column && kind != K::Compute && kind != K::Button)
        return;

    // Background
    if (l.num[DwLook::BackgroundMode] == 2) {
        const QColor bg = colorOf(l.num[DwLook::BackgroundColor]);
        // On a selected row the background is left out, or it would cover the highlight paintBand
        // has laid down.
        if (bg.alpha() != 0 && !selected)
            p.fillRect(r, bg);
    }
    QColor fg = selected ? toQColor(PBCOLOR_SYSTEM + COLOR_HIGHLIGHTTEXT) : colorOf(l.num[DwLook::Color]);
    p.setFont(info.font);

    if (kind == K::Button) {
        QRect b = r.adjusted(0, 0, -1, -1);
        p.fillRect(b, toQColor(PBCOLOR_BUTTONFACE));
        p.setPen(toQColor(PBCOLOR_SYSTEM + COLOR_BTNHIGHLIGHT));
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(toQColor(PBCOLOR_SYSTEM + COLOR_BTNSHADOW));
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
        p.setPen(fg);
        p.drawText(r, Qt::AlignCenter, l.text);
        return;
    }

    QString text;
    const int column = info.column;
    if (kind == K::Text) {
        text = l.text;
    } else if (kind == K::Column) {
        if (info.checkBox) {
            const QString on = o.props.get(QStringLiteral("checkbox.on"));
            // The box is ticked only when the item's text equals the "on" value; any other value
            // shows it empty.
            const bool checked = GetItemString(row, column) == on;
            // The box keeps to the row's height. If 52 units come to 13 pixels and r is 20 high, s
            // is 13 and the box starts 3 pixels down.
            const int s = std::min(r.height() - 2, yUnitsToPixels(52));
            QRect box(r.left() + 2, r.top() + (r.height() - s) / 2, s, s);
            // The box is white: on a highlighted row (light text) its frame and
            // tick stay dark, or the tick would vanish.
            const QColor mark = fg.lightness() > 200 ? QColor(Qt::black) : fg;
            p.setPen(mark);
            p.setBrush(Qt::white);
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.setBrush(Qt::NoBrush);
            if (checked) {
                QPen cp(mark, 2);
                p.setPen(cp);
                p.drawLine(box.left() + 2, box.center().y(), box.center().x() - 1, box.bottom() - 3);
                p.drawLine(box.center().x() - 1, box.bottom() - 3, box.right() - 2, box.top() + 3);
            }
            p.setPen(fg);
            // The box ends at s + 2, so the label starts 4 pixels after it.
            p.drawText(r.adjusted(s + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       o.props.get(QStringLiteral("checkbox.text")));
            return;
        }
        // A column number outside the model's columns skips this and is shown as ordinary text.
        if (info.radio && column >= 1 && column <= model()->columns.size()) {
            const auto choices =
                CodeTable::parse(model()->columns[column - 1].props.get(QStringLiteral("values")));
            const int cols = std::max(1, o.props.getInt(QStringLiteral("radiobuttons.columns"), 1));
            const int cw = r.width() / cols;
            const int n = int(choices.entries().size());
            // Rounds up: 5 choices in 2 columns need (5 + 1) / 2 = 3 rows. The minimum of 1 keeps
            // the division below valid when there are no choices.
            const int rowsN = std::max(1, (n + cols - 1) / cols);
            const int rh = r.height() / rowsN;
            const QString cur = GetItemString(row, column);
            for (int k = 0; k < n; ++k) {
                // Choices run across before they run down: with 2 columns, choice 3 stands in the
                // second column of the second row.
                QRect cell(r.left() + (k % cols) * cw, r.top() + (k / cols) * rh, cw, rh);
                const int s = std::min(rh - 2, 12);
                QRect circ(cell.left() + 2, cell.top() + (rh - s) / 2, s, s);
                p.setPen(fg);
                p.setBrush(Qt::white);
                p.drawEllipse(circ);
                Value d(choices.entries()[k].data);
                // Either match is enough, by value or by text, so a difference between the item's
                // type and the list's text data need not leave the choice unmarked.
                if (compareValues(d, GetItem(row, column)) == 0 || choices.entries()[k].data == cur) {
                    p.setBrush(fg);
                    p.drawEllipse(circ.adjusted(3, 3, -3, -3));
                }
                p.setBrush(Qt::NoBrush);
                p.drawText(cell.adjusted(s + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           choices.entries()[k].display);
            }
            return;
        }
        text = displayText(o, row, l.format);
        if (info.password)
            text = QString(text.size(), QLatin1Char('*'));
    } else {
        text = displayText(o, row, l.format);
    }
    // A colour in the display format ("[red]") wins over the object's colour.
    if (!selected && kind != K::Text && l.format.contains(QLatin1Char('['))) {
        // The display text no longer carries the colour, so the raw value is formatted again to
        // learn it. Selected rows skip this and keep the highlight's text colour.
        Value v = kind == K::Column ? GetItem(row, column)
                                    : Evaluate(o.props.get(QStringLiteral("expression")), row).value;
        FormattedText ft = formatValue(v, l.format);
        if (ft.hasColor)
            fg = toQColor(ft.color);
    }

    int flags = 0;
    switch (l.num[DwLook::Alignment]) {
    case 1:
        flags |= Qt::AlignRight;
        break;
    case 2:
        flags |= Qt::AlignHCenter;
        break;
    case 3:
        flags |= Qt::AlignJustify;
        break;
    default:
        flags |= Qt::AlignLeft;
    }
    const bool wrap = info.heightAutosize || text.contains(QLatin1Char('\n')) ||
                      (kind == K::Column && info.autoVScroll) ||
                      // A text box with room for several lines wraps its words into it.
                      (kind == K::Text && r.height() >= 2 * QFontMetrics(p.font()).height());
    // Wrapped text starts at the top; a single line is centred in height. With a font height of
    // 16, a text box 32 high wraps and one of 31 does not, unless another condition asks for it.
    flags |= wrap ? (Qt::AlignTop | Qt::TextWordWrap) : Qt::AlignVCenter;
    if (const QRect button = kind == K::Column && info.dropArrow ? dwctl::dropButtonRect(r) : QRect();
        !button.isNull()) {
        // The drop-down's button, its arrow pointing down; the text keeps clear of it.
        const int side = button.width();
        p.fillRect(button, toQColor(PBCOLOR_BUTTONFACE));
        p.setPen(toQColor(PBCOLOR_SYSTEM + COLOR_BTNSHADOW));
        p.drawRect(button.adjusted(0, 0, -1, -1));
        const QPoint c = button.center();
        // A button 17 wide gives 17 / 5 = 3 pixels to each side of the centre; small buttons still
        // get 2.
        const int a = std::max(2, side / 5);
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(PBCOLOR_SYSTEM + COLOR_BTNTEXT));
        p.drawPolygon(QPolygon({QPoint(c.x() - a, c.y() - a / 2), QPoint(c.x() + a + 1, c.y() - a / 2),
                                QPoint(c.x(), c.y() + a / 2 + 1)}));
        p.setBrush(Qt::NoBrush);
        // From here r ends before the button, so both the text and the border drawn last leave it
        // out.
        r.setRight(button.left() - 1);
    }
    // The pen is set only now because the drop-down button has changed it.
    p.setPen(fg);
    if (!text.isEmpty())
        p.drawText(r.adjusted(1, 0, -1, 0), flags, text);

    drawBorder(p, r, int(l.num[DwLook::Border]));
}

// ------------------------------------------------------------------ nested reports

DataWindow *DataWindow::reportView(const DwObject &o, long row)
{
    // The rows belong to the nested engine; the control below only shows them. No engine or no
    // model means there is nothing to draw.
    DwEngine *rows = nestedReport(o.name(), row);
    if (!rows || !rows->model())
        return nullptr;
    // One hidden control per report object draws the rows of whichever parent
    // row is being painted: it shares them, so nothing is copied.
    auto &view = reportViews_[int(&o - model()->objects.constData())];
    // The key is the object's position in the model's array, found by pointer difference, so o
    // must be an element of that array and not a copy.
    if (!view) {
        view = std::make_unique<DataWindow>(nullptr, o.name());
        view->nestedView_ = true;
        view->setBorder(false);
        view->setHScrollBar(false);
        view->setVScrollBar(false);
        // The layout is built once, from the first rows that arrive, and then serves every parent
        // row.
        view->Create(rows->model()->toSyntax());
    }
    // ShareData runs on every call because the control may still show another parent row's rows.
    if (!view->hasObject() || rows->ShareData(*view) != 1)
        return nullptr;
    // The line positions were worked out for the rows shown before and must be found again for
    // these.
    view->invalidateLayout();
    return view.get();
}

int DataWindow::fullHeightPx()
{
    return headerPx() + contentHeight() + footerPx();
}

// Gives the full height of a nested report for one row, or 0 when it has no view. The height is
// kept only for reports read per parent row; with phys at -1 it is measured on each call.
int DataWindow::reportHeightPx(const ObjInfo &info, long row)
{
    const DwObject &o = model()->objects[info.index];
    // Rows read for each parent row stay as read until the next retrieve, so
    // their drawn height is measured once; a list that lays itself out again
    // (an edit in a row that sizes itself) takes the heights from here.
    int phys = -1;
    if (nestedRowsPerParent(o.name()) && row >= 1 && row <= RowCount()) {
        // A new generation makes all kept heights stale, so they are dropped together before any
        // is looked up.
        if (reportGeneration_ != nestedGeneration()) {
            reportHeights_.clear();
            reportGeneration_ = nestedGeneration();
        }
        // Heights are kept under the entry rowsOf holds for the row, not under the row number,
        // which is only its present place in the buffer.
        phys = rowsOf(DwBuffer::Primary)[size_t(row - 1)];
        auto it = reportHeights_.find({info.index, phys});
        if (it != reportHeights_.end())
            return it->second;
    }
    DataWindow *view = reportView(o, row);
    const int h = view ? view->fullHeightPx() : 0;
    if (phys >= 0)
        reportHeights_[{info.index, phys}] = h;
    return h;
}

// Paints a nested report into r and its border over it. An autosized report first grows to its
// full height and is then cut at the band's bottom, so the cut must come second.
void DataWindow::paintReport(QPainter &p, const ObjInfo &info, long row, QRect r, int bandBottom, int border)
{
    const DwObject &o = model()->objects[info.index];
    DataWindow *view = reportView(o, row);
    if (view && info.heightAutosize)
        r.setHeight(std::max(r.height(), reportHeightPx(info, row)));
    // What does not fit in the band is cut off.
    r.setBottom(std::min(r.bottom(), bandBottom - 1));
    if (r.isEmpty())
        return;
    if (view) {
        p.save();
        // The clip is set before the translation because r is in the parent's coordinates. After
        // it the nested control paints from 0, 0.
        p.setClipRect(r, Qt::IntersectClip);
        p.translate(r.topLeft());
        view->paintTo(p, QRect(QPoint(0, 0), r.size()));
        p.restore();
    }
    // The border follows the cut rectangle and is drawn even when the report has no view.
    drawBorder(p, r, border);
}

} // namespace pb
