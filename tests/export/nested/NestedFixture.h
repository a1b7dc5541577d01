#pragma once

#include "platform/datawindow/DataStore.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tallyra::test
{

// A small ledger of clients and their sales in SQLite, reached through a
// registered data source, and a client list whose report control `dw_sales`
// shows each client's sales (object d_client_sales, one retrieval argument:
// the client's id). Clients in order: 1 张三 with sales A1 and A2, 2 李四
// without sales, 3 王五 with sale B1.
class ClientSalesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The client list, retrieved: one row per client with the nested sales.
    void retrieveClients();
    // The source of a DataWindow object by name: the sales report, else the
    // program's own object of that name when the test links them, else "".
    static QString objectSource(const QString &name);
    // The order numbers of a store's rows, joined by ",".
    static QString orders(pb::DwEngine &rows);

    QTemporaryDir dir;
    pb::Transaction t;
    pb::DataStore clients;
};

} // namespace tallyra::test
