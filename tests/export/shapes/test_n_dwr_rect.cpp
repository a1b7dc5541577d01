// Rectangles: kinds, widened geometry, frame cells, the inner band and its fill.
#include "export/shapes/n_dwr_rect.h"

#include "export/band/n_dwr_band.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/shapes/n_dwr_rect_band.h"
#include "export/writer/n_dwr_workbook.h"

#include "tests/export/shapes/ShapeFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tallyra::test;
using Cell = RecordingSheet::Cell;

namespace
{

// A workbook for formats, a recording sheet and a detail band over a store.
class RectTest : public ::testing::Test
{
protected:
    // A failed creation ends the test here, since every rectangle below takes its formats from
    // this workbook.
    void SetUp() override { ASSERT_EQ(book.of_create("97", dir.filePath("r.xls"), true), 0); }

    // The store, a band over it and the rectangle "r_1" registered and initialised.
    std::shared_ptr<n_dwr_rect> make(const QString &objects, int rows = 2, int32_t baseX = 0,
                                     int32_t baseY = 0, int16_t expect = 1)
    {
        // Each call replaces the store and the band held by the fixture, so a rectangle from an
        // earlier call must not be used any more.
        ds = shapeStore(objects, rows);
        band = std::make_unique<n_dwr_band>();
        EXPECT_EQ(band->of_register(ds.get(), &book, &sheet, &parm, nullptr, 1, baseX, baseY, 0), 1);
        // The band has to be ready before the rectangle is tied to it, because of_initband later
        // copies the band's settings.
        EXPECT_EQ(band->of_init("detail", 3, 0, false, nullptr), 1);
        auto rect = std::make_shared<n_dwr_rect>();
        // The order matters from here on: parent band, source, of_init and only then of_initband.
        rect->of_setparentband(band.get());
        rect->of_register(ds.get(), &book, nullptr, baseX, baseY, 0, false);
        EXPECT_EQ(rect->of_init("r_1", n_dwr_field::dt_rect), expect);
        // A rectangle that of_init refused has no kind, so it gets no inner band.
        if (expect == 1)
            rect->of_initband(band.get());
        return rect;
    }

    // Declared first and so destroyed last: the directory is still there when the workbook is
    // destroyed.
    QTemporaryDir dir;
    n_dwr_workbook book;
    RecordingSheet sheet;
    n_dwr_service_parm parm;
    std::unique_ptr<pb::DataStore> ds;
    std::unique_ptr<n_dwr_band> band;
};

} // namespace

// Tells the kinds apart by two questions, whether the hatch fills and whether the pen draws. Hatch
// 6 fills while 7, 0 and 2 don't, and pen style 5 draws nothing; with neither, of_init answers -1.
TEST_F(RectTest, BrushAndPenDecideTheKind)
{
    struct Case {
        QString hatch, style;
        int16_t result;
        int32_t kind;
        bool border;
    };
    const QList<Case> cases = {
        {"6", "0", 1, n_dwr_rect::rt_solid_with_border, true},
        {"6", "5", 1, n_dwr_rect::rt_solid_no_border, false},
        {"7", "0", 1, n_dwr_rect::rt_only_border, false},
        {"0", "2", 1, n_dwr_rect::rt_only_border, false},
        {"7", "5", -1, 0, false},
        {"2", "5", -1, 0, false},
    };
    for (const Case &c : cases) {
        // The expected result goes into make, which checks of_init against it and skips the inner
        // band for refused ones.
        auto rect = make(rectSource("r_1", 100, 50, 200, 100, c.hatch, c.style, "8"), 2, 0, 0, c.result);
        const std::string what = (c.hatch + "/" + c.style).toStdString();
        EXPECT_EQ(rect->rectType(), c.kind) << what;
        // Only the filled and framed kind needs a second object for its frame; a frame-only
        // rectangle draws its own.
        EXPECT_EQ(rect->border() != nullptr, c.border) << what;
        EXPECT_EQ(rect->penReady(), c.result == 1) << what;
        EXPECT_EQ(rect->is_coltype, "s");
        if (c.border) {
            EXPECT_EQ(rect->border()->ii_dwo_type, n_dwr_field::dt_rect_border);
            // The border is itself a frame-only rectangle, but without an inner band, so it can
            // hold no controls and lay no fill.
            EXPECT_EQ(rect->border()->rectType(), n_dwr_rect::rt_only_border);
            EXPECT_EQ(rect->border()->innerBand(), nullptr);
        }
    }

    // Uses the store left by the last case; the source is valid, so the field type alone causes
    // the refusal.
    n_dwr_rect wrongKind;
    wrongKind.of_register(ds.get(), &book, nullptr, 0, 0, 0, false);
    EXPECT_EQ(wrongKind.of_init("r_1", n_dwr_field::dt_text), -1);
    n_dwr_rect unregistered;
    EXPECT_EQ(unregistered.of_init("r_1", n_dwr_field::dt_rect), -1);
    EXPECT_EQ(unregistered.rectType(), 0);
}

