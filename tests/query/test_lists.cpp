// The dialogs behind the main window's "查询": their answers applied to the
// lists as a user sees them, and the filter engine on escaped text.
#include <QDate>

#include <chrono>

#include "main/wiring.h"
#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "mainwin/w_main.h"
#include "platform/datawindow/DataStore.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "query/QueryFilter.h"
#include "query/w_query_analyse.h"
#include "query/w_query_client.h"
#include "query/w_query_purchase.h"
#include "tests/query/QueryFixture.h"
#include "tests/support/LockWaits.h"
#include "tests/support/UnreadList.h"
#include "tests/support/UserInput.h"
#include "tests/support/Wait.h"

using namespace query;
using tallyra::test::QueryTest;

namespace
{

// Drives the main window as a user would: each test opens a query dialog from the toolbar, answers
// it in a modal handler and then compares the ids left in the module's list. The expected ids
// depend on the rows inserted in SetUp, so a change to those rows changes the results of the tests
// below.
class ListsTest : public QueryTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because exec needs its database. The rows go in before the
        // window opens because the tests expect its lists to show them without a refresh.
        QueryTest::SetUp();
        tallyra::wireWindows();
        // Two sales of apple on the first day of the range, one stamped at
        // midnight as the editors save a day without time, one at its end,
        // one the day before and one after; a pear sale inside the range.
        exec("INSERT INTO Client (ID, UserName, Consignee, Address) VALUES "
             "(1, '15', '30', 'Baker''s St 1'), (2, '16', '', 'Bakers St 2'), (3, '15', '', 'Elm')");
        exec(
            "INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Price, Amount, PayTime, PreparedBy) VALUES "
            "(1, 'a', 1, 12, 1, 8, 8, '2024-03-01 00:00:00', 'Admin'), "
            "(2, 'b', 2, 12, 2, 8, 16, '2024-03-07 23:59:59', 'Admin'), "
            "(3, 'c', 1, 12, 1, 8, 8, '2024-02-29 23:59:59', 'Admin'), "
            "(4, 'd', 1, 12, 1, 8, 8, '2024-03-08 00:00:00', 'Admin'), "
            "(5, 'e', 2, 13, 1, 5, 5, '2024-03-03 10:00:00', 'Admin')");
        // The purchase prices, 5 for apple (12) and 2 for pear (13), are what the profit list's
        // cost total is worked out from.
        exec("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount) VALUES "
             "(1, '2024-01-05 00:00:00', 12, 10, 5, 50), (2, '2024-01-05 00:00:00', 13, 10, 2, 20)");
        window = std::make_unique<w_main>();
        ASSERT_EQ(pb::Open(window.get()), 1);
    }
    void TearDown() override
    {
        // The window goes while the base fixture still stands, since its lists read from the
        // database that fixture set up.
        window.reset();
        QueryTest::TearDown();
    }
    // Runs "查询" on module `module`, the dialog filled by `fill` and then
    // closed by `close` (OK unless told otherwise).
    template <class Dialog>
    void query(
        int module, const std::function<void(Dialog &)> &fill,
        const std::function<void(Dialog &)> &close = [](Dialog &d) { d.cb_ok->Click(); })
    {
        // The module is chosen first because the same toolbar button opens a different dialog for
        // each: purchase for 1, analyse for 4, client for 6.
        window->uo_listbar->of_selectbutton(qint32(module));
        // The handler must exist before the button is clicked, as the dialog is answered from
        // inside that call. The cast is to a reference, so a dialog of another type throws instead
        // of being filled, and the count below catches a dialog that did not open or opened twice.
        pb::ScopedModalHandler handler([&](pb::Window &w) {
            auto &d = dynamic_cast<Dialog &>(w);
            fill(d);
            close(d);
        });
        window->uo_toolbar->ue_buttonclicked(QStringLiteral("查询"));
        EXPECT_EQ(handler.count(), 1);
    }
    // Sorted, so that a test compares which rows are in the list and not the order the list shows
    // them in. Rows are numbered from 1.
    static QList<long> ids(pb::DataWindow *dw)
    {
        QList<long> out;
        for (long r = 1; r <= dw->RowCount(); ++r)
            out << long(dw->GetItemNumber(r, QStringLiteral("id")));
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<w_main> window;
};

} // namespace

