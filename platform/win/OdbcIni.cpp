#include "platform/win/OdbcIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <odbcinst.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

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
            out << QString::fromUtf8(buf.data() + start, i - start);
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
    const QString v = QString::fromUtf8(buf.data());
    if (v == QLatin1String(kMissing))
        return false;
    value = v;
    return true;
}

bool isSqliteLibrary(const QString &path)
{
    return QFileInfo(path).fileName().startsWith(QLatin1String("libsqlite3odbc"));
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
    ConfigMode m(ODBC_USER_DSN);
    const QByteArray s = dsn.toUtf8(), k = name.toUtf8(), v = value.toUtf8();
    return SQLWritePrivateProfileString(s.constData(), k.constData(), v.constData(), kOdbcIni);
}

bool removeValue(const QString &dsn, const QString &name)
{
    QString dummy;
    if (!readValue(dsn, name, dummy))
        return false;
    ConfigMode m(ODBC_USER_DSN);
    const QByteArray s = dsn.toUtf8(), k = name.toUtf8();
    return SQLWritePrivateProfileString(s.constData(), k.constData(), nullptr, kOdbcIni);
}

bool removeDsn(const QString &dsn)
{
    if (!dsnExists(dsn))
        return false;
    ConfigMode m(ODBC_USER_DSN);
    const QByteArray s = dsn.toUtf8();
    return SQLWritePrivateProfileString(s.constData(), nullptr, nullptr, kOdbcIni);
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

bool writeSqliteDsn(const QString &dsn, const QString &databasePath)
{
    const QString driver = sqliteDriver();
    if (driver.isEmpty())
        return false;
    if (!writeValue(dsn, QStringLiteral("Driver"), driver))
        return false;
    if (!writeValue(dsn, QStringLiteral("Database"), databasePath))
        return false;
    // Without it the driver copies a whole result into memory at execute; with it
    // rows are read from the database as they are fetched.
    if (!writeValue(dsn, QStringLiteral("StepAPI"), QStringLiteral("1")))
        return false;
    const QString ext = jetExtensionPath();
    if (!ext.isEmpty() && !writeValue(dsn, QStringLiteral("LoadExt"), ext))
        return false;
    return true;
}

} // namespace odbcini

QString jetExtensionPath()
{
    static const char *const kNames[] = {"libtallyra_jetext.so", "tallyra_jetext.so"};
    QStringList dirs;
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath();
#ifdef TALLYRA_JETEXT_DIR
    dirs << QStringLiteral(TALLYRA_JETEXT_DIR);
#endif
    for (const QString &dir : dirs) {
        for (const char *name : kNames) {
            const QFileInfo fi(QDir(dir).filePath(QLatin1String(name)));
            if (fi.isFile())
                return fi.absoluteFilePath();
        }
    }
    return {};
}

} // namespace pb
