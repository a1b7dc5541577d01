// Every window the wired program opens, driven offscreen with the mouse and
// the keyboard as a user drives it, in either edition: it opens with the focus
// where its design puts it; every box that takes text takes a click and what
// is typed after it, showing its caret; a box with a date mask takes digits
// typed after a click inside its value, after Home and after Tab, each filling
// the places from the caret on; and a click on a button afterwards keeps
// everything typed. The date boxes are filled with dates of their own first, so
// that nothing typed depends on today's date.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "admin/w_dict.h"
#include "main/platform_setup.h"
#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "ledger/RecordEditor.h"
#include "ledger/w_client.h"
#include "ledger/w_purchase.h"
#include "ledger/w_sale.h"
#include "ledger/w_staging.h"
#include "mainwin/w_main.h"
#include "platform/datawindow/DwModel.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "tests/main/WindowTour.h"
#include "tests/support/UserInput.h"

// Readable texts in the failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tallyra::test
{

namespace
{

// What each window is expected to do. A window's name carries " new" or
// " change" for the record editors' two ways of opening.
struct WindowKeys {
    const char *window;
    // The control with the focus once the window is open; "dw_1.pname" for
    // the edit of a DataWindow's item.
    const char *opensOn;
    // Clicked first, to give the window a row to type into (or nothing).
    const char *first;
    // Clicked after the typing; what was typed must stay.
    const char *button;
    // Boxes that take text in the window, at least.
    int boxes;
    // A check box of the form ticked first, as it makes the date boxes editable.
    const char *tick = nullptr;
};

const WindowKeys kWindows[] = {
    {"w_main", "dw_status_bar", nullptr, "cb_report", 3},
    {"w_sale new", "dw_1.pname", nullptr, "cb_quit", 11},
    {"w_sale change", "dw_1", nullptr, "cb_quit", 11},
    {"w_purchase new", "dw_1.pname", nullptr, "cb_quit", 9},
    {"w_purchase change", "dw_1", nullptr, "cb_quit", 9},
    {"w_client new", "dw_1.username", nullptr, "cb_quit", 9},
    {"w_client change", "dw_1", nullptr, "cb_quit", 9},
    {"w_query_purchase", "cb_ok", nullptr, "cb_quit", 8, "f_checkdate"},
    {"w_query_stock", "cb_ok", nullptr, "cb_quit", 8},
    {"w_query_analyse", "cb_ok", nullptr, "cb_quit", 14, "f_checkdate"},
    {"w_query_client", "cb_ok", nullptr, "cb_quit", 9},
    {"w_import_taobao", "dw_1", nullptr, "cb_open", 0},
    {"w_staging", "dw_list", "cb_add", "cb_quit", 3},
    {"w_sysset", "cb_save", nullptr, "cb_exit", 1},
    {"w_dict", "dw_list", "cb_add", "cb_exit", 3},
    {"w_operator", "dw_1", "cb_add", "cb_exit", 1},
    {"w_password", "sle_oldpassword", nullptr, "cb_cancel", 3},
    {"w_about", "dw_1", nullptr, "cb_ok", 0},
};

QString keyOf(pb::Window &w)
{
    if (auto *editor = dynamic_cast<ledger::RecordEditor *>(&w))
        return w.ClassName() + (editor->isNew() ? QStringLiteral(" new") : QStringLiteral(" change"));
    return w.ClassName();
}

const WindowKeys *expectationsOf(const QString &key)
{
    for (const WindowKeys &k : kWindows)
        if (key == QLatin1String(k.window))
            return &k;
    return nullptr;
}

void clickButton(pb::Window &w, const char *name)
{
    auto *b = qobject_cast<pb::CommandButton *>(w.control(QString::fromLatin1(name)));
    ASSERT_TRUE(b && b->widget()->isVisible()) << w.ClassName().toStdString() << " has no button " << name;
    clickCentre(b->widget());
}

// The texts of the message boxes shown, in order.
QStringList shownTexts(const pb::ScopedMessageBoxAnswers &boxes)
{
    QStringList texts;
    for (const pb::MessageBoxRequest &m : boxes.shown())
        texts << m.text;
    return texts;
}

// `text` with `typed` laid over it from `place` on, the fixed text of the
// date mask `mask` passed over: what the box shows after the digits were
// typed at that place.
QString overtyped(QString text, const QString &mask, int place, const QString &typed)
{
    for (QChar c : typed) {
        while (place < text.size() && !QStringLiteral("ymdhs").contains(mask[place].toLower()))
            ++place;
        if (place < text.size())
            text[place++] = c;
    }
    return text;
}

// A box typed into, and how to read back what it holds.
struct Typed {
    QString where;
    QString text;
    std::function<QString()> holds;
};

// What to type into a column: a value of its type that fits it.
QString textFor(const pb::dw::DwColumn &column)
{
    switch (column.kind) {
    case pb::dw::ColKind::Number:
        return QStringLiteral("7");
    case pb::dw::ColKind::Date:
        return QStringLiteral("2024-05-06");
    case pb::dw::ColKind::DateTime:
        return QStringLiteral("2024-05-06 10:11:12");
    case pb::dw::ColKind::Time:
        return QStringLiteral("10:11:12");
    case pb::dw::ColKind::String:
        break;
    }
    return QStringLiteral("键入ab").left(column.size > 0 ? column.size : 4);
}

// The columns of a DataWindow whose item in `row` takes typed text, in tab
// order: its tab stops but for the boxes that pick a value or only show one.
QStringList textColumns(pb::DataWindow &dw, long row)
{
    QStringList names;
    for (const QString &name : typingColumns(dw, row)) {
        const pb::dw::DwObject *o = detailColumn(dw, name);
        const bool picks = o && (o->props.has(QStringLiteral("checkbox.on")) ||
                                 o->props.has(QStringLiteral("radiobuttons.columns")) ||
                                 (o->props.has(QStringLiteral("dddw.name")) &&
                                  o->props.get(QStringLiteral("dddw.allowedit")) != u"yes") ||
                                 (o->props.has(QStringLiteral("ddlb.limit")) &&
                                  o->props.get(QStringLiteral("ddlb.allowedit")) != u"yes") ||
                                 o->props.get(QStringLiteral("edit.displayonly")) == u"yes");
        if (!picks)
            names << name;
    }
    return names;
}

class Typing : public WindowTour
{
protected:
    // The window's boxes that take text, typed into one after the other.
    void typeInto(pb::Window &w, QList<Typed> &typed)
    {
        for (pb::Control *c : w.controls()) {
            QWidget *widget = c->widget();
            if (!widget || !widget->isVisible() || !widget->isEnabled())
                continue;
            const QString where = w.ClassName() + u'.' + c->ClassName();
            if (auto *dw = qobject_cast<pb::DataWindow *>(c)) {
                typeIntoDataWindow(*dw, where, typed);
            } else if (auto *sle = qobject_cast<pb::SingleLineEdit *>(c)) {
                if (sle->DisplayOnly())
                    continue;
                typeIntoBox(widget, where, QStringLiteral("5"), typed, [sle] { return sle->Text(); });
            } else if (auto *em = qobject_cast<pb::EditMaskControl *>(c)) {
                if (qobject_cast<QAbstractSpinBox *>(widget))
                    typeIntoMonthBox(*em, where, typed);
                else
                    typeIntoBox(widget, where, QStringLiteral("5"), typed, [em] { return em->Text(); });
            }
        }
    }

    void typeIntoBox(QWidget *box, const QString &where, const QString &text, QList<Typed> &typed,
                     std::function<QString()> holds)
    {
        click(box, QPoint(box->width() / 2, box->height() / 2));
        expectCaret(box, where);
        press(box, Qt::Key_A, Qt::ControlModifier);
        type(box, text);
        EXPECT_EQ(holds(), text) << where.toStdString() << ": typed text did not arrive";
        expectCaret(box, where);
        typed.append({where, text, std::move(holds)});
    }

    // A month box ("yyyy年mm月"): a click into the year and digits, a click
    // into the month and digits, Home and digits, Tab and digits; the box
    // shows each and holds the last when the focus has left it.
    void typeIntoMonthBox(pb::EditMaskControl &em, const QString &where, QList<Typed> &typed)
    {
        QWidget *box = em.widget();
        auto *edit = box->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr) << where.toStdString();
        QString expected = em.Text();
        auto step = [&](const char *what, int place, const char *digits) {
            expected = overtyped(expected, em.Mask(), place, QString::fromLatin1(digits));
            type(box, QString::fromLatin1(digits));
            EXPECT_EQ(em.Text(), expected) << where.toStdString() << ": " << what;
            expectCaret(box, where);
        };
        click(edit, pointOfPlace(edit, 2));
        expectCaret(box, where);
        // From a month of its own, whatever today is.
        press(box, Qt::Key_Home);
        step("a month of its own", 0, "202405");
        click(edit, pointOfPlace(edit, 2));
        step("a click into the year", 2, "19");
        click(edit, pointOfPlace(edit, 5));
        step("a click into the month", 5, "04");
        press(box, Qt::Key_Home);
        step("Home", 0, "2018");
        press(box, Qt::Key_Backtab);
        press(box, Qt::Key_Tab);
        expectCaret(box, where + QStringLiteral(" after Tab"));
        step("Tab", 0, "201705");
        EXPECT_EQ(em.date().toString(QStringLiteral("yyyy-MM")), QStringLiteral("2017-05"))
            << where.toStdString();
        masked << where;
        pb::EditMaskControl *control = &em;
        typed.append({where, expected + QStringLiteral(" 2017-05"), [control] {
                          return control->Text() + u' ' + control->date().toString(QStringLiteral("yyyy-MM"));
                      }});
    }

    // An item with a date mask, just entered: digits after a click into the
    // year, into the month and into the time, after Home and after Tab; the
    // edit shows each. Answers the text of the date (and time) typed last.
    QString typeIntoMaskedItem(pb::DataWindow &dw, const QString &column, const QString &at)
    {
        QLineEdit *edit = dw.editor();
        QString expected = edit->displayText();
        const QString mask = dw.Describe(column + QStringLiteral(".editmask.mask"));
        const bool withTime = mask.contains(u's');
        auto clickAt = [&](int place) { click(edit, pointOfPlace(edit, place)); };
        auto step = [&](const char *what, int place, const char *digits) {
            expected = overtyped(expected, mask, place, QString::fromLatin1(digits));
            type(dw.view(), QString::fromLatin1(digits));
            EXPECT_EQ(edit->displayText(), expected) << at.toStdString() << ": " << what;
            expectCaret(edit, at);
        };
        // The box is filled with a date of its own first, whatever it held
        // (today, or nothing): the month typed below then holds its day
        // whatever today is.
        press(dw.view(), Qt::Key_Home);
        step("a date of its own", 0, withTime ? "20240506101112" : "20240506");
        clickAt(2);
        step("a click into the year", 2, "19");
        clickAt(5);
        step("a click into the month", 5, "04");
        if (withTime) {
            clickAt(11);
            step("a click into the time", 11, "1314");
        }
        press(dw.view(), Qt::Key_Home);
        step("Home", 0, "2018");
        // Back to the item before and Tab again, or out of the control and back.
        press(dw.view(), Qt::Key_Backtab);
        press(dw.view(), Qt::Key_Tab);
        EXPECT_EQ(dw.GetColumnName(), column) << at.toStdString() << ": Tab";
        expectCaret(edit, at + QStringLiteral(" after Tab"));
        step("Tab", 0, "20170102");
        return expected;
    }

    void typeIntoDataWindow(pb::DataWindow &dw, const QString &where, QList<Typed> &typed)
    {
        const long row = dw.GetRow();
        if (row < 1)
            return;
        bool typedBefore = false;
        for (const QString &column : textColumns(dw, row)) {
            const QString at = where + u'.' + column;
            const QRect shown = dw.view()->viewport()->rect();
            // In view: all of it, or its start when it is wider than the control.
            auto inView = [&] {
                const QRect item = dw.itemRect(row, column);
                return item.width() <= shown.width() ? shown.contains(item) : shown.contains(item.topLeft());
            };
            const QRect item = dw.itemRect(row, column);
            const QPoint point(item.left() + std::min(8, item.width() / 4), item.center().y());
            // Another item may lie on this one, as the form is designed: that one takes the click.
            QCursor::setPos(dw.view()->viewport()->mapToGlobal(point));
            const bool onTop = dw.GetObjectAtPointer().section(u'\t', 0, 0) == column;
            if (inView() && onTop) {
                click(dw.view()->viewport(), point);
            } else if (typedBefore) {
                // Out of sight or under another item: Tab brings it (past the items
                // between that take no typing), and brings it into view.
                for (int tabs = 0; tabs < 20 && dw.GetColumnName() != column && dw.editing(); ++tabs)
                    press(dw.view(), Qt::Key_Tab);
                EXPECT_TRUE(inView()) << at.toStdString() << ": not scrolled into view";
            } else {
                continue;
            }
            ASSERT_TRUE(dw.editing()) << at.toStdString();
            EXPECT_EQ(dw.GetColumnName(), column) << at.toStdString();
            expectCaret(dw.editor(), at);
            const pb::dw::DwColumn &col = dw.model()->columns[dw.columnNumber(column) - 1];
            QString text;
            if (!dw.Describe(column + QStringLiteral(".editmask.mask")).contains(u'y')) {
                press(dw.view(), Qt::Key_A, Qt::ControlModifier);
                text = textFor(col);
                type(dw.view(), text);
                EXPECT_EQ(dw.editor()->text(), text) << at.toStdString() << ": typed text did not arrive";
                expectCaret(dw.editor(), at);
            } else {
                // A click puts the caret where it was clicked, without a selection.
                if (inView() && onTop) {
                    EXPECT_FALSE(dw.editor()->hasSelectedText())
                        << at.toStdString() << ": the click selected";
                }
                text = typeIntoMaskedItem(dw, column, at);
                masked << at;
            }
            pb::DataWindow *list = &dw;
            typed.append({at, text, [list, row, column, col] {
                              const pb::Value v = list->GetItem(row, column);
                              switch (col.kind) {
                              case pb::dw::ColKind::Number:
                                  return QString::number(v.toDouble());
                              case pb::dw::ColKind::Date:
                                  return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
                              case pb::dw::ColKind::DateTime:
                                  return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                              case pb::dw::ColKind::Time:
                                  return v.toTime().toString(QStringLiteral("HH:mm:ss"));
                              case pb::dw::ColKind::String:
                                  break;
                              }
                              return list->GetItemString(row, column);
                          }});
            typedBefore = true;
        }
    }

    void visit(pb::Window &w)
    {
        QApplication::processEvents();
        const QString key = keyOf(w);
        SCOPED_TRACE(key.toStdString());
        const WindowKeys *k = expectationsOf(key);
        if (!k) {
            ADD_FAILURE() << key.toStdString() << " is not in the table";
            return;
        }
        visited << key;
        expectOpeningFocus(w, QString::fromLatin1(k->opensOn));
        if (k->first)
            clickButton(w, k->first);
        if (k->tick)
            tick(w, QString::fromLatin1(k->tick));
        QList<Typed> typed;
        if (auto *main = qobject_cast<w_main *>(&w)) {
            // Each module shows its own boxes; the chart's, with the button, comes last.
            for (qint32 module : {1, 2, 3, 4, 6, 5}) {
                main->uo_listbar->of_selectbutton(module);
                QApplication::processEvents();
                QList<Typed> more;
                typeInto(w, more);
                for (const Typed &t : more)
                    if (std::none_of(typed.begin(), typed.end(),
                                     [&](const Typed &o) { return o.where == t.where; }))
                        typed << t;
            }
        } else {
            typeInto(w, typed);
        }
        EXPECT_GE(typed.size(), k->boxes) << "boxes typed into";
        clickButton(w, k->button);
        QApplication::processEvents();
        for (const Typed &t : std::as_const(typed))
            EXPECT_EQ(t.holds(), t.text) << t.where.toStdString() << ": what was typed was lost";
        boxesTyped += int(typed.size());
    }

    // A click on the check box `column` of the window's form.
    void tick(pb::Window &w, const QString &column)
    {
        auto *dw = qobject_cast<pb::DataWindow *>(w.control(QStringLiteral("dw_1")));
        ASSERT_TRUE(dw && dw->GetRow() >= 1) << column.toStdString();
        const QString before = dw->GetItemString(dw->GetRow(), column);
        click(dw->view()->viewport(), dw->itemRect(dw->GetRow(), column).center());
        EXPECT_NE(dw->GetItemString(dw->GetRow(), column), before)
            << column.toStdString() << " was not ticked";
    }

    void expectOpeningFocus(pb::Window &w, const QString &opensOn)
    {
        const QString control = opensOn.section(u'.', 0, 0);
        const QString column = opensOn.section(u'.', 1);
        pb::Control *c = w.control(control);
        ASSERT_NE(c, nullptr) << opensOn.toStdString();
        auto *dw = qobject_cast<pb::DataWindow *>(c);
        if (!column.isEmpty()) {
            ASSERT_TRUE(dw && dw->editing()) << opensOn.toStdString();
            EXPECT_EQ(dw->GetColumnName(), column);
            expectCaret(dw->editor(), w.ClassName() + QStringLiteral(" opening"));
        } else {
            QWidget *focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && (focus == c->widget() || c->widget()->isAncestorOf(focus)))
                << "opens with the focus on "
                << (focus ? focus->objectName().toStdString() + " (" + focus->metaObject()->className() + ")"
                          : std::string("nothing"))
                << ", not " << opensOn.toStdString();
            EXPECT_EQ(QApplication::activeWindow(), w.widget());
        }
    }

    QStringList visited;
    int boxesTyped = 0;
    QStringList masked; // the boxes with a date mask typed into
};

