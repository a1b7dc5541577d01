// The export service on small DataWindows made for each case: what it refuses,
// how it reads the description, which band objects it makes, the passes of its
// row loop with their progress reports, and how it writes and saves the sheet.
#include "export/band/n_dwr_band.h"
#include "export/field/n_dwr_nested_service_parm.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/field/n_dwr_field.h"
#include "export/service/n_dwr_progress.h"
#include "export/service/n_dwr_service.h"
#include "export/writer/n_dwr_workbook.h"
#include "platform/runtime/Window.h"
#include "platform/workbook/Workbook.h"

#include <QDir>
#include <cmath>
#include <QFile>
#include <QJsonArray>

#include "tests/export/service/ServiceFixture.h"
#include "tests/support/SystemWords.h"
#include "tests/support/XlsReader.h"

using namespace tallyra::test;

namespace
{

// The footer has height 0 here, so descriptions built on these bands get no footer band object.
// Cases that need a footer write their own bands.
const QString kBands = QStringLiteral("header(height=80 color=\"536870912\" )\n"
                                      "summary(height=80 color=\"536870912\" )\n"
                                      "footer(height=0 color=\"536870912\" )\n"
                                      "detail(height=80 color=\"536870912\" )\n");

// `extra` goes after the fixed attributes, so it can repeat one of them. Callers pass a second
// visible, color or font.weight this way and rely on the later value being the one that counts.
QString columnObject(const QString &name, int id, int x, int width, const QString &extra = QString())
{
    // Name and extra are filled in by one two-argument call, so a percent sign followed by a digit
    // inside either is left as it stands. With separate calls, text from the name could be taken
    // for a place still to be filled.
    return QStringLiteral("column(band=detail id=%1 alignment=\"0\" border=\"0\" color=\"0\" x=\"%2\" y=\"4\" "
                          "height=\"64\" width=\"%3\" format=\"[general]\" name=%4 visible=\"1\" "
                          "font.face=\"Arial\" font.height=\"-10\" font.weight=\"400\" background.mode=\"1\" "
                          "background.color=\"536870912\" %5)\n")
        .arg(id)
        .arg(x)
        .arg(width)
        .arg(name, extra);
}

// Header texts and the three columns, with `rows` rows.
std::unique_ptr<pb::DataStore> listStore(ServiceTest &, std::unique_ptr<pb::DataStore> ds, int rows)
{
    // InsertRow(0) appends and gives back the new row's number, which the three SetItem calls
    // need. Row 2 holds id 2, name "n2" and amount 3.0. All three items are set even where a
    // description shows fewer columns. The store is passed in and handed back, so the caller ends
    // up owning it.
    for (int r = 1; r <= rows; ++r) {
        const long row = ds->InsertRow(0);
        ds->SetItem(row, "id", pb::Value(r));
        ds->SetItem(row, "name", pb::Value(QStringLiteral("n%1").arg(r)));
        ds->SetItem(row, "amount", pb::Value(r * 1.5));
    }
    return ds;
}

// The two header texts fill sheet row 0, so DataWindow row r lands on sheet row r when read back:
// the id of row 5 is found at (5, 0). The amount column has no header text.
QString simpleList(const QString &dwExtra = QString(), int processing = 0)
{
    return syntaxWith(kBands + textObject("t_id", "header", 10, 4, 200, 64, "Id") +
                          textObject("t_name", "header", 220, 4, 400, 64, "Name") + columnObject("id", 1, 10, 200) +
                          columnObject("name", 2, 220, 400) + columnObject("amount", 3, 630, 300),
                      processing, dwExtra);
}

// 300 columns: more than the file format's 256.
QString tooWide()
{
    // Each text is 90 wide and starts 100 after the one before, at 10, 110, 210 and so on, so no
    // two share an edge or overlap and each needs a sheet column of its own. One data row is then
    // enough to make the export fail.
    QString objects = kBands;
    for (int i = 0; i < 300; ++i)
        objects += textObject(QStringLiteral("t%1").arg(i), "header", 10 + i * 100, 4, 90, 64, "x");
    return syntaxWith(objects);
}

class Service : public ServiceTest
{
protected:
    // The caller must keep the returned store alive while a service works on it: of_create gets
    // only the bare pointer.
    std::unique_ptr<pb::DataStore> list(int rows, const QString &dwExtra = QString(), int processing = 0)
    {
        return listStore(*this, store(simpleList(dwExtra, processing)), rows);
    }
};

} // namespace

// ---------------------------------------------------------------- creation

