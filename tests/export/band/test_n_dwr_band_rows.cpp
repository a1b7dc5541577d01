// A band's controls registered, its rows written and its passes decided, on
// DataStores made from small generated DataWindows.
#include "export/band/n_dwr_band.h"
#include "export/band/n_dwr_grid.h"
#include "export/field/n_dwr_nested_service_parm.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/field/n_dwr_field.h"
#include "export/util/n_cst_hash_long.h"
#include "export/writer/n_dwr_workbook.h"
#include "export/writer/n_dwr_worksheet.h"
#include "platform/datawindow/DataStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>

#include "tests/support/XlsReader.h"

namespace
{

// What reached the sheet: cells, page breaks and background fills.
struct WrittenCell {
    // Either the text or the number is meaningful, depending on isNumber; the other keeps its
    // default.
    QString text;
    double number = 0;
    bool isNumber = false;
    int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, format = 0;
};

// A sheet that keeps what the band hands it instead of passing it to a
// workbook; `refuse` makes it take no cell, as a library that failed does.
class WatchSheet : public n_dwr_worksheet
{
public:
    std::vector<WrittenCell> cells;
    std::vector<int32_t> breaks;
    std::vector<int32_t> fillFormats;
    // While this is set the two cell methods return 0, which the band takes as a failed write.
    bool refuse = false;

    // Returns the number of cells so far, so the first cell gives 1 and a success can't be
    // mistaken for the 0 of a refusal.
    int32_t addcelldouble(uint32_t, double value, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                          int32_t format, int32_t) override
    {
        if (refuse)
            return 0;
        cells.push_back({QString(), value, true, x1, x2, y1, y2, format});
        return int32_t(cells.size());
    }
    int32_t addcelltext(uint32_t, QStringView value, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                        int32_t format, int32_t) override
    {
        if (refuse)
            return 0;
        // The view is turned into a string of its own because the characters it points to need not
        // outlive the call.
        cells.push_back({value.toString(), 0, false, x1, x2, y1, y2, format});
        return int32_t(cells.size());
    }
    // Keeps the y position alone, in the order the breaks arrive, so a test can compare where and
    // how often pages were broken.
    int32_t addhbreak(uint32_t, int32_t y, int32_t) override
    {
        breaks.push_back(y);
        return 1;
    }
    // Keeps the format index and drops the rest: the tests ask whether a row was painted and
    // whether two rows were painted alike.
    void fillbandbackground(uint32_t, uint32_t, int32_t format, int32_t) override
    {
        fillFormats.push_back(format);
    }
};

// Five rows in two groups ("A" for rows 1 to 3, "B" for 4 and 5), with every
// band showing the row it was written for: page header, group header,
// detail, group trailer, summary and footer.
QString groupSyntax(const char *newpage = "no")
{
    // The id equals the row number in the data the tests insert, so the id a band writes tells
    // which row it was written for. The detail lists the id column before the other numeric
    // columns, which idWritten depends on. %1 is the group's newpage setting.
    return QStringLiteral(
               "release 12.5;\n"
               "datawindow(units=0 color=16777215 processing=0 )\n"
               "header(height=80 color=\"536870912\" )\n"
               "summary(height=80 color=\"536870912\" )\n"
               "footer(height=80 color=\"536870912\" )\n"
               "detail(height=80 color=\"536870912\" )\n"
               "table(column=(type=char(10) name=grp dbname=\"grp\" )\n"
               " column=(type=long name=id dbname=\"id\" )\n"
               " column=(type=decimal(2) name=amount dbname=\"amount\" )\n"
               " column=(type=date name=day dbname=\"day\" ) )\n"
               "group(level=1 header.height=80 trailer.height=80 by=(\"grp\" ) newpage=%1 )\n"
               "text(band=header text=\"编号\" x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=t_id )\n"
               "compute(band=header expression=\"id\" x=\"300\" y=\"10\" height=\"60\" width=\"200\" "
               "name=c_header )\n"
               "compute(band=header.1 expression=\"id\" x=\"10\" y=\"10\" height=\"60\" width=\"200\" "
               "name=c_group )\n"
               "column(band=detail id=2 x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=id )\n"
               "column(band=detail id=1 x=\"300\" y=\"10\" height=\"60\" width=\"200\" name=grp )\n"
               "column(band=detail id=3 x=\"600\" y=\"10\" height=\"60\" width=\"200\" format=\"0.00\" "
               "name=amount )\n"
               "column(band=detail id=4 x=\"900\" y=\"10\" height=\"60\" width=\"300\" format=\"yyyy-mm-dd\" "
               "name=day )\n"
               "compute(band=trailer.1 expression=\"id\" x=\"10\" y=\"10\" height=\"60\" width=\"200\" "
               "name=c_trailer )\n"
               "compute(band=summary expression=\"id\" x=\"10\" y=\"10\" height=\"60\" width=\"200\" "
               "name=c_summary )\n"
               "compute(band=footer expression=\"id\" x=\"10\" y=\"10\" height=\"60\" width=\"200\" "
               "name=c_footer )\n")
        .arg(QLatin1String(newpage));
}

struct BandSpec {
    // The DataWindow's name for the band, with the group level after the dot; it is also compared
    // with each control's band when controls are registered.
    const char *name;
    // The kinds used here are 1 page header, 2 group header, 3 detail, 4 group trailer, 5 summary
    // and 6 footer.
    int16_t type;
    int16_t level;
};
// In the order the export offers them each pass: the trailers of groups that
// end, the footer, the page header, the headers of groups that begin, the
// detail and the summary.
const BandSpec kBands[] = {{"trailer.1", 4, 1}, {"footer", 6, 0}, {"header", 1, 0},
                           {"header.1", 2, 1},  {"detail", 3, 0}, {"summary", 5, 0}};

// The id a band wrote: its first number (the detail's id column, or the
// single computed id of the other bands); -1 for none.
int idWritten(const std::vector<WrittenCell> &cells)
{
    // Text cells are passed over, so in the page header the label before the computed id doesn't
    // matter.
    for (const WrittenCell &c : cells)
        if (c.isNumber)
            return int(c.number);
    return -1;
}

// Sets bands up the way an export does but lets them write into a recording sheet. The options,
// the column grid and the sheet belong to the fixture and are shared by the bands of a test, so
// changing an option also reaches bands that already exist.
class BandRows : public ::testing::Test
{
protected:
    // Fills the rows so that a value can be traced back to its row: the amount is 1.5 times the
    // id, and the day of the month is the id, which therefore has to lie between 1 and 31.
    void make(const QString &syntax, const std::vector<std::pair<const char *, int>> &rows)
    {
        ds = std::make_unique<pb::DataStore>();
        QString error;
        ASSERT_EQ(ds->Create(syntax, &error), 1) << error.toStdString();
        for (const auto &[grp, id] : rows) {
            // Inserting at 0 appends the row and returns its number, which the SetItem calls need.
            const long r = ds->InsertRow(0);
            ds->SetItem(r, "grp", pb::Value(QString::fromLatin1(grp)));
            ds->SetItem(r, "id", pb::Value(id));
            ds->SetItem(r, "amount", pb::Value(id * 1.5));
            ds->SetItem(r, "day", pb::Value(QDate(2026, 3, id)));
        }
    }
    void SetUp() override { make(groupSyntax(), {{"A", 1}, {"A", 2}, {"A", 3}, {"B", 4}, {"B", 5}}); }
    // The extensions are shared by all bands and not tied to a test. Some tests plug in lambdas
    // that capture local variables by reference, and these would dangle in the next test if they
    // were not reset here.
    void TearDown() override { n_dwr_band::extensions() = n_dwr_band_extensions{}; }

