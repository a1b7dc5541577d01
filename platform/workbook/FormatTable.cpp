/*
 * Turns raw format settings into the workbook's distinct cell formats and fits the colours they
 * use into 56 palette slots. FormatTable::registerFormat fills in defaults, resolves colours
 * through resolveColour, and packs the result into a byte key, so equal settings share one XF
 * index. Palette works separately: allocate gives the used colours exact slots as far as there is
 * room, and indexOf then answers the exact slot or the nearest one. Call allocate before indexOf,
 * since each allocate starts again from the standard palette and may move colours to other
 * indexes.
 */
#include "platform/workbook/FormatTable.h"

#include "platform/win/SysColor.h"

#include <algorithm>

#include <limits>

namespace wbl::detail
{

namespace
{

// Swaps the red and blue bytes of a 0x00BBGGRR value and drops the top byte: 0x000000FF, pure red,
// becomes 0xFF0000.
quint32 colorRefToRgb(quint32 ref)
{
    return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
}

// The standard Excel 97 palette, indexes 8 to 63, as 0x00RRGGBB.
constexpr quint32 kStandardPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// The text must be written in lower case, because builtinNumFormat lowers the asked format before
// it compares: "0.00E+00" finds "0.00e+00" and answers 11.
struct BuiltinFormat {
    const char *text;
    qint32 id;
};

// Built-in formats whose look does not depend on the reader's locale.
constexpr BuiltinFormat kBuiltins[] = {
    {"general", 0},
    {"0", 1},
    {"0.00", 2},
    {"#,##0", 3},
    {"#,##0.00", 4},
    {"0%", 9},
    {"0.00%", 10},
    {"0.00e+00", 11},
    {"# ?/?", 12},
    {"# ?"
     "?/?"
     "?",
     13},
    {"h:mm", 20},
    {"h:mm:ss", 21},
    {"mm:ss", 45},
    {"[h]:mm:ss", 46},
    {"mm:ss.0", 47},
    {"##0.0e+0", 48},
    {"@", 49},
};

} // namespace

bool FontKey::operator==(const FontKey &o) const
{
    return name == o.name && size == o.size && italic == o.italic && underline == o.underline &&
           shadow == o.shadow && outline == o.outline && weight == o.weight && family == o.family &&
           charset == o.charset && colour == o.colour;
}

// The top byte decides the case. 0x40 means no fill only for a background; as a text colour the
// same value goes on to pb::resolveColor. The result is in 0x00RRGGBB order, as the palette is.
Colour resolveColour(quint32 value, bool forFill)
{
    Colour c;
    const quint32 top = value >> 24;
    if (top == 0x20)
        return c; // transparent: automatic text colour, no fill
    if (forFill && top == 0x40)
        return c; // the window background: the sheet's own background shows
    c.set = true;
    if (top >= 0x80) // a flagged system-colour index
        c.rgb = colorRefToRgb(pb::GetSysColor(int(value & 0xFFFF)));
    else
        c.rgb = colorRefToRgb(pb::resolveColor(qint64(value)));
    return c;
}

qint32 builtinNumFormat(const QString &format)
{
    const QString f = format.trimmed().toLower();
    if (f.isEmpty())
        return 0;
    for (const BuiltinFormat &b : kBuiltins) {
        if (f == QLatin1String(b.text))
            return b.id;
    }
    return -1;
}

qint32 FormatTable::registerFormat(const FormatSettings &s)
{
    XfEntry e;
    // Defaults and limits are applied before the key is built, so settings that come to the same
    // look share an entry: a size of 0 and a size of 10 both register as 10.
    e.font.name = s.fontName.isEmpty() ? QStringLiteral("Arial") : s.fontName;
    e.font.size = s.fontSize > 0 ? std::min(s.fontSize, 409) : 10;
    e.font.italic = s.italic;
    e.font.underline = s.underline;
    e.font.shadow = s.shadow;
    e.font.outline = s.outline;
    e.font.weight = std::clamp(s.weight > 0 ? s.weight : 400, 100, 1000);
    e.font.family = std::clamp(s.family, 0, 255);
    e.font.charset = std::clamp(s.charset, 0, 255);
    if (s.fgGiven)
        e.font.colour = resolveColour(s.fgRaw, false);
    // "General" in any spelling is the general format, as is no text at all.
    const bool general = s.numFormat.isEmpty() ||
                         s.numFormat.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0 ||
                         s.numFormat.trimmed().isEmpty();
    e.numFormat = general ? QString() : s.numFormat;
    e.hAlign = s.hAlign;
    e.vAlign = s.vAlign;
    e.wrap = s.wrap;
    e.rotation = s.rotation;
    e.border = s.border;
    if (s.bgGiven)
        e.fill = resolveColour(s.bgRaw, true);
    e.locked = s.locked;

    // The key: every resolved field, bytes as they lie, then the two texts.
    // One buffer for all keys: formats are registered once per row and control.
    static thread_local std::string key;
    key.clear();
    auto put = [](const auto &v) { key.append(reinterpret_cast<const char *>(&v), sizeof v); };
    put(e.font.size);
    put(e.font.weight);
    put(e.font.family);
    put(e.font.charset);
    // Eight flags fill this byte exactly; a ninth would be lost in the cast and needs a byte of
    // its own. The two colour flags tell "not set" from black, since both write 0 as their RGB
    // below.
    put(quint8(e.font.italic | e.font.underline << 1 | e.font.shadow << 2 | e.font.outline << 3 |
               e.font.colour.set << 4 | e.fill.set << 5 | e.wrap << 6 | e.locked << 7));
    put(e.font.colour.set ? e.font.colour.rgb : 0u);
    put(e.fill.set ? e.fill.rgb : 0u);
    put(e.hAlign);
    put(e.vAlign);
    put(e.rotation);
    put(e.border);
    // The length keeps the two texts apart: without it font "Ab" with format "c" and font "A" with
    // format "bc" would give the same key.
    put(qint32(e.font.name.size()));
    key.append(reinterpret_cast<const char *>(e.font.name.utf16()), size_t(e.font.name.size()) * 2);
    key.append(reinterpret_cast<const char *>(e.numFormat.utf16()), size_t(e.numFormat.size()) * 2);
    // The look-up comes before the limit test, so a format already known still gets its index when
    // the table is full.
    auto it = index_.find(key);
    if (it != index_.end())
        return it->second;
    if (xfCount() >= kMaxXf)
        return -1;
    const qint32 ix = xfCount();
    entries_.push_back(e);
    index_.emplace(key, ix);
    return ix;
}

Palette::Palette() : colours_(std::begin(kStandardPalette), std::end(kStandardPalette)) {}

quint32 Palette::standardEntry(int i)
{
    return kStandardPalette[i];
}

void Palette::allocate(const std::vector<quint32> &used)
{
    colours_.assign(std::begin(kStandardPalette), std::end(kStandardPalette));
    exact_.clear();
    std::vector<bool> pinned(56, false);
    pinned[0] = pinned[1] = true; // black and white stay for automatic lines and text
    std::vector<quint32> missing;
    for (quint32 c : used) {
        if (exact_.contains(c))
            continue;
        int found = -1;
        // The lowest match wins, so the later copy of a repeated colour stays free: 0xFF00FF
        // stands at 6 and 25, and takes 6, which is index 14.
        for (int i = 0; i < 56; ++i) {
            if (colours_[size_t(i)] == c) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            pinned[size_t(found)] = true;
            exact_.insert(c, found + 8);
        } else {
            missing.push_back(c);
        }
    }
    // Entries to give away: duplicates of the standard palette first, then the others
    // from the end, so the common colours stay longest.
    std::vector<int> free;
    // With the standard palette the first slots given away are 53, then 33, then 31, each a copy
    // of an earlier entry. A slot is pinned when a used colour matched it, and is then never
    // offered.
    for (int i = 55; i >= 0; --i) {
        if (pinned[size_t(i)])
            continue;
        bool duplicate = false;
        for (int j = 0; j < i; ++j)
            duplicate = duplicate || kStandardPalette[j] == kStandardPalette[i];
        if (duplicate)
            free.push_back(i);
    }
    for (int i = 55; i >= 0; --i) {
        if (pinned[size_t(i)])
            continue;
        bool duplicate = false;
        for (int j = 0; j < i; ++j)
            duplicate = duplicate || kStandardPalette[j] == kStandardPalette[i];
        if (!duplicate)
            free.push_back(i);
    }
    size_t next = 0;
    for (quint32 c : missing) {
        // The same colour may stand twice in the missing list; its second turn is skipped so it
        // does not use up another slot. Colours left when the slots run out are matched by
        // indexOf.
        if (exact_.contains(c) || next >= free.size())
            continue;
        const int i = free[next++];
        colours_[size_t(i)] = c;
        exact_.insert(c, i + 8);
    }
}

qint32 Palette::indexOf(quint32 rgb) const
{
    auto it = exact_.constFind(rgb);
    if (it != exact_.constEnd())
        return it.value();
    // Nearest entry, weighting green most as the eye does.
    const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    qint64 best = std::numeric_limits<qint64>::max();
    int bestIx = 0;
    for (int i = 0; i < 56; ++i) {
        const quint32 e = colours_[size_t(i)];
        const int dr = int((e >> 16) & 0xFF) - r, dg = int((e >> 8) & 0xFF) - g, db = int(e & 0xFF) - b;
        const qint64 d = qint64(2) * dr * dr + qint64(4) * dg * dg + qint64(3) * db * db;
        // The strict comparison gives a tie to the lower index. On the standard palette 0xFE0000
        // is 2 away from 0xFF0000 in slot 2, so the answer is 10.
        if (d < best) {
            best = d;
            bestIx = i;
        }
    }
    return bestIx + 8;
}

} // namespace wbl::detail
