// Limits of the file format and failed writes: reported, never a corrupt or partial file.

#include "platform/workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/runtime/StagedFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchDisk.h"
#include "tests/support/SystemWords.h"

using namespace wbl;

namespace
{

// Builds workbooks through the handle calls and checks what is left on disk when a limit is passed
// or a write fails. The usual path is create, add a sheet, add cells, ws_updateY, ws_updateX,
// ws_writeCells, wb_save, and then wb_destroy. Creating only checks the name, format and folder;
// the target changes at wb_save, so a failure before or during it must leave an earlier file as it
// was. A refusal for too many rows, columns or formats stays with the workbook: wb_lastError tells
// it and the later save answers -1. Hidden files are listed too, so that leftovers of a save are
// noticed.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray contentOf(const QString &path)
{
    // A file that cannot be opened reads as empty, the same as an empty one, so the tests compare
    // with content that is not empty.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    // ASSERT needs a function returning void, and it leaves only this helper: the calling test
    // goes on after a failed open.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

struct LimitCase {
    const char *name;
    int rows; // cells stacked down
    int cols; // cells side by side
    bool fits;
    const char *words; // in the error text
};

void PrintTo(const LimitCase &c, std::ostream *os)
{
    *os << c.name;
}

class SheetLimits : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P(SheetLimits, ReportedAndNothingWritten)
{
    // The folder starts with an earlier file, so each case shows both sides: a sheet that fits
    // replaces it, and one past a limit leaves its bytes alone.
    const LimitCase &t = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xls"));
    writeFile(path, "an earlier export");
    qint32 err = -1;
    const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, err);
    ASSERT_NE(wb, 0u);
    const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    // One strip: rows of 10 points, columns of 10 characters.
    for (int r = 0; r < t.rows; ++r)
        ws_addCellDouble(ws, r, 0, 320, r * 51, r * 51 + 51, 0, 0);
    // Column 0 already has its cell from the loop above, so this one starts at 1. With 1 row and
    // 257 columns the sheet gets 257 cells side by side, one more than fits.
    for (int c = 1; c < t.cols; ++c)
        ws_addCellDouble(ws, c, c * 320, c * 320 + 320, 0, 51, 0, 0);
    ws_updateY(ws);
    ws_updateX(ws);
    // A sheet past the limit gets -1 for the whole call, not the number of cells that would still
    // have fitted.
    const qint32 written = ws_writeCells(ws, 0, ws_getCellCount(ws), 0, true);
    if (t.fits) {
        EXPECT_EQ(written, ws_getCellCount(ws));
        EXPECT_EQ(wb_save(wb), 1) << wb_lastError(wb).toStdString();
        EXPECT_NE(contentOf(path), QByteArray("an earlier export"));
    } else {
        EXPECT_EQ(written, -1);
        EXPECT_TRUE(wb_lastError(wb).contains(QLatin1String(t.words))) << wb_lastError(wb).toStdString();
        // The caller may have ignored the -1 from writing, so the save has to refuse as well.
        EXPECT_EQ(wb_save(wb), -1);
        EXPECT_EQ(contentOf(path), QByteArray("an earlier export")) << "the earlier file stays";
    }
    // Holds for both outcomes: neither a finished nor a refused save leaves a second file beside
    // the target.
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("big.xls")});
    wb_destroy(wb);
}

