#pragma once

#include <QString>

#include <functional>

namespace pb
{

enum class Icon { Information, StopSign, Exclamation, Question, None };
enum class Buttons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// What a message box shows; handed to the test handler.
struct MessageBoxRequest {
    QString title;
    QString text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::OK;
    int defaultButton = 1;
};

// Shows a modal message box and answers the 1-based number of the button
// chosen, counted from the left in the order of the Buttons name (OKCancel:
// 1 = OK, 2 = Cancel; YesNoCancel: 1 = Yes, 2 = No, 3 = Cancel;
// AbortRetryIgnore: 1 = Abort, 2 = Retry, 3 = Ignore). Closing the box with
// Escape or the title bar answers the cancel-like button (the last one; for
// YesNo, "No"). defaultButton out of range falls back to 1.
int MessageBox(const QString &title, const QString &text, Icon icon = Icon::Information,
               Buttons buttons = Buttons::OK, int defaultButton = 1);

// A text as a message quotes it: on one line (a line break, tab or other
// control character shows as a space) and, when wider than `columns`, cut
// short to its first characters and "…", so that a long text typed never
// breaks a message box over lines. A Chinese character (or another wide
// one) takes two columns, as it takes twice the room of a letter or digit.
QString quotedInMessage(const QString &text, int columns = 20);

// How many buttons a kind of box has (1..3).
int buttonCount(Buttons buttons);

// Replaces the dialog (tests). A null handler restores the real dialog.
using MessageBoxHandler = std::function<int(const MessageBoxRequest &)>;
void setMessageBoxHandler(MessageBoxHandler handler);

// Sounds the system bell `times` times (the 4GL's Beep).
void Beep(int times = 1);
// Test seam: counts beeps instead of sounding them; null restores the bell.
void setBeepHandler(std::function<void(int times)> handler);

} // namespace pb
