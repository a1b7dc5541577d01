#include "app/ledger_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

#include "app/gf_ledger_still_there.h"
#include "app/gf_setodbc_access.h"
#include "app/globals.h"
#include "app/ledger_messages.h"
#include "app/ledger_path.h"
#include "app/tallyra.h"
#include "app/test_seams.h"
#include "platform/db/Transaction.h"
#include "platform/win/OdbcIni.h"

namespace
{

std::function<void(const QString &)> &connectStepHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString dataSourceName()
{
    return appName() + QStringLiteral("_db");
}

// The file the data source leads the driver to now; "" when it names none.
QString registeredDatabase()
{
    QString database;
    if (!pb::odbcini::readValue(dataSourceName(), QStringLiteral("Database"), database))
        return {};
    return database;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa = {};
    struct stat sb = {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Once sqlca has connected: "" when the file the connection opened is the
// ledger of the shop folder (the same file, not only the same name);
// else the message for the user, naming the file opened (or that none was)
// and the data source's file, and what to do.
QString connectionMismatch(LedgerAction action)
{
    const QString database = ledgerDatabasePath();
    const QString odbcname = dataSourceName();
    const QString ini = shown(pb::odbcini::userIniPath());
    const QList<pb::OpenedDatabase> opened = pb::sqlca().openedFiles();
    struct stat st = {};
    const bool ledgerThere = ::stat(QFile::encodeName(database).constData(), &st) == 0;
    if (opened.size() == 1 && !opened.first().moved && ledgerThere &&
        opened.first().device == quint64(st.st_dev) && opened.first().inode == quint64(st.st_ino))
        return {};
    // The next start mends the data source; a connection made again at work
    // does too.
    const QString retry =
        action == LedgerAction::Start
            ? QStringLiteral("请关闭程序后重新启动（启动时程序会改正数据源设置文件 %1 中数据源 %2 的设置）")
            : QStringLiteral("请再试一次（程序会先改正数据源设置文件 %1 中数据源 %2 的设置）");
    const QString again =
        QStringLiteral("\r\n") + retry.arg(ini, odbcname) +
        QStringLiteral("；如果仍然如此，请检查该文件中数据源 %1 的 Database 一项，它应为 %2。")
            .arg(odbcname, shown(database));
    if (opened.isEmpty())
        return QStringLiteral(
                   "连接数据错误：数据源 %1 没有打开本店的帐本数据文件 %2，"
                   "而是打开了一个空的临时数据库（数据源设置文件 %3 中它的 Database 一项读不出或是空的）。"
                   "程序没有从中读取任何数据。")
                   .arg(odbcname, shown(database), ini) +
               again;
    const pb::OpenedDatabase &file = opened.first();
    if (file.moved)
        return QStringLiteral("连接数据错误：数据源 %1 打开的数据库文件 %2 在连接时被移走或替换了，"
                              "程序没有从中读取任何数据。")
                   .arg(odbcname, shown(file.path)) +
               again;
    return QStringLiteral("连接数据错误：数据源 %1 打开的数据库文件 %2 不是本店的帐本数据文件 %3，"
                          "程序没有从中读取任何数据，也没有改动它。")
               .arg(odbcname, shown(file.path), shown(database)) +
           again;
}

} // namespace

void setConnectStepHookForTesting(std::function<void(const QString &)> hook)
{
    connectStepHook() = std::move(hook);
}

QString ledgerRegistrationRefusal(LedgerAction action)
{
    const QString named = registeredDatabase();
    QString why;
    if (gf_setodbc_access(&why, action) >= 0)
        return {};
    if (why.isEmpty())
        why = QStringLiteral("注册数据失败，请与软件供应商联系！");
    const QString ledger = ledgerDatabasePath();
    // Where it has come to lead elsewhere, the user learns how that can be.
    const bool elsewhere = !named.isEmpty() && named != ledger && !sameFile(named, ledger);
    return QStringLiteral("连接数据错误：") + why +
           (elsewhere
                ? QStringLiteral("\r\n（数据源 %1 在本程序启动后被改为指向 %2：可能是在另一个店铺文件夹中"
                                 "启动了本程序，或者有人手工改动了数据源设置文件。）")
                      .arg(dataSourceName(), shown(named))
                : QString());
}

QString connectLedger(LedgerAction action)
{
    pb::Transaction &tr = pb::sqlca();
    // Connected before since the start: only to the file worked on then (a
    // shop folder renamed under the program, another shop's made at its old
    // name, is no way to that other shop's ledger).
    if (gf_ledger_remembered())
        if (const pb::DbError moved = connectedFileRefusal(ledgerDatabasePath()); moved.failed())
            return QStringLiteral("连接数据错误：") + ledgerConnectionFailureMessage(moved);
    if (const QString refused = ledgerRegistrationRefusal(action); !refused.isEmpty())
        return refused;
    if (connectStepHook())
        connectStepHook()(QStringLiteral("connecting"));
    if (tr.Connect() != 0 || tr.SQLCode != 0)
        return QStringLiteral("连接数据错误：无法连接帐本数据库。") + detailLine(tr.SQLErrText);
    // The last word on the data source: the connection works on the ledger
    // of this folder, the very file, or on nothing.
    if (const QString mismatch = connectionMismatch(action); !mismatch.isEmpty()) {
        tr.Rollback();
        tr.Disconnect();
        return mismatch;
    }
    gf_ledger_remember();
    return {};
}

pb::DbError reconnectLedger(LedgerAction action)
{
    if (pb::sqlca().isConnected())
        return {};
    // The ledger renamed, moved or replaced is told as that, in the words of
    // the work that found it.
    if (gf_ledger_remembered())
        if (const pb::DbError moved = connectedFileRefusal(ledgerDatabasePath()); moved.failed())
            return moved;
    if (const QString refused = connectLedger(action); !refused.isEmpty())
        return {pb::DbFailure::NotConnected, -1, refused};
    gbconnect = true;
    return {};
}
