#include "app/ledger_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <memory>
#include <vector>

#include "platform/db/Transaction.h"

namespace
{

struct Column {
    const char *name;
    const char *decl;
};

struct Table {
    const char *name;
    std::vector<Column> columns;
};

// Text columns compare like the program's SQL expects: without regard to case.
#define TXT(n) "VARCHAR(" #n ") COLLATE NOCASE"

// Column order matters for Purchase: the purchase list selects all its columns.
const std::vector<Table> &tables()
{
    static const std::vector<Table> t = {
        {"Sale",
         {{"ID", "INTEGER NOT NULL PRIMARY KEY"},
          {"OrderNo", TXT(30)},
          {"ClientID", "INTEGER"},
          {"PName", "INTEGER"},
          {"Qty", "REAL"},
          {"Price", "REAL"},
          {"Amount", "REAL"},
          {"Unpaid", "REAL"},
          {"Paid", "REAL"},
          {"Status", TXT(10)},
          {"Comments", TXT(200)},
          {"ShippingMethod", TXT(10)},
          {"OrderTime", "DATETIME DEFAULT (datetime('now','localtime'))"},
          {"PayTime", "DATETIME"},
          {"Handled", TXT(10)},
          {"DeliveryNo", TXT(20)},
          {"DeliveryCmp", TXT(10)},
          {"isPhoneOrder", TXT(1)},
          {"PreparedBy", TXT(50)},
          {"Remark", TXT(10)}}},
        {"Purchase",
         {{"ID", "INTEGER NOT NULL PRIMARY KEY"},
          {"DealTime", "DATETIME"},
          {"PName", "INTEGER"},
          {"Qty", "REAL"},
          {"Price", "REAL"},
          {"Amount", "REAL"},
          {"Ispay", TXT(1)},
          {"Supplier", TXT(10)},
          {"Handled", TXT(10)},
          {"Supplierno", TXT(30)},
          {"PreparedBy", TXT(50)},
          {"Remark", TXT(10)}}},
        {"Client",
         {{"ID", "INTEGER NOT NULL PRIMARY KEY"},
          {"ClientClass", TXT(10)},
          {"Username", "INTEGER"},
          {"Alipay", TXT(100)},
          {"Consignee", TXT(50)},
          {"Address", TXT(255)},
          {"Tel", TXT(20)},
          {"Phone", TXT(20)},
          {"ClientRemark", TXT(255)},
          {"QQ", TXT(30)},
          {"Email", TXT(50)}}},
        {"staging",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
          {"saleid", "INTEGER"},
          {"paytime", "DATETIME"},
          {"payamount", "REAL"},
          {"remark", TXT(255)}}},
        {"DictDetail",
         {{"ID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
          {"Class", TXT(20)},
          {"DCode", "INTEGER"},
          {"DName", TXT(255)},
          {"DZJM", TXT(20)},
          {"Referred", TXT(10)}}},
        {"Config", {{"F_Key", TXT(50)}, {"F_Val", TXT(255)}}},
        // OpPassword holds an Argon2id hash string (about 100 characters).
        {"Operators",
         {{"ID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
          {"OpName", TXT(50)},
          {"OpPassword", TXT(255)},
          {"AutoLogin", "INTEGER DEFAULT 0"},
          {"Flag", TXT(1) " DEFAULT '0'"}}},
        {"Purview", {{"OperID", "INTEGER"}, {"FuncId", "INTEGER"}, {"Flag", "INTEGER"}}},
        {"Func", {{"FuncID", "INTEGER"}, {"FuncName", TXT(50)}}},
        {"RecentItem",
         {{"pID", "INTEGER"},
          {"col1", TXT(255)},
          {"col2", TXT(255)},
          {"col3", TXT(255)},
          {"col4", TXT(255)}}},
    };
    return t;
}

#undef TXT

// Rows the program expects to find in a new ledger.
const char *const kFixedRows[] = {
    // Order states, known to the sale editor by their ids.
    "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (74, 'status', 1, '未付款', '')",
    "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (75, 'status', 2, '分期付款', '')",
    "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (76, 'status', 3, '已付清', '')",
    // "All" for the query drop-downs; no other row may be named 全部.
    "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (1, 'All', 1, '全部', '')",
    "INSERT INTO Config (F_Key, F_Val) VALUES ('Version', '1')",
    "INSERT INTO Config (F_Key, F_Val) VALUES ('Company', '我的小店')",
    "INSERT INTO Config (F_Key, F_Val) VALUES ('Payway', '0')",
    // Admin starts without a password; 全部 only serves the operator drop-down
    // (its Flag keeps it out of the login list and puts it first there).
    "INSERT INTO Operators (ID, OpName, OpPassword, AutoLogin, Flag) VALUES (1, 'Admin', '', 0, '0')",
    "INSERT INTO Operators (ID, OpName, OpPassword, AutoLogin, Flag) VALUES (2, '全部', '', 0, '1')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (1, '销售记录')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (2, '进货记录')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (3, '客户资料')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (4, '库存查询')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (5, '利润分析')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (6, '数据字典')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (7, '数据备份')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (8, '数据恢复')",
    // The administrator holds every right at delivery (the dictionary, backup and
    // restore commands need their rows for Admin too).
    "INSERT INTO Purview (OperID, FuncId, Flag) SELECT 1, FuncID, 1 FROM Func",
};

struct DbCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

QString sqliteError(sqlite3 *db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

} // namespace

QStringList ledgerTableNames()
{
    QStringList names;
    for (const Table &t : tables())
        names << QString::fromLatin1(t.name);
    return names;
}

QStringList ledgerSchemaStatements()
{
    QStringList out;
    for (const Table &t : tables()) {
        QStringList cols;
        for (const Column &c : t.columns)
            cols << QStringLiteral("%1 %2").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.decl));
        out << QStringLiteral("CREATE TABLE %1 (%2)")
                   .arg(QString::fromLatin1(t.name), cols.join(QStringLiteral(", ")));
    }
    for (const char *row : kFixedRows)
        out << QString::fromUtf8(row);
    return out;
}

