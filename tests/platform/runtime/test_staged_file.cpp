#include "platform/runtime/StagedFile.h"

#include "platform/runtime/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/PermissionsKept.h"
#include "tests/support/RefusedInAChild.h"
#include "tests/support/SystemWords.h"
#include "tests/support/Wait.h"

using pb::StagedFile;

namespace
{

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What a new file gets from the process's umask, found the plain way.
mode_t newFileMode(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/probe"));
    const int fd = ::open(probe.constData(), O_CREAT | O_EXCL | O_WRONLY, 0666);
    const mode_t mode = fd >= 0 ? modeOf(QFile::decodeName(probe)) : 0;
    ::close(fd);
    ::unlink(probe.constData());
    return mode;
}

std::string entriesOf(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(QStringLiteral(" | "))
        .toStdString();
}

struct NamelessOff {
    explicit NamelessOff(bool off) { StagedFile::setNamelessForTesting(!off); }
    ~NamelessOff() { StagedFile::setNamelessForTesting(true); }
};

// Writes `bytes` to a new staged file at `target` and commits it: the
// file's error number, 0 when it was written.
int stage(const QString &target, const QByteArray &bytes, StagedFile::Mode mode = StagedFile::Mode::Replace)
{
    StagedFile file(target, mode);
    if (!file.open())
        return file.error();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file.stream());
    file.commit();
    return file.error();
}

// What inAChild answers when the child could not be set up as asked.
constexpr int kNotSetUp = 200;

// Runs `work` in a child process after `setUp` (which answers whether it
// could do its part) and answers what `work` answered (0 to 199), kNotSetUp,
// or -1 when the child ended otherwise (which fails the test).
int inAChild(const std::function<bool()> &setUp, const std::function<int()> &work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(setUp() ? work() : kNotSetUp);
    int status = 0;
    if (const auto ended = tallyra::test::waitForChild(child, status, "the work in a child"); !ended) {
        ADD_FAILURE() << ended.message();
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A system without /proc, as a container or a chroot may be: an empty
// folder of its own in its place, for this process alone.
bool withoutProc()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tallyra-test", "/proc", "tmpfs", 0, "size=16k") == 0 && ::access("/proc/self", F_OK) != 0;
}

} // namespace

// A staged file takes its target's name only when committed, whether the file
// system makes it without a name or it has a short one of its own meanwhile:
// a replaced file keeps its permissions, a new one gets those of any new file,
// a name already there stays when the file may only be created, a link stays
// and its file is replaced, and nothing else is ever left in the folder.
TEST(StagedFile, TakesTheTargetsNameOnlyWhenCommitted)
{
    const QString longName = QString(251, QLatin1Char('n')) + QStringLiteral(".xls");
    const struct {
        const char *what;
        StagedFile::Mode mode;
        QString name;
        bool existing; // a file of the user's at the target (mode 0640)
        bool viaLink;  // the target a link to "real/<name>"
        bool commit;
        int error;           // expected of commit (0 for success)
        const char *content; // at the file written to afterwards
    } cases[] = {
        {"a new file", StagedFile::Mode::Replace, "a.xls", false, false, true, 0, "new"},
        {"a name as long as the folder takes", StagedFile::Mode::Replace, longName, false, false, true, 0,
         "new"},
        {"over an existing file", StagedFile::Mode::Replace, longName, true, false, true, 0, "new"},
        {"given up over an existing file", StagedFile::Mode::Replace, "a.xls", true, false, false, 0, "old"},
        {"through a link", StagedFile::Mode::Replace, "a.xls", true, true, true, 0, "new"},
        {"only created, the name free", StagedFile::Mode::CreateOnly, longName, false, false, true, 0, "new"},
        {"only created, the name taken", StagedFile::Mode::CreateOnly, "a.xls", true, false, true, EEXIST,
         "old"},
        {"only created, a link there", StagedFile::Mode::CreateOnly, "a.xls", true, true, true, EEXIST,
         "old"},
    };
    for (const bool namedMeanwhile : {false, true}) {
        const NamelessOff off(namedMeanwhile);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (namedMeanwhile ? ", named meanwhile" : ", nameless"));
            QTemporaryDir dir;
            const QString target = dir.filePath(c.name);
            QString real = target;
            if (c.viaLink) {
                ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
                real = dir.filePath(QStringLiteral("real/") + c.name);
                ASSERT_TRUE(QFile::link(QStringLiteral("real/") + c.name, target));
            }
            if (c.existing) {
                ASSERT_NO_FATAL_FAILURE(put(real, "old", 0640));
            }
            const mode_t fresh = newFileMode(dir.path());
            {
                StagedFile file(target, c.mode);
                ASSERT_TRUE(file.open()) << file.reason().toStdString();
                ASSERT_EQ(std::fputs("new", file.stream()), 1);
                if (c.commit) {
                    EXPECT_EQ(file.commit(), c.error == 0);
                    EXPECT_EQ(file.error(), c.error);
                }
            }
            EXPECT_EQ(bytesOf(real), c.content);
            if (c.viaLink) {
                EXPECT_TRUE(QFileInfo(target).isSymLink());
                EXPECT_EQ(entriesOf(dir.filePath(QStringLiteral("real"))), c.name.toStdString());
                EXPECT_EQ(entriesOf(dir.path()), (c.name + QStringLiteral(" | real")).toStdString());
            } else {
                EXPECT_EQ(entriesOf(dir.path()), c.existing || c.commit ? c.name.toStdString() : "");
                EXPECT_EQ(modeOf(real), c.existing ? mode_t(0640) : fresh);
            }
        }
    }
}

