#pragma once

// A user's mouse and keyboard, offscreen: clicks and keys delivered to a
// window as the window system delivers them, so they reach the widget under
// the pointer and the widget with the focus, not the widget a test names.

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace tallyra::test
{

// A left click at `at` (in `w`'s coordinates), through `w`'s window.
inline void click(QWidget *w, QPoint at)
{
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(w->window(), at));
}

inline void clickCentre(QWidget *w)
{
    click(w, w->rect().center());
}

// A key pressed and released in the window of `anyInWindow`, which hands it
// to its focus.
inline void press(QWidget *anyInWindow, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(anyInWindow->window()->windowHandle(), key, mods);
}

// `text` typed key by key into the window of `anyInWindow`.
inline void type(QWidget *anyInWindow, const QString &text)
{
    QWindow *window = anyInWindow->window()->windowHandle();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const Qt::Key key = u >= u'0' && u <= u'9'   ? Qt::Key(Qt::Key_0 + (u - u'0'))
                            : u >= u'a' && u <= u'z' ? Qt::Key(Qt::Key_A + (u - u'a'))
                            : u == u'-'              ? Qt::Key_Minus
                            : u == u':'              ? Qt::Key_Colon
                            : u == u'.'              ? Qt::Key_Period
                            : u == u' '              ? Qt::Key_Space
                                                     : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, window, key, QString(c), Qt::NoModifier);
    }
}

// `text` handed over by an input method (a Chinese one, an emoji picker) to
// the widget with the focus, as one commit: a character of several code
// units arrives whole, as no key of a keyboard gives it.
inline void commit(const QString &text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(QApplication::focusWidget(), &e);
}

// `text` pasted from the clipboard by Ctrl+V into the widget with the focus
// in the window of `anyInWindow`.
inline void paste(QWidget *anyInWindow, const QString &text)
{
    QApplication::clipboard()->setText(text);
    press(anyInWindow, Qt::Key_V, Qt::ControlModifier);
}

// A point of `edit` where a click puts the caret at `place` (0 is before the
// first character): the middle of the points that answer that place.
inline QPoint pointOfPlace(QLineEdit *edit, int place)
{
    const int y = edit->height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < edit->width(); ++x) {
        if (edit->cursorPositionAt(QPoint(x, y)) == place) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    EXPECT_GE(first, 0) << "no point of the box puts the caret at " << place;
    return QPoint((first + last) / 2, y);
}

inline std::string describe(const QWidget *w)
{
    return w ? w->objectName().toStdString() + " (" + w->metaObject()->className() + ")"
             : std::string("nothing");
}

// The focus is in `w` (or a part of it), its window is active, and the
// caret stands in the part of the focused widget that shows.
inline void expectCaret(QWidget *w, const QString &where)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(w && focus && (focus == w || w->isAncestorOf(focus)))
        << where.toStdString() << ": the focus is on " << describe(focus);
    EXPECT_EQ(QApplication::activeWindow(), w->window())
        << where.toStdString() << ": its window is not active";
    const QRect caret = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(focus->isVisible() && focus->visibleRegion().intersects(caret.adjusted(0, 0, 1, 1)))
        << where.toStdString() << ": the caret at " << caret.x() << "," << caret.y() << " does not show";
}

} // namespace tallyra::test
