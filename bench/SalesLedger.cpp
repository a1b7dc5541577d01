/*
 * Makes the data the benchmarks run on and takes the figures they report. SQL scripts are put
 * together as text, with row counts spliced in, and piped to the sqlite3 tool, so a ledger is made
 * without going through the database layer being measured. Every value is computed from the row
 * number, which gives the same rows on each run with the same counts. One table of code ranges
 * ties the coded values in the rows to the dictionary entries that name them. A ledger has to be
 * built and registered as a data source before a transaction can connect to it by name. The rest
 * reads process and allocator memory, keeps a run's settings in a folder of its own, and works out
 * times and medians.
 */
#include "bench/SalesLedger.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

#include "platform/db/Transaction.h"
#include "platform/win/Registry.h"

namespace bench
{

namespace
{
// The benchmarks' own tables: the columns the sales list reads.
const char *const kTables = R"SQL(
CREATE TABLE Client (ID INTEGER PRIMARY KEY, ClientClass VARCHAR(10) COLLATE NOCASE, Username INTEGER,
  Alipay VARCHAR(100) COLLATE NOCASE, Consignee INTEGER, Address VARCHAR(255) COLLATE NOCASE,
  Tel VARCHAR(20) COLLATE NOCASE, Phone VARCHAR(20) COLLATE NOCASE, ClientRemark VARCHAR(255) COLLATE NOCASE,
  QQ VARCHAR(30) COLLATE NOCASE, Email VARCHAR(50) COLLATE NOCASE);
CREATE TABLE Sale (ID INTEGER PRIMARY KEY, OrderNo VARCHAR(30) COLLATE NOCASE, ClientID INTEGER, Amount REAL,
  Status VARCHAR(10) COLLATE NOCASE, Comments VARCHAR(200) COLLATE NOCASE, ShippingMethod VARCHAR(10) COLLATE NOCASE,
  OrderTime DATETIME, PayTime DATETIME, PName INTEGER, Qty REAL, Price REAL, Handled VARCHAR(10) COLLATE NOCASE,
  DeliveryNo VARCHAR(20) COLLATE NOCASE, DeliveryCmp VARCHAR(10) COLLATE NOCASE, isPhoneOrder VARCHAR(1),
  PreparedBy VARCHAR(10) COLLATE NOCASE, Remark VARCHAR(10) COLLATE NOCASE, Paid REAL, Unpaid REAL);
CREATE TABLE Purchase (ID INTEGER PRIMARY KEY, DealTime DATETIME, PName INTEGER, Qty REAL, Price REAL, Amount REAL,
  Ispay VARCHAR(1), Supplier VARCHAR(10) COLLATE NOCASE, Handled VARCHAR(10) COLLATE NOCASE,
  Supplierno VARCHAR(30) COLLATE NOCASE, PreparedBy VARCHAR(10) COLLATE NOCASE, Remark VARCHAR(10) COLLATE NOCASE);
)SQL";

// The rows, by column name so that they fit the program's own tables too. The
// coded columns hold dictionary ids (see kCodes).
const char *const kRows = R"SQL(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @CLIENTS@)
INSERT INTO Client (ID, ClientClass, Username, Alipay, Consignee, Address, Tel, Phone, ClientRemark, QQ, Email)
SELECT i, '1', 1000 + i % 300, 'buyer' || i || '@example.com', 2000 + i % 400,
  '浙江省杭州市西湖区文三路' || i || '号', '0571-' || (8000000 + i), '138' || (10000000 + i), '', '', '' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @SALES@)
INSERT INTO Sale (ID, OrderNo, ClientID, Amount, Status, Comments, ShippingMethod, OrderTime, PayTime, PName, Qty,
  Price, Handled, DeliveryNo, DeliveryCmp, isPhoneOrder, PreparedBy, Remark, Paid, Unpaid)
SELECT i, 'T' || (201600000000 + i), 1 + i % 5003, (i % 500) * 1.25, '' || (74 + i % 3),
  CASE WHEN i % 7 = 0 THEN '请尽快发货，谢谢' ELSE '' END, '' || (30 + i % 4),
  printf('%04d-%02d-%02d %02d:%02d:%02d', 2016 + i % 3, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60),
  printf('%04d-%02d-%02d %02d:%02d:%02d', 2016 + i % 3, 1 + i % 12, 1 + i % 28, (i + 1) % 24, i % 60, (i * 3) % 60),
  100 + i % 200, 1 + i % 10, (i % 50) * 2.5, '' || (50 + i % 5), 'SF' || (1000000 + i), '' || (60 + i % 6),
  '' || (i % 2), 'Admin', '' || (80 + i % 3), 0, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @PURCHASES@)
INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier, Handled, Supplierno, PreparedBy,
  Remark)
SELECT i, printf('%04d-%02d-%02d 00:00:00', 2016 + i % 3, 1 + i % 12, 1 + i % 28),
  100 + i % 200, 10 + i % 20, (i % 40) * 1.5, (10 + i % 20) * (i % 40) * 1.5, '' || (i % 2), '' || (90 + i % 9),
  '' || (50 + i % 5), 'P' || i, 'Admin', '' || (80 + i % 3) FROM n;
)SQL";

// The dictionary classes of the coded columns above: ids first .. first+count-1.
struct Code {
    // Goes into the Class column of DictDetail and is also the key growDictionaryClass looks up.
    const char *dictClass;
    // The ids must cover what kRows writes: Status is 74 + i % 3, so 74 to 76, which is first 74
    // and count 3. Changing a modulus there means changing the count here.
    int first, count;
    // The stem of the entry names; the entry's number is put after it, as in 订单状态1.
    const char *name;
};
// The position in this array also matters: growDictionaryClass derives the ids of added entries
// from it, so reordering the classes changes those ids.
const Code kCodes[] = {
    {"status", 74, 3, "订单状态"},      {"shippingmethod", 30, 4, "发货方式"},
    {"handled", 50, 5, "经办人"},       {"deliverycmp", 60, 6, "快递公司"},
    {"remark", 80, 3, "备注"},          {"supplier", 90, 9, "供应商"},
    {"pname", 100, 200, "商品"},        {"username", 1000, 300, "会员"},
    {"consignee", 2000, 400, "收货人"},
};
// Products share twelve short names, the slices of the sales pie.
constexpr int kProductGroups = 12;

// Writes one INSERT per class, with k running from 1 to count. The id is first + k - 1 and the
// code is k itself: for status, k = 3 gives id 76, code 3 and the name 订单状态3.
QString dictionaryRows()
{
    QString sql;
    for (const Code &c : kCodes) {
        // Only products get a short name; the other classes get an empty one. In the SQL the lone
        // percent sign is the remainder operator and %1 is the placeholder for 12, so product 1
        // falls in group 2, product 12 in group 1 and product 13 in group 2 again.
        const bool product = qstrcmp(c.dictClass, "pname") == 0;
        const QString referred =
            product ? QString("'品类' || (1 + k % %1)").arg(kProductGroups) : QString("''");
        // A fixed row of the ledger keeps its place.
        sql += QString("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1)\n"
                       "INSERT OR IGNORE INTO DictDetail (ID, Class, DCode, DName, DZJM, Referred) "
                       "SELECT %2 + k - 1, '%3', k, '%4' || k, '', %5 FROM n;\n")
                   .arg(c.count)
                   .arg(c.first)
                   .arg(QLatin1String(c.dictClass), QString::fromUtf8(c.name), referred);
    }
    return sql;
}