// A link is read as the system reads it: a relative link to no file yet,
// reached through a linked folder, leads from the folder it really lies in,
// and links that lead round are refused with the system's word for it.
TEST(StagedFile, ALinkLeadsWhereTheSystemSaysItDoes)
{
    QTemporaryDir dir;
    const QDir top(dir.path());
    for (const char *folder : {"real/sub", "real/out", "out"})
        ASSERT_TRUE(top.mkpath(QString::fromLatin1(folder)));
    ASSERT_TRUE(QFile::link(QStringLiteral("real/sub"), dir.filePath(QStringLiteral("via"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../out/a.xls"), dir.filePath(QStringLiteral("real/sub/a.xls"))));
    {
        StagedFile file(dir.filePath(QStringLiteral("via/a.xls")));
        ASSERT_TRUE(file.open()) << file.reason().toStdString();
        ASSERT_EQ(std::fputs("new", file.stream()), 1);
        ASSERT_TRUE(file.commit()) << file.reason().toStdString();
    }
    EXPECT_EQ(bytesOf(dir.filePath(QStringLiteral("real/out/a.xls"))), "new");
    EXPECT_EQ(entriesOf(dir.filePath(QStringLiteral("out"))), "");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("real/sub/a.xls"))).isSymLink());

    ASSERT_TRUE(QFile::link(QStringLiteral("round2"), dir.filePath(QStringLiteral("round1"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("round1"), dir.filePath(QStringLiteral("round2"))));
    StagedFile round(dir.filePath(QStringLiteral("round1")));
    EXPECT_FALSE(round.open());
    EXPECT_EQ(round.error(), ELOOP);
    EXPECT_EQ(round.reason(), tallyra::test::systemWords(ELOOP));
    EXPECT_EQ(entriesOf(dir.path()), "out | real | round1 | round2 | via");
}

// A folder that takes no file is told with the system's words, and nothing is made.
TEST(StagedFile, AFolderThatTakesNoFileIsToldWithTheSystemsWords)
{
    QTemporaryDir dir;
    const QString plainFile = dir.filePath(QStringLiteral("plain"));
    ASSERT_NO_FATAL_FAILURE(put(plainFile, "x", 0644));
    const struct {
        const char *what;
        QString target;
        int error;
    } cases[] = {
        {"no such folder", dir.filePath(QStringLiteral("none/a.xls")), ENOENT},
        {"a file where the folder should be", plainFile + QStringLiteral("/a.xls"), ENOTDIR},
        {"a name longer than the folder takes", dir.filePath(QString(252, QLatin1Char('n')) + ".xls"),
         ENAMETOOLONG},
    };
    for (const bool namedMeanwhile : {false, true}) {
        const NamelessOff off(namedMeanwhile);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            StagedFile file(c.target);
            EXPECT_FALSE(file.open() && file.commit());
            EXPECT_EQ(file.error(), c.error);
            EXPECT_EQ(file.reason(), tallyra::test::systemWords(c.error));
            EXPECT_EQ(entriesOf(dir.path()), "plain");
        }
    }
}

// Written where the file system makes no nameless file, a file has a short
// name of its own while it is written, held by its writer. One ended
// half-way leaves it; the next file written in that folder removes it, but
// not one still being written, nor files that only look alike.
TEST(StagedFile, WhatAWriterEndedHalfWayLeftIsRemovedByTheNext)
{
    const NamelessOff off(true);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.xls"));
    ASSERT_NO_FATAL_FAILURE(put(target, "old", 0644));
    const QStringList alike = {QStringLiteral(".tallyra-Ab3"), QStringLiteral(".tallyra-Ab3xQz7"),
                               QStringLiteral("x.tallyra-Ab3xQz"), QStringLiteral(".tallyra-Ab_xQz")};
    for (const QString &name : alike)
        ASSERT_NO_FATAL_FAILURE(put(dir.filePath(name), "not ours", 0644));
    ASSERT_TRUE(QFile::link(QStringLiteral("a.xls"), dir.filePath(QStringLiteral(".tallyra-Lnk123"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".tallyra-Dir123")));
    auto names = [&] {
        QStringList all = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        all.sort();
        return all;
    };
    const QStringList before = names();
    const QStringList shortNamed = {QStringLiteral(".tallyra-??????")};

    // Ended at once where its file outgrows the limit, as by a kill.
    EXPECT_EQ(tallyra::test::inChildWithFileLimit(4096, true,
                                                  [&] { return stage(target, QByteArray(65536, 'x')); }),
              tallyra::test::kEndedAtTheLimit);
    const QStringList stopped =
        QDir(dir.path())
            .entryList(shortNamed, QDir::Files | QDir::Hidden | QDir::NoSymLinks)
            .filter(QRegularExpression(QStringLiteral("^\\.tallyra-[A-Za-z0-9]{6}$")));
    ASSERT_EQ(stopped.size(), 1) << entriesOf(dir.path());
    EXPECT_EQ(QFileInfo(dir.filePath(stopped.first())).size(), 4096);

    StagedFile writing(dir.filePath(QStringLiteral("b.xls")));
    ASSERT_TRUE(writing.open()) << writing.reason().toStdString();
    ASSERT_EQ(std::fputs("b", writing.stream()), 1);
    EXPECT_EQ(stage(target, "new"), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(stopped.first())));
    EXPECT_EQ(bytesOf(target), "new");
    // Each writer has its own name: the one still writing goes on.
    ASSERT_TRUE(writing.commit()) << writing.reason().toStdString();
    EXPECT_EQ(bytesOf(dir.filePath(QStringLiteral("b.xls"))), "b");
    QStringList after = QStringList(before) << QStringLiteral("b.xls");
    after.sort();
    EXPECT_EQ(names(), after);
}

// A write the system refuses is told with the system's own reason, not as
// a full disk; nothing is left.
TEST(StagedFile, AWriteTheSystemRefusesIsToldWithItsOwnReason)
{
    for (const bool namedMeanwhile : {false, true}) {
        SCOPED_TRACE(namedMeanwhile ? "named meanwhile" : "nameless");
        const NamelessOff off(namedMeanwhile);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("a.xls"));
        // Past the limit a write fails as on a full disk, but with its own error.
        EXPECT_EQ(tallyra::test::inChildWithFileLimit(4096, false,
                                                      [&] { return stage(target, QByteArray(65536, 'x')); }),
                  EFBIG);
        EXPECT_EQ(entriesOf(dir.path()), "");
    }
}

// Where the system has no /proc, a file the file system could make without a
// name gets a short one instead, and is written and named whole as anywhere.
TEST(StagedFile, WithoutProcAFileIsWrittenUnderAShortNameMeanwhile)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.xls"));
    ASSERT_NO_FATAL_FAILURE(put(existing, "old", 0640));
    const int answer = inAChild(withoutProc, [&] {
        const int replaced = stage(existing, "new");
        const int made =
            stage(dir.filePath(QStringLiteral("made.xls")), "made", StagedFile::Mode::CreateOnly);
        return replaced != 0 ? replaced : made;
    });
    if (answer == kNotSetUp)
        GTEST_SKIP() << "no mount of one's own can be made here: a superuser where mounts may be made can";
    EXPECT_EQ(answer, 0) << tallyra::test::systemWords(answer).toStdString();
    EXPECT_EQ(bytesOf(existing), "new");
    EXPECT_EQ(modeOf(existing), mode_t(0640));
    EXPECT_EQ(bytesOf(dir.filePath(QStringLiteral("made.xls"))), "made");
    EXPECT_EQ(entriesOf(dir.path()), "made.xls | old.xls");
}

