#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

#include "platform/runtime/DialogOwner.h"
#include "platform/runtime/TestSeams.h"

namespace pb
{

namespace
{
MessageBoxHandler &handlerSlot()
{
    static MessageBoxHandler h;
    return h;
}

QStringList buttonTexts(Buttons b)
{
    switch (b) {
    case Buttons::OK:
        return {QStringLiteral("确定")};
    case Buttons::OKCancel:
        return {QStringLiteral("确定"), QStringLiteral("取消")};
    case Buttons::YesNo:
        return {QStringLiteral("是"), QStringLiteral("否")};
    case Buttons::YesNoCancel:
        return {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")};
    case Buttons::RetryCancel:
        return {QStringLiteral("重试"), QStringLiteral("取消")};
    case Buttons::AbortRetryIgnore:
        return {QStringLiteral("终止"), QStringLiteral("重试"), QStringLiteral("忽略")};
    }
    return {QStringLiteral("确定")};
}

QMessageBox::Icon qtIcon(Icon i)
{
    switch (i) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::StopSign:
        return QMessageBox::Critical;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// A message box's title bar holds its close box only, and the box is wide
// enough for the whole title beside the window's icon and the frame's boxes
// (some window managers add their own to every window): a short text would
// otherwise leave the title cut to its first character.
void frameLikeAMessageBox(QMessageBox &box)
{
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                       Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics fm(titleFont);
    // The frame's own font may run wider than ours: a quarter more for the
    // title, and about one and a half title heights each for the icon, three
    // boxes and the edges.
    const int titleWidth = fm.horizontalAdvance(box.windowTitle()) * 5 / 4 + 6 * fm.height();
    // The box lays itself out again when shown, from its parts' minimum
    // widths: the row of buttons, across the whole box, carries the title's.
    if (auto *buttons = box.findChild<QDialogButtonBox *>())
        buttons->setMinimumWidth(std::max(buttons->minimumSizeHint().width(), titleWidth));
}

int showDialog(const MessageBoxRequest &r)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 1; // no widgets: nothing can be shown, take the first button
    // Owned by the window it opens over, which centres it; that window
    // going while the box is open takes the box with it, hence the guard.
    const QPointer<QMessageBox> box = new CentredOverOwner<QMessageBox>(qtIcon(r.icon), r.title, r.text,
                                                                        QMessageBox::NoButton, dialogOwner());
    const QStringList texts = buttonTexts(r.buttons);
    QList<QPushButton *> buttons;
    for (int i = 0; i < texts.size(); ++i) {
        // Roles only decide the layout; the answer is the button's position.
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (texts[i] == QStringLiteral("取消") || texts[i] == QStringLiteral("否"))
            role = QMessageBox::RejectRole;
        buttons.append(box->addButton(texts[i], role));
    }
    box->setDefaultButton(buttons.value(r.defaultButton - 1, buttons.first()));
    box->setEscapeButton(buttons.last());
    frameLikeAMessageBox(*box);
    box->exec();
    const int index = box ? int(buttons.indexOf(qobject_cast<QPushButton *>(box->clickedButton()))) : -1;
    delete box;
    return index < 0 ? int(buttons.size()) : index + 1;
}
} // namespace

QString quotedInMessage(const QString &text, int keep)
{
    qsizetype size = text.size();
    if (size > keep) {
        size = std::max(keep, 0);
        // A character outside the basic plane is not cut in two.
        if (size > 0 && text.at(size - 1).isHighSurrogate())
            --size;
    }
    QString out = text.left(size);
    for (QChar &c : out) {
        const QChar::Category k = c.category();
        if (k == QChar::Other_Control || k == QChar::Separator_Line || k == QChar::Separator_Paragraph)
            c = u' ';
    }
    if (size < text.size())
        out += u'…';
    return out;
}

int buttonCount(Buttons buttons)
{
    return int(buttonTexts(buttons).size());
}

int MessageBox(const QString &title, const QString &text, Icon icon, Buttons buttons, int defaultButton)
{
    MessageBoxRequest r{title, text, icon, buttons, defaultButton};
    if (r.defaultButton < 1 || r.defaultButton > buttonCount(buttons))
        r.defaultButton = 1;
    // Copy: the handler may replace itself while it runs.
    MessageBoxHandler h = handlerSlot();
    return h ? h(r) : showDialog(r);
}

namespace
{
std::function<void(int)> &beepSlot()
{
    static std::function<void(int)> h;
    return h;
}
} // namespace

void Beep(int times)
{
    if (times <= 0)
        return;
    if (const auto &h = beepSlot()) {
        h(times);
        return;
    }
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        for (int i = 0; i < times; ++i)
            QApplication::beep();
}

void setBeepHandler(std::function<void(int)> handler)
{
    beepSlot() = std::move(handler);
}

void setMessageBoxHandler(MessageBoxHandler handler)
{
    handlerSlot() = std::move(handler);
}

MessageBoxHandler messageBoxHandler()
{
    return handlerSlot();
}

} // namespace pb
