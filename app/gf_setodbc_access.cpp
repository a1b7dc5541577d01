#include "app/gf_setodbc_access.h"

#include <QDir>

#include "app/globals.h"
#include "app/tallyra.h"
#include "platform/win/OdbcIni.h"
#include "platform/win/Registry.h"

namespace
{

QString appName()
{
    return gapp ? gapp->AppName() : QStringLiteral("tallyra");
}

} // namespace

QString ledgerDatabasePath()
{
    QString currentpath = QDir::currentPath();
    if (!currentpath.endsWith(u'/'))
        currentpath += u'/';
    return currentpath + QStringLiteral("dat/") + appName() + QStringLiteral(".wdf");
}

int gf_setodbc_access()
{
    const QString odbcname = appName() + QStringLiteral("_db");
    const QString database = ledgerDatabasePath();

    // The data source is served by the system's SQLite ODBC driver; there is no
    // driver file of our own to install, but without that driver nothing could
    // connect, so its absence fails like a missing driver file.
    QString systempath;
    if (gapp)
        gapp->getsystemdirectory(systempath, 255);
    const QString odbcdriver = systempath + QStringLiteral("\\odbcjt32.dll");
    if (pb::odbcini::sqliteDriver().isEmpty())
        return -1;

    const QString regeditkey = QStringLiteral("HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\") + odbcname;
    QString databasepath;
    if (pb::RegistryGet(regeditkey, QStringLiteral("DBQ"), databasepath) == 1) {
        // Paths on this system differ by letter case: a case-only difference is
        // another folder, so it is rewritten.
        if (databasepath != database) {
            if (pb::RegistrySet(regeditkey, QStringLiteral("DBQ"), pb::RegType::String, database) != 1)
                return -1;
        }
        // A data source registered before the driver streamed rows gets the option once.
        QString step;
        if (pb::RegistryGet(regeditkey, QStringLiteral("StepAPI"), step) != 1 &&
            pb::RegistrySet(regeditkey, QStringLiteral("StepAPI"), pb::RegType::String, QStringLiteral("1")) != 1)
            return -1;
        return 0;
    }

    const QString jet = regeditkey + QStringLiteral("\\Engines\\Jet");
    using pb::RegType;
    struct Entry {
        QString key;
        const char *name;
        RegType type;
        QString text;
        qint64 number;
    };
    const Entry entries[] = {
        {regeditkey, "DBQ", RegType::String, database, 0},
        {regeditkey, "Description", RegType::String, odbcname, 0},
        {regeditkey, "Driver", RegType::String, odbcdriver, 0},
        {regeditkey, "DriverId", RegType::ULong, {}, 25},
        {regeditkey, "FIL", RegType::String, QStringLiteral("MS Access"), 0},
        {regeditkey, "UID", RegType::String, {}, 0},
        {regeditkey, "PWD", RegType::String, {}, 0},
        {regeditkey, "SafeTransactions", RegType::ULong, {}, 0},
        {jet, "ImplicitCommitSync", RegType::ULong, {}, 0},
        {jet, "MaxBufferSize", RegType::ULong, {}, 800},
        {jet, "PageTimeout", RegType::ULong, {}, 5},
        {jet, "Threads", RegType::ULong, {}, 3},
        {jet, "UserCommitSync", RegType::String, QStringLiteral("Yes"), 0},
    };
    for (const Entry &e : entries) {
        const QString name = QString::fromLatin1(e.name);
        const int rc = e.type == RegType::String ? pb::RegistrySet(e.key, name, e.type, e.text)
                                                 : pb::RegistrySet(e.key, name, e.type, e.number);
        if (rc != 1)
            return -1;
    }
    return 1;
}