// Every box with a date mask that the windows show.
const char *const kMaskedBoxes[] = {
    "w_main.em_1",
    "w_main.em_2",
    "w_purchase.dw_1.dealtime",
    "w_query_analyse.dw_1.f_date1",
    "w_query_analyse.dw_1.f_date2",
    "w_query_purchase.dw_1.f_date1",
    "w_query_purchase.dw_1.f_date2",
    "w_sale.dw_1.paytime",
    "w_staging.dw_list.paytime",
};

TEST_P(Typing, EveryBoxTakesWhatIsTypedAndKeepsIt)
{
    pb::ScopedMessageBoxAnswers boxes;
    pb::ScopedFileDialogAnswers files;
    const QStringList missing = tour([this](pb::Window &w) { visit(w); });
    EXPECT_TRUE(missing.isEmpty()) << "not visited: " << missing.join(u", ").toStdString();
    QStringList unseen;
    for (const WindowKeys &k : kWindows)
        if (!visited.contains(QLatin1String(k.window)))
            unseen << QLatin1String(k.window);
    EXPECT_TRUE(unseen.isEmpty()) << "not visited: " << unseen.join(u", ").toStdString();
    EXPECT_GT(boxesTyped, 30);
    masked.removeDuplicates();
    masked.sort();
    QStringList maskedBoxes;
    for (const char *box : kMaskedBoxes)
        maskedBoxes << QLatin1String(box);
    EXPECT_EQ(masked.join(u", ").toStdString(), maskedBoxes.join(u", ").toStdString());
}

