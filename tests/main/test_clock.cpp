// Every "today" and "now" the user is shown comes from the program's one
// clock: the condition dialogs' first days, the proposed backup name and the
// DataWindow's initial values. With that clock held on a day the machine's is
// not on, each shows the held day.
#include <QDateTime>

#include <gtest/gtest.h>

#include "admin/data_maintenance.h"
#include "platform/datawindow/DataStore.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "query/w_query_analyse.h"
#include "query/w_query_purchase.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/FixedClock.h"

#include <ostream>

// Readable texts in the failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tallyra::test
{

namespace
{

using OneClock = MainTest;

// The two dates a condition dialog starts with, "first,last".
template <class Dialog> QString startDays(const QString &parm)
{
    QString days;
    pb::ScopedModalHandler handler([&](pb::Window &w) {
        auto &d = static_cast<Dialog &>(w);
        days = d.dw_1->GetItemDate(1, QStringLiteral("f_date1")).toString(Qt::ISODate) + u',' +
               d.dw_1->GetItemDate(1, QStringLiteral("f_date2")).toString(Qt::ISODate);
        d.cb_quit->Click();
    });
    Dialog dialog;
    query::openQueryDialog(dialog, parm);
    return days;
}

TEST_F(OneClock, TodayAndNowAreTheProgramsClock)
{
    struct Case {
        QDateTime now;
        const char *month; // this month up to today
        const char *backup;
    };
    const Case cases[] = {
        {QDateTime(QDate(2031, 1, 31), QTime(10, 20, 30)), "2031-01-01,2031-01-31", "tallyra2031-01-31.wbp"},
        {QDateTime(QDate(2031, 1, 1), QTime(0, 0, 5)), "2031-01-01,2031-01-01", "tallyra2031-01-01.wbp"},
        {QDateTime(QDate(2030, 12, 31), QTime(23, 59, 59)), "2030-12-01,2030-12-31", "tallyra2030-12-31.wbp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        FixedClock clock(c.now);
        pb::ScopedMessageBoxAnswers boxes;

        EXPECT_EQ(startDays<query::w_query_purchase>(QStringLiteral("a")), QString::fromLatin1(c.month));
        EXPECT_EQ(startDays<query::w_query_purchase>(QStringLiteral("b")), QString::fromLatin1(c.month));
        EXPECT_EQ(startDays<query::w_query_analyse>(QString()), QString::fromLatin1(c.month));

        pb::ScopedFileDialogAnswers dialogs({{0, QString()}});
        EXPECT_EQ(admin::backupData(), 0);
        ASSERT_EQ(dialogs.count(), 1);
        EXPECT_EQ(dialogs.shown().first().pathname, QString::fromLatin1(c.backup));

        pb::DataStore ds;
        ASSERT_EQ(ds.Create(QStringLiteral(
                      "release 12.5;\ndatawindow(units=0 processing=0 )\ndetail(height=80 )\n"
                      "table(column=(type=datetime name=day dbname=\"day\" initial=\"today\" )\n"
                      " column=(type=datetime name=at dbname=\"at\" initial=\"now\" ) )\n")),
                  1);
        const long row = ds.InsertRow(0);
        // As the clock reads, in any zone.
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        EXPECT_EQ(ds.GetItemDateTime(row, QStringLiteral("day")).toString(format),
                  c.now.date().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
        EXPECT_EQ(ds.GetItemDateTime(row, QStringLiteral("at")).toString(format), c.now.toString(format));
        EXPECT_EQ(boxes.count(), 0);
    }
}

} // namespace

} // namespace tallyra::test