TEST_F(Service, RefusesWhatItCannotExportWithItsOwnMessage)
{
    struct Case {
        int processing;
        int rows;
        const char *message; // nullptr: accepted
    };
    // The last two entries differ only in the processing value: with no rows, 0 is refused but 5
    // is let through. The refused styles have two rows, so the row check cannot be what stops
    // them.
    const Case cases[] = {
        {0, 2, nullptr},
        {1, 2, nullptr},
        {2, 2, "Label presentation style is not supported"},
        {3, 2, "Graph presentation style is not supported"},
        {6, 2, "This presentation style is not supported"},
        {0, 0, "Rows not found"},
        {5, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.processing);
        SCOPED_TRACE(c.rows);
        auto ds = list(c.rows, QString(), c.processing);
        // The workbook is declared before the service and so is destroyed after it. The service
        // was given only its address, so this order keeps that address valid for the service's
        // whole life.
        n_dwr_workbook book;
        n_dwr_service service;
        n_dwr_service_parm parm;
        // Message boxes add up over the cases, so each case counts from where the last one ended.
        const int before = boxes.count();
        const int rc = service.of_create(ds.get(), &book, path("a.xls"), &parm, nullptr);
        if (c.message) {
            EXPECT_EQ(rc, -1);
            // This has to be an ASSERT: the checks below read the last box, which would belong to
            // an earlier case, or to none, if no new one had been shown.
            ASSERT_EQ(boxes.count(), before + 1);
            EXPECT_EQ(boxes.last().title, "Error");
            EXPECT_EQ(boxes.last().text, c.message);
            EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        } else {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(boxes.count(), before);
            EXPECT_EQ(service.ib_grid, c.processing == 1);
        }
    }
}

// A null requestor and one of the wrong kind get different messages. After the second refusal the
// service object can still be asked things: each call gives a fixed answer for "nothing there"
// instead of failing.
TEST_F(Service, AnEmptyOrForeignRequestorIsRefused)
{
    n_dwr_workbook book;
    {
        n_dwr_service service;
        EXPECT_EQ(service.of_create(nullptr, &book, path("a.xls")), -1);
        EXPECT_EQ(boxes.last().text, "Report is empty");
    }
    pb::Window window;
    n_dwr_service service;
    EXPECT_EQ(service.of_create(&window, &book, path("a.xls")), -1);
    EXPECT_EQ(boxes.last().text, "Object type is not supported");
    // An unknown kind answers like the description does for no such thing.
    EXPECT_EQ(service.of_describe("DataWindow.Units"), "!");
    EXPECT_EQ(service.of_modify("DataWindow.Color=0"), "!");
    EXPECT_EQ(service.of_rowcount(), 0);
    // The text is filled beforehand to show that the call leaves its output argument alone when it
    // answers -1. With a usable requestor the argument is overwritten, even by an empty text.
    QString expr = "kept";
    EXPECT_EQ(service.of_describe_expr("x.x", 1, expr), -1);
    EXPECT_EQ(expr, "kept");
    EXPECT_EQ(service.of_describe_str_expr("x.x", 1), "");
    EXPECT_EQ(service.of_register_dynamic(&window), -1);
    EXPECT_FALSE(QFile::exists(path("a.xls")));
}

// The refusal says why, in the system's words.
TEST_F(Service, AWorkbookThatCannotBeCreatedIsReported)
{
    auto ds = list(2);
    n_dwr_workbook book;
    n_dwr_service service;
    // The folder "missing" was never made, so the system's reason is ENOENT. The refusal comes
    // from of_create already, before any row is worked on.
    EXPECT_EQ(service.of_create(ds.get(), &book, path("missing/a.xls")), -1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Cannot create the workbook \"%1\".\n%2")
                                     .arg(path("missing/a.xls"), tallyra::test::systemWords(ENOENT)));
}

// Passing nested parameters is what makes a service nested. It then takes a store with no rows,
// which a service of its own with processing 0 would refuse, and needs no workbook.
TEST_F(Service, ANestedServiceBorrowsTheParentsSheetAndSkipsTheRowCheck)
{
    auto ds = list(0);
    n_dwr_service_parm parm;
    n_dwr_nested_service_parm nested;
    n_dwr_progress progress;
    n_dwr_service service;
    EXPECT_EQ(service.of_create(ds.get(), nullptr, ":not applicable:", &parm, &nested), 1);
    EXPECT_TRUE(service.ib_nested);
    EXPECT_FALSE(service.ib_show_progress);
    EXPECT_EQ(service.sheet(), nullptr);

    // Both services get the same parm; only the progress object in the nested parameters differs.
    // Without it ib_show_progress ends up false, with it true, so a nested export shows progress
    // only when it has been given an object to report to.
    nested.ipo_progress = &progress;
    n_dwr_service second;
    EXPECT_EQ(second.of_create(ds.get(), nullptr, ":not applicable:", &parm, &nested), 1);
    EXPECT_TRUE(second.ib_show_progress);
    EXPECT_EQ(boxes.count(), 0);
}