TEST_F(ListsTest, ProductAndDayRangeNarrowTheSalesFromMidnightOfTheFirstDay)
{
    ASSERT_EQ(ids(window->dw_sale), (QList<long>{1, 2, 3, 4, 5}));
    // Sale 3 ends one second before the range and sale 4 starts at the midnight after it, so both
    // bounds are tested to the second. Sale 5 lies inside the range but is a pear, so only the
    // product leaves it out.
    query<w_query_purchase>(1, [](w_query_purchase &d) {
        pick(d.dw_1, QStringLiteral("f_pname"), QStringLiteral("apple"));
        click(d.dw_1, QStringLiteral("f_checkdate"));
        type(d.dw_1, QStringLiteral("f_date1"), QStringLiteral("2024-03-01"));
        type(d.dw_1, QStringLiteral("f_date2"), QStringLiteral("2024-03-07"));
    });
    EXPECT_EQ(ids(window->dw_sale), (QList<long>{1, 2}));
    // One day alone: its midnight sale counts.
    query<w_query_purchase>(1, [](w_query_purchase &d) {
        // No product is picked this time. Sale 1, at 00:00:00, is the only sale of that day, so a
        // lower bound that excluded midnight would give an empty list.
        click(d.dw_1, QStringLiteral("f_checkdate"));
        type(d.dw_1, QStringLiteral("f_date1"), QStringLiteral("2024-03-01"));
        type(d.dw_1, QStringLiteral("f_date2"), QStringLiteral("2024-03-01"));
    });
    EXPECT_EQ(ids(window->dw_sale), (QList<long>{1}));
}

TEST_F(ListsTest, CancelAndTheFrameLeaveTheListAsItWas)
{
    // Starting from the pear list makes a leak visible: an apple answer that got through would
    // show sales 1 to 4, and a lost filter would show all five.
    query<w_query_purchase>(
        1, [](w_query_purchase &d) { pick(d.dw_1, QStringLiteral("f_pname"), QStringLiteral("pear")); });
    ASSERT_EQ(ids(window->dw_sale), (QList<long>{5}));
    query<w_query_purchase>(
        1, [](w_query_purchase &d) { pick(d.dw_1, QStringLiteral("f_pname"), QStringLiteral("apple")); },
        [](w_query_purchase &d) { d.cb_quit->Click(); });
    EXPECT_EQ(ids(window->dw_sale), (QList<long>{5}));
    // The closing step clicks neither button, so the dialog ends without an answer and the pear
    // list has to stay.
    query<w_query_purchase>(
        1, [](w_query_purchase &d) { pick(d.dw_1, QStringLiteral("f_pname"), QStringLiteral("apple")); },
        [](w_query_purchase &) {});
    EXPECT_EQ(ids(window->dw_sale), (QList<long>{5}));
    // OK on an untouched dialog is an answer too: it replaces the pear condition with none, so all
    // five sales come back.
    query<w_query_purchase>(1, [](w_query_purchase &) {});
    EXPECT_EQ(ids(window->dw_sale), (QList<long>{1, 2, 3, 4, 5}));
}

