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
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/db/TestSeams.h"
#include "platform/runtime/SystemText.h"

namespace pb
{

namespace
{

// The entry points SQLite looks for in a library loaded without one named:
// the general one, then the one its file name gives.
constexpr const char *kEntryPoints[] = {"sqlite3_extension_init", "sqlite3_tallyrajetext_init"};

// Every form of every function of the library, as it registers them.
struct Form {
    const char *name;
    int arguments;
};
constexpr Form kForms[] = {
#define JET_FUNCTION(name, argc, deterministic, fn) {#name, argc},
#include "platform/db/JetFunctions.h"
#undef JET_FUNCTION
};

JetExtensionFault faultOfKind(JetExtensionFault::Kind kind, const QString &reason = {})
{
    JetExtensionFault fault;
    fault.kind = kind;
    fault.reason = reason;
    return fault;
}

// ---- the file's headers -----------------------------------------------------

// The machine an ELF file was built for, from its header; nothing for a file
// that is no ELF file (the loader tells what it is).
std::optional<int> elfMachineOf(QFile &f)
{
    unsigned char head[EI_NIDENT + 4];
    if (!f.seek(0) || f.read(reinterpret_cast<char *>(head), sizeof head) != qint64(sizeof head) ||
        std::memcmp(head, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    // e_machine follows e_type, in the byte order the header names.
    const unsigned char *machine = head + EI_NIDENT + 2;
    if (head[EI_DATA] == ELFDATA2LSB)
        return machine[0] | machine[1] << 8;
    if (head[EI_DATA] == ELFDATA2MSB)
        return machine[0] << 8 | machine[1];
    return std::nullopt;
}

// The machine this program was built for, as the header of its own code
// says; 0 where that cannot be read.
int thisMachine()
{
    Dl_info info = {};
    if (!::dladdr(reinterpret_cast<void *>(&jetExtensionFault), &info) || !info.dli_fbase)
        return 0;
    const auto *header = static_cast<const ElfW(Ehdr) *>(info.dli_fbase);
    return std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 ? header->e_machine : 0;
}

// Whether the file is a library of this system's kind shorter than its own
// headers say: cut inside its header, its table of program headers, a part
// it loads, or its table of section headers (which the linker writes last).
// Anything else that is no such library is left to the loader, which reads
// headers without mapping them and tells what is wrong.
bool cutShort(QFile &f)
{
    const quint64 size = quint64(f.size());
    ElfW(Ehdr) header = {};
    if (!f.seek(0))
        return false;
    const qint64 read = f.read(reinterpret_cast<char *>(&header), sizeof header);
    if (read < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        (read > EI_CLASS && header.e_ident[EI_CLASS] != ELFCLASS64))
        return false;
    if (read < qint64(sizeof header))
        return true;
    if (header.e_phentsize != sizeof(ElfW(Phdr)))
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
    // Where the count of sections is too large for the header, the first
    // section header holds it: that one at least is there.
    const quint64 sections = header.e_shnum ? header.e_shnum : 1;
    return header.e_shoff != 0 && header.e_shentsize == sizeof(ElfW(Shdr)) &&
           (header.e_shoff > size || sections * sizeof(ElfW(Shdr)) > size - header.e_shoff);
}

// ---- the trial, in the child ------------------------------------------------

// A trial's answer as the child hands it over: one letter for how it ended,
// then its words.
constexpr char kServes = 'K';  // it serves
constexpr char kRefused = 'N'; // the loader or SQLite refused it: their words follow
constexpr char kLacks = 'M';   // forms it lacks follow, "name count" a line

// What the child writes, in memory of its own: whatever a library does to
// the allocator is then no harm to the answer.
struct Answer {
    char text[16384];
    size_t size = 0;
    void put(const char *s, size_t n)
    {
        n = std::min(n, sizeof text - size);
        std::memcpy(text + size, s, n);
        size += n;
    }
    void put(const char *s)
    {
        if (s)
            put(s, std::strlen(s));
    }
};

// Whether the database holds the function `form` with its count of arguments:
// a statement that calls it so is prepared (not run), as SQLite resolves a
// function by its name and count.
bool holds(sqlite3 *db, const Form &form)
{
    char sql[128] = "SELECT ";
    std::strncat(sql, form.name, 64);
    std::strcat(sql, "(");
    for (int i = 0; i < form.arguments && i < 8; ++i)
        std::strcat(sql, i ? ",NULL" : "NULL");
    std::strcat(sql, ")");
    sqlite3_stmt *st = nullptr;
    const bool found = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK;
    sqlite3_finalize(st);
    return found;
}

// Loads the library as the driver does, runs its entry point on a database
// of its own held in memory, looks for every form of the functions, and
// unloads it again (its destructors run). Calls nothing of Qt: it runs in a
// child process that holds one thread of this one's.
void tryTheLibrary(const char *file, Answer &answer)
{
    ::dlerror();
    void *handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        answer.put(&kRefused, 1);
        answer.put(::dlerror());
        return;
    }
    bool entry = false;
    for (const char *name : kEntryPoints) {
        ::dlerror();
        if (::dlsym(handle, name)) {
            entry = true;
            break;
        }
        if (answer.size == 0) {
            // The loader's words on the first: a library that has neither is no extension.
            answer.put(&kRefused, 1);
            answer.put(::dlerror());
        }
    }
    if (entry) {
        answer.size = 0;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY,
                            nullptr) != SQLITE_OK) {
            answer.put(&kRefused, 1);
            answer.put(db ? sqlite3_errmsg(db) : "out of memory");
        } else {
            sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
            char *error = nullptr;
            if (sqlite3_load_extension(db, file, nullptr, &error) != SQLITE_OK) {
                answer.put(&kRefused, 1);
                answer.put(error ? error : sqlite3_errmsg(db));
            } else {
                answer.put(&kLacks, 1);
                for (const Form &form : kForms) {
                    if (holds(db, form))
                        continue;
                    const char count[2] = {char('0' + form.arguments), '\n'};
                    answer.put(form.name);
                    answer.put(" ");
                    answer.put(count, 2);
                }
                if (answer.size == 1)
                    answer.text[0] = kServes;
            }
            sqlite3_free(error);
        }
        // The library goes with the database that loaded it.
        sqlite3_close(db);
    }
    ::dlclose(handle);
}

// How long each trial may take before it counts as one that never ends. A
// good library is tried in a few milliseconds; the bound leaves room for a
// machine slowed down a thousand times, and a trial that runs out is made
// once more before the library is refused.
constexpr std::chrono::milliseconds kTrialBound{5000};
std::chrono::milliseconds trialBound = kTrialBound;

// How the child of a trial ends by itself once it answered: a code no loader
// or library ends a process with (the loader's own fatal errors end it with 127).
constexpr int kTrialDone = 0x4c;

// How a trial ended.
struct Trial {
    enum class End {
        Done,      // the child answered (`answer`)
        Ended,     // the trial ended the child: by `signal`, or by itself with `words` written
        OutOfTime, // it did not end in time, and was ended
        NotMade,   // no child could be made
    };
    End end = End::NotMade;
    int signal = 0;
    QByteArray words;
    QByteArray answer;
};

// Reads what `fd` has now into `into` (no more than 16 KiB of it kept),
// closing it at its end.
void drain(int &fd, QByteArray &into)
{
    char buffer[4096];
    for (ssize_t n; fd >= 0;) {
        n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (into.size() < 16384)
                into.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            ::close(fd);
            fd = -1;
        }
        return;
    }
}

