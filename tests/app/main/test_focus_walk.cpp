// Every window the wired program opens, walked with the Tab key as a user
// walks it, in either edition: at each step the focus is on a control the
// user can see and use, and that control shows it has the focus (its caret,
// a focus frame, a marked row). The main window is walked in each module after
// a click into the module's list.
#include <QApplication>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "ledger/RecordEditor.h"
#include "mainwin/w_main.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/MessageBox.h"
#include "tests/app/main/WindowTour.h"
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
        QImage focused = looks(focus);
        for (int step = 1; step <= 60; ++step) {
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
            if (seen.contains(position))
                return;
            seen << position;
            ++stops_;
            focus = next;
            focused = looks(focus);
        }
        ADD_FAILURE() << where.toStdString() << ": the Tab key never came round";
    }

    int stops_ = 0;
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
}

INSTANTIATE_TEST_SUITE_P(Editions, FocusWalk, ::testing::ValuesIn(kEveryEdition), editionName);

} // namespace

} // namespace tallyra::test
