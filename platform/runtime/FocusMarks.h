#pragma once

class QColor;
class QLineEdit;
class QPainter;
class QRect;

namespace pb
{

// Focused controls show where the focus is however it came there: a dotted
// rectangle inside a focused button, around the text of a check box or a
// radio button, inside the text of a drop-down list and around the current
// item of a list, as the classic desktop draws them. Qt's styles draw their
// marks only once the keyboard has moved the focus, so a window opened with
// the focus on a button showed none. Installed once on the application, for
// every window and dialog; calling it again changes nothing.
void useVisibleFocusMarks();

// The dotted rectangle along the inside of `r`, one dot on and one off;
// `width` lines deep, the dots of each line between those of the line outside.
void drawFocusMark(QPainter &p, const QRect &r, const QColor &color, int width = 1);

// A read-only line edit shows no caret: while it has the focus, a dotted
// rectangle inside it shows that it has (an empty one would show nothing).
// The focus-mark style draws it: the application's, or the edit's own where
// the application does not use it.
void markFocusWhenReadOnly(QLineEdit *edit);

// The colour of a focus mark on `under`: black, or white on a dark colour
// (a selected row), whichever shows.
QColor focusMarkColorOn(const QColor &under);

} // namespace pb
