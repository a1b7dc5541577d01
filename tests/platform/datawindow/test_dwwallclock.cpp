#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>

#include "platform/datawindow/DataStore.h"
#include "tests/platform/datawindow/DwFixtures.h"
#include "tests/support/InZone.h"
#include "tests/support/WallClock.h"

using pb::Value;
using tallyra::test::InZone;
using tallyra::test::readsOnTheClock;

// A ledger's date-times are the clock's readings. Whatever the machine's zone,
// they compare, sort and aggregate as the clock reads, also in the hour a
// summer-time change skips (no such local moment) or repeats (two of them).

namespace
{

const char *const kZones[] = {"UTC", "America/New_York", "Europe/Berlin"};

// Stored date-times around both changes of both zones. Their texts have one
// width, so the texts' order is the clock's order.
const char *const kStored[] = {
    "2024-03-10 02:30:00", // New York: skipped
    "2024-03-10 02:45:00", // New York: skipped
    "2024-03-10 01:59:59", "2024-03-10 03:00:00",
    "2024-11-03 01:30:00", // New York: repeated
    "2024-03-31 02:30:00", // Berlin: skipped
    "2024-10-27 02:30:00", // Berlin: repeated
    "2024-10-27 01:59:59", "2024-10-27 03:00:00", "1999-12-31 23:59:59",
    "1000-01-01 00:00:00", "2000-01-01 00:00:00",
};
constexpr int kCount = int(std::size(kStored));
constexpr int kNullId = kCount + 1; // a row whose date-time is null

class DwWallClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString err;
        ASSERT_EQ(ds.Create(dwtest::saleSyntax(), &err), 1) << err.toStdString();
        for (int k = 0; k < kCount; ++k) {
            const long row = ds.InsertRow(0);
            ds.SetItem(row, "id", k + 1);
            ASSERT_EQ(ds.SetItem(row, "paytime", QString::fromUtf8(kStored[k])), 1) << kStored[k];
        }
        ds.SetItem(ds.InsertRow(0), "id", kNullId);
    }
    QList<int> ids()
    {
        QList<int> r;
        for (long k = 1; k <= ds.RowCount(); ++k)
            r << int(ds.GetItemNumber(k, "id"));
        return r;
    }
    // The ids of the rows whose stored text stands in `holds` to `text`.
    static QList<int> expected(const char *text, bool (*holds)(int))
    {
        QList<int> r;
        for (int k = 0; k < kCount; ++k)
            if (holds(qstrcmp(kStored[k], text)))
                r << k + 1;
        return r;
    }
    pb::DataStore ds;
};

struct Op {
    const char *op;
    bool (*holds)(int);
};
const Op kOps[] = {
    {"<", [](int c) { return c < 0; }},   {"<=", [](int c) { return c <= 0; }},
    {"=", [](int c) { return c == 0; }},  {"<>", [](int c) { return c != 0; }},
    {">=", [](int c) { return c >= 0; }}, {">", [](int c) { return c > 0; }},
};

} // namespace

// Every operator against every stored value, as a date-time and as text: the
// rows that pass are those whose clock reading stands so; a null passes none.
TEST_F(DwWallClock, FiltersCompareAsTheClockReadsInAnyZone)
{
    for (const char *zone : kZones) {
        InZone in(zone);
        for (const char *text : kStored) {
            for (const Op &op : kOps) {
                for (const char *form : {"paytime %1 datetime('%2')", "paytime %1 '%2'"}) {
                    const QString filter =
                        QString::fromUtf8(form).arg(QString::fromUtf8(op.op), QString::fromUtf8(text));
                    SCOPED_TRACE(std::string(zone) + ": " + filter.toStdString());
                    ASSERT_EQ(ds.SetFilter(filter), 1);
                    ASSERT_EQ(ds.Filter(), 1);
                    QList<int> got = ids();
                    std::sort(got.begin(), got.end());
                    EXPECT_EQ(got, expected(text, op.holds));
                }
            }
        }
    }
}

