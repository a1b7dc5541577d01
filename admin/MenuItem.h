#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

#include "platform/runtime/PowerObject.h"

class QAction;
class QMenu;
class QWidget;

namespace admin
{

// The appearance block that every menu object of the main menu bar applies.
// Colours are 4GL colour values (system colour codes included).
struct MenuStyle {
    int menustyle = 1;
    qint64 menutextcolor = 134217735;
    qint64 menubackcolor = 134217739;
    qint64 menuhighlightcolor = 134217741;
    int textsize = 8;
    int weight = 400;
    QString facename = QStringLiteral("Tahoma");
    qint64 titlebackcolor = 134217730;
    qint64 bitmapbackcolor = 12632256;
    bool menubitmaps = true;
    bool titlegradient = true;
    qint64 toolbartextcolor = 134217746;
    qint64 toolbarbackcolor = 67108864;
    qint64 toolbarhighlightcolor = 134217741;
    bool toolbargradient = true;
    bool bitmapgradient = true;
};

// One menu object of a menu bar: the bar itself, a drop-down menu or an item.
// It keeps the 4GL's properties and is shown through a QAction (and a QMenu
// when it has items), created on demand and kept in step with the properties.
//
// A menu owns its items and destroys them in the order it created them. The
// item's command is its "clicked" event. An item that is neither a menu nor a
// separator and has no command yet is shown greyed, whatever its Enabled
// property says, so that a command that does not exist can't be chosen.
class MenuItem : public pb::PowerObject
{
    Q_OBJECT
public:
    explicit MenuItem(const QString &name, MenuItem *parentMenu = nullptr);
    ~MenuItem() override;
    MenuItem(const MenuItem &) = delete;
    MenuItem &operator=(const MenuItem &) = delete;

    QString Text() const { return text_; }
    void setText(const QString &text);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool Checked() const { return checked_; }
    void setChecked(bool checked);
    QString MenuImage() const { return menuImage_; }
    void setMenuImage(const QString &picture);
    bool isSeparator() const { return text_ == QLatin1String("-"); }

    // Settings of the item's button on the menu's toolbar. The main window
    // shows no menu toolbar, so they are kept but not drawn.
    QString ToolbarItemName;
    QString ToolbarItemText;
    bool ToolbarItemVisible = true;
    int ToolbarItemOrder = 0;
    int ToolbarItemSpace = 0;

    MenuStyle style() const { return style_; }
    // Applies the item style (the defaults of MenuStyle).
    void applyItemStyle();

    // The ordered item list, and an item found by name (case-insensitive).
    const QList<MenuItem *> &Item() const { return items_; }
    MenuItem *item(const QString &name) const;
    MenuItem *parentMenu() const { return parentMenu_; }

    // The window that carries the bar (kept by the bar, the root object).
    pb::PowerObject *ParentWindow() const;
    void setParentWindow(pb::PowerObject *window);

    // Installs the item's command as its "clicked" event.
    void setCommand(std::function<void()> command);
    bool hasCommand() const;
    // A test run before the command each time it is chosen; false refuses it.
    void setGuard(std::function<bool()> guard) { guard_ = std::move(guard); }

    // Whether the item can be chosen now: Enabled, and a menu, a separator
    // or an item with a command.
    bool effectiveEnabled() const;
    // Chooses the item as the user would: runs "clicked" when it can be
    // chosen and the guard allows. Answers 1 when the command ran, else -1.
    int Click();

    // The Qt side, built on first use: the item's action (a menu's action
    // opens its QMenu).
    QAction *action();
    QMenu *menu();

protected:
    // Creates an item of this menu and appends it to the item list.
    MenuItem *addItem(const QString &name);
    // Gives a widget the font and colours of the item style.
    void styleWidget(QWidget *w) const;

private:
    void sync();

    QString text_;
    bool visible_ = true;
    bool enabled_ = true;
    bool checked_ = false;
    QString menuImage_;
    MenuStyle style_;
    QList<MenuItem *> items_;
    MenuItem *parentMenu_ = nullptr;
    QPointer<pb::PowerObject> window_;
    std::function<bool()> guard_;
    QMenu *menu_ = nullptr;
    QAction *action_ = nullptr;
};

} // namespace admin
