#pragma once

// The ledger both DataWindow benchmarks read: sales, clients and purchases made
// by the sqlite3 tool, registered as a data source, and a sales list object.

#include <QString>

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

// Builds the ledger file `path` and registers it as data source `dsn` in the
// user's odbc.ini; prints why and answers false on failure.
bool buildSalesLedger(const QString &path, const QString &dsn, int sales, int purchases, int clients);

// Connects `t` to data source `dsn`; prints why and answers false on failure.
bool connectTo(pb::Transaction &t, const QString &dsn);

} // namespace bench
