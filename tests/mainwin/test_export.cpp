// The main window's export command, driven as the user drives it: the toolbar
// item, the save dialog answered through the run time's seam, the progress
// window running, and the workbook read back by an independent reader.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/service/n_dwr_service.h"
#include "export/writer/n_dwr_workbook.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/export/service/ProgressWatch.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/XlsReader.h"

using namespace tallyra::test;

namespace
{

// Gives each test a ledger with two rows each of clients, purchases and sales, plus the dictionary
// entries they refer to. The rows hold dictionary ids, not names: PName 900 stands for 茶叶 and
// Username 910 for alice. The tests look for the names in the workbook, so an export that wrote
// the raw ids would fail.
class ExportTest : public MainTest
{
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        pb::Transaction &t = pb::sqlca();
        const char *const rows[] = {
            "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
            "(900, 'pname', 1, '茶叶', ''), (901, 'pname', 2, '茶杯', ''), "
            "(910, 'username', 1, 'alice', ''), (911, 'username', 2, 'bob', '')",
            "INSERT INTO Client (ID, Username) VALUES (1, 910), (2, 911)",
            "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount) VALUES "
            "(1, '2024-01-02 10:00:00', 900, 5, 2, 10), (2, '2024-01-03 10:00:00', 901, 3, 1, 3)",
            "INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Amount, PayTime) VALUES "
            "(1, 'a', 1, 900, 1, 4, '2024-02-01 10:00:00'), (2, 'b', 2, 901, 1, 2, '2024-02-02 10:00:00')",
        };
        // A fatal failure in SetUp keeps the test body from running, so a rejected insert is
        // reported here with its SQL and error text rather than later as a missing row.
        for (const char *sql : rows)
            ASSERT_EQ(t.Execute(QString::fromUtf8(sql)), 0) << sql << " " << t.SQLErrText.toStdString();
        t.Commit();
    }

    pb::DataWindow *listOf(w_main &w, int module)
    {
        switch (module) {
        case 1:
            return w.dw_sale;
        case 2:
            return w.dw_purchase;
        case 3:
            return w.dw_stock;
        case 4:
            return w.dw_analyse;
        // Module 6, the client list, arrives here; so would any number without a case above.
        default:
            return w.dw_client;
        }
    }

    // Every text of the first sheet.
    static QStringList texts(const QString &file)
    {
        QString error;
        const QJsonObject book = dumpWorkbook(file, &error);
        // A workbook that can't be read fails here with the reader's message; the code then goes
        // on and returns whatever texts it found.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        QStringList out;
        const QJsonObject sheet = book.value("sheets").toArray().first().toObject();
        for (const QJsonValue &c : sheet.value("cells").toArray())
            if (c.toObject().value("type").toString() == u"text")
                out << c.toObject().value("value").toString();
        return out;
    }

    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        // The marker keeps a file that can't be opened apart from an empty one, so comparing with
        // the expected bytes fails in both cases and the output tells which it was.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

} // namespace

TEST_F(ExportTest, EachListIsWrittenUnderTheProgressWindow)
{
    const struct {
        int module;
        const char *title;
        const char *value; // a value the list shows
    } cases[] = {{1, "卖出记录", "茶叶"},
                 {2, "进货记录", "茶杯"},
                 {3, "库存余量", "茶叶"},
                 {4, "利润分析", "茶杯"},
                 {6, "买家客户", "alice"}};
    w_main &w = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        w.uo_listbar->of_selectbutton(qint32(c.module));
        pb::DataWindow *dw = listOf(w, c.module);
        // An empty list is refused with a message box instead of being written, so rows are needed
        // before the export can be judged.
        ASSERT_GT(dw->RowCount(), 0);
        const QString file = QDir(shop->path()).filePath(QString::fromUtf8(c.title) + ".xls");
        pb::ScopedMessageBoxAnswers boxes;
        // One prepared answer: return code 1 and the path to save to. The answers and the progress
        // watch have to exist before the click, because the export runs inside that call.
        pb::ScopedFileDialogAnswers dialogs({{1, file}});
        ProgressWatch watch;
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("导出"));
        ASSERT_EQ(dialogs.count(), 1);
        // The dialog must propose the list's own title as the file name, without the extension.
        EXPECT_EQ(dialogs.shown().first().pathname, QString::fromUtf8(c.title));
        // The text after << is evaluated only when the check fails, so last() is not called on an
        // empty set of boxes.
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_EQ(watch.shown, 1);
        EXPECT_GT(watch.barPaints, 0);
        const QStringList written = texts(file);
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.value))) << written.join('|').toStdString();
        // The header's own texts are there too: the list's first header text.
        QString headerText;
        for (const QString &o : dw->Describe("DataWindow.Objects").split('\t')) {
            // Takes the first header text that is visible and has a real caption. Describe answers
            // "!" for an invalid expression and "?" for a value it can't give, so neither may be
            // searched for in the workbook.
            if (dw->Describe(o + ".type") == u"text" && dw->Describe(o + ".band") == u"header" &&
                dw->Describe(o + ".visible") == u"1") {
                headerText = dw->Describe(o + ".text");
                if (!headerText.isEmpty() && headerText != u"?" && headerText != u"!")
                    break;
            }
        }
        if (!headerText.isEmpty()) {
            EXPECT_TRUE(written.contains(headerText)) << headerText.toStdString();
        }
    }
}

