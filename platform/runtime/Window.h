#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "platform/runtime/PowerObject.h"
#include "platform/runtime/Value.h"

class QEventLoop;

namespace pb
{

class Control;
class CommandButton;

// A top-level window of the 4GL over a Qt widget.
//
// Events by name: "open" (before the window first shows; Message holds the
// opening parameter), "closequery" (answer 1 to refuse the close), "close",
// "resize" (arguments: size type 0 normal / 1 minimised / 2 maximised,
// work-space width and height in PBU).
//
// Sizes and positions are PBU. Width/Height mean the window's widget,
// WorkSpaceWidth/Height its client area (the same unless a QMainWindow with
// a menu bar was adopted); the window manager adds its frame around both.
//
// Ownership: the Window owns its widget and its controls. Close() hides the
// window; it does not destroy the object, so windows can live on the stack
// of the code that opens them (response windows) or as globals, and can be
// opened again. IsValid() tells whether a window is open.
class Window : public PowerObject
{
    Q_OBJECT
public:
    enum class WindowType { Main, Popup, Child, Response };
    enum class WindowState { Normal, Minimized, Maximized };

    // Adopts `widget` as the top-level widget (for instance a QMainWindow);
    // without one, the window makes a dialog-style widget of its own, which
    // also gives the default and cancel buttons their Enter and Esc keys.
    explicit Window(QWidget *widget = nullptr, QObject *parent = nullptr);
    ~Window() override;

    QWidget *widget() const { return widget_; }
    // Where controls go and what the work space measures: the widget itself,
    // or the central widget of an adopted QMainWindow (below its menu bar).
    QWidget *clientWidget() const;

    WindowType windowType() const { return type_; }
    void setWindowType(WindowType t) { type_ = t; }
    bool isResponse() const { return type_ == WindowType::Response; }

    QString Title() const;
    // An empty title shows an empty title bar (never the program's name).
    void setTitle(const QString &title);
    // What the title bar of a window with an empty title is given.
    static QString blankTitle();

    // Whether the window shows when it is open (true by default); while open,
    // also shows or hides it.
    bool Visible() const { return visible_; }
    void setVisible(bool visible);

    int X() const;
    int Y() const;
    int Width() const;
    int Height() const;
    void Move(int x, int y);
    void Resize(int width, int height);
    int WorkSpaceWidth() const;
    int WorkSpaceHeight() const;

    // Switches repainting off and on around layout changes.
    void SetRedraw(bool redraw);

    WindowState windowState() const;
    void setWindowState(WindowState state);

    // Centred on the screen each time it opens.
    void setCenter(bool center) { center_ = center; }
    bool center() const { return center_; }

    // Frame: title bar, control menu (close box), minimise and maximise
    // boxes, resizable border. Applied when the window opens.
    void setTitleBar(bool on) { titleBar_ = on; }
    void setControlMenu(bool on) { controlMenu_ = on; }
    void setMinBox(bool on) { minBox_ = on; }
    void setMaxBox(bool on) { maxBox_ = on; }
    void setResizable(bool on) { resizable_ = on; }
    // The frame of a dialog as the response windows are painted: modal, centred,
    // a title bar with a close box, no minimise or maximise box, fixed size.
    void setResponseFrame(const QString &className, const QString &title, qint64 backColor);

    // A 4GL colour value (resolved through the control colour resolver).
    void setBackColor(qint64 color);
    qint64 BackColor() const { return backColor_; }

    bool isOpen() const { return open_; }

    // The controls created on this window, in creation order.
    const QList<Control *> &controls() const { return controls_; }
    Control *control(const QString &name) const;

    // The buttons that Enter and Esc click (set by CommandButton).
    void setDefaultButton(CommandButton *b);
    void setCancelButton(CommandButton *b);
    CommandButton *defaultButton() const;
    CommandButton *cancelButton() const;

    // The Tab sequence by the controls' TabOrder values. A control with 0 is
    // left out of it, but a click still gives it the focus and the keys.
    void applyTabOrder();

