// The chart module: the floating amount over a column, the click that
// narrows the pie to a month, the pie read again with the chart, and the
// month-end function behind it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QMap>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "admin/data_maintenance.h"
#include "admin/m_main.h"
#include "admin/w_sysset.h"
#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "ledger/w_import_taobao.h"
#include "ledger/w_sale.h"
#include "mainwin/gf_getmonthlastday.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "platform/runtime/Units.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/FixedClock.h"

using tallyra::test::MainTest;

namespace
{

class ChartTest : public MainTest
{
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        pb::Transaction &t = pb::sqlca();
        t.Execute(
            QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                           "(501, 'pname', 1, 'red apple', 'apple'), (502, 'pname', 2, 'pear', 'pear')"));
        // May 2026: 99.567 in all, the last sale at 18:00 on its last day;
        // June 2026: one sale; and one sale not paid yet.
        t.Execute(QStringLiteral(
            "INSERT INTO Sale (ID, OrderNo, PName, Amount, PayTime) VALUES "
            "(1, 'a', 501, 50, '2026-05-01 00:00:00'), (2, 'b', 502, 49.567, '2026-05-31 18:00:00'), "
            "(3, 'c', 501, 20, '2026-06-01 00:00:00'), (4, 'd', 502, 7, '1900-01-01 00:00:01')"));
        t.Commit();
        w_main &w = open();
        w.uo_listbar->of_selectbutton(qint32(5));
        w.widget()->resize(1400, 900);
        w.widget()->show();
        QApplication::processEvents();
    }

    QWidget *viewport() { return window->dw_report->view()->viewport(); }

    // A point of the chart over the column of `dataPoint`, or over no column
    // at all when it is 0.
    std::optional<QPoint> pointOver(int dataPoint, int skip = 0)
    {
        const QSize size = viewport()->size();
        for (int y = 2; y < size.height(); y += 3)
            for (int x = 2; x < size.width(); x += 3) {
                int series = 0, dp = 0;
                const pb::GrObjectType type =
                    window->dw_report->ObjectAtPoint(QStringLiteral("gr_1"), QPoint(x, y), series, dp);
                const bool column = type == pb::GrObjectType::TypeData && dp > 0;
                if ((dataPoint == 0 && !column) || (column && dp == dataPoint && skip-- == 0))
                    return QPoint(x, y);
            }
        return std::nullopt;
    }

    void move(const QPoint &p)
    {
        QMouseEvent e(QEvent::MouseMove, p, viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(viewport(), &e);
    }

    void click(const QPoint &p)
    {
        move(p);
        QMouseEvent press(QEvent::MouseButtonPress, p, viewport()->mapToGlobal(p), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, viewport()->mapToGlobal(p), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &release);
    }

    // Where a viewport point lies in the window, in the window's units.
    QPoint inWindow(const QPoint &p)
    {
        const QPoint c = viewport()->mapTo(window->clientWidget(), p);
        return {pb::xPixelsToUnits(c.x()), pb::yPixelsToUnits(c.y())};
    }

    int categoryOf(const QString &month)
    {
        for (int i = 1; i <= window->dw_report->CategoryCount(QStringLiteral("gr_1")); ++i)
            if (window->dw_report->CategoryName(QStringLiteral("gr_1"), i) == month)
                return i;
        return 0;
    }

    double pieTotal()
    {
        double sum = 0;
        for (long r = 1; r <= window->dw_pie->RowCount(); ++r)
            sum += window->dw_pie->GetItemNumber(r, QStringLiteral("samount"));
        return sum;
    }
};

} // namespace

