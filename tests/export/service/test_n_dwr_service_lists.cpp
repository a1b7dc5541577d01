// The five lists of the main window, filled from a generated ledger, exported
// through the service and read back by independent readers; and a generated
// report with two group levels and a trailer.
#include "export/band/n_dwr_service_parm.h"
#include "export/service/n_dwr_service.h"
#include "export/writer/n_dwr_workbook.h"
#include "export/writer/n_dwr_worksheet.h"

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Value.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/app/AppFixture.h"
#include "tests/export/ListRetrieve.h"
#include "tests/export/service/ServiceFixture.h"
#include "tests/support/XlsReader.h"

using namespace tallyra::test;

namespace
{

// One exported object of a list: where it is and what it is.
struct ListObject {
    // The name under which Describe, GetItem and displayText are asked about the object.
    QString name;
    QString type; // "text", "column", "compute"
    QString band;
    // Left edge in the list's own units; it orders the objects and finds the sheet column a total
    // belongs to.
    int x = 0;
    // Not 0 for objects from objectsOf, which matters because the width check divides by it.
    int width = 0;
};

// Gives each test a freshly filled ledger, a temporary directory for the workbooks and a counter
// of message boxes. The helpers read the list side (objectsOf) and the workbook side (rowCells) in
// the same left-to-right order, so the two can be compared position by position.
class ServiceLists : public LedgerTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because generateLedger writes through the shared
        // pb::sqlca().
        LedgerTest::SetUp();
        generateLedger();
    }

    // A failed ASSERT returns from this helper only, so the caller goes on to its next statement;
    // the failure is still recorded as fatal, and gtest then skips the test body after SetUp.
    void exec(const QString &sql, const QList<pb::Value> &args = {})
    {
        ASSERT_EQ(pb::sqlca().Execute(sql, args), 0)
            << sql.toStdString() << pb::sqlca().SQLErrText.toStdString();
    }

    // 30 sales, purchases and clients: drop-down codes of products, users,
    // statuses and shipping, date-times, a null comment and a negative amount.
    void generateLedger()
    {
        // The position fixes the codes: the first product gets ID 101 and DCode 1, the third ID
        // 103 and DCode 3. Purchases and sales refer to the ID.
        const QStringList products = {"红色羊毛围巾", "蓝色帆布背包", "白瓷茶杯"};
        for (int i = 0; i < products.size(); ++i)
            exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (?, 'pname', ?, ?, '')",
                 {101 + i, i + 1, products[i]});
        // User entry 200 + i and client i are made as a pair: client 7 has Username 207, which is
        // the entry named 客户7. Client 7 is also the one with a null remark.
        for (int i = 1; i <= 30; ++i) {
            exec(
                "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (?, 'username', ?, ?, '')",
                {200 + i, i, QStringLiteral("客户%1").arg(i)});
            exec("INSERT INTO Client (ID, ClientClass, Username, Alipay, Consignee, Address, Tel, Phone, "
                 "ClientRemark, QQ, Email) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                 {i, QStringLiteral("%1").arg(i % 3), 200 + i, QStringLiteral("pay%1@example.com").arg(i),
                  QStringLiteral("收件人%1").arg(i), QStringLiteral("城南路%1号").arg(i), "010-1234",
                  QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')),
                  i == 7 ? pb::Value() : pb::Value(QStringLiteral("备注%1").arg(i)), "12345", "a@b.c"});
        }
        // Days on from a clock reading: no summer-time change of the machine's zone moves the hours.
        const QDateTime start = pb::wallClock(QDate(2026, 3, 1), QTime(9, 15, 0));
        // Each record lies one day and one minute after the one before: i = 1 gives 2026-03-02
        // 09:16:00 and i = 30 gives 2026-03-31 09:45:00. Both date and time differ per row, so a
        // row exported in the wrong place shows up.
        for (int i = 1; i <= 30; ++i) {
            // Runs through 1 to 5; i = 5 gives 1 and i = 4 gives 5.
            const double qty = i % 5 + 1;
            const double price = 3.5 + i;
            // Row 13 is the negative one: quantity 4 at 16.5 gives -66.
            const double amount = i == 13 ? -qty * price : qty * price;
            const QString at = start.addSecs(qint64(i) * 86400 + i * 60).toString("yyyy-MM-dd HH:mm:ss");
            // The factors agree with each other: ten times the quantity at half the price is five
            // times the amount. For i = 13 that is 40 at 8.25, stored as -330. The product code
            // cycles through 101 to 103.
            exec("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier, Handled, "
                 "Supplierno, PreparedBy, Remark) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                 {i, at, 101 + i % 3, qty * 10, price / 2, amount * 5, QStringLiteral("%1").arg(i % 2), "S",
                  "1", QStringLiteral("P%1").arg(i), "Admin", ""});
            // The status is stored as text and cycles through 74, 75 and 76, and the product code
            // follows the same cycle as in the purchase. Sale 5 has the null comment, which must
            // come out as an empty cell.
            exec(
                "INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Price, Amount, Status, Comments, "
                "OrderTime, PayTime, Handled, isPhoneOrder, PreparedBy) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                {i, QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0')), i, 101 + i % 3, qty, price, amount,
                 QStringLiteral("%1").arg(74 + i % 3),
                 i == 5 ? pb::Value() : pb::Value(QStringLiteral("说明%1").arg(i)), at, at, "1",
                 QStringLiteral("%1").arg(i % 2), "Admin"});
        }
        ASSERT_EQ(pb::sqlca().Commit(), 0);
    }

    // The list retrieved, with the rows of every drop-down read as the main window reads them.
    void open(pb::DataStore &ds, const QString &name) { tallyra::test::retrieveListWithDropDowns(ds, name); }

    // The visible objects of a band, left to right.
    static QList<ListObject> objectsOf(pb::DataStore &ds, const QString &band)
    {
        // Collects what should take up a sheet column or hold a text, judged only by what the
        // DataWindow describes about itself, so the expectation does not depend on the exporter.
        QList<ListObject> out;
        // DataWindow.Objects answers the names in one string with tabs between them.
        for (const QString &name : ds.Describe("DataWindow.Objects").split('\t')) {
            const QString type = ds.Describe(name + ".type");
            // Lines, rectangles and other kinds are passed over, since the checks compare texts
            // and values only.
            if (type != "text" && type != "column" && type != "compute")
                continue;
            // Only a plain "0" counts as hidden. A zero-width object is dropped too, as it would
            // otherwise claim a column and later be a divisor.
            if (ds.Describe(name + ".band") != band || ds.Describe(name + ".visible") == "0" ||
                ds.Describe(name + ".width") == "0")
                continue;
            out.append(
                {name, type, band, ds.Describe(name + ".x").toInt(), ds.Describe(name + ".width").toInt()});
        }
        // Stable, so objects with the same left edge keep the order in which the DataWindow names
        // them.
        std::stable_sort(out.begin(), out.end(),
                         [](const ListObject &a, const ListObject &b) { return a.x < b.x; });
        return out;
    }

    // The cells of a sheet row that hold something, by column.
    static QMap<int, QJsonObject> rowCells(const QJsonObject &sheet, int row)
    {
        // QMap iterates by ascending key, so callers get the cells left to right whatever order
        // the dump lists them in.
        QMap<int, QJsonObject> out;
        for (const QJsonValue &v : sheet.value("cells").toArray()) {
            const QJsonObject cell = v.toObject();
            if (cell.value("r").toInt() != row)
                continue;
            // An empty text cell may exist just to carry formatting, and it would add an empty
            // entry to the header comparison.
            if (cell.value("type").toString() == "text" && cell.value("value").toString().isEmpty())
                continue;
            // Blank cells and other types go the same way; a number is kept even when it is 0.
            if (cell.value("type").toString() != "text" && cell.value("type").toString() != "number")
                continue;
            out.insert(cell.value("c").toInt(), cell);
        }
        return out;
    }

    // Removed with its workbooks when the fixture is destroyed.
    QTemporaryDir dir;
    // Its count is checked after each export, which must finish without raising a message box.
    pb::ScopedMessageBoxAnswers boxes;
};