INSTANTIATE_TEST_SUITE_P(Editions, Typing, ::testing::ValuesIn(kEveryEdition), editionName);

// The cases that lost what a user typed, one window each.
class TypingInto : public MainTest
{
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        installPlatformServices();
        gsversion = QStringLiteral("2");
        gspayway = QStringLiteral("1");
    }
    // Runs `act` on the window that `open` opens, while it is open.
    static void whileOpen(const std::function<void()> &open, const std::function<void(pb::Window &)> &act)
    {
        pb::ScopedModalHandler handler([&](pb::Window &w) {
            QApplication::processEvents();
            act(w);
        });
        open();
        EXPECT_EQ(handler.count(), 1);
    }
    // Products in the dictionary, each bought `qty` times (ids from 300).
    static void inStock(const QList<QPair<QString, int>> &products)
    {
        pb::Transaction &t = pb::sqlca();
        for (int i = 0; i < products.size(); ++i) {
            const qint64 id = 300 + i;
            t.Execute(
                QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (?, 'pname', ?, ?)"),
                {pb::Value(id), pb::Value(qint64(i + 1)), pb::Value(products[i].first)});
            t.Execute(
                QStringLiteral("INSERT INTO Purchase (ID, PName, Qty, Price, Amount) VALUES (?, ?, ?, 1, ?)"),
                {pb::Value(id), pb::Value(id), pb::Value(products[i].second), pb::Value(products[i].second)});
        }
        ASSERT_EQ(t.Commit(), 0) << t.SQLErrText.toStdString();
    }
    static QStringList column(pb::DataWindow &dw, const QString &name)
    {
        QStringList out;
        for (long r = 1; r <= dw.RowCount(); ++r)
            out << dw.GetItemString(r, name);
        return out;
    }
};

