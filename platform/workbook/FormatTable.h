#pragma once

// Cell formats: the settings a format handle carries, and the workbook's table of
// distinct formats (one XF record each), with their fonts, number formats and colours.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace wbl::detail
{

// Colour after the 4GL's codes were resolved: none (automatic text, no fill) or RGB.
struct Colour {
    bool set = false;
    quint32 rgb = 0; // 0x00RRGGBB
    bool operator==(const Colour &o) const { return set == o.set && (!set || rgb == o.rgb); }
};

// What a format handle holds, as its setters left it.
struct FormatSettings {
    QString numFormat; // "" = General
    QString fontName = QStringLiteral("Arial");
    qint32 fontSize = 10; // points
    bool italic = false;
    bool underline = false;
    bool shadow = false;
    bool outline = false;
    qint32 weight = 400;
    qint32 family = 0;
    qint32 charset = 0;
    qint32 hAlign = -1; // -1 general, else 0 left, 1 right, 2 center, 3 justify
    qint32 vAlign = 2;  // 0 top, 1 middle, 2 bottom
    bool wrap = false;
    qint32 rotation = 0; // degrees, -90..90
    qint32 border = 0;   // line style of the four sides
    quint32 fgRaw = 0;   // the 4GL colour values as given
    bool fgGiven = false;
    quint32 bgRaw = 0;
    bool bgGiven = false;
    bool locked = true;
};

struct FontKey {
    QString name;
    qint32 size = 10;
    bool italic = false, underline = false, shadow = false, outline = false;
    qint32 weight = 400, family = 0, charset = 0;
    Colour colour;
    bool operator==(const FontKey &o) const;
};

// A registered format, resolved: what one XF record says.
struct XfEntry {
    FontKey font;
    QString numFormat;
    qint32 hAlign = -1, vAlign = 2;
    bool wrap = false;
    qint32 rotation = 0;
    qint32 border = 0;
    Colour fill;
    bool locked = true;
};

// 4GL colour value → resolved colour; `forFill` treats the window background as no fill.
Colour resolveColour(quint32 value, bool forFill);

// Excel's built-in number format id for a format text, -1 when it has none.
qint32 builtinNumFormat(const QString &format);

class FormatTable
{
public:
    // The first index that cells of registered formats take (below: the style XFs and
    // the default cell XF).
    static constexpr qint32 kFirstUserXf = 16;
    static constexpr qint32 kDefaultXf = 15;
    // Excel 97 keeps at most about 4000 cell formats in a workbook.
    static constexpr qint32 kMaxXf = 4000;

    // Answers the XF index of the settings, adding it when new; -1 when the table is full.
    qint32 registerFormat(const FormatSettings &s);
    qint32 xfCount() const { return kFirstUserXf + qint32(entries_.size()); }
    const std::vector<XfEntry> &entries() const { return entries_; }
    // Any index a cell may carry → a valid cell XF index.
    qint32 cellXf(qint32 index) const
    {
        return index >= kFirstUserXf && index < xfCount() ? index : kDefaultXf;
    }

private:
    std::unordered_map<std::string, qint32> index_;
    std::vector<XfEntry> entries_;
};

// The 56-entry colour palette: the standard one, with colours the workbook uses put in
// place of entries it does not use; past 56 the nearest entry stands in.
class Palette
{
public:
    Palette();
    // Allocates the used colours in the order given (first ones get exact entries).
    void allocate(const std::vector<quint32> &used);
    // Palette index (8..63) of a colour after allocation.
    qint32 indexOf(quint32 rgb) const;
    quint32 entry(int i) const { return colours_[size_t(i)]; } // i from 0 (index 8)
    static quint32 standardEntry(int i);

private:
    std::vector<quint32> colours_;
    QHash<quint32, qint32> exact_;
};

} // namespace wbl::detail