    // A band set up as the export does: registered, initialised, and given
    // every control of its DataWindow band in the DataWindow's order.
    std::unique_ptr<n_dwr_band> band(const QString &name, int16_t type, int16_t level = 0,
                                     bool newpage = false, n_dwr_worksheet *sheet = nullptr,
                                     n_dwr_workbook *book = nullptr, int16_t rowsPerDetail = 1)
    {
        auto b = std::make_unique<n_dwr_band>();
        b->id_conv = 1.0;
        // Without a sheet argument the band writes to the recording sheet. Registration has to
        // come first, as of_init asks the registered DataStore for the band's height.
        EXPECT_EQ(
            b->of_register(ds.get(), book, sheet ? sheet : &watch, &parm, nullptr, rowsPerDetail, 0, 0, 0),
            1);
        // Initialised before any control is added, because of_add_field compares a control's top
        // with the band's height. The bands share one column grid so that their cells fall into
        // common columns.
        EXPECT_EQ(b->of_init(name, type, level, newpage, &vgrid), 1);
        // The DataWindow lists its objects separated by tabs. Comparing the band attribute picks
        // out this band's controls and keeps their order, which becomes the order of the cells in
        // the recorded rows.
        for (const QString &o : ds->Describe("DataWindow.Objects").split('\t')) {
            if (ds->Describe(o + ".band") == name) {
                EXPECT_EQ(b->of_add_field(o), 1) << o.toStdString();
            }
        }
        return b;
    }
    std::vector<std::unique_ptr<n_dwr_band>> allBands(bool newpage = false)
    {
        std::vector<std::unique_ptr<n_dwr_band>> out;
        // The new-page flag is given to bands with a group level only, that is to the group header
        // and the group trailer.
        for (const BandSpec &s : kBands)
            out.push_back(band(s.name, s.type, s.level, newpage && s.level > 0));
        return out;
    }
    // The export's new-page test: a new-page group header changes at this pass.
    static bool newPage(const std::vector<std::unique_ptr<n_dwr_band>> &bands, int32_t pass)
    {
        // True when a new-page group header has its next change at this pass. The first pass is
        // left out because the report begins there anyway. Ask before the bands run: the group
        // header moves its change row on while it handles the pass, and the answer would then be
        // lost.
        for (const auto &b : bands)
            if (b->ii_band_type == 2 && b->ib_newpage && b->il_groupchangerow == pass && pass > 1)
                return true;
        return false;
    }

