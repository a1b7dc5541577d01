/*
 * Runs the path mapping, the resource lookup and the file functions against a temporary start
 * folder. The fixture points the shared start folder there before each test and puts the old one
 * back afterwards, so relative names in the tests land in a folder of their own. The helpers write
 * and read reach the same folder through Qt directly, which lets them check the functions under
 * test independently. Within the test of the file functions the order counts, since later steps
 * use files that earlier ones left.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/runtime/Files.h"
#include "platform/runtime/Paths.h"

using namespace pb;

namespace
{
// Points the start folder at a fresh temporary folder for one test.
class StartDirFixture : public ::testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs without its
    // temporary folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        old = StartDirectory();
        setStartDirectory(dir.path());
    }
    void TearDown() override { setStartDirectory(old); }
    // Creates the parent folders as needed. The file is closed when the function returns, so its
    // data can be read from disk right after.
    void write(const QString &rel, const QByteArray &data)
    {
        const QString p = dir.filePath(rel);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Gives empty bytes for a file that cannot be opened as well as for an empty one, so compare
    // with content that is not empty.
    QByteArray read(const QString &rel)
    {
        QFile f(dir.filePath(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QString old;
};
} // namespace

TEST_F(StartDirFixture, StartDirectoryEndsWithSeparator)
{
    EXPECT_TRUE(StartDirectory().endsWith('/'));
    // Setting the folder with a slash at its end must not lead to a second one.
    setStartDirectory(dir.path() + "/");
    EXPECT_FALSE(StartDirectory().endsWith("//"));
}

TEST_F(StartDirFixture, LocalPathMapping)
{
    // Relative names get the start folder in front and backslashes become slashes, also within an
    // absolute path. Resource paths and the empty name stay as they are, and a separator at the
    // end is kept.
    const QString s = StartDirectory();
    const struct {
        QString in, out;
    } cases[] = {
        {"dat\\tallyra.wdf", s + "dat/tallyra.wdf"},
        {"src/add24.png", s + "src/add24.png"},
        {"/tmp/x\\y", "/tmp/x/y"},
        {":/src/a.png", ":/src/a.png"},
        {"", ""},
        {"help\\", s + "help/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toLocalPath(c.in), c.out) << c.in.toStdString();
}

TEST_F(StartDirFixture, FindResourceOnDiskIgnoresCase)
{
    write("src/search24.png", "png");
    write("Dw/D_Sale.srd", "srd");
    EXPECT_EQ(findResource("src\\Search24.png"), StartDirectory() + "src/search24.png");
    // Case is ignored in the folder as well as in the file name, and the answer has the spelling
    // found on disk, which a file system that minds case needs for opening it.
    EXPECT_EQ(findResource("dw\\d_sale.SRD"), StartDirectory() + "Dw/D_Sale.srd");
    EXPECT_EQ(findResource("src\\nothing.png"), "");
    EXPECT_EQ(findResource(""), "");
    // a folder is no resource
    EXPECT_EQ(findResource("src"), "");
}

TEST_F(StartDirFixture, FindResourceFallsBackToCompiledInResources)
{
    // The test program carries ":/src/Add24.png".
    EXPECT_EQ(findResource("src\\add24.PNG"), ":/src/Add24.png");
    EXPECT_EQ(findResource(":/SRC/add24.png"), ":/src/Add24.png");
    // A file on disk wins over the resource.
    write("src/add24.png", "disk");
    EXPECT_EQ(findResource("src\\Add24.png"), StartDirectory() + "src/add24.png");
    EXPECT_EQ(findResource("src\\none.png"), "");
}

TEST_F(StartDirFixture, FileFunctions)
{
    write("dat/tallyra.wdf", "ledger-bytes");
    EXPECT_TRUE(FileExists("dat\\tallyra.wdf"));
    EXPECT_FALSE(FileExists("dat")); // a folder
    EXPECT_FALSE(FileExists("dat\\nothing"));
    EXPECT_TRUE(DirectoryExists("dat"));
    EXPECT_EQ(FileLength("dat\\tallyra.wdf"), 12);
    // A missing file gives -1, which cannot be mistaken for a length.
    EXPECT_EQ(FileLength("dat\\nothing"), -1);

    const struct {
        QString src, dst;
        bool replace;
        // 1 means copied, -1 that the source cannot be used, -2 that the target is refused. The
        // rows depend on their order: the third creates a.wbp, which the fourth then finds in the
        // way. The long names have 251 + 4 = 255 characters, leaving no room for a longer
        // temporary name made from them.
        int result;
    } copies[] = {
        {"dat\\tallyra.wdf", "backup\\a.wbp", false, -2}, // no such folder
        {"dat\\missing", "a.wbp", false, -1},
        {"dat\\tallyra.wdf", "a.wbp", false, 1},
        {"dat\\tallyra.wdf", "a.wbp", false, -2}, // exists, no replace
        {"dat\\tallyra.wdf", "a.wbp", true, 1},
        {"dat", "b.wbp", true, -1},            // a folder is no source
        {"dat\\tallyra.wdf", "dat", true, -2}, // nor a target
        {"a.wbp", "a.wbp", true, 1},           // onto itself
        // a name as long as the folder takes, new and replaced
        {"dat\\tallyra.wdf", QString(251, QLatin1Char('n')) + ".wbp", false, 1},
        {"a.wbp", QString(251, QLatin1Char('n')) + ".wbp", true, 1},
    };
    for (const auto &c : copies)
        EXPECT_EQ(FileCopy(c.src, c.dst, c.replace), c.result)
            << c.src.toStdString() << " -> " << c.dst.toStdString();
    EXPECT_EQ(read("a.wbp"), "ledger-bytes");

    write("old.wbp", "old");
    write("dat/tallyra.wdf", "new-ledger");
    EXPECT_EQ(FileCopy("dat\\tallyra.wdf", "old.wbp", false), -2);
    EXPECT_EQ(read("old.wbp"), "old"); // untouched when refused
    EXPECT_EQ(FileCopy("dat\\tallyra.wdf", "old.wbp", true), 1);
    EXPECT_EQ(read("old.wbp"), "new-ledger");
    // Still the old bytes, since this copy was made before the source was rewritten.
    EXPECT_EQ(read(QString(251, QLatin1Char('n')) + ".wbp"), "ledger-bytes");
    // no temporary files are left beside the targets
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    EXPECT_TRUE(FileDelete("old.wbp"));
    EXPECT_FALSE(FileDelete("old.wbp"));
    EXPECT_FALSE(FileDelete("dat"));
    // Creates the missing parents x and x/y too, which is why x is not empty further down.
    EXPECT_EQ(CreateDirectory("x\\y\\z"), 1);
    EXPECT_TRUE(DirectoryExists("x/y/z"));
    EXPECT_EQ(RemoveDirectory("x\\y\\z"), 1);
    EXPECT_EQ(RemoveDirectory("x"), -1); // not empty
    EXPECT_EQ(FileMove("a.wbp", "c.wbp"), 1);
    // The move before took a.wbp away, so there is no source any more.
    EXPECT_EQ(FileMove("a.wbp", "d.wbp"), -1);
}

TEST_F(StartDirFixture, ChangeDirectory)
{
    // The working directory belongs to the whole process, so it is put back at the end.
    const QString before = QDir::currentPath();
    EXPECT_EQ(ChangeDirectory(dir.path()), 1);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(ChangeDirectory(dir.filePath("none")), -1);
    ChangeDirectory(before);
}