// The fields of a CSV text, row by row (quotes doubled inside quoted fields).
QList<QStringList> parseCsv(const QString &csv)
{
    // Reads character by character with a single state, inside or outside quotes. For example, the
    // line "a ""b"", c",d gives the two fields a "b", c and d.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar ch = csv[i];
        if (quoted) {
            // This test must come before the one for a closing quote: a doubled quote stands for
            // one literal quote, and the extra step skips its second half.
            if (ch == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                // Commas and line breaks inside quotes belong to the field and end nothing.
                field += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            row << field;
            field.clear();
        } else if (ch == '\n') {
            // The last field of a line has no comma after it, so the line end has to add it.
            row << field;
            rows << row;
            row.clear();
            // A carriage return outside quotes is dropped, so both line-ending styles give the
            // same fields.
            field.clear();
        } else if (ch != '\r') {
            field += ch;
        }
    }
    // Takes in a last line without a line break. When the text ends with one, field and row are
    // both empty here and no extra row appears.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// The column of a summary "sum(column ...)" expression, "" for another expression.
QString summedColumn(const QString &expression)
{
    // "sum(amount for all)" loses its first four characters, and the rest is cut at the first
    // space or closing bracket, leaving "amount". The prefix test is case-sensitive.
    const QString e = expression.trimmed();
    if (!e.startsWith("sum("))
        return QString();
    const QString inner = e.mid(4).trimmed();
    return inner.left(inner.indexOf(QRegularExpression("[ )]")));
}

} // namespace

