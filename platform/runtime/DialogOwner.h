#pragma once

#include <QShowEvent>
#include <QWidget>

namespace pb
{

// The window that a dialog, a message box or a response window opening now
// belongs to, and opens centred over: the program's modal window, else its
// active window, else the one of its windows that was active last and still
// shows (between a dialog closing and the window system activating another
// window, none is active); null while no window of the program shows (the
// login before the main window), where the screen's centre is the place.
// `opening` is the window being opened, never its own owner.
QWidget *dialogOwner(const QWidget *opening = nullptr);

// Starts noting which windows become active, for dialogOwner; called when the
// program's first window is made, before any is active.
void watchActiveWindows();

// Puts the top-level `w` with its frame centred over `owner`'s frame, or the
// screen's work area without an owner, then as little further as keeps it
// wholly on that screen's work area (left and top win for a window larger
// than the area).
void centreOver(QWidget *w, const QWidget *owner);

// A Qt dialog that opens centred over the window it belongs to (its parent),
// placed once it has laid itself out for what it shows and before the window
// system shows it: Qt's own placement counts the frame of a window that has
// none yet, and puts the dialog a title bar's height too high.
template <class Dialog> class CentredOverOwner : public Dialog
{
public:
    using Dialog::Dialog;

protected:
    void showEvent(QShowEvent *e) override
    {
        Dialog::showEvent(e);
        if (!e->spontaneous())
            centreOver(this, this->parentWidget());
    }
};

} // namespace pb