LedgerFileState checkLedgerFile(const QString &path, QString *detail)
{
    const QFileInfo info(path);
    if (!info.exists())
        return LedgerFileState::Missing;
    if (!info.isFile() || !info.isReadable())
        return LedgerFileState::Unreadable;

    sqlite3 *raw = nullptr;
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    int rc = sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        if (detail)
            *detail = sqliteError(raw, rc);
        return rc == SQLITE_NOTADB ? LedgerFileState::NotLedger : LedgerFileState::Unreadable;
    }

    // Every table with every column the program uses must be there.
    for (const Table &t : tables()) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql =
            QStringLiteral("PRAGMA table_info(%1)").arg(QString::fromLatin1(t.name)).toUtf8();
        rc = sqlite3_prepare_v2(db.get(), sql.constData(), -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            if (detail)
                *detail = sqliteError(db.get(), rc);
            sqlite3_finalize(stmt);
            return (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) ? LedgerFileState::NotLedger
                                                                 : LedgerFileState::Unreadable;
        }
        QSet<QString> have;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            have.insert(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))).toLower());
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            if (detail)
                *detail = sqliteError(db.get(), rc);
            return (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) ? LedgerFileState::NotLedger
                                                                 : LedgerFileState::Unreadable;
        }
        for (const Column &c : t.columns) {
            if (!have.contains(QString::fromLatin1(c.name).toLower())) {
                if (detail)
                    *detail =
                        QStringLiteral("%1.%2").arg(QString::fromLatin1(t.name), QString::fromLatin1(c.name));
                return LedgerFileState::NotLedger;
            }
        }
    }

    // The owner's write bit decides even for a superuser, who could write anyway:
    // a ledger made read-only on purpose is not written behind the user's back.
    const QFileInfo folder(info.absolutePath());
    if (!(info.permissions() & QFileDevice::WriteOwner) || !info.isWritable() || !folder.isWritable())
        return LedgerFileState::ReadOnly;
    return LedgerFileState::Ok;
}

bool recoverLedgerJournal(const QString &path, QString *detail)
{
    const QFileInfo info(path);
    if (!QFileInfo::exists(path + QStringLiteral("-journal")) || !info.isFile())
        return true;
    if (!(info.permissions() & QFileDevice::WriteOwner) || !info.isWritable() ||
        !QFileInfo(info.absolutePath()).isWritable())
        return true;
    sqlite3 *raw = nullptr;
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    int rc = sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Db db(raw);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db.get(), pb::Transaction::kBusyTimeoutMs);
        rc = sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        if (detail)
            *detail = sqliteError(db.get(), rc);
        return false;
    }
    return true;
}

