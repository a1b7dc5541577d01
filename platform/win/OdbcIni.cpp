#include "platform/win/OdbcIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <odbcinst.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <vector>

#include "platform/runtime/Characters.h"
#include "platform/runtime/HeldFile.h"
#include "platform/win/TestSeams.h"

namespace pb
{

namespace odbcini
{

namespace
{

constexpr const char *kOdbcIni = "odbc.ini";
constexpr const char *kOdbcInstIni = "odbcinst.ini";

// The driver manager keeps its configuration mode per process; every call here
// sets the mode it needs and puts the previous one back.
class ConfigMode
{
public:
    explicit ConfigMode(UWORD mode)
    {
        if (!SQLGetConfigMode(&old_))
            old_ = ODBC_BOTH_DSN;
        SQLSetConfigMode(mode);
    }
    ~ConfigMode() { SQLSetConfigMode(old_); }
    ConfigMode(const ConfigMode &) = delete;
    ConfigMode &operator=(const ConfigMode &) = delete;

private:
    UWORD old_ = ODBC_BOTH_DSN;
};

// Splits a list of zero-terminated names ending with an empty one.
QStringList splitNames(const std::vector<char> &buf, int len)
{
    QStringList out;
    int start = 0;
    for (int i = 0; i < len && i < int(buf.size()); ++i) {
        if (buf[size_t(i)] == '\0') {
            if (i == start)
                break;
            out << fromUtf8AsIs(QByteArrayView(buf.data() + start, i - start));
            start = i + 1;
        }
    }
    return out;
}

QStringList listOf(const char *section, const char *file, UWORD mode)
{
    ConfigMode m(mode);
    std::vector<char> buf(64 * 1024, '\0');
    const int n = SQLGetPrivateProfileString(section, nullptr, "", buf.data(), int(buf.size()), file);
    if (n <= 0)
        return {};
    return splitNames(buf, n);
}

bool readFrom(const QString &section, const QString &name, QString &value, const char *file, UWORD mode)
{
    forgetCachedReads();
    ConfigMode m(mode);
    // A default no real value has tells "missing" from "empty".
    static const char kMissing[] = "\x01missing\x01";
    std::vector<char> buf(8192, '\0');
    const QByteArray s = section.toUtf8();
    const QByteArray k = name.toUtf8();
    const int n =
        SQLGetPrivateProfileString(s.constData(), k.constData(), kMissing, buf.data(), int(buf.size()), file);
    if (n < 0)
        return false;
    const QString v = fromUtf8AsIs(QByteArrayView(buf.data()));
    if (v == QLatin1String(kMissing))
        return false;
    value = v;
    return true;
}

bool isSqliteLibrary(const QString &path)
{
    return QFileInfo(path).fileName().startsWith(QLatin1String("libsqlite3odbc"));
}

thread_local WriteFailure lastFailure;

bool failWrite(WriteFailure::Stage stage, const QString &file, int error)
{
    lastFailure = WriteFailure{stage, file, error};
    return false;
}

// --- the file as the driver manager reads it -------------------------------
//
// Lines end at '\n'. Before the first section only blank lines and comments
// ('#' or ';' after blanks) may stand, and the section's '[' must be the
// line's first character: anything else makes the driver manager read no data
// source from the file at all. From the first section on, leading blanks are
// skipped; "[name" (up to ']' or the line's end) opens a section, "#" and ";"
// lines are comments, and any other line is a key: its name up to the first
// '=' and its value after it, both without surrounding blanks (a line without
// '=' is a key with an empty value). Names of sections and keys match without
// regard to case; only the first section of a name and the first key of a
// name in it are read.

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

QByteArray trimmed(const QByteArray &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct IniText {
    QList<QByteArray> lines; // without their '\n'
    int malformed = -1;      // index of the line that keeps the file from being read
    // The file's last line when no line break ends it: it stays so while it
    // is last (another data source's last value keeps its bytes).
    QByteArray unterminated;
    struct Section {
        QByteArray name;
        int header = 0; // index of the "[name" line
        int end = 0;    // index after its last line
    };
    QList<Section> sections;

    enum class Kind { Blank, Comment, Section, Key };
    static Kind kindOf(const QByteArray &line)
    {
        const QByteArray t = trimmed(line);
        if (t.isEmpty())
            return Kind::Blank;
        if (t.startsWith('#') || t.startsWith(';'))
            return Kind::Comment;
        if (t.startsWith('['))
            return Kind::Section;
        return Kind::Key;
    }
    static QByteArray sectionName(const QByteArray &line)
    {
        QByteArray t = trimmed(line).mid(1);
        const qsizetype close = t.indexOf(']');
        return trimmed(close < 0 ? t : t.left(close));
    }
    static QByteArray keyName(const QByteArray &line)
    {
        const QByteArray t = trimmed(line);
        const qsizetype eq = t.indexOf('=');
        return trimmed(eq < 0 ? t : t.left(eq));
    }

    explicit IniText(const QByteArray &bytes)
    {
        lines = bytes.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast(); // what follows the last line break
        else if (!lines.isEmpty())
            unterminated = lines.last();
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            const Kind kind = kindOf(line);
            if (sections.isEmpty() && kind != Kind::Blank && kind != Kind::Comment &&
                !(kind == Kind::Section && line.startsWith('['))) {
                malformed = i;
                return;
            }
            if (kind == Kind::Section) {
                if (!sections.isEmpty())
                    sections.last().end = i;
                sections.append({sectionName(line), i, int(lines.size())});
            }
        }
    }

    const Section *first(const QByteArray &name) const
    {
        for (const Section &s : sections)
            if (sameName(s.name, name))
                return &s;
        return nullptr;
    }

    QByteArray text() const
    {
        QByteArray out;
        for (const QByteArray &line : lines)
            out += line + '\n';
        if (!unterminated.isEmpty() && !lines.isEmpty() && lines.last() == unterminated)
            out.chop(1);
        return out;
    }
};

// The file at `path` whole; false with errno when it cannot be read. A
// missing file reads as empty.
bool readWhole(const QString &path, QByteArray &bytes, int &error)
{
    bytes.clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return error == ENOENT;
    }
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buf, n);
    }
    ::close(fd);
    return true;
}