TEST_F(RectTest, AFrameWidensTheRectangleByItsPen)
{
    struct Case {
        QString hatch, style;
        int32_t x1, x2, width, y1, y2, height;
    };
    // Left 100, width 200, top 50, height 100; pen width 8 is 5 across and 6 down.
    const QList<Case> cases = {
        {"7", "0", 97, 302, 205, 47, 153, 106}, // 97.5 cut to 97
        {"6", "0", 97, 302, 205, 47, 153, 106},
        {"6", "5", 100, 300, 200, 50, 150, 100},
    };
    // The frame is centred on the outline: half of 5 and half of 6 go outward on each side, so x
    // starts at 97.5, cut to 97, and y at 50 - 3 = 47. The full pen is added to the size, 200 + 5
    // and 100 + 6. Without a pen to draw, the pen width of 8 has no effect.
    for (const Case &c : cases) {
        auto rect = make(rectSource("r_1", 100, 50, 200, 100, c.hatch, c.style, "8"));
        EXPECT_EQ(rect->of_get_x1(1), c.x1);
        EXPECT_EQ(rect->of_get_width(1), c.width);
        EXPECT_EQ(rect->of_get_x2(1), c.x2);
        EXPECT_EQ(rect->of_get_y1(1), c.y1);
        EXPECT_EQ(rect->of_get_height(1), c.height);
        EXPECT_EQ(rect->of_get_y2(1), c.y2);
    }
}

TEST_F(RectTest, TheBackgroundIsTheAreaInsideTheFrame)
{
    struct Case {
        QString hatch, style;
        st_rect area;
    };
    // Half the pen goes inward here: 100 + 2.5 and 300 - 2.5 are cut to 102 and 297, and 50 + 3
    // and 150 - 3 give 53 and 147. Without a frame the area is the whole rectangle.
    const QList<Case> cases = {
        {"7", "0", {102, 297, 53, 147}},
        {"6", "0", {102, 297, 53, 147}},
        {"6", "5", {100, 300, 50, 150}},
    };
    for (const Case &c : cases) {
        auto rect = make(rectSource("r_1", 100, 50, 200, 100, c.hatch, c.style, "8"));
        // Filled with a value no case expects, so a member left unwritten shows up.
        st_rect area{-7, -7, -7, -7};
        rect->of_getbgrect(area, 1);
        EXPECT_EQ(area.x1, c.area.x1);
        EXPECT_EQ(area.x2, c.area.x2);
        EXPECT_EQ(area.y1, c.area.y1);
        EXPECT_EQ(area.y2, c.area.y2);
    }
    // A rectangle that was never initialised has no kind, and the caller's area must come back as
    // it was.
    n_dwr_rect unknown;
    st_rect untouched{1, 2, 3, 4};
    unknown.of_getbgrect(untouched, 1);
    EXPECT_EQ(untouched.x1, 1);
    EXPECT_EQ(untouched.y2, 4);
}

