// A test program that the tests of the harness run as a process of its own,
// with the harness's entry point: a suite whose set-up fails, a global set-up
// that skips every test (when TALLYRA_FIXTURE_SKIP_ALL is set), and a
// workbook read back by the reader in whatever language it is started in.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/workbook/Workbook.h"
#include "tests/support/XlsReader.h"

namespace
{

class SkippingEverything : public ::testing::Environment
{
    void SetUp() override { GTEST_SKIP() << "the global set-up skips every test"; }
};

// Registered before the tests start, when asked for.
const bool skippingEverything = qEnvironmentVariableIsSet("TALLYRA_FIXTURE_SKIP_ALL") &&
                                ::testing::AddGlobalTestEnvironment(new SkippingEverything) != nullptr;

class SetUpFails : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ADD_FAILURE() << "the suite's set-up failed"; }
};

} // namespace

TEST_F(SetUpFails, EachTestOfTheSuite)
{
    SUCCEED() << "never reached: the suite's set-up failed";
}

TEST(Reader, ReadsAWorkbookBack)
{
    using namespace wbl;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("清单.xls"));
    qint32 err = -1;
    const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, err);
    ASSERT_NE(wb, 0u);
    const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    ws_addCellString(ws, QStringLiteral("销售清单"), 0, 960, 0, 102, 0, 0);
    ws_updateY(ws);
    ws_updateX(ws);
    ws_writeCells(ws, 0, ws_getCellCount(ws), 0, true);
    ASSERT_EQ(wb_save(wb), 1);
    wb_destroy(wb);
    QString error;
    const QJsonObject book = tallyra::test::dumpWorkbook(path, &error);
    ASSERT_FALSE(book.isEmpty()) << error.toStdString();
    const QJsonObject sheet = book.value(QStringLiteral("sheets")).toArray().at(0).toObject();
    EXPECT_EQ(tallyra::test::cellAt(sheet, 0, 0).value(QStringLiteral("value")).toString().toStdString(),
              "销售清单");
}
