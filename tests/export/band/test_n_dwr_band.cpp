/*
 * Drives one export band through registration, initialisation, per-row layout, copying and
 * disposal, checking the state each step leaves behind. Bands are registered on a small in-memory
 * DataStore built from a syntax string, while the per-row layout test replaces the band's
 * description answers and its controls' edges with scripted ones. The order is the same
 * throughout: options are set in the shared parameter object, the band is registered, then
 * initialised by band name and kind, and then its height, grids and flags are read. Bands point at
 * the fixture's DataStore and parameters instead of copying them, so both have to outlive the
 * band.
 */
#include "export/band/n_dwr_band.h"
#include "export/band/n_dwr_grid.h"
#include "export/field/n_dwr_nested_service_parm.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/field/n_dwr_field.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/runtime/PowerObject.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <memory>
#include <ostream>

namespace
{

// Bands of every kind the tests need: a fixed header, a detail sized
// automatically, a zero-height footer and two groups.
QString bandSyntax(int processing = 0, const QString &detailExtra = QString())
{
    // The processing style fills %1 and the extra attributes fill %2, directly before the detail's
    // closing parenthesis, so extra text has to bring its own trailing space. The header alone has
    // a colour of its own (255); the other bands carry the value that makes a band fall back on
    // the DataWindow's colour.
    return QStringLiteral("release 12.5;\n"
                          "datawindow(units=0 color=16777215 processing=%1 )\n"
                          "header(height=120 color=\"255\" )\n"
                          "summary(height=100 color=\"536870912\" )\n"
                          "footer(height=0 color=\"536870912\" )\n"
                          "detail(height=300 color=\"536870912\" %2)\n"
                          "table(column=(type=long name=id dbname=\"id\" )\n"
                          " column=(type=char(20) name=name dbname=\"name\" ) )\n"
                          "column(band=detail id=1 x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=id "
                          "visible=\"1\" )\n"
                          "column(band=detail id=2 x=\"300\" y=\"10\" height=\"60\" width=\"200\" name=name "
                          "visible=\"1\" )\n"
                          "text(band=header text=\"Id\" x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=t_id )\n")
        .arg(processing)
        .arg(detailExtra);
}

// Shared ground for the band tests: a DataStore with four rows and one set of export options. A
// test that needs another syntax calls make again before it creates a band.
class BandTest : public ::testing::Test
{
protected:
    // Builds the DataStore from the syntax and appends empty rows. A failed ASSERT leaves only
    // this helper, not the test that called it, so the syntax text has to be valid for the rest of
    // the test to mean anything.
    void make(const QString &syntax, int rows = 0)
    {
        // Replacing the pointer destroys the previous DataStore. A band registered on it would be
        // left with a dangling requestor, which is why the tests call make before band.
        ds = std::make_unique<pb::DataStore>();
        QString error;
        ASSERT_EQ(ds->Create(syntax, &error), 1) << error.toStdString();
        for (int r = 0; r < rows; ++r)
            ds->InsertRow(0);
    }
    // The four rows are what the registration and copy tests later expect in il_dw_row_count.
    void SetUp() override { make(bandSyntax(), 4); }

    // A band registered on the DataStore, the way the export service sets one up.
    std::unique_ptr<n_dwr_band> band(int32_t baseY = 0, int16_t rowsPerDetail = 1)
    {
        // With a conversion of 1.0 the expected heights and splits equal the numbers in the
        // syntax, so a header height of 120 stays 120. Tests of the conversion change id_conv
        // after this helper returns and before of_init, which reads it.
        auto b = std::make_unique<n_dwr_band>();
        b->id_conv = 1.0;
        // The last three numbers are the base x, the base y and the sub-band's y offset. There is
        // no workbook or sheet here, so these bands can be set up and inspected but have nowhere
        // to write.
        EXPECT_EQ(b->of_register(ds.get(), nullptr, nullptr, &parm, nullptr, rowsPerDetail, 5, baseY, 0), 1);
        return b;
    }

    // Gives a control nothing but its type. That is enough for tests of sorting, counting and
    // disposal, which don't ask the control for its position or its value.
    std::shared_ptr<n_dwr_field> control(int16_t type)
    {
        auto f = std::make_shared<n_dwr_field>();
        f->ii_dwo_type = type;
        return f;
    }