TEST_F(ExportTest, CancelOrAnEmptyListLeavesTheFileAtThePathAsItWas)
{
    w_main &w = open();
    w.uo_listbar->of_selectbutton(qint32(1));
    const QString file = QDir(shop->path()).filePath("卖出记录.xls");
    // Known bytes that are no workbook at all, so even a partial write to the path shows up in the
    // comparison.
    const QByteArray precious("last month's workbook");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(precious);
    }
    {
        // The user cancels in the progress window.
        pb::ScopedMessageBoxAnswers boxes;
        pb::ScopedFileDialogAnswers dialogs({{1, file}});
        // Passing true makes the watch cancel the export from the progress window. The window must
        // still have appeared once, and cancelling must bring up no message box.
        ProgressWatch watch(true);
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("导出"));
        EXPECT_EQ(watch.shown, 1);
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(contents(file), precious);
    }
    {
        // A list filtered to nothing is refused with its reason.
        w.dw_sale->SetFilter(QStringLiteral("1=0"));
        w.dw_sale->Filter();
        ASSERT_EQ(w.dw_sale->RowCount(), 0);
        pb::ScopedMessageBoxAnswers boxes;
        // One answer per click: first the path that already holds a file, then one that doesn't
        // exist. A refused export must neither change the former nor create the latter.
        pb::ScopedFileDialogAnswers dialogs({{1, file}, {1, file + ".new.xls"}});
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("导出"));
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("导出"));
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Error"));
        EXPECT_EQ(boxes.last().text, QStringLiteral("Rows not found"));
        EXPECT_EQ(contents(file), precious);
        EXPECT_FALSE(QFile::exists(file + ".new.xls"));
    }
    // The ".*" pattern together with QDir::Hidden also finds dot-named files, so a temporary file
    // left behind by the cancelled or refused exports would fail this check.
    EXPECT_EQ(QDir(shop->path()).entryList({"*.xls", ".*"}, QDir::Files | QDir::Hidden),
              QStringList({"卖出记录.xls"}));
}

TEST_F(ExportTest, TheProgramsWiringExportsLinesOfAReport)
{
    // A report with one red line, exported with lines on after the program's
    // wiring: the line comes out as a red cell.
    pb::DataStore ds;
    QString error;
    ASSERT_EQ(
        ds.Create(QStringLiteral("release 12.5;\ndatawindow(units=0 processing=0 )\n"
                                 "detail(height=200 )\ntable(column=(type=long name=id dbname=\"id\" ) )\n"
                                 "line(band=detail x1=\"0\" y1=\"100\" x2=\"1000\" y2=\"100\" name=l_1 "
                                 "pen.style=\"0\" pen.width=\"8\" pen.color=\"255\" )\n"),
                  &error),
        1)
        << error.toStdString();
    // The line sits in the detail band, which is drawn once per row, so one row gives one line.
    ds.InsertRow(0);
    const QString file = QDir(shop->path()).filePath("lines.xls");
    n_dwr_service_parm parm;
    parm.ib_lines = true;
    parm.ib_show_progress = false;
    n_dwr_workbook book;
    n_dwr_service service;
    // The three calls go in this order, and the workbook is read only after of_close has
    // succeeded.
    ASSERT_EQ(service.of_create(&ds, &book, file, &parm, nullptr), 1);
    ASSERT_EQ(service.of_process(), 1);
    ASSERT_EQ(service.of_close(), 1);
    const QJsonObject sheet = dumpWorkbook(file).value("sheets").toArray().first().toObject();
    QStringList fills;
    for (const QJsonValue &c : sheet.value("cells").toArray())
        fills << c.toObject().value("fill").toString();
    // The pen colour 255 has only its lowest byte set, which is red in the report's colour order,
    // while the workbook gives red first: 255 becomes FF0000. The list has one entry because the
    // report places no column or text in its bands, so the line's cell is the only one on the
    // sheet.
    EXPECT_EQ(fills, QStringList({"FF0000"}));
}
