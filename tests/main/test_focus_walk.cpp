// Every window the wired program opens, walked with the Tab key as a user
// walks it, in either edition: at each step the focus is on a control the
// user can see and use, and that control shows it has the focus (its caret,
// a focus frame, a marked row). In a form, Tab stops on every column that
// takes typing, in tab order, and never on a form without a current box. The
// main window is walked in each module after a click into the module's list.
#include <QApplication>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <map>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "ledger/RecordEditor.h"
#include "mainwin/w_main.h"
#include "platform/datawindow/DwModel.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/main/WindowTour.h"
#include "tests/support/OnScreen.h"
#include "tests/support/UserInput.h"

namespace tallyra::test
{

namespace
{

// Whether the user sees the widget: what lies in front at its middle is the
// widget or a part of it.
bool shows(QWidget *w)
{
    QWidget *window = w->window();
    const QWidget *front = window->childAt(w->mapTo(window, w->rect().center()));
    return w->isVisible() && front && (front == w || w->isAncestorOf(front));
}

// Its caret, where a box that takes typing shows one.
bool showsCaret(const QWidget *w)
{
    const auto *edit = qobject_cast<const QLineEdit *>(w);
    if (!w->testAttribute(Qt::WA_InputMethodEnabled) || (edit && edit->isReadOnly()))
        return false;
    const QRect caret = w->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return w->visibleRegion().intersects(caret.adjusted(0, 0, 1, 1));
}

// Where the focus is: the widget, in a DataWindow its row and column (the
// control's one edit goes from item to item), and the caret's place (a date
// box goes from part to part).
QString positionOf(QWidget *focus)
{
    QString at = QString::fromStdString(describe(focus));
    if (focus->testAttribute(Qt::WA_InputMethodEnabled))
        at += QStringLiteral(" at %1").arg(focus->inputMethodQuery(Qt::ImCursorPosition).toInt());
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (auto *view = dynamic_cast<pb::DwView *>(w)) {
            pb::DataWindow *dw = view->control();
            at = QStringLiteral("%1 row %2 %3")
                     .arg(dw->ClassName())
                     .arg(dw->GetRow())
                     .arg(dw->GetColumnName());
            break;
        }
    return at;
}

// A column whose keys the control takes itself, without an edit: Space ticks
// a check box, the arrows pick a radio button.
bool picksWithoutEdit(pb::DataWindow &dw, const QString &column)
{
    const pb::dw::DwObject *o = detailColumn(dw, column);
    return o && (o->props.has(QStringLiteral("checkbox.on")) ||
                 o->props.has(QStringLiteral("radiobuttons.columns")));
}

// A column drawn over the middle of `column`'s item in `row` (a later column
// of the detail band, shown in that row), or "" when the user sees `column`
// itself there.
QString columnOver(pb::DataWindow &dw, const QString &column, long row)
{
    const QPoint middle = dw.itemRect(row, column).center();
    bool after = false;
    for (const pb::dw::DwObject &o : dw.model()->objects) {
        if (o.kind != pb::dw::DwObjectKind::Column || o.band().compare(u"detail", Qt::CaseInsensitive))
            continue;
        if (!o.name().compare(column, Qt::CaseInsensitive))
            after = true;
        else if (after && dw.lookValue(o.name(), QStringLiteral("visible"), row) != u"0" &&
                 dw.itemRect(row, o.name()).contains(middle))
            return o.name();
    }
    return {};
}

pb::DwView *viewHolding(QWidget *focus)
{
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (auto *view = dynamic_cast<pb::DwView *>(w))
            return view;
    return nullptr;
}

class FocusWalk : public WindowTour
{
protected:
    // Tab by Tab round the window's sequence, from the focus it has now until
    // the focus comes to a place it was before.
    void walk(pb::Window &w, const QString &where)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && focus->window() == w.widget())
            << where.toStdString() << ": the focus is on " << describe(focus);
        QStringList seen{positionOf(focus)};
        std::map<pb::DataWindow *, QStringList> visited; // the columns Tab stopped on, per form
        noteStop(focus, where.toStdString() + " as it opened", visited);
        QImage focused = looks(focus);
        bool cameRound = false;
        for (int step = 1; step <= 60 && !cameRound; ++step) {
            const std::string at =
                where.toStdString() + ", Tab " + std::to_string(step) + " from " + seen.last().toStdString();
            press(w.widget(), Qt::Key_Tab);
            QWidget *next = QApplication::focusWidget();
            ASSERT_TRUE(next && next->window() == w.widget()) << at << ": the focus left the window";
            EXPECT_TRUE(next->isEnabled() && shows(next)) << at << ": " << describe(next) << " does not show";
            // The control left looks different without the focus: it showed it.
            if (next != focus && !showsCaret(focus)) {
                EXPECT_NE(looks(focus), focused) << at << ": " << describe(focus) << " showed no focus";
            }
            const QString position = positionOf(next);
            // Every Tab moves on: no stop holds the focus.
            EXPECT_NE(position, seen.last()) << at << ": the Tab key stays there";
            cameRound = seen.contains(position);
            if (cameRound)
                break;
            noteStop(next, at, visited);
            seen << position;
            ++stops_;
            focus = next;
            focused = looks(focus);
        }
        if (!cameRound)
            ADD_FAILURE() << where.toStdString() << ": the Tab key never came round";
        // Round the window once: every form that Tab reaches stopped on each
        // of its columns that take typing, in tab order.
        for (pb::Control *c : w.controls()) {
            auto *dw = qobject_cast<pb::DataWindow *>(c);
            if (!dw || c->TabOrder() <= 0 || !dw->view()->isVisible() || !shows(dw->view()))
                continue;
            const QStringList typing = typingColumns(*dw, dw->GetRow());
            EXPECT_EQ(visited[dw].join(u' ').toStdString(), typing.join(u' ').toStdString())
                << where.toStdString() << ": the columns of " << dw->ClassName().toStdString()
                << " that Tab stopped on, and those that take typing";
            formColumns_ += int(typing.size());
        }
    }

