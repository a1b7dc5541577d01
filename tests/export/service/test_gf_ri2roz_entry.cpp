// The export's entry: the save dialog, the options and one export run of a
// DataWindow control, with the real progress window, read back from the file.
#include "export/service/gf_ri2roz.h"

#include "app/globals.h"
#include "export/band/n_dwr_service_parm.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Window.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/export/service/ProgressWatch.h"
#include "tests/export/service/ServiceFixture.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/XlsReader.h"

using namespace tallyra::test;

namespace
{

// A list on a window as the main window holds one: a header and one row of
// three columns per record.
class EntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dw = new pb::DataWindow(&window, QStringLiteral("dw_list"));
        QString error;
        ASSERT_EQ(dw->Create(listSyntax(true), &error), 1) << error.toStdString();
    }

    // The list, with its header or with none at all.
    static QString listSyntax(bool withHeader)
    {
        const QString objects =
            QStringLiteral("header(height=%1 color=\"536870912\" )\n"
                           "detail(height=80 color=\"536870912\" )\n")
                .arg(withHeader ? 80 : 0) +
            (withHeader ? textObject("id_t", "header", 10, 4, 300, 64, "编号") +
                              textObject("name_t", "header", 320, 4, 600, 64, "名称")
                        : QString()) +
            QStringLiteral(
                "column(band=detail id=1 alignment=\"1\" x=\"10\" y=\"4\" height=\"64\" width=\"300\" "
                "name=id visible=\"1\" font.face=\"Arial\" font.height=\"-10\" font.weight=\"400\" "
                "background.mode=\"1\" background.color=\"536870912\" )\n"
                "column(band=detail id=2 alignment=\"0\" x=\"320\" y=\"4\" height=\"64\" width=\"600\" "
                "name=name visible=\"1\" font.face=\"Arial\" font.height=\"-10\" font.weight=\"400\" "
                "background.mode=\"1\" background.color=\"536870912\" )\n");
        return syntaxWith(objects);
    }

    void fill(int rows)
    {
        if (rows == 0)
            return;
        QString text;
        text.reserve(rows * 16);
        for (int i = 1; i <= rows; ++i)
            text += QStringLiteral("%1\t商品%1\t%2\n").arg(i).arg(i * 1.5);
        ASSERT_EQ(dw->ImportString(text), rows);
    }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // One message box, the export's own: titled "Error" with the stop sign,
    // its text holding each of `parts`.
    void expectOneError(const QStringList &parts)
    {
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Error"));
        EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        for (const QString &part : parts)
            EXPECT_TRUE(boxes.last().text.contains(part)) << boxes.last().text.toStdString();
    }

    QJsonObject firstSheet(const QString &file)
    {
        QString error;
        const QJsonObject book = dumpWorkbook(file, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return book.value(QStringLiteral("sheets")).toArray().first().toObject();
    }

    QTemporaryDir dir;
    pb::Window window;
    pb::DataWindow *dw = nullptr;
    pb::ScopedMessageBoxAnswers boxes;
};

} // namespace