// The calls must come in the order of_create, of_process, of_close. The requestor may be exchanged
// between the first two, and the sheet is then made from the new one.
TEST_F(Service, HeldAsAnyExportServiceItAnswersForItself)
{
    // A report control holds its export only as the base type: every operation
    // must reach the service's own.
    auto first = list(3);
    auto second = list(5);
    n_dwr_service_parm parm;
    parm.ib_show_progress = false;
    n_dwr_workbook book;
    std::unique_ptr<n_dwr_service_base> base = std::make_unique<n_dwr_service>();
    ASSERT_EQ(base->of_create(first.get(), &book, path("b.xls"), &parm, nullptr), 1);
    EXPECT_EQ(base->of_describe("DataWindow.Units"), "0");
    EXPECT_EQ(base->of_rowcount(), 3);
    // From here on the service works on the second store. The row count goes from 3 to 5,
    // of_modify changes the second store's header text, and the file read back at the end has "Nr"
    // and a fifth row.
    EXPECT_EQ(base->of_register_dynamic(second.get()), 1);
    EXPECT_EQ(base->of_rowcount(), 5);
    EXPECT_EQ(base->of_modify("t_id.text='Nr'"), "");
    EXPECT_EQ(second->Describe("t_id.text"), "Nr");
    EXPECT_FALSE(base->of_is_newpage(2));
    EXPECT_EQ(base->of_process(), 1);
    EXPECT_EQ(base->of_close(), 1);
    const QJsonObject sheet = readSheet(path("b.xls"));
    EXPECT_EQ(text(sheet, 0, 0), "Nr");
    EXPECT_EQ(text(sheet, 5, 0), "5");
}

// ---------------------------------------------------------------- description

