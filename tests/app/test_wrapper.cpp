/*
 * Exercises the system-service wrapper against the real process, file system and working
 * directory. A test builds its own wrapper object, so what carries over from step to step lives
 * outside it: files in a temporary folder, the current directory, or a lock held by a second
 * process. Results come back as status codes, sizes or booleans, with text returned through
 * reference arguments. Steps within a test build on earlier ones, above all in the lock and file
 * tests, so their order matters.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/u_external_function_win32.h"
#include "tests/support/TempHome.h"
#include "tests/support/Wait.h"

namespace
{

TEST(Wrapper, ModuleUsageAndInheritedServices)
{
    u_external_function_win32 win;
    u_external_function base;
    const struct {
        uint16_t in;
        int16_t win;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {40000, -25536}, {65535, -1}};
    // The platform class answers the same 16 bits read as a signed number: 40000 becomes 40000 -
    // 65536 = -25536, and 65535 becomes -1. The base class answers 2 whatever the input here.
    for (const auto &c : cases) {
        EXPECT_EQ(win.uf_getmoduleusage(c.in), c.win) << c.in;
        EXPECT_EQ(base.uf_getmoduleusage(c.in), 2) << c.in;
    }
    // What the platform class does not override answers the neutral constants.
    u_external_function &asBase = win;
    EXPECT_EQ(asBase.uf_getos_mode(), QString());
    EXPECT_EQ(asBase.uf_getfreesystemresources(0), 0);
    EXPECT_EQ(asBase.gfdelfile(QStringLiteral("anything")), 1);
    // The argument types pick the overload, so the casts are part of the check: the int16_t form
    // gives the neutral 0, while the int32_t form below hands back its first argument.
    EXPECT_EQ(asBase.uf_releasedc(int16_t(3), int16_t(4)), 0);
    EXPECT_EQ(win.uf_releasedc(int32_t(7), int32_t(9)), 7);
}

TEST(Wrapper, CurrentDirectoryFitsOrTellsTheSizeNeeded)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Read back instead of using dir.path(), because the system may report the folder in another
    // form, for instance with symbolic links resolved.
    const QString current = QDir::currentPath();
    u_external_function_win32 win;

    QString fits(250, u' ');
    // The answer counts bytes in the local 8-bit encoding, not characters, and the blank padding
    // is gone from the buffer afterwards.
    EXPECT_EQ(win.uf_getcurrentdirectory(250, fits), uint32_t(current.toLocal8Bit().size()));
    EXPECT_EQ(fits, current);

    QString tooSmall(4, u' ');
    // When the path does not fit, the answer is one more than its byte count and the buffer stays
    // as it was. A 20-byte path would give 20 above and 21 here.
    EXPECT_EQ(win.uf_getcurrentdirectory(4, tooSmall), uint32_t(current.toLocal8Bit().size() + 1));
    EXPECT_EQ(tooSmall, QString(4, u' '));
    // The working directory belongs to the whole process, so it is restored for later tests and
    // before the temporary folder is deleted.
    QDir::setCurrent(previous);
}

TEST(Wrapper, SecondProcessSeesTheLock)
{
    // The process id keeps the lock name apart from that of another test run going on at the same
    // time.
    const QString name = QStringLiteral("wrapper-test-%1.exe").arg(QCoreApplication::applicationPid());
    // The first copy shares this process's private runtime folder, where the lock lives.
    QProcess child;
    child.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tallyra_lock_holder")),
                {name});
    ASSERT_TRUE(tallyra::test::waitForStart(child, "the first copy"));
    QByteArray out;
    EXPECT_TRUE(tallyra::test::waitFor(
        [&] {
            // Output may arrive in pieces, so it is gathered across polls. A child that ends early
            // also stops the wait, and the check on rc=0 then reports what it printed.
            out += child.readAllStandardOutput();
            return out.contains("rc=") || child.state() == QProcess::NotRunning;
        },
        "the first copy to take its lock"));
    out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("rc=0")) << out.toStdString();

    {
        u_external_function_win32 second;
        // While the other process holds the name, the answer is 2; once it is free, the same call
        // answers 0 and leaves a handle in mutexhandle.
        EXPECT_EQ(second.uf_getmodulehandle(name), 2);
        EXPECT_EQ(second.uf_getmoduleusage(2), 2); // start-up then counts itself a second copy
    }
    child.closeWriteChannel();
    ASSERT_TRUE(tallyra::test::waitForExit(child, "the first copy to end"));

    // Once the first copy has gone, a new start is the only one again.
    u_external_function_win32 later;
    EXPECT_EQ(later.uf_getmodulehandle(name), 0);
    EXPECT_NE(later.mutexhandle, pb::HANDLE(0));
}

TEST(Wrapper, FileServices)
{
    QTemporaryDir dir;
    u_external_function_win32 win;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    {
        // The inner scope closes the file, so its content is flushed before the copy reads it.
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alpha");
    }
    {
        QFile f(b);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Copy replaces an existing target.
    EXPECT_TRUE(win.uf_copyfile(a, b));
    QFile fb(b);
    ASSERT_TRUE(fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fb.readAll(), QByteArray("alpha"));
    fb.close();
    EXPECT_FALSE(win.uf_copyfile(dir.filePath(QStringLiteral("missing")), b));

    // Rename answers 1 / -1; it does not replace.
    QString from = a, to = dir.filePath(QStringLiteral("c.txt"));
    EXPECT_EQ(win.uf_renamefile(from, to), 1);
    // By now the first call has moved the source away, so the same pair of names answers -1.
    EXPECT_EQ(win.uf_renamefile(from, to), -1);

    // Folders, written the program's way with "\".
    QString nested = dir.path() + QStringLiteral("\\x\\y");
    EXPECT_EQ(win.uf_makedir(nested), 1);
    EXPECT_TRUE(win.uf_isdirexist(dir.filePath(QStringLiteral("x/y"))));
    EXPECT_TRUE(win.uf_createdir(nested)); // already there
    // The folder goes together with what it holds: x still contains y at this point.
    EXPECT_TRUE(win.uf_clearpath(dir.filePath(QStringLiteral("x"))));
    EXPECT_FALSE(win.uf_isdirexist(dir.filePath(QStringLiteral("x"))));

    // A read-only file is removed too.
    QFile::setPermissions(to, QFileDevice::ReadOwner);
    EXPECT_TRUE(win.uf_removefile(to));
    EXPECT_FALSE(QFile::exists(to));

    EXPECT_GT(win.uf_getfreeespace(dir.path()), 0u);
    // Failure is reported as the largest 32-bit value, not 0, so a caller that only tests for zero
    // would take it for a huge amount of space.
    EXPECT_EQ(win.uf_getfreeespace(dir.filePath(QStringLiteral("no/such/place"))), 0xffffffffu);
}

TEST(Wrapper, FileDateIsLocalTimeAsNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dated.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // QFile can set a time only on an open file, so this comes before close().
    ASSERT_TRUE(
        f.setFileTime(QDateTime(QDate(2016, 3, 5), QTime(14, 7, 9, 250)), QFileDevice::FileModificationTime));
    f.close();
    u_external_function_win32 win;
    QString date = QStringLiteral("unchanged");
    EXPECT_EQ(win.uf_getfiledate(path, date), 1);
    // Parts carry no leading zeros and end with the milliseconds, so 14:07:09.250 is written
    // 14,7,9,250.
    EXPECT_EQ(date, QStringLiteral("2016,3,5,14,7,9,250"));
}

TEST(Wrapper, ServicesWithoutTheirLibrary)
{
    u_external_function_win32 win;
    QString message;
    EXPECT_EQ(win.uf_zip(QStringLiteral("a.zip"), QStringLiteral("a"), message), -1);
    // The same variable serves both calls, so the second check also shows that the earlier text is
    // replaced.
    EXPECT_EQ(message, QStringLiteral("调用zip32.dll错误"));
    EXPECT_EQ(win.uf_unzip(QStringLiteral("a.zip"), QStringLiteral("."), message), -1);
    EXPECT_EQ(message, QStringLiteral("调用unzip32.dll错误"));
    EXPECT_EQ(win.uf_playsound(QStringLiteral("ding.wav"), 0), -1);
    EXPECT_EQ(win.uf_getprinternum(), 0);
    EXPECT_FALSE(win.uf_printerinstalled());
    EXPECT_EQ(win.uf_loadlibrary(QStringLiteral("libc.so.6")), 0);
    const QString mac = win.uf_getadapteraddress();
    // A full address is six pairs of digits with five separators, 6 * 2 + 5 = 17 characters; a
    // machine that yields none gives an empty text.
    EXPECT_TRUE(mac.isEmpty() || mac.size() == 17) << mac.toStdString();
    QString name;
    EXPECT_EQ(win.uf_get_logon_name(name), 1);
    EXPECT_FALSE(name.trimmed().isEmpty());
    EXPECT_EQ(win.uf_getdc(12), 12);
}

} // namespace