TEST_F(RectTest, InsideIncludesTheEdges)
{
    // Without a frame the limits are exactly 100 to 300 and 50 to 150, with no pen to account for.
    auto rect = make(rectSource("r_1", 100, 50, 200, 100, "6", "5", "8"));
    struct Case {
        int32_t x1, y1, x2, y2;
        bool inside;
    };
    // The first four misses each cross one edge by a single unit, so a wrong comparison on one
    // side fails its own case. The last one lies wholly to the right.
    const QList<Case> cases = {{100, 50, 300, 150, true},  {120, 60, 280, 140, true},
                               {99, 60, 280, 140, false},  {120, 49, 280, 140, false},
                               {120, 60, 301, 140, false}, {120, 60, 280, 151, false},
                               {400, 60, 500, 140, false}};
    for (const Case &c : cases)
        EXPECT_EQ(rect->of_isinside(c.x1, c.y1, c.x2, c.y2), c.inside) << c.x1 << "," << c.y1 << " " << c.x2;
}

TEST_F(RectTest, AFrameIsFourStripsAsThickAsThePen)
{
    auto rect = make(rectSource("r_1", 100, 50, 200, 100, "7", "0", "8"));
    const int32_t format = rect->il_format_ix;
    // The third argument is the vertical offset of the row on the sheet: top edge 47 becomes 1047.
    EXPECT_TRUE(rect->of_render(&sheet, 1, 1000, 0, nullptr));
    // Top and bottom strips run the full width, while the side strips fill only the height between
    // them, from 1053 to 1147, so the corners aren't written twice.
    const QList<Cell> expected = {{97, 302, 1047, 1053, format, 0},
                                  {97, 302, 1147, 1153, format, 0},
                                  {97, 102, 1053, 1147, format, 0},
                                  {297, 302, 1053, 1147, format, 0}};
    EXPECT_EQ(sheet.cells, expected);
    // A frame-only rectangle's inner band lays no background.
    ASSERT_NE(rect->innerBand(), nullptr);
    EXPECT_FALSE(rect->innerBand()->backgroundOn());
    EXPECT_EQ(rect->innerBand()->backgroundStorage(), 0u);
}

TEST_F(RectTest, AThinPenStillWritesFourCells)
{
    // With pen width 0 the outline isn't widened, and each strip starts and ends on the same
    // coordinate. The sheet still receives all four areas.
    auto rect = make(rectSource("r_1", 100, 50, 200, 100, "7", "0", "0"));
    rect->of_render(&sheet, 1, 0, 0, nullptr);
    const int32_t f = rect->il_format_ix;
    const QList<Cell> expected = {{100, 300, 50, 50, f, 0},
                                  {100, 300, 150, 150, f, 0},
                                  {100, 100, 50, 150, f, 0},
                                  {300, 300, 50, 150, f, 0}};
    EXPECT_EQ(sheet.cells, expected);
}

TEST_F(RectTest, ASolidRectangleWithAFrameWritesTheFrameThenTheFill)
{
    auto rect = make(rectSource("r_1", 100, 50, 200, 100, "6", "0", "8"));
    ASSERT_NE(rect->border(), nullptr);
    // Frame and fill use separate formats, one held by the border object and one by the inner
    // band.
    const int32_t frame = rect->border()->il_format_ix;
    const int32_t fill = rect->innerBand()->backgroundFormatIndex();
    EXPECT_NE(frame, fill);
    EXPECT_TRUE(rect->of_render(&sheet, 2, 1000, 0, nullptr));
    // The fill comes last and starts where the strips end, at 102, 297, 1053 and 1147, so it
    // touches the frame without covering it.
    const QList<Cell> expected = {{97, 302, 1047, 1053, frame, 0},
                                  {97, 302, 1147, 1153, frame, 0},
                                  {97, 102, 1053, 1147, frame, 0},
                                  {297, 302, 1053, 1147, frame, 0},
                                  {102, 297, 1053, 1147, fill, 0}};
    EXPECT_EQ(sheet.cells, expected);
}

TEST_F(RectTest, ASolidRectangleWithoutAFrameIsFilledWhole)
{
    auto rect = make(rectSource("r_1", 100, 50, 200, 100, "6", "5", "8"), 2, 30, 0);
    EXPECT_TRUE(rect->of_render(&sheet, 1, 500, 0, nullptr));
    // A single area and no strips: x 100 plus base 30 is 130, and y 50 plus the row offset 500 is
    // 550.
    const QList<Cell> expected = {{130, 330, 550, 650, rect->innerBand()->backgroundFormatIndex(), 0}};
    EXPECT_EQ(sheet.cells, expected);
}