// Tries `file` in a child process and tells how that ended.
//
// The child is a copy of this process with the calling thread only, and with
// every lock the other threads (Qt's among them) held at the fork held still.
// glibc's fork leaves the loader's own lock and the memory allocator usable
// in the child; SQLite is used by this thread alone, which was in none of its
// calls at the fork. So the child calls nothing else (no Qt), and ends with
// _exit, running none of the parent's handlers at exit nor flushing its
// copies of the parent's buffers. A helper program started afresh would
// need no such care, but would have to be shipped and found beside the
// library, and be started for every check. A child caught all the same
// (another thread in the middle of loading a library as it was copied) runs
// out of time, and is tried again.
Trial trialInAChild(const QByteArray &file)
{
    using namespace std::chrono_literals;
    // The child's error output and its answer come through pipes, whose ends
    // closing tell that it ended, at once. Read without waiting: a process
    // the library started may hold the other ends after the child has gone.
    int words[2] = {-1, -1};
    int answer[2] = {-1, -1};
    auto closeAll = [&] {
        for (int *end : {&words[0], &words[1], &answer[0], &answer[1]})
            if (*end >= 0) {
                ::close(*end);
                *end = -1;
            }
    };
    if (::pipe2(words, O_CLOEXEC) != 0 || ::pipe2(answer, O_CLOEXEC) != 0 ||
        ::fcntl(words[0], F_SETFL, O_NONBLOCK) != 0 || ::fcntl(answer[0], F_SETFL, O_NONBLOCK) != 0) {
        closeAll();
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // No handler of the parent's runs on the child's end, no signal the
        // parent held back stays held, and no core file is left for every
        // start beside a damaged library.
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal)
            ::sigaction(signal, &byDefault, nullptr);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        ::dup2(words[1], STDERR_FILENO);
        static Answer told;
        tryTheLibrary(file.constData(), told);
        for (size_t done = 0; done < told.size;) {
            const ssize_t n = ::write(answer[1], told.text + done, told.size - done);
            if (n <= 0 && errno != EINTR)
                ::_exit(1);
            done += size_t(std::max<ssize_t>(n, 0));
        }
        ::_exit(kTrialDone);
    }
    ::close(words[1]);
    ::close(answer[1]);
    words[1] = answer[1] = -1;
    if (pid < 0) {
        closeAll();
        return {};
    }
    Trial trial;
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + trialBound;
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
            closeAll();
            return {Trial::End::OutOfTime, 0, {}, {}};
        }
        // Woken by the child's words or its end; after the ends of both pipes
        // (the child then all but gone) it is looked at again soon.
        pollfd ends[] = {{words[0], POLLIN, 0}, {answer[0], POLLIN, 0}};
        const bool open = words[0] >= 0 || answer[0] >= 0;
        const std::chrono::nanoseconds nap = std::min<std::chrono::nanoseconds>(left, open ? 50ms : 50us);
        const timespec wait = {time_t(nap.count() / 1000000000), long(nap.count() % 1000000000)};
        if (::ppoll(ends, open ? 2 : 0, &wait, nullptr) > 0) {
            drain(words[0], trial.words);
            drain(answer[0], trial.answer);
        }
    }
    // What the child wrote just before it ended, the pipes now closed.
    drain(words[0], trial.words);
    drain(answer[0], trial.answer);
    closeAll();
    if (!ended)
        return {};
    if (WIFEXITED(status) && WEXITSTATUS(status) == kTrialDone) {
        trial.end = Trial::End::Done;
    } else {
        trial.end = Trial::End::Ended;
        trial.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return trial;
}