TEST(MonthLastDay, EveryMonthEndsOnItsLastDay)
{
    struct Case {
        QDate in, want;
    };
    const Case cases[] = {
        {{2024, 2, 10}, {2024, 2, 29}},  {{2025, 2, 1}, {2025, 2, 28}},  {{2026, 11, 5}, {2026, 11, 30}},
        {{2026, 12, 5}, {2026, 12, 31}}, {{2026, 1, 31}, {2026, 1, 31}}, {{1900, 1, 1}, {1900, 1, 31}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gf_getmonthlastday(c.in), c.want) << c.in.toString(Qt::ISODate).toStdString();
    EXPECT_FALSE(gf_getmonthlastday(QDate()).isValid());
}

TEST_F(ChartTest, PointerOnAColumnShowsItsAmountAboveThePointer)
{
    w_main &w = *window;
    ASSERT_EQ(w.dw_report->RowCount(), 3);
    const int may = categoryOf(QStringLiteral("2026年05月"));
    const int june = categoryOf(QStringLiteral("2026年06月"));
    ASSERT_GT(may, 0);
    ASSERT_GT(june, 0);
    const auto onMay = pointOver(may);
    const auto onMayAgain = pointOver(may, 40);
    const auto onJune = pointOver(june);
    const auto offColumns = pointOver(0);
    ASSERT_TRUE(onMay && onMayAgain && onJune && offColumns);
    ASSERT_NE(*onMay, *onMayAgain);

    move(*onMay);
    ASSERT_TRUE(w.st_help->Visible());
    EXPECT_EQ(w.st_help->Text(), QStringLiteral("99.57元"));
    EXPECT_EQ(w.st_help->Width(), 300);
    EXPECT_EQ(w.st_help->Height(), 76);
    const QPoint pointer = inWindow(*onMay);
    EXPECT_EQ(w.st_help->X(), pointer.x() - 150);
    EXPECT_EQ(w.st_help->Y(), pointer.y() - 76 - 40);
    EXPECT_EQ(w.ii_datapoint, may);
    EXPECT_EQ(w.ii_aseries, 1);
    EXPECT_EQ(w.is_catevalue, QStringLiteral("2026年05月"));

    // Within the same column the text stays where it is.
    move(*onMayAgain);
    EXPECT_EQ(w.st_help->X(), pointer.x() - 150);

    move(*onJune);
    EXPECT_EQ(w.st_help->Text(), QStringLiteral("20元"));
    EXPECT_EQ(w.st_help->Width(), 150);
    EXPECT_EQ(w.st_help->X(), inWindow(*onJune).x() - 75);

    move(*offColumns);
    EXPECT_FALSE(w.st_help->Visible());
    EXPECT_EQ(w.ii_datapoint, 0);
    EXPECT_EQ(w.is_catevalue, QStringLiteral("2026年06月")); // kept

    // Back onto the same column: the text is placed again.
    move(*onJune);
    EXPECT_TRUE(w.st_help->Visible());
}

TEST_F(ChartTest, ClickOnAColumnNarrowsThePieToItsMonth)
{
    w_main &w = *window;
    ASSERT_DOUBLE_EQ(pieTotal(), 126.567);
    struct Case {
        const char *month; // null: a click off the columns
        double total;
        long slices;
        const char *title;
    };
    const Case cases[] = {
        {"2026年05月", 99.567, 2, "2026年05月 销售金额占比"}, // the sale at 18:00 on the 31st counts
        {"1900年01月", 7, 1, "1900年01月 销售金额占比"},      // the sales not paid yet
        {nullptr, 126.567, 2, "销售金额占比"},
        {"2026年06月", 20, 1, "2026年06月 销售金额占比"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.month ? c.month : "(off)");
        const auto at = pointOver(c.month ? categoryOf(QString::fromUtf8(c.month)) : 0);
        ASSERT_TRUE(at);
        click(*at);
        EXPECT_NEAR(pieTotal(), c.total, 1e-9);
        EXPECT_EQ(w.dw_pie->RowCount(), c.slices);
        EXPECT_EQ(w.dw_pie->Describe(QStringLiteral("gr_1.Title")), QString::fromUtf8(c.title));
    }
    // The pie keeps its month for later reads.
    w.dw_pie->Retrieve();
    EXPECT_NEAR(pieTotal(), 20, 1e-9);
}

TEST_F(ChartTest, MonthTextThatIsNoMonthShowsThePieOfAllSales)
{
    w_main &w = *window;
    const auto onMay = pointOver(categoryOf(QStringLiteral("2026年05月")));
    ASSERT_TRUE(onMay);
    move(*onMay);
    ASSERT_TRUE(w.st_help->Visible());
    w.is_catevalue = QStringLiteral("2026年05月' OR '1'='1");
    w.dw_report_clicked();
    EXPECT_NEAR(pieTotal(), 126.567, 1e-9);
    EXPECT_EQ(w.dw_pie->Describe(QStringLiteral("gr_1.Title")), QStringLiteral("销售金额占比"));
}

namespace
{

// Sales on the first and the last second of the months around the fixture's.
class MonthEdgeChartTest : public ChartTest
{
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        pb::Transaction &t = pb::sqlca();
        t.Execute(QStringLiteral(
            "INSERT INTO Sale (ID, OrderNo, PName, Amount, PayTime) VALUES "
            "(11, 'e', 501, 30, '2026-04-30 23:59:59'), (12, 'f', 502, 12, '2026-05-31 23:59:59'), "
            "(13, 'g', 501, 40, '2026-06-30 23:59:59'), (14, 'h', 502, 25, '2026-07-01 00:00:00')"));
        t.Commit();
        window->dw_report->Retrieve();
    }
};

} // namespace

