// Every object of the five exportable lists, loaded from a small ledger: the
// control object gives what the list shows and where it shows it.
#include "export/field/n_dwr_field.h"
#include "export/field/test_seams.h"
#include "export/writer/n_dwr_workbook.h"
#include "export/writer/n_dwr_worksheet.h"

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/db/Transaction.h"
#include "platform/win/Registry.h"

#include <QLocale>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/app/AppFixture.h"
#include "tests/export/ListRetrieve.h"
#include "tests/export/field/FieldFixture.h"
#include "tests/support/WallClock.h"
#include "tests/support/XlsReader.h"

using tallyra::test::readsOnTheClock;

namespace
{

// A parent band that answers 0 for its background colour, so a control can be given a band without
// a whole report behind it. The tests set its type and processing where the geometry depends on
// them.
struct Band : n_dwr_band_base {
    int32_t of_descr_bg_color() override { return 0; }
};

// Gives every test the same small ledger and the helpers that write a workbook and read it back.
// The helpers that assert are void functions, and a fatal failure leaves only the helper, which is
// why callers look at HasFatalFailure() before going on.
class FieldLists : public tallyra::test::LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // The dictionary rows come in two classes: the product names 101 and 102, which the
        // purchases and sales refer to, and the user name 201, which the client row refers to.
        exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (101, 'pname', 1, "
             "'红色羊毛围巾', "
             "'羊毛围巾')");
        exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (102, 'pname', 2, "
             "'蓝色帆布背包', "
             "'帆布背包')");
        exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (201, 'username', 1, '小王', "
             "'')");
        exec("INSERT INTO Client (ID, Username, Phone) VALUES (1, 201, '13800000000')");
        // No column list is given, so the values must follow the column order of the table. The
        // amounts agree with price times quantity: 10 * 2 = 20, 10 * 4 = 40 and 4 * 5.5 = 22.
        exec("INSERT INTO Purchase VALUES (1, '2026-03-01 00:00:00', 101, 10, 2, 20, '1', '', '', '', "
             "'Admin', "
             "'')");
        exec("INSERT INTO Purchase VALUES (2, '2026-03-05 00:00:00', 101, 10, 4, 40, '0', '', '', '', "
             "'Admin', "
             "'')");
        exec("INSERT INTO Purchase VALUES (3, '2026-03-06 00:00:00', 102, 4, 5.5, 22, '1', '', '', '', "
             "'Admin', "
             "'')");
        sale(1, 1, 101, 5, 6, "1");
        // SetUp inserts no client 99, so this sale carries a client code without a row of its own
        // here, beside sales whose client does exist.
        sale(2, 99, 101, 2, 7.25, "0");
        sale(3, 1, 102, 1, 8, "0");
        ASSERT_EQ(pb::sqlca().Commit(), 0);
    }
    // Shows the statement and the database's error text when it fails. The failure ends this call
    // but not SetUp; the test framework then skips the test body.
    void exec(const char *sql)
    {
        ASSERT_EQ(pb::sqlca().Execute(QString::fromUtf8(sql)), 0)
            << sql << pb::sqlca().SQLErrText.toStdString();
    }
    // Computes the amount from quantity and price, so sale 2 is stored with 2 * 7.25 = 14.5. The
    // order number comes from the id, as in N2, and the values are bound rather than written into
    // the statement.
    void sale(int id, int client, int pname, double qty, double price, const char *phone)
    {
        ASSERT_EQ(
            pb::sqlca().Execute("INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Price, Amount, Status, "
                                "PayTime, isPhoneOrder, PreparedBy) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                                {id, QStringLiteral("N%1").arg(id), client, pname, qty, price, qty * price,
                                 "76", "2026-04-10 12:00:00", phone, "Admin"}),
            0)
            << pb::sqlca().SQLErrText.toStdString();
    }
    // The list retrieved, with the rows of every drop-down read as the main window reads them.
    void open(pb::DataStore &ds, const QString &name) { tallyra::test::retrieveListWithDropDowns(ds, name); }
    // Lays the sheet's cells out, writes them and saves the workbook.
    static void writeAndSave(n_dwr_workbook &book, n_dwr_worksheet &sheet)
    {
        sheet.updatey(sheet.handle);
        sheet.updatex(sheet.handle);
        // The cell count is asked for here, after the caller has created its cells, and the range
        // starts at index 0, so the whole sheet is written.
        sheet.writecells(sheet.handle, 0, sheet.getcellcount(sheet.handle), 0, true);
        ASSERT_EQ(book.save(book.handle), 1);
    }
    // The cells of the first sheet of the workbook at path, by their value.
    static void cellsByValue(const QString &path, QHash<QString, QJsonObject> &byValue)
    {
        QString readError;
        const QJsonObject dump = tallyra::test::dumpWorkbook(path, &readError);
        // An empty dump means the file could not be read. A dump without cells passes here and
        // leaves byValue empty, which the callers notice when they look for their cells.
        ASSERT_FALSE(dump.isEmpty()) << readError.toStdString();
        // Cells with equal text replace one another in the hash. The callers therefore write
        // object names into the cells, each of which stands for one object.
        for (const QJsonValue &c : dump["sheets"].toArray().at(0).toObject()["cells"].toArray())
            byValue[c.toObject()["value"].toString()] = c.toObject();
    }
};

