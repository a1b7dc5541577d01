#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

#include "platform/runtime/Characters.h"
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
// Whether a character takes two columns: the wide and full-width ranges of
// the Chinese, Japanese and Korean scripts and their punctuation.
bool isWideCharacter(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}
} // namespace

QString quotedInMessage(const QString &text, int columns)
{
    // Cut between characters: an emoji sequence or a letter with its accents
    // is quoted whole or not at all, as wide as its first code point.
    qsizetype size = 0;
    int used = 0;
    while (size < text.size()) {
        const bool pair = text.at(size).isHighSurrogate() && size + 1 < text.size() &&
                          text.at(size + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(text.at(size), text.at(size + 1))
                                   : char32_t(text.at(size).unicode());
        const int width = isWideCharacter(code) ? 2 : 1;
        if (used + width > columns)
            break;
        used += width;
        size = characterEndAfter(text, size);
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
