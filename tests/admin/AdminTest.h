#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>

#include <functional>

#include "app/globals.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "tests/app/AppFixture.h"
#include "tests/support/UserInput.h"
#include "tests/support/Wait.h"

namespace tallyra::test
{

// A ledger with sqlca connected, and the logged-in operator and shop
// settings restored after each test.
class AdminTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        saved_ = {gsopname, gsversion, gscompany, gspayway};
        savedId_ = glopid;
        gsopname = QStringLiteral("Admin");
        glopid = 1;
    }
    void TearDown() override
    {
        gsopname = saved_[0];
        gsversion = saved_[1];
        gscompany = saved_[2];
        gspayway = saved_[3];
        glopid = savedId_;
        LedgerTest::TearDown();
    }

    QString ledger() const { return shop->ledgerPath(); }
    // Rows of a query on the ledger file as committed, columns joined by "|".
    QStringList rows(const QString &sql) const { return queryLedger(ledger(), sql); }
    QString one(const QString &sql) const { return rows(sql).value(0); }

    // Runs SQL straight on the ledger file (a trigger that makes a statement
    // fail, rows to work on); sqlca's pending work is ended first.
    void execLedger(const QString &sql);
    // A trigger that refuses `event` ("INSERT ON Purview") with the text "拒绝写入".
    void refuse(const QString &name, const QString &event, const QString &when = QStringLiteral("1"))
    {
        execLedger(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 FOR EACH ROW WHEN %3 BEGIN SELECT "
                                  "RAISE(ABORT, '拒绝写入'); END")
                       .arg(name, event, when));
    }

private:
    QStringList saved_;
    int32_t savedId_ = 0;
};

// Opens `w` as its menu does and, once it is the active window, runs
// `act` on it as a user would; closes it afterwards if it is still open.
inline void whileOpen(pb::Window &w, const std::function<void()> &act)
{
    pb::ScopedModalHandler modal([&](pb::Window &window) {
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == window.widget(); },
                            "the window to be active"));
        act();
        if (window.isOpen())
            pb::Close(&window);
    });
    pb::Open(&w);
    EXPECT_EQ(modal.count(), 1);
}

// A click into `box`, then `text` pasted over the whole of it by Ctrl+A and
// Ctrl+V.
inline void pasteInto(pb::SingleLineEdit *box, const QString &text)
{
    clickCentre(box->widget());
    press(box->widget(), Qt::Key_A, Qt::ControlModifier);
    paste(box->widget(), text);
}

// The texts of the message boxes shown, in order.
inline QStringList texts(const pb::ScopedMessageBoxAnswers &boxes)
{
    QStringList r;
    for (const pb::MessageBoxRequest &m : boxes.shown())
        r << m.text;
    return r;
}

} // namespace tallyra::test