    std::unique_ptr<pb::DataStore> ds;
    n_dwr_service_parm parm;
    n_dwr_grid vgrid;
    WatchSheet watch;
};

// ------------------------------------------------------------------ passes

struct PassCase {
    // Passes count from 1. The one after the last row is the closing pass, so five rows give six
    // passes.
    int32_t pass;
    // The row each band (in kBands' order: group trailer, footer, page
    // header, group header, detail, summary) was written for in that pass;
    // 0 for not written.
    int rows[6];
};

void PrintTo(const PassCase &c, std::ostream *os)
{
    *os << "pass " << c.pass;
}

// The group changes at row 4, so pass 4 first writes the trailer of the ended group with row 3 and
// then the new group's header and the detail with row 4. The bands remember the next change row
// between passes, so the passes must run in ascending order on the same bands.
TEST_F(BandRows, FiveRowsWithAGroupChangeAtRowFour)
{
    const PassCase cases[] = {
        {1, {0, 0, 1, 1, 1, 0}},
        {2, {0, 0, 0, 0, 2, 0}},
        {3, {0, 0, 0, 0, 3, 0}},
        {4, {3, 0, 0, 4, 4, 0}},
        {5, {0, 0, 0, 0, 5, 0}},
        // The closing pass: the trailer, the footer and the summary show the last row.
        {6, {5, 5, 0, 0, 0, 5}},
    };
    // Controls that a row past the last would hide are written too with this
    // option: the closing pass must still write no group header.
    parm.ib_export_invisible = true;
    auto bands = allBands();
    for (const PassCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        for (size_t i = 0; i < bands.size(); ++i) {
            SCOPED_TRACE(kBands[i].name);
            // Emptied before each band so that the cells found afterwards belong to this band
            // alone.
            watch.cells.clear();
            // Each pass gets its own y of 1000 times its number. With the controls at y 10 in
            // their band, the first cell of pass 4 has to start at 4010, which proves that the
            // given position was used.
            const int16_t written = bands[i]->of_check_process_row(c.pass, 1000 * c.pass, false, nullptr);
            if (c.rows[i] == 0) {
                EXPECT_EQ(written, 0);
                EXPECT_TRUE(watch.cells.empty());
                continue;
            }
            EXPECT_GT(written, 0);
            EXPECT_EQ(idWritten(watch.cells), c.rows[i]);
            ASSERT_FALSE(watch.cells.empty());
            EXPECT_EQ(watch.cells.front().y1, 1000 * c.pass + 10);
        }
    }
    // After the last group both group bands point at the closing pass.
    EXPECT_EQ(bands[0]->il_groupchangerow, 6);
    // There is no further change after row 4, so the change row becomes the row count plus one: 5
    // + 1 = 6, which is the closing pass.
    EXPECT_EQ(bands[3]->il_groupchangerow, 6);
    EXPECT_TRUE(watch.breaks.empty());
}

TEST_F(BandRows, EmptyDataStoreHasOnlyTheClosingPass)
{
    // Without rows, pass 1 is the closing pass as well, since 0 + 1 = 1.
    make(groupSyntax(), {});
    auto bands = allBands();
    std::map<std::string, int16_t> written;
    for (size_t i = 0; i < bands.size(); ++i)
        written[kBands[i].name] = bands[i]->of_check_process_row(1, 0, false, nullptr);
    // The page header is offered row 1, which does not exist: its controls
    // do not show there.
    EXPECT_EQ(written["header"], 0);
    EXPECT_EQ(written["header.1"], 0);
    EXPECT_EQ(written["detail"], 0);
    EXPECT_EQ(written["trailer.1"], 0);
    // Summary and footer are written for row 0.
    EXPECT_EQ(written["summary"], 1);
    EXPECT_EQ(written["footer"], 1);
    // One cell each from the summary and the footer, which confirms that the other bands left
    // nothing behind.
    EXPECT_EQ(watch.cells.size(), 2u);
}

TEST_F(BandRows, NewPageGroupsRepeatHeadersAndBreakPages)
{
    // Ids 1 to 4 in the groups A, B and C, with changes at rows 3 and 4, so one group has two rows
    // and two groups have one.
    make(groupSyntax("yes"), {{"A", 1}, {"A", 2}, {"B", 3}, {"C", 4}});
    parm.ib_group_pagebreak = true;
    parm.ib_export_invisible = true;
    auto bands = allBands(true);
    // Which band wrote which row in each pass; -1 for nothing.
    std::vector<std::vector<int>> seen;
    std::vector<bool> pages;
    for (int32_t pass = 1; pass <= 5; ++pass) {
        // Worked out once before the bands run and passed to all of them, so that the footer and
        // the page header decide on the same answer as the group bands.
        const bool np = newPage(bands, pass);
        pages.push_back(np);
        std::vector<int> row;
        for (auto &b : bands) {
            watch.cells.clear();
            // Returns the number of controls written, so a result above 0 means that the recorded
            // cells hold an id to read.
            const int16_t n = b->of_check_process_row(pass, 100 * pass, np, nullptr);
            row.push_back(n > 0 ? idWritten(watch.cells) : -1);
        }
        seen.push_back(row);
    }
    // The closing pass is a new-page pass too: the last group's change row
    // is the closing pass.
    EXPECT_EQ(pages, (std::vector<bool>{false, false, true, true, true}));
    // Passes 3 and 4 start new pages: the footer and the page header come
    // again. On the closing pass neither header has a row to show.
    const std::vector<std::vector<int>> expected = {{-1, -1, 1, 1, 1, -1},
                                                    {-1, -1, -1, -1, 2, -1},
                                                    {2, 2, 3, 3, 3, -1},
                                                    {3, 3, 4, 4, 4, -1},
                                                    {4, 4, -1, -1, -1, 4}};
    // In pass 3 the trailer and the footer still show row 2, the last row of the page that ends,
    // while the page header, group header and detail already show row 3.
    EXPECT_EQ(seen, expected);
    // A break where each new-page trailer's output began, the closing pass's included.
    EXPECT_EQ(watch.breaks, (std::vector<int32_t>{300, 400, 500}));
}

TEST_F(BandRows, ClosingPassOnANewPageWritesNoPageHeader)
{
    parm.ib_export_invisible = true;
    auto header = band("header", 1);
    auto footer = band("footer", 6);
    // A new-page closing pass: the page header has no row to show.
    EXPECT_EQ(header->of_check_process_row(6, 0, true, nullptr), 0);
    EXPECT_TRUE(watch.cells.empty());
    // The footer is written on the closing pass for the last data row, which is why its computed
    // id is 5 and not 6.
    EXPECT_GT(footer->of_check_process_row(6, 0, true, nullptr), 0);
    ASSERT_EQ(watch.cells.size(), 1u);
    EXPECT_EQ(watch.cells[0].number, 5);
    // Within the data a new page repeats the page header.
    watch.cells.clear();
    // Two controls, the label and the computed id. Pass 3 is no group change, so it is the
    // new-page argument alone that brings the header back.
    EXPECT_EQ(header->of_check_process_row(3, 0, true, nullptr), 2);
    // The band reads the option through its pointer at each call, so the change takes effect
    // without setting the band up again.
    parm.ib_group_pageheader = false;
    EXPECT_EQ(header->of_check_process_row(3, 0, true, nullptr), 0);
}

TEST_F(BandRows, DisabledBandsKeepOnlyTheGroupHeadersBookkeeping)
{
    // A height of 0 disables both group bands. The replaced text has to match the group line in
    // groupSyntax, or the bands stay enabled and the two ASSERTs below stop the test.
    make(QString(groupSyntax())
             .replace("header.height=80 trailer.height=80", "header.height=0 trailer.height=0"),
         {{"A", 1}, {"A", 2}, {"B", 3}});
    auto header = band("header.1", 2, 1);
    auto trailer = band("trailer.1", 4, 1);
    ASSERT_FALSE(header->ib_enabled);
    ASSERT_FALSE(trailer->ib_enabled);
    std::vector<int32_t> headerChanges, trailerChanges;
    for (int32_t pass = 1; pass <= 4; ++pass) {
        EXPECT_EQ(header->of_check_process_row(pass, 0, false, nullptr), 0);
        EXPECT_EQ(trailer->of_check_process_row(pass, 0, false, nullptr), 0);
        headerChanges.push_back(header->il_groupchangerow);
        trailerChanges.push_back(trailer->il_groupchangerow);
    }
    // A disabled group header still looks up the next change: row 3 after pass 1, and 4, the row
    // count plus one, after pass 3. The new-page test reads that value, so returning early for a
    // disabled header would lose page changes. A disabled trailer keeps its starting value of 1.
    EXPECT_EQ(headerChanges, (std::vector<int32_t>{3, 3, 4, 4}));
    EXPECT_EQ(trailerChanges, (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_TRUE(watch.cells.empty());
}

// ------------------------------------------------------------------ one row

TEST_F(BandRows, ValuesBecomeCellsOfTheirKind)
{
    // The cells come in the order of the controls: id, group, amount, day. The fourth is counted
    // although the amount is null, because a null value still takes up its cell.
    auto detail = band("detail", 3);
    ds->SetItem(2, "amount", pb::Value());
    EXPECT_EQ(detail->of_process_row(2, 500, nullptr), 4);
    ASSERT_EQ(watch.cells.size(), 4u);
    EXPECT_TRUE(watch.cells[0].isNumber);
    EXPECT_EQ(watch.cells[0].number, 2);
    // The x edges are the control's own, 10 and 10 + 200. The y edges add the row's position: 500
    // + 10 = 510 and 510 + 60 = 570.
    EXPECT_EQ(watch.cells[0].x1, 10);
    EXPECT_EQ(watch.cells[0].x2, 210);
    EXPECT_EQ(watch.cells[0].y1, 510);
    EXPECT_EQ(watch.cells[0].y2, 570);
    EXPECT_FALSE(watch.cells[1].isNumber);
    EXPECT_EQ(watch.cells[1].text, "A");
    // A null amount: an empty cell in the amount's format.
    EXPECT_FALSE(watch.cells[2].isNumber);
    EXPECT_TRUE(watch.cells[2].text.isEmpty());
    // A date: its day number.
    EXPECT_TRUE(watch.cells[3].isNumber);
    // Dates reach the sheet as serial numbers, so the test compares with the sheet's own
    // conversion of 2 March, the day that make gave to row 2.
    EXPECT_EQ(watch.cells[3].number, n_dwr_worksheet::serialOf(QDate(2026, 3, 2)));
}

TEST_F(BandRows, HiddenControlsAreLeftOutUnlessInvisibleOnesAreExported)
{
    // Before the tab stands the fixed value and after it the expression, which decides for each
    // row: id 1 is not above 2 and hides the amount, id 3 shows it.
    make(QString(groupSyntax())
             .replace("format=\"0.00\" name=amount",
                      "format=\"0.00\" name=amount visible=\"1\tif(id > 2, 1, 0)\""),
         {{"A", 1}, {"A", 2}, {"A", 3}});
    auto detail = band("detail", 3);
    EXPECT_EQ(detail->of_process_row(1, 0, nullptr), 3);
    EXPECT_EQ(detail->of_process_row(3, 0, nullptr), 4);
    parm.ib_export_invisible = true;
    EXPECT_EQ(detail->of_process_row(1, 0, nullptr), 4);
}

// A nested report without rows leaves no trace, even when invisible controls are exported. The
// same summary outside a nested report is written for row 0, so the nested flag makes the
// difference and not the empty data.
TEST_F(BandRows, EmptyNestedReportWritesNothing)
{
    make(groupSyntax(), {});
    auto summary = band("summary", 5);
    summary->ib_nested = true;
    EXPECT_EQ(summary->of_process_row(0, 0, nullptr), 0);
    parm.ib_export_invisible = true;
    EXPECT_EQ(summary->of_process_row(0, 0, nullptr), 0);
    summary->ib_nested = false;
    EXPECT_EQ(summary->of_process_row(0, 0, nullptr), 1);
    EXPECT_EQ(watch.cells.size(), 1u);
}

// The cancel flag is looked at after a control has been written, so a row that starts with the
// flag set still writes its first cell and returns 1.
TEST_F(BandRows, CancelEndsTheRowAfterTheCurrentControl)
{
    auto detail = band("detail", 3);
    detail->of_cancel();
    detail->ib_yield_enable = true;
    EXPECT_EQ(detail->of_process_row(1, 0, nullptr), 1);
    EXPECT_EQ(watch.cells.size(), 1u);
}

TEST_F(BandRows, ARefusedCellIsReportedAndEndsTheRow)
{
    auto detail = band("detail", 3);
    // From here the sheet answers 0 for every cell. The band has to turn that into -1, which a
    // caller can tell from the 0 of a pass with nothing to write.
    watch.refuse = true;
    EXPECT_EQ(detail->of_check_process_row(1, 0, false, nullptr), -1);
    EXPECT_TRUE(detail->of_write_failed());
    watch.refuse = false;
    // The failure flag doesn't stop later rows: all four cells are written once the sheet accepts
    // them again. The caller has to check of_write_failed itself.
    EXPECT_EQ(detail->of_process_row(2, 0, nullptr), 4);
    // The failure stays known to the export.
    EXPECT_TRUE(detail->of_write_failed());

    // The flag belongs to the one band, so a caller has to ask every band it used.
    auto header = band("header", 1);
    EXPECT_FALSE(header->of_write_failed());
}

// ------------------------------------------------------------------ background

TEST_F(BandRows, BackgroundIsFilledWithTheBandsColourOnlyWhenAsked)
{
    QTemporaryDir dir;
    // Background formats are registered in a workbook, so a real one is needed even though cells
    // and fills still go to the recording sheet.
    n_dwr_workbook book;
    // The workbook reports success with 0, while the band's own methods use 1.
    ASSERT_EQ(book.of_create("97", dir.filePath("bg.xls"), true), 0);

    auto plain = band("detail", 3, 0, false, nullptr, &book);
    EXPECT_FALSE(plain->hasBackground());
    EXPECT_EQ(plain->backgroundStorage(), 0u);
    plain->of_process_row(1, 0, nullptr);
    EXPECT_TRUE(watch.fillFormats.empty());

    // Background support is set up together with the band, so the option has to be on before the
    // band is created.
    parm.ib_background_color = true;
    auto painted = band("detail", 3, 0, false, nullptr, &book);
    ASSERT_TRUE(painted->hasBackground());
    EXPECT_NE(painted->backgroundStorage(), 0u);
    EXPECT_FALSE(painted->customFormat());
    const int32_t fixed = painted->backgroundFormatIndex();
    painted->of_process_row(1, 0, nullptr);
    painted->of_process_row(2, 0, nullptr);
    // A fixed colour is registered once, and both rows are painted with that same format index.
    EXPECT_EQ(watch.fillFormats, (std::vector<int32_t>{fixed, fixed}));
    EXPECT_EQ(painted->of_getformat(3), fixed);

    // A nested report's bands never paint.
    auto nested = std::make_unique<n_dwr_band>();
    // Set before registration and initialisation, which decide whether a band gets a background.
    // Otherwise this band has the same workbook and options as the painted one.
    nested->ib_nested = true;
    ASSERT_EQ(nested->of_register(ds.get(), &book, &watch, &parm, nullptr, 1, 0, 0, 0), 1);
    nested->of_init("detail", 3, 0, false, &vgrid);
    EXPECT_FALSE(nested->hasBackground());
}

TEST_F(BandRows, BackgroundColourByExpressionIsRegisteredPerRow)
{
    // A colour with an expression behind the tab. Row 1 evaluates to 65280 and row 2 to 255, so
    // the rows can't share one format.
    make(QString(groupSyntax())
             .replace("detail(height=80 color=\"536870912\" )",
                      "detail(height=80 color=\"255\tif(id > 1, 255, 65280)\" )"),
         {{"A", 1}, {"A", 2}});
    QTemporaryDir dir;
    n_dwr_workbook book;
    ASSERT_EQ(book.of_create("97", dir.filePath("bg.xls"), true), 0);
    parm.ib_background_color = true;
    auto detail = band("detail", 3, 0, false, nullptr, &book);
    ASSERT_TRUE(detail->customFormat());
    EXPECT_EQ(detail->is_bg_color_expr, "if(id > 1, 255, 65280)");
    detail->of_process_row(1, 0, nullptr);
    detail->of_process_row(2, 0, nullptr);
    ASSERT_EQ(watch.fillFormats.size(), 2u);
    // Two colours: two formats.
    EXPECT_NE(watch.fillFormats[0], watch.fillFormats[1]);
    // The DataStore has two rows, so row 3 has no colour to evaluate and the answer is -1.
    EXPECT_EQ(detail->of_eval_bg_color(3), -1);
}

TEST_F(BandRows, BackgroundAreaIsTheBandsTopLineAcrossItsExtent)
{
    auto b = std::make_unique<n_dwr_band>();
    // Base y 40 and sub-band offset 25 add up to the expected y of 65. The area has equal top and
    // bottom, so its height is not that of the band.
    ASSERT_EQ(b->of_register(ds.get(), nullptr, &watch, &parm, nullptr, 1, 0, 40, 25), 1);
    b->of_set_bg_x(5, 1205);
    st_rect r;
    b->of_getbgrect(r, 3);
    EXPECT_EQ(r.x1, 5);
    EXPECT_EQ(r.x2, 1205);
    EXPECT_EQ(r.y1, 65);
    EXPECT_EQ(r.y2, 65);
}

// ------------------------------------------------------------------ registering controls

struct AddCase {
    // Doubles as the suffix of the generated test name, so it is limited to letters, digits and
    // underscores.
    const char *name;
    const char *object; // the control line added to the detail band
    // The result and the registration are checked apart: 1 without registration means that the
    // control was left out on purpose, -1 that it could not be taken.
    int16_t result;
    bool registered;
    bool made = false; // an object was made though not registered
};

void PrintTo(const AddCase &c, std::ostream *os)
{
    *os << c.name;
}

class BandAdd : public BandRows, public ::testing::WithParamInterface<AddCase>
{
};

// Appends one control line to the syntax and offers it to a fresh detail band. The band is set up
// by hand because the fixture's helper would register every control of the detail and spoil the
// count.
TEST_P(BandAdd, ResultAndRegistration)
{
    const AddCase &c = GetParam();
    make(groupSyntax() + QString::fromUtf8(c.object) + "\n", {{"A", 1}});
    auto detail = std::make_unique<n_dwr_band>();
    detail->id_conv = 1.0;
    ASSERT_EQ(detail->of_register(ds.get(), nullptr, &watch, &parm, nullptr, 1, 0, 0, 0), 1);
    detail->of_init("detail", 3, 0, false, &vgrid);
    std::shared_ptr<n_dwr_field> field;
    EXPECT_EQ(detail->of_add_field("probe", 0, field), c.result) << ds->Describe("probe.width").toStdString();
    // An ASSERT, because the list's first entry is read right after it.
    ASSERT_EQ(detail->ii_fields_count, c.registered ? 1 : 0);
    if (c.registered)
        EXPECT_EQ(detail->invo_fields.at(0), field);
    else
        EXPECT_EQ(field != nullptr, c.made);
}

const char *const kProbe = "x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=probe";

// A control with a fixed visible of 0 is left out, but one with an expression behind the 0 is
// registered, as some row may show it. The skip marker is found anywhere in the tag and in small
// letters only. Where the top lies too low, at 96 against 80 + 15 = 95, the control object has
// already been made, since its top is needed for the comparison; the caller then holds an object
// that the band did not register.
INSTANTIATE_TEST_SUITE_P(
    Band, BandAdd,
    ::testing::Values(
        AddCase{"text",
                "text(band=detail text=\"t\" x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=probe )", 1,
                true},
        AddCase{"hidden",
                "text(band=detail text=\"t\" x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=probe "
                "visible=\"0\" )",
                1, false},
        AddCase{"visible_by_expression",
                "text(band=detail text=\"t\" x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=probe "
                "visible=\"0\tif(id > 0, 1, 0)\" )",
                1, true},
        AddCase{"zero_width",
                "text(band=detail text=\"t\" x=\"10\" y=\"10\" height=\"60\" width=\"0\" name=probe )", 1,
                false},
        AddCase{"skip_marker_inside_the_tag",
                "text(band=detail text=\"t\" x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=probe "
                "tag=\"a ri2roz=skip b\" )",
                1, false},
        AddCase{"skip_marker_in_capitals",
                "text(band=detail text=\"t\" x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=probe "
                "tag=\"RI2ROZ=SKIP\" )",
                1, true},
        AddCase{"bitmap",
                "bitmap(band=detail filename=\"x.bmp\" x=\"10\" y=\"10\" height=\"60\" width=\"200\" "
                "name=probe )",
                -1, false},
        AddCase{"ellipse", "ellipse(band=detail x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=probe )",
                -1, false},
        // Rectangles stay out under the default options.
        AddCase{"rectangle",
                "rectangle(band=detail x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=probe )", -1,
                false},
        AddCase{"unknown_name", "", -1, false},
        // Band of height 80, tolerance 15: a top at 95 is inside, 96 is below.
        AddCase{"top_within_tolerance",
                "text(band=detail text=\"t\" x=\"10\" y=\"95\" height=\"60\" width=\"200\" name=probe )", 1,
                true},
        AddCase{"top_below_the_band",
                "text(band=detail text=\"t\" x=\"10\" y=\"96\" height=\"60\" width=\"200\" name=probe )", -1,
                false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Lines and rectangles need two things: their option in the parameters and an export function
// plugged into the extensions. With either missing the result is -1 and no object is made.
TEST_F(BandRows, LinesAndRectanglesNeedTheirOptionAndTheirExport)
{
    make(groupSyntax() + "line(band=detail x1=\"10\" y1=\"10\" x2=\"300\" y2=\"10\" name=l1 )\n"
                         "rectangle(band=detail x=\"10\" y=\"10\" height=\"60\" width=\"200\" name=r1 )\n",
         {{"A", 1}});
    auto b = std::make_unique<n_dwr_band>();
    ASSERT_EQ(b->of_register(ds.get(), nullptr, &watch, &parm, nullptr, 1, 0, 0, 0), 1);
    b->of_init("detail", 3, 0, false, &vgrid);
    int made = 0;
    // Stands in for the rectangle export. It counts its calls, so the test can tell a refusal
    // before the call from one after it, and it hands back an object through the reference as the
    // real one is expected to.
    n_dwr_band::extensions().add_rect = [&made](n_dwr_band &, const QString &,
                                                std::shared_ptr<n_dwr_field> &f) {
        ++made;
        f = std::make_shared<n_dwr_field>();
        return int16_t(1);
    };
    std::shared_ptr<n_dwr_field> line, rect;
    // Options off (the default): nothing is made.
    EXPECT_EQ(b->of_add_line("l1", line), -1);
    EXPECT_EQ(b->of_add_rect("r1", rect), -1);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(rect, nullptr);
    // Options on: a rectangle goes to the rectangles' export and into the
    // band's list; lines have no export plugged in here.
    parm.ib_lines = true;
    parm.ib_rectangles = true;
    EXPECT_EQ(b->of_add_line("l1", line), -1);
    EXPECT_EQ(b->of_add_rect("r1", rect), 1);
    EXPECT_EQ(made, 1);
    // Rectangles go into a list of their own, separate from the band's fields.
    ASSERT_EQ(b->rects().size(), 1u);
    EXPECT_EQ(b->rects()[0], rect);
}

// A disabled band answers 1 without making an object, so a caller that registers all controls in a
// loop doesn't mistake a hidden band for an error.
TEST_F(BandRows, DisabledBandTakesNothing)
{
    auto b = std::make_unique<n_dwr_band>();
    ASSERT_EQ(b->of_register(ds.get(), nullptr, &watch, &parm, nullptr, 1, 0, 0, 0), 1);
    b->ib_enabled = false;
    std::shared_ptr<n_dwr_field> field;
    EXPECT_EQ(b->of_add_field("id", 0, field), 1);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(b->ii_fields_count, 0);
}

TEST_F(BandRows, GridHeaderBeyondTheDetailWidth)
{
    // The detail is 1000 wide. A header control ending at 1200 passes with the option for always
    // exporting grid headers and gets -1 without it; one ending exactly at 1000 is within the
    // width either way.
    const struct {
        int right;
        bool always;
        int16_t result;
    } cases[] = {{1200, true, 1}, {1200, false, -1}, {1000, false, 1}, {1000, true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.right);
        SCOPED_TRACE(c.always);
        // The check applies to grids, so the processing style is changed to 1. The x of the probe
        // is its right edge less its width of 200.
        make(QString(groupSyntax()).replace("processing=0", "processing=1") +
                 QStringLiteral("text(band=header text=\"h\" x=\"%1\" y=\"10\" height=\"60\" width=\"200\" "
                                "name=probe )\n")
                     .arg(c.right - 200),
             {{"A", 1}});
        parm.ib_always_export_grid_header = c.always;
        auto b = std::make_unique<n_dwr_band>();
        // Set by hand because no detail band has been laid out that could supply the width.
        b->il_grid_detail_width = 1000;
        ASSERT_EQ(b->of_register(ds.get(), nullptr, &watch, &parm, nullptr, 1, 0, 0, 0), 1);
        b->of_init("header", 1, 0, false, &vgrid);
        ASSERT_TRUE(b->isGrid());
        EXPECT_EQ(b->of_add_field("probe"), c.result);
    }
}

// The control registered first keeps its place and the later one gives way. The first covers 1300
// to 1400 and the second 1390 to 1500; trimming moves the second's left edge to 1400 and leaves
// its right edge at 1500. Registration order therefore affects the result.
TEST_F(BandRows, OverlappingControlsAreTrimmedAsTheyAreRegistered)
{
    make(groupSyntax() +
             "text(band=detail text=\"a\" x=\"1300\" y=\"10\" height=\"50\" width=\"100\" name=first )\n"
             "text(band=detail text=\"b\" x=\"1390\" y=\"10\" height=\"50\" width=\"110\" name=second )\n",
         {{"A", 1}});
    for (bool trim : {true, false}) {
        SCOPED_TRACE(trim);
        parm.ib_trim_overlapped = trim;
        auto b = std::make_unique<n_dwr_band>();
        ASSERT_EQ(b->of_register(ds.get(), nullptr, &watch, &parm, nullptr, 1, 0, 0, 0), 1);
        b->of_init("detail", 3, 0, false, &vgrid);
        std::shared_ptr<n_dwr_field> first, second;
        ASSERT_EQ(b->of_add_field("first", 0, first), 1);
        ASSERT_EQ(b->of_add_field("second", 0, second), 1);
        EXPECT_EQ(first->of_get_x1(), 1300);
        EXPECT_EQ(second->of_get_x1(), trim ? 1400 : 1390);
        EXPECT_EQ(second->of_get_x2(), 1500);
    }
}

TEST_F(BandRows, AutosizedReportsSplitTheBandPiece)
{
    // The report's own export is not at issue here: its preparation is
    // plugged in as succeeding and noted.
    std::vector<std::unique_ptr<n_dwr_nested_service_parm>> records;
    // Takes over the record that the band hands in and keeps it, so its contents can be checked
    // after of_add_field has returned.
    n_dwr_band::extensions().create_nested_service =
        [&records](n_dwr_field &, std::unique_ptr<n_dwr_nested_service_parm> rec, n_dwr_service_parm *) {
            records.push_back(std::move(rec));
            return int16_t(1);
        };
    make(groupSyntax() +
             "report(band=detail dataobject=\"d_none\" x=\"100\" y=\"10\" height=\"60\" width=\"400\" "
             "height.autosize=yes name=r1 )\n"
             "report(band=detail dataobject=\"d_none\" x=\"600\" y=\"10\" height=\"60\" width=\"300\" "
             "height.autosize=yes name=r2 )\n"
             "text(band=detail text=\"a\" x=\"300\" y=\"70\" height=\"10\" width=\"100\" name=inside )\n"
             "text(band=detail text=\"b\" x=\"500\" y=\"70\" height=\"10\" width=\"20\" name=touching_right "
             ")\n"
             "text(band=detail text=\"c\" x=\"0\" y=\"70\" height=\"10\" width=\"100\" name=touching_left )\n"
             "text(band=detail text=\"d\" x=\"520\" y=\"70\" height=\"10\" width=\"60\" name=between )\n",
         {{"A", 1}});
    // Trimming is switched off so that the controls keep their designed edges and the results
    // depend on the reports' span alone.
    parm.ib_trim_overlapped = false;
    auto b = std::make_unique<n_dwr_band>();
    ASSERT_EQ(b->of_register(ds.get(), nullptr, &watch, &parm, nullptr, 1, 0, 0, 0), 1);
    b->of_init("detail", 3, 0, false, &vgrid);

    // The first autosized report sets the span to its own edges, 100 and 100 + 400 = 500. Controls
    // are tested against this span, so the report has to be added before them.
    ASSERT_EQ(b->of_add_field("r1"), 1);
    EXPECT_TRUE(b->hasReports());
    EXPECT_TRUE(b->ib_has_autosize_height_objects);
    EXPECT_EQ(b->il_x1, 100);
    EXPECT_EQ(b->il_x2, 500);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->inv_sheet, &watch);
    EXPECT_EQ(records[0]->is_parent_band_id, n_dwr_band::band_detail);
    EXPECT_EQ(records[0]->ipo_progress, nullptr);
    EXPECT_EQ(b->invo_fields[0]->is_nested_instance_id, "0");

    std::shared_ptr<n_dwr_field> inside;
    // The control covers 300 to 400 within the span of 100 to 500, and starts at y 70, where the
    // report ends. As the report may grow, the control can't stay in this piece of the band; -3
    // asks the caller to put it into the next one.
    EXPECT_EQ(b->of_add_field("inside", 0, inside), -3);
    ASSERT_NE(inside, nullptr);
    // This control begins at 500, exactly where the span ends, and the next one ends at 100, where
    // it begins. Shared edges don't count as overlapping, so both are taken.
    EXPECT_EQ(b->of_add_field("touching_right"), 1);
    EXPECT_EQ(b->of_add_field("touching_left"), 1);
    EXPECT_EQ(b->of_add_field("between"), 1);

    // A second report widens the span over the gap.
    std::shared_ptr<n_dwr_field> r2;
    // The second report covers 600 to 900, so the span becomes 100 to 900. The control at 520 to
    // 580, which was accepted a moment ago, now falls into it even though no report stands at that
    // place.
    ASSERT_EQ(b->of_add_field("r2", 7, r2), 1);
    EXPECT_EQ(r2->is_nested_instance_id, "7");
    EXPECT_EQ(b->il_x2, 900);
    std::shared_ptr<n_dwr_field> between;
    EXPECT_EQ(b->of_add_field("between", 0, between), -3);

    // The object refused with -3 goes into the next piece as it is.
    auto next = std::make_unique<n_dwr_band>();
    // The next piece starts 70 lower within the band, at the top of the control that was put off.
    ASSERT_EQ(next->of_register(ds.get(), nullptr, &watch, &parm, nullptr, 1, 0, 0, 70), 1);
    next->of_init("detail", 3, 0, false, &vgrid);
    const n_dwr_field *same = inside.get();
    // A field that is passed in already made is registered as it is. Making a second object here
    // would lose what the first attempt had set up.
    EXPECT_EQ(next->of_add_field("inside", 0, inside), 1);
    EXPECT_EQ(inside.get(), same);
    EXPECT_EQ(next->invo_fields.at(0).get(), same);

    // Without the nested export the report is not taken.
    n_dwr_band::extensions().create_nested_service = nullptr;
    auto plain = std::make_unique<n_dwr_band>();
    ASSERT_EQ(plain->of_register(ds.get(), nullptr, &watch, &parm, nullptr, 1, 0, 0, 0), 1);
    plain->of_init("detail", 3, 0, false, &vgrid);
    // A report without its export can't be written, so the band refuses it with -1 and doesn't
    // register an empty control.
    EXPECT_EQ(plain->of_add_field("r1"), -1);
    // With nested reports switched off the refusal comes earlier, before an object is made.
    parm.ib_nested = false;
    std::shared_ptr<n_dwr_field> none;
    EXPECT_EQ(plain->of_add_field("r1", 0, none), -1);
    EXPECT_EQ(none, nullptr);
}

TEST_F(BandRows, ReportsAreWrittenFirstAndCancelledWithTheBand)
{
    std::vector<std::unique_ptr<n_dwr_nested_service_parm>> records;
    std::vector<std::pair<QString, int32_t>> exported;
    std::vector<QString> cancelled;
    n_dwr_band_extensions &ext = n_dwr_band::extensions();
    ext.create_nested_service = [&](n_dwr_field &, std::unique_ptr<n_dwr_nested_service_parm> rec,
                                    n_dwr_service_parm *) {
        records.push_back(std::move(rec));
        return int16_t(1);
    };
    // Runs in the middle of a row, which is the moment to see that no cell has been written. The
    // reports go first so that the band's cells are not in the sheet yet when a report adds its
    // own.
    ext.process_nested = [&](n_dwr_field &f, int32_t row, int32_t writerRow, n_dwr_grid *, n_dwr_progress *) {
        // The band's cells of the row are not written yet.
        EXPECT_TRUE(watch.cells.empty());
        // Packs both arguments into one number: row 2 at writer row 300 gives 2 * 1000 + 300 =
        // 2300.
        exported.emplace_back(f.is_dwo_name, row * 1000 + writerRow);
        return int32_t(0);
    };
    ext.cancel_nested = [&](n_dwr_field &f) { cancelled.push_back(f.is_dwo_name); };
    make(groupSyntax() +
             "report(band=detail dataobject=\"d_none\" x=\"1300\" y=\"10\" height=\"60\" width=\"400\" "
             "name=r1 )\n",
         {{"A", 1}, {"A", 2}});
    auto detail = band("detail", 3);
    // The four columns of the detail and the report.
    ASSERT_EQ(detail->ii_fields_count, 5);
    // Four cells and the report, counted once.
    EXPECT_EQ(detail->of_process_row(2, 300, nullptr), 5);
    EXPECT_EQ(exported, (std::vector<std::pair<QString, int32_t>>{{"r1", 2300}}));
    EXPECT_EQ(watch.cells.size(), 4u);

    // Cancelling has to reach a nested report as well, or its export would run on after the band
    // has stopped.
    detail->of_cancel();
    EXPECT_TRUE(detail->ib_cancel);
    EXPECT_EQ(cancelled, (std::vector<QString>{"r1"}));
}

// ------------------------------------------------------------------ rows in detail

TEST_F(BandRows, RowsInDetailMapComesFromTheColumnLines)
{
    // The row numbers are written into the control lines of the syntax, one with a 2 and one with
    // an explicit 1, while the id has none.
    make(QString(groupSyntax())
             .replace("format=\"0.00\" name=amount", "format=\"0.00\" name=amount row_in_detail=2")
             .replace("name=grp )", "name=grp row_in_detail=1 )"),
         {{"A", 1}, {"A", 2}, {"A", 3}});
    auto detail = band("detail", 3, 0, false, nullptr, nullptr, 2);
    ASSERT_NE(detail->rowInDetail(), nullptr);
    EXPECT_EQ(detail->rowInDetail()->of_get_value("amount"), 2);
    EXPECT_EQ(detail->rowInDetail()->of_get_value("grp"), 1);
    // A control without the attribute is missing from the map and is not stored as 1; the default
    // is applied when the control is registered.
    EXPECT_FALSE(detail->rowInDetail()->of_get_value("id").has_value());

    // Collects the rows from the registered controls to show that the values in the map really
    // reached them.
    std::map<QString, int16_t> rowOf;
    for (int i = 0; i < detail->ii_fields_count; ++i)
        rowOf[detail->invo_fields[size_t(i)]->is_dwo_name] = detail->invo_fields[size_t(i)]->ii_row_in_detail;
    EXPECT_EQ(rowOf["amount"], 2);
    EXPECT_EQ(rowOf["grp"], 1);
    EXPECT_EQ(rowOf["id"], 1);

    // Band row 1 shows data row 1 beside data row 2's amount.
    detail->of_process_row(1, 0, nullptr);
    ASSERT_EQ(watch.cells.size(), 4u);
    EXPECT_EQ(watch.cells[0].number, 1);
    // The amount is the third control and reads one data row further down: row 2 has id 2 and so 2
    // * 1.5 = 3.0, beside the id 1 of row 1.
    EXPECT_EQ(watch.cells[2].number, 3.0);

    // One row per detail, or another band: no map.
    EXPECT_EQ(band("detail", 3)->rowInDetail(), nullptr);
    // Even with two rows per detail a header gets no map, so users of rowInDetail have to expect
    // null.
    EXPECT_EQ(band("header", 1, 0, false, nullptr, nullptr, 2)->rowInDetail(), nullptr);
}

// ------------------------------------------------------------------ into a workbook

TEST_F(BandRows, GroupedReportLandsInTheWorkbookRowByRow)
{
    // Runs the whole chain into a real file and reads it back: passes, cell output, the conversion
    // of positions into sheet rows, and saving.
    QTemporaryDir dir;
    const QString path = dir.filePath("bands.xls");
    {
        // The workbook, the sheet and the bands live in a block of their own, so they are gone
        // before the file is opened for reading.
        n_dwr_workbook book;
        ASSERT_EQ(book.of_create("97", path, true), 0);
        std::shared_ptr<n_dwr_worksheet> sheet = book.of_addworksheet("Sheet1");
        ASSERT_NE(sheet, nullptr);
        std::vector<std::unique_ptr<n_dwr_band>> bands;
        for (const BandSpec &s : kBands)
            bands.push_back(band(s.name, s.type, s.level, false, sheet.get(), &book));
        // The export's row loop: each band that wrote something moves the
        // output position below its cells.
        int32_t y = 0;
        // Six passes for five rows; without the last one the trailer of group B, the footer and
        // the summary would be missing.
        for (int32_t pass = 1; pass <= 6; ++pass) {
            for (auto &b : bands) {
                // Opened before each band so that endband can work out the position below the
                // cells which this band has written.
                sheet->beginband(sheet->handle);
                const int16_t written = b->of_check_process_row(pass, y, false, nullptr);
                ASSERT_GE(written, 0);
                const int32_t next = sheet->endband(sheet->handle, 0);
                // A band that wrote nothing must not move the position, or empty lines would
                // appear between the bands.
                if (written > 0)
                    y = next;
            }
        }
        // The y and x positions are settled once all cells are known and before writecells puts
        // them out; the file is saved last.
        sheet->updatey(sheet->handle);
        sheet->updatex(sheet->handle);
        ASSERT_GE(sheet->writecells(sheet->handle, 0, sheet->getcellcount(sheet->handle), 0, true), 0);
        ASSERT_EQ(book.save(book.handle), 1);
    }

    QString error;
    const QJsonObject dump = tallyra::test::dumpWorkbook(path, &error);
    ASSERT_FALSE(dump.isEmpty()) << error.toStdString();
    const QJsonObject sheet = dump["sheets"].toArray().at(0).toObject();
    // Each sheet row's non-empty values, left to right.
    std::map<int, std::vector<QJsonValue>> rows;
    // The map is ordered by sheet row, so the lines come out from top to bottom and rows without
    // values simply don't appear.
    for (const QJsonValue &v : sheet["cells"].toArray()) {
        const QJsonObject c = v.toObject();
        // Blank cells are left out because they come from the layout and carry no value to
        // compare.
        if (c["type"].toString() != "blank")
            rows[c["r"].toInt()].push_back(c["value"]);
    }
    std::vector<std::vector<QJsonValue>> lines;
    for (auto &[r, cells] : rows)
        lines.push_back(cells);
    // The expected values of a detail row, following the rules in make: the amount is 1.5 times
    // the id and the date is stored as its serial number.
    auto detail = [](int id, const char *grp, int day) {
        return std::vector<QJsonValue>{id, QString::fromLatin1(grp), id * 1.5,
                                       n_dwr_worksheet::serialOf(QDate(2026, 3, day))};
    };
    // Twelve lines: five details, two group headers, two trailers, and one each of page header,
    // footer and summary.
    const std::vector<std::vector<QJsonValue>> expected = {
        {QString::fromUtf8("编号"), 1}, // page header
        {1},                            // group A
        detail(1, "A", 1),
        detail(2, "A", 2),
        detail(3, "A", 3),
        {3}, // trailer of A
        {4}, // group B
        detail(4, "B", 4),
        detail(5, "B", 5),
        {5}, // trailer of B
        {5}, // footer
        {5}, // summary
    };
    // An ASSERT, because the loop below reads both lists by the same index. On a failure the cells
    // are printed to show which line is missing or extra.
    ASSERT_EQ(lines.size(), expected.size())
        << QJsonDocument(sheet["cells"].toArray()).toJson().toStdString();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "sheet line " << i;
}

} // namespace

namespace
{

// The controls cover 10 to 210, 300 to 500, 600 to 800 and 900 to 1200, so three gaps lie between
// them. These have to be filled with the band's colour by blank cells.
TEST_F(BandRows, BackgroundFillsTheGapsBetweenTheControlsInTheWorkbook)
{
    // The detail's colour, as the DataWindow numbers colours: 65535 is yellow.
    make(QString(groupSyntax())
             .replace("detail(height=80 color=\"536870912\" )", "detail(height=80 color=\"65535\" )"),
         {{"A", 1}, {"A", 2}});
    parm.ib_background_color = true;
    QTemporaryDir dir;
    const QString path = dir.filePath("bg.xls");
    {
        n_dwr_workbook book;
        ASSERT_EQ(book.of_create("97", path, true), 0);
        std::shared_ptr<n_dwr_worksheet> sheet = book.of_addworksheet("Sheet1");
        ASSERT_NE(sheet, nullptr);
        auto detail = band("detail", 3, 0, false, sheet.get(), &book);
        ASSERT_TRUE(detail->hasBackground());
        // The painted area runs from 0 to 1300 and so reaches past the controls on both sides. It
        // is set before the first row, as each row is painted when it is written.
        detail->of_set_bg_x(0, 1300);
        int32_t y = 0;
        for (int32_t row = 1; row <= 2; ++row) {
            sheet->beginband(sheet->handle);
            // Four is the number of controls; the background fill is not counted as one of them.
            ASSERT_EQ(detail->of_check_process_row(row, y, false, nullptr), 4);
            y = sheet->endband(sheet->handle, 0);
        }
        sheet->updatey(sheet->handle);
        sheet->updatex(sheet->handle);
        ASSERT_GE(sheet->writecells(sheet->handle, 0, sheet->getcellcount(sheet->handle), 0, true), 0);
        ASSERT_EQ(book.save(book.handle), 1);
    }
    QString error;
    const QJsonObject dump = tallyra::test::dumpWorkbook(path, &error);
    ASSERT_FALSE(dump.isEmpty()) << error.toStdString();
    const QJsonArray cells = dump["sheets"].toArray().at(0).toObject()["cells"].toArray();
    std::map<int, int> filledBlanks;
    std::map<int, int> values;
    for (const QJsonValue &v : cells) {
        const QJsonObject c = v.toObject();
        // Blank cells count only with the yellow fill, so blanks of any other colour can't make up
        // for a missing background.
        if (c["type"].toString() == "blank" && c["fill"].toString() == "FFFF00")
            ++filledBlanks[c["r"].toInt()];
        else if (c["type"].toString() != "blank")
            ++values[c["r"].toInt()];
    }
    // Exactly two sheet rows with values, one for each data row; this also keeps the loop below
    // from passing on an empty map.
    ASSERT_EQ(values.size(), 2u) << QJsonDocument(cells).toJson().toStdString();
    // Each written row has its four values and yellow cells between them.
    for (const auto &[r, n] : values) {
        EXPECT_EQ(n, 4);
        // At least three, one for each gap, because the strips left and right of the controls may
        // add further yellow cells.
        EXPECT_GE(filledBlanks[r], 3) << "row " << r << QJsonDocument(cells).toJson().toStdString();
    }
}

} // namespace
