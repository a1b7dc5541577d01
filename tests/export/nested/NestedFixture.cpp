/*
 * Backs the nested-report tests with real data: SetUp installs an object loader, registers an ODBC
 * data source for a file in the temporary folder, connects and fills two tables. retrieveClients
 * then creates the client list and retrieves it through that connection, and the loader supplies
 * the nested sales syntax by name. SetUp must have succeeded before retrieveClients is called, and
 * TearDown undoes the connection and the loader.
 */
#include "tests/export/nested/NestedFixture.h"

#include "platform/win/Registry.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace tallyra::test
{

namespace
{

const QString kDsn = QStringLiteral("tallyra_nested_test");

// The report control passes the row's id column as its only nest argument, which d_client_sales
// receives as al_client.
const char *kClientsSyntax = R"SRD(release 12.5;
datawindow(units=0 processing=0 )
header(height=80 )
detail(height=300 )
table(column=(type=long key=yes name=id dbname="Client.ID" )
 column=(type=char(20) name=name dbname="Client.Name" )
 retrieve="SELECT ID, Name FROM Client ORDER BY ID" )
column(band=detail id=2 x="0" y="0" height="80" width="400" name=name )
report(band=detail dataobject="d_client_sales" x="0" y="80" height="200" width="900" nest_arguments=(("id")) name=dw_sales visible="1" )
)SRD";

// Sales sort by their own ID, so client 1, who has sales 1 and 3, lists A1 before A2.
const char *kSalesSyntax = R"SRD(release 12.5;
datawindow(units=0 processing=0 )
header(height=72 )
detail(height=80 )
table(column=(type=char(30) name=orderno dbname="Sale.OrderNo" )
 column=(type=real name=amount dbname="Sale.Amount" )
 retrieve="SELECT OrderNo, Amount FROM Sale WHERE ClientID = :al_client ORDER BY ID" arguments=(("al_client", number)) )
group(level=1 header.height=0 trailer.height=60 by=("orderno" ) )
column(band=detail id=1 x="0" y="0" height="80" width="400" name=orderno )
column(band=detail id=2 x="400" y="0" height="80" width="300" name=amount )
)SRD";

} // namespace

void ClientSalesTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    pb::DwEngine::setObjectLoader([](const QString &name, QString *) { return objectSource(name); });
    // On platforms other than Windows toNativeSeparators leaves slashes alone, so the replace is
    // what puts backslashes into the registry value.
    const QString dbq = QDir::toNativeSeparators(dir.filePath("ledger.wdf")).replace('/', '\\');
    // The data source must be registered before Connect, which finds it by the same DSN name.
    ASSERT_EQ(pb::RegistrySet("HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\" + kDsn, "DBQ", dbq), 1);
    t.DBParm = QStringLiteral("ConnectString='DSN=%1;UID=;PWD='").arg(kDsn);
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();
    for (const char *s : {"CREATE TABLE Client (ID INTEGER PRIMARY KEY, Name VARCHAR(20))",
                          "CREATE TABLE Sale (ID INTEGER PRIMARY KEY, ClientID INTEGER, OrderNo VARCHAR(30), "
                          "Amount REAL)",
                          "INSERT INTO Client VALUES (1, '张三'), (2, '李四'), (3, '王五')",
                          "INSERT INTO Sale VALUES (1, 1, 'A1', 10), (2, 3, 'B1', 30), (3, 1, 'A2', 20)"})
        ASSERT_EQ(t.Execute(QString::fromUtf8(s)), 0) << t.SQLErrText.toStdString();
    ASSERT_EQ(t.Commit(), 0);
}

QString ClientSalesTest::objectSource(const QString &name)
{
    if (name.compare("d_client_sales", Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(kSalesSyntax);
    QFile program(QStringLiteral(":/dw/%1.srd").arg(name));
    return program.open(QIODevice::ReadOnly) ? QString::fromUtf8(program.readAll()) : QString();
}

void ClientSalesTest::TearDown()
{
    // GoogleTest runs TearDown even when an ASSERT ended SetUp early, so there may be no
    // connection to close.
    if (t.isConnected())
        t.Disconnect();
    pb::DwEngine::setObjectLoader(nullptr);
}

void ClientSalesTest::retrieveClients()
{
    QString err;
    ASSERT_EQ(clients.Create(QString::fromUtf8(kClientsSyntax), &err), 1) << err.toStdString();
    clients.SetTransObject(&t);
    ASSERT_EQ(clients.Retrieve(), 3);
}

// Rows count from 1; a store without rows gives an empty string.
QString ClientSalesTest::orders(pb::DwEngine &rows)
{
    QStringList list;
    for (long r = 1; r <= rows.RowCount(); ++r)
        list << rows.GetItemString(r, "orderno");
    return list.join(',');
}

} // namespace tallyra::test
