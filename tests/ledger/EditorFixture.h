#pragma once

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QListWidget>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string_view>
#include <vector>

#include "ledger/RecordEditor.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "platform/runtime/Window.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/UserInput.h"
#include "tests/support/Wait.h"

#include <ostream>

// Readable texts in the failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tallyra::test
{

// A ledger with sqlca connected and the windows wired as the program wires
// them; ways to drive an editor through its modal opening.
class EditorTest : public MainTest
{
protected:
    // Opens Editor (w_purchase, w_client) with `parm` and runs `act` on it
    // while it is open; answers what the editor closed with.
    template <class Editor> QString drive(const QString &parm, const std::function<void(Editor &)> &act)
    {
        pb::ScopedModalHandler handler([&](pb::Window &w) { act(static_cast<Editor &>(w)); });
        return Editor::open(parm);
    }

    // Types `text` into `column` of the form's current row and leaves the
    // field: 1 when the form took it, -1 when it refused it.
    static int type(pb::DataWindow *dw, const QString &column, const QString &text)
    {
        if (dw->GetColumnName() != column && dw->SetColumn(column) != 1)
            return -2;
        dw->SetText(text);
        return dw->AcceptText();
    }

    // Picks the `nth` entry shown as `name` (0: the first) from the drop-down
    // list of `column` in the form's current row, as a user does: F4 opens
    // the list, then takeFromList.
    static int pick(pb::DataWindow *dw, const QString &column, const QString &name, int nth = 0)
    {
        if (dw->GetColumnName() != column && dw->SetColumn(column) != 1)
            return -2;
        QTest::keyClick(dw->editor(), Qt::Key_F4);
        return takeFromList(dw, name, nth);
    }

    // In the open drop-down list of the form's current item, the arrow keys
    // move to the `nth` entry shown as `name` and Enter takes it: 1 when the
    // item holds that entry then, -1 when it does not, -2 when no list is open
    // or it has no such entry.
    static int takeFromList(pb::DataWindow *dw, const QString &name, int nth = 0)
    {
        QListWidget *list = dw->dropDownList();
        if (!list || !list->isVisible())
            return -2;
        int target = -1;
        for (int i = 0, seen = 0; i < list->count() && target < 0; ++i)
            if (list->item(i)->text() == name && seen++ == nth)
                target = i;
        if (target < 0)
            return -2;
        for (int i = 0; i < list->count() && list->currentRow() != target; ++i)
            QTest::keyClick(list, list->currentRow() < target ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        // The list's entries are the rows of the item's drop-down, in order.
        const QString column = dw->GetColumnName();
        pb::DataWindowChild *child = nullptr;
        if (dw->GetChild(column, &child) != 1 || !child)
            return -2;
        const QString entry = child->GetItemString(target + 1, dw->Describe(column + ".dddw.datacolumn"));
        return dw->GetItemString(dw->GetRow(), column) == entry ? 1 : -1;
    }

    enum class ByHand { Typed, Pasted, Picked };

    // Enters `name` into `column` of the open editor `w` as a user does, by
    // the window's own mouse and keys: a click into the box, then the name
    // typed key by key or pasted from the clipboard over the whole text
    // (Ctrl+A, Ctrl+V) and Tab; or the list opened with Alt+Down and the
    // `nth` entry of that name taken with the arrow keys and Enter.
    static void enterByHand(pb::Window &w, pb::DataWindow *dw, const QString &column, const QString &name,
                            ByHand how, int nth = 0)
    {
        ASSERT_NO_FATAL_FAILURE(clickIntoBox(w, dw, column));
        ASSERT_NO_FATAL_FAILURE(enterInCurrentBox(w, dw, name, how, nth));
    }

    // A click into the box of `column` in the form's current row of the open
    // editor `w`, on the text, left of a drop-down's button: the caret is there.
    static void clickIntoBox(pb::Window &w, pb::DataWindow *dw, const QString &column)
    {
        ASSERT_TRUE(
            waitFor([&] { return QApplication::activeWindow() == w.widget(); }, "the editor to be active"));
        QWidget *vp = dw->view()->viewport();
        const QRect box = dw->itemRect(dw->GetRow(), column);
        ASSERT_FALSE(box.isNull());
        const QPoint at(box.left() + 12, box.center().y());
        QWidget *target = vp->childAt(at) ? vp->childAt(at) : vp;
        click(target, target->mapFrom(vp, at));
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == dw->editor(); },
                            "the caret in the box clicked"));
        ASSERT_EQ(dw->GetColumnName(), column);
    }

    // A text longer than the box of `column` takes, pasted over it in a new
    // record of Editor and the box left by Tab, then the save clicked: each
    // time one message, "提示信息" with `told` (on one line: the box, its
    // limit and the text cut short); the caret stays in the box with the
    // text, and nothing is stored.
    template <class Editor>
    void expectTooLongTold(const char *column, const QString &text, const QString &told)
    {
        SCOPED_TRACE(column);
        const auto stored = [&] {
            return rows(QStringLiteral("SELECT (SELECT Count(*) FROM Sale), (SELECT Count(*) FROM Purchase), "
                                       "(SELECT Count(*) FROM Client), (SELECT Count(*) FROM DictDetail)"));
        };
        const QStringList before = stored();
        pb::ScopedMessageBoxAnswers boxes;
        drive<Editor>(QStringLiteral("new"), [&](Editor &w) {
            pb::DataWindow *dw = w.dw_1;
            const QString name = QString::fromLatin1(column);
            ASSERT_NO_FATAL_FAILURE(clickIntoBox(w, dw, name));
            press(w.widget(), Qt::Key_A, Qt::ControlModifier);
            QApplication::clipboard()->setText(text);
            press(w.widget(), Qt::Key_V, Qt::ControlModifier);
            ASSERT_EQ(dw->editor()->text(), text);
            press(w.widget(), Qt::Key_Tab);
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
            EXPECT_EQ(boxes.last().text, told);
            EXPECT_EQ(QApplication::focusWidget(), dw->editor());
            EXPECT_EQ(dw->GetColumnName(), name);
            EXPECT_EQ(dw->editor()->text(), text);
            w.cb_save->Click();
            EXPECT_TRUE(w.isOpen());
            ASSERT_EQ(boxes.count(), 2);
            EXPECT_EQ(boxes.last().text, told);
        });
        EXPECT_EQ(stored(), before);
    }

    // Enters `other` into `column` as enterByHand does, comes back by
    // Shift+Tab and enters `name` there by `back`: a change and its undoing.
    static void enterAndComeBack(pb::Window &w, pb::DataWindow *dw, const QString &column,
                                 const QString &other, ByHand away, const QString &name, ByHand back,
                                 int nth = 0)
    {
        ASSERT_NO_FATAL_FAILURE(enterByHand(w, dw, column, other, away));
        if (away == ByHand::Picked) // a pick stays in the box
            press(w.widget(), Qt::Key_Tab);
        ASSERT_NE(dw->GetColumnName(), column);
        press(w.widget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(dw->GetColumnName(), column);
        ASSERT_NO_FATAL_FAILURE(enterInCurrentBox(w, dw, name, back, nth));
    }

    // What a save told the user: nothing when `refusal` is empty, else one
    // box that says it.
    static void expectToldOnly(const pb::ScopedMessageBoxAnswers &boxes, const char *refusal)
    {
        if (!*refusal) {
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            return;
        }
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QString::fromUtf8(refusal)))
            << boxes.last().text.toStdString();
    }

    // The same in the box that holds the caret already.
    static void enterInCurrentBox(pb::Window &w, pb::DataWindow *dw, const QString &name, ByHand how,
                                  int nth = 0)
    {
        const QString column = dw->GetColumnName();
        ASSERT_EQ(QApplication::focusWidget(), dw->editor()) << "the caret in " << column.toStdString();
        if (how == ByHand::Picked) {
            press(w.widget(), Qt::Key_Down, Qt::AltModifier);
            ASSERT_EQ(takeFromList(dw, name, nth), 1);
            return;
        }
        press(w.widget(), Qt::Key_A, Qt::ControlModifier);
        if (how == ByHand::Pasted) {
            QApplication::clipboard()->setText(name);
            press(w.widget(), Qt::Key_V, Qt::ControlModifier);
        } else {
            tallyra::test::type(w.widget(), name);
        }
        ASSERT_EQ(dw->editor()->text(), name);
        press(w.widget(), Qt::Key_Tab);
        // The last box of the form is left for the next control.
        ASSERT_TRUE(dw->GetColumnName() != column || QApplication::focusWidget() != dw->editor())
            << "the box was left";
    }

    static void exec(const QString &sql, const QList<pb::Value> &values = {})
    {
        pb::Transaction &t = pb::sqlca();
        t.Execute(sql, values);
        ASSERT_NE(t.SQLCode, -1) << t.SQLErrText.toStdString();
        t.Commit();
    }

    // Runs SQL straight on the ledger file, outside the program's connection
    // (triggers that make a statement fail).
    void onFile(const char *sql)
    {
        pb::sqlca().Commit();
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(shop->ledgerPath()).constData(), &db), SQLITE_OK);
        char *err = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    // Makes the database refuse, at the commit and not before, every save that
    // writes a row of `table`: each such row must have a row in Known, which
    // has none. Reconnects sqlca so that the database checks that rule.
    void refuseCommitsOf(const QString &table)
    {
        const QString sql =
            QStringLiteral(
                "CREATE TABLE Known (ID INTEGER PRIMARY KEY);"
                "CREATE TABLE Written (ID INTEGER REFERENCES Known(ID) DEFERRABLE INITIALLY DEFERRED);"
                "CREATE TRIGGER written_in AFTER INSERT ON %1 BEGIN INSERT INTO Written VALUES (NEW.ID); END;"
                "CREATE TRIGGER written_up AFTER UPDATE ON %1 BEGIN INSERT INTO Written VALUES (NEW.ID); "
                "END;")
                .arg(table);
        onFile(sql.toUtf8().constData());
        pb::Transaction &tr = pb::sqlca();
        tr.Disconnect();
        tr.DBParm.insert(tr.DBParm.lastIndexOf(u'\''), QStringLiteral(";FKSupport=1"));
        ASSERT_EQ(tr.Connect(), 0) << tr.SQLErrText.toStdString();
        // The statement passes; its commit is what the database refuses.
        ASSERT_EQ(tr.Execute(QStringLiteral("INSERT INTO Written VALUES (0)")), 0)
            << tr.SQLErrText.toStdString();
        ASSERT_EQ(tr.Commit(), -1);
        tr.Rollback();
    }

    // Two products that nothing on screen tells apart: 210 and 211, both 茶叶.
    static void addTwoProductsNamedAlike()
    {
        exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                            "(210, 'pname', 3, '茶叶', '茶叶'), (211, 'pname', 4, '茶叶', '茶叶')"));
    }

    // A name entered into `column` with spaces around it, and what the save
    // stores for it in the ledger's `ledgerColumn`: an id, or "new" for the
    // entry 新茶 it adds.
    struct SpacedName {
        const char *column;
        const char *text;
        ByHand how;
        const char *stored;
        const char *ledgerColumn;
    };
    // The product's cases, alike in both editors, over a record of the second
    // 茶叶 (211); 201 is 乌龙.
    static std::vector<SpacedName> spacedProducts()
    {
        return {
            {"pname", "茶叶 ", ByHand::Pasted, "211", "PName"},
            {"pname", " 茶叶", ByHand::Typed, "211", "PName"},
            {"pname", "茶叶\u3000", ByHand::Pasted, "211", "PName"},
            {"pname", "\u3000乌龙 ", ByHand::Typed, "201", "PName"},
            {"pname", " 新茶\u3000", ByHand::Pasted, "new", "PName"},
        };
    }

    // Products whose names are digits: 205 is named "201" (the id of 乌龙 in
    // the editors' tests) and 204 "2024"; 206 is 绿茶.
    static void addProductsNamedByDigits()
    {
        exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                            "(205, 'pname', 5, '201', '201'), (204, 'pname', 6, '2024', '2024'), "
                            "(206, 'pname', 7, '绿茶', '绿茶')"));
    }

    // How 茶叶 is entered into the product by hand: by `how` (its `nth`
    // entry when picked), after `other` was entered by `away` and left, when
    // one is given.
    struct TeaEntered {
        ByHand how;
        int nth;
        const char *other;
        ByHand away;
    };
    // Opens Editor with `parm`, enters 茶叶 as `e` says, sees the box show it
    // and saves: nothing is told, `sql` reads the one row `saved`, and no
    // entry 新茶 is left in the dictionary.
    template <class Editor>
    void saveTeaEntered(const QString &parm, const TeaEntered &e, const QString &sql, const char *saved)
    {
        pb::ScopedMessageBoxAnswers boxes;
        drive<Editor>(parm, [&](Editor &w) {
            if (e.other)
                ASSERT_NO_FATAL_FAILURE(enterAndComeBack(w, w.dw_1, QStringLiteral("pname"),
                                                         QString::fromUtf8(e.other), e.away,
                                                         QStringLiteral("茶叶"), e.how, e.nth));
            else
                ASSERT_NO_FATAL_FAILURE(
                    enterByHand(w, w.dw_1, QStringLiteral("pname"), QStringLiteral("茶叶"), e.how, e.nth));
            EXPECT_EQ(w.dw_1->displayText(QStringLiteral("pname"), 1), QStringLiteral("茶叶"));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(rows(sql), QStringList{QString::fromLatin1(saved)});
        EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE DName = '新茶'")),
                  QStringLiteral("0"));
    }

    // A product entered by hand over the stored record 5: the quantity,
    // price and amount of the form after leaving the box, the name the box
    // shows, the row read after the save, and the save's message ("" when it
    // saves).
    struct ProductEntered {
        const char *typed;
        ByHand how;
        double qty, price, amount;
        const char *shown;
        const char *saved;
        const char *refused;
    };
    // Opens Editor over record 5, enters the product as `c` says, sees the
    // form as it says (and as `alsoShown` checks) and saves: the user is told
    // what `c` says, and `sql` reads the one row it says.
    template <class Editor>
    void saveProductEntered(const ProductEntered &c, const QString &sql,
                            const std::function<void(pb::DataWindow *)> &alsoShown = {})
    {
        pb::ScopedMessageBoxAnswers boxes;
        drive<Editor>(QStringLiteral("5"), [&](Editor &w) {
            pb::DataWindow *dw = w.dw_1;
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, dw, QStringLiteral("pname"), QString::fromUtf8(c.typed), c.how));
            if (alsoShown)
                alsoShown(dw);
            EXPECT_EQ(dw->GetItemNumber(1, QStringLiteral("qty")), c.qty);
            EXPECT_EQ(dw->GetItemNumber(1, QStringLiteral("price")), c.price);
            EXPECT_EQ(dw->GetItemNumber(1, QStringLiteral("amount")), c.amount);
            EXPECT_EQ(dw->displayText(QStringLiteral("pname"), 1), QString::fromUtf8(c.shown));
            w.cb_save->Click();
        });
        ASSERT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
        EXPECT_EQ(rows(sql), QStringList{QString::fromUtf8(c.saved)});
    }

    int dictionarySize() { return one(QStringLiteral("SELECT Count(*) FROM DictDetail")).toInt(); }

    // A coded box beside a look-alike stored before names were trimmed: the
    // box's column (its class), the name of an entry of the class and its id,
    // and the ids its look-alike (the name and a space) takes when listed
    // before every entry of the class, by id and by position, and after them.
    struct LookAlikeBox {
        const char *column;
        const char *name;
        int exact;
        int before, after;
    };
    // A name as a user enters it with stray spaces around it: typed with
    // spaces, pasted with a full-width space, a tab or a line break.
    static std::vector<std::pair<QString, ByHand>> strayForms(const QString &name)
    {
        return {{QStringLiteral(" ") + name, ByHand::Typed},
                {name + QStringLiteral("  "), ByHand::Typed},
                {QStringLiteral("\u3000") + name, ByHand::Pasted},
                {name + QStringLiteral("\t"), ByHand::Pasted},
                {name + QStringLiteral("\n"), ByHand::Pasted}};
    }
    // Over the record `storeRecord` stores (as id 5) and Editor opens, each
    // stray form of the box's name, then the look-alike's own name, entered
    // and saved, with the look-alike listed before the entry and after it:
    // nothing is told, nothing is added to the dictionary, and `sql` reads
    // what `storedFor` answers for the entry of exactly that name (the
    // look-alike for its own name); `storedFor` gives an entry's id as it is
    // when empty.
    template <class Editor>
    void expectStrayFormsFindTheExactEntry(const LookAlikeBox &b, const QString &sql,
                                           const std::function<void()> &storeRecord,
                                           const std::function<QString(int)> &storedFor = {})
    {
        const QString name = QString::fromUtf8(b.name);
        auto stored = [&](int entry) { return storedFor ? storedFor(entry) : QString::number(entry); };
        for (const bool listedFirst : {true, false}) {
            SCOPED_TRACE(std::string(b.column) + (listedFirst ? ", look-alike first" : ", look-alike after"));
            const int alike = listedFirst ? b.before : b.after;
            exec(QStringLiteral("DELETE FROM DictDetail WHERE ID IN (?, ?)"),
                 {pb::Value(b.before), pb::Value(b.after)});
            exec(QStringLiteral(
                     "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (?, ?, ?, ?, '')"),
                 {pb::Value(alike), pb::Value(QString::fromLatin1(b.column)), pb::Value(listedFirst ? 0 : 99),
                  pb::Value(name + u' ')});
            auto entered = strayForms(name);
            entered.emplace_back(name + u' ', ByHand::Pasted);
            for (const auto &[text, how] : entered) {
                SCOPED_TRACE(("\"" + text + "\"").toStdString());
                storeRecord();
                const int entries = dictionarySize();
                pb::ScopedMessageBoxAnswers boxes;
                drive<Editor>(QStringLiteral("5"), [&](Editor &w) {
                    ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_1, QString::fromLatin1(b.column), text, how));
                    w.cb_save->Click();
                });
                EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
                EXPECT_EQ(one(sql), stored(text == name + u' ' ? alike : b.exact));
                EXPECT_EQ(dictionarySize(), entries);
            }
        }
    }

    // A name that shows on screen as an entry's name shows, as a user enters
    // it, and the name of that entry; null where no entry shows so: then the
    // save is refused, naming the box, with `refused` after its name.
    struct ShownAlike {
        const char16_t *entered;
        ByHand how;
        const char16_t *entry;
        const char16_t *refused = nullptr;
    };
    // Marks that show nothing, no-break and typographic spaces, full-width
    // and small brackets, half-width katakana, an accent written apart, a
    // letter case no entry has: each the entry it shows as. Then names that
    // only look like an entry's, and new names with a mark: refused.
    static std::vector<ShownAlike> shownAlikes()
    {
        return {
            {u"红茶\u200B", ByHand::Pasted, u"红茶"},       // zero-width space
            {u"\u200B红茶", ByHand::Pasted, u"红茶"},       // ... before it
            {u"红\u200D茶", ByHand::Pasted, u"红茶"},       // zero-width joiner
            {u"\uFEFF红茶\u2060", ByHand::Pasted, u"红茶"}, // byte order mark, word joiner
            {u"红\u00AD茶", ByHand::Pasted, u"红茶"},       // soft hyphen
            {u"\u200E红茶\u200F", ByHand::Pasted, u"红茶"}, // marks of direction that turn nothing
            {u"红茶\uFE0F", ByHand::Pasted, u"红茶"},       // a selector after no emoji
            {u"白\u00A0茶", ByHand::Typed, u"白 茶"},
            {u"白\u202F茶", ByHand::Pasted, u"白 茶"},
            {u"白\u2007茶", ByHand::Pasted, u"白 茶"},
            {u"白\u2000茶", ByHand::Pasted, u"白 茶"},
            {u"白\u200A茶", ByHand::Pasted, u"白 茶"},
            {u"白\u205F茶", ByHand::Pasted, u"白 茶"},
            {u"红茶（特级）", ByHand::Typed, u"红茶(特级)"},
            {u"红茶﹙特级﹚", ByHand::Pasted, u"红茶(特级)"},
            {u"红茶［特级］！", ByHand::Pasted, u"红茶[特级]!"},
            {u"ｶﾀｶﾅ", ByHand::Pasted, u"カタカナ"},
            {u"cafe\u0301", ByHand::Pasted, u"café"},
            {u"ABC", ByHand::Typed, u"Abc"},
            {u"T\u0435a", ByHand::Pasted, nullptr,
             u"“T\u0435a”与已有的“Tea”看起来一样，但字符不同：U+0435 CYRILLIC SMALL LETTER IE（“Tea”中为 "
             u"U+0065 "
             u"LATIN SMALL LETTER E）"},
            {u"\u03A4ea", ByHand::Pasted, nullptr,
             u"“\u03A4ea”与已有的“Tea”看起来一样，但字符不同：U+03A4 GREEK CAPITAL LETTER TAU（“Tea”中为 "
             u"U+0054 "
             u"LATIN CAPITAL LETTER T）"},
            {u"A\u20111", ByHand::Pasted, nullptr,
             u"“A\u20111”与已有的“A-1”看起来一样，但字符不同：U+2011 NON-BREAKING HYPHEN（“A-1”中为 U+002D "
             u"HYPHEN-MINUS）"},
            {u"红茶\u0301", ByHand::Pasted, nullptr,
             u"“红茶\u0301”与已有的“红茶”看起来一样，但字符不同：多出 U+0301 COMBINING ACUTE ACCENT"},
            {u"\u202E红茶", ByHand::Pasted, nullptr,
             u"“<U+202E>红茶”含有改变文字方向的字符（引号中以 <U+202E> 标出），请删去后再保存 !"},
            {u"\u200E红茶\u202C", ByHand::Pasted, nullptr,
             u"“<U+200E>红茶<U+202C>”含有改变文字方向的字符（引号中以 <U+202C> 标出），请删去后再保存 !"},
            {u"新茶\u200B", ByHand::Pasted, nullptr,
             u"“新茶<U+200B>”含有看不见的字符（引号中以 <U+200B> 标出），请删去后再保存 !"},
            {u"新茶\uFE0F", ByHand::Pasted, nullptr,
             u"“新茶<U+FE0F>”含有看不见的字符（引号中以 <U+FE0F> 标出），请删去后再保存 !"},
            // The emoji drawn as text is the entry drawn as emoji.
            {u"\u2615\uFE0E茶", ByHand::Pasted, u"\u2615\uFE0F茶"},
            // An accent with nothing before it to go onto.
            {u"\u0301新品", ByHand::Pasted, nullptr,
             u"“<U+0301>新品”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0301> "
             u"标出），请删去后再保存 !"},
        };
    }
    // Over the record `storeRecord` stores (as id 5) and Editor opens, each of
    // shownAlikes entered into the box of `column` and saved, beside entries
    // of its class 红茶, 白 茶, 红茶(特级), 红茶[特级]!, カタカナ, café, Tea,
    // A-1, ☕️茶 and Abc, listed before abc, which has the lower id: the record
    // holds the entry that shows as the name (`named` reads the name of the
    // record's entry), nothing is told and nothing is added to the
    // dictionary. Any other is refused, naming the box and telling why, and
    // the record stays as it was.
    template <class Editor>
    void expectShownAlikesFindTheirEntry(const char *column, const QString &box, const QString &named,
                                         const std::function<void()> &storeRecord)
    {
        SCOPED_TRACE(column);
        const QString cls = QString::fromLatin1(column);
        const std::pair<int, const char16_t *> entries[] = {
            {40, u"红茶"},
            {41, u"白 茶"},
            {42, u"红茶(特级)"},
            {43, u"红茶[特级]!"},
            {44, u"カタカナ"},
            {45, u"café"},
            {46, u"Tea"},
            {47, u"A-1"},
            {30, u"abc"},
            {18, u"Abc"},
            {48, u"\u2615\uFE0F茶"},
        };
        for (const auto &[code, name] : entries)
            exec(QStringLiteral("INSERT INTO DictDetail (Class, DCode, DName, Referred) SELECT ?, ?, ?, '' "
                                "WHERE NOT EXISTS (SELECT 1 FROM DictDetail WHERE Class = ? AND DName = ? "
                                "COLLATE BINARY)"),
                 {pb::Value(cls), pb::Value(code), pb::Value(QStringView(name).toString()), pb::Value(cls),
                  pb::Value(QStringView(name).toString())});
        for (const ShownAlike &c : shownAlikes()) {
            const QString entered = QStringView(c.entered).toString();
            SCOPED_TRACE(("\"" + entered + "\"").toStdString());
            storeRecord();
            const QString before = one(named);
            const int size = dictionarySize();
            pb::ScopedMessageBoxAnswers answers;
            drive<Editor>(QStringLiteral("5"), [&](Editor &w) {
                ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_1, cls, entered, c.how));
                w.cb_save->Click();
                EXPECT_EQ(w.isOpen(), !c.entry);
            });
            EXPECT_EQ(dictionarySize(), size);
            if (c.entry) {
                EXPECT_EQ(answers.count(), 0) << answers.last().text.toStdString();
                EXPECT_EQ(one(named), QStringView(c.entry).toString());
                continue;
            }
            ASSERT_EQ(answers.count(), 1);
            const QString told = QStringLiteral("保存数据失败 !\n") + box + QStringView(c.refused).toString();
            EXPECT_TRUE(answers.last().text.startsWith(told)) << answers.last().text.toStdString();
            EXPECT_EQ(one(named), before);
        }
    }

    // Over the record `storeRecord` stores (as id 5) and Editor opens, a new
    // name pasted into the box of `column` and saved, beside entries of its
    // class that show otherwise (the same emoji without their joiners, Tea):
    // an emoji sequence joined by U+200D (to a part of hair, after a tone of
    // skin too) or with a selector of its presentation, emoji or text, and a
    // wholly Cyrillic name, each become an entry named exactly as typed,
    // which the record holds (`named` reads the name of the record's entry);
    // nothing is told.
    template <class Editor>
    void expectNewNamesStoredAsTyped(const char *column, const QString &named,
                                     const std::function<void()> &storeRecord)
    {
        SCOPED_TRACE(column);
        const QString cls = QString::fromLatin1(column);
        for (const char16_t *name : {u"\U0001F469\U0001F4BB茶", u"\U0001F468\U0001F469\U0001F467茶", u"Tea",
                                     u"\U0001F469\U0001F9B0茶", u"\U0001F469\U0001F3FD\U0001F4BB茶"})
            exec(QStringLiteral(
                     "INSERT INTO DictDetail (Class, DCode, DName, Referred) VALUES (?, 60, ?, '')"),
                 {pb::Value(cls), pb::Value(QStringView(name).toString())});
        const char16_t *typed[] = {
            u"\U0001F469\u200D\U0001F4BB茶",
            u"\U0001F468\u200D\U0001F469\u200D\U0001F467茶",
            u"\u2615\uFE0F茶",
            u"\u231A\uFE0E茶",
            u"\U0001F469\u200D\U0001F9B0茶",
            u"\U0001F469\U0001F3FD\u200D\U0001F4BB茶",
            u"\u0427\u0430\u0439",
        };
        for (const char16_t *t : typed) {
            const QString name = QStringView(t).toString();
            SCOPED_TRACE(("\"" + name + "\"").toStdString());
            storeRecord();
            const int size = dictionarySize();
            pb::ScopedMessageBoxAnswers answers;
            drive<Editor>(QStringLiteral("5"), [&](Editor &w) {
                ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_1, cls, name, ByHand::Pasted));
                w.cb_save->Click();
            });
            EXPECT_EQ(answers.count(), 0) << answers.last().text.toStdString();
            EXPECT_EQ(dictionarySize(), size + 1);
            EXPECT_EQ(one(named), name);
        }
    }

    // A change undone after a pick: the `nth` 茶叶 picked from the product's
    // list, 乌龙 entered by `away`, Shift+Tab, 茶叶 entered by `back`.
    static void pickAndTypeBack(pb::Window &w, pb::DataWindow *dw, int nth, ByHand away, ByHand back)
    {
        ASSERT_NO_FATAL_FAILURE(
            enterByHand(w, dw, QStringLiteral("pname"), QStringLiteral("茶叶"), ByHand::Picked, nth));
        ASSERT_NO_FATAL_FAILURE(enterAndComeBack(w, dw, QStringLiteral("pname"), QStringLiteral("乌龙"), away,
                                                 QStringLiteral("茶叶"), back));
    }

    // What `sql` reads for a coded column of class `cls`: the id `expected`
    // when it is digits, else the id of an entry of the class named `expected`.
    void expectStoredEntry(const QString &sql, const char *cls, const char *expected)
    {
        const QString stored = one(sql);
        if (*expected >= '0' && *expected <= '9')
            EXPECT_EQ(stored, QString::fromLatin1(expected));
        else
            EXPECT_EQ(one(QStringLiteral("SELECT DName FROM DictDetail WHERE Class = '%1' AND ID = %2")
                              .arg(QLatin1String(cls), stored)),
                      QString::fromUtf8(expected));
    }

    // After a save of a coded value: `sql` reads `expected`, or with "new"
    // the id of the entry named `name` (its short name alike) that the save
    // added; the dictionary, which held `sizeBefore` entries, has that one
    // more or none.
    void expectResolvedTo(const QString &sql, const char *expected, const QString &name, int sizeBefore)
    {
        const bool added = std::string_view(expected) == "new";
        EXPECT_EQ(one(sql), added ? one(QStringLiteral("SELECT ID FROM DictDetail WHERE DName = '%1' AND "
                                                       "Referred = '%1'")
                                            .arg(name))
                                  : QString::fromUtf8(expected));
        EXPECT_EQ(dictionarySize(), sizeBefore + (added ? 1 : 0));
    }

    QStringList rows(const QString &sql) { return queryLedger(shop->ledgerPath(), sql); }
    QString one(const QString &sql)
    {
        const QStringList r = rows(sql);
        return r.isEmpty() ? QStringLiteral("<none>") : r.first();
    }
};

} // namespace tallyra::test
