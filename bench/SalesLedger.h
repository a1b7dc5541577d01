#pragma once

// The ledger the benchmarks read: sales, clients and purchases made by the
// sqlite3 tool, registered as a data source, and a sales list object.

#include <QString>

#include <vector>

class QElapsedTimer;

namespace pb
{
class Transaction;
}

namespace bench
{

// The sales list's SELECT (24 columns, Sale LEFT JOIN Client).
extern const char *const kSaleSelect;

// A DataWindow object of the sales list over kSaleSelect.
QString saleObject();

// Resident and peak memory of this process, in MB (-1 when unknown).
long rssMb();
long peakMb();
// The allocator's memory now, in MB: what the process holds in blocks it
// allocated, and what was freed but is kept by the allocator (resident once
// touched). How much is kept depends on the order and sizes of every
// allocation before, down to the length of the folder a benchmark runs in:
// a peak that moves by a few MB while the memory held stays the same is that.
long heapInUseMb();
long heapKeptFreeMb();

// Points HOME, the XDG configuration and runtime folders and the user's
// odbc.ini into `dir`, so a benchmark never touches the real user's settings.
void usePrivateHome(const QString &dir);

// Builds the ledger file `path` with the benchmarks' own three tables, fills it
// (see fillLedger) and registers it as data source `dsn` in the user's
// odbc.ini; prints why and answers false on failure.
bool buildSalesLedger(const QString &path, const QString &dsn, int sales, int purchases, int clients);

// Adds generated clients, sales and purchases to the ledger file `path`, whose
// tables exist (the program's own or the benchmarks' three). With `dictionary`
// it also adds the dictionary entry (table DictDetail) of every code those rows
// use, products with a short name (Referred) shared by several of them.
// Prints why and answers false on failure.
bool fillLedger(const QString &path, int sales, int purchases, int clients, bool dictionary);

// Grows the dictionary class `dictClass` of the ledger file `path`, filled by
// fillLedger, to `total` entries named as fillLedger names them; prints why
// and answers false on failure.
bool growDictionaryClass(const QString &path, const char *dictClass, int total);

// Connects `t` to data source `dsn`; prints why and answers false on failure.
bool connectTo(pb::Transaction &t, const QString &dsn);

// Prints "<program>: <why>" to the error stream and answers 1, the exit code.
int fail(const char *program, const QString &why);
// Milliseconds since `t` started, with the fraction.
double msSince(const QElapsedTimer &t);
// The median of the figures (0 for none).
double median(std::vector<double> v);

} // namespace bench