    std::unique_ptr<pb::DataStore> ds;
    n_dwr_service_parm parm;
};

// Pins the starting values of the export options, since the other tests change only the option
// they are about and rely on these for the rest.
TEST(ServiceParm, DefaultsOfAnExportRun)
{
    const n_dwr_service_parm p;
    EXPECT_TRUE(p.ib_trim_overlapped);
    EXPECT_FALSE(p.ib_keep_band_height);
    EXPECT_FALSE(p.ib_export_invisible);
    EXPECT_TRUE(p.ib_nested);
    EXPECT_TRUE(p.ib_always_export_grid_header);
    EXPECT_FALSE(p.ib_lines);
    EXPECT_FALSE(p.ib_rectangles);
    EXPECT_TRUE(p.ib_group_pageheader);
    EXPECT_FALSE(p.ib_group_pagebreak);
    EXPECT_FALSE(p.ib_background_color);
    EXPECT_TRUE(p.ib_enable_merge_cells);

    // A nested report's record begins without a sheet and with -1 for both rows. Row 0 would not
    // do as a mark for "not set", as a summary of an empty DataStore is written for row 0.
    const n_dwr_nested_service_parm n;
    EXPECT_EQ(n.is_parent_band_id, QStringLiteral("1"));
    EXPECT_EQ(n.il_writer_row, -1);
    EXPECT_EQ(n.il_parent_row, -1);
    EXPECT_EQ(n.inv_sheet, nullptr);
}

// The requestor type and the typed accessors have to agree: the accessor of the registered kind
// returns the object and the other two return null, so a caller can branch on either.
TEST_F(BandTest, RegisterTakesADataStore)
{
    auto b = band();
    EXPECT_EQ(b->requestorType(), n_dwr_band::requestor_datastore);
    EXPECT_EQ(b->dataStoreRequestor(), ds.get());
    EXPECT_EQ(b->dataWindowRequestor(), nullptr);
    EXPECT_EQ(b->dataWindowChildRequestor(), nullptr);
    EXPECT_EQ(b->il_dw_row_count, 4);
    EXPECT_EQ(b->invo_parm, &parm);
    EXPECT_EQ(b->il_base_x, 5);
}

// A refused registration is not a full rollback. The three positions and the requestor are kept,
// while the parameters stay null, the rows per detail stay 1 although 3 was passed, and trimming
// stays on although the options say off.
TEST_F(BandTest, RegisterRefusesAnotherKindAndKeepsTheRest)
{
    parm.ib_trim_overlapped = false;
    pb::PowerObject other;
    n_dwr_band b;
    EXPECT_EQ(b.of_register(&other, nullptr, nullptr, &parm, nullptr, 3, 7, 8, 9), -1);
    EXPECT_EQ(b.il_base_x, 7);
    EXPECT_EQ(b.il_base_y, 8);
    EXPECT_EQ(b.il_subband_y, 9);
    EXPECT_EQ(b.requestor(), &other);
    EXPECT_EQ(b.requestorType(), n_dwr_band::requestor_other);
    EXPECT_EQ(b.invo_parm, nullptr);
    EXPECT_EQ(b.ii_rows_per_detail, 1);
    EXPECT_TRUE(b.trimOverlapped());
    // A band of no supported kind sends nothing and hears "!".
    EXPECT_EQ(b.of_describe(QStringLiteral("datawindow.processing")), QStringLiteral("!"));
    // The value starts with a marker text so that a refused property can be told from an empty
    // answer: on -1 the caller's string must come back untouched.
    bool expr = false;
    QString e, v = QStringLiteral("keep");
    EXPECT_EQ(b.of_check_property(QStringLiteral("Color"), expr, e, v), -1);
    EXPECT_EQ(v, QStringLiteral("keep"));
}

// Switching trimming off changes the flag, not the storage: the overlap storage exists either way
// and so has to be released either way. Background storage is 0 here because the options ask for
// no background colour.
TEST_F(BandTest, TrimmingOffStillHoldsTheStorageMadeAtCreation)
{
    parm.ib_trim_overlapped = false;
    auto b = band();
    EXPECT_FALSE(b->trimOverlapped());
    EXPECT_NE(b->overlappedStorage(), 0u);
    EXPECT_EQ(b->backgroundStorage(), 0u);
}

// One row of the initialisation table. The splits are the grid's debug text, with a space before
// each value and an empty text for a grid without splits; from and to are split indices starting
// at 1, with 0 for none, and rows is the number of grid rows between them.
struct InitCase {
    const char *name;
    const char *band;
    int16_t type;
    bool keepHeight;
    int32_t baseY;
    int16_t height;
    bool enabled;
    const char *splits;
    int32_t from, to, rows;
    const char *bandId;
};

// GoogleTest finds this overload by argument-dependent lookup. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const InitCase &c, std::ostream *os)
{
    *os << c.name;
}

class BandInit : public BandTest, public ::testing::WithParamInterface<InitCase>
{
};

// The option for keeping the band height is set before the band is initialised, because of_init
// decides then whether the band's own top and bottom become splits. The column grid is handed in
// and must be taken as it is, not replaced.
TEST_P(BandInit, HeightGridAndKind)
{
    const InitCase &c = GetParam();
    parm.ib_keep_band_height = c.keepHeight;
    auto b = band(c.baseY);
    n_dwr_grid shared;
    EXPECT_EQ(b->of_init(QString::fromLatin1(c.band), c.type, 0, false, &shared), 1);
    EXPECT_EQ(b->bandHeight(), c.height);
    EXPECT_EQ(b->ib_enabled, c.enabled);
    ASSERT_TRUE(b->invo_hgrid);
    EXPECT_EQ(b->invo_hgrid->of_debug_get_values_string(), QString::fromLatin1(c.splits));
    EXPECT_EQ(b->il_ysplit_ind_from, c.from);
    EXPECT_EQ(b->il_ysplit_ind_to, c.to);
    EXPECT_EQ(b->il_row_cnt, c.rows);
    EXPECT_EQ(b->bandId(), QString::fromLatin1(c.bandId));
    EXPECT_EQ(b->invo_vgrid, &shared);
    EXPECT_FALSE(b->ib_variable_band_height);
}

// Keeping a header of 120 at base 0 gives splits 0 and 120, indices 1 and 2 and one grid row;
// without that option the grid stays empty and the indices stay 0. A negative base shortens the
// band, 100 - 20 = 80. A zero height or an unknown band name disables it. The band id follows the
// kind and not the name: "summary" gives "4" as kind 5 and "6" as kind 4, and the unlisted kind 7
// falls back on "1".
INSTANTIATE_TEST_SUITE_P(
    Bands, BandInit,
    ::testing::Values(InitCase{"KeepHeight", "header", 1, true, 0, 120, true, " 0 120", 1, 2, 1, "2"},
                      InitCase{"NoKeepHeight", "header", 1, false, 0, 120, true, "", 0, 0, 0, "2"},
                      InitCase{"NegativeBaseY", "summary", 5, false, -20, 80, true, "", 0, 0, 0, "4"},
                      InitCase{"ZeroHeight", "footer", 6, true, 0, 0, false, "", 0, 0, 0, "3"},
                      InitCase{"UnknownBand", "nosuch", 2, true, 0, 0, false, "", 0, 0, 0, "5"},
                      InitCase{"GroupTrailer", "summary", 4, false, 0, 100, true, "", 0, 0, 0, "6"},
                      InitCase{"Detail", "detail", 3, false, 0, 300, true, "", 0, 0, 0, "1"},
                      InitCase{"UnknownKind", "detail", 7, false, 0, 300, true, "", 0, 0, 0, "1"}),
    [](const auto &info) { return std::string(info.param.name); });

// An autosized detail has no height until a row is known, so of_init leaves the height at 0 and
// makes no row grid. The band must still be enabled, unlike a band designed with height 0; code
// that uses invo_hgrid has to expect null here.
TEST_F(BandTest, AutosizedBandHasNoRowGrid)
{
    make(bandSyntax(0, QStringLiteral("height.autosize=yes ")), 2);
    auto b = band();
    EXPECT_EQ(b->of_init(QStringLiteral("detail"), 3, 0, false, nullptr), 1);
    EXPECT_TRUE(b->ib_autosize_band_height);
    EXPECT_TRUE(b->ib_variable_band_height);
    EXPECT_TRUE(b->ib_enabled);
    EXPECT_FALSE(b->invo_hgrid);
    EXPECT_EQ(b->bandHeight(), 0);
}

// The grid tolerance scales with the conversion: it is 15 at 1.0, and at 0.5 the 7.5 is cut to 7.
// The conversion therefore has to be set before of_init, which makes the grids. Passing null for
// the column grid makes the band create its own.
TEST_F(BandTest, ProcessingStyleAndOwnColumnGrid)
{
    make(bandSyntax(1), 1);
    auto b = band();
    b->id_conv = 0.5;
    EXPECT_EQ(b->of_init(QStringLiteral("header"), 1, 0, false, nullptr), 1);
    EXPECT_EQ(b->processing(), 1);
    EXPECT_EQ(b->ii_dw_processing, 1);
    EXPECT_TRUE(b->isGrid());
    ASSERT_NE(b->invo_vgrid, nullptr);
    EXPECT_EQ(b->invo_vgrid->ii_round_ratio, 7);
    EXPECT_EQ(b->invo_hgrid->ii_round_ratio, 7);

    // A grid handed in keeps its own tolerance.
    n_dwr_grid shared;
    // A tolerance that the conversion could not produce, so an overwrite by of_init would show.
    // Bands sharing a column grid would otherwise change the tolerance under each other.
    shared.ii_round_ratio = 30;
    auto c = band();
    c->id_conv = 0.5;
    c->of_init(QStringLiteral("header"), 1, 0, false, &shared);
    EXPECT_EQ(c->invo_vgrid, &shared);
    EXPECT_EQ(shared.ii_round_ratio, 30);
}

// The name, kind, group level and new-page flag are stored as passed. The name "summary" with
// group header kind 2 shows that the two are not checked against each other.
TEST_F(BandTest, InitKeepsGroupSettings)
{
    auto b = band();
    b->of_init(QStringLiteral("summary"), 2, 3, true, nullptr);
    EXPECT_EQ(b->is_band_name, QStringLiteral("summary"));
    EXPECT_EQ(b->ii_band_type, 2);
    EXPECT_EQ(b->ii_group_level, 3);
    EXPECT_TRUE(b->ib_newpage);
}

// Moves a band that is already set up over to another data source. The controls have requestors
// and row counts of their own, so they must follow the band; otherwise the band would count the
// child's rows while its controls still read the first DataStore.
TEST_F(BandTest, RegisterDynamicRepointsBandAndControls)
{
    auto b = band();
    b->of_init(QStringLiteral("detail"), 3, 0, false, nullptr);
    auto first = std::make_shared<n_dwr_field>();
    auto second = std::make_shared<n_dwr_field>();
    ASSERT_EQ(first->of_register(ds.get(), nullptr, nullptr, 0, 0, 0, false), 1);
    ASSERT_EQ(second->of_register(ds.get(), nullptr, nullptr, 0, 0, 0, false), 1);
    // The list and its count are separate members. Filling the list by hand instead of through
    // of_add_field means setting the count as well.
    b->invo_fields = {first, second};
    b->ii_fields_count = 2;

    pb::DataWindowChild child;
    QString error;
    ASSERT_EQ(child.Create(bandSyntax(), &error), 1) << error.toStdString();
    // Two rows, against four in the DataStore, so that a row count left over from the first
    // registration would be noticed.
    child.InsertRow(0);
    child.InsertRow(0);
    EXPECT_EQ(b->of_register_dynamic(&child), 1);
    EXPECT_EQ(b->requestorType(), n_dwr_band::requestor_datawindowchild);
    EXPECT_EQ(b->dataWindowChildRequestor(), &child);
    EXPECT_EQ(b->il_dw_row_count, 2);
    EXPECT_EQ(first->requestorKind(), n_dwr_field::RequestorKind::DataWindowChild);
    EXPECT_EQ(second->requestorKind(), n_dwr_field::RequestorKind::DataWindowChild);
    EXPECT_EQ(first->il_dw_row_count, 2);
    // The band, grid and kind stay as they were.
    EXPECT_EQ(b->bandHeight(), 300);

    // A refused object changes neither the row count nor the controls: both stay with the child
    // registered before.
    pb::PowerObject other;
    EXPECT_EQ(b->of_register_dynamic(&other), -1);
    EXPECT_EQ(b->il_dw_row_count, 2);
    EXPECT_EQ(first->requestorKind(), n_dwr_field::RequestorKind::DataWindowChild);
}

namespace
{

// A band whose description answers come from a table ("!" for any other
// request); every request is recorded.
class ScriptedBand : public n_dwr_band
{
public:
    // Keyed by the full request text, so a request that differs by a single character gets "!",
    // the same answer a DataWindow gives for an invalid property.
    QHash<QString, QString> answers;
    // Mutable because of_describe is const in the base class and has to stay so for the override
    // to take effect.
    mutable QStringList requests;
    QString of_describe(const QString &as_expr) const override
    {
        requests << as_expr;
        return answers.value(as_expr, QStringLiteral("!"));
    }
};

// A control with a fixed top without a row and fixed edges for any row.
class PlacedControl : public n_dwr_field
{
public:
    // The split indices start at -7, which no grid hands out, so a control that the layout skipped
    // can be told from one that was given a split.
    PlacedControl(int16_t type, int32_t top, int32_t y1, int32_t y2) : top_(top), y1_(y1), y2_(y2)
    {
        ii_dwo_type = type;
        il_ysplit_ind_from = il_ysplit_ind_to = -7;
    }
    // The variant without a row and the variants with a row are separate overloads and each is
    // overridden; one left out would ask a DataWindow that this control doesn't have.
    int32_t of_get_y1() override { return top_; }
    int32_t of_get_y1(int32_t) override { return y1_; }
    int32_t of_get_y2(int32_t) override { return y2_; }

private:
    int32_t top_, y1_, y2_;
};

} // namespace

// The layout for one row asks for the height once, builds a fresh row grid from the edges of the
// band and its controls, and stores the split indices in them. Indices are given in the order
// splits are added, while the debug text lists positions in ascending order. For the kept height,
// 1000 and 1120 are added first as 1 and 2, then 1040 and 1080 as 3 and 4; the last control's top
// of 1130 is within 15 of 1120 and reuses 2, and its bottom of 1190 becomes 5.
TEST(BandLayoutPerRow, SplitsOfTheBandAndItsControlsForOneRow)
{
    struct Case {
        const char *name;
        int16_t band_type;
        bool variable;
        int16_t processing;
        bool keep;
        QString height_request;
        QString height;
        int16_t band_height;
        QString splits;
        int32_t band_from, band_to;
        // The first control (1040 to 1080) and the one touching the bottom
        // (1130 to 1190); the report keeps -7, and so does the control that
        // lies below the band (1200 to 1260) unless its top is within the
        // grid's tolerance (15) of the band's bottom.
        int32_t a_from, a_to, d_from, d_to;
        int32_t below_from = -7, below_to = -7;
    };
    // Which of the two requests is sent depends on the case: an autosized detail asks for the
    // evaluated height of the row, while an autosized header or a fixed detail asks for the
    // designed height.
    const QString designed = "datawindow.b.height";
    // The 7 is the row passed to of_dynamic_horisontal_layout below, so the two have to change
    // together.
    const QString row_height = "evaluate('rowheight()',7)";
    // In the autosized grid detail the height of 90 puts the bottom at 1090, added first as index
    // 1. The control's top of 1040 becomes 2, and its bottom of 1080 is within 15 of 1090 and
    // takes index 1, which is why its "to" is smaller than its "from". The last control's top of
    // 1130 lies beyond 1090 + 15 = 1105, so it keeps -7. An index tells nothing about position;
    // don't compare indices to order splits.
    const QList<Case> cases = {
        {"kept band height", 1, false, 0, true, designed, "120", 120, " 1000 1040 1080 1120 1190", 1, 2, 3, 4,
         2, 5},
        {"controls only", 1, false, 0, false, designed, "120", 120, " 1040 1080 1130 1190", -3, -3, 1, 2, 3,
         4},
        {"fixed detail", 3, false, 1, false, designed, "120", 120, " 1040 1080 1130 1190", -3, -3, 1, 2, 3,
         4},
        {"autosized grid detail", 3, true, 1, false, row_height, "90", 90, " 1040 1090", -3, 1, 2, 1, -7, -7},
        {"autosized grid header", 1, true, 1, false, designed, "120", 120, " 1040 1080 1120 1190", -3, 1, 2,
         3, 1, 4},
        {"autosized free detail", 3, true, 0, false, row_height, "150", 150, " 1040 1080 1130 1190", -3, -3,
         1, 2, 3, 4},
        {"no height", 1, false, 0, true, designed, "!", 0, "", -3, -3, -7, -7, -7, -7},
        // 1200 lies at the bottom (1185) plus the tolerance: laid out, before the
        // last control, whose bottom (1190) falls into its top's split
        {"a control at the tolerance", 1, false, 0, false, designed, "185", 185, " 1040 1080 1130 1200 1260",
         -3, -3, 1, 2, 5, 3, 3, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBand b;
        n_dwr_service_parm parm;
        parm.ib_keep_band_height = c.keep;
        b.invo_parm = &parm;
        b.id_conv = 1.0;
        b.is_band_name = "b";
        b.ii_band_type = c.band_type;
        b.ib_variable_band_height = c.variable;
        b.ii_dw_processing = c.processing;
        b.il_base_y = 1000;
        // A different marker from the controls' -7, so a failure shows whose index was left alone.
        // The band's indices change only in the cases where its own edges enter the grid.
        b.il_ysplit_ind_from = b.il_ysplit_ind_to = -3;
        // The table holds just the expected height request. A band that asked for the wrong one
        // would get "!" and end up with height 0.
        b.answers = {{c.height_request, c.height}};
        auto a = std::make_shared<PlacedControl>(n_dwr_band::dt_column, 1040, 1040, 1080);
        auto report = std::make_shared<PlacedControl>(n_dwr_band::dt_report, 1040, 1040, 1080);
        auto below = std::make_shared<PlacedControl>(n_dwr_band::dt_text, 1200, 1200, 1260);
        auto d = std::make_shared<PlacedControl>(n_dwr_band::dt_compute, 1130, 1130, 1190);
        // The low text control stands before the last one on purpose: splits are added in list
        // order, so in the tolerance case 1200 and 1260 get indices 3 and 4 before 1130 gets 5.
        b.invo_fields = {a, report, below, d};
        b.ii_fields_count = 4;

        EXPECT_EQ(b.of_dynamic_horisontal_layout(7), 1);
        EXPECT_EQ(b.requests, QStringList{c.height_request});
        EXPECT_EQ(b.bandHeight(), c.band_height);
        // A missing grid and a grid without splits count as the same result here, which the case
        // without a height relies on.
        EXPECT_EQ(b.invo_hgrid ? b.invo_hgrid->of_debug_get_values_string() : QString(), c.splits);
        EXPECT_EQ(b.il_ysplit_ind_from, c.band_from);
        EXPECT_EQ(b.il_ysplit_ind_to, c.band_to);
        EXPECT_EQ(a->il_ysplit_ind_from, c.a_from);
        EXPECT_EQ(a->il_ysplit_ind_to, c.a_to);
        EXPECT_EQ(d->il_ysplit_ind_from, c.d_from);
        EXPECT_EQ(d->il_ysplit_ind_to, c.d_to);
        EXPECT_EQ(report->il_ysplit_ind_from, -7);
        EXPECT_EQ(report->il_ysplit_ind_to, -7);
        EXPECT_EQ(below->il_ysplit_ind_from, c.below_from);
        EXPECT_EQ(below->il_ysplit_ind_to, c.below_to);
    }
}

// Nested reports are counted by the controls' type, so plain controls without a DataWindow will
// do.
TEST_F(BandTest, CancelCountNestedAndDispose)
{
    auto b = band();
    EXPECT_EQ(b->of_countnested(), 0);
    b->invo_fields = {control(n_dwr_field::dt_column), control(n_dwr_field::dt_report),
                      control(n_dwr_field::dt_report)};
    b->ii_fields_count = 3;
    EXPECT_EQ(b->of_countnested(), 2);
    b->of_cancel();
    EXPECT_TRUE(b->ib_cancel);

    // An extra reference to the first control: a use count of 1 after the disposal proves that the
    // band has let go of its own.
    auto kept = b->invo_fields[0];
    b->invo_fields.push_back(nullptr); // an empty entry is skipped
    b->of_dispose();
    EXPECT_TRUE(b->invo_fields.empty());
    EXPECT_EQ(b->ii_fields_count, 3);
    EXPECT_EQ(kept.use_count(), 1);
    // A second disposal has to work too, with the list already empty and the count still 3. Use
    // the list's size, not the count, to tell whether a band has been disposed of.
    b->of_dispose();
    EXPECT_TRUE(b->invo_fields.empty());
}

// ------------------------------------------------------------------ property expressions

struct PropertyCase {
    const char *name;
    const char *property;
    const char *detailColor;  // the detail band's color attribute in the syntax
    // 1 when the property was answered, -1 when it was refused; on a refusal the value and the
    // expression keep what the caller had put into them.
    int16_t result;
    const char *value;
    bool isExpression;
    // The text "before" stands for an expression the call did not touch, since the test starts
    // with that text.
    const char *expression;
};

void PrintTo(const PropertyCase &c, std::ostream *os)
{
    *os << c.name;
}

class BandProperty : public BandTest, public ::testing::WithParamInterface<PropertyCase>
{
};

// Builds a DataStore whose detail has the colour of the case, then lets the band split the answer
// into value and expression. The replaced text has to match the line in bandSyntax character for
// character; if that line changes, the replacement silently does nothing and the cases run with
// the old colour.
TEST_P(BandProperty, AnswerTakenApart)
{
    const PropertyCase &c = GetParam();
    make(QString(bandSyntax()).replace(QStringLiteral("detail(height=300 color=\"536870912\""),
                                       QStringLiteral("detail(height=300 color=") +
                                           QString::fromUtf8(c.detailColor)),
         1);
    auto b = band();
    b->of_init(QStringLiteral("detail"), 3, 0, false, nullptr);
    bool isExpr = false;
    QString expr = QStringLiteral("before"), value = QStringLiteral("untouched");
    EXPECT_EQ(b->of_check_property(QString::fromLatin1(c.property), isExpr, expr, value), c.result);
    EXPECT_EQ(value, QString::fromUtf8(c.value));
    EXPECT_EQ(isExpr, c.isExpression);
    EXPECT_EQ(expr, QString::fromUtf8(c.expression));
}

// An answer is split at its tab, written ~t in the syntax: "0~tif(...)" gives the value 0 and the
// rest as expression. An expression of blanks is handed back but not flagged as one. A leading
// "::" makes the property a full path, so the DataWindow's 16777215 is returned and not the band's
// 255; a single colon doesn't, and the name is looked up on the band and refused.
INSTANTIATE_TEST_SUITE_P(
    Bands, BandProperty,
    ::testing::Values(
        PropertyCase{"PlainValue", "Color", "\"255\"", 1, "255", false, "before"},
        PropertyCase{"ValueAndExpression", "Color", "\"0~tif(getrow()=1,255,0)\"", 1, "0", true,
                     "if(getrow()=1,255,0)"},
        PropertyCase{"OnlyExpression", "Color", "\"~tif(getrow()=1,255,0)\"", 1, "", true, "if(getrow()=1,255,0)"},
        PropertyCase{"BlankExpression", "Color", "\"7~t  \"", 1, "7", false, "  "},
        PropertyCase{"FullPath", "::Datawindow.Color", "\"255\"", 1, "16777215", false, "before"},
        PropertyCase{"SingleColonIsBandProperty", ":Color", "\"255\"", -1, "untouched", false, "before"},
        PropertyCase{"UnknownProperty", "nosuch", "\"255\"", -1, "untouched", false, "before"}),
    [](const auto &info) { return std::string(info.param.name); });

// Unlike of_check_property, which puts the band in front of a plain property name, of_describe
// sends the request as it stands, so callers have to give the full path.
TEST_F(BandTest, DescribePassesTheRequestUnchanged)
{
    auto b = band();
    b->of_init(QStringLiteral("header"), 1, 0, false, nullptr);
    EXPECT_EQ(b->of_describe(QStringLiteral("datawindow.header.height")), QStringLiteral("120"));
    EXPECT_EQ(b->of_describe(QStringLiteral("t_id.text")), ds->Describe(QStringLiteral("t_id.text")));
}

// The header has its own colour 255 and returns it. The detail's 536870912 is not returned as a
// colour; the DataWindow's own is used in its place.
TEST_F(BandTest, BackgroundColourFallsBackOnTheDataWindows)
{
    auto header = band();
    header->of_init(QStringLiteral("header"), 1, 0, false, nullptr);
    EXPECT_EQ(header->of_descr_bg_color(), 255);
    auto detail = band();
    detail->of_init(QStringLiteral("detail"), 3, 0, false, nullptr);
    EXPECT_EQ(detail->of_descr_bg_color(), 16777215); // transparent band: the DataWindow's colour
    EXPECT_FALSE(detail->ib_bg_color_expr);
}

// ------------------------------------------------------------------ order and copies

TEST_F(BandTest, SortPutsReportsLastInRegistrationOrder)
{
    auto b = band();
    auto a = control(n_dwr_field::dt_column), r1 = control(n_dwr_field::dt_report),
         t = control(n_dwr_field::dt_text), r2 = control(n_dwr_field::dt_report),
         c = control(n_dwr_field::dt_compute), beyond = control(n_dwr_field::dt_report);
    // The list is filled before of_init because that call does the sorting. The order within the
    // reports and within the other controls must survive: a, r1, t, r2, c becomes a, t, c, r1, r2.
    b->invo_fields = {a, r1, t, r2, c, beyond};
    b->ii_fields_count = 5; // the entry beyond the count is left alone
    b->of_init(QStringLiteral("detail"), 3, 0, false, nullptr);
    const std::vector<std::shared_ptr<n_dwr_field>> expected{a, t, c, r1, r2, beyond};
    EXPECT_EQ(b->invo_fields, expected);
    EXPECT_EQ(b->ii_fields_count, 5);

    // The two reports are listed in the reverse of the order above, so a sort by anything other
    // than their place in the list would show.
    auto onlyReports = band();
    onlyReports->invo_fields = {r2, r1};
    onlyReports->ii_fields_count = 2;
    onlyReports->of_init(QStringLiteral("detail"), 3, 0, false, nullptr);
    EXPECT_EQ(onlyReports->invo_fields, (std::vector<std::shared_ptr<n_dwr_field>>{r2, r1}));

    auto empty = band();
    empty->of_init(QStringLiteral("detail"), 3, 0, false, nullptr);
    EXPECT_TRUE(empty->invo_fields.empty());
}

// A copy takes over settings, position and requestor and points at the same grids and parameters,
// but begins without controls, rectangles or run state such as the group change row and the cancel
// flag. Its controls are registered anew.
TEST_F(BandTest, CopyTakesSettingsAndSharesObjects)
{
    parm.ib_keep_band_height = true;
    auto outer = band(0, 2);
    outer->id_x_coef = 1.5;
    outer->id_y_coef = 2.5;
    outer->ii_units = 1;
    outer->ib_nested = true;
    outer->il_grid_detail_width = 900;
    n_dwr_nested_service_parm nested;
    outer->invo_nested_parm = &nested;
    outer->of_init(QStringLiteral("header"), 1, 0, true, nullptr);
    outer->invo_fields = {control(n_dwr_field::dt_column)};
    outer->ii_fields_count = 1;
    outer->il_groupchangerow = 4;
    outer->ib_cancel = true;

    n_dwr_band inner;
    inner.of_copyfrom(*outer);
    EXPECT_EQ(inner.is_band_name, QStringLiteral("header"));
    EXPECT_EQ(inner.ii_band_type, 1);
    EXPECT_EQ(inner.bandId(), QStringLiteral("2"));
    EXPECT_TRUE(inner.ib_newpage);
    EXPECT_EQ(inner.bandHeight(), 120);
    EXPECT_EQ(inner.il_row_cnt, 1);
    EXPECT_EQ(inner.id_x_coef, 1.5);
    EXPECT_EQ(inner.id_y_coef, 2.5);
    EXPECT_EQ(inner.ii_units, 1);
    EXPECT_TRUE(inner.ib_nested);
    EXPECT_EQ(inner.invo_nested_parm, &nested);
    EXPECT_EQ(inner.il_grid_detail_width, 900);
    EXPECT_EQ(inner.il_base_x, 5);
    EXPECT_EQ(inner.ii_rows_per_detail, 2);
    EXPECT_EQ(inner.requestorType(), n_dwr_band::requestor_datastore);
    EXPECT_EQ(inner.dataStoreRequestor(), ds.get());
    EXPECT_EQ(inner.il_dw_row_count, 4);
    EXPECT_EQ(inner.invo_parm, &parm);
    EXPECT_EQ(inner.invo_vgrid, outer->invo_vgrid);
    EXPECT_EQ(inner.invo_hgrid, outer->invo_hgrid);
    // Not taken over.
    EXPECT_EQ(inner.ii_fields_count, 0);
    EXPECT_TRUE(inner.invo_fields.empty());
    EXPECT_TRUE(inner.rects().empty());
    // Back at the starting value of 1, not the source's 4: the copy has to find its group changes
    // itself.
    EXPECT_EQ(inner.il_groupchangerow, 1);
    EXPECT_FALSE(inner.ib_cancel);
    EXPECT_EQ(inner.il_ysplit_ind_from, 0);
    // Each band needs its own overlap storage, or the controls of one would be trimmed against
    // those of the other.
    EXPECT_NE(inner.overlappedStorage(), outer->overlappedStorage());

    // A split added through one band is found through the other.
    const int32_t ix = inner.invo_hgrid->of_add_split(60);
    // Both bands hold the same row grid, so the index returned through one is valid through the
    // other.
    EXPECT_EQ(outer->invo_hgrid->of_find_split(60), ix);
    // The source is unchanged.
    EXPECT_EQ(outer->ii_fields_count, 1);
    EXPECT_EQ(outer->invo_fields.size(), 1u);
    EXPECT_TRUE(outer->ib_cancel);
}

} // namespace
