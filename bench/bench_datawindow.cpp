// Retrieves a sales list of 100,000 rows (24 columns, Sale LEFT JOIN Client)
// through ODBC into the DataWindow engine, then filters it with a query-dialog
// condition, sorts it and sums a column. The sqlite3 command-line tool writes
// the same SELECT as CSV in the same run, as the yardstick for the retrieve.
// Prints the figures; the last line is the RESULT line.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "platform/datawindow/DataStore.h"
#include "platform/db/Transaction.h"
#include "platform/win/Registry.h"

namespace
{

constexpr int kSales = 100000;
constexpr int kPurchases = 20000;
constexpr int kClients = 5000;
const char *kDsn = "tallyra_bench_db";

const char *kSchema = R"SQL(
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
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @CLIENTS@)
INSERT INTO Client SELECT i, '1', 1000 + i % 300, 'buyer' || i || '@example.com', 2000 + i % 400,
  '浙江省杭州市西湖区文三路' || i || '号', '0571-' || (8000000 + i), '138' || (10000000 + i), '', '', '' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @SALES@)
INSERT INTO Sale SELECT i, 'T' || (201600000000 + i), 1 + i % 5003, (i % 500) * 1.25, '' || (74 + i % 3),
  CASE WHEN i % 7 = 0 THEN '请尽快发货，谢谢' ELSE '' END, '' || (30 + i % 4),
  printf('%04d-%02d-%02d %02d:%02d:%02d', 2016 + i % 3, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60),
  printf('%04d-%02d-%02d %02d:%02d:%02d', 2016 + i % 3, 1 + i % 12, 1 + i % 28, (i + 1) % 24, i % 60, (i * 3) % 60),
  100 + i % 200, 1 + i % 10, (i % 50) * 2.5, '' || (50 + i % 5), 'SF' || (1000000 + i), '' || (60 + i % 6),
  '' || (i % 2), 'Admin', '' || (80 + i % 3), 0, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @PURCHASES@)
INSERT INTO Purchase SELECT i, printf('%04d-%02d-%02d 00:00:00', 2016 + i % 3, 1 + i % 12, 1 + i % 28),
  100 + i % 200, 10 + i % 20, (i % 40) * 1.5, (10 + i % 20) * (i % 40) * 1.5, '' || (i % 2), '' || (90 + i % 9),
  '' || (50 + i % 5), 'P' || i, 'Admin', '' || (80 + i % 3) FROM n;
COMMIT;
)SQL";