TEST_F(ListsTest, ClientNameWithAnApostropheFindsThatClientAndNothingElse)
{
    ASSERT_EQ(ids(window->dw_client), (QList<long>{1, 2, 3}));
    // Clients 1 and 3 share the buyer O'Neil (15), so the address has to separate them. Client 2's
    // "Bakers St 2" lacks the apostrophe and would match only if the typed one were dropped.
    query<w_query_client>(6, [](w_query_client &d) {
        pick(d.dw_1, QStringLiteral("f_username"), QStringLiteral("O'Neil"));
        type(d.dw_1, QStringLiteral("f_address"), QStringLiteral("Baker's"));
    });
    EXPECT_EQ(ids(window->dw_client), (QList<long>{1}));
    // A typed apostrophe can't close the string and widen the filter.
    query<w_query_client>(6, [](w_query_client &d) {
        // If the first apostrophe ended the string, the rest would read as a condition that is
        // true for each row and all three clients would show. Taken as plain text it matches no
        // address.
        type(d.dw_1, QStringLiteral("f_address"), QStringLiteral("x' or '1'='1"));
    });
    EXPECT_EQ(ids(window->dw_client), (QList<long>{}));
}

// The buyer and consignee boxes take typing as well as a pick: a typed name
// of the list stands for its entry, other text is looked for as typed.
TEST_F(ListsTest, ClientBuyerAndConsigneeTakeAPickOrATypedName)
{
    // Typed by key into the box, which is left by Tab.
    auto typeInto = [](pb::DataWindow *dw, const char *column, const char *text) {
        // Key presses need the dialog to be active and its editor focused, hence the wait here and
        // the focus check after the click. A failed assertion leaves only this lambda, not the
        // whole test.
        ASSERT_TRUE(tallyra::test::waitFor(
            [&] { return QApplication::activeWindow() == dw->view()->window(); }, "the dialog to be active"));
        click(dw, QString::fromLatin1(column));
        ASSERT_EQ(QApplication::focusWidget(), dw->editor()) << column;
        // Ctrl+A selects what the box already holds, so the typed text replaces it instead of
        // being added to it.
        tallyra::test::press(dw->view(), Qt::Key_A, Qt::ControlModifier);
        tallyra::test::type(dw->view(), QString::fromUtf8(text));
        tallyra::test::press(dw->view(), Qt::Key_Tab);
    };
    // The answer is the condition text the dialog hands back, and rows are the client ids that
    // text must leave. Checking both tells a wrong condition from one that is wrongly applied.
    struct Case {
        const char *how;
        std::function<void(w_query_client &)> fill;
        const char *answer;
        QList<long> rows;
    };
    // Each condition brings its own leading and trailing blank, so two in a row are parted by two
    // blanks. A listed name becomes its code, O'Neil giving '15', while O'Brien stays text with
    // its apostrophe written as ~'. 全部 adds no condition and leaves the bare 1=1.
    const Case cases[] = {
        {"picked",
         [](w_query_client &d) { pick(d.dw_1, QStringLiteral("f_username"), QStringLiteral("Neil")); },
         "1=1 AND UserName = '16' ",
         {2}},
        {"a listed name typed",
         [&](w_query_client &d) { typeInto(d.dw_1, "f_username", "O'Neil"); },
         "1=1 AND UserName = '15' ",
         {1, 3}},
        {"a listed consignee typed",
         [&](w_query_client &d) { typeInto(d.dw_1, "f_consignee", "Li"); },
         "1=1 AND Consignee = '30' ",
         {1}},
        {"an unlisted name typed",
         [&](w_query_client &d) { typeInto(d.dw_1, "f_username", "O'Brien"); },
         "1=1 AND UserName = 'O~'Brien' ",
         {}},
        {"a listed name and an unlisted consignee typed",
         [&](w_query_client &d) {
             // One box resolves to a code and the other stays text, which shows that each is
             // looked up by itself. Clients 1 and 3 match the buyer, but neither has the consignee
             // xyz.
             typeInto(d.dw_1, "f_username", "O'Neil");
             typeInto(d.dw_1, "f_consignee", "xyz");
         },
         "1=1 AND UserName = '15'  AND Consignee = 'xyz' ",
         {}},
        {"全部 typed", [&](w_query_client &d) { typeInto(d.dw_1, "f_consignee", "全部"); }, "1=1", {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // Stays empty if the closing step does not run, so the comparison then fails instead of
        // passing on a leftover string.
        std::optional<QString> answer;
        query<w_query_client>(6, c.fill, [&](w_query_client &d) {
            d.cb_ok->Click();
            // Read straight after the click, before control returns to the toolbar's handler,
            // because the message object is shared and later calls may overwrite it.
            answer = pb::Message().StringParm;
        });
        EXPECT_EQ(answer, QString::fromUtf8(c.answer));
        EXPECT_EQ(ids(window->dw_client), c.rows);
    }
}

TEST_F(ListsTest, SaleBuyerAndQuantityNarrowTheSales)
{
    // Neil is client 2, with sale 2 (quantity 2) and sale 5 (quantity 1). The upper bound of 1.5
    // drops sale 2, and would let both through if the fraction were rounded up to 2.
    query<w_query_purchase>(1, [](w_query_purchase &d) {
        pick(d.dw_1, QStringLiteral("f_username"), QStringLiteral("Neil"));
        type(d.dw_1, QStringLiteral("f_qty2"), QStringLiteral("1.5"));
    });
    EXPECT_EQ(ids(window->dw_sale), (QList<long>{5}));
}

TEST_F(ListsTest, ProfitRangeCountsTheMidnightSaleOfTheFirstDay)
{
    query<w_query_analyse>(4, [](w_query_analyse &d) {
        click(d.dw_1, QStringLiteral("f_checkdate"));
        type(d.dw_1, QStringLiteral("f_date1"), QStringLiteral("2024-03-01"));
        type(d.dw_1, QStringLiteral("f_date2"), QStringLiteral("2024-03-07"));
        pick(d.dw_1, QStringLiteral("f_pname"), QStringLiteral("apple"));
    });
    pb::DataWindow *dw = window->dw_analyse;
    // The list holds one row per product, so picking apple leaves one. Its quantity is 1 + 2 = 3;
    // without the midnight sale it would be 2, and with sales 3 and 4 it would be 5.
    ASSERT_EQ(dw->RowCount(), 1);
    EXPECT_EQ(dw->GetItemString(1, QStringLiteral("pname")), QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(dw->GetItemNumber(1, QStringLiteral("sqty")), 3); // sales 1 and 2
    EXPECT_EQ(dw->Describe(QStringLiteral("t_2.Text")),
              QStringLiteral("(2024-03-01 - 2024-03-07)      合计"));
}

TEST_F(ListsTest, AProfitRangeWhoseReadFailedIsNeitherShownNorExportedAsEmpty)
{
    auto range = [](w_query_analyse &d) {
        click(d.dw_1, QStringLiteral("f_checkdate"));
        type(d.dw_1, QStringLiteral("f_date1"), QStringLiteral("2024-03-01"));
        type(d.dw_1, QStringLiteral("f_date2"), QStringLiteral("2024-03-07"));
    };
    // Sales 1, 2 (apple) and 5 (pear): quantity 4, cost 17, sales 29, profit 12.
    const QStringList totals{QStringLiteral("4.00"), QStringLiteral("17.00"), QStringLiteral("29.00"),
                             QStringLiteral("12.00")};
    // The cost of 17 is three apples at 5 plus one pear at 2. This first read succeeds and gives
    // the later steps known totals to compare with.
    query<w_query_analyse>(4, range);
    tallyra::test::expectListRead(*window->dw_analyse, 2, totals);

    // Another program takes the ledger as the list is read for the query.
    std::unique_ptr<pb::HeldDatabase> lock;
    bool armed = true;
    // Locking from this event lets the dialog open and read its own lists first, so only the
    // profit list's read meets the lock. The flag makes it happen once; otherwise the refresh at
    // the end would lock the ledger again. Returning 0 lets the retrieve go on.
    window->dw_analyse->setEvent(QStringLiteral("retrievestart"), [&](const pb::EventArgs &) {
        if (armed)
            lock = std::make_unique<pb::HeldDatabase>(shop->ledgerPath(), "BEGIN EXCLUSIVE");
        armed = false;
        return 0L;
    });
    {
        pb::ScopedMessageBoxAnswers boxes;
        query<w_query_analyse>(4, range);
        // Confirms that the lock was really taken, so the message checked below comes from the
        // lock and not from some other failure.
        ASSERT_TRUE(lock && lock->held());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("占用（锁定）")))
            << boxes.last().text.toStdString();
    }
    tallyra::test::expectListNotRead(*window, *window->dw_analyse, totals);

    // The lock must go before the refresh, which would otherwise fail in the same way. Equal
    // totals afterwards also show that the range was kept: with sales 3 and 4 the quantity would
    // be 6, not 4.
    lock.reset();
    pb::ScopedMessageBoxAnswers boxes;
    window->uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
    EXPECT_EQ(boxes.count(), 0);
    tallyra::test::expectListRead(*window->dw_analyse, 2, totals);
}

// Whatever reads the ledger, a lock another program holds is waited for as
// long before it is told: the sale query's 确定 and the chart's 刷新 once, the
// whole wait, as a list's 刷新.
TEST_F(ListsTest, TheSaleQueryAndTheChartWaitForALockAsLongAsAList)
{
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::milliseconds;
    std::unique_ptr<pb::HeldDatabase> lock;
    auto hold = [&] {
        lock = std::make_unique<pb::HeldDatabase>(shop->ledgerPath(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(lock->held());
    };
    // The module is selected before the lock is taken, so reads caused by switching lists are not
    // held up. The clock starts once the lock is held and covers the refresh alone.
    auto refresh = [&](int module) {
        window->uo_listbar->of_selectbutton(qint32(module));
        hold();
        const auto started = Clock::now();
        window->uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
        return Clock::now() - started;
    };
    // Each waitFor takes the lock itself, at the moment that suits its action, and returns how
    // long the action was blocked. The loop releases it.
    struct Case {
        const char *name;
        std::function<Clock::duration()> waitFor;
    };
    const Case cases[] = {
        {"a list's 刷新", [&] { return refresh(1); }},
        {"the sale query's 确定",
         [&] {
             Clock::duration waited{};
             // The lock is taken in the filling step, when the dialog is already open, so the
             // reads it makes while opening do not count. Only the OK click is timed.
             query<w_query_purchase>(
                 1, [&](w_query_purchase &) { hold(); },
                 [&](w_query_purchase &d) {
                     const auto started = Clock::now();
                     d.cb_ok->Click();
                     waited = Clock::now() - started;
                     // A failed read can leave the dialog open, and the modal loop would then not
                     // end by itself. The validity check keeps a dialog that did close from being
                     // touched.
                     if (pb::IsValid(&d))
                         d.cb_quit->Click();
                 });
             return waited;
         }},
        {"the chart's 刷新", [&] { return refresh(5); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pb::ScopedMessageBoxAnswers boxes;
        const tallyra::test::LockWaits waits;
        const long waited = long(std::chrono::duration_cast<Ms>(c.waitFor()).count());
        // Taken before the lock is released and the list read again, so the count covers the timed
        // action only.
        const long lockWaits = waits.count();
        lock.reset();
        // What failed is read again before the next case, which then waits
        // for its own reads alone.
        window->uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
        // The box counter also spans the recovery refresh, so a count of 1 means that the blocked
        // action reported once and the refresh after it reported nothing.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("占用（锁定）")))
            << boxes.last().text.toStdString();
        // Two reads that each waited would give 2 here and double the time the user waits, which
        // the lower bound on the duration below would not notice.
        EXPECT_EQ(lockWaits, 1) << c.name << " waited " << waited << " ms";
        // A loaded machine only lengthens the wait.
        EXPECT_GE(waited, pb::Transaction::kBusyTimeoutMs * 9 / 10)
            << c.name << " waited " << waited << " ms";
    }
}

TEST(QueryFilterText, EscapedTextMatchesItselfInTheFilterEngine)
{
    struct Case {
        const char *value;
        const char *escaped;
    };
    // The tilde is the escape character, so it is doubled, and an apostrophe gets one in front: ~'
    // becomes ~~ and then ~'. Escaping apostrophes first and tildes afterwards would spoil this,
    // turning O'Neil into O~~'Neil. A double quote stays as it is because the text stands between
    // single quotes.
    const Case cases[] = {
        {"O'Neil", "O~'Neil"}, {"a~b", "a~~b"},    {"~'", "~~~'"},
        {"'", "~'"},           {"plain", "plain"}, {"x\"y", "x\"y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(escapeFilterText(QString::fromUtf8(c.value)), QString::fromUtf8(c.escaped));
        pb::DataStore ds;
        ASSERT_EQ(ds.Create(QStringLiteral(
                      "release 12.5;\ndatawindow(units=0 processing=0 )\n"
                      "detail(height=80 )\ntable(column=(type=char(30) name=t dbname=\"t\" ) )\n")),
                  1);
        // Each tested value is present once, next to rows that differ from it, so exactly one row
        // may remain. A condition that widened would keep more, and one escaped wrongly would find
        // none or be refused.
        for (const char *v : {"O'Neil", "a~b", "~'", "'", "plain", "x\"y", "other"}) {
            const long r = ds.InsertRow(0);
            ds.SetItem(r, QStringLiteral("t"), pb::Value(QString::fromUtf8(v)));
        }
        QueryFilter f(QStringLiteral("1"));
        f.coded(QStringLiteral(" AND t = '"), QString::fromUtf8(c.value), QStringLiteral("' "));
        // SetFilter only stores the condition and checks its syntax; the rows change when Filter
        // runs, so both results are checked.
        ASSERT_EQ(ds.SetFilter(f.text()), 1) << f.text().toStdString();
        ASSERT_EQ(ds.Filter(), 1);
        ASSERT_EQ(ds.RowCount(), 1);
        EXPECT_EQ(ds.GetItemString(1, QStringLiteral("t")), QString::fromUtf8(c.value));
    }
}

TEST(QueryFilterText, NumbersAreWrittenPlainly)
{
    // The large value guards against short default formatting, which at six digits would give
    // 1.23457e+06. The value 0.1 guards against the opposite, printing the digits of its inexact
    // binary form.
    const std::pair<double, const char *> cases[] = {
        {0, "0"},       {100, "100"}, {2.5, "2.5"}, {2.50, "2.5"}, {0.1, "0.1"}, {1234567.89, "1234567.89"},
        {3.75, "3.75"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(filterNumber(value), QString::fromLatin1(text)) << value;
}

TEST(QueryFilterText, CodedKeyWritesOnlyDigitsUnquoted)
{
    // All four calls add to the same filter. The key 12 goes in bare, and "1 or 1=1" is quoted so
    // that it stays a value. The missing key adds nothing, and neither does the last one, which
    // equals the value the filter was built with.
    QueryFilter f(QStringLiteral("1"));
    f.codedKey(QStringLiteral(" and pname = "), QStringLiteral("12"), QStringLiteral(" "));
    f.codedKey(QStringLiteral(" and pname = "), QStringLiteral("1 or 1=1"), QStringLiteral(" "));
    f.codedKey(QStringLiteral(" and pname = "), std::nullopt, QStringLiteral(" "));
    f.codedKey(QStringLiteral(" and pname = "), QStringLiteral("1"), QStringLiteral(" "));
    EXPECT_EQ(f.text(), QStringLiteral("1=1 and pname = 12  and pname = '1 or 1=1' "));
}
