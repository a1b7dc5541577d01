// Which entry of a list shown by names a typed text stands for: the one
// reading of names that every box, the dictionary look-up and the import use.
#include <gtest/gtest.h>

#include "platform/datawindow/EntryNames.h"

using pb::entryForText;
using pb::EntryMatch;
using pb::dw::CodeEntry;

namespace
{

// The entries as (name, value) pairs, in list order.
QList<CodeEntry> listOf(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    QList<CodeEntry> out;
    for (const auto &[name, value] : entries)
        out.append({QString::fromUtf8(name), QString::fromLatin1(value)});
    return out;
}

// The value of the entry `text` stands for, "" for none, and whether by name.
std::pair<QString, bool> readAs(const QList<CodeEntry> &entries, const char *text, bool numbered = true,
                                const QList<int> &preferred = {})
{
    const EntryMatch m = entryForText(entries, QString::fromUtf8(text), numbered, preferred);
    return {m.index < 0 ? QString() : entries[m.index].data, m.byName};
}

} // namespace

// A name typed with stray spaces, a full-width space, a tab or a line break
// around it stands for the entry of exactly that name, wherever a look-alike
// stored before names were trimmed ("红茶 ") stands in the list; the
// look-alike's own name, exactly as it shows, stands for the look-alike.
TEST(EntryNames, ATextWithStraySpacesIsTheEntryOfExactlyThatName)
{
    const QList<CodeEntry> lists[] = {
        listOf({{"红茶 ", "206"}, {"红茶", "207"}}), // the look-alike first
        listOf({{"红茶", "207"}, {"红茶 ", "206"}}), // the look-alike after
    };
    const struct {
        const char *typed;
        const char *value;
    } cases[] = {
        {"红茶", "207"},         {" 红茶", "207"},          {"红茶  ", "207"},
        {"\u3000红茶", "207"},   {"红茶\t", "207"},         {"红茶\n", "207"},
        {"\r\n红茶\r\n", "207"}, {" \t红茶\u3000 ", "207"}, {"红茶 ", "206"},
    };
    for (const QList<CodeEntry> &entries : lists) {
        SCOPED_TRACE(entries.first().display.toStdString());
        for (const auto &c : cases) {
            SCOPED_TRACE(c.typed);
            EXPECT_EQ(readAs(entries, c.typed), std::make_pair(QString::fromLatin1(c.value), true));
        }
    }
}

// A look-alike is read only when no entry shows the name as typed or
// trimmed: names trimmed, then full-width letters and digits (and the
// full-width space) as their ASCII forms, then any case of ASCII letters,
// each reading against the names as they are before the names trimmed.
// Digits alone are an id only when no entry shows them, and only in ASCII.
TEST(EntryNames, ALookAlikeIsReadAfterTheExactNamesAndBeforeAnId)
{
    const QList<CodeEntry> entries = listOf({{"2024", "204"},
                                             {"乌龙", "201"},
                                             {" 普洱", "212"},
                                             {"ABC", "220"},
                                             {"abc", "221"},
                                             {"红 茶", "230"},
                                             {"Ｋｉｍ", "240"},
                                             {" Lee", "250"},
                                             {"lee", "251"},
                                             {"Neil ", "260"},
                                             {"Neil", "261"}});
    const struct {
        const char *typed;
        const char *value; // "" for no entry
        bool byName;
    } cases[] = {
        {"2024", "204", true},
        {"２０２４", "204", true}, // full width, beside the product 2024
        {" ２０２４\u3000", "204", true},
        {"0201", "201", false}, // digits no entry shows: an id
        {"201", "201", false},
        {"２０１", "", false}, // full-width digits are no id
        {"普洱", "212", true},
        {"ABC", "220", true},
        {"abc", "221", true},
        {"ＡＢＣ", "220", true}, // width before case
        {"ａｂｃ", "221", true},
        {"Abc", "220", true}, // any case: the first
        {"Ａｂｃ", "220", true},
        {"红\u3000茶", "230", true}, // a full-width space inside
        {"Kim", "240", true},
        {"KIM", "240", true},
        // At each reading a name as it is wins over one with stray spaces.
        {"Lee", "250", true},
        {"LEE", "251", true},
        {"Ｌｅｅ", "250", true}, // width before case
        {"ＬＥＥ", "251", true},
        {"Ｎｅｉｌ", "261", true},
        {"neil\n", "261", true},
        {"", "", false},
        {" \u3000\t", "", false},
        {"新茶", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(readAs(entries, c.typed), std::make_pair(QString::fromLatin1(c.value), c.byName));
    }
}

// Of several entries one reading names, the preferred one (the row's own)
// is taken, else the first; an entry the preferred one only looks like is no
// match while an exact one exists.
TEST(EntryNames, OfSeveralEntriesOfOneNameThePreferredIsTaken)
{
    const QList<CodeEntry> entries = listOf({{"茶叶", "210"}, {"茶叶", "211"}, {"茶叶 ", "212"}});
    const struct {
        const char *typed;
        QList<int> preferred;
        const char *value;
    } cases[] = {
        {" 茶叶", {1}, "211"}, {"茶叶\n", {}, "210"},  {"茶叶", {2, 1}, "211"},
        {"茶叶 ", {1}, "212"}, {"茶叶  ", {2}, "210"}, {"\u3000茶叶", {0}, "210"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(readAs(entries, c.typed, true, c.preferred).first, QString::fromLatin1(c.value));
    }
}

TEST(EntryNames, ANameIsTrimmedOfSpacesTabsAndLineBreaksAtItsEnds)
{
    const std::pair<const char *, const char *> cases[] = {
        {" 红茶 ", "红茶"},     {"\u3000红茶\u3000", "红茶"}, {"红茶\r\n", "红茶"},
        {"\t红 茶\t", "红 茶"}, {"红\t茶", "红\t茶"},         {" \u3000 ", ""},
    };
    for (const auto &[text, trimmed] : cases)
        EXPECT_EQ(pb::trimmedName(QString::fromUtf8(text)), QString::fromUtf8(trimmed)) << text;
    EXPECT_EQ(pb::asciiLowered(QStringLiteral("AbC-ÄÖ-ＡＢ")), QStringLiteral("abc-ÄÖ-ＡＢ"));
}
