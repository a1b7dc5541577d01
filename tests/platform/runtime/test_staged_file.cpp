#include "platform/runtime/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/SystemWords.h"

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
