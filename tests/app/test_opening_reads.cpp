// A window whose opening cannot read the ledger: the user is told once; a
// dialog closes instead of showing what it could not read, any other window
// stays open to be read again.
#include <gtest/gtest.h>

#include "platform/db/Transaction.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "platform/runtime/Window.h"
#include "tests/app/AppFixture.h"

namespace
{

using tallyra::test::LedgerTest;

// The open event makes two reads that both meet the other connection's lock, yet only one message
// box is expected, so the second failure must not be told again. Open() returns 1 in both cases,
// even when the dialog has been closed; IsValid() is what tells them apart.
TEST_F(LedgerTest, AWindowWhoseOpeningCannotReadClosesOnlyWhenItIsADialog)
{
    using Type = pb::Window::WindowType;
    const struct {
        const char *name;
        Type type;
        bool closes;
    } cases[] = {
        {"a main window", Type::Main, false},
        {"a dialog", Type::Response, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pb::Window w;
        w.setWindowType(c.type);
        w.setEvent(QStringLiteral("open"), [](const pb::EventArgs &) {
            for (const char *sql :
                 {"SELECT Count(*) FROM Sale WHERE ID > ?", "SELECT Count(*) FROM Client WHERE ID > ?"})
                pb::sqlca().SelectInto(QString::fromUtf8(sql), {pb::Value(0)});
            return 0L;
        });
        // Ends any transaction on the program's own connection first: a lock left there could keep
        // BEGIN EXCLUSIVE from being granted, and held() would then fail.
        pb::sqlca().Rollback();
        pb::HeldDatabase other(shop->ledgerPath(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.held());
        // Declared inside the loop, so each window's boxes are counted from zero.
        pb::ScopedMessageBoxAnswers boxes;
        pb::ScopedModalHandler modal([](pb::Window &) {});
        EXPECT_EQ(pb::Open(&w), 1);
        ASSERT_EQ(boxes.count(), 1);
        const QString told = boxes.last().text;
        EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        EXPECT_TRUE(told.contains(QStringLiteral("占用（锁定）"))) << told.toStdString();
        // The sentence about closing belongs to the dialog's message alone; a window that stays
        // open must not announce that it closes.
        EXPECT_EQ(told.contains(QStringLiteral("窗口将关闭")), c.closes) << told.toStdString();
        EXPECT_EQ(pb::IsValid(&w), !c.closes);
        pb::Close(&w);
    }
}

} // namespace