TEST_F(DwWallClock, SortAndMaxMinFollowTheClockInAnyZone)
{
    QList<int> ascending;
    for (int k = 0; k < kCount; ++k)
        ascending << k + 1;
    std::sort(ascending.begin(), ascending.end(),
              [](int a, int b) { return qstrcmp(kStored[a - 1], kStored[b - 1]) < 0; });
    ascending.prepend(kNullId); // null sorts first
    QList<int> descending(ascending.rbegin(), ascending.rend());
    const QString latest =
        QString::fromUtf8(*std::max_element(std::begin(kStored), std::end(kStored),
                                            [](const char *a, const char *b) { return qstrcmp(a, b) < 0; }));
    const QString earliest =
        QString::fromUtf8(*std::min_element(std::begin(kStored), std::end(kStored),
                                            [](const char *a, const char *b) { return qstrcmp(a, b) < 0; }));

    for (const char *zone : kZones) {
        InZone in(zone);
        SCOPED_TRACE(zone);
        ASSERT_EQ(ds.SetSort("paytime A"), 1);
        ASSERT_EQ(ds.Sort(), 1);
        EXPECT_EQ(ids(), ascending);
        ASSERT_EQ(ds.SetSort("paytime D, id A"), 1);
        ASSERT_EQ(ds.Sort(), 1);
        EXPECT_EQ(ids(), descending);
        EXPECT_EQ(ds.Describe("evaluate('string(max(paytime for all), \"yyyy-mm-dd hh:mm:ss\")', 1)"),
                  latest);
        EXPECT_EQ(ds.Describe("evaluate('string(min(paytime for all), \"yyyy-mm-dd hh:mm:ss\")', 1)"),
                  earliest);
    }
}

// Each stored value reads back as it was stored, in every road out of the engine.
TEST_F(DwWallClock, ItemsReadBackAsStoredInAnyZone)
{
    for (const char *zone : kZones) {
        InZone in(zone);
        for (int k = 0; k < kCount; ++k) {
            SCOPED_TRACE(std::string(zone) + ": " + kStored[k]);
            const long row = ds.Find(QStringLiteral("id = %1").arg(k + 1), 1, ds.RowCount());
            ASSERT_GT(row, 0);
            const QString text = QString::fromUtf8(kStored[k]);
            EXPECT_EQ(ds.GetItemString(row, "paytime"), text);
            EXPECT_TRUE(readsOnTheClock(ds.GetItemDateTime(row, "paytime"),
                                        QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")),
                                        QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"))));
            EXPECT_EQ(ds.GetItem(row, "paytime").toString(), text);
            EXPECT_EQ(ds.Describe(QStringLiteral("evaluate('string(paytime)', %1)").arg(row)), text);
            // A value read out and set again is the same value.
            ASSERT_EQ(ds.SetItem(row, "paytime", ds.GetItem(row, "paytime")), 1);
            EXPECT_EQ(ds.GetItemString(row, "paytime"), text);
        }
    }
}

// The date-time built-ins read and work out clock readings, not moments.
TEST_F(DwWallClock, DateTimeFunctionsWorkOnClockReadingsInAnyZone)
{
    const struct {
        const char *expr;
        const char *expected;
    } cases[] = {
        {"datetime('2024-03-10 02:30:00') = datetime('2024-03-10 02:45:00')", "false"},
        {"datetime('2024-03-31 02:30:00') < datetime('2024-03-31 02:45:00')", "true"},
        {"datetime('2024-03-10 02:30:00') > datetime('1999-12-31 23:59:59')", "true"},
        {"string(datetime('2024-03-10 02:30:00'), 'yyyy-mm-dd hh:mm:ss')", "2024-03-10 02:30:00"},
        {"string(datetime('2024-03-31 02:30:00'), 'yyyy-mm-dd hh:mm:ss')", "2024-03-31 02:30:00"},
        {"isdate('2024-03-10 02:30:00')", "true"},
        {"isdate('2024-03-31 02:30:00')", "true"},
        {"secondsafter(datetime('2024-03-10 01:30:00'), datetime('2024-03-10 03:30:00'))", "7200"},
        {"secondsafter(datetime('2024-10-27 01:30:00'), datetime('2024-10-27 03:30:00'))", "7200"},
        {"secondsafter(datetime('2024-11-03 00:30:00'), datetime('2024-11-03 02:30:00'))", "7200"},
        {"datetime(date('2024-03-10'), time('02:30:00')) = datetime('2024-03-10 02:30:00')", "true"},
        {"date('2024-03-10') < datetime('2024-03-10 00:00:01')", "true"},
    };
    for (const char *zone : kZones) {
        InZone in(zone);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(zone) + ": " + c.expr);
            const pb::ExprResult r = ds.Evaluate(QString::fromUtf8(c.expr), 1);
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(r.value.toString(), QString::fromUtf8(c.expected));
        }
    }
}
