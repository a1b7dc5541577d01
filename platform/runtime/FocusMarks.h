#pragma once

class QColor;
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

// The dotted rectangle along the inside of `r`, one dot on and one off.
void drawFocusMark(QPainter &p, const QRect &r, const QColor &color);

} // namespace pb
