/*
 * Shows tips for registered windows through one label that all tools share. Registering a window
 * takes an id, stores a tool record and installs this object as the window's event filter. Qt's
 * tooltip events then arrive in eventFilter, which finds a text with tipAt and puts it up with
 * showTip. Tracking tips take another path: the caller places the label with of_settipposition and
 * switches it with of_settrack. The label sits in a guarded pointer, which later calls test before
 * using it.
 */
#include "controls/toolbar/n_cst_tooltip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QWidget>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Window.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Units.h"

n_cst_tooltip::n_cst_tooltip()
{
    hwndtt = new QLabel(nullptr, Qt::ToolTip | Qt::WindowStaysOnTopHint);
    // Ampersands and tabs show as they are.
    hwndtt->setTextFormat(Qt::PlainText);
    hwndtt->setWordWrap(true);
    hwndtt->setMargin(2);
    hwndtt->setStyleSheet(
        QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid black; }"));
    // Comes after the label is created, because the limit is applied to it directly.
    of_setmaxwidth(1500);
}

n_cst_tooltip::~n_cst_tooltip()
{
    // The label has no parent to delete it; if it is already gone, the pointer is null and this
    // does nothing.
    delete hwndtt.data();
}

QWidget *n_cst_tooltip::tipWindow() const
{
    return hwndtt.data();
}

// Walks UTF-16 units and counts a surrogate pair once: a letter, an emoji pair and a letter with
// count 2 keep 3 units. A lone surrogate counts as one character.
QString n_cst_tooltip::firstCharacters(const QString &text, int count)
{
    int units = 0, chars = 0;
    while (units < text.size() && chars < count) {
        if (text.at(units).isHighSurrogate() && units + 1 < text.size() &&
            text.at(units + 1).isLowSurrogate())
            units += 2;
        else
            units += 1;
        ++chars;
    }
    return text.left(units);
}

// Each coordinate is cut to 16 bits first, so a negative x cannot spill into y's half: (-1, 2)
// gives 0x0002FFFF.
qint32 n_cst_tooltip::packTipPosition(int ai_x, int ai_y)
{
    return qint32((quint32(quint16(ai_y)) << 16) | quint32(quint16(ai_x)));
}

int n_cst_tooltip::addTool(QWidget *window, pb::HWND hwnd, const QRect &rect, const QString &text)
{
    // The id and its slot are taken before the window is checked, so a failed registration uses up
    // a number and the next one gets the following id.
    const qint32 id = toolid;
    while (iul_handle.size() < id)
        iul_handle.append(0);
    iul_handle[id - 1] = hwnd;
    ++toolid;
    if (!window || hwnd == 0) {
        pb::MessageBox(QStringLiteral("Error"),
                       QStringLiteral("Cannot register object in the toolwindow control!"),
                       pb::Icon::StopSign);
        return -1;
    }
    Tool t;
    t.hwnd = hwnd;
    t.uid = id;
    t.rect = rect;
    t.text = firstCharacters(text, addTextLimit);
    tools_.append(t);
    window->installEventFilter(this);
    // Makes Qt send tooltip events to the filter even while the window is inactive.
    window->setAttribute(Qt::WA_AlwaysShowToolTips, true);
    return id;
}

int n_cst_tooltip::of_addtool(QWidget *ado_object, const QString &as_tiptext, int)
{
    const pb::HWND hwnd = ado_object ? pb::Handle(ado_object) : 0;
    QRect r;
    if (ado_object)
        r = QRect(0, 0, ado_object->width(), ado_object->height());
    return addTool(ado_object, hwnd, r, as_tiptext);
}

int n_cst_tooltip::of_addtool(pb::HWND aul_handle, const QString &as_tiptext, int)
{
    for (int n = 0; n < iul_handle.size(); ++n)
        if (iul_handle[n] == aul_handle)
            return n + 1;
    QWidget *w = pb::WidgetOf(aul_handle);
    QRect r;
    if (w)
        r = QRect(0, 0, w->width(), w->height());
    return addTool(w, w ? aul_handle : 0, r, as_tiptext);
}

int n_cst_tooltip::of_removetool(QWidget *ado_object, int ai_toolid)
{
    const pb::HWND hwnd = ado_object ? pb::Handle(ado_object) : 0;
    for (int i = 0; i < tools_.size(); ++i)
        if (tools_[i].hwnd == hwnd && tools_[i].uid == ai_toolid) {
            tools_.removeAt(i);
            break;
        }
    return 1;
}

n_cst_tooltip::Tool *n_cst_tooltip::findTool(pb::HWND hwnd, qint32 uid)
{
    for (Tool &t : tools_)
        if (t.hwnd == hwnd && t.uid == uid)
            return &t;
    return nullptr;
}

const n_cst_tooltip::Tool *n_cst_tooltip::tool(pb::HWND hwnd, qint32 uid) const
{
    for (const Tool &t : tools_)
        if (t.hwnd == hwnd && t.uid == uid)
            return &t;
    return nullptr;
}

