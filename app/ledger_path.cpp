/*
 * Joins the ledger's paths afresh on every call from gscurdir and gapp, so a result taken before
 * those are set can differ from a later one.
 */
#include "app/ledger_path.h"

#include <QDir>

#include "app/globals.h"
#include "app/tallyra.h"

QString appName()
{
    return gapp ? gapp->AppName() : QStringLiteral("tallyra");
}

QString shopFolder()
{
    QString folder = gscurdir.isEmpty() ? QDir::currentPath() : gscurdir;
    // The root folder "/" already ends so.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString ledgerFolder()
{
    return shopFolder() + QStringLiteral("dat");
}

QString ledgerPathInShop()
{
    return QStringLiteral("dat/") + appName() + QStringLiteral(".wdf");
}

QString ledgerDatabasePath()
{
    return shopFolder() + ledgerPathInShop();
}

std::optional<QString> shopFolderOfLedger(const QString &ledger)
{
    // The leading slash ties the match to a whole folder name: "/shop/dat/tallyra.wdf" gives
    // "/shop", "/shop/olddat/tallyra.wdf" nullopt.
    const QString inShop = u'/' + ledgerPathInShop();
    if (!ledger.endsWith(inShop))
        return std::nullopt;
    return ledger.chopped(inShop.size());
}

QString journalOf(const QString &path)
{
    return path + QStringLiteral("-journal");
}

QString keptLedgerOf(const QString &path)
{
    return path + QStringLiteral(".bak");
}
