// A copy of the program's road to the ledger for the tests of folders and
// language settings: run from the folder it was copied into (the program's
// folder, where it finds the SQL function library), in the shop folder as
// its working folder, in the language setting of its environment.
//   save: the start's checks and registration, a new ledger, the login's
//         connection, a statement of the SQL functions, and a sale saved with
//         a new product;
//   read: the login's connection, and what the sale holds.
// It prints "key=value" lines in UTF-8, a line break in a value written as
// "\n", and a refusal as "refused=<message>" (exit code 3).
#include <QApplication>
#include <QFileInfo>

#include <iostream>

#include "app/SaveTransaction.h"
#include "app/gf_setodbc_access.h"
#include "app/ledger_connection.h"
#include "app/ledger_path.h"
#include "app/ledger_road.h"
#include "app/ledger_schema.h"
#include "app/tallyra.h"
#include "app/w_login.h"
#include "platform/db/Transaction.h"
#include "platform/win/OdbcIni.h"

namespace
{

void say(const char *key, const QString &value)
{
    std::cout << key << '=' << value.toUtf8().replace('\n', "\\n").constData() << std::endl;
}

int refused(const QString &why)
{
    QString oneLine = why;
    oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    say("refused", oneLine);
    return 3;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 64;
    const QByteArray mode = argv[1];
    if (mode == "save") {
        if (const QString why = programFolderRefusal(pb::jetExtensionPath()); !why.isEmpty())
            return refused(why);
        if (const QString why = ledgerPathRefusal(); !why.isEmpty())
            return refused(why);
        QString why;
        if (gf_setodbc_access(&why) < 0)
            return refused(why.isEmpty() ? QStringLiteral("registration failed") : why);
        if (!QFileInfo::exists(ledgerDatabasePath()) && !createLedgerFile(ledgerDatabasePath(), &why))
            return refused(why);
    }
    pb::Transaction &tr = pb::sqlca();
    tr.DBMS = QStringLiteral("ODBC");
    tr.AutoCommit = false;
    tr.DBParm = QStringLiteral("ConnectString='DSN=") + appName() + QStringLiteral("_db;UID=;PWD=") +
                connectPassword() + QStringLiteral(";NoCreat=1'");
    if (const QString why = connectLedger(LedgerAction::Start); !why.isEmpty())
        return refused(why);
    openLedgerRoad();
    say("library", pb::jetExtensionPath());
    if (mode == "save") {
        const pb::RowResult month =
            tr.SelectInto(QStringLiteral("SELECT Format(#2024-03-05 10:00:00#, 'yyyy年mm月')"));
        say("month", month.hasRow() ? month.value(0).toString() : QStringLiteral("failed: ") + tr.SQLErrText);
        SaveTransaction save(tr);
        const QString pname =
            save.resolve([](const QString &) {}, QStringLiteral("pname"), QStringLiteral("西湖龙井 特级🍵"));
        const qint64 id = save.nextId(QStringLiteral("Sale"));
        save.exec(
            QStringLiteral("INSERT INTO Sale (ID, PName, Qty, Price, Amount, Status, Comments, PayTime) "
                           "VALUES (?, ?, 2, 88.5, 177, '74', ?, #1900-01-01 00:00:01#)"),
            {pb::Value(id), pb::Value(pname.toLongLong()), pb::Value(QStringLiteral("送到 张三家；备注"))});
        if (!save.commit())
            return refused(save.errorText());
        say("saved", QString::number(id));
    }
    const pb::RowResult sale = tr.SelectInto(QStringLiteral(
        "SELECT DictDetail.DName, Sale.Comments, Format(Sale.PayTime, 'yyyy年mm月') FROM Sale, "
        "DictDetail WHERE Sale.PName = DictDetail.ID ORDER BY Sale.ID DESC"));
    if (!sale.hasRow())
        return refused(QStringLiteral("no sale read: ") + tr.SQLErrText);
    say("product", sale.value(0).toString());
    say("comments", sale.value(1).toString());
    say("paid", sale.value(2).toString());
    tr.Disconnect();
    closeLedgerRoad();
    return 0;
}