TEST_F(TypingInto, TheStockAlarmTakesAThresholdTypedIntoItsBox)
{
    inStock({{QStringLiteral("少"), 3}, {QStringLiteral("多"), 8}});
    pb::ScopedMessageBoxAnswers boxes;
    w_main &main = open();
    QApplication::processEvents();
    main.uo_listbar->of_selectbutton(3);
    QApplication::processEvents();
    QWidget *box = main.sle_alarm->widget();
    clickCentre(box);
    expectCaret(box, QStringLiteral("sle_alarm"));
    press(box, Qt::Key_A, Qt::ControlModifier);
    type(box, QStringLiteral("5"));
    EXPECT_EQ(main.sle_alarm->Text(), QStringLiteral("5"));
    // The row number of the stock below 5 turns red, the other stays black.
    ASSERT_EQ(main.dw_stock->RowCount(), 2);
    for (long row = 1; row <= 2; ++row) {
        const bool low = main.dw_stock->GetItemNumber(row, QStringLiteral("stock")) < 5;
        EXPECT_EQ(main.dw_stock->lookValue(QStringLiteral("getrow"), QStringLiteral("color"), row),
                  low ? QStringLiteral("255") : QStringLiteral("0"))
            << main.dw_stock->GetItemString(row, QStringLiteral("stock")).toStdString();
    }
}