// A file system that cannot rename without replacing (the system answers
// EINVAL) gets a new file by a second link, the short name then removed; a
// name already there stays as it was.
TEST(StagedFile, WhereNoRenameKeepsANameTheFileIsLinkedAndItsShortNameGoes)
{
    const NamelessOff off(true);
    QTemporaryDir dir;
    const QString taken = dir.filePath(QStringLiteral("taken.xls"));
    ASSERT_NO_FATAL_FAILURE(put(taken, "old", 0644));
    const auto answer = tallyra::test::inAChildWhereTheSystemRefuses(SYS_renameat2, EINVAL, [&] {
        return QByteArray::number(
                   stage(dir.filePath(QStringLiteral("new.xls")), "new", StagedFile::Mode::CreateOnly)) +
               ' ' + QByteArray::number(stage(taken, "new", StagedFile::Mode::CreateOnly));
    });
    if (!answer)
        GTEST_SKIP() << "the system takes no filter of its calls here";
    EXPECT_EQ(*answer, QByteArray("0 ") + QByteArray::number(EEXIST));
    EXPECT_EQ(bytesOf(dir.filePath(QStringLiteral("new.xls"))), "new");
    EXPECT_EQ(bytesOf(taken), "old");
    EXPECT_EQ(entriesOf(dir.path()), "new.xls | taken.xls");
}

