/*
 * Builds DataWindow sources with lines and rectangles for the export tests and reads a written
 * workbook back as a map from cell to fill colour. The source builders feed shapeStore, which
 * creates the store and numbers its rows; on the reading side the grid from fills goes to boxOf,
 * and solid and ring then check the resulting block cell by cell. shapeObjects and
 * expectShapesInPlace form a pair: the second looks shapes up by the colours and relative
 * positions the first draws, so both have to change together. A failed creation or reading is
 * recorded as a non-fatal expectation, and the caller still gets a store or grid.
 */
#include "tests/export/shapes/ShapeFixture.h"

#include "platform/win/SysColor.h"
#include "tests/support/XlsReader.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

#include <gtest/gtest.h>

namespace tallyra::test
{

std::unique_ptr<pb::DataStore> shapeStore(const QString &objects, int rows, int detailHeight,
                                          const QString &datawindowOptions)
{
    // The objects are joined after both arg calls, so a percent sign inside them stays as written.
    const QString syntax =
        QStringLiteral("release 12.5;\n"
                       "datawindow(color=16777215 %1)\n"
                       "header(height=0 color=\"536870912\" )\n"
                       "summary(height=0 color=\"536870912\" )\n"
                       "footer(height=0 color=\"536870912\" )\n"
                       "detail(height=%2 color=\"536870912\" )\n"
                       "table(column=(type=long name=id dbname=\"id\" ) )\n")
            .arg(datawindowOptions.isEmpty() ? QStringLiteral("units=0 processing=0") : datawindowOptions)
            .arg(detailHeight) +
        objects;
    auto ds = std::make_unique<pb::DataStore>();
    QString error;
    // A failed Create doesn't stop the function: the test is marked as failed with the error text,
    // and the store is returned all the same.
    EXPECT_EQ(ds->Create(syntax, &error), 1) << error.toStdString();
    // Row numbers start at 1 and InsertRow(0) appends, so each id equals its row number.
    // Expressions such as if(id=2,10,5) in the tests rely on this to pick a row. With rows = 0 the
    // loop does nothing and the store stays empty.
    for (int r = 1; r <= rows; ++r)
        ds->SetItem(ds->InsertRow(0), 1, pb::Value(r));
    return ds;
}

QString lineSource(const QString &name, const QString &x1, const QString &y1, const QString &x2,
                   const QString &y2, const QString &penWidth, const QString &more)
{
    // One arg call with all strings replaces the markers in a single pass, so a marker-like text
    // inside an argument isn't expanded again. The values are strings because a property may carry
    // an expression, as in "5~tif(id=2,10,5)".
    return QStringLiteral("line(band=detail x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" name=%5 visible=\"1\" "
                          "pen.style=\"0\" pen.width=\"%6\" pen.color=\"0\" background.mode=\"2\" "
                          "background.color=\"16777215\" %7)\n")
        .arg(x1, y1, x2, y2, name, penWidth, more);
}

QString rectSource(const QString &name, int x, int y, int width, int height, const QString &hatch,
                   const QString &penStyle, const QString &penWidth, const QString &more)
{
    // The source names height before width, the reverse of the parameters, so the arguments below
    // are swapped to match. The numbers become strings first because the single-pass arg takes
    // only strings.
    return QStringLiteral("rectangle(band=detail x=\"%1\" y=\"%2\" height=\"%3\" width=\"%4\" name=%5 "
                          "visible=\"1\" brush.hatch=\"%6\" brush.color=\"65535\" pen.style=\"%7\" "
                          "pen.width=\"%8\" pen.color=\"255\" background.mode=\"2\" "
                          "background.color=\"0\" %9)\n")
        .arg(QString::number(x), QString::number(y), QString::number(height), QString::number(width), name,
             hatch, penStyle, penWidth, more);
}

Grid fills(const QString &path)
{
    QString error;
    const QJsonObject dump = dumpWorkbook(path, &error);
    // After a failed reading the lookups below yield undefined values and empty arrays, so the
    // result is an empty grid.
    EXPECT_FALSE(dump.isEmpty()) << error.toStdString();
    const QJsonObject sheet = dump["sheets"].toArray().at(0).toObject();
    Grid grid;
    for (const QJsonValue &v : sheet["cells"].toArray()) {
        const QJsonObject cell = v.toObject();
        // Cells without a fill get no entry, which lets callers use contains() to tell filled from
        // unfilled.
        if (!cell["fill"].isString())
            continue;
        const int r = cell["r"].toInt(), c = cell["c"].toInt();
        int r2 = r + 1, c2 = c + 1;
        // A merged area is listed as first row, end row, first column, end column, with the ends
        // exclusive. Only the cell in its top left corner matches: a cell at (2,1) with the area
        // [2,4,1,5] spreads over rows 2 to 3 and columns 1 to 4, eight grid entries.
        for (const QJsonValue &m : sheet["merged"].toArray()) {
            const QJsonArray a = m.toArray();
            if (a.at(0).toInt() == r && a.at(2).toInt() == c) {
                r2 = a.at(1).toInt();
                c2 = a.at(3).toInt();
            }
        }
        for (int rr = r; rr < r2; ++rr)
            for (int cc = c; cc < c2; ++cc)
                grid[{rr, cc}] = cell["fill"].toString();
    }
    return grid;
}


Box boxOf(const Grid &grid, const QString &colour)
{
    // The starting limits lie outside any real cell, so the first match sets all four. Cells
    // (3,1), (3,2) and (4,2) give rows 3 to 4, columns 1 to 2 and count 3; a colour that isn't
    // there leaves count at 0.
    Box b;
    for (auto it = grid.constBegin(); it != grid.constEnd(); ++it) {
        if (it.value() != colour)
            continue;
        b.r1 = std::min(b.r1, it.key().first);
        b.r2 = std::max(b.r2, it.key().first);
        b.c1 = std::min(b.c1, it.key().second);
        b.c2 = std::max(b.c2, it.key().second);
        ++b.count;
    }
    return b;
}

bool solid(const Grid &grid, const Box &b, const QString &colour)
{
    // A gap shows as a count below the area: three cells in an L shape span 2 by 2, and 3 is not
    // 4. The loop still compares colours, because the box may have been measured for another one.
    if (b.empty() || b.count != (b.r2 - b.r1 + 1) * (b.c2 - b.c1 + 1))
        return false;
    for (int r = b.r1; r <= b.r2; ++r)
        for (int c = b.c1; c <= b.c2; ++c)
            if (grid.value({r, c}) != colour)
                return false;
    return true;
}

bool ring(const Grid &grid, const Box &b, const QString &colour)
{
    // A ring needs at least one cell inside, hence three rows and three columns.
    if (b.empty() || b.r2 - b.r1 < 2 || b.c2 - b.c1 < 2)
        return false;
    for (int r = b.r1; r <= b.r2; ++r)
        for (int c = b.c1; c <= b.c2; ++c) {
            const bool edge = r == b.r1 || r == b.r2 || c == b.c1 || c == b.c2;
            // One comparison catches both faults: an edge cell without the colour and an inner
            // cell with it. Inner cells of another colour pass, so callers check the filling
            // themselves.
            if (edge != (grid.value({r, c}) == colour))
                return false;
        }
    return true;
}

std::string picture(const Grid &grid)
{
    QMap<QString, QChar> letters;
    int rows = 0, cols = 0;
    for (auto it = grid.constBegin(); it != grid.constEnd(); ++it) {
        rows = std::max(rows, it.key().first + 1);
        cols = std::max(cols, it.key().second + 1);
        // Letters are given in the order colours are first met, row by row, starting at a.
        if (!letters.contains(it.value()))
            letters.insert(it.value(), QChar(char16_t(u'a' + letters.size())));
    }
    QString out;
    // The legend follows the colour text, not the letters: with red met before blue it reads
    // b=0000FF a=FF0000.
    for (auto it = letters.constBegin(); it != letters.constEnd(); ++it)
        out += QString("%1=%2 ").arg(it.value()).arg(it.key());
    for (int r = 0; r < rows; ++r) {
        out += '\n';
        for (int c = 0; c < cols; ++c)
            out += grid.contains({r, c}) ? letters.value(grid.value({r, c})) : QChar('.');
    }
    return out.toStdString();
}

QString hexOf(qint64 pbColour)
{
    // The resolved colour holds red in its lowest byte, so the bytes are written from low to high:
    // 0x008080 becomes 808000. Upper case matches the colour constants the grid is compared with.
    const quint32 ref = pb::resolveColor(pbColour);
    return QString("%1%2%3")
        .arg(ref & 0xff, 2, 16, QChar('0'))
        .arg((ref >> 8) & 0xff, 2, 16, QChar('0'))
        .arg((ref >> 16) & 0xff, 2, 16, QChar('0'))
        .toUpper();
}

QString shapeObjects()
{
    auto line = [](const QString &name, int x1, int y1, int x2, int y2, int width, int style, int colour) {
        return QString("line(band=detail x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" name=%5 visible=\"1\" "
                       "pen.style=\"%6\" pen.width=\"%7\" pen.color=\"%8\" background.mode=\"2\" "
                       "background.color=\"16777215\" )\n")
            .arg(x1)
            .arg(y1)
            .arg(x2)
            .arg(y2)
            .arg(name)
            .arg(style)
            .arg(width)
            .arg(colour);
    };
    // No two shapes expected in the grid share a visible colour, which is what lets boxOf find
    // each by colour alone. The final marker takes the corner sizes of a rounded rectangle and is
    // blank for other kinds.
    auto shape = [](const QString &kind, const QString &name, int x, int y, int w, int h, int hatch,
                    int brush, int style, int width, int pen) {
        return QString("%1(band=detail x=\"%2\" y=\"%3\" height=\"%4\" width=\"%5\" name=%6 visible=\"1\" "
                       "brush.hatch=\"%7\" brush.color=\"%8\" pen.style=\"%9\" pen.width=\"%10\" "
                       "pen.color=\"%11\" background.mode=\"2\" background.color=\"0\" %12)\n")
            .arg(kind)
            .arg(x)
            .arg(y)
            .arg(h)
            .arg(w)
            .arg(name)
            .arg(hatch)
            .arg(brush)
            .arg(style)
            .arg(width)
            .arg(pen)
            .arg(kind == "roundrectangle" ? "ellipseheight=\"36\" ellipsewidth=\"41\" " : "");
    };
    // Frames use pen width 40 (28 across, 33 down), thicker than the sheet's
    // narrowest column and lowest row, so each strip gets cells of its own.
    return line("l_red", 0, 100, 1000, 100, 8, 0, 255) +        // thin, horizontal
           line("l_blue", 0, 250, 1000, 250, 40, 0, 16711680) + // thick
           line("l_grey", 0, 400, 1000, 400, 8, 2, 8421504) +   // dashed
           line("l_green", 1200, 0, 1200, 700, 8, 0, 65280) +   // vertical
           line("l_slant", 0, 500, 1000, 700, 8, 0, 32896) +    // slanted: left out
           shape("rectangle", "r_magenta", 1400, 900, 400, 400, 7, 0, 0, 40, 16711935) +
           shape("rectangle", "r_both", 2000, 900, 400, 400, 6, 16776960, 0, 40, 8388608) +
           shape("rectangle", "r_yellow", 2600, 1500, 300, 200, 6, 65535, 5, 8, 0) +
           shape("rectangle", "r_none", 3000, 1500, 300, 200, 7, 12632256, 5, 8, 12632256) +
           shape("roundrectangle", "rr_1", 3400, 1500, 300, 200, 6, 32768, 0, 8, 32768);
}

void expectShapesInPlace(const Grid &grid)
{
    // Horizontal lines: one row each, one contiguous run, in the order drawn.
    const Box red = boxOf(grid, "FF0000"), blue = boxOf(grid, "0000FF"), grey = boxOf(grid, "808080");
    // A missing line fails here too, since an empty box has r1 at INT_MAX and r2 at -1.
    for (const auto &[box, colour] : {std::pair{red, "FF0000"}, {blue, "0000FF"}, {grey, "808080"}}) {
        EXPECT_EQ(box.r1, box.r2) << colour;
        EXPECT_TRUE(solid(grid, box, colour)) << colour << "\n" << picture(grid);
    }
    EXPECT_LT(red.r2, blue.r1);
    EXPECT_LT(blue.r2, grey.r1);

    // The vertical line: one column right of the horizontal ones, from above the
    // red line to below the grey one.
    const Box green = boxOf(grid, "00FF00");
    EXPECT_EQ(green.c1, green.c2);
    EXPECT_TRUE(solid(grid, green, "00FF00"));
    // The vertical line stands at x 1200, while the horizontal ones end at 1000.
    EXPECT_GT(green.c1, std::max({red.c2, blue.c2, grey.c2}));
    EXPECT_LE(green.r1, red.r1);
    EXPECT_GE(green.r2, grey.r2);

    // A frame only: a ring in the pen colour around cells without fill, below
    // the lines and right of the vertical one.
    const Box magenta = boxOf(grid, "FF00FF");
    EXPECT_TRUE(ring(grid, magenta, "FF00FF")) << picture(grid);
    EXPECT_GT(magenta.r1, green.r2);
    EXPECT_GT(magenta.c1, green.c2);
    // The ring check only rules out magenta inside; this loop rules out every other fill as well.
    for (int r = magenta.r1 + 1; r < magenta.r2; ++r)
        for (int c = magenta.c1 + 1; c < magenta.c2; ++c)
            EXPECT_FALSE(grid.contains({r, c})) << r << "," << c;

    // Filled with a frame: a ring in the pen colour filled with the brush colour.
    const Box navy = boxOf(grid, "000080"), cyan = boxOf(grid, "00FFFF");
    EXPECT_TRUE(ring(grid, navy, "000080")) << picture(grid);
    EXPECT_TRUE(solid(grid, cyan, "00FFFF"));
    // The filling must touch the frame on all sides, with a frame one cell thick: a ring over rows
    // 5 to 9 needs a filling over rows 6 to 8.
    EXPECT_EQ(cyan.r1, navy.r1 + 1);
    EXPECT_EQ(cyan.r2, navy.r2 - 1);
    EXPECT_EQ(cyan.c1, navy.c1 + 1);
    EXPECT_EQ(cyan.c2, navy.c2 - 1);
    EXPECT_GT(navy.c1, magenta.c2);
    // Both frames start at y 900 and are 400 high, so they must share their first and last rows.
    EXPECT_EQ(navy.r1, magenta.r1);
    EXPECT_EQ(navy.r2, magenta.r2);

    // A filled rectangle without a frame: a solid block below and right of the others.
    const Box yellow = boxOf(grid, "FFFF00");
    EXPECT_TRUE(solid(grid, yellow, "FFFF00"));
    // It starts at x 2600 and y 1500, past the right and lower ends of the navy frame at 2400 and
    // 1300.
    EXPECT_GT(yellow.c1, navy.c2);
    EXPECT_GT(yellow.r1, navy.r2);

    // Left out: the slanted line, the rectangle with neither brush nor pen, the rounded rectangle.
    EXPECT_TRUE(boxOf(grid, hexOf(32896)).empty());
    // This grey is C0C0C0, distinct from the 808080 of the dashed line, so the search can't hit
    // that line by mistake.
    EXPECT_TRUE(boxOf(grid, hexOf(12632256)).empty());
    EXPECT_TRUE(boxOf(grid, hexOf(32768)).empty());
}

} // namespace tallyra::test
