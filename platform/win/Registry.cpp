/*
 * Keeps a Windows-style registry for a system that has none, and answers get, set, delete and list
 * calls on it. A key is first split and normalised by keyParts, and its parts then decide where it
 * lives: a data source directly under ODBC.INI goes to the user's odbc.ini through odbcini, other
 * keys to a text file. The International key is also read from that file, with the system locale
 * filling in what was never written. Nothing of the file is cached between calls: an operation
 * loads it whole into a Store, changes that, and saves it whole. Public functions return 1 or -1,
 * except RegistryValueType, which returns a bool.
 */
#include "platform/win/Registry.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include "platform/win/OdbcIni.h"

namespace pb
{

namespace
{

// One value with its data as text whatever its type, so loading, saving and the getters handle one
// form. An empty name is the key's unnamed value, written as '@' in the file.
struct RegValue {
    QString name;
    RegType type = RegType::String;
    QString data; // numbers in decimal, multi-strings joined by '\n', binary in hex
};

struct RegKey {
    QString path; // as first written, with the root in its long form
    QList<RegValue> values;

    // Compares names without regard to case. The pointer leads into `values`, so it must not be
    // used after something is appended or removed; null when no value has that name.
    RegValue *find(const QString &name)
    {
        for (auto &v : values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return &v;
        return nullptr;
    }
};

using Store = QMap<QString, RegKey>; // by lower-case path

// --- key names -------------------------------------------------------------

QString longRoot(const QString &root)
{
    // Keyed in lower case because the lookup lowers the name first. An unknown root yields an
    // empty string, which keyParts takes as its sign to refuse the key.
    static const QMap<QString, QString> roots = {
        {QStringLiteral("hkey_current_user"), QStringLiteral("HKEY_CURRENT_USER")},
        {QStringLiteral("hkcu"), QStringLiteral("HKEY_CURRENT_USER")},
        {QStringLiteral("hkey_local_machine"), QStringLiteral("HKEY_LOCAL_MACHINE")},
        {QStringLiteral("hklm"), QStringLiteral("HKEY_LOCAL_MACHINE")},
        {QStringLiteral("hkey_classes_root"), QStringLiteral("HKEY_CLASSES_ROOT")},
        {QStringLiteral("hkcr"), QStringLiteral("HKEY_CLASSES_ROOT")},
        {QStringLiteral("hkey_users"), QStringLiteral("HKEY_USERS")},
        {QStringLiteral("hku"), QStringLiteral("HKEY_USERS")},
        {QStringLiteral("hkey_current_config"), QStringLiteral("HKEY_CURRENT_CONFIG")},
        {QStringLiteral("hkcc"), QStringLiteral("HKEY_CURRENT_CONFIG")},
    };
    return roots.value(root.toLower());
}

// Splits a key into its parts with the root in its long form; empty when the root is unknown.
QStringList keyParts(const QString &key)
{
    QStringList parts;
    for (const QString &p : key.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts << p.trimmed();
    parts.removeAll(QString());
    if (parts.isEmpty())
        return {};
    // Short and long root names must come out the same here, since the store's map keys are built
    // from these parts; otherwise HKCU\X and HKEY_CURRENT_USER\X would be two keys.
    parts[0] = longRoot(parts[0]);
    if (parts[0].isEmpty())
        return {};
    return parts;
}

QString joinKey(const QStringList &parts)
{
    return parts.join(QLatin1Char('\\'));
}

// The form in which the store is indexed. Lookups go through it so that case does not matter,
// while RegKey::path keeps the spelling to show and to write.
QString lowerKey(const QStringList &parts)
{
    return joinKey(parts).toLower();
}

// Compares part by part, so "Soft" is no prefix of "Software". A key counts as a prefix of itself;
// callers that need an exact match or a direct child check the sizes too.
bool isPrefix(const QStringList &prefix, const QStringList &parts)
{
    if (prefix.size() > parts.size())
        return false;
    for (int i = 0; i < prefix.size(); ++i)
        if (prefix[i].compare(parts[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

const QStringList &odbcIniKey()
{
    static const QStringList k = {QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("Software"),
                                  QStringLiteral("ODBC"), QStringLiteral("ODBC.INI")};
    return k;
}

// The data source a key stands for, or empty when the key is not one.
QString dsnOf(const QStringList &parts)
{
    // Only a direct child of ODBC.INI, five parts in all, is a data source. ODBC.INI itself and
    // keys deeper than a data source get an empty result and are kept in the registry file.
    if (parts.size() != odbcIniKey().size() + 1 || !isPrefix(odbcIniKey(), parts))
        return {};
    const QString dsn = parts.last();
    // On Windows this key is the list of the data sources' names and not a data source, so it is
    // treated as an ordinary key of the registry file.
    if (dsn.compare(QLatin1String("ODBC Data Sources"), Qt::CaseInsensitive) == 0)
        return {};
    return dsn;
}

// True for the International key itself and not for keys below it, so the locale's defaults show
// up at that one key.
bool isInternational(const QStringList &parts)
{
    static const QStringList k = {QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("Control Panel"),
                                  QStringLiteral("International")};
    return parts.size() == k.size() && isPrefix(k, parts);
}

// --- the file --------------------------------------------------------------

QString typeTag(RegType t)
{
    // These tags are what the file holds. They must stay the exact counterpart of the table in
    // tagType, because load skips a line whose tag it does not know and the next save then writes
    // the file without that value.
    switch (t) {
    case RegType::String:
        return QStringLiteral("sz");
    case RegType::ExpandString:
        return QStringLiteral("expand");
    case RegType::Binary:
        return QStringLiteral("hex");
    case RegType::ULong:
        return QStringLiteral("dword");
    case RegType::ULongBigEndian:
        return QStringLiteral("dword_be");
    case RegType::Link:
        return QStringLiteral("link");
    case RegType::MultiString:
        return QStringLiteral("multi");
    case RegType::QWord:
        return QStringLiteral("qword");
    }
    return QStringLiteral("sz");
}

// The reverse of typeTag. Leaves `t` untouched and returns false for an unknown tag; the
// comparison is case-sensitive.
bool tagType(const QString &tag, RegType &t)
{
    static const QMap<QString, RegType> m = {
        {QStringLiteral("sz"), RegType::String},
        {QStringLiteral("expand"), RegType::ExpandString},
        {QStringLiteral("hex"), RegType::Binary},
        {QStringLiteral("dword"), RegType::ULong},
        {QStringLiteral("dword_be"), RegType::ULongBigEndian},
        {QStringLiteral("link"), RegType::Link},
        {QStringLiteral("multi"), RegType::MultiString},
        {QStringLiteral("qword"), RegType::QWord},
    };
    if (!m.contains(tag))
        return false;
    t = m.value(tag);
    return true;
}

// Makes a text fit on one line of the file. A name additionally needs its '=' escaped, since an
// unescaped one ends the name, and a leading '[', '@' or ';' escaped, since load could take the
// line for a key header, the unnamed value or a comment. In data these characters are harmless,
// because the data runs to the end of the line.
QString escape(const QString &s, bool isName)
{
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (isName && c == QLatin1Char('='))
            out += QLatin1String("\\=");
        else if (isName && i == 0 &&
                 (c == QLatin1Char('[') || c == QLatin1Char('@') || c == QLatin1Char(';')))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

// Reads an escaped text up to an unescaped '=' (names) or to the end.
QString unescape(const QString &s, int &pos, bool stopAtEquals)
{
    QString out;
    while (pos < s.size()) {
        const QChar c = s[pos];
        // A backslash before a character other than n or r stands for that character, which covers
        // the escaped '\', '=', '[', '@' and ';'. A single backslash at the very end of the text
        // has nothing to escape and is kept.
        if (c == QLatin1Char('\\') && pos + 1 < s.size()) {
            const QChar n = s[pos + 1];
            out += n == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
                   : n == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                           : n;
            pos += 2;
            continue;
        }
        // Leaves `pos` on the '=' for the caller to check. For the line a\=b=sz:1 the name is
        // "a=b" and `pos` stops at 4, the second '='.
        if (stopAtEquals && c == QLatin1Char('='))
            break;
        out += c;
        ++pos;
    }
    return out;
}

// Parses the whole file into a map. A file that cannot be opened gives an empty store, which is
// also the state before anything was ever written. Lines that do not parse are passed over rather
// than failing the load.
Store load()
{
    Store store;
    QFile f(registryFilePath());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return store;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    // The key that value lines belong to. It points into the map, whose entries stay where they
    // are while further keys are inserted.
    RegKey *cur = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QStringList parts = keyParts(line.mid(1, line.size() - 2));
            if (parts.isEmpty()) {
                // Without this reset, the values under a header with an unknown root would land in
                // the key read before it.
                cur = nullptr;
                continue;
            }
            // A header met twice, in whatever case, continues the same key; the path takes the
            // spelling of the last one.
            RegKey &k = store[lowerKey(parts)];
            k.path = joinKey(parts);
            cur = &k;
            continue;
        }
        if (!cur)
            continue;
        int pos = 0;
        RegValue v;
        if (line.startsWith(QLatin1String("@="))) {
            // The unnamed value: `v.name` stays empty and `pos` is put on the '=', where unescape
            // would have left it for a named value.
            pos = 1;
        } else {
            v.name = unescape(line, pos, true);
        }
        if (pos >= line.size() || line[pos] != QLatin1Char('='))
            continue;
        ++pos;
        // The first ':' after the '=' ends the type tag. No tag contains one, so the data may:
        // Path=sz:C:\\Shop gives type sz and data C:\Shop.
        const int colon = line.indexOf(QLatin1Char(':'), pos);
        if (colon < 0 || !tagType(line.mid(pos, colon - pos), v.type))
            continue;
        pos = colon + 1;
        v.data = unescape(line, pos, false);
        // When a name is repeated within a key the last line wins, and names stay unique in the
        // list, which the removal in RegistryDelete relies on when it stops at the first match.
        if (RegValue *old = cur->find(v.name))
            *old = v;
        else
            cur->values << v;
    }
    return store;
}

// Writes the keys in the map's order, that is sorted by lower-case path. False when the folder or
// the file could not be made or the commit failed.
bool save(const Store &store)
{
    const QString path = registryFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place of the old one at commit, so a
    // failed write leaves the previous registry intact. It does not create folders, hence the
    // mkpath before it.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    out.setEncoding(QStringConverter::Utf8);
    for (const RegKey &k : store) {
        out << '[' << k.path << "]\n";
        for (const RegValue &v : k.values) {
            out << (v.name.isEmpty() ? QStringLiteral("@") : escape(v.name, true)) << '=' << typeTag(v.type)
                << ':' << escape(v.data, false) << '\n';
        }
        out << '\n';
    }
    // The stream buffers its text, so it has to be flushed into the file before commit; otherwise
    // the end of the registry could be missing.
    out.flush();
    return f.commit();
}

// Creates a key and every key above it.
RegKey &ensureKey(Store &store, const QStringList &parts)
{
    // Goes from the root down to the parent: for HKEY_CURRENT_USER\Software\A it adds
    // HKEY_CURRENT_USER and HKEY_CURRENT_USER\Software when missing. Existing keys keep their
    // spelling and values.
    for (int n = 1; n < parts.size(); ++n) {
        const QStringList up = parts.mid(0, n);
        if (!store.contains(lowerKey(up)))
            store[lowerKey(up)].path = joinKey(up);
    }
    RegKey &k = store[lowerKey(parts)];
    // An empty path marks an entry that operator[] has just created. A key that was there keeps
    // the path as first written.
    if (k.path.isEmpty())
        k.path = joinKey(parts);
    return k;
}

bool keyExists(const Store &store, const QStringList &parts)
{
    const QString lk = lowerKey(parts);
    if (store.contains(lk))
        return true;
    // A key with sub-keys exists even when it was never written itself.
    const QString prefix = lk + QLatin1Char('\\');
    // The map is sorted, so the first entry not below the prefix is a sub-key if there is one at
    // all. The backslash at the prefix's end keeps a sibling such as "Shop2" from counting as a
    // sub-key of "Shop".
    auto it = store.lowerBound(prefix);
    return it != store.end() && it.key().startsWith(prefix);
}

QStringList subKeys(const Store &store, const QStringList &parts)
{
    QStringList out;
    const QString prefix = lowerKey(parts) + QLatin1Char('\\');
    // Entries that share the prefix stand together in the sorted map, so the scan can stop at the
    // first one without it.
    for (auto it = store.lowerBound(prefix); it != store.end() && it.key().startsWith(prefix); ++it) {
        const QStringList p = keyParts(it.value().path);
        if (p.size() <= parts.size())
            continue;
        // Takes the part just below the asked key, whatever the depth of the entry. Under
        // Software, both Software\A and Software\A\B give "A", which is why repeats are filtered
        // out below.
        const QString name = p[parts.size()];
        bool seen = false;
        for (const QString &o : out)
            seen = seen || o.compare(name, Qt::CaseInsensitive) == 0;
        if (!seen)
            out << name;
    }
    return out;
}

// --- regional settings -----------------------------------------------------

// A Qt date/time format in the form the regional settings use ("tt" for AM/PM).
QString windowsFormat(QString f)
{
    // The two-letter forms must go first: replacing "A" before "AP" would turn "h:mm AP" into
    // "h:mm ttP".
    f.replace(QLatin1String("AP"), QLatin1String("tt"));
    f.replace(QLatin1String("ap"), QLatin1String("tt"));
    f.replace(QLatin1String("A"), QLatin1String("tt"));
    f.replace(QLatin1String("a"), QLatin1String("tt"));
    return f;
}

// Positive and negative currency pattern codes from how the locale writes money.
int currencyCode(const QLocale &loc, bool negative)
{
    const QString sym = loc.currencySymbol();
    QString s = loc.toCurrencyString(negative ? -1.5 : 1.5);
    QString num = loc.toString(1.5, 'f', 1);
    if (!sym.isEmpty())
        s.replace(sym, QStringLiteral("$"));
    s.replace(num, QStringLiteral("n"));
    s.replace(loc.negativeSign(), QStringLiteral("-"));
    // Locales may put a no-break space between symbol and number, or add invisible direction
    // marks. The patterns below hold plain spaces only, so the text is brought to that form before
    // the comparison.
    s.replace(QChar(0x00A0), QLatin1Char(' '));
    s.replace(QChar(0x202F), QLatin1Char(' '));
    s.remove(QChar(0x200E));
    s.remove(QChar(0x200F));
    // The position in these lists is the code returned, so their order must not change. "n $"
    // stands at 3 in the first list, "-n $" at 8 in the second.
    static const QStringList pos = {QStringLiteral("$n"), QStringLiteral("n$"), QStringLiteral("$ n"),
                                    QStringLiteral("n $")};
    static const QStringList neg = {
        QStringLiteral("($n)"), QStringLiteral("-$n"),  QStringLiteral("$-n"),   QStringLiteral("$n-"),
        QStringLiteral("(n$)"), QStringLiteral("-n$"),  QStringLiteral("n-$"),   QStringLiteral("n$-"),
        QStringLiteral("-n $"), QStringLiteral("-$ n"), QStringLiteral("n $-"),  QStringLiteral("$ n-"),
        QStringLiteral("$ -n"), QStringLiteral("n- $"), QStringLiteral("($ n)"), QStringLiteral("(n $)")};
    const int i = (negative ? neg : pos).indexOf(s);
    // A text that matches no pattern falls back to code 0 for positive amounts ("$n") and 1 for
    // negative ones ("-$n").
    return i < 0 ? (negative ? 1 : 0) : i;
}

// Built anew from the system locale at each call and never stored. The names serve both as answers
// to RegistryValues and, compared without case, as lookup keys in getValue.
QList<QPair<QString, QString>> regionalDefaults()
{
    const QLocale loc = QLocale::system();
    QList<QPair<QString, QString>> m;
    auto put = [&m](const char *name, const QString &value) { m.append({QString::fromLatin1(name), value}); };
    put("sShortDate", windowsFormat(loc.dateFormat(QLocale::ShortFormat)));
    put("sLongDate", windowsFormat(loc.dateFormat(QLocale::LongFormat)));
    put("sTimeFormat", windowsFormat(loc.timeFormat(QLocale::LongFormat)));
    put("sShortTime", windowsFormat(loc.timeFormat(QLocale::ShortFormat)));
    put("sCurrency", loc.currencySymbol());
    put("iCurrency", QString::number(currencyCode(loc, false)));
    put("iNegCurr", QString::number(currencyCode(loc, true)));
    put("iCurrDigits", QStringLiteral("2"));
    put("iDigits", QStringLiteral("2"));
    put("sDecimal", loc.decimalPoint());
    put("sThousand", loc.groupSeparator());
    put("sMonDecimalSep", loc.decimalPoint());
    put("sMonThousandSep", loc.groupSeparator());
    put("sGrouping", QStringLiteral("3;0"));
    put("sMonGrouping", QStringLiteral("3;0"));
    put("sNegativeSign", loc.negativeSign());
    put("sPositiveSign", QString());
    put("iNegNumber", QStringLiteral("1"));
    put("iLZero", QStringLiteral("1"));
    put("sList", QStringLiteral(","));
    put("s1159", loc.amText());
    put("s2359", loc.pmText());
    put("LocaleName", loc.bcp47Name());
    // Qt counts Monday as 1 to Sunday as 7, this value counts Monday as 0 to Sunday as 6: Monday
    // gives (1 + 6) % 7 = 0, Sunday (7 + 6) % 7 = 6.
    put("iFirstDayOfWeek", QString::number((int(loc.firstDayOfWeek()) + 6) % 7));
    put("iMeasure",
        loc.measurementSystem() == QLocale::MetricSystem ? QStringLiteral("0") : QStringLiteral("1"));
    return m;
}

// The file a DBQ value names. One in the Windows form, without a '/' in it
// ("C:\Shop\dat\tallyra.wdf"), is read with '/' for each '\'; a path of
// this system is taken as it stands, since '\' is a letter the name of a
// folder may hold here.
QString databasePathOf(QString dbq)
{
    // A single '/' is enough to leave the path alone: "C:\Shop\a.wdf" becomes "C:/Shop/a.wdf",
    // while "/data/a\b.wdf" is returned unchanged.
    if (!dbq.contains(QLatin1Char('/')))
        dbq.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return dbq;
}

// Keeps LoadExt pointing at the function library of the program that runs now,
// so a data source keeps working after the program has moved.
void refreshExtension(const QString &dsn)
{
    const QString ext = jetExtensionPath();
    QString cur;
    // Does nothing when there is no library to point at, when odbc.ini could not carry its path
    // unchanged, or when the data source does not exist, so a write here never creates one.
    if (ext.isEmpty() || !driverRoadsFor(QStringLiteral("LoadExt"), ext).odbcIni || !odbcini::dsnExists(dsn))
        return;
    // Reads first so that odbc.ini is rewritten only when the path differs. The write's result is
    // not passed on; dsnSet reports success for the values it wrote itself.
    if (!odbcini::readValue(dsn, QStringLiteral("LoadExt"), cur) || cur != ext)
        odbcini::writeValue(dsn, QStringLiteral("LoadExt"), ext);
}

// Writes values of a data source, all in one replacement of odbc.ini.
int dsnSet(const QString &dsn, const QList<QPair<QString, QString>> &values)
{
    QList<QPair<QString, QString>> written;
    QString database;
    bool hasDatabase = false;
    for (const auto &v : values) {
        if (v.first.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0) {
            // The Jet driver named by the caller does not exist here; the SQLite one serves.
            const QString driver = odbcini::sqliteDriver();
            // Leaves before anything is written, so without an installed driver the data source
            // stays as it was, the other values of the call included.
            if (driver.isEmpty())
                return -1;
            written.append({QStringLiteral("Driver"), driver});
            continue;
        }
        if (v.first.compare(QLatin1String("DBQ"), Qt::CaseInsensitive) == 0) {
            // The converted path is what writeSqliteDsn receives; the DBQ value itself is still
            // added to `written` as the caller gave it. If DBQ occurs more than once, the last one
            // sets the database.
            database = databasePathOf(v.second);
            hasDatabase = true;
        }
        written.append(v);
    }
    // The database file brings along what the driver needs to open it.
    const bool done =
        hasDatabase ? odbcini::writeSqliteDsn(dsn, database, written) : odbcini::updateDsn(dsn, written);
    if (!done)
        return -1;
    // Has to follow the write: a data source created by this very call does not exist before it,
    // and refreshExtension would then skip it.
    refreshExtension(dsn);
    return 1;
}

// The common end of the setters. All values go in with one load and one save, so they are stored
// together or not at all.
int setValues(const QString &key, const QList<RegValue> &values)
{
    const QStringList parts = keyParts(key);
    if (parts.size() < 2)
        return -1; // values live under a key, never under a root
    const QString dsn = dsnOf(parts);
    if (!dsn.isEmpty()) {
        QList<QPair<QString, QString>> pairs;
        // odbc.ini has no value types, so the type is dropped here and getValue later reports such
        // a value as String.
        for (const RegValue &v : values)
            pairs.append({v.name, v.data});
        return dsnSet(dsn, pairs);
    }
    Store store = load();
    RegKey &k = ensureKey(store, parts);
    for (const RegValue &value : values) {
        // An existing value keeps the spelling of its name but takes the new type along with the
        // data.
        if (RegValue *v = k.find(value.name))
            *v = RegValue{v->name, value.type, value.data};
        else
            k.values << value;
    }
    return save(store) ? 1 : -1;
}

int setValue(const QString &key, const QString &valueName, RegType type, const QString &data)
{
    return setValues(key, {RegValue{valueName, type, data}});
}

// The common end of the getters; `out` is written only when the value is found. For a data source
// odbc.ini alone is asked, with no fallback to the registry file.
bool getValue(const QString &key, const QString &valueName, RegValue &out)
{
    const QStringList parts = keyParts(key);
    if (parts.isEmpty())
        return false;
    const QString dsn = dsnOf(parts);
    if (!dsn.isEmpty()) {
        QString data;
        if (!odbcini::readValue(dsn, valueName, data))
            return false;
        out = RegValue{valueName, RegType::String, data};
        return true;
    }
    Store store = load();
    auto it = store.find(lowerKey(parts));
    if (it != store.end()) {
        if (const RegValue *v = it->find(valueName)) {
            out = *v;
            return true;
        }
    }
    // Reached only when the registry file has no such value, so a regional setting the program has
    // written takes precedence over the locale's.
    if (isInternational(parts)) {
        for (const auto &d : regionalDefaults()) {
            if (d.first.compare(valueName, Qt::CaseInsensitive) == 0) {
                out = RegValue{d.first, RegType::String, d.second};
                return true;
            }
        }
    }
    return false;
}

bool isNumberType(RegType t)
{
    return t == RegType::ULong || t == RegType::ULongBigEndian || t == RegType::QWord;
}

// Whether a number fits a value of type `t` (a DWORD holds 32 bits, unsigned).
bool fitsNumberType(RegType t, qint64 n)
{
    // Limits the two 32-bit types and lets the others through: 4294967295 fits a ULong, 4294967296
    // and -1 do not, while a QWord may hold any qint64.
    return (t != RegType::ULong && t != RegType::ULongBigEndian) || (n >= 0 && n <= 0xFFFFFFFFLL);
}

} // namespace

// Used by both load and save, so they agree on the file. The folder need not exist yet; save makes
// it.
QString registryFilePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("tallyra/registry.ini"));
}

// Hands out the stored text whatever the type: a number in decimal, a multi-string with '\n'
// between its strings. `value` is left alone on failure, as in the other getters.
int RegistryGet(const QString &key, const QString &valueName, QString &value)
{
    RegValue v;
    if (!getValue(key, valueName, v))
        return -1;
    value = v.data;
    return 1;
}

int RegistryGet(const QString &key, const QString &valueName, qint64 &value)
{
    RegValue v;
    if (!getValue(key, valueName, v))
        return -1;
    bool ok = false;
    // Goes by the text and not the type, so a String holding " 42 " reads as 42. Text that is
    // empty, not a decimal number or beyond 64 bits counts as a failure.
    const qint64 n = v.data.trimmed().toLongLong(&ok);
    if (!ok)
        return -1;
    value = n;
    return 1;
}

int RegistryGet(const QString &key, const QString &valueName, QStringList &value)
{
    RegValue v;
    if (!getValue(key, valueName, v))
        return -1;
    // Splitting an empty text would give a list with one empty string, so the empty list is
    // returned explicitly; this matches what the list setter stores for an empty list.
    value = v.data.isEmpty() ? QStringList() : v.data.split(QLatin1Char('\n'));
    return 1;
}

bool RegistryValueType(const QString &key, const QString &valueName, RegType &type)
{
    RegValue v;
    if (!getValue(key, valueName, v))
        return false;
    type = v.type;
    return true;
}

int RegistrySet(const QString &key, const QList<RegistryValue> &values)
{
    // Everything is checked before anything is written: one number out of range or one unsupported
    // type refuses the whole list.
    QList<RegValue> checked;
    for (const RegistryValue &v : values) {
        if (isNumberType(v.type)) {
            if (!fitsNumberType(v.type, v.number))
                return -1;
            checked << RegValue{v.name, v.type, QString::number(v.number)};
        } else if (v.type == RegType::String || v.type == RegType::ExpandString) {
            checked << RegValue{v.name, v.type, v.text};
        } else {
            return -1; // other types are written one by one
        }
    }
    return setValues(key, checked);
}

int RegistrySet(const QString &key, const QString &valueName, RegType type, const QString &value)
{
    if (isNumberType(type)) {
        bool ok = false;
        const qint64 n = value.trimmed().toLongLong(&ok);
        if (!ok)
            return -1;
        // Passes through the number overload for the range check, and so stores a normalised text:
        // " 007 " is kept as "7".
        return RegistrySet(key, valueName, type, n);
    }
    if (type == RegType::Binary) {
        const QByteArray hex = value.toLatin1();
        // fromHex skips characters that are not hex digits, so bad input shows only when
        // converting back gives another text. "0aFF" passes; "0a ff" and the odd-length "abc",
        // which comes back as "0abc", are refused. The text is stored in the case it was given.
        if (QByteArray::fromHex(hex).toHex() != hex.toLower())
            return -1;
    }
    return setValue(key, valueName, type, value);
}

int RegistrySet(const QString &key, const QString &valueName, RegType type, qint64 value)
{
    if (!fitsNumberType(type, value))
        return -1;
    return setValue(key, valueName, type, QString::number(value));
}

int RegistrySet(const QString &key, const QString &valueName, const QString &value)
{
    return setValue(key, valueName, RegType::String, value);
}

int RegistrySet(const QString &key, const QString &valueName, const QStringList &value)
{
    // The strings are joined with '\n', so a break inside one would split it when read back, and a
    // list of one empty string would read back as an empty list.
    for (const QString &s : value)
        if (s.contains(QLatin1Char('\n')) || s.isEmpty())
            return -1; // a multi-string holds neither empty strings nor line breaks
    return setValue(key, valueName, RegType::MultiString, value.join(QLatin1Char('\n')));
}

// An empty `valueName` asks for the whole key and what lies below it; otherwise one value goes and
// its key stays, even when left without values. Roots cannot be deleted, and deleting what does
// not exist returns -1.
int RegistryDelete(const QString &key, const QString &valueName)
{
    const QStringList parts = keyParts(key);
    if (parts.size() < 2)
        return -1;
    const QString dsn = dsnOf(parts);
    Store store = load();
    if (valueName.isEmpty()) {
        bool found = false;
        if (!dsn.isEmpty() && odbcini::dsnExists(dsn)) {
            // odbc.ini is changed first, so a failure there returns before the registry file has
            // been touched.
            if (!odbcini::removeDsn(dsn))
                return -1;
            found = true;
        }
        // Whole key: the key itself and everything below it.
        const QString lk = lowerKey(parts);
        // Keys deeper than a data source live in the registry file, so the sweep below is needed
        // for a data source too. The closing backslash spares siblings whose names merely begin
        // alike.
        const QString prefix = lk + QLatin1Char('\\');
        for (auto it = store.begin(); it != store.end();) {
            if (it.key() == lk || it.key().startsWith(prefix)) {
                it = store.erase(it);
                found = true;
            } else {
                ++it;
            }
        }
        if (!found)
            return -1;
        return save(store) ? 1 : -1;
    }
    if (!dsn.isEmpty())
        return odbcini::removeValue(dsn, valueName) ? 1 : -1;
    auto it = store.find(lowerKey(parts));
    if (it == store.end())
        return -1;
    for (int i = 0; i < it->values.size(); ++i) {
        if (it->values[i].name.compare(valueName, Qt::CaseInsensitive) == 0) {
            it->values.removeAt(i);
            return save(store) ? 1 : -1;
        }
    }
    return -1;
}

int RegistryKeys(const QString &key, QStringList &subkeysOut)
{
    const QStringList parts = keyParts(key);
    if (parts.isEmpty())
        return -1;
    const Store store = load();
    QStringList out = subKeys(store, parts);
    // A root counts as existing even when the file has no entry for it, so listing it succeeds
    // with an empty result.
    bool exists = parts.size() == 1 || keyExists(store, parts);
    if (parts.size() == odbcIniKey().size() && isPrefix(odbcIniKey(), parts)) {
        // Names can come from both places, since keys below a data source are kept in the registry
        // file; a name found in both is listed once.
        for (const QString &dsn : odbcini::dsnNames()) {
            bool seen = false;
            for (const QString &o : out)
                seen = seen || o.compare(dsn, Qt::CaseInsensitive) == 0;
            if (!seen)
                out << dsn;
        }
        // The ODBC.INI key exists even with no data source defined, so the caller gets an empty
        // list and not an error.
        exists = true;
    }
    const QString dsn = dsnOf(parts);
    if (!dsn.isEmpty() && odbcini::dsnExists(dsn))
        exists = true;
    if (isInternational(parts))
        exists = true;
    if (!exists)
        return -1;
    subkeysOut = out;
    return 1;
}

int RegistryValues(const QString &key, QStringList &valueNames)
{
    const QStringList parts = keyParts(key);
    if (parts.isEmpty())
        return -1;
    const QString dsn = dsnOf(parts);
    if (!dsn.isEmpty()) {
        if (!odbcini::dsnExists(dsn))
            return -1;
        // These names come from odbc.ini alone, the same place getValue reads a data source from.
        valueNames = odbcini::valueNames(dsn);
        return 1;
    }
    const Store store = load();
    QStringList out;
    auto it = store.find(lowerKey(parts));
    if (it != store.end())
        for (const RegValue &v : it->values)
            out << v.name;
    // Stored names come first and the locale's are added where they are missing, so the list holds
    // the names getValue can answer for this key.
    if (isInternational(parts)) {
        for (const auto &d : regionalDefaults()) {
            bool seen = false;
            for (const QString &o : out)
                seen = seen || o.compare(d.first, Qt::CaseInsensitive) == 0;
            if (!seen)
                out << d.first;
        }
    } else if (it == store.end() && !keyExists(store, parts)) {
        return -1;
    }
    valueNames = out;
    return 1;
}

} // namespace pb
