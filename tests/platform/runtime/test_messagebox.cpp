/*
 * Checks MessageBox in its different ways of being answered: from the queue of a
 * ScopedMessageBoxAnswers, by the failure raised for a box that no test expects, and with the real
 * dialog that appears once the handler is set to nullptr. MessageBox blocks while its dialog is
 * open, so the tests of the real dialog first queue a zero timer, whose callback runs in the
 * dialog's event loop and reads and closes it. A Deadline is set up before each of those calls.
 * The other tests cover button counts, the beep handler and the cutting of quoted texts.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/support/Wait.h"

using namespace pb;

TEST(MessageBox, ScopedAnswersRecordAndAnswerInOrder)
{
    // The answers are used up front to back: the first call gets 2, the second 3, and the third
    // finds the queue empty.
    ScopedMessageBoxAnswers boxes({2, 3});
    EXPECT_EQ(MessageBox("提示信息", "删除吗?", Icon::Question, Buttons::YesNo, 2), 2);
    EXPECT_EQ(MessageBox("提示", "x", Icon::Exclamation, Buttons::YesNoCancel), 3);
    EXPECT_EQ(MessageBox("提示", "empty queue answers 1"), 1);
    ASSERT_EQ(boxes.count(), 3);
    EXPECT_EQ(boxes.shown()[0].title, "提示信息");
    EXPECT_EQ(boxes.shown()[0].text, "删除吗?");
    EXPECT_EQ(boxes.shown()[0].icon, Icon::Question);
    EXPECT_EQ(boxes.shown()[0].buttons, Buttons::YesNo);
    EXPECT_EQ(boxes.shown()[0].defaultButton, 2);
    EXPECT_EQ(boxes.shown()[1].buttons, Buttons::YesNoCancel);
    // The third call named neither icon nor buttons, so this shows the defaults of MessageBox.
    EXPECT_EQ(boxes.last().icon, Icon::Information);
    EXPECT_EQ(boxes.last().buttons, Buttons::OK);
}

TEST(MessageBox, DefaultButtonOutOfRangeFallsBackToFirst)
{
    ScopedMessageBoxAnswers boxes;
    // The default button counts from 1 and must lie within the buttons shown: 3 is too high for
    // OKCancel and becomes 1, 3 fits AbortRetryIgnore and stays, and 0 becomes 1.
    MessageBox("t", "x", Icon::None, Buttons::OKCancel, 3);
    MessageBox("t", "x", Icon::None, Buttons::AbortRetryIgnore, 3);
    MessageBox("t", "x", Icon::None, Buttons::OK, 0);
    ASSERT_EQ(boxes.count(), 3);
    EXPECT_EQ(boxes.shown()[0].defaultButton, 1);
    EXPECT_EQ(boxes.shown()[1].defaultButton, 3);
    EXPECT_EQ(boxes.shown()[2].defaultButton, 1);
}

TEST(MessageBox, ScopesNestAndRestore)
{
    ScopedMessageBoxAnswers outer({7});
    {
        // While this scope lives it takes the calls, and the outer one neither records them nor
        // gives up its 7. When it ends the outer scope is in force again, with one box counted.
        ScopedMessageBoxAnswers inner({5});
        EXPECT_EQ(MessageBox("a", "b"), 5);
        EXPECT_EQ(inner.count(), 1);
    }
    EXPECT_EQ(MessageBox("a", "c"), 7);
    EXPECT_EQ(outer.count(), 1);
    EXPECT_EQ(outer.last().text, "c");
}

// A box that no test answers fails the test with its title and text at once,
// and is closed as Escape closes it, instead of waiting for a click.
TEST(MessageBox, AnUnexpectedBoxFailsTheTestWithItsText)
{
    int answer = 0;
    // The macro catches the failure raised inside the call, so this test passes only if that
    // failure comes and contains the text given. The call still returns, and its answer is checked
    // below.
    EXPECT_NONFATAL_FAILURE(answer =
                                MessageBox("提示信息", "库存不足", Icon::Exclamation, Buttons::YesNoCancel),
                            "unexpected message box \"提示信息\": 库存不足");
    // Cancel is the third and last button of YesNoCancel.
    EXPECT_EQ(answer, 3);
}

TEST(MessageBox, ButtonCounts)
{
    const struct {
        Buttons b;
        int n;
    } cases[] = {{Buttons::OK, 1},          {Buttons::OKCancel, 2},    {Buttons::YesNo, 2},
                 {Buttons::YesNoCancel, 3}, {Buttons::RetryCancel, 2}, {Buttons::AbortRetryIgnore, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(buttonCount(c.b), c.n);
}

// The real dialog: its buttons carry the Chinese texts in order and the answer
// is the position of the button pressed.
TEST(MessageBox, RealDialogAnswersPositionOfButtonPressed)
{
    // Without a handler the call goes to the real dialog instead of being answered by code.
    setMessageBoxHandler(nullptr);
    const struct {
        Buttons b;
        const char *press;
        int answer;
        QStringList texts;
    } cases[] = {
        {Buttons::YesNoCancel, "否", 2, {"是", "否", "取消"}},
        {Buttons::AbortRetryIgnore, "忽略", 3, {"终止", "重试", "忽略"}},
        {Buttons::OKCancel, "确定", 1, {"确定", "取消"}},
        {Buttons::RetryCancel, "取消", 2, {"重试", "取消"}},
    };
    for (const auto &c : cases) {
        QStringList seen;
        // The timer must be queued before MessageBox is called, since nothing after that call runs
        // until the box is closed. The captured locals are still alive then, because the call sits
        // in the same loop pass.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A fatal check inside the lambda leaves only the lambda, not the test.
            ASSERT_NE(box, nullptr);
            for (QAbstractButton *b : box->buttons())
                seen << b->text();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QString::fromUtf8(c.press)) {
                    // Clicking ends the dialog; the return then keeps the code from going on to
                    // the reject below.
                    b->click();
                    return;
                }
            // Reached when no button carries the wanted text. It closes the box, which would
            // otherwise stay open with nobody to press anything.
            box->reject();
        });
        tallyra::test::Deadline bound("the message box to be answered");
        EXPECT_EQ(MessageBox("标题", "内容", Icon::Question, c.b), c.answer) << c.press;
        // Both lists are sorted, so this compares which texts are present and not their order. The
        // position is checked through the answer above.
        seen.sort();
        QStringList expected = c.texts;
        expected.sort();
        EXPECT_EQ(seen, expected);
    }
}

TEST(MessageBox, RealDialogEscapeAnswersLastButton)
{
    setMessageBoxHandler(nullptr);
    QTimer::singleShot(0, [] {
        // Rejecting the dialog is what Escape does in Qt; for YesNo the answer is then 2, the
        // position of the last button.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->reject();
    });
    tallyra::test::Deadline bound("the message box to be closed with Escape");
    EXPECT_EQ(MessageBox("标题", "内容", Icon::Information, Buttons::YesNo), 2);
}

// The box's title bar offers closing only, and the box is wide enough for its
// whole title however short its text; the text keeps clear of the frame.
TEST(MessageBox, RealDialogHasRoomForItsTitleAndOnlyACloseBox)
{
    setMessageBoxHandler(nullptr);
    const struct {
        const char *title;
        const char *text;
    } cases[] = {
        {"提示信息", "保存成功！"},
        {"提示", "是"},
        {"备份数据库已经完成，请妥善保管备份文件", "完成"},
        {"提示信息", "数据初始化，将把所有的进货、销售和客户资料全部删除，确定吗？"},
    };
    // Asks for the application's font for MDI title bars by class name and makes it bold, so the
    // width needed is measured with the font in use and not with a fixed number of pixels.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics fm(titleFont);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // The callback copies its measurements into these locals, because the checks run after
        // MessageBox has returned and no longer have the dialog to ask.
        Qt::WindowFlags flags;
        int width = 0;
        QRect label, inside;
        bool textFits = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            flags = box->windowFlags();
            width = box->width();
            // "qt_msgbox_label" is the object name Qt gives to the label with the message text.
            if (const auto *l = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                label = l->geometry();
                // A label that wraps may be narrower than its size hint; one that does not wrap
                // needs the full hint, or its end would be hidden.
                textFits = l->wordWrap() || l->width() >= l->sizeHint().width();
            }
            inside = box->rect();
            box->reject();
        });
        tallyra::test::Deadline bound("the message box to be measured and closed");
        MessageBox(QString::fromUtf8(c.title), QString::fromUtf8(c.text));
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "without it the frame adds its own boxes";
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        // The title beside the window's icon and up to three boxes of the frame.
        EXPECT_GE(width, fm.horizontalAdvance(QString::fromUtf8(c.title)) + 4 * fm.height());
        // The rectangle stays null if the callback found no box or no label, and the margins below
        // would then mean nothing.
        ASSERT_FALSE(label.isNull());
        // Both rectangles are in the box's own coordinates, so the differences are the free pixels
        // at the left and right.
        EXPECT_GE(label.left() - inside.left(), 6);
        EXPECT_GE(inside.right() - label.right(), 6);
        EXPECT_TRUE(textFits) << "the text is cut off";
    }
}

TEST(MessageBox, BeepGoesThroughItsSeam)
{
    int beeps = 0;
    // Adds up the counts passed on: 1 for the call without an argument, 3, and nothing for 0,
    // which makes 4.
    setBeepHandler([&](int n) { beeps += n; });
    Beep();
    Beep(3);
    Beep(0);
    // The handler refers to the local counter, so it has to be removed before the test returns.
    setBeepHandler(nullptr);
    EXPECT_EQ(beeps, 4);
}

TEST(MessageBox, AQuotedTextIsCutByTheRoomItTakes)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two code units
    // The room is 20 units, with a wide character taking 2, and the ellipsis comes on top of it.
    // "ab" and ten wide characters need 22, so nine of them stay: 2 + 18 = 20. The face counts as
    // 1: after 19 letters it fits, after 20 it is left out.
    const struct {
        QString text;
        QString quoted;
    } cases[] = {
        // A date and time is whole: twenty letters' room.
        {QStringLiteral("2026-13-17 10:20:30"), QStringLiteral("2026-13-17 10:20:30")},
        {QString(20, u'a'), QString(20, u'a')},
        {QString(21, u'a'), QString(20, u'a') + u'…'},
        // A Chinese character takes the room of two letters.
        {QString(300, u'茶'), QString(10, u'茶') + u'…'},
        {QString(10, u'茶'), QString(10, u'茶')},
        {QStringLiteral("ab") + QString(10, u'茶'), QStringLiteral("ab") + QString(9, u'茶') + u'…'},
        {QStringLiteral("２０２４年"), QStringLiteral("２０２４年")},
        // Line breaks and tabs show as spaces.
        {QStringLiteral("李四\r\n四"), QStringLiteral("李四  四")},
        // A character outside the basic plane is never cut in two.
        {QString(19, u'a') + face, QString(19, u'a') + face},
        {QString(20, u'a') + face, QString(20, u'a') + u'…'},
        {QString(19, u'a') + u'b' + face, QString(19, u'a') + u'b' + u'…'},
        // Nor is an emoji sequence, or a letter with its accent: quoted whole,
        // as wide as its first code point, or left out.
        {QString(19, u'a') + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467b"),
         QString(19, u'a') + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467…")},
        {QString(19, u'a') + QStringLiteral("\U0001F1E8\U0001F1F3b"),
         QString(19, u'a') + QStringLiteral("\U0001F1E8\U0001F1F3…")},
        {QString(19, u'a') + QStringLiteral("e\u0301b"), QString(19, u'a') + QStringLiteral("e\u0301…")},
        {QString(20, u'a') + QStringLiteral("\u0301b"), QString(20, u'a') + QStringLiteral("\u0301…")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quotedInMessage(c.text), c.quoted) << c.text.toStdString();
}