// Where the user's odbc.ini really is: links are followed to the file they
// lead to, so that replacing the file keeps them; the links passed (absolute
// paths), and whether they lead round (a link met a second time, or more of
// them in a row than the system follows).
struct IniLinks {
    QString path;
    QStringList links;
    bool loops = false;
};

IniLinks followIniLinks()
{
    // The system gives up after 40 links in a row.
    constexpr int kMostLinks = 40;
    IniLinks found;
    QString path = QFileInfo(userIniPath()).absoluteFilePath();
    while (QFileInfo(path).isSymLink()) {
        if (found.links.contains(path) || found.links.size() == kMostLinks) {
            found.loops = true;
            break;
        }
        found.links << path;
        const QString target = QFileInfo(path).symLinkTarget();
        if (target.isEmpty())
            break;
        path = target;
    }
    found.path = QFileInfo(path).absoluteFilePath();
    return found;
}

QString resolvedIniPath()
{
    return followIniLinks().path;
}

// Fails the writes of a new odbc.ini with this errno when not 0 (tests).
int failWritesWith = 0;

// The start of the names a replacement of `path` writes its new file under
// before the rename: "." + the file's name + "." and six characters after it,
// the name cut (at a character's end) where that would be longer than a
// folder takes, so that any file a folder holds can be replaced.
QString replacementPrefix(const QFileInfo &info)
{
    constexpr qsizetype kNameMax = 255, kAround = 1 + 1 + 6;
    QByteArray name = QFile::encodeName(info.fileName());
    if (name.size() + kAround > kNameMax) {
        qsizetype keep = kNameMax - kAround;
        // Not inside a UTF-8 sequence: back to the byte that starts one.
        while (keep > 0 && (uchar(name.at(keep)) & 0xC0) == 0x80)
            --keep;
        name.truncate(keep);
    }
    return QStringLiteral(".") + QFile::decodeName(name) + u'.';
}

