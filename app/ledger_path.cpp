#include "app/ledger_path.h"

#include <QDir>

#include "app/globals.h"
#include "app/tallyra.h"

QString shopFolder()
{
    QString folder = gscurdir.isEmpty() ? QDir::currentPath() : gscurdir;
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
    return QStringLiteral("dat/") + (gapp ? gapp->AppName() : QStringLiteral("tallyra")) +
           QStringLiteral(".wdf");
}

QString ledgerDatabasePath()
{
    return shopFolder() + ledgerPathInShop();
}

QString journalOf(const QString &path)
{
    return path + QStringLiteral("-journal");
}

QString keptLedgerOf(const QString &path)
{
    return path + QStringLiteral(".bak");
}