// Works in two passes. The first retrieves and exports the lists and keeps their stores; the
// second compares each workbook with its store, through the raw dump for types, values and fonts
// and through the CSV for the text as displayed.
TEST_F(ServiceLists, EachListExportsAsTheListShowsIt)
{
    // Stores, files and CSV texts are filled in this order, so one index selects the matching
    // entry in each.
    const QStringList lists = {"d_sale", "d_purchase", "d_stock", "d_analyse", "d_client"};
    // Every list exported first, so that LibreOffice starts once to read them all.
    std::vector<std::unique_ptr<pb::DataStore>> stores;
    QStringList files;
    for (const QString &list : lists) {
        SCOPED_TRACE(list.toStdString());
        auto ds = std::make_unique<pb::DataStore>();
        open(*ds, list);
        // A fatal failure inside open ends only that helper, so it has to be asked for here before
        // the store is used.
        if (HasFatalFailure())
            return;
        const QString file = dir.filePath(list + ".xls");
        ASSERT_EQ(exportThroughService(ds.get(), file), 1);
        EXPECT_EQ(boxes.count(), 0);
        // The store must outlive this loop, because the second pass takes its expected values from
        // it.
        stores.push_back(std::move(ds));
        files << file;
    }
    QString officeError;
    const QStringList csvs = officeCsv(files, &officeError);
    ASSERT_TRUE(officeError.isEmpty()) << officeError.toStdString();
    // Guards the indexing by list in the second pass.
    ASSERT_EQ(csvs.size(), lists.size());

    for (int l = 0; l < lists.size(); ++l) {
        const QString &list = lists[l];
        SCOPED_TRACE(list.toStdString());
        pb::DataStore &ds = *stores[l];
        const int rows = int(ds.RowCount());
        const QString &file = files[l];

        QString error;
        const QJsonObject book = dumpWorkbook(file, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QJsonArray sheets = book.value("sheets").toArray();
        ASSERT_EQ(sheets.size(), 1);
        const QJsonObject sheet = sheets.first().toObject();
        const QList<QStringList> csv = parseCsv(csvs[l]);
        // One header line plus the list rows, so csv[r] exists for each row read below; a totals
        // line comes on top of that.
        ASSERT_GE(csv.size(), rows + 1);

        // The header texts, left to right, in the first row.
        QStringList headerTexts;
        for (const ListObject &o : objectsOf(ds, "header"))
            headerTexts << ds.Describe(o.name + ".text");
        QStringList firstRow;
        for (const QJsonObject &cell : rowCells(sheet, 0))
            firstRow << cell.value("value").toString();
        // Keeps the comparison below from passing on two empty or nearly empty lists.
        ASSERT_GE(headerTexts.size(), 5);
        EXPECT_EQ(firstRow, headerTexts);

        // One sheet column per detail object, in the list's order.
        const QList<ListObject> detail = objectsOf(ds, "detail");
        // Fatal, because the loops below take the position in detail as the sheet column.
        ASSERT_EQ(sheet.value("ncols").toInt(), detail.size());
        // List rows count from 1 and sheet rows from 0. With the header in sheet row 0, list row r
        // stands in sheet row r, and the same holds for the CSV lines.
        for (int r = 1; r <= rows; ++r) {
            SCOPED_TRACE(r);
            for (int c = 0; c < detail.size(); ++c) {
                const ListObject &o = detail[c];
                SCOPED_TRACE(o.name.toStdString());
                const QString shown = ds.displayText(o.name, r);
                const QJsonObject cell = cellAt(sheet, r, c);
                const QString type = cell.value("type").toString();
                // Only a column has an item to fetch. A compute gets a null value, which is not a
                // date-time, and so falls through to the text comparison.
                const pb::Value item = o.type == "column" ? ds.GetItem(r, o.name) : pb::Value();
                if (item.type() == pb::Value::Type::DateTime) {
                    // A date-time is a date cell holding the same moment.
                    EXPECT_TRUE(cell.value("is_date").toBool());
                    // The serial counts days, so 1e-6 allows less than a tenth of a second. The
                    // text comparison is skipped for dates, whose displayed form may differ from
                    // the list's.
                    EXPECT_NEAR(cell.value("value").toDouble(), n_dwr_worksheet::serialOf(item.toDateTime()),
                                1e-6);
                    continue;
                }
                // value(c) answers an empty string when the CSV line is shorter, so cells left off
                // at the end count as empty instead of failing the access.
                EXPECT_EQ(csv[r].value(c), shown);
                if (shown.isEmpty()) {
                    // An empty display may be written as no cell, as a blank cell or as an empty
                    // text.
                    EXPECT_TRUE(type.isEmpty() || type == "blank" ||
                                cell.value("value").toString().isEmpty());
                } else if (ds.Describe(o.name + ".format").contains("0")) {
                    // A format with a 0 digit marks a numeric column, which must be stored as a
                    // number and not as text that looks right.
                    EXPECT_EQ(type, "number");
                }
            }
        }

        // The totals row holds the sums of the rows.
        int totals = 0;
        // The expected sum is worked out again from the rows, then checked against both the stored
        // number and the displayed text.
        for (const ListObject &o : objectsOf(ds, "summary")) {
            const QString column = summedColumn(ds.Describe(o.name + ".expression"));
            if (column.isEmpty())
                continue;
            double sum = 0;
            for (int r = 1; r <= rows; ++r)
                sum += ds.GetItemNumber(r, column);
            int c = 0;
            // Finds the first detail column whose right edge lies beyond the total's left edge.
            // With columns at 0 and 300, each 300 wide, a total at x 310 passes the first (300 <=
            // 310) and stops at the second (600 > 310), so c is 1.
            while (c < detail.size() && detail[c].x + detail[c].width <= o.x)
                ++c;
            const QJsonObject cell = cellAt(sheet, rows + 1, c);
            // Sheet row rows + 1 comes directly after the header in row 0 and the list rows 1 to
            // rows.
            EXPECT_EQ(cell.value("type").toString(), "number") << o.name.toStdString();
            EXPECT_NEAR(cell.value("value").toDouble(), sum, 1e-6) << o.name.toStdString();
            EXPECT_EQ(csv[rows + 1].value(c), ds.displayText(o.name, 1)) << o.name.toStdString();
            ++totals;
        }
        // d_client may have no sums; the others must have at least one, or the loop above could
        // pass without checking a total.
        if (list != "d_client") {
            EXPECT_GT(totals, 0);
        }
        // The header, one row per list row and the totals row; nothing else.
        EXPECT_EQ(sheet.value("nrows").toInt(), rows + 1 + (totals > 0 ? 1 : 0));

        // Column widths follow the list's widths; every cell has its object's face.
        const QJsonObject widths = sheet.value("col_widths").toObject();
        // Sheet width per list unit. Units differ between the two, so only the ratio can be
        // compared: equal ratios mean the columns kept their proportions.
        QList<double> ratios;
        for (int c = 0; c < detail.size(); ++c)
            ratios << widths.value(QString::number(c)).toDouble() / detail[c].width;
        const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
        // A width missing from the dump reads as 0 and fails here. This also keeps the division
        // below meaningful.
        EXPECT_GT(*lo, 0);
        // The widest ratio may exceed the narrowest by less than 10 percent, which leaves room for
        // rounding to the sheet's width steps.
        EXPECT_LT(*hi / *lo, 1.1) << "widths do not follow the list";
        // The face is taken from the first list row, one cell per detail object.
        for (int c = 0; c < detail.size(); ++c)
            EXPECT_EQ(cellAt(sheet, 1, c).value("font").toString(),
                      ds.Describe(detail[c].name + ".font.face"));
    }
}

namespace
{

// Builds a report with regions (level 1) that hold cities (level 2). Labels stand at x 10 and the
// amounts and their sums at x 320, so the figures share one position through detail, trailers and
// summary.
QString groupedReport()
{
    auto text = [](const QString &name, const QString &band, int x, const QString &t) {
        return textObject(name, band, x, 4, 300, 64, t);
    };
    // The arguments go in by steps: band and expression fill %1 and %2 together, then x and name
    // take the lowest marker left, %3 and %4. Changing the order of the calls would swap the
    // values.
    auto compute = [](const QString &name, const QString &band, int x, const QString &expr) {
        return QStringLiteral(
                   "compute(band=%1 alignment=\"0\" expression=\"%2\" border=\"0\" color=\"0\" x=\"%3\" "
                   "y=\"4\" height=\"64\" width=\"300\" format=\"[general]\" name=%4 visible=\"1\" "
                   "font.face=\"Arial\" font.height=\"-10\" font.weight=\"400\" background.mode=\"1\" "
                   "background.color=\"536870912\" )\n")
            .arg(band, expr)
            .arg(x)
            .arg(name);
    };
    // The footer has height 0 and no objects, so it should add no sheet row. Bands named header.1
    // and trailer.2 belong to the group level after the dot.
    return QStringLiteral(
               "release 12.5;\n"
               "datawindow(units=0 color=16777215 processing=0 )\n"
               "header(height=80 color=\"536870912\" )\nsummary(height=80 color=\"536870912\" )\n"
               "footer(height=0 color=\"536870912\" )\ndetail(height=80 color=\"536870912\" )\n"
               "table(column=(type=char(10) name=region dbname=\"region\" )\n"
               " column=(type=char(10) name=city dbname=\"city\" )\n"
               " column=(type=decimal(2) name=amount dbname=\"amount\" ) )\n"
               "group(level=1 header.height=80 trailer.height=80 by=(\"region\" ) header.color=\"536870912\" "
               "trailer.color=\"536870912\" )\n"
               "group(level=2 header.height=80 trailer.height=80 by=(\"city\" ) header.color=\"536870912\" "
               "trailer.color=\"536870912\" )\n") +
           text("t_title", "header", 10, "Report") +
           compute("c_region", "header.1", 10, "'Region ' + region") +
           compute("c_city", "header.2", 10, "'City ' + city") +
           QStringLiteral(
               "column(band=detail id=3 alignment=\"1\" border=\"0\" color=\"0\" x=\"320\" y=\"4\" "
               "height=\"64\" width=\"300\" format=\"[general]\" name=amount visible=\"1\" "
               "font.face=\"Arial\" font.height=\"-10\" font.weight=\"400\" background.mode=\"1\" "
               "background.color=\"536870912\" )\n") +
           text("t_city", "trailer.2", 10, "City total") +
           compute("s_city", "trailer.2", 320, "sum(amount for group 2)") +
           text("t_region", "trailer.1", 10, "Region total") +
           compute("s_region", "trailer.1", 320, "sum(amount for group 1)") +
           text("t_all", "summary", 10, "Total") + compute("s_all", "summary", 320, "sum(amount for all)");
}

} // namespace

// Covers group bands with hand-made rows and no database. Each sheet row is reduced to one line of
// text, so the order of bands and the values in them are checked in a single comparison.
TEST(ServiceReport, GroupHeadersAndSumsLandInTheirRows)
{
    pb::ScopedMessageBoxAnswers boxes;
    QTemporaryDir dir;
    pb::DataStore ds;
    QString error;
    ASSERT_EQ(ds.Create(groupedReport(), &error), 1) << error.toStdString();
    // Already sorted by region and city, since groups break where neighbouring rows differ. City y
    // has a single row, so its total must equal that row.
    const struct {
        const char *region, *city;
        double amount;
    } rows[] = {{"A", "x", 1}, {"A", "x", 2}, {"A", "y", 3}, {"B", "z", 4}, {"B", "z", 5}};
    for (const auto &r : rows) {
        // InsertRow(0) appends and answers the new row's number, which the SetItem calls need.
        const long row = ds.InsertRow(0);
        ds.SetItem(row, "region", pb::Value(QString::fromLatin1(r.region)));
        ds.SetItem(row, "city", pb::Value(QString::fromLatin1(r.city)));
        ds.SetItem(row, "amount", pb::Value(r.amount));
    }
    // Has to follow the last SetItem, as the group breaks are worked out from the values present
    // at this moment.
    ds.GroupCalc();

    const QString file = dir.filePath("report.xls");
    ASSERT_EQ(exportThroughService(&ds, file), 1);

    const QJsonObject sheet = dumpWorkbook(file, &error).value("sheets").toArray().first().toObject();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QStringList lines;
    // Empty cells are left out but empty rows are not: a stray blank row would give an empty line
    // and fail the comparison.
    for (int r = 0; r < sheet.value("nrows").toInt(); ++r) {
        QStringList values;
        for (int c = 0; c < sheet.value("ncols").toInt(); ++c) {
            const QJsonValue v = cellAt(sheet, r, c).value("value");
            // Numbers print without needless decimals, so a stored 3.0 reads "3" whatever the
            // cell's format.
            const QString s = v.isDouble() ? QString::number(v.toDouble()) : v.toString();
            if (!s.isEmpty())
                values << s;
        }
        lines << values.join(' ');
    }
    // Trailers close from the inner group outwards. City x gives 1 + 2 = 3 and city y gives 3, so
    // region A has 6; city z gives 4 + 5 = 9, which is also region B; the summary has 6 + 9 = 15.
    EXPECT_EQ(lines, (QStringList{"Report", "Region A", "City x", "1", "2", "City total 3", "City y", "3",
                                  "City total 3", "Region total 6", "Region B", "City z", "4", "5",
                                  "City total 9", "Region total 9", "Total 15"}));
}
