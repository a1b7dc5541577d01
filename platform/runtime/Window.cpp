#include "platform/runtime/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include "platform/runtime/ControlColor.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/DialogOwner.h"
#include "platform/runtime/ModifiedKeys.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"

namespace pb
{

// The widget a window makes for itself: a dialog, so that Enter clicks the
// default button, with Esc and the close box routed through the 4GL close.
class WindowDialog : public QDialog
{
public:
    explicit WindowDialog(Window *owner) : QDialog(nullptr), owner_(owner) {}

    void reject() override
    {
        if (owner_)
            owner_->userClose();
    }

    // A closed window stays hidden: only Open shows it again.
    void setVisible(bool visible) override
    {
        if (visible && owner_ && !owner_->isOpen())
            return;
        QDialog::setVisible(visible);
    }

protected:
    bool focusNextPrevChild(bool next) override
    {
        if (!owner_)
            return QDialog::focusNextPrevChild(next);
        return owner_->tabToShownControl(next, [this](bool n) { return QDialog::focusNextPrevChild(n); });
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            if (owner_)
                owner_->escapePressed();
            e->accept();
            return;
        }
        QDialog::keyPressEvent(e);
    }

private:
    QPointer<Window> owner_;
};

// The work space a window makes for an adopted main window without one: the
// Tab key passes through it on its way to the main window.
class WindowClient : public QWidget
{
public:
    explicit WindowClient(Window *owner) : owner_(owner) {}

protected:
    bool focusNextPrevChild(bool next) override
    {
        if (!owner_)
            return QWidget::focusNextPrevChild(next);
        return owner_->tabToShownControl(next, [this](bool n) { return QWidget::focusNextPrevChild(n); });
    }

private:
    QPointer<Window> owner_;
};

namespace
{
QList<Window *> &openList()
{
    static QList<Window *> l;
    return l;
}

ModalHandler &modalSlot()
{
    static ModalHandler h;
    return h;
}

OpenEventRunner &openRunnerSlot()
{
    static OpenEventRunner r;
    return r;
}

std::function<void()> &closedListenerSlot()
{
    static std::function<void()> l;
    return l;
}
} // namespace

Window::Window(QWidget *widget, QObject *parent) : PowerObject(parent)
{
    watchActiveWindows();
    keepModifiedKeysFromTyping();
    widget_ = widget ? widget : new WindowDialog(this);
    widget_->installEventFilter(this);
    if (auto *mw = qobject_cast<QMainWindow *>(widget_.data())) {
        if (!mw->centralWidget())
            mw->setCentralWidget(new WindowClient(this));
        client_ = mw->centralWidget();
        client_->installEventFilter(this);
    } else {
        client_ = widget_;
    }
}

QWidget *Window::clientWidget() const
{
    return client_ ? client_.data() : widget_.data();
}

Window::~Window()
{
    openList().removeAll(this);
    if (modalLoop_)
        modalLoop_->quit();
    if (open_) {
        open_ = false;
        if (std::function<void()> l = closedListenerSlot())
            l();
    }
    // Controls are QObject children of this object; their widgets die with ours.
    delete widget_.data();
}

void Window::setResponseFrame(const QString &className, const QString &title, qint64 backColor)
{
    setClassName(className);
    setWindowType(WindowType::Response);
    setTitle(title);
    setCenter(true);
    setTitleBar(true);
    setControlMenu(true);
    setMinBox(false);
    setMaxBox(false);
    setResizable(false);
    setBackColor(backColor);
}

QString Window::Title() const
{
    if (!widget_)
        return QString();
    const QString t = widget_->windowTitle();
    return t == blankTitle() ? QString() : t;
}

QString Window::blankTitle()
{
    return QStringLiteral(" ");
}

void Window::setTitle(const QString &title)
{
    // An empty title would make the platform show the program's name in the
    // title bar instead; a blank one shows nothing, as the window asks.
    if (widget_)
        widget_->setWindowTitle(title.isEmpty() ? blankTitle() : title);
}