    // The focus in a form is in a column that takes typing: in its edit, or
    // on the control itself for a check box or radio buttons; a form none of
    // whose columns takes typing holds it round its current row.
    void noteStop(QWidget *focus, const std::string &at, std::map<pb::DataWindow *, QStringList> &visited)
    {
        pb::DwView *view = viewHolding(focus);
        if (!view)
            return;
        pb::DataWindow &dw = *view->control();
        const QStringList typing = typingColumns(dw, dw.GetRow());
        const QString column = dw.GetColumnName();
        if (focus == dw.editor()) {
            EXPECT_TRUE(typing.contains(column))
                << at << ": the edit of " << dw.ClassName().toStdString() << " stands on "
                << column.toStdString() << ", which takes no typing";
            // What is typed goes where the user sees it going.
            EXPECT_EQ(columnOver(dw, column, dw.GetRow()).toStdString(), "")
                << at << ": the edit of " << dw.ClassName().toStdString() << " stands on "
                << column.toStdString() << ", which the user sees as another column";
        } else if (!typing.isEmpty()) {
            EXPECT_TRUE(typing.contains(column) && picksWithoutEdit(dw, column))
                << at << ": the focus is on the form " << dw.ClassName().toStdString()
                << " without a current box (current column \"" << column.toStdString() << "\")";
        }
        if (typing.contains(column)) {
            QStringList &stops = visited[&dw];
            if (stops.isEmpty() || stops.last() != column)
                stops << column;
        }
    }

    int stops_ = 0;
    int formColumns_ = 0;
};

TEST_P(FocusWalk, EveryTabStopShowsTheFocus)
{
    pb::ScopedMessageBoxAnswers boxes;
    const QStringList missing = tour([&](pb::Window &w) {
        QString name = w.ClassName();
        if (auto *editor = dynamic_cast<ledger::RecordEditor *>(&w))
            name += editor->isNew() ? QStringLiteral(" new") : QStringLiteral(" change");
        QApplication::processEvents();
        auto *main = dynamic_cast<w_main *>(&w);
        if (!main) {
            // As the window opened, before any key.
            walk(w, name);
            return;
        }
        for (int module = 1; module <= 6; ++module) {
            main->uo_listbar->of_selectbutton(module);
            QApplication::processEvents();
            // A click into the module's list (what lies in front there).
            const QRect list = main->dw_sale->widget()->geometry();
            QWidget *there = main->clientWidget()->childAt(list.center());
            ASSERT_TRUE(there);
            click(there, there->mapFrom(main->clientWidget(), list.center()));
            walk(w, QStringLiteral("%1 module %2").arg(name).arg(module));
        }
    });
    EXPECT_TRUE(missing.isEmpty()) << "not walked: " << missing.join(u' ').toStdString();
    EXPECT_GT(stops_, 40) << "hardly any Tab stop was walked";
    EXPECT_GT(formColumns_, 60) << "hardly any column of a form was walked";
}

INSTANTIATE_TEST_SUITE_P(Editions, FocusWalk, ::testing::ValuesIn(kEveryEdition), editionName);

} // namespace

} // namespace tallyra::test