// The trial of `file` whose end tells of the file: one that ends the child or
// runs out of time is made again, and a child that answered the second time
// tells that the first met trouble of the machine's (memory run out, another
// thread's lock held at the fork), not of the file. Made here, in this
// process, where no child can be made at all.
Trial trialOf(const QByteArray &file)
{
    const Trial first = trialInAChild(file);
    if (first.end == Trial::End::Done)
        return first;
    if (first.end == Trial::End::NotMade) {
        Answer answer;
        tryTheLibrary(file.constData(), answer);
        return {Trial::End::Done, 0, {}, QByteArray(answer.text, qsizetype(answer.size))};
    }
    const Trial again = trialInAChild(file);
    if (again.end == Trial::End::Done || again.end == Trial::End::Ended)
        return again;
    return first;
}

// ---- what the trial tells ---------------------------------------------------

// The words of the loader or of SQLite on the file: the loader's start with
// its path, which the caller names, as its bytes (in the language setting's
// character set, the words after it need not read as those).
QString refusalWords(const QByteArray &file, QByteArray words)
{
    if (words.startsWith(file + ": "))
        words.remove(0, file.size() + 2);
    return fromLocaleCharset(words.constData()).trimmed();
}

// The forms a library lacks, as the child listed them: each function once,
// in the order of their names.
QList<JetExtensionFault::Missing> missingForms(const QByteArray &listed)
{
    std::map<QString, QList<int>> lacking;
    for (const QByteArray &line : listed.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0)
            lacking[QString::fromLatin1(line.left(blank))] << line.mid(blank + 1).toInt();
    }
    QList<JetExtensionFault::Missing> missing;
    for (const auto &[name, arguments] : lacking) {
        const auto forms = std::count_if(std::begin(kForms), std::end(kForms), [&name = name](const Form &f) {
            return name == QLatin1String(f.name);
        });
        missing.append({name, arguments, arguments.size() == forms});
    }
    return missing;
}