TEST_F(Service, PropertyValuesForARow)
{
    // A property written as a value, ~t and an expression has its value worked out for each row.
    // The name is "n2" in row 2 only, so the underline is 0 for row 1 and 1 for row 2; `id > 1`
    // gives 'narrow' and then 'wide'.
    const QString objects =
        kBands +
        columnObject("id", 1, 120, 200, "font.underline=\"0~tif(name = 'n2', 1, 0)\"") +
        columnObject("name", 2, 400, 200, "tag=\"0~tif(id > 1, 'wide', 'narrow')\"");
    auto ds = listStore(*this, store(syntaxWith(objects)), 2);
    n_dwr_workbook book;
    n_dwr_service service;
    ASSERT_EQ(service.of_create(ds.get(), &book, path("a.xls")), 1);

    struct Case {
        const char *key;
        int row;
        int value;
        const char *expr;
    };
    // The number is -1 both for a property that does not exist and for a result that is no number,
    // such as 'wide'. Only the expression tells them apart: it is empty for the unknown property
    // and filled for the tag. Quotes in the returned expression come back escaped with a tilde.
    const Case cases[] = {
        {"id.x", 1, 120, ""},
        {"id.font.underline", 1, 0, "if(name = ~'n2~', 1, 0)"},
        {"id.font.underline", 2, 1, "if(name = ~'n2~', 1, 0)"},
        {"id.nosuch", 1, -1, ""},
        {"name.tag", 2, -1, "if(id > 1, ~'wide~', ~'narrow~')"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Filled with "x" so that a plain value such as id.x is seen to clear the expression and
        // not just leave it untouched.
        QString expr = "x";
        EXPECT_EQ(service.of_describe_expr(c.key, c.row, expr), c.value);
        EXPECT_EQ(expr, c.expr);
    }
    EXPECT_EQ(service.of_describe_str_expr("name.tag", 2), "wide");
    EXPECT_EQ(service.of_describe_str_expr("name.tag", 1), "narrow");
    // A constant property goes through the same call and comes back as text.
    EXPECT_EQ(service.of_describe_str_expr("id.x", 1), "120");
}

// ---------------------------------------------------------------- analysis

TEST_F(Service, BandListOrderAndGroupPageFlags)
{
    // Each band has height and at least one object, so every one of them can give a band object.
    // Only group level 2 asks for a new page.
    const QString objects =
        QStringLiteral("header(height=80 color=\"536870912\" )\n"
                       "summary(height=80 color=\"536870912\" )\n"
                       "footer(height=80 color=\"536870912\" )\n"
                       "detail(height=80 color=\"536870912\" )\n"
                       "group(level=1 header.height=80 trailer.height=80 by=(\"name\" ) header.color=\"536870912\" "
                       "trailer.color=\"536870912\" )\n"
                       "group(level=2 header.height=80 trailer.height=80 by=(\"id\" ) newpage=yes "
                       "header.color=\"536870912\" trailer.color=\"536870912\" )\n") +
        textObject("h", "header", 10, 4, 100, 64, "h") + textObject("f", "footer", 10, 4, 100, 64, "f") +
        textObject("s", "summary", 10, 4, 100, 64, "s") + textObject("g1", "header.1", 10, 4, 100, 64, "g1") +
        textObject("g2", "header.2", 10, 4, 100, 64, "g2") + textObject("t1", "trailer.1", 10, 4, 100, 64, "t1") +
        textObject("t2", "trailer.2", 10, 4, 100, 64, "t2") + columnObject("id", 1, 10, 100) +
        textObject("fg", "foreground", 900, 4, 100, 64, "fg");
    auto ds = listStore(*this, store(syntaxWith(objects)), 3);

    struct Case {
        bool header, detail, foreground;
        QStringList bands;
    };
    // Trailers come first, the innermost level before the outer, then the footer, the headers from
    // the outside in, the detail and the summary. Switching off the header removes the page header
    // alone; header.1 and header.2 stay.
    const Case cases[] = {
        {true, true, true,
         {"trailer.2", "trailer.1", "footer", "header", "header.1", "header.2", "detail", "summary"}},
        {false, true, true, {"trailer.2", "trailer.1", "footer", "header.1", "header.2", "detail", "summary"}},
        {true, false, true, {"trailer.2", "trailer.1", "footer", "header", "header.1", "header.2", "summary"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bands.join(' ').toStdString());
        n_dwr_service_parm parm;
        parm.ib_header = c.header;
        parm.ib_detail = c.detail;
        n_dwr_workbook book;
        n_dwr_service service;
        ASSERT_EQ(service.of_create(ds.get(), &book, path("a.xls"), &parm, nullptr), 1);
        EXPECT_EQ(service.of_analyse_dw(0), 1);
        QStringList names;
        for (const auto &band : service.bands())
            names << band->is_band_name;
        EXPECT_EQ(names, c.bands);
        // Entry 0 belongs to group level 1, entry 1 to level 2.
        EXPECT_EQ(service.groupNewPage(), (std::vector<bool>{false, true}));
        // The foreground text is recorded under the page header.
        const auto &objs = service.cachedObjects();
        const auto it = std::find(objs.begin(), objs.end(), QStringLiteral("fg"));
        // The end must be ruled out first, because the next step turns the iterator into an index.
        // The two cached lists run side by side: the band at an index belongs to the object at
        // that index.
        ASSERT_NE(it, objs.end());
        EXPECT_EQ(service.cachedObjectBands()[size_t(it - objs.begin())], "header");
        // The background reaches the widest exported object of the whole
        // DataWindow; the foreground goes with the page header.
        EXPECT_EQ(service.of_get_bg_x2(), c.header ? 1000 : 110);
    }

    // Switching off the foreground goes further than switching off the header: the text is not
    // even cached, so it cannot widen the background either.
    n_dwr_service_parm parm;
    parm.ib_foreground = false;
    n_dwr_workbook book;
    n_dwr_service service;
    ASSERT_EQ(service.of_create(ds.get(), &book, path("a.xls"), &parm, nullptr), 1);
    ASSERT_EQ(service.of_analyse_dw(0), 1);
    const auto &objs = service.cachedObjects();
    EXPECT_EQ(std::find(objs.begin(), objs.end(), QStringLiteral("fg")), objs.end());
    EXPECT_EQ(service.of_get_bg_x2(), 110);
}

// The reaches are 10 + 200 = 210 for id, 220 + 400 = 620 for name and 700 + 900 = 1600 for amount,
// which counts only when invisible objects are exported. The header text reaches 2010 and is left
// out in both cases. The width can be asked for straight after of_create, without an analysis.
TEST_F(Service, GridDetailWidthIsTheWidestVisibleColumnReach)
{
    const QString objects = kBands + textObject("t", "header", 10, 4, 2000, 64, "wide title") +
                            columnObject("id", 1, 10, 200) + columnObject("name", 2, 220, 400) +
                            columnObject("amount", 3, 700, 900, "visible=\"0\"");
    auto ds = listStore(*this, store(syntaxWith(objects, 1)), 2);
    for (const bool invisible : {false, true}) {
        n_dwr_service_parm parm;
        parm.ib_export_invisible = invisible;
        n_dwr_workbook book;
        n_dwr_service service;
        ASSERT_EQ(service.of_create(ds.get(), &book, path("a.xls"), &parm, nullptr), 1);
        EXPECT_TRUE(service.ib_grid);
        EXPECT_EQ(service.of_find_grid_detail_width(), invisible ? 1600 : 620);
    }
}

// ---------------------------------------------------------------- splitting

namespace
{

// Report controls are taken without a nested export behind them, so that
// the band's pieces can be looked at.
class ReportsTaken
{
public:
    ReportsTaken() : saved_(n_dwr_band::extensions().create_nested_service)
    {
        // Answering 1 tells the band that the nested export was made. The nested parameters arrive
        // by value in a unique_ptr, so they are destroyed when the hook returns and nothing may
        // keep a pointer to them.
        n_dwr_band::extensions().create_nested_service = [](n_dwr_field &,
                                                            std::unique_ptr<n_dwr_nested_service_parm>,
                                                            n_dwr_service_parm *) { return int16_t(1); };
    }
    ~ReportsTaken() { n_dwr_band::extensions().create_nested_service = saved_; }

private:
    decltype(n_dwr_band_extensions::create_nested_service) saved_;
};

// Width comes before height in the arguments, but height has the lower place number in the text,
// so it is filled in first. The report may grow in height, which is what makes the analysis cut a
// band. The name is always r1; a second report in the same description has to be renamed.
QString reportObject(int x, int y, int width, int height)
{
    return QStringLiteral("report(band=detail dataobject=\"d_dddw_dict\" x=\"%1\" y=\"%2\" height=\"%3\" "
                          "width=\"%4\" border=\"0\" height.autosize=yes criteria=\"\" name=r1 visible=\"1\" )\n")
        .arg(x)
        .arg(y)
        .arg(height)
        .arg(width);
}

} // namespace

TEST_F(Service, ObjectsBelowAGrowingReportOpenTheNextPiece)
{
    // This must stand before of_analyse_dw, since that is where the report fields are made and the
    // hook is called.
    ReportsTaken reports;
    struct Case {
        int secondX, secondWidth;
        QList<QStringList> pieces;
        QList<int> origins;
    };
    // The report spans x 100 to 500 from y 10; a text at y 200 lies right of
    // it; the text at y 300 is the one that may overlap.
    const Case cases[] = {
        {400, 50, {{"r1", "a"}, {"b", "c"}}, {0, 300}},
        {500, 50, {{"r1", "a", "b", "c"}}, {0}}, // its left edge touches the report's right edge
        {50, 50, {{"r1", "a", "b", "c"}}, {0}},  // its right edge touches the report's left edge
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.secondX);
        // The other bands have no height, so each band object found is a piece of the detail. The
        // objects are declared out of order on purpose: the pieces are expected from top to
        // bottom, r1 at 10, a at 200, b at 300, c at 350.
        const QString objects =
            QStringLiteral("header(height=0 color=\"536870912\" )\nsummary(height=0 color=\"536870912\" )\n"
                           "footer(height=0 color=\"536870912\" )\ndetail(height=500 color=\"536870912\" )\n") +
            textObject("c", "detail", 600, 350, 100, 40, "c") + reportObject(100, 10, 400, 50) +
            textObject("b", "detail", c.secondX, 300, c.secondWidth, 40, "b") +
            textObject("a", "detail", 600, 200, 100, 40, "a");
        auto ds = listStore(*this, store(syntaxWith(objects)), 1);
        n_dwr_workbook book;
        n_dwr_service service;
        ASSERT_EQ(service.of_create(ds.get(), &book, path("a.xls")), 1);
        ASSERT_EQ(service.of_analyse_dw(0), 1);
        QList<QStringList> pieces;
        QList<int> origins;
        for (const auto &band : service.bands()) {
            // Pieces of a band share its name and are told apart by il_subband_y, the height at
            // which each begins. In the first case b spans 400 to 450, under the report's 100 to
            // 500, so a piece opens at 300. The text c goes with it although it lies to the right
            // of the report, because it is lower still.
            EXPECT_EQ(band->is_band_name, "detail");
            QStringList names;
            for (const auto &f : band->invo_fields)
                names << f->is_dwo_name;
            pieces << names;
            origins << band->il_subband_y;
        }
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(origins, c.origins);
        EXPECT_EQ(service.ii_band_count, c.pieces.size());
    }
}

TEST_F(Service, OnlyTheLastPieceOfAGroupHeaderBreaksThePage)
{
    // A group header that begins a new page, cut into three pieces by two
    // growing reports: the break comes once, before the first piece is
    // written, so only the last piece may carry it into the row check.
    ReportsTaken reports;
    // r1 ends at 60 and a, at 300, lies under it, which opens the second piece. r2, at 400,
    // belongs to that piece, and b, at 700, lies under r2 and opens the third.
    const QString objects =
        QStringLiteral("header(height=0 color=\"536870912\" )\nsummary(height=0 color=\"536870912\" )\n"
                       "footer(height=0 color=\"536870912\" )\ndetail(height=80 color=\"536870912\" )\n"
                       "group(level=1 header.height=900 trailer.height=0 by=(\"name\" ) newpage=yes "
                       "header.color=\"536870912\" trailer.color=\"536870912\" )\n") +
        reportObject(100, 10, 400, 50).replace("band=detail", "band=header.1") +
        textObject("a", "header.1", 200, 300, 100, 40, "a") +
        reportObject(100, 400, 400, 50)
            .replace("band=detail", "band=header.1")
            .replace("name=r1", "name=r2") +
        textObject("b", "header.1", 200, 700, 100, 40, "b");
    auto ds = listStore(*this, store(syntaxWith(objects)), 2);
    n_dwr_workbook book;
    n_dwr_service service;
    ASSERT_EQ(service.of_create(ds.get(), &book, path("a.xls")), 1);
    ASSERT_EQ(service.of_analyse_dw(0), 1);
    QList<bool> flags;
    for (const auto &band : service.bands())
        if (band->is_band_name == "header.1")
            flags << band->ib_newpage;
    // Pieces are listed from top to bottom, so the last flag is that of the piece starting at b.
    // If the earlier ones carried the flag too, the row check would find the same break more than
    // once.
    EXPECT_EQ(flags, (QList<bool>{false, false, true}));
}

// The header has texts but no height, the footer has height but no objects, and both are dropped.
// The foreground text is recorded under the header, yet does not bring that band back.
TEST_F(Service, ABandOfNoHeightOrNoObjectsGivesNoBandObject)
{
    const QString objects =
        QStringLiteral("header(height=0 color=\"536870912\" )\nsummary(height=80 color=\"536870912\" )\n"
                       "footer(height=80 color=\"536870912\" )\ndetail(height=80 color=\"536870912\" )\n") +
        textObject("h", "header", 10, 4, 100, 64, "h") + textObject("fg", "foreground", 10, 4, 100, 64, "fg") +
        columnObject("id", 1, 10, 100) + textObject("s", "summary", 10, 4, 100, 64, "s");
    auto ds = listStore(*this, store(syntaxWith(objects)), 1);
    n_dwr_workbook book;
    n_dwr_service service;
    ASSERT_EQ(service.of_create(ds.get(), &book, path("a.xls")), 1);
    ASSERT_EQ(service.of_analyse_dw(0), 1);
    QStringList names;
    for (const auto &band : service.bands())
        names << band->is_band_name;
    EXPECT_EQ(names, (QStringList{"detail", "summary"}));
}

// ---------------------------------------------------------------- the row loop

TEST_F(Service, PassesAndProgressReportsOfTheRowLoop)
{
    struct Case {
        int rows;
        int rowsPerDetail;
        QList<int> loopReports; // between the analysis (0, 5) and the finishing stage
    };
    // Units: rows + 1; under 35 units every pass reports 5 + units done x 70 / units.
    const Case cases[] = {
        {10, 1, {11, 18, 24, 30, 37, 43, 50, 56, 62, 69, 75}},
        {10, 3, {11, 30, 50, 69, 88}},
        {10, 2, {11, 24, 37, 50, 62, 75}},
    };
    // Units done is the row a pass starts on. With 3 rows per detail the passes stand at 1, 4, 7,
    // 10 and 13 out of 11 units; the closing pass gives 5 + 13 x 70 / 11 = 87.7, so 88. The loop
    // can therefore end above 75, and the finishing stage steps back to it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rowsPerDetail);
        ProgressRecorder recorder;
        auto ds = list(c.rows, QStringLiteral("rows_per_detail=%1").arg(c.rowsPerDetail));
        EXPECT_EQ(exportTo(ds.get(), path("p.xls")), 1);
        // Two reports before the loop, those of the loop and at least one after it; checked first
        // so that the slices below are complete.
        ASSERT_GE(recorder.reports.size(), 2 + c.loopReports.size() + 1);
        EXPECT_EQ(recorder.reports.mid(0, 2), (QList<int>{0, 5}));
        EXPECT_EQ(recorder.reports.mid(2, c.loopReports.size()), c.loopReports);
        EXPECT_EQ(recorder.reports.last(), 100);
        // The finishing stage moves on from 75.
        const QList<int> finishing = recorder.reports.mid(2 + c.loopReports.size());
        ASSERT_FALSE(finishing.isEmpty());
        EXPECT_EQ(finishing.first(), 75);
    }
}