TEST_F(RectTest, TheInnerBandTakesTheHoldingBandsSettings)
{
    auto rect = make(rectSource("r_1", 100, 50, 200, 100, "6", "5", "8"), 3, 0, 40);
    // make has already called of_initband once; changing the band and calling it again shows that
    // the second call takes over the new settings.
    band->ii_units = 2;
    band->ib_nested = true;
    rect->of_initband(band.get());
    n_dwr_rect_band *inner = rect->innerBand();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->parentField(), rect.get());
    EXPECT_EQ(inner->is_band_name, "detail");
    EXPECT_EQ(inner->ii_band_type, 3);
    EXPECT_EQ(inner->bandId(), band->bandId());
    EXPECT_EQ(inner->il_base_y, 40);
    EXPECT_EQ(inner->ii_units, 2);
    EXPECT_EQ(inner->inv_sheet, &sheet);
    EXPECT_EQ(inner->il_dw_row_count, 3);
    // The inner band takes settings only: the fields of the holding band are not copied into it.
    EXPECT_TRUE(inner->invo_fields.empty());
    // Its background is on although the export's band backgrounds are off and
    // the band belongs to a nested report.
    EXPECT_TRUE(inner->ib_nested);
    EXPECT_FALSE(parm.ib_background_color);
    EXPECT_TRUE(inner->backgroundOn());
    EXPECT_NE(inner->backgroundStorage(), 0u);
}

TEST_F(RectTest, APlainBrushColourIsRegisteredOnce)
{
    auto rect = make(rectSource("r_1", 100, 50, 200, 100, "6", "5", "8"), 3);
    n_dwr_rect_band *inner = rect->innerBand();
    EXPECT_FALSE(inner->customFormat());
    // Registered during set-up, so of_getformat can return this one index for each of the three
    // rows instead of adding a format per row.
    const int32_t index = inner->backgroundFormatIndex();
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(inner->of_getformat(row), index);
    // Asking the colour again changes nothing.
    EXPECT_EQ(inner->of_descr_bg_color(), 65535);
    EXPECT_EQ(inner->of_descr_bg_color(), 65535);
    EXPECT_FALSE(inner->ib_bg_color_expr);
}

TEST_F(RectTest, ABrushColourExpressionMakesAFormatPerRow)
{
    // The replaced text must match what rectSource writes to the letter; otherwise the brush would
    // stay a plain colour.
    auto rect = make(rectSource("r_1", 100, 50, 200, 100, "6", "5", "8")
                         .replace("brush.color=\"65535\"", "brush.color=\"0~tif(id=2,65280,255)\""),
                     3);
    n_dwr_rect_band *inner = rect->innerBand();
    EXPECT_TRUE(inner->customFormat());
    EXPECT_TRUE(inner->ib_bg_color_expr);
    // The inner band takes the expression from the rectangle, which owns the brush.
    EXPECT_EQ(inner->is_bg_color_expr, rect->is_bg_color_expr);
    EXPECT_EQ(inner->backgroundFormatIndex(), 0); // nothing registered at set-up
    const int32_t red = inner->of_getformat(1);
    const int32_t green = inner->of_getformat(2);
    EXPECT_NE(red, green);
    // Rows 1 and 3 both evaluate to 255 and share one format index; only a new colour leads to
    // another one.
    EXPECT_EQ(inner->of_getformat(3), red);
}