TEST_F(EntryTest, ProposesTheTrimmedTitleInTheWorkingDirectoryAndAsksBeforeOverwriting)
{
    fill(2);
    const struct {
        std::optional<QString> title;
        const char *proposed;
    } cases[] = {{QStringLiteral("  卖出记录 "), "卖出记录"},
                 {std::nullopt, ""},
                 {QStringLiteral("库存余量"), "库存余量"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.proposed);
        pb::ScopedFileDialogAnswers dialogs({{0, QString()}});
        // Cancelling the dialog ends it quietly.
        EXPECT_EQ(gf_ri2roz(dw, c.title), 1);
        ASSERT_EQ(dialogs.count(), 1);
        const pb::FileDialogRequest &r = dialogs.shown().first();
        EXPECT_EQ(r.kind, pb::FileDialogRequest::Kind::Save);
        EXPECT_EQ(r.title, QStringLiteral("导出Excel"));
        EXPECT_EQ(r.pathname, QString::fromUtf8(c.proposed));
        EXPECT_EQ(r.extension, QStringLiteral("xls"));
        EXPECT_EQ(r.filter, QStringLiteral("Excel 文件 (*.xls),*.xls"));
        EXPECT_EQ(r.initdir, gscurdir);
        EXPECT_EQ(r.flags, 32770);
    }
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The name typed into the export's dialog is the workbook written, quotes,
// ";", "{}", an emoji with its selector and 𠀀 with it: not a 5月.xls, as
// the dialog of old read it.
TEST_F(EntryTest, TheNameTypedIsTheWorkbookWritten)
{
    fill(2);
    const QString savedDir = gscurdir;
    gscurdir = dir.path();
    pb::setFileDialogHandler(nullptr);
    const QString typed = QStringLiteral("销售☕️𠀀 \"5月\";{}");
    const int answer = driveFileDialog([&] { return gf_ri2roz(dw, QStringLiteral("卖出记录")); },
                                       [&](QFileDialog &d) {
                                           ASSERT_NO_FATAL_FAILURE(enterName(d, typed));
                                           press(d.window(), Qt::Key_Return);
                                       });
    gscurdir = savedDir;
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{typed + QStringLiteral(".xls")});
    EXPECT_EQ(firstSheet(path(typed + QStringLiteral(".xls"))).value("nrows").toInt(), 3);
}

TEST_F(EntryTest, ADialogThatFailsIsReported)
{
    fill(2);
    pb::ScopedFileDialogAnswers dialogs({{-1, QString()}});
    EXPECT_EQ(gf_ri2roz(dw, QStringLiteral("卖出记录")), -1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("获取导出路径失败，请重新导出！"));
}

TEST_F(EntryTest, WritesTheListUnderTheProgressWindowAndReplacesAnOlderFile)
{
    fill(120);
    const QString file = path("卖出记录.xls");
    write(file, "an older workbook");
    ProgressWatch watch;
    pb::ScopedFileDialogAnswers dialogs({{1, file}});
    EXPECT_EQ(gf_ri2roz(dw, QStringLiteral("卖出记录")), 1);
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    // The window was on screen and its bar was painted while the rows were written.
    EXPECT_EQ(watch.shown, 1);
    EXPECT_GT(watch.barPaints, 0);
    const QJsonObject sheet = firstSheet(file);
    EXPECT_EQ(sheet.value("nrows").toInt(), 121);
    QStringList header, last;
    for (int c = 0; c < sheet.value("ncols").toInt(); ++c) {
        const QJsonObject h = cellAt(sheet, 0, c), l = cellAt(sheet, 120, c);
        if (!h.isEmpty() && !h.value("value").toString().isEmpty())
            header << h.value("value").toString();
        if (!l.isEmpty())
            last << l.value("value").toVariant().toString();
    }
    EXPECT_EQ(header, QStringList({"编号", "名称"}));
    EXPECT_TRUE(last.contains("商品120")) << last.join('|').toStdString();
    // Nothing temporary is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"卖出记录.xls"}));
}

TEST_F(EntryTest, ACancelledOrRefusedExportLeavesAnExistingFileAsItWas)
{
    const QByteArray precious("the user's own workbook, not to be lost");
    const struct {
        const char *what;
        int rows;
        bool cancel;
        const char *message; // "" for none
    } cases[] = {
        {"cancelled in the progress window", 400, true, ""},
        {"an empty list", 0, false, "Rows not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dw->Reset();
        fill(c.rows);
        boxes.clear();
        const QString existing = path("existing.xls"), fresh = path("fresh.xls");
        write(existing, precious);
        for (const QString &file : {existing, fresh}) {
            ProgressWatch watch(c.cancel);
            std::unique_ptr<n_dwr_service_parm> parm;
            EXPECT_EQ(uf_save_dw_as_excel_parm(dw, file, parm), -1);
            // A null record was replaced by one with the defaults.
            ASSERT_NE(parm, nullptr);
            EXPECT_TRUE(parm->ib_show_progress);
            if (c.cancel) {
                EXPECT_EQ(watch.shown, 1);
            }
        }
        EXPECT_EQ(contents(existing), precious);
        EXPECT_FALSE(QFile::exists(fresh));
        if (QString::fromUtf8(c.message).isEmpty()) {
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        } else {
            ASSERT_EQ(boxes.count(), 2);
            EXPECT_EQ(boxes.last().title, QStringLiteral("Error"));
            EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.message));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"existing.xls"}));
    }
}