JetExtensionFault faultOf(const QByteArray &file, const Trial &trial)
{
    using Kind = JetExtensionFault::Kind;
    if (trial.end == Trial::End::Ended) {
        JetExtensionFault fault = faultOfKind(
            Kind::CrashesTheLoader, trial.signal ? SystemSignalText(trial.signal)
                                                 : fromLocaleCharset(trial.words.constData()).trimmed());
        fault.signal = trial.signal;
        return fault;
    }
    if (trial.end == Trial::End::OutOfTime) {
        JetExtensionFault fault = faultOfKind(Kind::Hangs);
        fault.waited = trialBound;
        return fault;
    }
    const char told = trial.answer.isEmpty() ? kRefused : trial.answer.at(0);
    if (told == kRefused)
        return faultOfKind(Kind::NotLoaded, refusalWords(file, trial.answer.mid(1)));
    JetExtensionFault fault;
    if (told == kLacks) {
        fault.kind = Kind::FunctionsMissing;
        fault.missing = missingForms(trial.answer.mid(1));
    }
    return fault;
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

} // namespace

void setJetExtensionTrialBoundForTesting(std::chrono::milliseconds bound)
{
    trialBound = bound.count() > 0 ? bound : kTrialBound;
}

QString elfMachineName(int machine)
{
    static const std::map<int, const char *> names = {
        {EM_386, "i386"},     {EM_X86_64, "x86-64"},    {EM_ARM, "ARM"},         {EM_AARCH64, "AArch64"},
        {EM_RISCV, "RISC-V"}, {EM_PPC, "PowerPC"},      {EM_PPC64, "PowerPC64"}, {EM_S390, "s390"},
        {EM_MIPS, "MIPS"},    {EM_SPARCV9, "SPARC V9"}, {EM_IA_64, "IA-64"},     {258, "LoongArch"},
    };
    const auto found = names.find(machine);
    return found != names.end() ? QString::fromLatin1(found->second) : QString();
}

QString thisMachineName()
{
    utsname system = {};
    return ::uname(&system) == 0 ? QString::fromLatin1(system.machine) : QString();
}

JetExtensionFault jetExtensionFault(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    // A file the user may not read is no damaged one: it is told as what it is.
    const int readable = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (readable < 0)
        return faultOfKind(JetExtensionFault::Kind::Unreadable, SystemErrorText(errno));
    QFile f;
    if (!f.open(readable, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(readable);
        return faultOfKind(JetExtensionFault::Kind::Unreadable, SystemErrorText(EIO));
    }
    // The loader passes over a library of another machine as if there were
    // no file at all, and its words say just that.
    if (const std::optional<int> machine = elfMachineOf(f);
        machine && thisMachine() && *machine != thisMachine()) {
        JetExtensionFault fault = faultOfKind(JetExtensionFault::Kind::OtherMachine);
        fault.machine = *machine;
        return fault;
    }
    if (cutShort(f))
        return faultOfKind(JetExtensionFault::Kind::CutShort);
    QByteArray bytes;
    if (f.size() <= kLargestKept && f.seek(0))
        bytes = f.readAll();
    f.close();
    if (servedBefore(file, bytes))
        return {};
    const JetExtensionFault fault = faultOf(file, trialOf(file));
    if (!fault)
        rememberServed(file, bytes);
    return fault;
}

} // namespace pb