INSTANTIATE_TEST_SUITE_P(Workbook, SheetLimits,
                         ::testing::Values(LimitCase{"rows_at_limit", 65536, 1, true, ""},
                                           LimitCase{"rows_past_limit", 65537, 1, false, "65536 rows"},
                                           LimitCase{"columns_at_limit", 1, 256, true, ""},
                                           LimitCase{"columns_past_limit", 1, 257, false, "256 columns"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Asked before rows are laid out: rows up to the sheet's last fit, one more
// does not, and the refusal fails the save as a row past the last would.
TEST(RowLimit, RoomForRowsCountsUpToTheLastRow)
{
    // Both pairs meet at the same edge: 0 + 65536 and 65535 + 1 fill the sheet exactly, while one
    // more row in either makes 65537 and is refused.
    const struct {
        int laidOut;
        qint64 more;
        bool room;
    } cases[] = {{0, 65536, true}, {0, 65537, false}, {65535, 1, true}, {65535, 2, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.laidOut) + " + " + std::to_string(c.more));
        QTemporaryDir dir;
        qint32 err = -1;
        const Handle wb =
            g_createWorkbook(QStringLiteral("97"), dir.filePath(QStringLiteral("a.xls")), true, err);
        const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
        // Each call lays out one strip. Its edges are counted from its own top, r - from, because
        // the row pass has closed the strip before; the rows still land below those laid out
        // earlier.
        const auto addRows = [ws](int from, qint64 n) {
            for (qint64 r = from; r < from + n; ++r)
                ws_addCellDouble(ws, double(r), 0, 320, qint32((r - from) * 51), qint32((r - from) * 51 + 51),
                                 0, 0);
            ws_updateY(ws);
        };
        addRows(0, c.laidOut);
        // The question has an effect when the answer is no: it records the error, and the save
        // below fails although no row too many was ever added.
        EXPECT_EQ(ws_hasRoomForRows(ws, c.more), c.room ? 1 : 0);
        if (c.room) {
            addRows(c.laidOut, c.more);
            ws_updateX(ws);
            // One cell per row, so the number of cells written equals the number of rows.
            EXPECT_EQ(ws_writeCells(ws, 0, ws_getCellCount(ws), 0, true), c.laidOut + c.more);
            EXPECT_EQ(wb_save(wb), 1) << wb_lastError(wb).toStdString();
        } else {
            EXPECT_TRUE(wb_lastError(wb).contains(QLatin1String("65536 rows")))
                << wb_lastError(wb).toStdString();
            EXPECT_EQ(wb_save(wb), -1);
        }
        wb_destroy(wb);
    }
}

TEST(FormatLimit, TooManyDistinctFormatsFailTheSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xls"));
    qint32 err = -1;
    const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, err);
    const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    const Handle f = wb_createFormat(wb);
    qint32 last = 0;
    int accepted = 0;
    // One format object is changed and registered again and again. Each new colour must count as a
    // format of its own, so the 4100 rounds are enough to run past the limit.
    for (int i = 0; i < 4100; ++i) {
        fmt_setFgColor(f, quint32(i)); // every registration a different colour
        last = wb_addFormat(wb, f);
        if (last != 15)
            ++accepted;
    }
    fmt_destroyFormat(f);
    // 16 of the 4000 places are not available to the caller, which leaves 3984; the remaining 116
    // rounds get index 15 back.
    EXPECT_EQ(accepted, 4000 - 16);
    EXPECT_EQ(last, 15) << "past the limit the default format stands in";
    EXPECT_TRUE(wb_lastError(wb).contains(QLatin1String("cell formats")));
    // The index handed out past the limit can still be used for a cell, so a caller that checks
    // nothing gets through to the save, and it is the save that fails.
    ws_addCellDouble(ws, 1, 0, 320, 0, 51, last, 0);
    ws_updateY(ws);
    ws_updateX(ws);
    ws_writeCells(ws, 0, 1, 0, true);
    EXPECT_EQ(wb_save(wb), -1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
    wb_destroy(wb);
}

TEST(CreateWorkbook, ChecksAreReportedByCode)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.xls"));
    writeFile(existing, "x");
    // The existing file appears with both overwrite values, since only the flag separates success
    // from CreateFileExists. An empty name and the path of a folder share one code, CreateBadName.
    struct Case {
        QString format, file;
        bool overwrite;
        qint32 code;
    } cases[] = {
        {QStringLiteral("97"), dir.filePath(QStringLiteral("new.xls")), false, CreateOk},
        {QStringLiteral("97"), existing, true, CreateOk},
        {QStringLiteral("97"), existing, false, CreateFileExists},
        {QStringLiteral("2007"), dir.filePath(QStringLiteral("new.xls")), true, CreateBadFormat},
        {QStringLiteral("97"), dir.filePath(QStringLiteral("no/such/new.xls")), true, CreateNoFolder},
        {QStringLiteral("97"), QString(), true, CreateBadName},
        {QStringLiteral("97"), dir.path(), true, CreateBadName},
    };
    for (const Case &c : cases) {
        // Starts at a value outside the expected codes, so a call that does not set it is caught,
        // also where success is expected.
        qint32 err = -7;
        const Handle wb = g_createWorkbook(c.format, c.file, c.overwrite, err);
        EXPECT_EQ(err, c.code) << c.file.toStdString();
        EXPECT_EQ(wb != 0, c.code == CreateOk) << c.file.toStdString();
        // Runs for the refused cases too, where the handle is 0 and there is nothing to release.
        wb_destroy(wb);
    }
    // Two of the cases were accepted, one of them for this very file with overwriting allowed, and
    // still its content is unchanged.
    EXPECT_EQ(contentOf(existing), QByteArray("x")) << "creating writes nothing yet";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.xls"))));
}

TEST(FailedWrite, ReadOnlyFolderIsRefused)
{
    // Folder permissions do not stop the superuser, who runs the tests in CI; a folder
    // of a file system that takes no new files, and a plain file standing where the
    // folder was, stop everyone.
    const QString noNewFiles = QStringLiteral("/proc");
    ASSERT_TRUE(QFileInfo(noNewFiles).isDir());
    qint32 err = 0;
    EXPECT_EQ(g_createWorkbook(QStringLiteral("97"), noNewFiles + QStringLiteral("/a.xls"), true, err), 0u);
    EXPECT_EQ(err, CreateNotWritable);
    // A folder that stops taking files between creating and saving.
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(sub));
    const Handle wb = g_createWorkbook(QStringLiteral("97"), sub + QStringLiteral("/a.xls"), true, err);
    ASSERT_NE(wb, 0u);
    wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    // The workbook was accepted while the folder was there. Replacing the folder with a plain file
    // of the same name makes the save fail for the superuser as well.
    ASSERT_TRUE(QDir(sub).removeRecursively());
    writeFile(sub, "x");
    EXPECT_EQ(wb_save(wb), -1);
    EXPECT_FALSE(wb_lastError(wb).isEmpty());
    // The only file left is the one put in the folder's place, and the next check shows that the
    // save did not write into it.
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("out")});
    EXPECT_EQ(contentOf(sub), QByteArray("x"));
    wb_destroy(wb);
}