    int SetFocus();
    // Called by Control::SetFocus: the control a script chose for the focus.
    // A window that opens gives the focus to the last one its open event
    // chose (see Open).
    void noteFocusChoice(Control *c);

signals:
    void opened();
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class Control;
    friend int openWindow(Window *w);
    friend int closeWindow(Window *w, const std::function<void()> &answer);
    friend class WindowDialog;
    friend class WindowClient;

    void addControl(Control *c) { controls_.append(c); }
    void removeControl(Control *c) { controls_.removeAll(c); }
    void applyFrame();
    // The end of an opening: the window active, the focus on the control the
    // open event chose, or else on the first in the Tab sequence.
    void focusAfterOpen();
    // Keeps the window's own place and size for when it leaves the maximised
    // state; placeRestored puts it there, wholly on the screen.
    void keepRestoredPlace();
    void placeRestored();
    void escapePressed();
    void userClose();
    // One step along the Tab sequence, taken by `step` (Qt's own), with the
    // controls that lie wholly under others left out of it for that step.
    bool tabToShownControl(bool next, const std::function<bool(bool)> &step);

    QPointer<QWidget> widget_;
    QPointer<QWidget> client_;
    WindowType type_ = WindowType::Main;
    bool visible_ = true;
    bool center_ = false;
    bool titleBar_ = true, controlMenu_ = true, minBox_ = true, maxBox_ = true, resizable_ = true;
    qint64 backColor_ = -1;
    bool open_ = false;
    bool closing_ = false;
    QEventLoop *modalLoop_ = nullptr;
    QList<Control *> controls_;
    // QObject pointers so that this header needs no control definitions.
    QPointer<QObject> defaultButton_;
    QPointer<QObject> cancelButton_;
    QPointer<QObject> focusChoice_;
    QRect restoredPlace_; // px, as designed; empty until the window opens maximised
};

// Opens the window: runs its "open" event and shows it, active, with the focus
// on the control the open event chose with SetFocus (or else the first in the
// Tab sequence; a DataWindow takes it in the edit of its current item). A
// response window is modal and Open returns only once it has closed. Opening a
// window that is already open brings it to the front. Answers 1, or -1 for no
// window.
int Open(Window *w);
// Opens with a parameter, put into Message first (see MessageObject::setParm).
int OpenWithParm(Window *w, const Value &parm);
int OpenWithParm(Window *w, QObject *parm);
// Closes the window: "closequery" (an answer of 1 keeps it open, and Close
// answers -1), then "close", then hides it. A response window closed this
// way leaves Message cleared (StringParm null). Answers 1 when closed.
int Close(Window *w);
// Closes and puts the answer into Message once the window has closed.
int CloseWithReturn(Window *w, const Value &answer);
int CloseWithReturn(Window *w, QObject *answer);
// True when the window exists and is open.
bool IsValid(const Window *w);

// The windows open now, oldest first.
QList<Window *> openWindows();
// The open window of a class, as a window's global name reaches it; null when
// none is open (matched without regard to case).
Window *openWindowNamed(const QString &className);

// Runs the "open" event of every window: the runner calls `runOpen` (which
// triggers the event) and may check what the event did, closing the window
// when it cannot go on. Null runs the event alone.
using OpenEventRunner = std::function<void(Window &w, const std::function<void()> &runOpen)>;
void setOpenEventRunner(OpenEventRunner runner);

// Called after any window has closed (the application object watches it to
// end the program with its last window). Null removes the listener.
void setWindowClosedListener(std::function<void()> listener);

// Test seam: while a handler is set, a response window does not run a modal
// loop; Open calls the handler once the window is open and shown, and the
// handler acts on the window and closes it (CloseWithReturn or Close). A
// window still open when the handler returns is closed without an answer.
// A null handler restores the real modal loop.
using ModalHandler = std::function<void(Window &)>;
void setModalHandler(ModalHandler handler);

} // namespace pb