// Turns the type word of a description into the control's type code. Objects of other types get 0,
// and the tests pass over them.
int16_t typeCode(const QString &type)
{
    if (type == "column")
        return n_dwr_field::dt_column;
    if (type == "compute")
        return n_dwr_field::dt_compute;
    if (type == "text")
        return n_dwr_field::dt_text;
    if (type == "report")
        return n_dwr_field::dt_report;
    return 0;
}

} // namespace

// Walks each list object by object and row by row, and works out the expected value from the store
// itself rather than from the control. The counters at the end prove that the branches were really
// taken.
TEST_F(FieldLists, EveryObjectGivesWhatTheListShowsWhereItShowsIt)
{
    n_dwr_service_parm_base parm;
    for (const QString list : {"d_sale", "d_purchase", "d_stock", "d_analyse", "d_client"}) {
        SCOPED_TRACE(list.toStdString());
        pb::DataStore ds;
        open(ds, list);
        // Retrieving the list can fail fatally inside the helper, which does not leave this test
        // by itself.
        if (HasFatalFailure())
            return;
        const long rows = ds.RowCount();
        int checked = 0, lookups = 0, totals = 0;
        for (const QString &name : ds.Describe("DataWindow.Objects").split('\t')) {
            const int16_t type = typeCode(ds.Describe(name + ".type"));
            if (type == 0)
                continue;
            SCOPED_TRACE(name.toStdString());
            const QString bandName = ds.Describe(name + ".band");
            Band band;
            band.ii_dw_processing = int16_t(ds.Describe("DataWindow.Processing").toInt());
            // Detail becomes 3 and summary 5; an object of any other band is treated as type 1.
            // Only 3 together with processing 1 calls for the grid's height rule below.
            band.ii_band_type = bandName == "detail" ? 3 : bandName == "summary" ? 5 : 1;
            n_dwr_field f;
            f.inv_parm = &parm;
            f.of_setparentband(&band);
            // Both bases and the sub-band start are 0, so the edges can be compared with the
            // described positions without any offset.
            ASSERT_EQ(f.of_register(&ds, nullptr, nullptr, 0, 0, 0, false), 1);
            ASSERT_EQ(f.of_init(name, type), 1);

            // Edges in the list's units.
            const int x = ds.Describe(name + ".x").toInt(), y = ds.Describe(name + ".y").toInt();
            const int width = ds.Describe(name + ".width").toInt();
            EXPECT_EQ(f.of_get_x1(), x);
            EXPECT_EQ(f.of_get_x2(), x + width);
            EXPECT_EQ(f.of_get_y1(1), y);
            // In the grid's detail a control reaches to the bottom of its row.
            const int bottom = bandName == "detail" && band.ii_dw_processing == 1
                                   ? ds.Describe("evaluate('rowheight()', 1)").toInt()
                                   : y + ds.Describe(name + ".height").toInt();
            // In a grid the bottom is the row height whatever the object's own height says: with a
            // row of 120 and a top of 20 the control is 100 high and ends at 120.
            EXPECT_EQ(f.of_get_y2(1), bottom);

            for (long r = 1; r <= rows; ++r) {
                // The cell first: a code met for the first time is looked up by the
                // general road, a code met again is read from what it kept.
                n_dwr_cell cell;
                f.of_getcell(r, cell);
                const pb::Value v = f.of_getvalue(r);
                tallyra::test::expectCellOf(v, cell);
                // A plain column has no such expression and falls through to the column branch. A
                // computed field with some other expression is checked only by comparing its cell
                // with its value.
                const QString expr = ds.Describe(name + ".expression");
                if (type == n_dwr_field::dt_text) {
                    EXPECT_EQ(v, pb::Value(ds.Describe(name + ".text")));
                } else if (expr == "getrow()") {
                    EXPECT_EQ(v, pb::Value(double(r)));
                } else if (expr.startsWith("sum(")) {
                    // Cuts the column name out of the brackets: sum(amount) has 11 characters, so
                    // 6 are taken from position 4. The form suits sums without a range, because
                    // "amount for all" would not name a column.
                    const QString column = expr.mid(4, expr.size() - 5).trimmed();
                    double sum = 0;
                    for (long s = 1; s <= rows; ++s)
                        sum += ds.GetItemNumber(s, column);
                    // The type is settled before the number is read, so that a text or a null
                    // cannot pass as a numeric total.
                    ASSERT_EQ(v.type(), pb::Value::Type::Number);
                    // A tolerance is allowed because the two sums may add their fractions in a
                    // different order.
                    EXPECT_NEAR(v.toDouble(), sum, 1e-9) << expr.toStdString();
                    ++totals;
                } else if (type == n_dwr_field::dt_column) {
                    const QString dddw = ds.Describe(name + ".dddw.name");
                    const QString values = ds.Describe(name + ".values");
                    // Here "!" and "?" are answers without a usable value, so either a named
                    // drop-down or a filled code table makes the column a lookup.
                    const bool lookup = !(dddw == "!" || dddw == "?" || dddw.isEmpty()) ||
                                        !(values == "!" || values == "?" || values.isEmpty());
                    const pb::Value item = ds.GetItem(r, name);
                    if (lookup) {
                        // The drop-down's or code table's display text, "" for a null code.
                        EXPECT_EQ(v, pb::Value(item.isNull() ? QString("") : ds.displayText(name, r)));
                        // Null codes are not counted, so the check at the end needs at least one
                        // real code that was turned into its display text.
                        lookups += item.isNull() ? 0 : 1;
                    } else if (item.isNull()) {
                        // A plain null must stay null, unlike the null code of a lookup, which
                        // shows as an empty text.
                        EXPECT_TRUE(v.isNull());
                    } else if (f.is_coltype == "n") {
                        EXPECT_EQ(v, pb::Value(item.toDouble()));
                    } else if (f.is_coltype == "dt") {
                        // Compares the day and the time as they read, not as a point on the time
                        // line, so the machine's zone does not enter into it.
                        EXPECT_TRUE(readsOnTheClock(v, item.toDateTime().date(), item.toDateTime().time()));
                    } else {
                        EXPECT_EQ(v, pb::Value(item.toString()));
                    }
                }
            }
            ++checked;
        }
        // Without these lower bounds a list that gave no objects or no codes would pass with
        // nothing compared.
        EXPECT_GT(checked, 5);
        EXPECT_GT(lookups, 0);
        // d_client is left out because it need not contain a sum.
        if (list != "d_client") {
            EXPECT_GT(totals, 0);
        }
    }
}

