#include "main/wiring.h"

#include "app/w_login.h"
#include "export/service/wire_export_extensions.h"
#include "ledger/w_client.h"
#include "ledger/w_purchase.h"
#include "ledger/w_import_taobao.h"
#include "ledger/w_sale.h"
#include "mainwin/w_main.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Window.h"
#include "query/w_query_analyse.h"
#include "query/w_query_client.h"
#include "query/w_query_purchase.h"
#include "query/w_query_stock.h"

namespace tallyra
{

namespace
{

// Every dialog a command of the main window opens; a name the main window
// does not know is a wiring fault and stops the program at once, so a
// misspelt name never turns into a command that silently does nothing.
void wire(const char *window, w_main::DialogOpener opener)
{
    if (!w_main::setDialogOpener(QString::fromLatin1(window), std::move(opener)))
        qFatal("wireWindows: no command of the main window opens %s", window);
}

template <class Dialog> QString openQuery(const QString &parm)
{
    Dialog dialog;
    return query::openQueryDialog(dialog, parm);
}

} // namespace

void wireWindows()
{
    // Lines, rectangles and report controls of an export.
    wire_export_extensions();

    setMainWindowOpener([] {
        w_main *w = w_main::instance();
        if (!w)
            w = new w_main;
        return pb::Open(w) == 1;
    });

    // The record editors: a fresh window each time.
    wire("w_sale", &w_sale::open);
    wire("w_purchase", &w_purchase::open);
    wire("w_client", &w_client::open);

    // The condition dialogs: a fresh dialog each time, so nothing carries
    // over from an earlier opening.
    wire("w_query_purchase", openQuery<query::w_query_purchase>);
    wire("w_query_stock", openQuery<query::w_query_stock>);
    wire("w_query_analyse", openQuery<query::w_query_analyse>);
    wire("w_query_client", openQuery<query::w_query_client>);

    // The order import answers nothing: it has the main window read its lists
    // itself after an import.
    wire("w_import_taobao", [](const QString &) {
        ledger::w_import_taobao w;
        pb::Open(&w);
        return pb::Message().StringParm.value_or(QString());
    });
}

} // namespace tallyra