// Removes what an earlier replacement of `path` left beside it when it was
// stopped before its rename: files of the replacement's own names, ours, and
// held by no replacement still writing them (each holds its file).
void removeStoppedReplacements(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = replacementPrefix(info);
    const QFileInfoList found = QDir(info.absolutePath())
                                    .entryInfoList({prefix + QStringLiteral("??????")},
                                                   QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &left : found)
        if (left.ownerId() == ::geteuid())
            if (const HeldFile stopped = holdIfFree(left.absoluteFilePath()); stopped.held())
                QFile::remove(stopped.path());
}

// Writes `bytes` as the new content of `path`: a file made beside it (held
// while it is written, so that another start's tidying leaves it alone),
// synced, then renamed over it, with the old file's permissions and owner.
bool replaceFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray pattern = QFile::encodeName(QDir(folder).filePath(replacementPrefix(info))) + "XXXXXX";
    int made = 0;
    const HeldFile temp = makeHeldFile(pattern, 0, &made);
    if (!temp.held())
        return failWrite(WriteFailure::Stage::Create, folder, made);
    const int fd = temp.fd();
    const QByteArray tempName = QFile::encodeName(temp.path());
    // The new file goes again: what is left to name is the file, or the
    // folder it was written in.
    auto fail = [&](WriteFailure::Stage stage, int error) {
        ::unlink(tempName.constData());
        return failWrite(stage, stage == WriteFailure::Stage::Replace ? path : folder, error);
    };
    struct stat old = {};
    if (::stat(QFile::encodeName(path).constData(), &old) == 0) {
        // Only the superuser may give the file back to its owner; anyone else
        // owns both anyway.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && geteuid() == 0)
            return fail(WriteFailure::Stage::Write, errno);
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(WriteFailure::Stage::Write, errno);
    }
    for (qsizetype done = 0; done < bytes.size();) {
        if (failWritesWith != 0)
            return fail(WriteFailure::Stage::Write, failWritesWith);
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(WriteFailure::Stage::Write, n < 0 ? errno : ENOSPC);
        done += n;
    }
    if (::fsync(fd) != 0)
        return fail(WriteFailure::Stage::Write, errno);
    if (::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0)
        return fail(WriteFailure::Stage::Replace, errno);
    // The rename itself reaches the disk with the folder.
    if (const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    removeStoppedReplacements(path);
    return true;
}

} // namespace

QString userIniPath()
{
    const QByteArray env = qgetenv("ODBCINI");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    // unixODBC takes the home folder from the password database, not from $HOME.
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        return QDir(QString::fromLocal8Bit(pw->pw_dir)).filePath(QStringLiteral(".odbc.ini"));
    return QDir::home().filePath(QStringLiteral(".odbc.ini"));
}

QStringList dsnNames()
{
    return listOf(nullptr, kOdbcIni, ODBC_USER_DSN);
}

