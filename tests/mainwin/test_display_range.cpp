#include <QDateTime>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/FixedClock.h"

using tallyra::test::MainTest;

namespace
{

// The days a record can fall on, seen from the pinned "now".
enum Day { Today, FirstOfMonth, Yesterday, NotPaid };
constexpr Day kDays[] = {Today, FirstOfMonth, Yesterday, NotPaid};

// The times of day each record of a day is entered with: the editor's own
// stamp (midnight), just after it, midday and the day's last second.
const QTime kTimes[] = {QTime(0, 0, 0), QTime(0, 0, 30), QTime(12, 0, 0), QTime(23, 59, 59)};

QDateTime stamp(Day day, const QDate &today, const QTime &time)
{
    switch (day) {
    case Today:
        return QDateTime(today, time);
    case FirstOfMonth:
        return QDateTime(QDate(today.year(), today.month(), 1), time);
    case Yesterday:
        return QDateTime(today.addDays(-1), time);
    case NotPaid:
        break;
    }
    // What a sale carries until it is paid, whatever time was asked for.
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0, 1));
}

// Record ids: ten per day, one per time of day.
long idOf(Day day, int time)
{
    return 10L * (long(day) + 1) + time;
}

QList<long> idsOf(std::initializer_list<Day> days)
{
    QList<long> ids;
    for (Day day : days)
        for (int t = 0; t < int(std::size(kTimes)); ++t)
            ids << idOf(day, t);
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<long> shownIds(pb::DataWindow *list)
{
    QList<long> ids;
    for (long row = 1; row <= list->RowCount(); ++row)
        ids << long(list->GetItemNumber(row, QStringLiteral("id")));
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string text(const QList<long> &ids)
{
    std::string out;
    for (long id : ids)
        out += std::to_string(id) + ' ';
    return out;
}

} // namespace

// Each record of a day belongs to that day whatever its time, the editor's
// midnight stamp included; a sale not yet paid belongs to no day.
TEST_F(MainTest, DayAndMonthRangesHoldEveryRecordOfTheirDays)
{
    struct Pin {
        QDateTime now;
        QList<long> daySales, monthSales;
    };
    const Pin pins[] = {
        // Mid-month: yesterday is earlier this month.
        {QDateTime(QDate(2024, 5, 17), QTime(10, 30)), idsOf({Today}),
         idsOf({Today, FirstOfMonth, Yesterday})},
        // Today is the 1st, just after midnight: yesterday is last month.
        {QDateTime(QDate(2024, 5, 1), QTime(0, 0, 5)), idsOf({Today, FirstOfMonth}),
         idsOf({Today, FirstOfMonth})},
        // The 2nd, at the day's last second: yesterday is the 1st.
        {QDateTime(QDate(2024, 3, 2), QTime(23, 59, 59)), idsOf({Today}),
         idsOf({Today, FirstOfMonth, Yesterday})},
        // New Year's Day: yesterday is last year, on 31 December.
        {QDateTime(QDate(2025, 1, 1), QTime(12, 0)), idsOf({Today, FirstOfMonth}),
         idsOf({Today, FirstOfMonth})},
    };
    for (const Pin &pin : pins) {
        SCOPED_TRACE(pin.now.toString(Qt::ISODate).toStdString());
        const tallyra::test::FixedClock clock(pin.now);
        const QDate today = pin.now.date();
        pb::Transaction &t = pb::sqlca();
        t.Execute(QStringLiteral("DELETE FROM Sale"));
        t.Execute(QStringLiteral("DELETE FROM Purchase"));
        for (Day day : kDays)
            for (int i = 0; i < int(std::size(kTimes)); ++i) {
                const pb::Value when(stamp(day, today, kTimes[i]));
                const pb::Value id(qint64(idOf(day, i)));
                ASSERT_EQ(
                    t.Execute(QStringLiteral("INSERT INTO Sale (ID, OrderNo, PayTime) VALUES (?, 'o', ?)"),
                              {id, when}),
                    0);
                if (day != NotPaid) {
                    ASSERT_EQ(t.Execute(QStringLiteral("INSERT INTO Purchase (ID, DealTime) VALUES (?, ?)"),
                                        {id, when}),
                              0);
                }
            }
        t.Commit();
        w_main &w = open();

        struct Case {
            int module;
            const char *choice;
            QList<long> want;
        };
        const Case cases[] = {
            {1, "当天收据", pin.daySales},
            {1, "当月收据", pin.monthSales},
            {1, "全部", idsOf({Today, FirstOfMonth, Yesterday, NotPaid})},
            // The purchase list counts its days as the sales list does.
            {2, "当天收据", pin.daySales},
            {2, "当月收据", pin.monthSales},
            {2, "全部", idsOf({Today, FirstOfMonth, Yesterday})},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.module) + " " + c.choice);
            w.uo_listbar->of_selectbutton(qint32(c.module));
            w.ddlb_show->SelectItem(QString::fromUtf8(c.choice));
            w.ddlb_show->TriggerEvent(QStringLiteral("selectionchanged"), {pb::Value(1L)});
            pb::DataWindow *list = c.module == 1 ? w.dw_sale : w.dw_purchase;
            EXPECT_EQ(text(shownIds(list)), text(c.want));
        }
        window.reset();
    }
}
