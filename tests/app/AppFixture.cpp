/*
 * Builds the surroundings a ledger test runs in and takes them down again: a temporary current
 * folder, a registered data source, a new ledger file and the global sqlca connected to it.
 * Current folder, sqlca and the start folder are state of the whole process, so each step of the
 * set-up has its counterpart in the tear-down. The query helpers open the file on a connection of
 * their own and so see what is committed, not what sqlca has pending.
 */
#include "tests/app/AppFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include "app/gf_ledger_still_there.h"
#include "app/gf_setodbc_access.h"
#include "app/globals.h"
#include "app/ledger_road.h"
#include "app/ledger_schema.h"
#include "app/w_login.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Paths.h"

namespace tallyra::test
{

ShopFolder::ShopFolder() : previous_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
}

// Leaves the folder before dir_, destroyed after this body, removes it.
ShopFolder::~ShopFolder()
{
    QDir::setCurrent(previous_);
}

// The destructor still returns to the folder that was current before the ShopFolder existed, not
// to the shop folder.
QString ShopFolder::enter(const QString &sub)
{
    const QString p = QDir(dir_.path()).filePath(sub);
    QDir().mkpath(p);
    QDir::setCurrent(p);
    return p;
}

long connectSqlca()
{
    pb::Transaction &tr = pb::sqlca();
    tr.DBMS = QStringLiteral("ODBC");
    tr.AutoCommit = false;
    tr.DBParm =
        QStringLiteral("ConnectString='DSN=tallyra_db;UID=;PWD=") + connectPassword() + QStringLiteral("'");
    tr.Connect();
    // A failed connect leaves the road closed; the caller sees the nonzero SQLCode.
    if (tr.SQLCode == 0)
        openLedgerRoad();
    return tr.SQLCode;
}

// May be called without a connection, as happens when SetUp stops early: GoogleTest runs TearDown
// even then.
void disconnectSqlca()
{
    if (pb::sqlca().isConnected())
        pb::sqlca().Disconnect();
    gbconnect = false;
    closeLedgerRoad();
    gf_ledger_forget();
}

void forgetTheStartFolder()
{
    gscurdir.clear();
    pb::setStartDirectory(QString());
}

// The order matters: the private HOME must exist before the data source is registered, and the
// ledger file before sqlca connects to it.
void LedgerTest::SetUp()
{
    forgetTheStartFolder();
    home = std::make_unique<TempHome>();
    shop = std::make_unique<ShopFolder>();
    ASSERT_EQ(gf_setodbc_access(), 1);
    QString error;
    ASSERT_TRUE(createLedgerFile(shop->ledgerPath(), &error)) << error.toStdString();
    ASSERT_EQ(connectSqlca(), 0) << pb::sqlca().SQLErrText.toStdString();
    // As the login does once connected.
    gf_ledger_remember();
}

// Disconnects first, while the ledger's folder still exists.
void LedgerTest::TearDown()
{
    disconnectSqlca();
    shop.reset();
    home.reset();
    forgetTheStartFolder();
}

// Failures come back as a row, "<cannot open>" or "<error> ..." with SQLite's reason, so a
// comparison in a test shows them. NULL reads "<null>", distinct from an empty text.
QStringList queryLedger(const QString &path, const QString &sql)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return {QStringLiteral("<cannot open>")};
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                cols << (t ? QString::fromUtf8(t) : QStringLiteral("<null>"));
            }
            rows << cols.join(u'|');
        }
    } else {
        rows << QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

QString saleIdsOf(const QString &path)
{
    return queryLedger(path, QStringLiteral("SELECT ID FROM Sale ORDER BY ID")).join(u',');
}

// A file that cannot be opened gives the same digest as an empty one.
QByteArray md5Of(const QString &path)
{
    QFile f(path);
    return QCryptographicHash::hash(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(),
                                    QCryptographicHash::Md5)
        .toHex();
}

} // namespace tallyra::test