bool dsnExists(const QString &dsn)
{
    for (const QString &n : dsnNames())
        if (n.compare(dsn, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList valueNames(const QString &dsn)
{
    if (!dsnExists(dsn))
        return {};
    const QByteArray s = dsn.toUtf8();
    return listOf(s.constData(), kOdbcIni, ODBC_USER_DSN);
}

bool readValue(const QString &dsn, const QString &name, QString &value)
{
    if (!dsnExists(dsn))
        return false;
    return readFrom(dsn, name, value, kOdbcIni, ODBC_USER_DSN);
}

bool writeValue(const QString &dsn, const QString &name, const QString &value)
{
    return updateDsn(dsn, {{name, value}});
}

bool removeValue(const QString &dsn, const QString &name)
{
    QString dummy;
    if (!readValue(dsn, name, dummy))
        return false;
    return updateDsn(dsn, {}, {name});
}

bool removeDsn(const QString &dsn)
{
    if (!dsnExists(dsn))
        return false;
    return updateDsn(dsn, {}, {}, true);
}

UserIni inspectUserIni()
{
    UserIni ini;
    const IniLinks links = followIniLinks();
    ini.path = links.path;
    ini.folder = QFileInfo(ini.path).absolutePath();
    ini.links = links.links;
    if (links.loops) {
        ini.found = UserIni::Found::LinkLoop;
        ini.osError = ELOOP;
        return ini;
    }
    const QByteArray path = QFile::encodeName(ini.path);
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0) {
        ini.osError = errno;
        struct stat dir = {};
        if (ini.osError == ENOENT || ini.osError == ENOTDIR) {
            const bool folder = ::stat(QFile::encodeName(ini.folder).constData(), &dir) == 0;
            ini.found = folder && S_ISDIR(dir.st_mode) ? UserIni::Found::Nothing : UserIni::Found::NoFolder;
            if (ini.found == UserIni::Found::Nothing)
                ini.osError = 0;
        } else {
            ini.found = UserIni::Found::Unreadable;
        }
        return ini;
    }
    if (S_ISDIR(st.st_mode)) {
        ini.found = UserIni::Found::Folder;
        return ini;
    }
    if (!S_ISREG(st.st_mode)) {
        ini.found = UserIni::Found::NotAFile;
        return ini;
    }
    QByteArray bytes;
    int error = 0;
    if (!readWhole(ini.path, bytes, error)) {
        ini.found = UserIni::Found::Unreadable;
        ini.osError = error;
        return ini;
    }
    const IniText text(bytes);
    if (text.malformed >= 0) {
        ini.found = UserIni::Found::Malformed;
        ini.line = text.malformed + 1;
        // Read with a byte order mark it starts with, which is what is wrong here.
        ini.lineText = fromUtf8AsIs(text.lines.at(text.malformed));
        return ini;
    }
    ini.found = UserIni::Found::File;
    return ini;
}

WriteFailure lastWriteFailure()
{
    return lastFailure;
}

void failOdbcIniWritesForTesting(int error)
{
    failWritesWith = error;
}

bool updateDsn(const QString &dsn, const QList<QPair<QString, QString>> &values, const QStringList &remove,
               bool removeSection)
{
    lastFailure = WriteFailure();
    const QString path = resolvedIniPath();
    QByteArray bytes;
    int error = 0;
    if (!readWhole(path, bytes, error))
        return failWrite(WriteFailure::Stage::Read, path, error);
    IniText text(bytes);
    if (text.malformed >= 0)
        return failWrite(WriteFailure::Stage::Malformed, path, 0);
    for (const auto &v : values)
        if (v.first.contains(u'\n') || v.second.contains(u'\n') || v.first.contains(u'='))
            return failWrite(WriteFailure::Stage::Check, path, EINVAL); // the file cannot carry it
    const QByteArray name = dsn.toUtf8();

    QList<QByteArray> &lines = text.lines;
    if (removeSection) {
        // Every section of the name: a later one would be read once the first is gone.
        for (qsizetype i = text.sections.size() - 1; i >= 0; --i) {
            const IniText::Section &s = text.sections.at(i);
            if (sameName(s.name, name))
                lines.remove(s.header, s.end - s.header);
        }
    } else if (const IniText::Section *section = text.first(name)) {
        const int header = section->header;
        int end = section->end;
        // A header without its ']' is read all the same; it gets it back.
        if (!trimmed(lines.at(header)).contains(']'))
            lines[header] = '[' + name + ']';
        // The first key of each name is what the driver manager reads: it
        // takes the value; a later one of a name written or removed goes.
        auto indexOf = [&values](const QByteArray &name) {
            for (qsizetype v = 0; v < values.size(); ++v)
                if (sameName(values.at(v).first.toUtf8(), name))
                    return v;
            return qsizetype(-1);
        };
        QList<bool> written(values.size(), false);
        int lastKey = header;
        for (int i = header + 1; i < end;) {
            if (IniText::kindOf(lines.at(i)) != IniText::Kind::Key) {
                ++i;
                continue;
            }
            const QByteArray key = IniText::keyName(lines.at(i));
            const qsizetype v = indexOf(key);
            if (v >= 0 && !written[v]) {
                lines[i] = values.at(v).first.toUtf8() + '=' + values.at(v).second.toUtf8();
                written[v] = true;
            } else if (v >= 0 || std::any_of(remove.begin(), remove.end(),
                                             [&](const QString &r) { return sameName(r.toUtf8(), key); })) {
                lines.removeAt(i);
                --end;
                continue;
            }
            lastKey = i++;
        }
        int at = lastKey + 1;
        for (qsizetype v = 0; v < values.size(); ++v)
            if (!written[v])
                lines.insert(at++, values.at(v).first.toUtf8() + '=' + values.at(v).second.toUtf8());
    } else if (!values.isEmpty()) {
        if (!lines.isEmpty() && !trimmed(lines.last()).isEmpty())
            lines.append(QByteArray());
        lines.append('[' + name + ']');
        for (const auto &v : values)
            lines.append(v.first.toUtf8() + '=' + v.second.toUtf8());
    }
    const QByteArray out = text.text();
    if (out == bytes && QFileInfo::exists(path))
        return true;
    if (!replaceFile(path, out))
        return false;
    forgetCachedReads();
    return true;
}

void forgetCachedReads()
{
    // The driver manager forgets what it read after every write it commits;
    // one to the null device commits nothing anywhere.
    SQLWritePrivateProfileString("ODBC", nullptr, nullptr, "/dev/null");
}

UserDsnsOnly::UserDsnsOnly()
{
    UWORD old = ODBC_BOTH_DSN;
    if (!SQLGetConfigMode(&old))
        old = ODBC_BOTH_DSN;
    old_ = old;
    SQLSetConfigMode(ODBC_USER_DSN);
}

UserDsnsOnly::~UserDsnsOnly()
{
    SQLSetConfigMode(UWORD(old_));
}

QString sqliteDriver()
{
    // A registered driver is preferred: its name keeps odbc.ini readable and
    // survives library upgrades.
    std::vector<char> buf(16 * 1024, '\0');
    WORD used = 0;
    QStringList drivers;
    if (SQLGetInstalledDrivers(buf.data(), WORD(buf.size()), &used))
        drivers = splitNames(buf, int(buf.size()));
    QString unregisteredPath;
    for (const QString &d : drivers) {
        QString lib;
        if (!readFrom(d, QStringLiteral("Driver"), lib, kOdbcInstIni, ODBC_BOTH_DSN))
            continue;
        if (isSqliteLibrary(lib))
            return d;
    }
    // An installed but unregistered driver: look where the registered drivers live.
    for (const QString &d : drivers) {
        QString lib;
        if (!readFrom(d, QStringLiteral("Driver"), lib, kOdbcInstIni, ODBC_BOTH_DSN))
            continue;
        const QFileInfo fi(lib);
        if (fi.isAbsolute()) {
            const QString candidate = fi.dir().filePath(QStringLiteral("libsqlite3odbc.so"));
            if (QFileInfo::exists(candidate))
                return candidate;
        }
    }
    return {};
}

namespace
{

// The keys the SQLite driver reads from a data source whose effect the
// connection cannot set itself: the journal mode it would switch the
// database to, and a file it would log every call into.
const QStringList &keysTakenOut()
{
    static const QStringList keys = {QStringLiteral("JournalMode"), QStringLiteral("Tracefile")};
    return keys;
}

// What the driver's yes/no keys take for yes.
bool driverYes(const QString &value)
{
    return !value.isEmpty() && QStringLiteral("Yy123456789Tt").contains(value.at(0));
}

} // namespace

bool namesSqliteDriver(const QString &driver)
{
    if (driver.isEmpty())
        return false;
    if (driver.compare(sqliteDriver(), Qt::CaseInsensitive) == 0 || isSqliteLibrary(driver))
        return true;
    QString lib;
    return readFrom(driver, QStringLiteral("Driver"), lib, kOdbcInstIni, ODBC_BOTH_DSN) &&
           isSqliteLibrary(lib);
}

QStringList sqliteDsnDifferences(const QString &dsn, const QString &databasePath)
{
    QStringList wrong;
    QString v;
    if (!readValue(dsn, QStringLiteral("Database"), v) || v != databasePath)
        wrong << QStringLiteral("Database");
    if (!readValue(dsn, QStringLiteral("Driver"), v) || !namesSqliteDriver(v))
        wrong << QStringLiteral("Driver");
    if (!readValue(dsn, QStringLiteral("StepAPI"), v) || !driverYes(v))
        wrong << QStringLiteral("StepAPI");
    // A library the file cannot name is named by the connection alone.
    const QString ext = jetExtensionPath();
    if (!ext.isEmpty() && driverRoadsFor(QStringLiteral("LoadExt"), ext).odbcIni &&
        (!readValue(dsn, QStringLiteral("LoadExt"), v) || v != ext))
        wrong << QStringLiteral("LoadExt");
    for (const QString &key : keysTakenOut())
        if (readValue(dsn, key, v) && !v.trimmed().isEmpty())
            wrong << key;
    return wrong;
}

bool writeSqliteDsn(const QString &dsn, const QString &databasePath,
                    const QList<QPair<QString, QString>> &values)
{
    const QString driver = sqliteDriver();
    if (driver.isEmpty())
        return failWrite(WriteFailure::Stage::None, QString(), 0);
    QList<QPair<QString, QString>> all = values;
    auto put = [&all](const QString &name, const QString &value) {
        for (auto &v : all)
            if (v.first.compare(name, Qt::CaseInsensitive) == 0) {
                v.second = value;
                return;
            }
        all.append({name, value});
    };
    put(QStringLiteral("Driver"), driver);
    put(QStringLiteral("Database"), databasePath);
    // Without it the driver copies a whole result into memory at execute; with it
    // rows are read from the database as they are fetched.
    put(QStringLiteral("StepAPI"), QStringLiteral("1"));
    const QString ext = jetExtensionPath();
    QStringList remove = keysTakenOut();
    if (!ext.isEmpty() && driverRoadsFor(QStringLiteral("LoadExt"), ext).odbcIni)
        put(QStringLiteral("LoadExt"), ext);
    else
        remove << QStringLiteral("LoadExt"); // an older one would name another program's library
    if (!updateDsn(dsn, all, remove))
        return false;
    // Read back as the driver will read it.
    if (!sqliteDsnDifferences(dsn, databasePath).isEmpty())
        return failWrite(WriteFailure::Stage::Check, resolvedIniPath(), 0);
    return true;
}

} // namespace odbcini

DriverRoads driverRoadsFor(const QString &key, const QString &value)
{
    DriverRoads roads;
    roads.connectionString = !value.contains(u';');
    const QByteArray bytes = value.toUtf8();
    roads.odbcIni = !value.contains(u'\n') && odbcini::trimmed(bytes) == bytes;
    if (key.compare(QLatin1String("LoadExt"), Qt::CaseInsensitive) == 0) {
        roads.splitAtComma = value.contains(u',');
        roads.tooLong = value.toUtf8().size() > kLongestLoadExt;
        if (roads.splitAtComma || roads.tooLong)
            roads.connectionString = roads.odbcIni = false;
    }
    return roads;
}

QString dsnOf(const QString &connectionString)
{
    for (const QString &part : connectionString.split(u';')) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0 && part.left(eq).trimmed().compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1);
    }
    return {};
}