// Sends the format of each object through a saved file and compares what is read back with the
// description. Each cell holds the object's name, which is how it is found again.
TEST_F(FieldLists, CellsOfEveryListCarryTheLookOfTheirObjects)
{
    n_dwr_service_parm_base parm;
    for (const QString list : {"d_sale", "d_purchase", "d_stock", "d_analyse", "d_client"}) {
        SCOPED_TRACE(list.toStdString());
        pb::DataStore ds;
        open(ds, list);
        if (HasFatalFailure())
            return;
        QTemporaryDir dir;
        const QString path = dir.filePath(list + ".xls");
        // The look each object's row-1 cell must have, by its column in the sheet.
        QList<QJsonObject> expected;
        {
            // The inner block releases the workbook and the sheet before the file is read back;
            // the expectations live outside it because they are needed afterwards.
            auto book = std::make_shared<n_dwr_workbook>();
            // The two calls report success differently: of_create gives 0, while save gives 1.
            ASSERT_EQ(book->of_create("97", path, true), 0);
            auto sheet = book->of_addworksheet("Sheet1");
            ASSERT_TRUE(sheet);
            int32_t x = 0;
            for (const QString &name : ds.Describe("DataWindow.Objects").split('\t')) {
                const int16_t type = typeCode(ds.Describe(name + ".type"));
                // Embedded reports are skipped along with unknown types, since they have no font
                // or alignment to compare here.
                if (type == 0 || type == n_dwr_field::dt_report)
                    continue;
                Band band;
                n_dwr_field f;
                f.inv_parm = &parm;
                f.of_setparentband(&band);
                ASSERT_EQ(f.of_register(&ds, book.get(), nullptr, 0, 0, 0, false), 1);
                ASSERT_EQ(f.of_init(name, type), 1);
                // A marker text in every cell, so that each lands as a text cell of its own.
                sheet->of_create_cell(x, x + 300, 0, 80, name, f.of_get_format(1), 0);
                // Puts the cells side by side, the first from 0 to 300 and the next from 300 to
                // 600, so that none overlaps another.
                x += 300;
                // A missing alignment converts to 0 and so counts as left: 0 becomes 1, 1 becomes
                // 3 and 2 stays 2 in the expected values.
                const int align = ds.Describe(name + ".alignment").toInt();
                // The sign of the described font height is dropped, so -10 and 10 both expect a
                // size of 10.
                expected << QJsonObject{{"name", name},
                                        {"font", ds.Describe(name + ".font.face")},
                                        {"size", std::abs(ds.Describe(name + ".font.height").toInt())},
                                        {"weight", ds.Describe(name + ".font.weight").toInt()},
                                        // left, right, centre as the file numbers them
                                        {"halign", align == 1   ? 3
                                                   : align == 2 ? 2
                                                                : 1}};
            }
            writeAndSave(*book, *sheet);
            if (HasFatalFailure())
                return;
        }
        QHash<QString, QJsonObject> byName;
        cellsByValue(path, byName);
        if (HasFatalFailure())
            return;
        ASSERT_GT(expected.size(), 5);
        for (const QJsonObject &e : expected) {
            const QJsonObject cell = byName.value(e["name"].toString());
            SCOPED_TRACE(e["name"].toString().toStdString());
            // An empty object means the marker text was not in the file, so there is no look to
            // compare.
            ASSERT_FALSE(cell.isEmpty());
            EXPECT_EQ(cell["font"].toString(), e["font"].toString());
            // The size is read as a double, so a fractional size in the file fails instead of
            // being cut to the expected whole number.
            EXPECT_EQ(cell["size"].toDouble(), e["size"].toInt());
            EXPECT_EQ(cell["weight"].toInt(), e["weight"].toInt());
            EXPECT_EQ(cell["halign"].toInt(), e["halign"].toInt());
            // Every list is a grid: cells without a border of their own get the grid's lines.
            EXPECT_NE(cell["border"].toArray().at(0).toInt(), 0);
        }
    }
}