TEST_F(EntryTest, AWorkbookThatCannotBeCreatedIsReported)
{
    fill(3);
    const QString file = path("no such folder/list.xls");
    std::unique_ptr<n_dwr_service_parm> parm = std::make_unique<n_dwr_service_parm>();
    EXPECT_EQ(uf_save_dw_as_excel_parm(dw, file, parm), -1);
    expectOneError({file});
}

TEST_F(EntryTest, MoreRowsThanASheetHoldsAreReportedAndWriteNothing)
{
    // The header row and 65,536 rows: one more than a sheet holds.
    fill(65536);
    const QString file = path("big.xls");
    const QByteArray precious("kept");
    write(file, precious);
    std::unique_ptr<n_dwr_service_parm> parm = std::make_unique<n_dwr_service_parm>();
    parm->ib_show_progress = false;
    EXPECT_EQ(uf_save_dw_as_excel_parm(dw, file, parm), -1);
    expectOneError({"65536"});
    EXPECT_EQ(contents(file), precious);
}

// Without a header row, a sheet holds a list of exactly as many rows as it has:
// the check made before the rows are laid out lets it pass.
TEST_F(EntryTest, AHeaderlessListOfAsManyRowsAsASheetHoldsIsWritten)
{
    QString error;
    ASSERT_EQ(dw->Create(listSyntax(false), &error), 1) << error.toStdString();
    fill(65536);
    const QString file = path("full.xls");
    write(file, "kept");
    std::unique_ptr<n_dwr_service_parm> parm = std::make_unique<n_dwr_service_parm>();
    parm->ib_show_progress = false;
    EXPECT_EQ(uf_save_dw_as_excel_parm(dw, file, parm), 1);
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    // A compound file, the workbook's container, in place of the earlier file.
    EXPECT_TRUE(contents(file).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
}

TEST_F(EntryTest, AListLongerThanASheetIsRefusedBeforeItsRowsAreWritten)
{
    fill(70000);
    const QString file = path("big.xls");
    const QByteArray precious("kept");
    write(file, precious);
    ProgressWatch watch;
    std::unique_ptr<n_dwr_service_parm> parm = std::make_unique<n_dwr_service_parm>();
    EXPECT_EQ(uf_save_dw_as_excel_parm(dw, file, parm), -1);
    expectOneError({QStringLiteral("The sheet \"Sheet1\" needs more than 65536 rows")});
    EXPECT_EQ(contents(file), precious);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"big.xls"}));
    // The bar never went past the analysis (5 of 100): no row was laid out.
    EXPECT_EQ(watch.shown, 1);
    EXPECT_LE(watch.lastPaintedValue, 5);
}

TEST_F(EntryTest, ASaveThatFailsIsReportedWithItsReason)
{
    fill(3);
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const QString file = path("sub/list.xls");
    // The folder goes away while the progress window is open, before the save.
    QTimer::singleShot(0, [this] { QDir(path("sub")).removeRecursively(); });
    std::unique_ptr<n_dwr_service_parm> parm = std::make_unique<n_dwr_service_parm>();
    EXPECT_EQ(uf_save_dw_as_excel_parm(dw, file, parm), -1);
    expectOneError({file, "Cannot write"});
    EXPECT_FALSE(QFile::exists(file));
}