bool checkLedgerIntact(const QString &path, QString *detail)
{
    auto fail = [detail](const QString &why) {
        if (detail)
            *detail = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const qint64 size = file.size();
    const QByteArray header = file.read(100);
    file.close();
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3")))
        return fail(QStringLiteral("文件头不是数据库文件头。"));
    auto number = [&header](int at, int bytes) {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | quint8(header[at + i]);
        return v;
    };
    const quint64 pageSize = number(16, 2) == 1 ? 65536 : number(16, 2);
    // The header's page count holds only when it was written together with the
    // change counter (all files of SQLite 3.7 and later); else the size must at
    // least be whole pages.
    const quint64 pages = number(24, 4) == number(92, 4) ? number(28, 4) : 0;
    if (pageSize < 512 || (pages > 0 ? quint64(size) != pages * pageSize : quint64(size) % pageSize != 0))
        return fail(QStringLiteral("文件长度 %1 字节，而文件头记载 %2 页、每页 %3 字节：文件不完整。")
                        .arg(size)
                        .arg(pages)
                        .arg(pageSize));

    sqlite3 *raw = nullptr;
    const QByteArray native = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    int rc = sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK)
        return fail(sqliteError(raw, rc));
    sqlite3_busy_timeout(db.get(), pb::Transaction::kBusyTimeoutMs);
    sqlite3_stmt *stmt = nullptr;
    rc = sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check(3)", -1, &stmt, nullptr);
    QStringList problems;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    const QString why = sqliteError(db.get(), rc);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return fail(why);
    if (problems != QStringList{QStringLiteral("ok")})
        return fail(problems.join(u'\n'));
    return true;
}

void removeLeftoverCopies(const QString &folder)
{
    static const QRegularExpression ours(
        QStringLiteral(R"(^\.(backup|restore)-[A-Za-z0-9]{6}(-journal|-wal|-shm)?$)"));
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (ours.match(name).hasMatch())
            dir.remove(name);
}

bool createLedgerFile(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(path);
    if (info.exists())
        return fail(QStringLiteral("文件已存在"));
    QDir folder = info.absoluteDir();
    if (!folder.exists() && !folder.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder.absolutePath())));

    QTemporaryFile temp(folder.filePath(info.fileName() + QStringLiteral(".XXXXXX")));
    if (!temp.open())
        return fail(temp.errorString());
    temp.close();

    {
        sqlite3 *raw = nullptr;
        const QByteArray native = QFile::encodeName(temp.fileName());
        const int rc = sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        Db db(raw);
        if (rc != SQLITE_OK)
            return fail(sqliteError(raw, rc));
        QStringList statements = ledgerSchemaStatements();
        statements.prepend(QStringLiteral("BEGIN"));
        statements.append(QStringLiteral("COMMIT"));
        for (const QString &s : std::as_const(statements)) {
            char *msg = nullptr;
            if (sqlite3_exec(db.get(), s.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
                const QString why = QString::fromUtf8(msg ? msg : "");
                sqlite3_free(msg);
                return fail(why);
            }
        }
    }

    if (!QFile::rename(temp.fileName(), info.absoluteFilePath()))
        return fail(QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    temp.setAutoRemove(false);
    return true;
}

QString ledgerFileMessage(LedgerFileState state, const QString &path, const QString &detail)
{
    const QString file = QDir::toNativeSeparators(path);
    QString text;
    switch (state) {
    case LedgerFileState::Ok:
        return {};
    case LedgerFileState::Missing:
        text = QStringLiteral("找不到帐本数据文件 %1 ！").arg(file);
        break;
    case LedgerFileState::NotLedger:
        text = QStringLiteral("文件 %1 不是本软件的帐本数据文件，程序不能使用它。\r\n"
                              "请从备份恢复该文件，或将它移走后重新启动程序以建立新帐本。")
                   .arg(file);
        break;
    case LedgerFileState::ReadOnly:
        text = QStringLiteral("帐本数据文件 %1 (或其所在文件夹)是只读的，数据无法保存。\r\n"
                              "请修改文件权限后重新启动程序。")
                   .arg(file);
        break;
    case LedgerFileState::Unreadable:
        text = QStringLiteral("无法打开帐本数据文件 %1 ！").arg(file);
        break;
    case LedgerFileState::Damaged:
        text = QStringLiteral("帐本数据文件 %1 已损坏，部分数据可能读不出或不正确。\r\n"
                              "请尽快从备份恢复（系统管理 → 恢复备份）。")
                   .arg(file);
        break;
    }
    return text + detailLine(detail);
}

QString detailLine(const QString &detail)
{
    if (detail.trimmed().isEmpty())
        return QString();
    return QStringLiteral("\r\n\r\n详细信息：") + detail.trimmed();
}
