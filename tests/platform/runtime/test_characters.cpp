// A text is cut between characters, and a box's limit cuts what is typed,
// pasted or set between them, as Unicode parts a text: an emoji sequence, a
// flag, a letter with its accent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "platform/runtime/Characters.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"
#include "tests/support/UserInput.h"

using namespace pb;

namespace
{

// Lengths are in UTF-16 units, as QString counts them; this emoji lies above U+FFFF and takes 2.
const QString kThumb = QStringLiteral("\U0001F44D");
// Three emoji of 2 units and two joiners between them read as one character, too long for the
// limit of 6 used below.
const QString kFamily = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // 8 units
// Two regional letters make one flag; a cut between them would leave a lone letter.
const QString kFlag = QStringLiteral("\U0001F1E8\U0001F1F3");                         // 4 units
const QString kToned = QStringLiteral("\U0001F44D\U0001F3FD");                        // 4 units
const QString kKeycap = QStringLiteral("1\uFE0F\u20E3");                              // 3 units
const QString kAccented = QStringLiteral("e\u0301");                                  // 2 units

// A window with two boxes. The first has the limit under test; the second gives Tab a place to go,
// so that the first can lose the focus.
class Box : public Window
{
public:
    Box()
    {
        setWindowType(WindowType::Popup);
        Resize(1600, 400);
        sle = new SingleLineEdit(this, "sle_1");
        sle->setGeometry(40, 40, 1400, 100);
        sle->setTabOrder(10);
        // The limit counts units, not characters: "abcd" and one thumb fill it.
        sle->setLimit(6);
        next = new SingleLineEdit(this, "sle_2");
        next->setGeometry(40, 200, 1400, 100);
        next->setTabOrder(20);
    }
    SingleLineEdit *sle;
    SingleLineEdit *next;
};

// The ways a text gets into the box: by keys, from an input method, by pasting, or by the
// program's setText, which is cut like the others but counts as no edit.
enum class How { Typed, Committed, Pasted, SetByProgram };

TEST(Characters, ABoxLimitCutsWhatIsEnteredBetweenCharacters)
{
    // A character goes in whole or not at all. "abcde" leaves 1 unit, the thumb needs 2, so
    // nothing changes. After "a" the first flag fits with 1 + 4 = 5 units, and the second would
    // make 9.
    const struct {
        const char *what;
        QString before; // the box's text, the caret after `caret` units of it
        int caret;
        // Room is what the whole old text leaves, also the part behind the caret: "abyz" leaves 2
        // units, so the first thumb goes in, the rest is dropped and "yz" is not pushed out.
        QString entered;
        How how;
        QString after;
    } cases[] = {
        {"an emoji that fits", QStringLiteral("abcd"), 4, kThumb, How::Pasted,
         QStringLiteral("abcd") + kThumb},
        {"a key up to the limit", QStringLiteral("abcde"), 5, QStringLiteral("f"), How::Typed,
         QStringLiteral("abcdef")},
        {"an emoji one unit short, pasted", QStringLiteral("abcde"), 5, kThumb, How::Pasted,
         QStringLiteral("abcde")},
        {"an emoji one unit short, from an input method", QStringLiteral("abcde"), 5, kThumb, How::Committed,
         QStringLiteral("abcde")},
        {"a family of three", QStringLiteral("ab"), 2, kFamily, How::Pasted, QStringLiteral("ab")},
        {"two flags, room for one", QStringLiteral("a"), 1, kFlag + kFlag, How::Pasted,
         QStringLiteral("a") + kFlag},
        {"a skin tone", QStringLiteral("abcd"), 4, kToned, How::Committed, QStringLiteral("abcd")},
        {"a keycap", QStringLiteral("abcd"), 4, kKeycap, How::Pasted, QStringLiteral("abcd")},
        {"a letter with its accent", QStringLiteral("abcde"), 5, kAccented, How::Pasted,
         QStringLiteral("abcde")},
        {"into the middle", QStringLiteral("abyz"), 2, kThumb + QStringLiteral("x") + kThumb, How::Pasted,
         QStringLiteral("ab") + kThumb + QStringLiteral("yz")},
        {"a key beyond the limit", QStringLiteral("abcdef"), 6, QStringLiteral("g"), How::Typed,
         QStringLiteral("abcdef")},
        {"set by the program", QString(), 0, QStringLiteral("abcde") + kThumb, How::SetByProgram,
         QStringLiteral("abcde")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row opens its own window, so no text, focus or handler is carried over from the row
        // before.
        Box w;
        ASSERT_EQ(Open(&w), 1);
        // Waiting events are handled first, so that the box has the focus before anything is
        // entered; an input method writes to the focused widget.
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w.sle->widget());
        int edits = 0;
        int modified = 0;
        // The starting text goes in before the handlers are set, so the counts hold just what the
        // row enters.
        w.sle->setText(c.before);
        w.sle->lineEdit()->setCursorPosition(c.caret);
        w.sle->setEvent("editchanged", [&](const EventArgs &) { return long(++edits); });
        w.sle->setEvent("modified", [&](const EventArgs &) { return long(++modified); });
        switch (c.how) {
        case How::Typed:
            tallyra::test::type(w.widget(), c.entered);
            break;
        case How::Committed:
            tallyra::test::commit(c.entered);
            break;
        case How::Pasted:
            tallyra::test::paste(w.widget(), c.entered);
            break;
        case How::SetByProgram:
            w.sle->setText(c.entered);
            break;
        }
        EXPECT_EQ(w.sle->Text(), c.after);
        EXPECT_TRUE(w.sle->Text().isValidUtf16());
        // Nothing that fits is no edit.
        const int edited = c.how == How::SetByProgram || c.after == c.before ? 0 : 1;
        EXPECT_EQ(edits, edited);
        // Leaving the box tells an edit, a text as long as the limit too.
        tallyra::test::press(w.widget(), Qt::Key_Tab);
        // The box must really lose the focus here, or the count of modified below would say
        // nothing.
        EXPECT_EQ(QApplication::focusWidget(), w.next->widget());
        EXPECT_EQ(modified, edited);
        Close(&w);
    }
}

} // namespace

// The last whole characters that fit: never half of a surrogate pair, of an
// emoji sequence or of a letter with its mark.
TEST(Characters, TheRightOfATextIsCutBetweenCharacters)
{
    // The woman at a laptop is two emoji and a joiner, 2 + 1 + 2 = 5 units. With the character
    // behind her that makes 6, so a limit of 5 leaves only that last one. In the same way 3 units
    // hold one accented letter of 2, not half of the next.
    const struct {
        QString text;
        qint64 n;
        QString expected;
    } cases[] = {
        {QStringLiteral("云南普洱茶叶"), 5, QStringLiteral("南普洱茶叶")},
        {QStringLiteral("茶叶一号👍"), 5, QStringLiteral("叶一号👍")},
        {QStringLiteral("茶叶一号👍"), 1, QString()},
        {QStringLiteral("老板推荐👩‍💻茶"), 5, QStringLiteral("茶")},
        {QStringLiteral("e\u0301e\u0301"), 3, QStringLiteral("e\u0301")},
        {QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {QStringLiteral("abc"), 0, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pb::rightCharacters(c.text, c.n), c.expected) << c.text.toStdString() << " " << c.n;
}