// The number format of each exported cell shows what the list shows, under a
// machine whose own regional values differ (a stray time zone in its time form).
TEST_F(FieldLists, CellNumberFormatsShowWhatTheListShows)
{
    const QString international = "HKEY_CURRENT_USER\\Control Panel\\International";
    ASSERT_EQ(pb::RegistrySet(international, "sShortDate", "d MMM yyyy"), 1);
    ASSERT_EQ(pb::RegistrySet(international, "sTimeFormat", "HH:mm:ss t"), 1);
    ASSERT_EQ(pb::RegistrySet(international, "sCurrency", "€"), 1);
    // A default-made QLocale takes the locale in force, so this copy must be made before
    // setDefault changes it.
    const QLocale savedLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    resetSystemFormatsForTesting();
    // Every display format the lists use, by the type of what it formats.
    const QHash<QPair<QString, QString>, QString> expectedFormat = {
        {{"[general]", "s"}, "General"},
        {{"[general]", "n"}, "General"},
        {{"[general]", "dt"}, "yyyy-mm-dd"},
        {{"#,##0.00", "n"}, "#,##0.00"},
        {{"#,##0", "n"}, "#,##0"},
        {{"[shortdate] [time]", "dt"}, "yyyy-mm-dd hh:mm:ss"},
    };
    n_dwr_service_parm_base parm;
    int dateTimes = 0;
    for (const QString list : {"d_sale", "d_purchase", "d_stock", "d_analyse", "d_client"}) {
        SCOPED_TRACE(list.toStdString());
        pb::DataStore ds;
        open(ds, list);
        // Leaves the loop rather than the test, so that the locale is still put back below.
        if (HasFatalFailure())
            break;
        QTemporaryDir dir;
        const QString path = dir.filePath(list + ".xls");
        QHash<QString, QString> expected; // by object name
        {
            auto book = std::make_shared<n_dwr_workbook>();
            ASSERT_EQ(book->of_create("97", path, true), 0);
            auto sheet = book->of_addworksheet("Sheet1");
            ASSERT_TRUE(sheet);
            int32_t x = 0;
            for (const QString &name : ds.Describe("DataWindow.Objects").split('\t')) {
                const int16_t type = typeCode(ds.Describe(name + ".type"));
                const QString format = ds.Describe(name + ".format");
                // Texts and reports are left out, and so are objects whose description names no
                // format.
                if ((type != n_dwr_field::dt_column && type != n_dwr_field::dt_compute) || format == "!" ||
                    format == "?")
                    continue;
                Band band;
                n_dwr_field f;
                f.inv_parm = &parm;
                f.of_setparentband(&band);
                ASSERT_EQ(f.of_register(&ds, book.get(), nullptr, 0, 0, 0, false), 1);
                ASSERT_EQ(f.of_init(name, type), 1);
                // A computed text is General whatever its format says.
                const QString coltype = type == n_dwr_field::dt_compute && f.is_coltype == "s" ? "s" : f.is_coltype;
                // The type is part of the key because one display format can lead to different
                // cell formats: "[general]" is General for a number but yyyy-mm-dd for a
                // date-time. The format is lowered so that its spelling in the list does not
                // matter.
                const auto key = qMakePair(format.toLower(), coltype);
                // A format that is not in the table stops the test with the object's name; value()
                // alone would quietly expect an empty format.
                ASSERT_TRUE(expectedFormat.contains(key)) << name.toStdString() << " " << format.toStdString()
                                                          << " " << coltype.toStdString();
                expected[name] = expectedFormat.value(key);
                if (key.first == "[shortdate] [time]") {
                    // The form in the table is the one the list shows.
                    const QDateTime when = ds.GetItemDateTime(1, name);
                    // The two patterns mean the same form. Qt writes months as MM and minutes as
                    // mm, while the cell format uses mm for both.
                    EXPECT_EQ(ds.displayText(name, 1), when.toString("yyyy-MM-dd HH:mm:ss"));
                    ++dateTimes;
                }
                sheet->of_create_cell(x, x + 300, 0, 80, name, f.of_get_format(1), 0);
                x += 300;
            }
            writeAndSave(*book, *sheet);
            if (HasFatalFailure())
                return;
        }
        QHash<QString, QJsonObject> byName;
        cellsByValue(path, byName);
        if (HasFatalFailure())
            return;
        // A cell that is missing from the file yields an empty format and so fails here as well.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(byName.value(it.key())["format"].toString(), it.value()) << it.key().toStdString();
    }
    QLocale::setDefault(savedLocale);
    resetSystemFormatsForTesting();
    // Makes sure at least one date-time column went through the check of its displayed form.
    EXPECT_GT(dateTimes, 0);
}
