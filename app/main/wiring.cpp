#include "app/main/wiring.h"

#include "app/w_login.h"
#include "ledger/w_import_taobao.h"
#include "mainwin/w_main.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Window.h"

namespace tallyra
{

namespace
{

// Every dialog a command of the main window opens; a name the main window
// does not know is a wiring fault and stops the program at once, so a
// misspelt name never turns into a command that silently does nothing.
[[maybe_unused]] void wire(const char *window, w_main::DialogOpener opener)
{
    if (!w_main::setDialogOpener(QString::fromLatin1(window), std::move(opener)))
        qFatal("wireWindows: no command of the main window opens %s", window);
}

} // namespace

void wireWindows()
{
    setMainWindowOpener([] {
        w_main *w = w_main::instance();
        if (!w)
            w = new w_main;
        return pb::Open(w) == 1;
    });

    // The record editors, the order import and the condition dialogs join
    // here as they are built; until then their commands say they are missing.

    // The order import answers nothing: it has the main window read its lists
    // itself after an import.
    wire("w_import_taobao", [](const QString &) {
        ledger::w_import_taobao w;
        pb::Open(&w);
        return pb::Message().StringParm.value_or(QString());
    });
}

} // namespace tallyra