// A chain of links is followed as far as the system follows one (40 links),
// and one longer is refused as the system refuses it.
TEST(StagedFile, AChainOfLinksIsFollowedAsFarAsTheSystemFollowsIt)
{
    for (const int links : {40, 41}) {
        SCOPED_TRACE(links);
        QTemporaryDir dir;
        const QString end = dir.filePath(QStringLiteral("end.xls"));
        ASSERT_NO_FATAL_FAILURE(put(end, "old", 0644));
        for (int i = links; i > 0; --i)
            ASSERT_TRUE(QFile::link(i == links ? QStringLiteral("end.xls") : QStringLiteral("l%1").arg(i + 1),
                                    dir.filePath(QStringLiteral("l%1").arg(i))));
        const QString first = dir.filePath(QStringLiteral("l1"));
        const int fd = ::open(QFile::encodeName(first).constData(), O_RDONLY | O_CLOEXEC);
        const int system = fd >= 0 ? 0 : errno;
        if (fd >= 0)
            ::close(fd);
        EXPECT_EQ(system, links == 40 ? 0 : ELOOP) << "the system's own reading";
        EXPECT_EQ(stage(first, "new"), system);
        EXPECT_EQ(bytesOf(end), system == 0 ? "new" : "old");
        EXPECT_TRUE(QFileInfo(first).isSymLink());
    }
}

// A link to a name in the top folder leads there, not into the folder the
// program happens to work in.
TEST(StagedFile, ALinkToANameInTheTopFolderLeadsThere)
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("/tallyra-none-") + QFileInfo(dir.path()).fileName();
    ASSERT_FALSE(QFileInfo::exists(name));
    const QString link = dir.filePath(QStringLiteral("top.xls"));
    ASSERT_TRUE(QFile::link(name, link));
    const QString was = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const pb::LinkedFile place = pb::followLinks(link);
    ASSERT_TRUE(QDir::setCurrent(was));
    EXPECT_EQ(place.err, 0);
    EXPECT_TRUE(place.throughLink);
    EXPECT_EQ(place.file, name);
}

// A replaced file keeps its group and its permissions, and, written by the
// superuser, its owner; where the writer cannot give the group, the group
// gets no more rights than everybody else.
TEST(StagedFile, AReplacedFileKeepsItsGroupOrOpensToNobodyNew)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser gives a file of the test another owner and group";
    QTemporaryDir dir;
    const tallyra::test::PermissionsKept kept(dir.path());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    const QString folder = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const uid_t owner = 4343;
    const gid_t group = 4242;
    const uid_t nobody = 65534;
    const struct {
        const char *what;
        mode_t mode;
        bool byNobody; // written by a user who is not in the group
        uid_t owner;   // expected afterwards
        gid_t group;
        mode_t written;
    } cases[] = {
        {"by the superuser", 0640, false, owner, group, 0640},
        {"by another user, the group's rights above everybody's", 0664, true, nobody, gid_t(-1), 0644},
        {"by another user, everybody's rights as the group's", 0666, true, nobody, gid_t(-1), 0666},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = QDir(folder).filePath(QStringLiteral("a.xls"));
        ASSERT_NO_FATAL_FAILURE(put(target, "old", c.mode));
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), owner, group), 0);
        const int answer = inAChild(
            [&] {
                return !c.byNobody ||
                       (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0);
            },
            [&] { return stage(target, "new"); });
        ASSERT_EQ(answer, 0);
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(bytesOf(target), "new");
        EXPECT_EQ(st.st_uid, c.owner);
        if (c.group != gid_t(-1)) {
            EXPECT_EQ(st.st_gid, c.group);
        } else {
            EXPECT_NE(st.st_gid, group);
        }
        EXPECT_EQ(st.st_mode & 07777, c.written);
        QFile::remove(target);
    }
}