TEST(FailedWrite, FolderGoneBeforeSave)
{
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(sub));
    qint32 err = 0;
    const Handle wb = g_createWorkbook(QStringLiteral("97"), sub + QStringLiteral("/a.xls"), true, err);
    ASSERT_NE(wb, 0u);
    wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    ASSERT_TRUE(QDir(sub).removeRecursively());
    EXPECT_EQ(wb_save(wb), -1);
    EXPECT_FALSE(wb_lastError(wb).isEmpty());
    // The save must not make the missing folder again to get its file written.
    EXPECT_FALSE(QFile::exists(sub));
    wb_destroy(wb);
}

TEST(FailedWrite, TargetThatCannotBeReplacedLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xls"));
    qint32 err = 0;
    const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, err);
    ASSERT_NE(wb, 0u);
    wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    // Something else takes the name meanwhile: a folder with content.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    // A folder with content cannot be replaced by a file, so the failure comes when the finished
    // file should take its name. That is the point at which a temporary file could be left over.
    EXPECT_EQ(wb_save(wb), -1);
    // The listing holds files only, so the folder now named a.xls does not appear in it.
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
    EXPECT_TRUE(QDir(path + QStringLiteral("/inside")).exists());
    wb_destroy(wb);
}

// A workbook of `rows` rows of text saved at `path`: wb_save's answer, and
// in `reason` why it failed.
int saveRows(const QString &path, int rows, QString *reason = nullptr)
{
    qint32 err = 0;
    const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, err);
    const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    for (int r = 0; r < rows; ++r)
        ws_addCellString(ws, QStringLiteral("text %1").arg(r), 0, 320, r * 51, r * 51 + 51, 0, 0);
    ws_updateY(ws);
    ws_updateX(ws);
    ws_writeCells(ws, 0, ws_getCellCount(ws), 0, true);
    const int answer = wb_save(wb);
    // The error text is asked for before the workbook is released, because it is reached through
    // the workbook's handle.
    if (reason)
        *reason = wb_lastError(wb);
    wb_destroy(wb);
    return answer;
}