// A column sums the sales of its month; the pie of a click on it counts the
// month's whole days, as the lists do. A sale on the first or the last second
// of a month is in both, never in a neighbour's.
TEST_F(MonthEdgeChartTest, ThePieOfAColumnHoldsTheSalesTheColumnSums)
{
    w_main &w = *window;
    ASSERT_EQ(w.dw_report->CategoryCount(QStringLiteral("gr_1")), 5);
    const struct {
        const char *month;
        double total;
    } cases[] = {
        {"2026年04月", 30},
        {"2026年05月", 111.567}, // from 00:00:00 on the 1st to 23:59:59 on the 31st
        {"2026年06月", 60},
        {"2026年07月", 25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.month);
        const QString month = QString::fromUtf8(c.month);
        const int column = categoryOf(month);
        ASSERT_GT(column, 0);
        EXPECT_NEAR(w.dw_report->GetData(QStringLiteral("gr_1"), 1, column), c.total, 1e-9);
        const auto at = pointOver(column);
        ASSERT_TRUE(at);
        click(*at);
        EXPECT_EQ(w.dw_pie->Describe(QStringLiteral("gr_1.Title")), month + QStringLiteral(" 销售金额占比"));
        EXPECT_NEAR(pieTotal(), c.total, 1e-9);
    }
}

namespace
{

// Thirteen months of sales (May 2025 to May 2026) besides the fixture's.
class YearChartTest : public ChartTest
{
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        pb::Transaction &t = pb::sqlca();
        for (int m = 0; m < 13; ++m) {
            const QDate day = QDate(2025, 5, 10).addMonths(m);
            t.Execute(
                QStringLiteral("INSERT INTO Sale (OrderNo, PName, Amount, PayTime) VALUES (?, 501, ?, ?)"),
                {pb::Value(QStringLiteral("m%1").arg(m)), pb::Value(qint64(10 + m)),
                 pb::Value(day.toString(QStringLiteral("yyyy-MM-dd 10:00:00")))});
        }
        t.Commit();
        window->dw_report->Retrieve();
    }

    // Where each category label is written: its first and last pixel
    // column along the label row, by category number.
    QMap<int, std::pair<int, int>> labelExtents()
    {
        QMap<int, std::pair<int, int>> out;
        const QSize size = viewport()->size();
        auto categoryAt = [this](int x, int y) {
            int series = 0, dp = 0;
            return window->dw_report->ObjectAtPoint(QStringLiteral("gr_1"), QPoint(x, y), series, dp) ==
                           pb::GrObjectType::TypeCategory
                       ? dp
                       : 0;
        };
        // The label row: the lowest line where the first label is hit.
        int row = -1;
        for (int y = size.height() - 1; y > size.height() / 2 && row < 0; y -= 2)
            for (int x = 0; x < size.width() / 3 && row < 0; x += 3)
                if (categoryAt(x, y) > 0)
                    row = y;
        for (int x = 0; row >= 0 && x < size.width(); ++x) {
            const int dp = categoryAt(x, row);
            if (dp <= 0)
                continue;
            auto it = out.find(dp);
            if (it == out.end())
                out.insert(dp, {x, x});
            else
                *it = {std::min(it->first, x), std::max(it->second, x)};
        }
        return out;
    }
};

} // namespace

TEST_F(YearChartTest, MonthLabelsNeverRunIntoEachOtherAtAnyWidth)
{
    w_main &w = *window;
    ASSERT_GE(w.dw_report->CategoryCount(QStringLiteral("gr_1")), 14);
    const QFontMetrics fm(QFont(QStringLiteral("微软雅黑"), 9));
    for (int width : {1366, 900, 640, 2600}) {
        SCOPED_TRACE(width);
        w.widget()->resize(width, 768);
        QApplication::processEvents();
        const QMap<int, std::pair<int, int>> labels = labelExtents();
        ASSERT_GE(labels.size(), 2) << "some months are always named";
        EXPECT_TRUE(labels.contains(1)) << "the first month is always named";
        int lastRight = -1;
        for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
            const auto [left, right] = it.value();
            EXPECT_GT(left, lastRight + 2) << "label " << it.key() << " runs into the one before";
            // The whole text: never cut to the width of its column.
            const QString text = w.dw_report->CategoryName(QStringLiteral("gr_1"), it.key());
            EXPECT_GE(right - left + 1, fm.horizontalAdvance(text) * 3 / 4) << it.key();
            lastRight = right;
        }
        if (width == 2600) {
            EXPECT_EQ(labels.size(), w.dw_report->CategoryCount(QStringLiteral("gr_1")))
                << "with room enough every month is named";
        }
    }
}

