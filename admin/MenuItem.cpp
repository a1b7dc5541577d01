#include "admin/MenuItem.h"

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QPalette>

#include "platform/runtime/ControlColor.h"
#include "platform/runtime/Paths.h"

namespace admin
{

namespace
{

const QString kClicked = QStringLiteral("clicked");

// Pictures whose name ends in "!" are the old run time's stock pictures; we
// have none of them, so such items show no picture.
QIcon pictureIcon(const QString &name)
{
    if (name.isEmpty() || name.endsWith(QLatin1Char('!')))
        return {};
    const QString path = pb::findResource(name);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

// The text without its mnemonic mark. A menu bar takes the letter of every
// menu it holds, shown or not, and hands a letter two menus share to each in
// turn: the hidden 查询统计(&S) would take every other Alt+S from 系统管理(&S).
// A hidden item keeps its letter to itself.
QString withoutMnemonic(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            out += QLatin1String("&&"); // a plain "&", not a mark
            ++i;
        }
    }
    return out;
}

} // namespace

MenuItem::MenuItem(const QString &name, MenuItem *parentMenu) : PowerObject(nullptr), parentMenu_(parentMenu)
{
    setClassName(name);
    setObjectName(name);
    if (parentMenu_)
        parentMenu_->items_.append(this);
}

MenuItem::~MenuItem()
{
    // Items go in the order they were made; each takes its own Qt side with it.
    const QList<MenuItem *> items = items_;
    items_.clear();
    for (MenuItem *i : items)
        delete i;
    if (parentMenu_)
        parentMenu_->items_.removeAll(this);
    delete menu_; // also deletes its menu action
    if (action_ && !menu_)
        delete action_;
}

void MenuItem::setText(const QString &text)
{
    text_ = text;
    sync();
}

void MenuItem::setVisible(bool visible)
{
    visible_ = visible;
    sync();
}

void MenuItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    sync();
}

void MenuItem::setChecked(bool checked)
{
    checked_ = checked;
    sync();
}

void MenuItem::setMenuImage(const QString &picture)
{
    menuImage_ = picture;
    sync();
}

void MenuItem::applyItemStyle()
{
    style_ = MenuStyle{};
    sync();
}

MenuItem *MenuItem::item(const QString &name) const
{
    for (MenuItem *i : items_)
        if (i->ClassName().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return nullptr;
}

pb::PowerObject *MenuItem::ParentWindow() const
{
    const MenuItem *root = this;
    while (root->parentMenu_)
        root = root->parentMenu_;
    return root->window_.data();
}

void MenuItem::setParentWindow(pb::PowerObject *window)
{
    window_ = window;
}

void MenuItem::setCommand(std::function<void()> command)
{
    if (command)
        setEvent(kClicked, [command = std::move(command)](const pb::EventArgs &) {
            command();
            return 0L;
        });
    else
        setEvent(kClicked, {});
    sync();
}

bool MenuItem::hasCommand() const
{
    return hasEvent(kClicked);
}

bool MenuItem::effectiveEnabled() const
{
    return enabled_ && (!items_.isEmpty() || isSeparator() || hasCommand());
}

int MenuItem::Click()
{
    if (!effectiveEnabled() || !items_.isEmpty() || isSeparator())
        return -1;
    if (guard_ && !guard_())
        return -1;
    TriggerEvent(kClicked);
    sync(); // a checkable action toggles itself; the Checked property rules
    return 1;
}

MenuItem *MenuItem::addItem(const QString &name)
{
    return new MenuItem(name, this);
}

QMenu *MenuItem::menu()
{
    if (items_.isEmpty())
        return nullptr;
    if (!menu_) {
        menu_ = new QMenu();
        menu_->setObjectName(ClassName());
        for (MenuItem *i : items_)
            menu_->addAction(i->action());
        action_ = menu_->menuAction();
        sync();
    }
    return menu_;
}

QAction *MenuItem::action()
{
    if (!items_.isEmpty())
        return menu()->menuAction();
    if (!action_) {
        action_ = new QAction();
        action_->setObjectName(ClassName());
        connect(action_, &QAction::triggered, this, [this] { Click(); });
        sync();
    }
    return action_;
}

void MenuItem::styleWidget(QWidget *w) const
{
    QFont f(style_.facename);
    f.setPointSize(style_.textsize);
    f.setWeight(style_.weight >= 700 ? QFont::Bold : QFont::Normal);
    w->setFont(f);
    QPalette p = w->palette();
    const QColor text = pb::controlColor(style_.menutextcolor);
    const QColor back = pb::controlColor(style_.menubackcolor);
    const QColor high = pb::controlColor(style_.menuhighlightcolor);
    if (text.isValid()) {
        // Not in the disabled group: a greyed item must still look greyed.
        for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(g, QPalette::WindowText, text);
            p.setColor(g, QPalette::ButtonText, text);
            p.setColor(g, QPalette::Text, text);
        }
    }
    if (back.isValid()) {
        p.setColor(QPalette::Window, back);
        p.setColor(QPalette::Button, back);
        p.setColor(QPalette::Base, back);
    }
    if (high.isValid())
        p.setColor(QPalette::Highlight, high);
    w->setPalette(p);
}

void MenuItem::sync()
{
    if (!action_)
        return;
    // The 4GL draws "&&" as "&" and "&x" as a mnemonic, as Qt does.
    // A separator is a line only: styles draw a separator's text beside it.
    const QString shown = isSeparator() ? QString() : visible_ ? text_ : withoutMnemonic(text_);
    action_->setText(shown);
    action_->setSeparator(isSeparator());
    action_->setVisible(visible_);
    action_->setEnabled(effectiveEnabled());
    action_->setCheckable(checked_ || action_->isCheckable());
    action_->setChecked(checked_);
    action_->setIcon(pictureIcon(menuImage_));
    action_->setIconVisibleInMenu(style_.menubitmaps);
    if (menu_) {
        menu_->setTitle(shown); // the title is the text of the menu's action
        styleWidget(menu_);
    }
}

} // namespace admin