const char *kSelect =
    "SELECT sale.OrderNo, sale.ClientID, Client.Username, Client.Alipay, sale.Amount, sale.Status, "
    "sale.Comments, "
    "Client.Consignee, Client.Address, sale.ShippingMethod, Client.Tel, Client.Phone, sale.OrderTime, "
    "sale.PayTime, sale.PName, sale.Qty, sale.Price, sale.Handled, sale.DeliveryNo, sale.DeliveryCmp, "
    "sale.isPhoneOrder, sale.PreparedBy, sale.Remark, sale.ID FROM sale LEFT JOIN Client ON sale.ClientID = "
    "Client.ID";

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
    s += QString("retrieve=\"%1\" )\r\n").arg(kSelect);
    int x = 233, id = 1;
    for (const Col &c : cols) {
        s += QString(
                 "column(band=detail id=%1 alignment=\"0\" border=\"0\" color=\"33554432\" x=\"%2\" y=\"0\" "
                 "height=\"92\" width=\"400\" format=\"[general]\" name=%3 visible=\"1\" edit.limit=0 "
                 "font.face=\"微软雅黑\" font.height=\"-10\" background.mode=\"1\" )\r\n")
                 .arg(id++)
                 .arg(x)
                 .arg(c.name);
        x += 410;
    }
    s += "compute(band=summary alignment=\"1\" expression=\"sum(amount)\" x=\"3269\" y=\"4\" height=\"88\" "
         "width=\"439\" format=\"#,##0.00\" name=amount_sum visible=\"1\" )\r\n";
    return s;
}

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
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // A private HOME: the data source goes into a temporary odbc.ini.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("ODBCINI", QDir(home.path()).filePath(".odbc.ini").toLocal8Bit());
    QCoreApplication app(argc, argv);

    const QString db = QDir(home.path()).filePath("ledger.wdf");
    QElapsedTimer timer;
    timer.start();
    {
        QProcess p;
        p.start("sqlite3", {db});
        QString script = QString::fromUtf8(kSchema);
        script.replace("@CLIENTS@", QString::number(kClients))
            .replace("@SALES@", QString::number(kSales))
            .replace("@PURCHASES@", QString::number(kPurchases));
        p.write(script.toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(300000) || p.exitCode() != 0) {
            std::fprintf(stderr, "cannot build the ledger: %s\n", p.readAllStandardError().constData());
            return 1;
        }
    }
    std::printf("ledger: %d sales, %d purchases, %d clients built in %lld ms\n", kSales, kPurchases, kClients,
                timer.elapsed());

    const QString dbq = QDir::toNativeSeparators(db).replace('/', '\\');
    if (pb::RegistrySet(QString("HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\") + kDsn, "DBQ", dbq) != 1) {
        std::fprintf(stderr, "cannot register the data source\n");
        return 1;
    }
    pb::Transaction t;
    t.DBParm = QString("ConnectString='DSN=%1;UID=;PWD='").arg(kDsn);
    if (t.Connect() != 0) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(t.SQLErrText));
        return 1;
    }

    pb::DataStore ds;
    QString err;
    if (ds.Create(saleObject(), &err) != 1) {
        std::fprintf(stderr, "create: %s\n", qPrintable(err));
        return 1;
    }
    ds.SetTransObject(&t);

    std::printf("rss before the first retrieve: %ld MB\n", rssMb());
    {
        // The transaction's own share: the same rows fetched without the engine.
        timer.restart();
        auto cursor = t.Declare(QString::fromUtf8(kSelect));
        QList<pb::Value> row;
        long n = 0;
        while (cursor && cursor->Fetch(row))
            ++n;
        std::printf("fetch alone through the transaction: %ld rows in %lld ms, peak %ld MB\n", n,
                    timer.elapsed(), peakMb());
    }
    const int runs = 3;
    qint64 bestRetrieve = -1, bestCli = -1;
    long rows = 0;
    for (int k = 0; k < runs; ++k) {
        timer.restart();
        rows = ds.Retrieve();
        qint64 ms = timer.elapsed();
        if (rows != kSales) {
            std::fprintf(stderr, "retrieve answered %ld: %s\n", rows, qPrintable(ds.lastDbErrText()));
            return 1;
        }
        bestRetrieve = bestRetrieve < 0 ? ms : std::min(bestRetrieve, ms);
        std::printf("  run %d: retrieve %lld ms, rss %ld MB, peak so far %ld MB\n", k + 1, ms, rssMb(),
                    peakMb());

        QProcess cli;
        cli.setStandardOutputFile(QProcess::nullDevice());
        timer.restart();
        cli.start("sqlite3", {"-csv", db, QString::fromUtf8(kSelect)});
        cli.waitForFinished(300000);
        qint64 cms = timer.elapsed();
        bestCli = bestCli < 0 ? cms : std::min(bestCli, cms);
    }
    std::printf("retrieve: %ld rows in %lld ms; sqlite3 -csv: %lld ms\n", rows, bestRetrieve, bestCli);
    // What the sale query dialog answers: every clause it can write but the
    // time range, then the same with the time range ticked.
    const QString filter = "1=1 and qty >= 2 and qty <= 8 and sale_price >= 0 and sale_price <= 100 and "
                           "amount >= 0 and amount <= 500 and status = '75'  and preparedby = 'Admin'  and "
                           "remark = '81' ";
    const QString timeRange =
        "1=1 and string(paytime,'yyyy-mm-dd hh:mm:ss') >= '2016-03-01 00:00:01'  and "
        "string(paytime,'yyyy-mm-dd hh:mm:ss') <= '2017-12-31 23:59:59'  and qty >= 2 and "
        "qty <= 8 and status = '75' ";
    timer.restart();
    ds.SetFilter(filter);
    ds.Filter();
    qint64 filterMs = timer.elapsed();
    std::printf("filter: %ld rows pass, %ld filtered, %lld ms\n", ds.RowCount(), ds.FilteredCount(),
                filterMs);
    timer.restart();
    ds.SetFilter(timeRange);
    ds.Filter();
    qint64 rangeMs = timer.elapsed();
    std::printf("filter with the time range: %ld rows pass, %ld filtered, %lld ms\n", ds.RowCount(),
                ds.FilteredCount(), rangeMs);
    ds.SetFilter("");
    ds.Filter();

    timer.restart();
    ds.SetSort("pname A, amount D");
    ds.Sort();
    qint64 sortMs = timer.elapsed();
    std::printf("sort: %ld rows by pname A, amount D in %lld ms (first %s/%s)\n", ds.RowCount(), sortMs,
                qPrintable(ds.GetItemString(1, "pname")), qPrintable(ds.GetItemString(1, "amount")));

    timer.restart();
    QString sum = ds.Describe("evaluate('sum(amount for all)', 1)");
    qint64 sumMs = timer.elapsed();
    std::printf("sum(amount): %s in %lld ms\n", qPrintable(sum), sumMs);

    const double ratio = bestCli > 0 ? double(bestRetrieve) / double(bestCli) : 0.0;
    const long mb = peakMb();
    std::printf("peak memory: %ld MB\n", mb);
    std::printf("RESULT retrieve_ratio=%.2f filter_ms=%lld sort_ms=%lld sum_ms=%lld peak_mb=%ld "
                "filter_timerange_ms=%lld\n",
                ratio, filterMs, sortMs, sumMs, mb, rangeMs);
    t.Disconnect();
    return 0;
}