TEST_F(ChartTest, TheAmountTipGoesWithThePointerTheModuleTheSizeAndTheFocus)
{
    w_main &w = *window;
    const auto onMay = pointOver(categoryOf(QStringLiteral("2026年05月")));
    ASSERT_TRUE(onMay);
    struct Case {
        const char *name;
        std::function<void()> away;
    };
    const Case cases[] = {
        {"the pointer leaves the chart",
         [&] {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(viewport(), &leave);
         }},
        {"another module", [&] { w.uo_listbar->of_selectbutton(qint32(1)); }},
        {"the window is resized",
         [&] {
             w.widget()->resize(w.widget()->width() - 100, w.widget()->height());
             QApplication::processEvents();
         }},
        {"the window loses focus",
         [&] {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(w.widget(), &deactivate);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.uo_listbar->of_selectbutton(qint32(5));
        const auto at = pointOver(categoryOf(QStringLiteral("2026年05月")));
        ASSERT_TRUE(at);
        move(*at);
        ASSERT_TRUE(w.st_help->Visible());
        c.away();
        EXPECT_FALSE(w.st_help->Visible());
        // Back on the same column, the tip shows again.
        w.uo_listbar->of_selectbutton(qint32(5));
        const auto again = pointOver(categoryOf(QStringLiteral("2026年05月")));
        ASSERT_TRUE(again);
        move(*again);
        EXPECT_TRUE(w.st_help->Visible());
    }
}

namespace
{

// The chart module beside the ledger's own windows: the sale editor, the
// order import, the sales list's commands. Stock enough of both products to
// sell, and the day fixed in May 2026.
class ChartAfterChangesTest : public ChartTest
{
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        pb::Transaction &t = pb::sqlca();
        t.Execute(QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount) VALUES "
                                 "(1, '2026-04-01 00:00:00', 501, 100, 1, 100), "
                                 "(2, '2026-04-01 00:00:00', 502, 100, 1, 100)"));
        t.Commit();
        clock = std::make_unique<tallyra::test::FixedClock>(QDateTime(QDate(2026, 5, 20), QTime(9, 30)));
    }
    void TearDown() override
    {
        clock.reset();
        ChartTest::TearDown();
    }

    // Types `text` into `column` of the editor's form and leaves the field.
    static void enter(pb::DataWindow *dw, const char *column, const QString &text)
    {
        const QString name = QString::fromLatin1(column);
        ASSERT_EQ(dw->SetColumn(name), 1) << column;
        dw->SetText(text);
        ASSERT_EQ(dw->AcceptText(), 1) << column;
    }

    // Enters a sale of `qty` × `price` of `product` in the open editor, paid
    // on `paid` when given (else on the day the editor proposes), and saves it.
    static void saveSale(w_sale &e, const QString &product, const char *qty, const char *price,
                         const QDateTime &paid = QDateTime())
    {
        ASSERT_NO_FATAL_FAILURE(enter(e.dw_1, "pname", product));
        ASSERT_NO_FATAL_FAILURE(enter(e.dw_1, "qty", QString::fromLatin1(qty)));
        ASSERT_NO_FATAL_FAILURE(enter(e.dw_1, "price", QString::fromLatin1(price)));
        if (paid.isValid())
            e.dw_1->SetItem(1, QStringLiteral("paytime"), pb::Value(paid));
        e.cb_save->Click();
    }

    // Runs the sales list's `command` with the editor it opens (or the
    // import window) in `act`; a sale `id` made current first when given.
    void fromTheSalesList(const char *command, const std::function<void(pb::Window &)> &act, qint64 id = 0)
    {
        w_main &w = *window;
        w.uo_listbar->of_selectbutton(qint32(1));
        if (id > 0) {
            const long row = w.dw_sale->Find(QStringLiteral("id = %1").arg(id), 1, w.dw_sale->RowCount());
            ASSERT_GT(row, 0) << "sale " << id;
            w.dw_sale->SetRow(row);
        }
        pb::ScopedModalHandler modal([&](pb::Window &opened) {
            if (act)
                act(opened);
        });
        w.wf_button(QString::fromUtf8(command));
    }

    // A sale of `amount` of pear paid at `paid`, stored behind the window's back.
    static void storedByAnotherProgram(double amount, const QString &paid)
    {
        pb::sqlca().Execute(QStringLiteral("INSERT INTO Sale (PName, Amount, PayTime) VALUES (502, ?, ?)"),
                            {pb::Value(amount), pb::Value(paid)});
        pb::sqlca().Commit();
    }

    static qint64 saleOf(double amount)
    {
        return pb::sqlca()
            .SelectInto(QStringLiteral("SELECT Max(ID) FROM Sale WHERE Amount = ?"), {pb::Value(amount)})
            .value(0)
            .toLong();
    }

    // A marketplace report of one order paid `paid` on `payTime`, in `folder`.
    static QString oneOrderReport(const QString &folder, const QString &paid, const QString &payTime)
    {
        QStringList f(32);
        f[0] = QStringLiteral("=\"1000000001\"");
        f[1] = QStringLiteral("买家甲");
        f[3] = f[6] = f[8] = paid;
        f[10] = QStringLiteral("交易成功");
        f[12] = QStringLiteral("张三");
        f[17] = payTime;
        f[18] = payTime;
        f[19] = QStringLiteral("云南普洱茶叶礼盒");
        f[20] = f[24] = QStringLiteral("1");
        auto line = [](const QStringList &fields) {
            QStringList quoted;
            for (QString v : fields)
                quoted << QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                              QLatin1Char('"');
            return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        };
        const QString path = QDir(folder).filePath(QStringLiteral("orders.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((line({QStringLiteral("订单编号"), QStringLiteral("买家会员名")}) + line(f)).toUtf8());
        return path;
    }

    double barOf(const QString &month)
    {
        const int column = categoryOf(month);
        return column > 0 ? window->dw_report->GetData(QStringLiteral("gr_1"), 1, column) : -1;
    }

    double allBars()
    {
        double sum = 0;
        for (int i = 1; i <= window->dw_report->CategoryCount(QStringLiteral("gr_1")); ++i)
            sum += window->dw_report->GetData(QStringLiteral("gr_1"), 1, i);
        return sum;
    }

    std::unique_ptr<tallyra::test::FixedClock> clock;
};

} // namespace

// Wherever the chart is read again (a sale saved, changed or deleted, an
// import, 统计, 刷新), the pie beside it is read again too and keeps the month
// it shows: all sales as it opened, or the month clicked; a sale in another
// month leaves the month's pie as it was. The two graphs never disagree.
TEST_F(ChartAfterChangesTest, ThePieFollowsTheChartAndKeepsItsMonth)
{
    w_main &w = *window;
    const QString may = QStringLiteral("2026年05月");
    const QString june = QStringLiteral("2026年06月");
    const QString apple = QStringLiteral("red apple");
    const QString pear = QStringLiteral("pear");
    struct Step {
        const char *what;
        std::function<void()> act;
        bool mayShown; // the May pie, else the pie of all sales
        double pie;
    };
    const Step steps[] = {
        {"a sale saved through the editor, the pie of all sales as it opened",
         [&] {
             fromTheSalesList("新增", [&](pb::Window &e) {
                 auto &sale = static_cast<w_sale &>(e);
                 ASSERT_NO_FATAL_FAILURE(saveSale(sale, apple, "1", "100"));
                 sale.cb_quit->Click();
             });
         },
         false, 226.567},
        {"May clicked",
         [&] {
             const auto at = pointOver(categoryOf(may));
             ASSERT_TRUE(at);
             click(*at);
         },
         true, 199.567},
        {"two sales saved, one in May and one in June",
         [&] {
             fromTheSalesList("新增", [&](pb::Window &e) {
                 auto &sale = static_cast<w_sale &>(e);
                 ASSERT_NO_FATAL_FAILURE(saveSale(sale, pear, "1", "30"));
                 ASSERT_NO_FATAL_FAILURE(
                     saveSale(sale, apple, "1", "40", QDateTime(QDate(2026, 6, 10), QTime(10, 0))));
                 sale.cb_quit->Click();
             });
             EXPECT_DOUBLE_EQ(barOf(june), 60);
         },
         true, 229.567},
        {"a sale changed through the editor",
         [&] {
             fromTheSalesList(
                 "修改",
                 [&](pb::Window &e) {
                     auto &sale = static_cast<w_sale &>(e);
                     ASSERT_NO_FATAL_FAILURE(enter(sale.dw_1, "qty", QStringLiteral("2")));
                     sale.cb_save->Click();
                 },
                 saleOf(100));
         },
         true, 329.567},
        {"a sale deleted",
         [&] {
             pb::ScopedMessageBoxAnswers boxes({1});
             fromTheSalesList("删除", {}, 1);
             EXPECT_EQ(boxes.count(), 1);
         },
         true, 279.567},
        {"an order imported",
         [&] {
             const QString report =
                 oneOrderReport(shop->path(), QStringLiteral("10.00"), QStringLiteral("2026-05-25 10:20:30"));
             pb::ScopedMessageBoxAnswers boxes;
             fromTheSalesList("导入", [&](pb::Window &e) {
                 auto &import = static_cast<ledger::w_import_taobao &>(e);
                 pb::ScopedFileDialogAnswers files({{1, report}});
                 import.cb_open->Click();
                 ASSERT_EQ(import.dw_1->RowCount(), 1) << boxes.last().text.toStdString();
                 import.cb_import->Click();
             });
             EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("已导入 1 条订单")))
                 << boxes.last().text.toStdString();
         },
         true, 289.567},
        {"统计 after a sale stored by another program",
         [&] {
             storedByAnotherProgram(5, QStringLiteral("2026-05-21 08:00:00"));
             w.uo_listbar->of_selectbutton(qint32(5));
             w.cb_report->Click();
         },
         true, 294.567},
        {"刷新 in the chart module after another such sale",
         [&] {
             storedByAnotherProgram(1, QStringLiteral("2026-05-22 08:00:00"));
             w.uo_listbar->of_selectbutton(qint32(5));
             w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
         },
         true, 295.567},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        w.uo_listbar->of_selectbutton(qint32(5));
        EXPECT_NEAR(s.mayShown ? barOf(may) : allBars(), s.pie, 1e-9) << "the chart";
        EXPECT_NEAR(pieTotal(), s.pie, 1e-9) << "the pie";
        EXPECT_EQ(w.dw_pie->Describe(QStringLiteral("gr_1.Title")),
                  s.mayShown ? may + QStringLiteral(" 销售金额占比") : QStringLiteral("销售金额占比"));
    }
}