void Window::setVisible(bool visible)
{
    visible_ = visible;
    if (open_ && widget_)
        widget_->setVisible(visible);
}

int Window::X() const
{
    return widget_ ? xPixelsToUnits(widget_->x()) : 0;
}
int Window::Y() const
{
    return widget_ ? yPixelsToUnits(widget_->y()) : 0;
}
int Window::Width() const
{
    return widget_ ? xPixelsToUnits(widget_->width()) : 0;
}
int Window::Height() const
{
    return widget_ ? yPixelsToUnits(widget_->height()) : 0;
}
int Window::WorkSpaceWidth() const
{
    return clientWidget() ? xPixelsToUnits(clientWidget()->width()) : 0;
}
int Window::WorkSpaceHeight() const
{
    return clientWidget() ? yPixelsToUnits(clientWidget()->height()) : 0;
}

void Window::Move(int x, int y)
{
    if (widget_)
        widget_->move(xUnitsToPixels(x), yUnitsToPixels(y));
}

void Window::Resize(int width, int height)
{
    if (!widget_)
        return;
    const QSize s(xUnitsToPixels(width), yUnitsToPixels(height));
    if (resizable_)
        widget_->resize(s);
    else
        widget_->setFixedSize(s);
}

void Window::SetRedraw(bool redraw)
{
    if (widget_)
        widget_->setUpdatesEnabled(redraw);
}

Window::WindowState Window::windowState() const
{
    if (!widget_)
        return WindowState::Normal;
    const Qt::WindowStates s = widget_->windowState();
    if (s & Qt::WindowMinimized)
        return WindowState::Minimized;
    if (s & Qt::WindowMaximized)
        return WindowState::Maximized;
    return WindowState::Normal;
}

void Window::setWindowState(WindowState state)
{
    if (!widget_)
        return;
    switch (state) {
    case WindowState::Normal:
        widget_->setWindowState(Qt::WindowNoState);
        break;
    case WindowState::Minimized:
        widget_->setWindowState(Qt::WindowMinimized);
        break;
    case WindowState::Maximized:
        widget_->setWindowState(Qt::WindowMaximized);
        break;
    }
}

void Window::setBackColor(qint64 color)
{
    backColor_ = color;
    if (!widget_)
        return;
    const QColor c = controlColor(color);
    if (!c.isValid())
        return;
    QPalette p = widget_->palette();
    p.setColor(QPalette::Window, c);
    widget_->setPalette(p);
    widget_->setAutoFillBackground(true);
}

Control *Window::control(const QString &name) const
{
    for (Control *c : controls_)
        if (c->ClassName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void Window::setDefaultButton(CommandButton *b)
{
    defaultButton_ = b;
}

void Window::setCancelButton(CommandButton *b)
{
    cancelButton_ = b;
}

CommandButton *Window::defaultButton() const
{
    return qobject_cast<CommandButton *>(defaultButton_.data());
}
CommandButton *Window::cancelButton() const
{
    return qobject_cast<CommandButton *>(cancelButton_.data());
}

void Window::applyTabOrder()
{
    QList<Control *> stops;
    for (Control *c : controls_) {
        QWidget *w = c->widget();
        if (!w || !c->takesFocus())
            continue;
        if (c->TabOrder() > 0)
            stops.append(c);
        else
            w->setFocusPolicy(Qt::ClickFocus);
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Control *a, const Control *b) { return a->TabOrder() < b->TabOrder(); });
    for (int i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1]->widget(), stops[i]->widget());
}

int Window::SetFocus()
{
    if (!widget_)
        return -1;
    widget_->activateWindow();
    widget_->setFocus();
    return 1;
}

void Window::noteFocusChoice(Control *c)
{
    focusChoice_ = c;
}