void n_cst_tooltip::of_updatetiprect(QWidget *ado_object, qint32 al_uid, qint32 al_left, qint32 al_top,
                                     qint32 al_right, qint32 al_bottom)
{
    if (!ado_object)
        return;
    if (Tool *t = findTool(pb::Handle(ado_object), al_uid)) {
        // A QRect built from two points includes the second, hence the minus one: left 10 and
        // right 30 cover pixels 10 to 29. Equal edges give an empty rectangle.
        t->rect = QRect(QPoint(al_left, al_top), QPoint(al_right - 1, al_bottom - 1));
        if (hwndtt && hwndtt->isVisible() && t->rect.isEmpty())
            hwndtt->hide();
    }
}

void n_cst_tooltip::of_settiptext(QWidget *ado_object, qint32 al_uid, const QString &as_tiptext)
{
    if (ado_object)
        of_settiptext(pb::Handle(ado_object), al_uid, as_tiptext);
}

void n_cst_tooltip::of_settiptext(pb::HWND aul_handle, qint32 al_uid, const QString &as_tiptext)
{
    if (Tool *t = findTool(aul_handle, al_uid)) {
        t->text = firstCharacters(as_tiptext, changeTextLimit);
        if (hwndtt && hwndtt->isVisible())
            hwndtt->setText(t->text);
    }
}

void n_cst_tooltip::of_relaymsg(QWidget *) {}

void n_cst_tooltip::of_setmaxwidth(qint32 al_maxwidth)
{
    // The value is narrowed to 16 bits before the conversion; a result of zero or less lifts the
    // limit.
    il_maxwidth = pb::xUnitsToPixels(qint16(al_maxwidth));
    if (hwndtt)
        hwndtt->setMaximumWidth(il_maxwidth > 0 ? il_maxwidth : QWIDGETSIZE_MAX);
}

void n_cst_tooltip::of_settipbkcolor(quint32 aul_color)
{
    if (!hwndtt)
        return;
    QPalette pal = hwndtt->palette();
    pal.setColor(QPalette::Window, pb::colorOf(aul_color));
    hwndtt->setPalette(pal);
}

void n_cst_tooltip::of_settiptextcolor(quint32 aul_color)
{
    if (!hwndtt)
        return;
    QPalette pal = hwndtt->palette();
    pal.setColor(QPalette::WindowText, pb::colorOf(aul_color));
    hwndtt->setPalette(pal);
}

void n_cst_tooltip::of_settiptitle(int, const QString &as_title)
{
    is_title = as_title;
}

void n_cst_tooltip::of_settipposition(int ai_x, int ai_y)
{
    il_trackposition = packTipPosition(ai_x, ai_y);
    if (hwndtt)
        hwndtt->move(qint16(ai_x), qint16(ai_y));
}

// Shows the tool's text without the title, wherever the label was last placed. An unknown tool or
// an empty text hides the label even when ab_status is true.
void n_cst_tooltip::of_settrack(QWidget *ado_object, int ai_uid, bool ab_status)
{
    if (!hwndtt || !ado_object)
        return;
    const Tool *t = tool(pb::Handle(ado_object), ai_uid);
    if (ab_status && t && !t->text.isEmpty()) {
        hwndtt->setText(t->text);
        hwndtt->adjustSize();
        hwndtt->show();
    } else {
        hwndtt->hide();
    }
}

QString n_cst_tooltip::tipAt(QWidget *window, const QPoint &pos) const
{
    if (!window)
        return {};
    const pb::HWND hwnd = pb::Handle(window);
    // Where rectangles overlap, the first tool registered wins; one with an empty text is passed
    // over so that a later one can answer.
    for (const Tool &t : tools_)
        if (t.hwnd == hwnd && t.rect.contains(pos) && !t.text.isEmpty())
            return t.text;
    return {};
}

void n_cst_tooltip::showTip(const QString &text, const QPoint &globalPos)
{
    if (!hwndtt)
        return;
    if (text.isEmpty()) {
        hwndtt->hide();
        return;
    }
    QString shown = text;
    if (!is_title.isEmpty())
        shown = is_title + QLatin1Char('\n') + text;
    hwndtt->setText(shown);
    // Sizing follows the text because adjustSize measures it; the offset of 20 pixels then keeps
    // the tip clear of the pointer position.
    hwndtt->adjustSize();
    hwndtt->move(globalPos + QPoint(0, 20));
    hwndtt->show();
}

bool n_cst_tooltip::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return false;
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto *he = static_cast<QHelpEvent *>(event);
        const QString text = tipAt(w, he->pos());
        if (text.isEmpty()) {
            if (hwndtt)
                hwndtt->hide();
            // Answering false lets the window handle the event itself; the true below stops it
            // there, so that no second tip follows.
            return false;
        }
        showTip(text, he->globalPos());
        return true;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        if (hwndtt)
            hwndtt->hide();
        break;
    default:
        break;
    }
    return false;
}