TEST_F(Service, FinishingWritesInChunksOfAboutOneTwentyFifth)
{
    // A header text and one column: 1 + rows cells.
    struct Case {
        int rows;
        QList<int> finishing;
    };
    // Ten cells are written one at a time, and cell i reports 75 + i x 25 / 10, rounded: 75, 77.5
    // as 78, 80, and so on up to 97.5 as 98, then 100 for the close. An empty list means that only
    // the number of reports and the two ends are checked.
    const Case cases[] = {
        {9, {75, 78, 80, 83, 85, 88, 90, 93, 95, 98, 100}},
        {37, {}}, // 38 cells: chunks of 2, 19 reports
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        const QString objects =
            kBands + textObject("t_id", "header", 10, 4, 200, 64, "Id") + columnObject("id", 1, 10, 200);
        auto ds = listStore(*this, store(syntaxWith(objects)), c.rows);
        ProgressRecorder recorder;
        ASSERT_EQ(exportTo(ds.get(), path("c.xls")), 1);
        // The closing pass reports as well, so 37 rows give 38 loop reports. The finishing reports
        // start after those and the two from the analysis.
        const int loop = c.rows + 1;
        const QList<int> finishing = recorder.reports.mid(2 + loop);
        if (!c.finishing.isEmpty()) {
            EXPECT_EQ(finishing, c.finishing);
        } else {
            ASSERT_EQ(finishing.size(), 19 + 1);
            EXPECT_EQ(finishing.first(), 75);
            // The last chunk starts at cell 36: 36 x 25 / 38 = 23.7.
            EXPECT_EQ(finishing[18], 75 + 24);
        }
        const QJsonObject sheet = readSheet(path("c.xls"));
        EXPECT_EQ(text(sheet, c.rows, 0), QString::number(c.rows));
    }
}

