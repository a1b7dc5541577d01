#include "platform/db/JetExtension.h"

#include <QFile>

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <optional>
#include <sqlite3.h>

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
    if (cutShort(path))
        return {JetExtensionFault::Kind::CutShort, {}, {}};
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
    return fault;
}

} // namespace pb