// A save ended half-way (the program killed, the machine down) leaves no file
// of its own beside the target, and the file it was to replace as it was;
// one that the system refuses to write further leaves nothing either, and is
// told with the system's reason. Where the file system makes no nameless
// file, one ended half-way leaves its file under a short name, which the
// next save in that folder removes.
TEST(FailedWrite, ASaveStoppedHalfWayLeavesNothingBehind)
{
    // The two ways to stop: with endAtLimit the child is ended at the size limit and cannot tidy
    // up, without it the write fails and the save can answer and clean up after itself.
    const struct {
        const char *what;
        bool existing;
        bool endAtLimit;
    } cases[] = {{"a new file, ended", false, true},
                 {"over an existing file, ended", true, true},
                 {"over an existing file, refused", true, false}};
    for (const bool nameless : {true, false}) {
        // The switch is shared by the whole process, so the destructor sets it back to true even
        // if a failed assertion leaves the test early; later tests then run with the usual
        // setting.
        struct NamelessAllowed {
            explicit NamelessAllowed(bool allowed) { pb::StagedFile::setNamelessForTesting(allowed); }
            ~NamelessAllowed() { pb::StagedFile::setNamelessForTesting(true); }
        } allowed(nameless);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (nameless ? "" : ", no nameless files"));
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("a.xls"));
            if (c.existing)
                writeFile(path, "the user's own");
            // The work runs in a child so that the limit does not bind the test program itself.
            // Checks made there would not reach this process, so the lambda folds them into one
            // number: 1 if the save answered -1 with the expected reason, otherwise 0. 20000 rows
            // of text are far more than 64 KiB.
            const int answer = tallyra::test::inChildWithFileLimit(64 * 1024, c.endAtLimit, [&] {
                QString reason;
                return saveRows(path, 20000, &reason) == -1 &&
                               reason == QStringLiteral("Cannot write \"%1\": %2")
                                             .arg(path, tallyra::test::systemWords(EFBIG))
                           ? 1
                           : 0;
            });
            EXPECT_EQ(answer, c.endAtLimit ? tallyra::test::kEndedAtTheLimit : 1);
            const QStringList left = filesIn(dir.path()).filter(QStringLiteral(".tallyra-"));
            // One file may stay in a single combination: the child was ended, and no nameless file
            // could be used. A refused write has removed its own file, and a nameless one vanishes
            // with its process.
            EXPECT_EQ(left.size(), c.endAtLimit && !nameless ? 1 : 0) << left.join(u' ').toStdString();
            // Counts everything else in the folder, so a leftover under some other name fails here
            // even though the filter above would miss it.
            EXPECT_EQ(filesIn(dir.path()).size(), left.size() + (c.existing ? 1 : 0));
            if (c.existing) {
                EXPECT_EQ(contentOf(path), QByteArray("the user's own"));
            }
            // The next save there leaves only its own file.
            EXPECT_EQ(saveRows(dir.filePath(QStringLiteral("b.xls")), 2), 1);
            QStringList after = QStringList{QStringLiteral("b.xls")};
            // The listing is sorted by name, so a.xls has to come before b.xls for the comparison
            // to hold.
            if (c.existing)
                after.prepend(QStringLiteral("a.xls"));
            EXPECT_EQ(filesIn(dir.path()), after);
        }
    }
}

