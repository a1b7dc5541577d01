/*
 * Keeps rows as parallel vectors per column, indexed by physical row number, with a null flag
 * beside each value. The constructor fixes the columns, addRow lengthens every vector by one null
 * row, and the setters then fill it in. Values pass through set(), which converts them to the
 * column's kind, or through the fast setters, which expect that kind already. Texts are slices of
 * one character array per column, with short repeats sharing a slice. The version moves on when
 * rows are added or removed and on set(), but the fast setters leave it alone, so changing an
 * existing item through them needs touch() for caches to notice.
 */
#include "platform/datawindow/DwData.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/runtime/Characters.h"
#include "platform/runtime/DisplayFormat.h"

namespace pb::dw
{

namespace
{
// 64 bits wide so that multiplying by a julian day, a number in the millions, does not overflow.
constexpr qint64 kDayMs = 86400000;

// Items are wall-clock values and need no zone, but the clock and the local
// date-times the program makes still do. Without TZ the C library looks at
// /etc/localtime again on each local-time conversion (a file-system call each
// time); naming that same zone file once keeps the zone and drops the check.
// Done before main, while no other thread can read the environment.
const bool kZonePinned = [] {
    // A TZ that is already set stays as it is, and without the zone file nothing is changed.
    if (!qEnvironmentVariableIsSet("TZ") && QFile::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
    return true;
}();

// Reads 1..maxN digits; answers the count read (0 when none).
int someDigits(const QChar *s, int len, int i, int maxN, int *out)
{
    // Callers ask for at most 6 digits, so v cannot overflow. Only ASCII digits count, and *out
    // becomes 0 when there are none.
    int v = 0, k = 0;
    while (k < maxN && i + k < len) {
        ushort c = s[i + k].unicode();
        if (c < '0' || c > '9')
            break;
        v = v * 10 + (c - '0');
        ++k;
    }
    *out = v;
    return k;
}
} // namespace

// An invalid time counts as midnight. For 2000-01-01 06:00 this is 2451545 * 86400000 + 21600000.
qint64 DwData::packDateTime(const QDate &d, const QTime &t)
{
    return d.toJulianDay() * kDayMs + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}

// The year needs exactly four digits, month and day one or two, and the two separators may differ.
// Text after the part read is no error; *end tells where it begins. On false none of the outputs
// is written.
bool DwData::parseDateTime(const QString &str, qint64 *packed, bool *hasTime, qsizetype *end)
{
    // yyyy-mm-dd[ hh:mm[:ss[.fff]]], also with '/' or '.' between the date parts and 'T'.
    const QChar *s = str.constData();
    int len = str.size();
    int i = 0;
    while (i < len && s[i].isSpace())
        ++i;
    int y = 0, mo = 0, d = 0;
    int n = someDigits(s, len, i, 4, &y);
    if (n != 4)
        return false;
    i += n;
    if (i >= len || !(s[i] == '-' || s[i] == '/' || s[i] == '.'))
        return false;
    ++i;
    n = someDigits(s, len, i, 2, &mo);
    if (n == 0)
        return false;
    i += n;
    if (i >= len || !(s[i] == '-' || s[i] == '/' || s[i] == '.'))
        return false;
    ++i;
    n = someDigits(s, len, i, 2, &d);
    if (n == 0)
        return false;
    i += n;
    QDate date(y, mo, d);
    if (!date.isValid())
        return false;
    int h = 0, mi = 0, se = 0, ms = 0;
    bool timePart = false;
    // The separator is consumed even when no hour follows: "2024-01-05 x" reads as a date without
    // time, with *end at the x. Missing minutes or seconds after a colon count as 0.
    if (i < len && (s[i] == ' ' || s[i] == 'T')) {
        ++i;
        n = someDigits(s, len, i, 2, &h);
        if (n > 0) {
            timePart = true;
            i += n;
            if (i < len && s[i] == ':') {
                ++i;
                n = someDigits(s, len, i, 2, &mi);
                i += n;
                if (i < len && s[i] == ':') {
                    ++i;
                    n = someDigits(s, len, i, 2, &se);
                    i += n;
                    if (i < len && s[i] == '.') {
                        ++i;
                        int frac = 0;
                        // Up to six digits are read and cut, not rounded, to three: "5" becomes
                        // 500, "05" becomes 50 and "123456" becomes 123. With no digit after the
                        // point, n is 0 and both loops are skipped.
                        n = someDigits(s, len, i, 6, &frac);
                        i += n;
                        // to milliseconds
                        while (n > 3) {
                            frac /= 10;
                            --n;
                        }
                        while (n < 3 && n > 0) {
                            frac *= 10;
                            ++n;
                        }
                        ms = frac;
                    }
                }
            }
        }
    }
    // Two digits can reach 99, so the ranges are checked here; 24:00 is refused.
    if (h > 23 || mi > 59 || se > 59)
        return false;
    *packed = date.toJulianDay() * kDayMs + ((h * 60 + mi) * 60 + se) * 1000 + ms;
    if (hasTime)
        *hasTime = timePart;
    if (end)
        *end = i;
    return true;
}

quint64 DwData::firstVersion()
{
    // Four billion changes to each set of rows before its versions meet another's.
    static std::atomic<quint64> last{0};
    // fetch_add answers the value before the addition, hence the second term: the first set starts
    // at 2^32 and the next at 2 * 2^32. Being atomic, it gives sets created on different threads
    // separate ranges.
    return last.fetch_add(quint64(1) << 32) + (quint64(1) << 32);
}

DwData::DwData(const QList<ColKind> &kinds)
{
    cols_.resize(kinds.size());
    for (int k = 0; k < kinds.size(); ++k)
        cols_[k].kind = kinds[k];
    // One bit per column, rounded up to whole words: 64 columns take 1 word, 65 take 2. The
    // minimum of 1 covers a set without columns.
    wordsPerRow_ = std::max<int>(1, (int(kinds.size()) + 63) / 64);
}

QList<ColKind> DwData::kinds() const
{
    QList<ColKind> r;
    for (const auto &c : cols_)
        r << c.kind;
    return r;
}

void DwData::reserve(int rows)
{
    // Only vectors with one entry per row are reserved, each for the column's own kind; the row
    // count says nothing about how many characters will come.
    for (auto &c : cols_) {
        if (c.kind == ColKind::String) {
            c.sOff.reserve(rows);
            c.sLen.reserve(rows);
        } else if (c.kind == ColKind::Number)
            c.d.reserve(rows);
        else
            c.t.reserve(rows);
        c.null.reserve(rows);
    }
    status_.reserve(rows);
    modBits_.reserve(size_t(rows) * wordsPerRow_);
}

// Every vector in use for a column must grow here, or later rows would index past its end. The new
// row is in no buffer until the caller puts its number into one.
int DwData::addRow()
{
    for (auto &c : cols_) {
        if (c.kind == ColKind::String) {
            c.sOff.push_back(0);
            c.sLen.push_back(0);
        } else if (c.kind == ColKind::Number)
            c.d.push_back(0.0);
        else
            c.t.push_back(0);
        c.null.push_back(1);
    }
    status_.push_back(uint8_t(DwItemStatus::NotModified));
    for (int k = 0; k < wordsPerRow_; ++k)
        modBits_.push_back(0);
    ++version_;
    return rows_++;
}

// Characters the row added stay in the column's array, because the shared texts may already point
// at them and a later row may reuse them.
void DwData::removeLastRow()
{
    if (rows_ == 0)
        return;
    for (auto &c : cols_) {
        if (c.kind == ColKind::String) {
            c.sOff.pop_back();
            c.sLen.pop_back();
        } else if (c.kind == ColKind::Number)
            c.d.pop_back();
        else
            c.t.pop_back();
        c.null.pop_back();
    }
    status_.pop_back();
    modBits_.resize(modBits_.size() - size_t(wordsPerRow_));
    --rows_;
    ++version_;
}

// Swapping with empty vectors gives the memory back, which vector::clear() would not. The shared
// texts must go together with the characters their offsets point into. The version moves on
// instead of starting over, so caches of the old rows do not match.
void DwData::clear()
{
    for (auto &c : cols_) {
        std::vector<uint32_t>().swap(c.sOff);
        std::vector<uint32_t>().swap(c.sLen);
        std::vector<char16_t>().swap(c.chars);
        c.shared.clear();
        std::vector<double>().swap(c.d);
        std::vector<qint64>().swap(c.t);
        std::vector<uint8_t>().swap(c.null);
    }
    std::vector<uint8_t>().swap(status_);
    std::vector<uint64_t>().swap(modBits_);
    for (auto &b : buf_)
        std::vector<int>().swap(b);
    originals_.clear();
    rows_ = 0;
    ++version_;
}

Value DwData::get(int phys, int col) const
{
    // The null flag decides before the value is read: under a null there may still be an old
    // number or date, as setNull only sets the flag for those.
    const Column &c = cols_[col];
    if (c.null[phys])
        return Value();
    switch (c.kind) {
    case ColKind::String:
        return Value(string(phys, col));
    case ColKind::Number:
        return Value(c.d[phys]);
    case ColKind::Date:
        return Value(QDate::fromJulianDay(c.t[phys]));
    case ColKind::Time:
        return Value(QTime::fromMSecsSinceStartOfDay(int(c.t[phys])));
    case ColKind::DateTime: {
        QDate d;
        QTime t;
        dateTimeParts(phys, col, &d, &t);
        return Value(wallClock(d, t));
    }
    }
    return Value();
}

void DwData::dateTimeParts(int phys, int col, QDate *date, QTime *time) const
{
    const qint64 p = cols_[col].t[phys];
    // Rounds down for negative values too, where plain division would round toward zero. For p =
    // -1 the day is -1 and the time 86399999, the last millisecond of that day; plain division
    // would give day 0 and a negative time.
    const qint64 day = p >= 0 ? p / kDayMs : -((-p + kDayMs - 1) / kDayMs);
    *date = QDate::fromJulianDay(day);
    *time = QTime::fromMSecsSinceStartOfDay(int(p - day * kDayMs));
}

QString DwData::string(int phys, int col) const
{
    const Column &c = cols_[col];
    if (c.null[phys])
        return QString();
    // Null and empty text stay apart: a null item answers a null QString, an empty text one that
    // is empty but not null. Other texts are copied, so the result outlives changes to the rows.
    const uint32_t len = c.sLen[phys];
    if (len == 0)
        return QStringLiteral("");
    return QString(reinterpret_cast<const QChar *>(c.chars.data() + c.sOff[phys]), qsizetype(len));
}

namespace
{
constexpr uint32_t kSharedMaxLen = 32;      // longer texts rarely repeat
constexpr uint32_t kSharedMaxCount = 65536; // distinct short texts kept per column
constexpr size_t kSharedCheckAt = 4096;     // distinct texts after which sharing must pay

uint64_t textHash(const char16_t *s, uint32_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (uint32_t i = 0; i < n; ++i)
        h = (h ^ s[i]) * 1099511628211ull;
    // The table uses only the low bits of the hash, so the high ones are folded into them.
    return h ^ (h >> 29);
}

// Strict UTF-8 to UTF-16 into `out` (resized). False for any ill-formed input,
// which is then left to Qt's own decoder and its replacement characters.
bool decodeUtf8(const char *in, qsizetype n, std::vector<char16_t> &out)
{
    // One unit per input byte is always enough: sequences of one to three bytes give one unit, and
    // four bytes give two. That lets the loop write without checking the size; the end trims the
    // rest.
    out.resize(size_t(n));
    const auto *s = reinterpret_cast<const unsigned char *>(in);
    size_t o = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned c = s[i];
        if (c < 0x80) {
            out[o++] = char16_t(c);
            ++i;
            continue;
        }
        // min is the smallest code point that needs this many bytes. Lead bytes 0x80 to 0xC1 and
        // above 0xF5, as well as 0xF5 itself, match no branch and are refused.
        unsigned cp, need, min;
        if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F, need = 1, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F, need = 2, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07, need = 3, min = 0x10000;
        } else {
            return false;
        }
        // i + need is the index of the sequence's last byte, so a sequence cut off by the end of
        // input is refused before anything past it is read.
        if (i + qsizetype(need) >= n)
            return false;
        for (unsigned k = 1; k <= need; ++k) {
            const unsigned t = s[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Refuses characters written longer than needed, such as E0 80 80, which gives 0 where at
        // least 0x800 is required, along with surrogates and values beyond Unicode.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
        // upper bits give 0xD83D and lower ten bits 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out[o++] = char16_t(0xD800 + (cp >> 10));
            out[o++] = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out[o++] = char16_t(cp);
        }
        i += qsizetype(need) + 1;
    }
    out.resize(o);
    return true;
}
} // namespace

// Forgets the lookup data only. Items keep their own offsets and lengths, so texts already stored
// stay readable.
void DwData::SharedTexts::clear()
{
    std::vector<uint32_t>().swap(table);
    std::vector<uint32_t>().swap(off);
    std::vector<uint32_t>().swap(len);
    hits = 0;
    givenUp = false;
}

// Looks a short text up among those already stored, appends it only when it is not there, then
// points the item at the slice. The column must be of kind String, as others have no offsets to
// write to.
void DwData::setString(int phys, int col, QStringView s)
{
    Column &c = cols_[col];
    const auto *text = reinterpret_cast<const char16_t *>(s.data());
    const uint32_t len = uint32_t(s.size());
    // Where the text will start if it has to be appended. The table entry below is made with this
    // offset before the characters are in place.
    uint32_t off = uint32_t(c.chars.size());
    bool found = false;
    SharedTexts &sh = c.shared;
    if (len <= kSharedMaxLen && !sh.givenUp) {
        if (sh.table.empty())
            sh.table.assign(64, 0);
        // The table size starts at 64 and only doubles, so size - 1 works as a bit mask.
        size_t mask = sh.table.size() - 1;
        size_t i = size_t(textHash(text, len)) & mask;
        // Probes onward until the text or an empty slot turns up. The table is at most half full
        // between calls, so an empty slot exists, and i is then where a new entry belongs.
        for (; sh.table[i] != 0; i = (i + 1) & mask) {
            const uint32_t e = sh.table[i] - 1;
            if (sh.len[e] == len && std::equal(text, text + len, c.chars.data() + sh.off[e])) {
                off = sh.off[e];
                found = true;
                ++sh.hits;
                break;
            }
        }
        // At 65536 entries the table has 131072 slots and is exactly half full. From then on known
        // texts are still found, but new ones are stored without an entry.
        if (!found && sh.off.size() < kSharedMaxCount) {
            sh.off.push_back(off);
            sh.len.push_back(len);
            sh.table[i] = uint32_t(sh.off.size());
            // Whether sharing pays is judged only when the table is due to grow, first at entry
            // 4097 with 8192 slots: fewer than 4097 hits by then ends sharing for the column.
            if (sh.off.size() * 2 > sh.table.size() && sh.off.size() >= kSharedCheckAt &&
                sh.hits < sh.off.size()) {
                // Most texts came once (order numbers, phone numbers): looking each
                // up costs more than storing it again would.
                sh.clear();
                // Must follow clear(), which resets the flag.
                sh.givenUp = true;
            } else if (sh.off.size() * 2 > sh.table.size()) {
                // Grow to keep the table at most half full.
                std::vector<uint32_t> bigger(sh.table.size() * 2, 0);
                mask = bigger.size() - 1;
                for (uint32_t e = 0; e < uint32_t(sh.off.size()); ++e) {
                    // The newest entry's characters are not in the array yet, so its hash is taken
                    // from the text passed in.
                    const char16_t *t = e + 1 == sh.off.size() ? text : c.chars.data() + sh.off[e];
                    size_t j = size_t(textHash(t, sh.len[e])) & mask;
                    while (bigger[j] != 0)
                        j = (j + 1) & mask;
                    bigger[j] = e + 1;
                }
                sh.table.swap(bigger);
            }
        }
    }
    // Replacing an item's text leaves the old characters in the array, since other rows may share
    // that slice; clear() releases them.
    if (!found)
        c.chars.insert(c.chars.end(), text, text + len);
    c.sOff[phys] = off;
    c.sLen[phys] = len;
    c.null[phys] = 0;
}

// scratch_ is reused from call to call to save an allocation per item. After a failed decode its
// content is incomplete, so the original bytes are converted instead.
void DwData::setStringUtf8(int phys, int col, const char *s, qsizetype n)
{
    if (decodeUtf8(s, n, scratch_))
        setString(phys, col, QStringView(scratch_.data(), qsizetype(scratch_.size())));
    else
        setString(phys, col, fromUtf8AsIs(QByteArrayView(s, n)));
}

void DwData::setNumber(int phys, int col, double d)
{
    Column &c = cols_[col];
    c.d[phys] = d;
    c.null[phys] = 0;
}

// Works for every kind. A text's length is zeroed as well, so stringView gives an empty view for a
// null item.
void DwData::setNull(int phys, int col)
{
    Column &c = cols_[col];
    c.null[phys] = 1;
    if (c.kind == ColKind::String)
        c.sLen[phys] = 0;
}

// Stores the number as it is, and its meaning depends on the kind: a julian day for Date,
// milliseconds of the day for Time, and both packed together for DateTime.
void DwData::setDateTimeMs(int phys, int col, qint64 packed)
{
    Column &c = cols_[col];
    c.t[phys] = packed;
    c.null[phys] = 0;
}

// On false the item keeps its old value, though the version has already moved on. Blank text
// becomes null in number, date and time columns but stays text in a String column. Modified bits
// and originals are left to the caller.
bool DwData::set(int phys, int col, const Value &v)
{
    Column &c = cols_[col];
    ++version_;
    if (v.isNull()) {
        setNull(phys, col);
        return true;
    }
    switch (c.kind) {
    case ColKind::String:
        setString(phys, col, v.toString());
        return true;
    case ColKind::Number: {
        if (v.type() == Value::Type::Number || v.type() == Value::Type::Boolean) {
            setNumber(phys, col, v.toDouble());
            return true;
        }
        if (v.isString()) {
            QString t = v.toString().trimmed();
            if (t.isEmpty()) {
                setNull(phys, col);
                return true;
            }
            double d = 0;
            if (!parseNumberText(t, &d))
                return false;
            setNumber(phys, col, d);
            return true;
        }
        return false;
    }
    case ColKind::Date: {
        QDate d;
        if (v.type() == Value::Type::Date)
            d = v.toDate();
        else if (v.type() == Value::Type::DateTime)
            d = v.toDateTime().date();
        else if (v.isString()) {
            if (v.toString().trimmed().isEmpty()) {
                setNull(phys, col);
                return true;
            }
            qint64 p;
            if (!parseDateTime(v.toString(), &p))
                return false;
            // Parsed years have four digits and lie after year 0, so p is positive and plain
            // division gives the day. A time in the text is dropped.
            d = QDate::fromJulianDay(p / kDayMs);
        } else {
            return false;
        }
        if (!d.isValid())
            return false;
        setDateTimeMs(phys, col, d.toJulianDay());
        return true;
    }
    case ColKind::Time: {
        QTime t;
        if (v.type() == Value::Type::Time)
            t = v.toTime();
        else if (v.type() == Value::Type::DateTime)
            t = v.toDateTime().time();
        else if (v.isString()) {
            QString s = v.toString().trimmed();
            if (s.isEmpty()) {
                setNull(phys, col);
                return true;
            }
            // Tries the plain time forms first, then a full date with time, of which only the time
            // is kept: "2024-01-05 14:30" gives 52200000 ms, or 14:30. A date alone gives
            // midnight.
            t = QTime::fromString(s, QStringLiteral("H:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(s, QStringLiteral("H:mm"));
            if (!t.isValid()) {
                qint64 p;
                if (parseDateTime(s, &p))
                    t = QTime::fromMSecsSinceStartOfDay(int(p % kDayMs));
            }
        } else {
            return false;
        }
        if (!t.isValid())
            return false;
        setDateTimeMs(phys, col, t.msecsSinceStartOfDay());
        return true;
    }
    case ColKind::DateTime: {
        if (v.type() == Value::Type::DateTime) {
            QDateTime dt = v.toDateTime();
            setDateTimeMs(phys, col, packDateTime(dt.date(), dt.time()));
            return true;
        }
        if (v.type() == Value::Type::Date) {
            setDateTimeMs(phys, col, packDateTime(v.toDate(), QTime(0, 0)));
            return true;
        }
        if (v.isString()) {
            if (v.toString().trimmed().isEmpty()) {
                setNull(phys, col);
                return true;
            }
            qint64 p;
            if (!parseDateTime(v.toString(), &p))
                return false;
            setDateTimeMs(phys, col, p);
            return true;
        }
        return false;
    }
    }
    return false;
}

bool DwData::itemModified(int phys, int col) const
{
    // With 70 or more columns, but at most 128, a row has 2 words: column 70 of row 3 is bit 6 of
    // word 3 * 2 + 1 = 7.
    return (modBits_[size_t(phys) * wordsPerRow_ + col / 64] >> (col % 64)) & 1u;
}

void DwData::setItemModified(int phys, int col, bool on)
{
    // The shifted 1 must be 64 bits wide, because columns reach bit 63 and a plain int is too
    // narrow for that.
    uint64_t &w = modBits_[size_t(phys) * wordsPerRow_ + col / 64];
    if (on)
        w |= (uint64_t(1) << (col % 64));
    else
        w &= ~(uint64_t(1) << (col % 64));
}

void DwData::clearItemModified(int phys)
{
    for (int k = 0; k < wordsPerRow_; ++k)
        modBits_[size_t(phys) * wordsPerRow_ + k] = 0;
}

bool DwData::anyItemModified(int phys) const
{
    for (int k = 0; k < wordsPerRow_; ++k)
        if (modBits_[size_t(phys) * wordsPerRow_ + k])
            return true;
    return false;
}

// Without a remembered row the current value is the answer, which is the original only if
// rememberOriginal ran before the first change.
Value DwData::original(int phys, int col) const
{
    auto it = originals_.constFind(phys);
    if (it != originals_.constEnd())
        return it.value().value(col);
    return get(phys, col);
}

// Call this before changing an item. Further calls do nothing, so a second change cannot replace
// the retrieved values with edited ones; after forgetOriginal the next call takes the values of
// that moment.
void DwData::rememberOriginal(int phys)
{
    if (originals_.contains(phys))
        return;
    QList<Value> vals;
    vals.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        vals << get(phys, c);
    originals_.insert(phys, vals);
}

} // namespace pb::dw
