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
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/statvfs.h>

#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/export/service/ProgressWatch.h"
#include "tests/export/service/ServiceFixture.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/ScratchDisk.h"
#include "tests/support/SystemWords.h"
#include "tests/support/XlsReader.h"

using namespace tallyra::test;

namespace
{

// Everything in a folder, hidden entries and folders too, as one text.
std::string entriesOf(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(QStringLiteral(" | "))
        .toStdString();
}

// The process's working folder and its temporary folder moved to empty ones
// for as long as this lives, so that whatever an export leaves there shows.
class EmptyPlaces
{
public:
    EmptyPlaces() : savedWork_(QDir::currentPath()), savedTemp_(qgetenv("TMPDIR"))
    {
        hadTemp_ = qEnvironmentVariableIsSet("TMPDIR");
        QDir::setCurrent(work_.path());
        qputenv("TMPDIR", QFile::encodeName(temp_.path()));
    }
    ~EmptyPlaces()
    {
        QDir::setCurrent(savedWork_);
        if (hadTemp_)
            qputenv("TMPDIR", savedTemp_);
        else
            qunsetenv("TMPDIR");
    }
    std::string leftInWork() const { return entriesOf(work_.path()); }
    std::string leftInTemp() const { return entriesOf(temp_.path()); }

private:
    QTemporaryDir work_, temp_;
    QString savedWork_;
    QByteArray savedTemp_;
    bool hadTemp_ = false;
};

qulonglong freeBlocks(const QString &folder)
{
    struct statvfs s;
    return ::statvfs(QFile::encodeName(folder).constData(), &s) == 0 ? s.f_bfree : 0;
}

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

// A name as long as the folder takes (255 bytes with the ".xls" the dialog
// adds; a Chinese character is three of them, 𠀀 four) is the workbook
// written, and nothing else is left: not in that folder, nor in the working
// folder or the temporary folder.
TEST_F(EntryTest, ANameAsLongAsTheFolderTakesIsTheWorkbookWritten)
{
    fill(2);
    const struct {
        const char *what;
        QString typed;
        QString written;
        int bytes;
    } cases[] = {
        {"247 bytes", QString(243, QLatin1Char('a')), QString(243, QLatin1Char('a')) + ".xls", 247},
        {"248 bytes", QString(244, QLatin1Char('b')), QString(244, QLatin1Char('b')) + ".xls", 248},
        {"255 bytes", QString(251, QLatin1Char('c')), QString(251, QLatin1Char('c')) + ".xls", 255},
        {"255 bytes typed with the extension", QString(251, QLatin1Char('d')) + ".xls",
         QString(251, QLatin1Char('d')) + ".xls", 255},
        {"255 bytes of Chinese", QString(83, QChar(0x9500)) + "ab", QString(83, QChar(0x9500)) + "ab.xls",
         255},
        {"255 bytes with 𠀀", QStringLiteral("𠀀").repeated(62) + "xyz",
         QStringLiteral("𠀀").repeated(62) + "xyz.xls", 255},
    };
    const QString savedDir = gscurdir;
    pb::setFileDialogHandler(nullptr);
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(QFile::encodeName(c.written).size(), c.bytes);
        boxes.clear();
        const QString folder = path(QString::number(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        gscurdir = folder;
        EmptyPlaces places;
        const int answer = driveFileDialog([&] { return gf_ri2roz(dw, QStringLiteral("卖出记录")); },
                                           [&](QFileDialog &d) {
                                               ASSERT_NO_FATAL_FAILURE(enterName(d, c.typed));
                                               press(d.window(), Qt::Key_Return);
                                           });
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_EQ(entriesOf(folder), c.written.toStdString());
        EXPECT_EQ(firstSheet(folder + QLatin1Char('/') + c.written).value("nrows").toInt(), 3);
        EXPECT_EQ(places.leftInWork(), "");
        EXPECT_EQ(places.leftInTemp(), "");
    }
    gscurdir = savedDir;
}

// A disk that takes no workbook (read-only, or full before the workbook is
// whole): the message names the file and the system's reason, the file the
// user had there stays as it was, and nothing else is left on the disk, not
// even space taken by a file without a name.
TEST_F(EntryTest, ADiskThatTakesNoWorkbookIsToldWithTheFileAndTheSystemsReason)
{
    const QString mount = path("disk");
    ASSERT_TRUE(QDir().mkpath(mount));
    ScratchDisk disk(mount, QStringLiteral("size=128k"));
    if (!disk.made())
        GTEST_SKIP() << "no disk can be mounted here (" << disk.why().toStdString()
                     << "): a superuser where mounts may be made can";
    const QByteArray precious("the user's own workbook, not to be lost");
    const QString existing = mount + QStringLiteral("/existing.xls");
    const struct {
        const char *what;
        bool readOnly;
        int rows;
        int error;
    } cases[] = {
        {"a read-only disk", true, 3, EROFS},
        {"a disk that fills up", false, 6000, ENOSPC},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(disk.remount(false)) << disk.why().toStdString();
        QFile::remove(existing);
        write(existing, precious);
        if (c.readOnly) {
            ASSERT_TRUE(disk.remount(true)) << disk.why().toStdString();
        }
        dw->Reset();
        fill(c.rows);
        const qulonglong before = freeBlocks(mount);
        for (const QString &file : {existing, mount + QStringLiteral("/fresh.xls")}) {
            SCOPED_TRACE(file.toStdString());
            boxes.clear();
            EmptyPlaces places;
            pb::ScopedFileDialogAnswers dialogs({{1, file}});
            EXPECT_EQ(gf_ri2roz(dw, QStringLiteral("卖出记录")), 1);
            expectOneError({file, systemWords(c.error)});
            EXPECT_EQ(places.leftInWork(), "");
            EXPECT_EQ(places.leftInTemp(), "");
        }
        EXPECT_EQ(contents(existing), precious);
        EXPECT_EQ(entriesOf(mount), "existing.xls");
        EXPECT_EQ(freeBlocks(mount), before);
    }
}

// Through a link, the file the link points to is the workbook written; the link stays.
TEST_F(EntryTest, AnExportOntoALinkWritesTheFileItPointsTo)
{
    fill(2);
    const QString real = path("real"), links = path("links");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QDir().mkpath(links));
    write(real + QStringLiteral("/old.xls"), "an older workbook");
    const QString link = links + QStringLiteral("/list.xls");
    ASSERT_TRUE(QFile::link(QStringLiteral("../real/old.xls"), link));
    pb::ScopedFileDialogAnswers dialogs({{1, link}});
    EXPECT_EQ(gf_ri2roz(dw, QStringLiteral("卖出记录")), 1);
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget().toStdString(),
              (real + QStringLiteral("/old.xls")).toStdString());
    EXPECT_EQ(firstSheet(real + QStringLiteral("/old.xls")).value("nrows").toInt(), 3);
    EXPECT_EQ(entriesOf(real), "old.xls");
    EXPECT_EQ(entriesOf(links), "list.xls");
}
