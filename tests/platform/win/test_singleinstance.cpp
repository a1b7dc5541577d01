#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/win/SingleInstance.h"
#include "platform/win/TestSeams.h"
#include "tests/support/Wait.h"

using tallyra::test::waitFor;
using tallyra::test::waitForExit;
using tallyra::test::waitForStart;

namespace
{

QString helperPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tallyra_instance_helper"));
}

// Reads the helper's next line of output (waiting for it, without a fixed pause).
QByteArray nextLine(QProcess &p)
{
    const ::testing::AssertionResult said = waitFor(
        [&] { return p.canReadLine() || p.state() == QProcess::NotRunning; }, "a line from the helper");
    if (!said)
        ADD_FAILURE() << said.message();
    return p.canReadLine() ? p.readLine().trimmed() : QByteArray();
}

struct Helper {
    QProcess p;
    explicit Helper(const QString &mutex, const QString &title)
    {
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(helperPath(), {mutex, title});
    }
    ~Helper()
    {
        if (p.state() != QProcess::NotRunning) {
            p.write("quit\n");
            p.closeWriteChannel();
            // One that does not quit is killed: what the test checks is done by now.
            waitForExit(p, "the helper to quit");
        }
    }
};

TEST(SingleInstance, SecondCopyFindsAndRaisesTheFirstCopysWindow)
{
    const QString mutex = QStringLiteral("tallyra_t1.exe");
    Helper first(mutex, QStringLiteral("店铺帐本 X"));
    ASSERT_TRUE(waitForStart(first.p, "the first copy"));
    ASSERT_EQ(nextLine(first.p), "ready");

    const pb::HANDLE h = pb::CreateMutexA(nullptr, false, mutex);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(pb::GetLastError(), pb::ERROR_ALREADY_EXISTS);

    const pb::HWND w = pb::FindWindowA(nullptr, QStringLiteral("店铺帐本 X"));
    EXPECT_GT(w, 0u);
    EXPECT_EQ(pb::FindWindowA(nullptr, QStringLiteral("店铺帐本 Y")), 0u);
    EXPECT_EQ(pb::FindWindowA(nullptr, QStringLiteral("店铺帐本")), 0u); // exact titles only
    EXPECT_EQ(pb::FindWindowA(nullptr, QStringLiteral("店铺帐本 X")), w);

    ASSERT_TRUE(pb::SetForegroundWindow(w));
    EXPECT_EQ(nextLine(first.p), "raised 店铺帐本 X");
    EXPECT_FALSE(pb::SetForegroundWindow(w + 12345));
    EXPECT_TRUE(pb::CloseHandle(h));
    EXPECT_FALSE(pb::CloseHandle(h));

    // Once the first copy has ended the name is free again.
    first.p.write("quit\n");
    first.p.closeWriteChannel();
    ASSERT_TRUE(waitForExit(first.p, "the first copy to quit"));
    const pb::HANDLE again = pb::CreateMutexA(nullptr, false, mutex);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(pb::GetLastError(), pb::ERROR_SUCCESS);
    EXPECT_EQ(pb::FindWindowA(nullptr, QStringLiteral("店铺帐本 X")), 0u);
    pb::CloseHandle(again);
}

TEST(SingleInstance, ALockLeftByADeadProcessDoesNotCount)
{
    const QString mutex = QStringLiteral("tallyra_t2.exe");
    {
        Helper first(mutex, QStringLiteral("W"));
        ASSERT_TRUE(waitForStart(first.p, "the first copy"));
        ASSERT_EQ(nextLine(first.p), "ready");
        first.p.kill(); // no chance to remove its lock file
        ASSERT_TRUE(waitForExit(first.p, "the killed first copy to end"));
    }
    const pb::HANDLE h = pb::CreateMutexA(nullptr, false, mutex);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(pb::GetLastError(), pb::ERROR_SUCCESS);

    // And now this process is the first copy: a helper sees it as running.
    Helper second(mutex, QStringLiteral("W"));
    ASSERT_TRUE(waitForStart(second.p, "the second copy"));
    EXPECT_EQ(nextLine(second.p), "exists");
    pb::CloseHandle(h);
}

TEST(SingleInstance, WindowsOfThisProcess)
{
    const pb::HANDLE h = pb::CreateMutexA(nullptr, false, QStringLiteral("tallyra_t3.exe"));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(pb::GetLastError(), pb::ERROR_SUCCESS);
    const pb::HANDLE h2 = pb::CreateMutexA(nullptr, false, QStringLiteral("tallyra_t3.exe"));
    EXPECT_EQ(pb::GetLastError(), pb::ERROR_ALREADY_EXISTS);

    QWidget login;
    login.setWindowTitle(QStringLiteral("系统登录"));
    EXPECT_EQ(pb::FindWindowA(nullptr, QStringLiteral("系统登录")), 0u); // not shown yet
    login.show();
    const pb::HWND w = pb::FindWindowA(nullptr, QStringLiteral("系统登录"));
    ASSERT_GT(w, 0u);
    QWidget *raised = nullptr;
    pb::setForegroundObserver([&](QWidget *x) { raised = x; });
    EXPECT_TRUE(pb::SetForegroundWindow(w));
    EXPECT_EQ(raised, &login);
    pb::setForegroundObserver({});
    pb::CloseHandle(h2);
    pb::CloseHandle(h);
}

} // namespace

// Without a runtime folder of the user's, the names live in the temporary
// folder every user of the computer shares: a name another user's copy holds
// there (a lock this user cannot take or remove; here a folder in its place)
// leaves this user's own copy free to start.
TEST(SingleInstance, AnotherUsersCopyInTheSharedTemporaryFolderDoesNotHoldTheName)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    // Of this process alone: the runs of this program in its several
    // settings share the temporary folder at the same time.
    const QString mutex = QStringLiteral("tallyra_t_shared_%1.exe").arg(QCoreApplication::applicationPid());
    const QString theirs = QDir(QDir::tempPath()).filePath(mutex);
    ASSERT_TRUE(QDir().mkpath(theirs));
    const pb::HANDLE h = pb::CreateMutexA(nullptr, false, mutex);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(pb::GetLastError(), pb::ERROR_SUCCESS);
    if (h) {
        EXPECT_TRUE(pb::CloseHandle(h));
    }
    QDir(theirs).removeRecursively();
    if (!runtime.isEmpty())
        qputenv("XDG_RUNTIME_DIR", runtime);
}

// A copy stopped between making its lock file and writing itself into it
// leaves a file that names no process: the next start takes the name, while
// a file a copy alive still holds (locked, about to write itself into it)
// keeps it.
TEST(SingleInstance, ALockFileLeftEmptyByAStoppedCopyDoesNotHoldTheName)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    const QString mutex = QStringLiteral("tallyra_t_empty.exe");
    const QString file = dir.filePath(mutex);
    {
        QFile empty(file);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    // Held: a copy that has just made it.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const pb::HANDLE whileHeld = pb::CreateMutexA(nullptr, false, mutex);
    EXPECT_EQ(pb::GetLastError(), pb::ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(pb::CloseHandle(whileHeld));
    ::close(fd);
    // Left over.
    const pb::HANDLE h = pb::CreateMutexA(nullptr, false, mutex);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(pb::GetLastError(), pb::ERROR_SUCCESS);
    if (h) {
        EXPECT_TRUE(pb::CloseHandle(h));
    }
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
}