// A disk that fills between the workbook's creation and its save: the save
// is refused with the system's reason, and nothing is left on the disk.
TEST(FailedWrite, ADiskFilledBeforeTheSaveIsToldWithTheSystemsReason)
{
    QTemporaryDir dir;
    const QString stick = dir.filePath(QStringLiteral("stick"));
    ASSERT_TRUE(QDir().mkpath(stick));
    // Declared after the temporary folder and so destroyed before it: the disk is gone by the time
    // the folder around it is removed.
    tallyra::test::ScratchDisk disk(stick, QStringLiteral("size=256k"));
    if (!disk.made())
        GTEST_SKIP() << "no disk can be mounted here (" << disk.why().toStdString()
                     << "): a superuser where mounts may be made can";
    const QString path = stick + QStringLiteral("/a.xls");
    qint32 err = 0;
    // The workbook is made while there is still room, so the lack of space is met only by the
    // save.
    const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, err);
    ASSERT_NE(wb, 0u);
    const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    for (int r = 0; r < 20; ++r)
        ws_addCellString(ws, QStringLiteral("text %1").arg(r), 0, 320, r * 51, r * 51 + 51, 0, 0);
    ws_updateY(ws);
    ws_updateX(ws);
    ws_writeCells(ws, 0, ws_getCellCount(ws), 0, true);
    {
        // The inner block closes the filler before the save. Each 4096 byte block is flushed,
        // because a write that only reaches QFile's buffer succeeds even on a full disk; the first
        // block that does not get through ends the loop.
        QFile filler(stick + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    EXPECT_EQ(wb_save(wb), -1);
    // Both parts go into one arg call, which fills the two places at once, so a percent sign in
    // the path is not taken for a place.
    EXPECT_EQ(wb_lastError(wb),
              QStringLiteral("Cannot write \"%1\": %2").arg(path, tallyra::test::systemWords(ENOSPC)));
    EXPECT_EQ(filesIn(stick), QStringList{QStringLiteral("filler")});
    wb_destroy(wb);
}

TEST(FailedWrite, WorkbookWithoutSheetIsNotWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xls"));
    qint32 err = 0;
    const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, err);
    // The workbook was created without trouble; having no sheet is reported only when saving, and
    // no file appears.
    EXPECT_EQ(wb_save(wb), -1);
    EXPECT_FALSE(QFile::exists(path));
    wb_destroy(wb);
    EXPECT_EQ(wb_save(wb), -1) << "a released workbook";
}

TEST(Handles, ReleasedAndWrongHandlesAreIgnored)
{
    QTemporaryDir dir;
    qint32 err = 0;
    const Handle wb =
        g_createWorkbook(QStringLiteral("97"), dir.filePath(QStringLiteral("a.xls")), true, err);
    const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    const Handle f = wb_createFormat(wb);
    // Answers the number of cells added: 1 for a live sheet, and 0 below for handles of another
    // kind. They share one integer type, so the compiler cannot tell them apart and the calls have
    // to.
    EXPECT_EQ(ws_addCellDouble(ws, 1, 0, 1, 0, 1, 0, 0), 1);
    EXPECT_EQ(ws_addCellDouble(wb, 1, 0, 1, 0, 1, 0, 0), 0) << "a workbook handle is no sheet";
    EXPECT_EQ(ws_addCellDouble(f, 1, 0, 1, 0, 1, 0, 0), 0) << "nor is a format handle";
    EXPECT_EQ(wb_addWorksheet(ws, QStringLiteral("x")), 0u);
    // Releasing the workbook takes its sheets along, and their handles answer like freed ones from
    // here on. Formats are released on their own.
    wb_destroy(wb);
    EXPECT_EQ(ws_getCellCount(ws), 0) << "the sheet went with its workbook";
    EXPECT_EQ(ws_addCellDouble(ws, 1, 0, 1, 0, 1, 0, 0), 0);
    fmt_setFontWeight(f, 700); // a format outlives its workbook until released
    fmt_destroyFormat(f);
    // A second release, and one of handle 0, must do nothing.
    fmt_destroyFormat(f);
    fmt_destroyFormat(0);
}

TEST(SheetNames, CleanedAndUnique)
{
    QTemporaryDir dir;
    qint32 err = 0;
    const Handle wb =
        g_createWorkbook(QStringLiteral("97"), dir.filePath(QStringLiteral("a.xls")), true, err);
    // "Sheet1" and "sheet1" differ only in case, the third name has characters a sheet name may
    // not hold, and the fourth is empty. All four are accepted with a handle, so the caller need
    // not prepare names.
    EXPECT_NE(wb_addWorksheet(wb, QStringLiteral("Sheet1")), 0u);
    EXPECT_NE(wb_addWorksheet(wb, QStringLiteral("sheet1")), 0u);
    EXPECT_NE(wb_addWorksheet(wb, QStringLiteral("a/b:c")), 0u);
    EXPECT_NE(wb_addWorksheet(wb, QString()), 0u);
    // Four sheets exist already, and 4 to 254 adds 251 more, which makes 255. The next one is
    // refused with 0, but unlike a row too many this does not fail the save.
    for (int i = 4; i < 255; ++i)
        wb_addWorksheet(wb, QStringLiteral("s%1").arg(i));
    EXPECT_EQ(wb_addWorksheet(wb, QStringLiteral("one too many")), 0u);
    EXPECT_EQ(wb_save(wb), 1) << wb_lastError(wb).toStdString();
    wb_destroy(wb);
}

} // namespace
