#pragma once

#include <QString>

#include <optional>

// The names of the ledger's files, made here and nowhere else: the shop
// folder the program was started in, the ledger in its "dat" folder, and the
// files SQLite and a restore keep beside a ledger. The start, the data
// source, the connection, the check before every statement, backup, restore
// and the messages all name the ledger by these.

// The application's name, the base of the ledger's name and of its data
// source's.
QString appName();

// The folder the program was started in, exactly as the system gave it (a
// blank at the end of a folder's name is part of the name), ending in "/":
// as the start kept it (gscurdir), so that a folder renamed under the
// running program never makes the ledger's name lead to another folder;
// before the start has kept one, the current folder.
QString shopFolder();

// The ledger's folder: "dat" in the shop folder.
QString ledgerFolder();

// The ledger: <shop folder>dat/<application name>.wdf.
QString ledgerDatabasePath();

// The ledger's path below the shop folder ("dat/tallyra.wdf").
QString ledgerPathInShop();

// The shop folder a ledger's path `ledger` lies in (its path without
// "/dat/<application name>.wdf"); nullopt for a path that ends otherwise.
std::optional<QString> shopFolderOfLedger(const QString &ledger);

// The rollback journal SQLite keeps beside the database file at `path`.
QString journalOf(const QString &path);

// The copy of the ledger at `path` a restore keeps as the ledger was before
// it (".bak" after the ledger's name).
QString keptLedgerOf(const QString &path);
