#include "platform/db/JetExtension.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/db/JetSql.h"
#include "platform/runtime/SystemText.h"

namespace pb
{

namespace
{

// The entry points SQLite looks for in a library loaded without one named:
// the general one, then the one its file name gives.
constexpr const char *kEntryPoints[] = {"sqlite3_extension_init", "sqlite3_tallyrajetext_init"};

JetExtensionFault notLoaded(const QString &why)
{
    return {JetExtensionFault::Kind::NotLoaded, why.trimmed(), {}};
}

// The loader's words on the file: they start with its path, which the caller
// names, as its bytes (in the language setting's character set, the words
// after it need not read as those).
QString loaderWords(const QByteArray &file)
{
    QByteArray words = dlerror();
    if (words.startsWith(file + ": "))
        words.remove(0, file.size() + 2);
    return fromLocaleCharset(words.constData());
}

// Whether the file is a library of this system's kind whose headers name
// parts past its end. Anything else that is no such library is left to the
// loader, which reads headers without mapping them and tells what is wrong.
bool cutShort(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const quint64 size = quint64(f.size());
    ElfW(Ehdr) header;
    if (f.read(reinterpret_cast<char *>(&header), sizeof header) != qint64(sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return false;
    if (header.e_phoff > size || quint64(header.e_phnum) * sizeof(ElfW(Phdr)) > size - header.e_phoff)
        return true;
    for (ElfW(Half) i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) part;
        if (!f.seek(qint64(header.e_phoff + i * sizeof part)) ||
            f.read(reinterpret_cast<char *>(&part), sizeof part) != qint64(sizeof part))
            return true;
        if (part.p_offset > size || part.p_filesz > size - part.p_offset)
            return true;
    }
    return false;
}

// How long a trial load may take before it is given up and the library is
// loaded in the process itself, as before there were trials: a good one loads
// in a few milliseconds, and a slow machine must never have it refused.
constexpr std::chrono::milliseconds kTrialBound{3000};

// How the child of a trial ends by itself: codes no loader or library ends a
// process with (the loader's own fatal errors end it with 127).
constexpr int kTrialLoaded = 0x4c;
constexpr int kTrialRefused = 0x52;

// The signals by which a process ends at a fault of its own; any other (one
// sent from outside, as the system does when memory runs out) tells nothing
// of the file.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};

// How a trial load ended.
struct Trial {
    enum class End {
        Loaded,   // the library loaded
        Refused,  // the loader refused it, in words the process itself gets too
        Ended,    // loading it ended the process
        NoAnswer, // none came in time, or none could be had
    };
    End end = End::NoAnswer;
    int signal = 0;   // Ended: the signal that ended it; 0 when it ended itself
    QByteArray words; // Ended: what was written before it ended
};

// Loads `file` in a child process with the loader alone, as the driver would
// here, and tells how that ended.
//
// The child is a copy of this process with the calling thread only, and with
// every lock the other threads (Qt's among them) held at the fork held still.
// glibc's fork leaves the loader's own lock and the memory allocator usable
// in the child, which is all dlopen needs; so the child calls nothing else
// (no Qt, no SQLite, no check of the functions: the parent does those once
// the library is known to load), and ends with _exit, running none of the
// parent's handlers at exit nor flushing its copies of the parent's buffers.
// A helper program started afresh would need no such care, but would have to
// be shipped and found beside the library, and be started for every check.
// A child caught all the same (another thread in the middle of loading a
// library as it was copied) is killed at the bound, and the library loaded
// here as before.
Trial trialLoad(const QByteArray &file)
{
    using namespace std::chrono_literals;
    // The child's error output comes through the pipe, whose end closing
    // tells that it ended, at once. Read without waiting: a process the
    // library started may hold the other end after the child has gone.
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0 || ::fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) {
        for (const int end : ends)
            if (end >= 0)
                ::close(end);
        ends[0] = ends[1] = -1;
    }
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A handler of the parent's must not run on the child's fault, nor
        // a core file be left for every start beside a damaged library.
        for (const int signal : kFaultSignals)
            ::sigaction(signal, &byDefault, nullptr);
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        if (ends[1] >= 0)
            ::dup2(ends[1], STDERR_FILENO);
        ::_exit(::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL) ? kTrialLoaded : kTrialRefused);
    }
    if (ends[1] >= 0)
        ::close(ends[1]);
    if (pid < 0) {
        if (ends[0] >= 0)
            ::close(ends[0]);
        return {};
    }
    QByteArray words;
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + kTrialBound;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ended = true;
            break;
        }
        if (done < 0 && errno != EINTR)
            break; // reaped elsewhere: nothing known of how it ended
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        // Woken by the child's words or its end; without the pipe (or after
        // its end, the child then all but gone) it is looked at again soon.
        const std::chrono::nanoseconds nap =
            std::min<std::chrono::nanoseconds>(left, ends[0] >= 0 ? 50ms : 50us);
        const timespec wait = {time_t(nap.count() / 1000000000), long(nap.count() % 1000000000)};
        pollfd end = {ends[0], POLLIN, 0};
        if (::ppoll(&end, ends[0] >= 0 ? 1 : 0, &wait, nullptr) > 0) {
            char buffer[1024];
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n > 0 && words.size() < 4096)
                words.append(buffer, n);
            if (n == 0) {
                ::close(ends[0]);
                ends[0] = -1;
            }
        }
    }
    if (ends[0] >= 0) {
        // What the child wrote just before it ended, the pipe now closed.
        char buffer[1024];
        for (ssize_t n; words.size() < 4096 && (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            words.append(buffer, n);
        ::close(ends[0]);
    }
    if (!ended)
        return {};
    if (WIFEXITED(status) && WEXITSTATUS(status) == kTrialLoaded)
        return {Trial::End::Loaded, 0, {}};
    if (WIFEXITED(status) && WEXITSTATUS(status) == kTrialRefused)
        return {Trial::End::Refused, 0, {}};
    if (WIFSIGNALED(status) && std::find(std::begin(kFaultSignals), std::end(kFaultSignals),
                                         WTERMSIG(status)) != std::end(kFaultSignals))
        return {Trial::End::Ended, WTERMSIG(status), words};
    if (WIFEXITED(status))
        return {Trial::End::Ended, 0, words};
    return {};
}

// The last library found to serve whole, by its path and its bytes: checked
// again at every connection, but tried in a child no more. A copy of a large
// process costs (its page tables copied, and every page it writes afterwards
// copied once again), and the process has grown by the time it connects
// again. The bytes, not the times of the file's last change, tell the same
// file: those are kept coarser than a rewrite right after a check.
struct Served {
    std::mutex lock;
    QByteArray file;
    QByteArray bytes;
};

// A library larger than this is tried at every check rather than kept.
constexpr qint64 kLargestKept = 16 << 20;

Served &served()
{
    static Served s;
    return s;
}

bool servedBefore(const QByteArray &file, const QByteArray &bytes)
{
    Served &s = served();
    const std::lock_guard<std::mutex> held(s.lock);
    return !bytes.isEmpty() && s.file == file && s.bytes == bytes;
}

void rememberServed(const QByteArray &file, const QByteArray &bytes)
{
    Served &s = served();
    const std::lock_guard<std::mutex> held(s.lock);
    s.file = file;
    s.bytes = bytes;
}

// The fault of a library whose load ends the process that loads it, tried
// in a child; nothing where it does not. An end a child met once and not
// again would be no fault of the file (say, another thread's load under way
// as the child was copied).
std::optional<JetExtensionFault> endsTheLoader(const QByteArray &file)
{
    const Trial trial = trialLoad(file);
    if (trial.end != Trial::End::Ended)
        return std::nullopt;
    const Trial again = trialLoad(file);
    if (again.end == Trial::End::Loaded || again.end == Trial::End::Refused)
        return std::nullopt;
    const Trial &told = again.end == Trial::End::Ended ? again : trial;
    return JetExtensionFault{JetExtensionFault::Kind::CrashesTheLoader,
                             told.signal ? SystemSignalText(told.signal)
                                         : fromLocaleCharset(told.words.constData()).trimmed(),
                             {},
                             told.signal};
}

// The functions a database holds, by their SQL names; nothing where SQLite
// cannot list them.
std::optional<QStringList> functionsOf(sqlite3 *db)
{
    QStringList names;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT DISTINCT name FROM pragma_function_list", -1, &st, nullptr) !=
        SQLITE_OK)
        return std::nullopt;
    while (sqlite3_step(st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
}

} // namespace

JetExtensionFault jetExtensionFault(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    // A file the user may not read is no damaged one: it is told as what it is.
    const int readable = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (readable < 0)
        return {JetExtensionFault::Kind::Unreadable, SystemErrorText(errno), {}};
    QByteArray bytes;
    {
        QFile f;
        if (!f.open(readable, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            ::close(readable);
        else if (f.size() <= kLargestKept)
            bytes = f.readAll();
    }
    if (cutShort(path))
        return {JetExtensionFault::Kind::CutShort, {}, {}};
    if (!servedBefore(file, bytes))
        if (const std::optional<JetExtensionFault> ends = endsTheLoader(file))
            return *ends;
    // First as the system's loader sees it, for its own words on a file that
    // is no library (empty, text) or one lacking what it needs.
    dlerror();
    void *handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return notLoaded(loaderWords(file));
    bool entry = false;
    QString noEntry;
    for (const char *name : kEntryPoints) {
        dlerror();
        if (dlsym(handle, name)) {
            entry = true;
            break;
        }
        if (noEntry.isEmpty())
            noEntry = loaderWords(file);
    }
    JetExtensionFault fault;
    if (!entry) {
        fault = notLoaded(noEntry);
    } else {
        // Then as SQLite loads it for the driver, into a database of its own.
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY,
                            nullptr) != SQLITE_OK) {
            fault = notLoaded(QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
        } else {
            sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
            char *error = nullptr;
            if (sqlite3_load_extension(db, file.constData(), nullptr, &error) != SQLITE_OK) {
                fault = notLoaded(QString::fromUtf8(error ? error : sqlite3_errmsg(db)));
            } else {
                const std::optional<QStringList> held = functionsOf(db);
                for (const QString &name : held ? jetExtensionFunctions() : QStringList())
                    if (!held->contains(name))
                        fault.missing << name;
                if (!fault.missing.isEmpty())
                    fault.kind = JetExtensionFault::Kind::FunctionsMissing;
            }
            sqlite3_free(error);
        }
        sqlite3_close(db);
    }
    dlclose(handle);
    if (!fault)
        rememberServed(file, bytes);
    return fault;
}

} // namespace pb