// Runs `script` with the sqlite3 tool on the database file `path`.
bool runSqlite(const QString &path, const QString &script)
{
    QProcess p;
    p.start("sqlite3", {path});
    p.write(script.toUtf8());
    // The tool reads its script from standard input until the end, so without this it would go on
    // waiting for more and the wait below would run out.
    p.closeWriteChannel();
    // Waits up to five minutes. The wait also answers false when the tool could not be started, so
    // that case ends here as well.
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        std::fprintf(stderr, "cannot build the ledger: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

// The order of the columns here must stay that of `cols` in saleObject. The LEFT JOIN keeps sales
// without a client: ClientID is 1 + i % 5003, so with 5000 clients the ids 5001 to 5003 find none
// and their Client columns are null.
const char *const kSaleSelect =
    "SELECT sale.OrderNo, sale.ClientID, Client.Username, Client.Alipay, sale.Amount, sale.Status, "
    "sale.Comments, "
    "Client.Consignee, Client.Address, sale.ShippingMethod, Client.Tel, Client.Phone, sale.OrderTime, "
    "sale.PayTime, sale.PName, sale.Qty, sale.Price, sale.Handled, sale.DeliveryNo, sale.DeliveryCmp, "
    "sale.isPhoneOrder, sale.PreparedBy, sale.Remark, sale.ID FROM sale LEFT JOIN Client ON sale.ClientID = "
    "Client.ID";

// Assembles the object's source text from one list of columns, walked twice: first for the table
// part, which gives type and database name, then for the visible columns in the detail band.
QString saleObject()
{
    struct Col {
        const char *name, *type, *db;
    } cols[] = {
        {"orderno", "char(30)", "sale.OrderNo"},
        {"clientid", "long", "sale.ClientID"},
        {"username", "long", "Client.Username"},
        {"client_alipay", "char(100)", "Client.Alipay"},
        {"amount", "real", "sale.Amount"},
        {"status", "char(10)", "sale.Status"},
        {"comments", "char(200)", "sale.Comments"},
        {"consignee", "long", "Client.Consignee"},
        {"client_address", "char(255)", "Client.Address"},
        {"shippingmethod", "char(10)", "sale.ShippingMethod"},
        {"client_tel", "char(20)", "Client.Tel"},
        {"client_phone", "char(20)", "Client.Phone"},
        {"ordertime", "datetime", "sale.OrderTime"},
        {"paytime", "datetime", "sale.PayTime"},
        {"pname", "long", "sale.PName"},
        {"qty", "real", "sale.Qty"},
        {"sale_price", "real", "sale.Price"},
        {"handled", "char(10)", "sale.Handled"},
        {"deliveryno", "char(20)", "sale.DeliveryNo"},
        {"deliverycmp", "char(10)", "sale.DeliveryCmp"},
        {"isphoneorder", "char(1)", "sale.isPhoneOrder"},
        {"preparedby", "char(10)", "sale.PreparedBy"},
        {"remark", "char(10)", "sale.Remark"},
        {"id", "long", "sale.ID"},
    };
    QString s =
        "release 12.5;\r\ndatawindow(units=0 color=16777215 processing=1 )\r\n"
        "header(height=92 color=\"30520473\" )\r\nsummary(height=96 color=\"30520473\" )\r\n"
        "footer(height=0 color=\"536870912\" )\r\n"
        "detail(height=96 color=\"536870912~tif(mod(getrow(),2) = 1,rgb(243,244,248),rgb(255,255,255))\" )"
        "\r\ntable(";
    for (const Col &c : cols)
        s += QString("column=(type=%1 updatewhereclause=yes name=%2 dbname=\"%3\" )\r\n ")
                 .arg(c.type, c.name, c.db);
    // The statement stands between double quotes in the source, so kSaleSelect must not contain
    // one.
    s += QString("retrieve=\"%1\" )\r\n").arg(kSaleSelect);
    // The id is the column's place in the table part, counted from 1, so both loops have to walk
    // `cols` in the same order.
    int x = 233, id = 1;
    for (const Col &c : cols) {
        s += QString(
                 "column(band=detail id=%1 alignment=\"0\" border=\"0\" color=\"33554432\" x=\"%2\" y=\"0\" "
                 "height=\"92\" width=\"400\" format=\"[general]\" name=%3 visible=\"1\" edit.limit=0 "
                 "font.face=\"微软雅黑\" font.height=\"-10\" background.mode=\"1\" )\r\n")
                 .arg(id++)
                 .arg(x)
                 .arg(c.name);
        // A column is 400 wide, which leaves a gap of 10: the first stands at 233, the second at
        // 643 and the last of the 24 at 9663.
        x += 410;
    }
    s += "compute(band=summary alignment=\"1\" expression=\"sum(amount)\" x=\"3269\" y=\"4\" height=\"88\" "
         "width=\"439\" format=\"#,##0.00\" name=amount_sum visible=\"1\" )\r\n";
    return s;
}

// Finds the line that starts with `key` and turns its kB figure into whole MB, rounded down:
// "VmRSS: 123456 kB" gives 120. The key includes the colon, so a longer field name with the same
// beginning does not match. Answers -1 when the file cannot be opened or has no such line.
long statusMb(const char *key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

long rssMb()
{
    return statusMb("VmRSS:");
}

long peakMb()
{
    // This is the high-water mark of the process, which does not fall when memory is freed; a
    // later stage's reading still includes the peak of an earlier one.
    return statusMb("VmHWM:");
}

long heapInUseMb()
{
    const struct mallinfo2 m = mallinfo2();
    // Large blocks are mapped on their own, outside the allocator's arenas, and counted apart, so
    // both figures are needed for the total.
    return long((m.uordblks + m.hblkhd) / (1024 * 1024));
}

long heapKeptFreeMb()
{
    const struct mallinfo2 m = mallinfo2();
    return long(m.fordblks / (1024 * 1024));
}

// Call this before anything reads these variables, the application object included, because values
// already read are not taken back.
void usePrivateHome(const QString &dir)
{
    const QDir home(dir);
    home.mkpath(".config");
    home.mkpath("run");
    // The XDG rules want the runtime folder open to its owner only, and Qt checks this.
    QFile::setPermissions(home.filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", dir.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.filePath("run").toLocal8Bit());
    qputenv("ODBCINI", home.filePath(".odbc.ini").toLocal8Bit());
}

// The number series starts at 1 before its limit is tested, so a count of 0 still adds one row.
// Ids start at 1 as well, so filling the benchmarks' own tables a second time clashes with their
// primary keys.
bool fillLedger(const QString &path, int sales, int purchases, int clients, bool dictionary)
{
    QString rows = QString::fromUtf8(kRows);
    rows.replace("@CLIENTS@", QString::number(clients))
        .replace("@SALES@", QString::number(sales))
        .replace("@PURCHASES@", QString::number(purchases));
    // Needs a DictDetail table, which kTables does not create; buildSalesLedger therefore passes
    // false.
    if (dictionary)
        rows += dictionaryRows();
    return runSqlite(path, "BEGIN;\n" + rows + "COMMIT;\n");
}

// Starts at the class's count + 1, so `total` has to be above that count. The id is 1000000 times
// the class's place in kCodes, counted from 1, plus k: growing status from 3 to 10 adds k = 4 to
// 10 with ids 1000004 to 1000010. The classes' ids stay apart while k is below a million.
bool growDictionaryClass(const QString &path, const char *dictClass, int total)
{
    for (const Code &c : kCodes) {
        if (qstrcmp(c.dictClass, dictClass) != 0)
            continue;
        // The new entries take ids above every id the ledger gives, and go on
        // with the class's names and codes.
        const QString sql =
            QString("WITH RECURSIVE n(k) AS (SELECT %1 UNION ALL SELECT k + 1 FROM n WHERE k < %2)\n"
                    "INSERT INTO DictDetail (ID, Class, DCode, DName, DZJM, Referred) "
                    "SELECT 1000000 * %3 + k, '%4', k, '%5' || k, '', '' FROM n;\n")
                .arg(c.count + 1)
                .arg(total)
                .arg(int(&c - kCodes) + 1)
                .arg(QLatin1String(c.dictClass), QString::fromUtf8(c.name));
        return runSqlite(path, "BEGIN;\n" + sql + "COMMIT;\n");
    }
    std::fprintf(stderr, "no dictionary class %s\n", dictClass);
    return false;
}

bool buildSalesLedger(const QString &path, const QString &dsn, int sales, int purchases, int clients)
{
    // The tables must exist before the rows go in, and the source is registered only once both
    // scripts have succeeded.
    if (!runSqlite(path, QString::fromUtf8(kTables)) || !fillLedger(path, sales, purchases, clients, false))
        return false;
    // The path is registered with backslashes: /tmp/a/ledger.wdf becomes \tmp\a\ledger.wdf.
    const QString dbq = QDir::toNativeSeparators(path).replace('/', '\\');
    if (pb::RegistrySet(QString("HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\") + dsn, "DBQ", dbq) != 1) {
        std::fprintf(stderr, "cannot register the data source\n");
        return false;
    }
    return true;
}

bool connectTo(pb::Transaction &t, const QString &dsn)
{
    t.DBParm = QString("ConnectString='DSN=%1;UID=;PWD='").arg(dsn);
    // Connect answers 0 on success, unlike RegistrySet above, where 1 is success.
    if (t.Connect() != 0) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(t.SQLErrText));
        return false;
    }
    return true;
}

int fail(const char *program, const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(why));
    return 1;
}

double msSince(const QElapsedTimer &t)
{
    // Counts from nanoseconds to keep the fraction, 1500000 ns being 1.5, where elapsed() would
    // give whole milliseconds.
    return double(t.nsecsElapsed()) / 1e6;
}

// Sorts its own copy, so the caller's figures keep their order.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // The empty case is tested first, since there is no middle element to read. An odd count takes
    // the middle one, 1 2 3 giving 2; an even count the mean of the two middle ones, 1 2 3 4
    // giving 2.5.
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace bench
