#include "platform/runtime/ModifiedKeys.h"

#include <QApplication>
#include <QKeyEvent>

namespace pb
{

namespace
{

// A key pressed with Ctrl, Alt or Meta held, and no AltGr.
bool typesNoText(const QKeyEvent &e)
{
    const Qt::KeyboardModifiers held = e.modifiers();
    return (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
           !(held & Qt::GroupSwitchModifier);
}

// Hands such a key on to the widget it was meant for without its text: the
// widget's own handling of the key (and its parents', where it passes the
// key on) is left as it is, while nothing is left for a box to insert.
class ModifiedKeyText : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType())
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->text().isEmpty() || !typesNoText(*k))
            return false;
        QKeyEvent plain(k->type(), k->key(), k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(),
                        k->nativeModifiers(), QString(), k->isAutoRepeat(), quint16(k->count()), k->device());
        QCoreApplication::sendEvent(o, &plain);
        // The key without its text has gone its whole way already.
        k->accept();
        return true;
    }
};

} // namespace

void keepModifiedKeysFromTyping()
{
    static bool kept = false;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (kept || !app)
        return;
    kept = true;
    app->installEventFilter(new ModifiedKeyText(app));
}

} // namespace pb
