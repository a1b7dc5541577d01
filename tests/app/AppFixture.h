#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TempHome.h"

namespace tallyra::test
{

// A temporary shop folder made the current directory for its lifetime.
class ShopFolder
{
public:
    ShopFolder();
    ~ShopFolder();
    ShopFolder(const ShopFolder &) = delete;
    ShopFolder &operator=(const ShopFolder &) = delete;

    QString path() const { return dir_.path(); }
    QString ledgerPath() const { return dir_.path() + QStringLiteral("/dat/tallyra.wdf"); }
    // Makes another folder (inside this one) the current directory.
    QString enter(const QString &sub);

private:
    QTemporaryDir dir_;
    QString previous_;
};

// A private HOME and shop folder with the data source registered, a fresh
// ledger and sqlca connected to it (autocommit off).
class LedgerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TempHome> home;
    std::unique_ptr<ShopFolder> shop;
};

// Forgets the folder a start of the program found (gscurdir and the start
// directory), which outlives the test that started it: the ledger and the
// program's files are looked for in the current folder again, not in one an
// earlier test started in (and removed since).
void forgetTheStartFolder();

// Connects sqlca through the data source as the login does, with the ledger
// road in place once connected (the caller takes the ledger's identity,
// gf_ledger_remember); the SQLCode.
long connectSqlca();
// Disconnects and takes the road off, as the program's close does.
void disconnectSqlca();

// Rows of a query run straight on the ledger file, each row's columns joined by "|".
QStringList queryLedger(const QString &path, const QString &sql);
// The ids of a ledger file's sales in order, joined by ",".
QString saleIdsOf(const QString &path);
// The MD5 of a file's bytes, hex: whether anything changed it.
QByteArray md5Of(const QString &path);

} // namespace tallyra::test
