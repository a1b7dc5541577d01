#pragma once

#include <QString>

#include "app/ledger_messages.h"
#include "platform/db/DbError.h"

// The one way the program connects sqlca to the shop's ledger: the login, a
// restore's reconnection, and every reconnection after a fault. Nothing else
// connects sqlca.
//
// The data source is read again at every connect, and another copy of the
// program (started in another shop folder from another session) or a hand
// edit may have pointed it at another file since the start. So, in order:
// 0. once the program has connected since its start, the file at the
//    ledger's path must be the one it connected to then (see
//    connectedFileRefusal): nothing is connected otherwise;
// 1. the data source must lead to the ledger of the start folder: where it
//    has come to name another file, it is put back as the start does
//    (gf_setodbc_access); where it cannot be, nothing is connected;
// 2. sqlca connects with its own settings (DBParm, which the login sets);
// 3. the file the driver opened must be the ledger itself, the same file and
//    not only the same name, before anything is read; else the connection is
//    closed again;
// 4. the identity of that file is taken for the check before every statement
//    (gf_ledger_remember).
// "" when sqlca is connected to the ledger; else the message for the user,
// naming the file the data source or the connection led to and the ledger,
// and sqlca is not connected. `action` is what the connection is made for
// (LedgerAction::Start at the login, else the work that connects again): the
// words of what to do follow it.
QString connectLedger(LedgerAction action);

// Step 1 alone, for work that lets the connection go and must connect again
// (a restore), asked before anything is changed: "" when the data source
// leads to the ledger now (put back where it had come to name another file);
// else why a connection made now would be refused.
QString ledgerRegistrationRefusal(LedgerAction action);

// What every work that finds sqlca not connected (a restore's reconnection
// was refused) does first, through sqlca's reconnect hook (openLedgerRoad):
// connects again by connectLedger, so that once the cause is gone the work
// goes on. Kind None when connected (gbconnect set); the ledger's file
// renamed, moved or replaced since as the check before every statement tells
// it; else kind NotConnected, the text the cause of the refusal with what to
// do.
pb::DbError reconnectLedger(LedgerAction action);
