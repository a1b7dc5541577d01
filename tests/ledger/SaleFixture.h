/*
 * Gives each test a small stocked ledger and a stopped clock, then lets it act on an open sale
 * window through a callback. The seeded rows are tied together by dictionary IDs, so the inserts
 * and the tests' expectations depend on the same numbers. Further sales can be put in place
 * without the editor, and two helpers read the first row of a DataWindow.
 */
#pragma once

#include <QApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/globals.h"
#include "controls/listbar/u_cst_buttonlistbar.h"
#include "ledger/w_sale.h"
#include "platform/datawindow/control/DwView.h"
#include "tests/ledger/EditorFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/UserInput.h"
#include "tests/support/Wait.h"
#include "tests/support/WallClock.h"

// The sale editor over a ledger of the test's own, on a fixed day: the
// fixture the sale editor's tests share.
namespace tallyra::test
{

inline const QDateTime kNow(QDate(2026, 5, 3), QTime(14, 7, 9));
// The date of kNow as year, month and day digits; the two must change together.
inline const QString kDay = QStringLiteral("20260503");

class SaleEditor : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the inserts would still run.
        if (HasFatalFailure())
            return;
        clock = std::make_unique<tallyra::test::FixedClock>(kNow);
        exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                            "(201, 'pname', 1, '乌龙', '乌龙'), (202, 'pname', 2, '红茶', '红茶'), "
                            "(301, 'username', 1, '张三', ''), (302, 'username', 2, '李四', ''), "
                            "(401, 'shippingmethod', 1, '快递', ''), (402, 'handled', 1, '小王', ''), "
                            "(403, 'deliverycmp', 1, '顺丰', ''), (404, 'remark', 1, '加急', ''), "
                            "(405, 'status', 4, '交易成功', '')"));
        // Username holds a dictionary ID: 301 makes client 9 the buyer 张三.
        exec(QStringLiteral("INSERT INTO Client (ID, Username) VALUES (9, 301)"));
        // 10 of 乌龙 bought, none of 红茶.
        exec(QStringLiteral(
            "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount) VALUES "
            "(1, '2026-04-01 00:00:00', 201, 6, 10, 60), (2, '2026-04-02 00:00:00', 201, 4, 10, 40)"));
        exec(QStringLiteral("INSERT INTO RecentItem (pID, col3, col4) VALUES (201, '9', '19.5')"));
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp; when SetUp returned early the pointer is empty
        // and this does nothing.
        clock.reset();
        EditorTest::TearDown();
    }

    QString driveSale(const QString &parm, const std::function<void(w_sale &)> &act)
    {
        return drive<w_sale>(parm, act);
    }
    // A sale stored straight in the ledger.
    void storeSale(int id, const char *orderNo, int product, double qty, double amount, const char *status,
                   double paid = 0)
    {
        // Unpaid is derived: amount 100 with paid 30 stores 70, and the default paid of 0 leaves
        // the whole amount owing. Price stays 1 whatever the amount, so Qty times Price need not
        // equal Amount. Order number and status must be Latin-1 text.
        exec(QStringLiteral(
                 "INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Price, Amount, Unpaid, Paid, "
                 "Status, PayTime, PreparedBy) VALUES (?, ?, 0, ?, ?, 1, ?, ?, ?, ?, "
                 "'2026-04-05 10:00:00', 'Bob')"),
             {pb::Value(id), pb::Value(QString::fromLatin1(orderNo)), pb::Value(product), pb::Value(qty),
              pb::Value(amount), pb::Value(amount - paid), pb::Value(paid),
              pb::Value(QString::fromLatin1(status))});
    }

    std::unique_ptr<tallyra::test::FixedClock> clock;
};

inline double num(pb::DataWindow *dw, const char *column)
{
    return dw->GetItemNumber(1, QString::fromLatin1(column));
}

inline bool isNull(pb::DataWindow *dw, const char *column)
{
    return dw->GetItem(1, QString::fromLatin1(column)).isNull();
}

} // namespace tallyra::test