namespace
{

// The rows of a query through the program's connection, columns joined by "|".
QStringList rowsOf(const QString &sql)
{
    QStringList rows;
    auto cursor = pb::sqlca().Declare(sql);
    QList<pb::Value> row;
    while (cursor && cursor->Fetch(row)) {
        QStringList cells;
        for (const pb::Value &v : row)
            cells << v.toString();
        rows << cells.join(u'|');
    }
    pb::sqlca().Rollback();
    return rows;
}

// What a list shows, row by row: the text of every column, as its drop-downs
// and formats show it.
QStringList shownBy(pb::DataWindow *dw)
{
    QStringList rows;
    const int columns = dw->Describe(QStringLiteral("DataWindow.Column.Count")).toInt();
    for (long r = 1; r <= dw->RowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c <= columns; ++c) {
            const QString name = dw->Describe(QStringLiteral("#%1.name").arg(c));
            cells << name + u'=' +
                         dw->Describe(QStringLiteral("evaluate('lookupdisplay(%1)', %2)").arg(name).arg(r));
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// The chart module beside the ledger's own windows, logged in as Admin
// (operator 1), who holds every right of the system menu.
class MaintenanceUnderTheWindowTest : public ChartAfterChangesTest
{
protected:
    void SetUp() override
    {
        savedId = glopid;
        glopid = 1;
        ChartAfterChangesTest::SetUp();
    }
    void TearDown() override
    {
        ChartAfterChangesTest::TearDown();
        glopid = savedId;
    }
    // Names the shop in 系统设置, saved.
    void nameTheShop(const QString &name)
    {
        pb::ScopedMessageBoxAnswers boxes({1});
        pb::ScopedModalHandler modal([&](pb::Window &opened) {
            auto &settings = static_cast<admin::w_sysset &>(opened);
            settings.sle_company->setText(name);
            settings.cb_save->Click();
        });
        ASSERT_EQ(window->menu()->m_system->m_sysset->Click(), 1);
        ASSERT_EQ(boxes.last().text, QStringLiteral("保存成功 !"));
    }

    int32_t savedId = 0;
};

} // namespace

// 恢复备份 and 数据初始化 from the menu change the ledger under the main
// window: afterwards every list (with its drop-downs), the chart and the pie
// show the ledger as it stands, each as a read of it now shows it. A row of
// the sales list shown before the restore may carry an id that the restored
// ledger gives another record (a sale deleted, and a new one taking its id):
// 修改 and 删除 of that row act on the record the row shows.
TEST_F(MaintenanceUnderTheWindowTest, AfterARestoreOrAnInitialisationTheWindowShowsTheLedgerAsItStands)
{
    w_main &w = *window;
    const QString backup = QDir(shop->path()).filePath(QStringLiteral("b.wbp"));
    const QString apple = QStringLiteral("red apple");
    const QString pear = QStringLiteral("pear");
    QString error;
    // The backup grants the operator no right to the dictionary, which the
    // ledger gives it again afterwards: the menu, gated at the opening, lets it in.
    admin::MenuItem *dict = w.menu()->m_system->m_dict;
    ASSERT_TRUE(dict->Enabled());
    const pb::Value self(static_cast<long long>(glopid));
    ASSERT_EQ(
        pb::sqlca().Execute(QStringLiteral("DELETE FROM Purview WHERE OperId = ? AND FuncId = 6"), {self}),
        0);
    pb::sqlca().Commit();
    ASSERT_TRUE(admin::backupLedger(shop->ledgerPath(), backup, &error)) << error.toStdString();
    ASSERT_EQ(pb::sqlca().Execute(
                  QStringLiteral("INSERT INTO Purview (OperId, FuncId, Flag) VALUES (?, 6, 1)"), {self}),
              0);
    pb::sqlca().Commit();
    const QList<pb::DataWindow *> all = {w.dw_sale,   w.dw_purchase, w.dw_stock, w.dw_analyse,
                                         w.dw_report, w.dw_pie,      w.dw_client};
    // Each list, the chart and the pie read afresh: what they show of the ledger as it is now.
    auto readAfresh = [&](pb::DataWindow *dw) {
        if (dw != w.dw_report && dw != w.dw_pie)
            w.wf_retrieve_dddw(dw);
        dw->Retrieve();
        return shownBy(dw);
    };
    QMap<pb::DataWindow *, QStringList> asBackedUp;
    for (pb::DataWindow *dw : all)
        asBackedUp[dw] = readAfresh(dw);
    // Since the backup: the unpaid sale 4 deleted, a sale of 100 saved,
    // which takes its id, and pear renamed in the dictionary, the list read.
    {
        pb::ScopedMessageBoxAnswers boxes({1});
        fromTheSalesList("删除", {}, 4);
    }
    fromTheSalesList("新增", [&](pb::Window &e) {
        auto &sale = static_cast<w_sale &>(e);
        ASSERT_NO_FATAL_FAILURE(saveSale(sale, apple, "1", "100"));
        sale.cb_quit->Click();
    });
    ASSERT_EQ(saleOf(100), 4);
    pb::sqlca().Execute(QStringLiteral("UPDATE DictDetail SET DName = 'nashi' WHERE ID = 502"));
    pb::sqlca().Commit();
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
    ASSERT_NE(shownBy(w.dw_sale), asBackedUp[w.dw_sale]);
    // And the shop renamed in 系统设置, which the title and the status bar show at once.
    const QString shopBackedUp = gscompany;
    auto unit = [&] {
        return static_cast<pb::DataWindow *>(w.control(QStringLiteral("dw_status_bar")))
            ->Describe(QStringLiteral("st_3.Text"));
    };
    ASSERT_NO_FATAL_FAILURE(nameTheShop(QStringLiteral("新开的茶叶店")));
    ASSERT_EQ(w.Title(), QStringLiteral("新开的茶叶店－帐本软件"));

    const struct {
        const char *name;
        admin::MenuItem *item;
        QString told; // after its question, answered Yes; the file chosen is the backup
    } commands[] = {
        {"恢复备份", w.menu()->m_system->m_restore, QStringLiteral("恢复成功！")},
        {"数据初始化", w.menu()->m_system->m_initdata, QStringLiteral("数据初始化完成,请重新登录软件!")},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.name);
        w.uo_listbar->of_selectbutton(qint32(5));
        {
            pb::ScopedFileDialogAnswers files({{1, backup}});
            pb::ScopedMessageBoxAnswers boxes({1});
            EXPECT_EQ(c.item->Click(), 1);
            EXPECT_EQ(boxes.last().text, c.told);
        }
        // The shop the ledger names: the settings are not touched by an initialisation.
        EXPECT_EQ(w.Title(), shopBackedUp + QStringLiteral("－帐本软件"));
        EXPECT_EQ(unit(), QStringLiteral("单位:") + shopBackedUp);
        EXPECT_EQ(gscompany, shopBackedUp);
        EXPECT_FALSE(dict->Enabled());
        if (c.item == w.menu()->m_system->m_restore) {
            // What the window shows is the ledger backed up, as a read of it showed it then.
            for (pb::DataWindow *dw : all)
                EXPECT_EQ(shownBy(dw).join(u'\n').toStdString(), asBackedUp[dw].join(u'\n').toStdString())
                    << dw->ClassName().toStdString();
            // The row of sale 4, as the user sees it, is the sale 修改 opens and 删除 deletes.
            w.uo_listbar->of_selectbutton(qint32(1));
            const long row = w.dw_sale->Find(QStringLiteral("id = 4"), 1, w.dw_sale->RowCount());
            ASSERT_GT(row, 0);
            w.dw_sale->SetRow(row);
            auto display = [](pb::DataWindow *dw, long r, const char *column) {
                return dw->Describe(
                    QStringLiteral("evaluate('lookupdisplay(%1)', %2)").arg(QLatin1String(column)).arg(r));
            };
            const QString product = display(w.dw_sale, row, "pname");
            const QString shown = product + u'|' + display(w.dw_sale, row, "amount");
            EXPECT_EQ(shown, pear + QStringLiteral("|7"));
            QString edited;
            fromTheSalesList("修改", [&](pb::Window &e) {
                auto &sale = static_cast<w_sale &>(e);
                edited = display(sale.dw_1, 1, "pname") + u'|' + display(sale.dw_1, 1, "amount");
                sale.cb_quit->Click();
            });
            EXPECT_EQ(edited, shown);
            const QStringList before =
                rowsOf(QStringLiteral("SELECT ID, PName, Amount FROM Sale ORDER BY ID"));
            pb::ScopedMessageBoxAnswers boxes({1});
            w.uo_toolbar->ue_buttonclicked(QStringLiteral("删除"));
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().text, QStringLiteral("确定删除卖出记录 %1 <%2> ?").arg(row).arg(product));
            QStringList deleted = before;
            for (const QString &r : rowsOf(QStringLiteral("SELECT ID, PName, Amount FROM Sale ORDER BY ID")))
                deleted.removeOne(r);
            EXPECT_EQ(deleted, QStringList{QStringLiteral("4|502|7")});
        } else {
            EXPECT_EQ(w.dw_sale->RowCount(), 0);
            EXPECT_EQ(pieTotal(), 0);
        }
        // Each list, the chart and the pie show what a read of them now shows.
        for (pb::DataWindow *dw : all) {
            SCOPED_TRACE(dw->ClassName().toStdString());
            const QStringList shown = shownBy(dw);
            EXPECT_EQ(shown, readAfresh(dw));
        }
    }
}