TEST_F(RectTest, ATransparentControlInsideTakesTheBrushColour)
{
    const QString text = "text(band=detail alignment=\"0\" text=\"in\" border=\"0\" color=\"0\" x=\"120\" "
                         "y=\"60\" height=\"40\" width=\"100\" name=t_1 visible=\"1\" font.face=\"Arial\" "
                         "font.height=\"-10\" font.weight=\"400\" background.mode=\"1\" "
                         "background.color=\"536870912\" )\n";
    // The constant brush must come through as a colour and the expression as text to be evaluated
    // per row, so both ways are run.
    for (const QString &brush : {QString("65535"), QString("0~tif(id=2,65280,255)")}) {
        auto rect = make(rectSource("r_1", 100, 50, 200, 100, "6", "0", "8")
                             .replace("brush.color=\"65535\"", "brush.color=\"" + brush + "\"") +
                         text);
        n_dwr_field inside;
        inside.of_register(ds.get(), &book, nullptr, 0, 0, 0, true);
        // The link to the inner band, not the outer one, is what leads the transparent text to the
        // brush colour.
        inside.of_setparentband(rect->innerBand());
        // The name is enough for the colour lookup; the field is never initialised here.
        inside.is_dwo_name = "t_1";
        const int32_t colour = inside.of_descr_bg_color2();
        if (brush == "65535") {
            EXPECT_EQ(colour, 65535);
            EXPECT_FALSE(inside.ib_bg_color_expr);
        } else {
            EXPECT_TRUE(inside.ib_bg_color_expr);
            EXPECT_EQ(inside.is_bg_color_expr, rect->is_bg_color_expr);
        }
    }
}

TEST_F(RectTest, ANewSourceReachesTheBorderObject)
{
    auto rect = make(rectSource("r_1", 100, 50, 200, 100, "6", "0", "8"), 2);
    // The same source text with 5 rows instead of 2, so the row count tells which store is in use.
    auto other = shapeStore(rectSource("r_1", 100, 50, 200, 100, "6", "0", "8"), 5);
    EXPECT_EQ(rect->of_register_dynamic(other.get()), 1);
    EXPECT_EQ(rect->il_dw_row_count, 5);
    // The border is a separate object with its own row count, so the rectangle has to pass the new
    // source on to it.
    EXPECT_EQ(rect->border()->il_dw_row_count, 5);
}

TEST_F(RectTest, ANewSourceReachesTheControlsInsideTheRectangle)
{
    // A nested report's bands get a new source for every parent row; a control
    // inside a rectangle is held by the rectangle's inner band, and without
    // the new source there it would go on showing the first parent's rows.
    const QString column = "column(band=detail id=1 x=\"120\" y=\"60\" height=\"40\" width=\"100\" "
                           "name=id visible=\"1\" )\n";
    auto rect = make(rectSource("r_1", 100, 50, 200, 100, "6", "5", "8") + column, 2);
    ASSERT_EQ(rect->of_add_field("id", 0), 1);
    n_dwr_rect_band *inner = rect->innerBand();
    ASSERT_EQ(inner->ii_fields_count, 1);
    // This reference is kept across the change of source: the same field object must read the new
    // store, without being added again.
    n_dwr_field &inside = *inner->invo_fields[0];
    EXPECT_EQ(inside.of_getvalue(2).toDouble(), 2);

    auto other = shapeStore(rectSource("r_1", 100, 50, 200, 100, "6", "5", "8") + column, 5);
    // In both stores row 2 would hold 2, so it is set to 40 to show which store the value comes
    // from.
    other->SetItem(2, 1, pb::Value(40));
    EXPECT_EQ(rect->of_register_dynamic(other.get()), 1);
    EXPECT_EQ(inner->il_dw_row_count, 5);
    EXPECT_EQ(inside.il_dw_row_count, 5);
    EXPECT_EQ(inside.of_getvalue(2).toDouble(), 40);
    // The first store had only two rows, so a value for row 5 can come only from the new one.
    EXPECT_EQ(inside.of_getvalue(5).toDouble(), 5);
}

TEST_F(RectTest, DisposingDropsTheBandAndTheBorder)
{
    auto rect = make(rectSource("r_1", 100, 50, 200, 100, "6", "0", "8"));
    n_dwr_rect_band *inner = rect->innerBand();
    // The inner band goes first and drops its link back to its rectangle. It is checked before the
    // rectangle is disposed of, after which the rectangle no longer hands it out.
    inner->of_dispose();
    EXPECT_EQ(inner->parentField(), nullptr);
    rect->of_dispose();
    EXPECT_EQ(rect->innerBand(), nullptr);
    EXPECT_EQ(rect->border(), nullptr);
}
