// The check of the SQL function library where one file is checked again and
// again, as every connection does.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/db/JetExtension.h"
#include "platform/db/TestSeams.h"
#include "platform/runtime/SystemText.h"
#include "platform/win/OdbcIni.h"
#include "tests/support/DamagedLibrary.h"

using tallyra::test::DamagedLibrary;
using tallyra::test::DamagingCode;

namespace
{

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes over the file where it is, as a copy made again over an old one.
bool rewrite(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A library that served, then written over by a damaged copy of itself of
// its own size (its end lost, read as zeros) right away, and then by the good
// one again: each time it is checked as it is then. Loaded in this process,
// the damaged one would end it.
TEST(JetExtensionFault, ALibraryWrittenOverIsCheckedAsItIsNow)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString library = QDir(folder.path()).filePath(QStringLiteral("libtallyra_jetext.so"));
    const QByteArray good = bytesOf(pb::jetExtensionPath());
    ASSERT_GT(good.size(), 40960);
    QByteArray damaged = good;
    damaged.replace(40960, damaged.size() - 40960, QByteArray(damaged.size() - 40960, '\0'));
    const struct {
        const char *what;
        QByteArray bytes;
        pb::JetExtensionFault::Kind kind;
    } steps[] = {
        {"the good one", good, pb::JetExtensionFault::Kind::None},
        {"the damaged one", damaged, pb::JetExtensionFault::Kind::CrashesTheLoader},
        {"the good one again", good, pb::JetExtensionFault::Kind::None},
        {"the good one, checked once more", good, pb::JetExtensionFault::Kind::None},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(rewrite(library, step.bytes));
        const pb::JetExtensionFault fault = pb::jetExtensionFault(library);
        EXPECT_EQ(fault.kind, step.kind) << fault.reason.toStdString();
        if (step.kind == pb::JetExtensionFault::Kind::CrashesTheLoader) {
            EXPECT_EQ(fault.signal, SIGSEGV);
            EXPECT_EQ(fault.reason, pb::SystemSignalText(SIGSEGV));
        }
    }
}

// A bound on each trial short enough for the tests of libraries that never
// end, for as long as it lives.
class ShortTrials
{
public:
    ShortTrials() { pb::setJetExtensionTrialBoundForTesting(kBound); }
    ~ShortTrials() { pb::setJetExtensionTrialBoundForTesting(std::chrono::milliseconds(0)); }
    ShortTrials(const ShortTrials &) = delete;
    ShortTrials &operator=(const ShortTrials &) = delete;
    static constexpr std::chrono::milliseconds kBound{300};
};

// The process in a folder of its own with core files allowed as far as the
// system lets it, for as long as it lives; whether a core file a child
// leaves would land in that folder, where the test can see it.
class CoresLandHere
{
public:
    explicit CoresLandHere(const QString &folder) : old_(QDir::currentPath())
    {
        ::getrlimit(RLIMIT_CORE, &limit_);
        rlimit allowed = limit_;
        allowed.rlim_cur = allowed.rlim_max;
        ::setrlimit(RLIMIT_CORE, &allowed);
        std::ifstream pattern("/proc/sys/kernel/core_pattern");
        std::string first;
        std::getline(pattern, first);
        seen_ = allowed.rlim_cur != 0 && !first.empty() && first[0] != '|' && first[0] != '/';
        QDir::setCurrent(folder);
    }
    ~CoresLandHere()
    {
        QDir::setCurrent(old_);
        ::setrlimit(RLIMIT_CORE, &limit_);
    }
    CoresLandHere(const CoresLandHere &) = delete;
    CoresLandHere &operator=(const CoresLandHere &) = delete;
    bool seen() const { return seen_; }

private:
    QString old_;
    rlimit limit_ = {};
    bool seen_ = false;
};

// A copy of the real library damaged in its code: the entry point that
// SQLite runs as it loads the library, or the destructors that run as it is
// unloaded. Tried in a child, each is refused with what ended the trial: the
// signal, whichever it is (not only those of a fault), or that it did not end
// in time; nothing of it is run in this process (here it would end the test
// program, or hold it for ever); no core file is left, and no child.
TEST(JetExtensionFault, ALibraryWhoseCodeIsDamagedIsRefused)
{
    const DamagingCode code;
    if (code.trap.isEmpty())
        GTEST_SKIP() << "the test knows no machine code of this machine";
    const DamagedLibrary real(bytesOf(pb::jetExtensionPath()));
    ASSERT_TRUE(real.valid());
    const qint64 entry = real.functionOffset("sqlite3_extension_init");
    ASSERT_GT(entry, 0);
    const QList<qint64> destructors = real.destructorOffsets();
    ASSERT_FALSE(destructors.isEmpty());
    enum class Where { Entry, Destructors };
    const struct {
        const char *what;
        Where where;
        QByteArray code;
        pb::JetExtensionFault::Kind kind;
        int signal;
    } cases[] = {
        {"an invalid instruction at its entry point", Where::Entry, code.trap,
         pb::JetExtensionFault::Kind::CrashesTheLoader, SIGILL},
        {"zeros over its entry point", Where::Entry, QByteArray(64, '\0'),
         pb::JetExtensionFault::Kind::CrashesTheLoader, SIGSEGV},
        {"a breakpoint at its entry point", Where::Entry, code.breakpoint,
         pb::JetExtensionFault::Kind::CrashesTheLoader, SIGTRAP},
        {"an entry point that aborts", Where::Entry, DamagingCode::sendItself(SIGABRT),
         pb::JetExtensionFault::Kind::CrashesTheLoader, SIGABRT},
        {"an entry point ended by a signal no fault sends", Where::Entry, DamagingCode::sendItself(SIGUSR1),
         pb::JetExtensionFault::Kind::CrashesTheLoader, SIGUSR1},
        {"an entry point that never returns", Where::Entry, code.loop, pb::JetExtensionFault::Kind::Hangs, 0},
        {"an invalid instruction in its destructors", Where::Destructors, code.trap,
         pb::JetExtensionFault::Kind::CrashesTheLoader, SIGILL},
        {"destructors that never return", Where::Destructors, code.loop, pb::JetExtensionFault::Kind::Hangs,
         0},
    };
    QTemporaryDir folder, cores;
    ASSERT_TRUE(folder.isValid() && cores.isValid());
    const ShortTrials shortTrials;
    const CoresLandHere landing(cores.path());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DamagedLibrary damaged = real;
        if (c.where == Where::Entry)
            damaged.writeAt(entry, c.code);
        else
            for (const qint64 at : destructors)
                damaged.writeAt(at, c.code);
        // A file of its own each: the last one found to serve is not tried again.
        const QString library =
            QDir(folder.path()).filePath(QStringLiteral("libtallyra_jetext-%1.so").arg(&c - cases));
        ASSERT_TRUE(rewrite(library, damaged.bytes()));
        const pb::JetExtensionFault fault = pb::jetExtensionFault(library);
        EXPECT_EQ(fault.kind, c.kind) << fault.reason.toStdString();
        EXPECT_EQ(fault.signal, c.signal);
        if (c.signal) {
            EXPECT_EQ(fault.reason, pb::SystemSignalText(c.signal));
        }
        if (c.kind == pb::JetExtensionFault::Kind::Hangs) {
            EXPECT_EQ(fault.waited, ShortTrials::kBound);
        }
    }
    // Every child reaped, and none left running.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    if (landing.seen()) {
        EXPECT_EQ(QDir(cores.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

// A copy cut short anywhere inside what its headers name is told as that,
// before anything loads it: inside its own header, inside its program
// headers, inside each segment (the last among them) and inside its section
// headers. The whole file serves.
TEST(JetExtensionFault, ALibraryCutShortAnywhereIsToldIncomplete)
{
    const QByteArray good = bytesOf(pb::jetExtensionPath());
    const DamagedLibrary real(good);
    ASSERT_TRUE(real.valid());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString library = QDir(folder.path()).filePath(QStringLiteral("libtallyra_jetext.so"));
    for (const qint64 cut : real.cutsInsideEachPart()) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(rewrite(library, good.left(cut)));
        const pb::JetExtensionFault fault = pb::jetExtensionFault(library);
        EXPECT_EQ(fault.kind, pb::JetExtensionFault::Kind::CutShort) << fault.reason.toStdString();
    }
    ASSERT_TRUE(rewrite(library, good));
    EXPECT_EQ(pb::jetExtensionFault(library).kind, pb::JetExtensionFault::Kind::None);
}

// A library of another machine (its header says so, in either byte order)
// is told as that; the loader would pass over it as if no file were there.
TEST(JetExtensionFault, ALibraryOfAnotherMachineIsToldAsThat)
{
    const DamagedLibrary real(bytesOf(pb::jetExtensionPath()));
    ASSERT_TRUE(real.valid());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString library = QDir(folder.path()).filePath(QStringLiteral("libtallyra_jetext.so"));
    const struct {
        quint16 machine;
        unsigned char order;
        const char *name;
    } cases[] = {
        {EM_AARCH64, ELFDATA2LSB, "AArch64"},
        {EM_RISCV, ELFDATA2LSB, "RISC-V"},
        {EM_S390, ELFDATA2MSB, "s390"},
        {EM_PPC64, ELFDATA2MSB, "PowerPC64"},
        {0x7777, ELFDATA2LSB, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.machine);
        const quint16 ours = real.header().e_machine;
        DamagedLibrary other = real;
        other.setMachine(c.machine == ours ? EM_AARCH64 : c.machine, c.order);
        ASSERT_TRUE(rewrite(library, other.bytes()));
        const pb::JetExtensionFault fault = pb::jetExtensionFault(library);
        EXPECT_EQ(fault.kind, pb::JetExtensionFault::Kind::OtherMachine) << fault.reason.toStdString();
        EXPECT_EQ(fault.machine, c.machine);
        EXPECT_EQ(pb::elfMachineName(fault.machine), QString::fromLatin1(c.name));
    }
}

} // namespace