// The sheet's grid flag is the reverse of ib_hide_grid. Of the orientations tried only 1 gives
// landscape; 0 and 2 both leave the sheet upright. The two settings do not affect each other.
TEST_F(Service, FinishingHidesTheGridLinesAndTurnsThePageAsAsked)
{
    struct Case {
        bool hideGrid;
        const char *orientation;
        bool showGrid, landscape;
    };
    const Case cases[] = {
        {false, "1", true, true},
        {true, "2", false, false},
        {true, "1", false, true},
        {false, "0", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.orientation) + (c.hideGrid ? " hidden" : " shown"));
        auto ds = list(2, QStringLiteral("print.orientation=%1").arg(QString::fromLatin1(c.orientation)));
        n_dwr_service_parm parm;
        parm.ib_hide_grid = c.hideGrid;
        ASSERT_EQ(exportTo(ds.get(), path("g.xls"), &parm), 1);
        const QJsonObject sheet = readSheet(path("g.xls"));
        EXPECT_EQ(sheet.value("show_grid").toBool(), c.showGrid);
        EXPECT_EQ(sheet.value("landscape").toBool(), c.landscape);
    }
}

TEST_F(Service, InMultiSheetModeEachExportAddsASheetToTheSameWorkbook)
{
    auto first = list(2);
    auto second = list(3);
    n_dwr_service_parm parm;
    parm.ib_show_progress = false;
    n_dwr_workbook book;
    n_dwr_service service;
    // Set before the first of_create, so that the second one adds a sheet to the open workbook.
    // Each sheet takes the name in parm at the time of its own of_create, and a single of_close at
    // the end writes both.
    service.ib_modemultisheet = true;
    parm.is_sheet_name = "一";
    ASSERT_EQ(service.of_create(first.get(), &book, path("m.xls"), &parm, nullptr), 1);
    ASSERT_EQ(service.of_process(), 1);
    parm.is_sheet_name = "二";
    ASSERT_EQ(service.of_create(second.get(), &book, path("m.xls"), &parm, nullptr), 1);
    ASSERT_EQ(service.of_process(), 1);
    ASSERT_EQ(service.of_close(), 1);

    QString error;
    const QJsonArray sheets = dumpWorkbook(path("m.xls"), &error).value("sheets").toArray();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].toObject().value("name").toString(), "一");
    EXPECT_EQ(sheets[1].toObject().value("name").toString(), "二");
    EXPECT_EQ(text(sheets[0].toObject(), 2, 0), "2");
    EXPECT_EQ(text(sheets[1].toObject(), 3, 0), "3");
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Service, ACancelStopsTheLoopAndWritesNoFile)
{
    ProgressRecorder recorder;
    // The first two reports are the 0 and 5 of the analysis, so the cancel takes hold at the
    // second report of the row loop.
    recorder.cancelAfter = 4;
    auto ds = list(10);
    // A file is already there under the target name. An export that is cancelled must leave its
    // content alone, which works because the new workbook is not written to disk before the close.
    QFile old(path("keep.xls"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();
    EXPECT_EQ(exportTo(ds.get(), path("keep.xls")), -1);
    // No final 100 % and no finishing stage.
    EXPECT_EQ(recorder.reports.size(), 4);
    EXPECT_NE(recorder.reports.last(), 100);
    QFile again(path("keep.xls"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "previous");
}

// Without the progress window, the -1 has to come back from of_process itself, with one message
// naming the limit of 256. of_close then answers 1, because it had nothing to save; only
// of_succeeded still tells that the export failed.
TEST_F(Service, WithoutTheWindowTheLoopsAnswerIsKept)
{
    auto ds = listStore(*this, store(tooWide()), 1);
    n_dwr_service_parm parm;
    parm.ib_show_progress = false;
    n_dwr_workbook book;
    n_dwr_service service;
    ASSERT_EQ(service.of_create(ds.get(), &book, path("wide.xls"), &parm, nullptr), 1);
    EXPECT_EQ(service.of_process(), -1);
    EXPECT_FALSE(service.of_succeeded());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Error");
    EXPECT_TRUE(boxes.last().text.contains("256")) << boxes.last().text.toStdString();
    // Closing a failed export writes nothing.
    EXPECT_EQ(service.of_close(), 1);
    EXPECT_FALSE(QFile::exists(path("wide.xls")));
}

// The same overwide sheet, now with progress shown: the failure has to come back through the
// window, and the user must see one message, not one from each level.
TEST_F(Service, AFailedWriteUnderTheWindowIsNotSuccess)
{
    ProgressRecorder recorder;
    auto ds = listStore(*this, store(tooWide()), 1);
    EXPECT_EQ(exportTo(ds.get(), path("wide.xls")), -1);
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_FALSE(QFile::exists(path("wide.xls")));
}

TEST_F(Service, AFailedSaveAnswersMinusOne)
{
    auto ds = list(3);
    n_dwr_service_parm parm;
    parm.ib_show_progress = false;
    n_dwr_workbook book;
    n_dwr_service service;
    // The folder must exist at first, since of_create refuses a path it cannot create. All rows
    // are then processed without trouble, and the failure first shows in of_close, so callers have
    // to check that answer too.
    QDir(dir.path()).mkdir("sub");
    ASSERT_EQ(service.of_create(ds.get(), &book, path("sub/a.xls"), &parm, nullptr), 1);
    ASSERT_EQ(service.of_process(), 1);
    // The folder goes before the file is written.
    ASSERT_TRUE(QDir(path("sub")).removeRecursively());
    EXPECT_EQ(service.of_close(), -1);
    EXPECT_FALSE(service.of_succeeded());
}

TEST_F(Service, NewPageRowsComeFromGroupHeadersAfterRowOne)
{
    const QString objects =
        QStringLiteral("header(height=80 color=\"536870912\" )\nsummary(height=0 color=\"536870912\" )\n"
                       "footer(height=0 color=\"536870912\" )\ndetail(height=80 color=\"536870912\" )\n"
                       "group(level=1 header.height=80 trailer.height=0 by=(\"name\" ) newpage=yes "
                       "header.color=\"536870912\" trailer.color=\"536870912\" )\n") +
        textObject("g1", "header.1", 10, 4, 100, 64, "g") + columnObject("id", 1, 10, 100);
    auto ds = listStore(*this, store(syntaxWith(objects)), 3);
    n_dwr_workbook book;
    n_dwr_service service;
    ASSERT_EQ(service.of_create(ds.get(), &book, path("a.xls")), 1);
    ASSERT_EQ(service.of_analyse_dw(0), 1);
    EXPECT_FALSE(service.of_is_newpage(1));
    // The change row is set by hand, without running the row loop, to show that the check compares
    // it with the row asked for: 2 matches and 3 does not.
    for (const auto &band : service.bands()) {
        if (band->ii_band_type == 2)
            band->il_groupchangerow = 2;
    }
    EXPECT_TRUE(service.of_is_newpage(2));
    EXPECT_FALSE(service.of_is_newpage(3));
}

TEST_F(Service, TooManyCellFormatsFailTheSaveWithTheLibrarysReason)
{
    // Every row's text has a colour of its own: more looks than the file format holds.
    const QString objects =
        kBands + columnObject("id", 1, 10, 200, "font.weight=\"400\" color=\"0~tgetrow() * 3\"");
    // The colours run from 3 for row 1 to 12300 for row 4100, no two alike. of_process still
    // answers 1; the limit is met only when the workbook is saved. The library's reason can still
    // be read from the workbook's handle after the close has failed.
    auto ds = listStore(*this, store(syntaxWith(objects)), 4100);
    n_dwr_service_parm parm;
    parm.ib_show_progress = false;
    n_dwr_workbook book;
    n_dwr_service service;
    ASSERT_EQ(service.of_create(ds.get(), &book, path("looks.xls"), &parm, nullptr), 1);
    ASSERT_EQ(service.of_process(), 1);
    EXPECT_EQ(service.of_close(), -1);
    EXPECT_TRUE(wbl::wb_lastError(book.handle).contains("cell formats")) << wbl::wb_lastError(book.handle).toStdString();
    EXPECT_FALSE(QFile::exists(path("looks.xls")));
}

TEST_F(Service, ARequestorGoneBeforeTheAnalysisGivesNoBandObjects)
{
    auto ds = list(3);
    n_dwr_workbook book;
    n_dwr_service service;
    ASSERT_EQ(service.of_create(ds.get(), &book, path("a.xls")), 1);
    // The service does not own the store, so this really destroys it. The service has to notice
    // that and not use the old pointer: the analysis still answers 1, but with an empty band list
    // and a row count of 0.
    ds.reset();
    // No band object can be registered with a requestor that is gone; none is used.
    EXPECT_EQ(service.of_analyse_dw(0), 1);
    EXPECT_EQ(service.ii_band_count, 0);
    EXPECT_TRUE(service.bands().empty());
    EXPECT_EQ(service.of_rowcount(), 0);
}

TEST_F(Service, ALongListReportsEveryFourteenthPass)
{
    // 999 rows and the closing pass are 1000 units: a report every 1000 / 70 = 14 passes.
    ProgressRecorder recorder;
    auto ds = list(999);
    ASSERT_EQ(exportTo(ds.get(), path("long.xls")), 1);
    QList<int> expected;
    // Pass 14 gives 5 + 0.98, rounded to 6. The last multiple of 14 is 994, which gives 5 + 69.58,
    // rounded to 75, so there are 994 / 14 = 71 reports. The closing pass, number 1000, is no
    // multiple of 14 and sends none.
    for (int pass = 14; pass <= 1000; pass += 14)
        expected << 5 + int(std::lround(pass * 70 / 1000.0));
    ASSERT_EQ(expected.size(), 71);
    EXPECT_EQ(expected.first(), 6);
    EXPECT_EQ(expected.last(), 75);
    EXPECT_EQ(recorder.reports.mid(0, 2), (QList<int>{0, 5}));
    // 75 comes twice in a row: once as the last report of the loop and once as the first of the
    // finishing stage. A list that is too short fails the comparison instead of being read past
    // its end, since mid and value both allow for that.
    EXPECT_EQ(recorder.reports.mid(2, expected.size()), expected);
    // Then the finishing stage from 75, and the close at 100.
    EXPECT_EQ(recorder.reports.value(2 + expected.size()), 75);
    EXPECT_EQ(recorder.reports.last(), 100);
}
