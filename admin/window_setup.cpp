/*
 * Helpers shared by the administration windows: they frame a window, name a box by its label, and
 * fit a plain handler to the event signature.
 */
#include "admin/window_setup.h"

#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"

namespace admin
{

void makeResponseWindow(pb::Window &w, const QString &className, const QString &title, qint64 backColor,
                        int width, int height)
{
    w.setResponseFrame(className, title, backColor);
    w.Resize(width, height);
}

QString boxNamed(const pb::StaticText *label)
{
    QString text = label ? label->Text() : QString();
    // Removes colons and blanks in any mix; a null label gives an empty text.
    while (text.endsWith(u'：') || text.endsWith(u':') || text.endsWith(u' '))
        text.chop(1);
    return text;
}

void onEvent(pb::PowerObject *object, const QString &name, std::function<void()> handler)
{
    object->setEvent(name, [handler = std::move(handler)](const pb::EventArgs &) {
        handler();
        return 0L;
    });
}

} // namespace admin