void Window::focusAfterOpen()
{
    if (!widget_ || !visible_)
        return;
    auto canTake = [this](const Control *c) {
        QWidget *w = c ? c->widget() : nullptr;
        return w && w->isEnabled() && w->isVisibleTo(widget_) && w->focusPolicy() != Qt::NoFocus;
    };
    auto *chosen = qobject_cast<Control *>(focusChoice_.data());
    Control *target = canTake(chosen) ? chosen : nullptr;
    focusChoice_ = nullptr;
    if (!target) {
        for (Control *c : controls_)
            if (c->TabOrder() > 0 && (c->widget()->focusPolicy() & Qt::TabFocus) && canTake(c) &&
                (!target || c->TabOrder() < target->TabOrder()))
                target = c;
    }
    if (target)
        target->focusTarget()->setFocus(Qt::OtherFocusReason);
    widget_->raise();
    widget_->activateWindow();
}

void Window::keepRestoredPlace()
{
    if (widget_)
        restoredPlace_ = QRect(widget_->pos(), widget_->size()); // where its frame goes, its own size
}

void Window::placeRestored()
{
    const QScreen *screen = widget_ ? widget_->screen() : nullptr;
    if (!screen || !restoredPlace_.isValid() ||
        (widget_->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    // Only a window that would fill or leave the screen: one sized since
    // keeps its size and place.
    const QRect frame = widget_->frameGeometry();
    const QRect screenArea = screen->availableGeometry();
    if (frame.width() < screenArea.width() && frame.height() < screenArea.height() &&
        screenArea.contains(frame))
        return;
    // The frame the window manager draws goes on the screen too.
    const QRect inner = widget_->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QSize size = restoredPlace_.size().boundedTo(screenArea.size().shrunkBy(margins));
    QRect r(restoredPlace_.topLeft(), size.grownBy(margins));
    if (center_)
        r.moveCenter(screenArea.center());
    r.moveLeft(std::clamp(r.left(), screenArea.left(), screenArea.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), screenArea.top(), screenArea.bottom() + 1 - r.height()));
    widget_->resize(size);
    widget_->move(r.topLeft());
}

void Window::applyFrame()
{
    if (!widget_)
        return;
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint;
    if (type_ == WindowType::Response || type_ == WindowType::Popup)
        f = Qt::Dialog | Qt::CustomizeWindowHint;
    if (titleBar_)
        f |= Qt::WindowTitleHint;
    if (controlMenu_)
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (minBox_ && type_ != WindowType::Response)
        f |= Qt::WindowMinimizeButtonHint;
    if (maxBox_ && type_ != WindowType::Response)
        f |= Qt::WindowMaximizeButtonHint;
    if (widget_->windowFlags() != f)
        widget_->setWindowFlags(f);
    if (!resizable_)
        widget_->setFixedSize(widget_->size());
    else {
        widget_->setMinimumSize(0, 0);
        widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

namespace
{
// Whether any part of the widget shows: it is visible and not wholly under the
// controls stacked above it (the lists of the modules behind the one in
// front). A scroll area's own part may be all under its viewport.
bool showsOnScreen(const QWidget *w)
{
    if (!w->isVisible())
        return false;
    if (!w->visibleRegion().isEmpty())
        return true;
    const QList<QWidget *> parts = w->findChildren<QWidget *>();
    return std::any_of(parts.begin(), parts.end(),
                       [](const QWidget *c) { return c->isVisible() && !c->visibleRegion().isEmpty(); });
}
} // namespace

bool Window::tabToShownControl(bool next, const std::function<bool(bool)> &step)
{
    // Qt's Tab goes to any visible control, also to one that nothing of shows,
    // and the focus would be nowhere to be seen. Such controls sit out of the
    // sequence for this step: their widgets that Tab could reach lose the Tab
    // focus, and get it back after.
    struct Kept {
        QPointer<QWidget> widget;
        Qt::FocusPolicy policy;
        int handsOn; // how many focus proxies it passes the focus on through
    };
    QList<Kept> kept;
    auto keep = [&kept](QWidget *w) {
        // A widget passes its policy on to its focus proxy: those are kept too.
        for (; w; w = w->focusProxy()) {
            if (std::any_of(kept.begin(), kept.end(), [w](const Kept &k) { return k.widget == w; }))
                return;
            int handsOn = 0;
            for (const QWidget *p = w->focusProxy(); p; p = p->focusProxy())
                ++handsOn;
            kept.append({w, w->focusPolicy(), handsOn});
        }
    };
    for (const Control *c : controls_) {
        QWidget *w = c->widget();
        if (!w || !w->isVisible() || showsOnScreen(w))
            continue;
        if (w->focusPolicy() & Qt::TabFocus)
            keep(w);
        for (QWidget *part : w->findChildren<QWidget *>())
            if (part->focusPolicy() & Qt::TabFocus)
                keep(part);
    }
    // Each before the proxies it passes its policy on to, which then take their own.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Kept &a, const Kept &b) { return a.handsOn > b.handsOn; });
    for (const Kept &k : kept)
        k.widget->setFocusPolicy(Qt::FocusPolicy(k.policy & ~Qt::TabFocus));
    const bool moved = step(next);
    for (const Kept &k : kept)
        if (k.widget)
            k.widget->setFocusPolicy(k.policy);
    return moved;
}

void Window::escapePressed()
{
    if (CommandButton *b = cancelButton())
        b->Click(); // does nothing when the button is disabled
}

void Window::userClose()
{
    Close(this);
}

bool Window::eventFilter(QObject *watched, QEvent *event)
{
    // The work space is the client area: resizes are reported from it.
    if (watched == client_ && event->type() == QEvent::Resize && open_) {
        const int sizeType = windowState() == WindowState::Maximized   ? 2
                             : windowState() == WindowState::Minimized ? 1
                                                                       : 0;
        TriggerEvent(QStringLiteral("resize"), {sizeType, WorkSpaceWidth(), WorkSpaceHeight()});
    }
    if (watched == widget_) {
        switch (event->type()) {
        case QEvent::Show:
            // A widget we did not make cannot refuse a show: a closed
            // window that something shows is hidden again at once.
            if (!open_) {
                QPointer<QWidget> w = widget_;
                QMetaObject::invokeMethod(
                    this,
                    [this, w] {
                        if (w && !open_)
                            w->hide();
                    },
                    Qt::QueuedConnection);
            }
            break;
        case QEvent::WindowStateChange:
            // Restored from maximised, the window takes its own size again,
            // wholly on the screen, instead of the screen-filling size it was
            // maximised from; once more when the platform has had its say.
            placeRestored();
            QMetaObject::invokeMethod(this, &Window::placeRestored, Qt::QueuedConnection);
            break;
        case QEvent::Close:
            // The close box: run the 4GL close unless it is ours already.
            if (open_ && !closing_) {
                event->ignore();
                Close(this);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return PowerObject::eventFilter(watched, event);
}

int openWindow(Window *w)
{
    if (!w || !w->widget_)
        return -1;
    if (w->open_) {
        if (w->visible_) {
            w->widget_->show();
            w->widget_->raise();
            w->widget_->activateWindow();
        }
        return 1;
    }
    QPointer<Window> self(w);
    // A response window belongs to the window it was opened from, taken
    // before its open event opens anything else.
    const QPointer<QWidget> owner = w->isResponse() ? dialogOwner(w->widget_) : nullptr;
    w->open_ = true;
    openList().append(w);
    w->applyFrame();
    w->applyTabOrder();
    if (const OpenEventRunner runner = openRunnerSlot())
        runner(*w, [w] { w->TriggerEvent(QStringLiteral("open")); });
    else
        w->TriggerEvent(QStringLiteral("open"));
    if (!self || !self->open_)
        return 1; // closed (or destroyed) by its own open event
    if (w->windowState() == Window::WindowState::Maximized) {
        w->keepRestoredPlace();
        // Without a window manager nothing maximizes the window: it takes
        // the screen's work area itself (a manager maximizes it anyway).
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            w->widget_->setGeometry(screen->availableGeometry());
        w->widget_->setWindowState(Qt::WindowMaximized);
    } else if (w->center_) {
        centreOver(w->widget_, owner);
    }
    const bool modal = w->isResponse();
    if (modal) {
        w->widget_->setWindowModality(Qt::ApplicationModal);
        // The window manager keeps it over its owner and places it there.
        w->widget_->createWinId();
        if (QWindow *handle = w->widget_->windowHandle())
            handle->setTransientParent(owner ? owner->windowHandle() : nullptr);
    }
    if (w->visible_)
        w->widget_->show();
    w->focusAfterOpen();
    emit w->opened();
    if (!modal || !self || !self->open_)
        return 1;

    if (ModalHandler h = modalSlot()) {
        h(*w);
        if (self && self->open_)
            Close(self);
        return 1;
    }
    QEventLoop loop;
    w->modalLoop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    if (self)
        self->modalLoop_ = nullptr;
    return 1;
}

int closeWindow(Window *w, const std::function<void()> &answer)
{
    if (!w || !w->open_ || w->closing_)
        return -1;
    QPointer<Window> self(w);
    if (w->TriggerEvent(QStringLiteral("closequery")) == 1)
        return -1;
    if (!self || !self->open_)
        return self ? -1 : 1;
    w->closing_ = true;
    w->focusChoice_ = nullptr;
    w->TriggerEvent(QStringLiteral("close"));
    if (!self)
        return 1;
    w->open_ = false;
    openList().removeAll(w);
    if (w->widget_) {
        w->widget_->hide();
        w->widget_->setWindowModality(Qt::NonModal);
        // Opened again, it belongs to the window it is opened from then.
        if (QWindow *handle = w->widget_->windowHandle(); handle && w->isResponse())
            handle->setTransientParent(nullptr);
    }
    if (w->isResponse()) {
        if (answer)
            answer();
        else
            Message().reset();
    } else if (answer) {
        answer();
    }
    w->closing_ = false;
    if (w->modalLoop_)
        w->modalLoop_->quit();
    emit w->closed();
    if (std::function<void()> l = closedListenerSlot())
        l();
    return 1;
}

int Open(Window *w)
{
    return openWindow(w);
}

int OpenWithParm(Window *w, const Value &parm)
{
    if (!w)
        return -1;
    Message().setParm(parm);
    return openWindow(w);
}

int OpenWithParm(Window *w, QObject *parm)
{
    if (!w)
        return -1;
    Message().setParm(parm);
    return openWindow(w);
}

int Close(Window *w)
{
    return closeWindow(w, {});
}

int CloseWithReturn(Window *w, const Value &answer)
{
    return closeWindow(w, [answer] { Message().setParm(answer); });
}

int CloseWithReturn(Window *w, QObject *answer)
{
    QPointer<QObject> a(answer);
    return closeWindow(w, [a] { Message().setParm(a.data()); });
}

bool IsValid(const Window *w)
{
    return w && w->isOpen();
}

QList<Window *> openWindows()
{
    return openList();
}

Window *openWindowNamed(const QString &className)
{
    for (Window *w : openList())
        if (w->ClassName().compare(className, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

void setWindowClosedListener(std::function<void()> listener)
{
    closedListenerSlot() = std::move(listener);
}

void setModalHandler(ModalHandler handler)
{
    modalSlot() = std::move(handler);
}

void setOpenEventRunner(OpenEventRunner runner)
{
    openRunnerSlot() = std::move(runner);
}

ModalHandler modalHandler()
{
    return modalSlot();
}

} // namespace pb