// A sale opened from the sales list and left as it was is remembered by the
// list, and each read makes it current again. After 恢复备份 or 数据初始化
// that id names whatever record the ledger now gives it: no read makes that
// record's row current, the list stands where a read of it puts the cursor.
// And the title and the status bar show the shop the restored ledger names,
// no name when it names none.
TEST_F(MaintenanceUnderTheWindowTest, AfterARestoreOrAnInitialisationNoRecordOpenedBeforeIsMadeCurrent)
{
    w_main &w = *window;
    const QString backup = QDir(shop->path()).filePath(QStringLiteral("b.wbp"));
    pb::Transaction &t = pb::sqlca();
    ASSERT_EQ(t.Execute(QStringLiteral("UPDATE Config SET F_Val = '' WHERE F_Key = 'Company'")), 0);
    t.Commit();
    QString error;
    ASSERT_TRUE(admin::backupLedger(shop->ledgerPath(), backup, &error)) << error.toStdString();
    // Since the backup: the shop named, the unpaid sale 4 deleted and a sale
    // of 100 saved, which takes its id.
    ASSERT_NO_FATAL_FAILURE(nameTheShop(QStringLiteral("老街茶叶店")));
    ASSERT_EQ(w.Title(), QStringLiteral("老街茶叶店－帐本软件"));
    {
        pb::ScopedMessageBoxAnswers boxes({1});
        fromTheSalesList("删除", {}, 4);
    }
    fromTheSalesList("新增", [&](pb::Window &e) {
        auto &sale = static_cast<w_sale &>(e);
        ASSERT_NO_FATAL_FAILURE(saveSale(sale, QStringLiteral("red apple"), "1", "100"));
        sale.cb_quit->Click();
    });
    ASSERT_EQ(saleOf(100), 4);
    auto rowOf = [&](qint64 id) {
        return w.dw_sale->Find(QStringLiteral("id = %1").arg(id), 1, w.dw_sale->RowCount());
    };
    auto unit = [&] {
        return static_cast<pb::DataWindow *>(w.control(QStringLiteral("dw_status_bar")))
            ->Describe(QStringLiteral("st_3.Text"));
    };

    const struct {
        const char *name;
        admin::MenuItem *item;
        QString told; // after its question, answered Yes; the file chosen is the backup
        bool restore;
    } commands[] = {
        {"恢复备份", w.menu()->m_system->m_restore, QStringLiteral("恢复成功！"), true},
        {"数据初始化", w.menu()->m_system->m_initdata, QStringLiteral("数据初始化完成,请重新登录软件!"),
         false},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.name);
        // Sale 4 opened by a double-click on its row and left unsaved: a read
        // of the list makes it current again.
        w.uo_listbar->of_selectbutton(qint32(1));
        const long opened = rowOf(4);
        ASSERT_GT(opened, 1);
        w.dw_sale->SetRow(opened);
        {
            pb::ScopedModalHandler modal([](pb::Window &e) { static_cast<w_sale &>(e).cb_quit->Click(); });
            w.dw_sale->TriggerEvent(
                QStringLiteral("doubleclicked"),
                {pb::Value(0L), pb::Value(0L), pb::Value(qint64(opened)), pb::Value(QString())});
        }
        w.dw_sale->SetRow(1);
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
        ASSERT_EQ(w.dw_sale->GetRow(), opened);

        {
            pb::ScopedFileDialogAnswers files({{1, backup}});
            pb::ScopedMessageBoxAnswers boxes({1});
            EXPECT_EQ(c.item->Click(), 1);
            EXPECT_EQ(boxes.last().text, c.told);
        }
        if (c.restore) {
            // The backed-up ledger names no shop.
            EXPECT_EQ(w.Title().toStdString(), "－帐本软件");
            EXPECT_EQ(unit().toStdString(), "单位:");
            EXPECT_EQ(gscompany.toStdString(), "");
        } else {
            // An emptied ledger, and sales another program stores in it afresh.
            ASSERT_EQ(w.dw_sale->RowCount(), 0);
            for (int i = 0; i < 4; ++i)
                storedByAnotherProgram(10 + i, QStringLiteral("2026-05-21 08:00:00"));
        }
        // Sale 4 of the ledger as it is now is another record.
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
        ASSERT_GT(rowOf(4), 1);
        EXPECT_EQ(w.dw_sale->GetRow(), 1);
    }
}