TEST_F(TypingInto, DictionaryEntriesTypedOneAfterAnotherWithAddAreAllKept)
{
    pb::ScopedMessageBoxAnswers boxes;
    const QStringList products{QStringLiteral("测试一"), QStringLiteral("测试二"), QStringLiteral("测试三"),
                               QStringLiteral("测试四")};
    whileOpen(
        [] {
            admin::w_dict w;
            pb::Open(&w);
        },
        [&](pb::Window &w) {
            auto &dict = static_cast<admin::w_dict &>(w);
            for (const QString &product : products) {
                clickButton(w, "cb_add");
                EXPECT_EQ(dict.dw_list->GetRow(), dict.dw_list->RowCount());
                EXPECT_EQ(dict.dw_list->GetColumnName(), QStringLiteral("dname"));
                expectCaret(dict.dw_list->editor(), product);
                type(dict.dw_list->view(), product);
            }
            // The last one too is taken when the focus goes to the save button.
            clickButton(w, "cb_save");
            EXPECT_EQ(column(*dict.dw_list, QStringLiteral("dname")), products);
        });
    EXPECT_EQ(shownTexts(boxes), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(
        queryLedger(shop->ledgerPath(),
                    QStringLiteral("SELECT DName FROM DictDetail WHERE Class = 'pname' ORDER BY DCode")),
        products);
}

TEST_F(TypingInto, AnInstalmentAddedTakesTheAmountTypedNext)
{
    pb::ScopedMessageBoxAnswers boxes;
    pb::Transaction &t = pb::sqlca();
    for (const char *sql :
         {"INSERT INTO Sale (ID, OrderNo, Qty, Price, Amount, Paid, Unpaid, Status) "
          "VALUES (5, 'A-1', 1, 100, 100, 10, 90, '75')",
          "INSERT INTO staging (saleid, paytime, payamount) VALUES (5, '2026-04-01 00:00:00', 10)"})
        t.Execute(QString::fromLatin1(sql));
    ASSERT_EQ(t.Commit(), 0) << t.SQLErrText.toStdString();
    whileOpen([] { w_staging::open(5); },
              [&](pb::Window &w) {
                  auto &staging = static_cast<w_staging &>(w);
                  for (const char *amount : {"30", "20"}) {
                      clickButton(w, "cb_add");
                      EXPECT_EQ(staging.dw_list->GetRow(), staging.dw_list->RowCount());
                      EXPECT_EQ(staging.dw_list->GetColumnName(), QStringLiteral("payamount"));
                      expectCaret(staging.dw_list->editor(), QString::fromLatin1(amount));
                      type(staging.dw_list->view(), QString::fromLatin1(amount));
                  }
                  clickButton(w, "cb_save");
              });
    EXPECT_EQ(shownTexts(boxes), QStringList());
    EXPECT_EQ(queryLedger(shop->ledgerPath(), QStringLiteral("SELECT payamount FROM staging ORDER BY id")),
              (QStringList{QStringLiteral("10.0"), QStringLiteral("30.0"), QStringLiteral("20.0")}));
}

TEST_F(TypingInto, EditorsTakeTypingAtOnceWhenOpenedAndAfterEachNewRecord)
{
    const struct {
        const char *editor;
        std::function<QString(const QString &)> open;
        const char *first; // the field the cursor starts in
        const char *table; // where a new record goes, and its field typed first
        const char *stored;
    } editors[] = {
        {"w_sale", &w_sale::open, "pname", "Sale", "(SELECT DName FROM DictDetail WHERE ID = PName)"},
        {"w_purchase", &w_purchase::open, "pname", "Purchase WHERE ID > 301",
         "(SELECT DName FROM DictDetail WHERE ID = PName)"},
        {"w_client", &w_client::open, "username", "Client",
         "(SELECT DName FROM DictDetail WHERE ID = UserName)"},
    };
    // Products in stock, for the sales.
    inStock({{QStringLiteral("第一"), 5}, {QStringLiteral("第二"), 5}});
    for (const auto &e : editors) {
        SCOPED_TRACE(e.editor);
        pb::ScopedMessageBoxAnswers boxes;
        whileOpen([&] { e.open(QStringLiteral("new")); },
                  [&](pb::Window &w) {
                      auto *form = qobject_cast<pb::DataWindow *>(w.control(QStringLiteral("dw_1")));
                      ASSERT_NE(form, nullptr);
                      for (const QString &name : {QStringLiteral("第一"), QStringLiteral("第二")}) {
                          EXPECT_EQ(form->GetColumnName(), QLatin1String(e.first));
                          expectCaret(form->editor(), name);
                          type(form->view(), name);
                          EXPECT_EQ(form->editor()->text(), name);
                          // 新增(A): saved, and a fresh record to type into.
                          clickButton(w, "cb_save");
                          QApplication::processEvents();
                      }
                  });
        EXPECT_EQ(shownTexts(boxes), QStringList());
        EXPECT_EQ(queryLedger(shop->ledgerPath(), QStringLiteral("SELECT %1 FROM %2 ORDER BY ID")
                                                      .arg(QLatin1String(e.stored), QLatin1String(e.table))),
                  (QStringList{QStringLiteral("第一"), QStringLiteral("第二")}));
    }
}

// A month that is no month in either box of the sales chart is told at the
// click that would leave it, and that click does nothing: the module bar does
// not switch, the toolbar's command does not run, and the focus stays in the
// box with what was typed. Once the box holds a month, the same click acts.
// A click on the window's bare background leaves nothing: it is not told.
TEST_F(TypingInto, AMonthThatIsNoMonthKeepsTheChartWhateverIsClicked)
{
    inStock({{QStringLiteral("图"), 5}});
    struct Target {
        const char *what;
        std::function<void(w_main &)> click;
        std::function<bool(w_main &, long chartRows)> acted; // null: the click leaves nothing
    };
    const Target targets[] = {
        {"进货记录 in the module bar",
         [](w_main &main) {
             const QList<point> &outline = main.uo_listbar->ist_buttons[1].ast_point;
             ASSERT_EQ(outline.size(), 4);
             click(main.uo_listbar,
                   QPoint((outline[0].px + outline[2].px) / 2, (outline[0].py + outline[2].py) / 2));
         },
         [](w_main &main, long) { return main.ilfuncno != 5; }},
        {"刷新 on the toolbar",
         [](w_main &main) {
             for (const toolbaritem &item : main.uo_toolbar->toolbaritemsleft) {
                 if (item.text != u"刷新" || item.hidden || item.paintregion.isEmpty())
                     continue;
                 QRect r;
                 for (const point &p : item.paintregion)
                     r |= QRect(p.px, p.py, 1, 1);
                 click(main.uo_toolbar, r.center());
                 return;
             }
             ADD_FAILURE() << "刷新 is not on the toolbar";
         },
         [](w_main &main, long chartRows) { return main.dw_report->RowCount() != chartRows; }},
        {"the window's own background, where no control lies",
         [](w_main &main) {
             QWidget *client = main.clientWidget();
             for (int y = 0; y < client->height(); y += 4)
                 for (int x = 0; x < client->width(); x += 4)
                     if (!client->childAt(x, y)) {
                         click(client, QPoint(x, y));
                         return;
                     }
             ADD_FAILURE() << "controls cover the whole window";
         },
         nullptr},
    };
    int sales = 0;
    for (const char *name : {"em_1", "em_2"}) {
        for (const Target &t : targets) {
            SCOPED_TRACE(std::string(name) + ", " + t.what);
            pb::ScopedMessageBoxAnswers boxes;
            w_main &main = open();
            QApplication::processEvents();
            main.uo_listbar->of_selectbutton(5);
            QApplication::processEvents();
            ASSERT_EQ(main.ilfuncno, 5);
            // A sale of a month the chart has not read yet: 刷新 would show it.
            const long chartRows = main.dw_report->RowCount();
            ++sales;
            pb::sqlca().Execute(
                QStringLiteral("INSERT INTO Sale (ID, PName, Qty, Price, Amount, Paid, Unpaid, "
                               "PayTime) VALUES (?, 300, 1, 5, 5, 5, 0, ?)"),
                {pb::Value(qint64(900 + sales)),
                 pb::Value(pb::wallClock(QDate(2019, sales, 4), QTime(0, 0)))});
            ASSERT_EQ(pb::sqlca().SQLCode, 0) << pb::sqlca().SQLErrText.toStdString();
            ASSERT_EQ(pb::sqlca().Commit(), 0) << pb::sqlca().SQLErrText.toStdString();

            auto *em = qobject_cast<pb::EditMaskControl *>(main.control(QString::fromLatin1(name)));
            ASSERT_TRUE(em && em->widget()->isVisible());
            QLineEdit *edit = em->maskEdit();
            click(edit, pointOfPlace(edit, 0));
            press(edit, Qt::Key_Home);
            type(edit, QStringLiteral("202613"));
            ASSERT_EQ(em->Text(), QStringLiteral("2026年13月"));

            t.click(main);
            QApplication::processEvents();
            if (!t.acted) {
                EXPECT_EQ(shownTexts(boxes).join(u'|').toStdString(), "")
                    << "a click that leaves nothing was told";
                expectCaret(em->widget(), QString::fromLatin1(name));
                EXPECT_EQ(em->Text(), QStringLiteral("2026年13月"));
                continue;
            }
            EXPECT_EQ(shownTexts(boxes).join(u'|').toStdString(), "“2026年13月”不是有效的日期，请重新输入。");
            EXPECT_FALSE(t.acted(main, chartRows)) << "the click acted";
            EXPECT_EQ(main.ilfuncno, 5);
            EXPECT_TRUE(em->widget()->isVisible());
            expectCaret(em->widget(), QString::fromLatin1(name));
            EXPECT_EQ(em->Text(), QStringLiteral("2026年13月"));

            click(edit, pointOfPlace(edit, 5));
            type(edit, QStringLiteral("12"));
            t.click(main);
            QApplication::processEvents();
            EXPECT_EQ(boxes.count(), 1) << "told again";
            EXPECT_TRUE(t.acted(main, chartRows)) << "the click did not act once the month was one";
            EXPECT_EQ(em->date().toString(QStringLiteral("yyyy-MM")), QStringLiteral("2026-12"));
        }
    }
}

} // namespace

} // namespace tallyra::test