QStringList jetExtensionFolders()
{
    if (!QCoreApplication::instance())
        return {};
    const QString program = QCoreApplication::applicationDirPath();
    return {program, QDir(program).filePath(QStringLiteral("bin"))};
}

namespace
{

// The names the library is looked for under, in each folder.
constexpr const char *kJetExtensionNames[] = {"libtallyra_jetext.so", "tallyra_jetext.so"};

} // namespace

QString jetExtensionPath()
{
    for (const QString &dir : jetExtensionFolders()) {
        for (const char *name : kJetExtensionNames) {
            const QFileInfo fi(QDir(dir).filePath(QLatin1String(name)));
            if (fi.isFile())
                return fi.absoluteFilePath();
        }
    }
    return {};
}

std::optional<LinkToNothing> jetExtensionLinkToNothing()
{
    for (const QString &dir : jetExtensionFolders()) {
        for (const char *name : kJetExtensionNames) {
            const QFileInfo fi(QDir(dir).filePath(QLatin1String(name)));
            struct stat st = {};
            if (!fi.isSymLink() || ::stat(QFile::encodeName(fi.absoluteFilePath()).constData(), &st) == 0)
                continue;
            const int error = errno;
            if (error == ENOENT || error == ELOOP)
                return LinkToNothing{fi.absoluteFilePath(), fi.symLinkTarget(), error};
        }
    }
    return std::nullopt;
}

} // namespace pb
