// Which entry of a list shown by names a typed text stands for, and which new
// names are refused: the one reading of names that every box, the dictionary
// look-up, the import and the administration windows use.
#include <gtest/gtest.h>

#include "platform/datawindow/EntryNames.h"

#include <unicode/uchar.h>

#include <ostream>

// Readable texts in the failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using pb::entryForText;
using pb::EntryMatch;
using pb::NameIndex;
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
    const EntryMatch m = entryForText(NameIndex(entries), QString::fromUtf8(text), numbered, preferred);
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

// The same name by Unicode's reading (full-width letters and digits, the
// full-width space, letter case) is read only when no entry shows the name
// as typed or trimmed, against the names as they are before the names
// trimmed; of several, the first in the list. Digits alone are an id only
// when no entry shows them, and only in ASCII.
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
        {"ＡＢＣ", "220", true}, // width and case alike: the first
        {"ａｂｃ", "220", true},
        {"Abc", "220", true}, // any case: the first
        {"Ａｂｃ", "220", true},
        {"红\u3000茶", "230", true}, // a full-width space inside
        {"Kim", "240", true},
        {"KIM", "240", true},
        // At each reading a name as it is wins over one with stray spaces.
        {"Lee", "250", true},
        {"LEE", "251", true},
        {"Ｌｅｅ", "251", true},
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

// A mark that shows nothing (zero-width spaces and joiners, the byte order
// mark, the word joiner, the soft hyphen, the marks of writing direction, a
// variation selector after a character that is no emoji, a tag character
// beyond the first plane: every default-ignorable character outside an
// emoji sequence) is no part of a name, and a no-break or typographic space
// is the space it shows: read after the names as they are and trimmed. An
// entry whose name holds a mark is found by the name without it; its own
// name, exactly, finds it before any other reading. A text with a mark that
// turns its direction names no entry but by its exact name.
TEST(EntryNames, AMarkThatShowsNothingIsNoPartOfAName)
{
    const QList<CodeEntry> entries = listOf(
        {{"红茶", "207"}, {"白 茶", "230"}, {"绿\u200B茶", "240"}, {"绿茶\u200B", "241"}, {"Ｋｉｍ", "250"}});
    const struct {
        const char16_t *typed;
        const char *value; // "" for no entry
    } cases[] = {
        {u"红茶\u200B", "207"},
        {u"\u200B红茶", "207"},
        {u"红\u200C茶", "207"},
        {u"红\u200D茶", "207"},
        {u"\uFEFF红茶", "207"},
        {u"红茶\u2060", "207"},
        {u"红\u00AD茶", "207"},
        {u"\u200E红茶\u200F", "207"},
        {u"\u202A红茶\u202C", ""},
        {u"\u2066红茶\u2069", ""},
        {u"\u202E红茶", ""},
        {u"\u061C红茶", "207"},
        {u"红茶\uFE0F", "207"},
        {u"红\uFE00茶", "207"},
        {u"红茶\U000E0101", "207"},
        {u"\u034F红茶\u3164", "207"},
        {u"红茶\U000E0001", "207"},
        {u" \u200B 红茶\u3000\u200B", "207"},
        {u"白\u00A0茶", "230"},
        {u"白\u2007茶", "230"},
        {u"白\u202F茶", "230"},
        {u"白\u2000茶", "230"},
        {u"白\u200A茶", "230"},
        {u"白\u205F茶", "230"},
        {u"\u00A0白\u00A0茶\u202F", "230"},
        {u"白\u200B\u00A0茶", "230"},
        {u"绿\u200B茶", "240"}, // exactly
        {u"绿茶\u200B", "241"}, // exactly
        {u"绿茶", "240"},       // the first without its mark
        {u"Kim\u200B", "250"},  // and in full width
        {u"\u200B", ""},
        {u"\u200B\u00A0\uFEFF", ""},
        {u"红茶\u200B绿", ""},
    };
    for (const auto &c : cases) {
        const QString typed = QStringView(c.typed).toString();
        SCOPED_TRACE(typed.toStdString());
        const EntryMatch m = entryForText(NameIndex(entries), typed, true);
        EXPECT_EQ(m.index < 0 ? QString() : entries[m.index].data, QString::fromLatin1(c.value));
        EXPECT_EQ(m.byName, *c.value != 0);
    }
}

// Every full-width form of an ASCII character (U+FF01 to U+FF5E) is a
// look-alike of that character, read as the full-width letters and digits
// are: after the exact names and before any case of letters.
TEST(EntryNames, EveryFullWidthFormOfAnAsciiCharacterIsALookAlike)
{
    const QList<CodeEntry> entries = listOf({{"红茶(特级)", "301"},
                                             {"乌龙(浓)", "302"},
                                             {"乌龙（浓）", "303"},
                                             {"A&B-1/2", "304"},
                                             {"Tea!?", "305"},
                                             {"#1:2;3,4.", "306"},
                                             {"x+y*z=%", "307"},
                                             {"[a]{b}<c>~|", "308"},
                                             {"\"q\" 'r' `s` ^_@$\\", "309"},
                                             {"tea!?", "310"}});
    const std::pair<const char *, const char *> cases[] = {
        {"红茶（特级）", "301"},
        {"乌龙(浓)", "302"},
        {"乌龙（浓）", "303"},
        {"乌龙(浓）", "302"},
        {"Ａ＆Ｂ－１／２", "304"},
        {"Ｔｅａ！？", "305"},
        {"ｔｅａ！？", "305"}, // any width and case: the first
        {"ＴＥＡ！？", "305"},
        {"＃１：２；３，４．", "306"},
        {"ｘ＋ｙ＊ｚ＝％", "307"},
        {"［ａ］｛ｂ｝＜ｃ＞～｜", "308"},
        {"＂ｑ＂　＇ｒ＇　｀ｓ｀　＾＿＠＄＼", "309"},
        {"红茶｟特级｠", ""}, // beyond the full-width forms of ASCII
    };
    for (const auto &[typed, value] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(readAs(entries, typed).first, QString::fromLatin1(value));
    }
}

// Letter case is read for every letter, by Unicode's case folding ("ß" is
// "ss"); the ledger's own lower-casing is for ASCII letters alone.
TEST(EntryNames, LetterCaseIsReadForEveryLetter)
{
    const QList<CodeEntry> entries = listOf({{"Zebra", "1"},
                                             {"quiz", "2"},
                                             {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "3"},
                                             {"Äpfel", "4"},
                                             {"Straße", "5"},
                                             {"Ἀθῆναι", "6"},
                                             {"Москва", "7"}});
    const std::pair<const char *, const char *> cases[] = {
        {"zebra", "1"},
        {"ZEBRA", "1"},
        {"ｚｅｂｒａ", "1"},
        {"QUIZ", "2"},
        {"abcdefghijklmnopqrstuvwxyz", "3"},
        {"äpfel", "4"},
        {"ÄPFEL", "4"},
        {"STRASSE", "5"},
        {"ἀθῆναι", "6"},
        {"МОСКВА", "7"},
        {"Moskva", ""},
    };
    for (const auto &[typed, value] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(readAs(entries, typed).first, QString::fromLatin1(value));
    }
    EXPECT_EQ(pb::asciiLowered(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{Ä")),
              QStringLiteral("abcdefghijklmnopqrstuvwxyz@[`{Ä"));
}

// A new entry takes no mark that shows nothing and no no-break space, but
// keeps the joiners and selectors of its emoji sequences, which are no marks:
// the same after a character that is no emoji (or a joiner with no emoji
// after it) is one. A message quotes a name with its marks written out where
// they stand, and tells which they are.
TEST(EntryNames, ANewNameTakesNoMarkAndAMessageShowsWhereOneIs)
{
    const struct {
        const char16_t *name, *stored, *shown;
    } cases[] = {
        {u" 新\u200B茶 ", u"新茶", u"新<U+200B>茶"},
        {u"白\u00A0茶", u"白 茶", u"白\u00A0茶"},
        {u"\uFEFF绿\u202F茶\u2007", u"绿 茶", u"<U+FEFF>绿\u202F茶"},
        {u"\u202A红\u00AD茶\u202C", u"红茶", u"<U+202A>红<U+00AD>茶<U+202C>"},
        {u"茶\U000E0001", u"茶", u"茶<U+E0001>"},
        {u" 999 ", u"999", u"999"},
        // The full-width space of a Chinese input method goes with the spaces
        // around a name, a mark beside it or not.
        {u"\u200B\u3000新茶\u3000\u200B", u"新茶", u"<U+200B>\u3000新茶\u3000<U+200B>"},
        {u"\u200B", u"", u"<U+200B>"},
        // A joiner or selector of an emoji sequence is part of it.
        {u"👩\u200D💻茶", u"👩\u200D💻茶", u"👩\u200D💻茶"},
        {u"👨\u200D👩\u200D👧茶", u"👨\u200D👩\u200D👧茶", u"👨\u200D👩\u200D👧茶"},
        {u"\u2615\uFE0F茶", u"\u2615\uFE0F茶", u"\u2615\uFE0F茶"},
        {u"\u2764\uFE0F茶", u"\u2764\uFE0F茶", u"\u2764\uFE0F茶"},
        {u"1\uFE0F\u20E3号", u"1\uFE0F\u20E3号", u"1\uFE0F\u20E3号"},
        {u"🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F茶",
         u"🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F茶",
         u"🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F茶"},
        {u"红茶\uFE0F", u"红茶", u"红茶<U+FE0F>"},
        {u"A-1\uFE0F", u"A-1", u"A-1<U+FE0F>"},
        {u"👩\u200D茶", u"👩茶", u"👩<U+200D>茶"},
        {u"\u2615\uFE0F\uFE0F", u"\u2615\uFE0F", u"\u2615\uFE0F<U+FE0F>"},
        {u"茶\U000E0067", u"茶", u"茶<U+E0067>"},
    };
    for (const auto &c : cases) {
        const QString name = QStringView(c.name).toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(pb::newEntryName(name), QStringView(c.stored).toString());
        EXPECT_EQ(pb::shownName(name), QStringView(c.shown).toString());
        EXPECT_EQ(pb::hasInvisibleMark(name), pb::shownName(name).contains(u"<U+"));
    }
    EXPECT_EQ(
        pb::invisibleMarksTold(QStringLiteral(" \u200B新\u00AD茶\u200B")),
        QStringLiteral("“<U+200B>新<U+00AD>茶<U+200B>”含有看不见的字符（引号中以 <U+200B>、<U+00AD> 标出）"));

    // Half of a surrogate pair shows nothing, or a box: a message writes it
    // out where it stands, beside the marks or without any, and so does the
    // quote of a refusal.
    const struct {
        const char16_t *text, *shown, *told;
    } halves[] = {
        {u"红\xD83D茶", u"红<U+D83D>茶", u""},
        {u"\xDC00新\u200B茶", u"<U+DC00>新<U+200B>茶",
         u"“<U+DC00>新<U+200B>茶”含有看不见的字符（引号中以 <U+200B> 标出）"},
        {u"\u0301\xD83D新品", u"<U+0301><U+D83D>新品",
         u"“<U+0301><U+D83D>新品”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0301> 标出）"},
        {u"\U00020000茶", u"\U00020000茶", u""},
    };
    for (const auto &c : halves) {
        const QString text = QStringView(c.text).toString();
        EXPECT_EQ(pb::markedText(text), QStringView(c.shown).toString());
        EXPECT_EQ(pb::marksTold(text), QStringView(c.told).toString());
    }
}

// Two names are one name when Unicode reads them alike (NFKC with case
// folding): an accent written apart, small and half-width forms, the
// typographic spaces, a variation selector after a character that is no
// emoji. A name that only looks like another, a hyphen of another kind, a
// combining accent over a Chinese character or before it, an emoji sequence
// joined otherwise, or a name that turns its direction is no other name. Of two
// entries of one name the first in the list is taken, whatever their codes
// and ids.
TEST(EntryNames, NamesThatUnicodeReadsAlikeAreOneName)
{
    const QList<CodeEntry> entries = listOf({{"Ａ茶", "3"},
                                             {"A茶", "8"},
                                             {"Tea", "10"},
                                             {"café", "11"},
                                             {"红茶(特级),、!", "12"},
                                             {"カタカナ", "13"},
                                             {"A-1", "14"},
                                             {"白 茶", "15"},
                                             {"红茶", "16"},
                                             {"👩\u200D💻茶", "17"},
                                             {"👨\u200D👩\u200D👧茶", "18"},
                                             {"☕\uFE0F茶", "19"},
                                             {"茶叶", "20"}});
    const struct {
        const char16_t *typed;
        const char *value; // "" for no entry
    } cases[] = {
        {u"a茶", "3"},
        {u"Ａ茶", "3"},
        {u"A茶", "8"}, // exactly
        {u"cafe\u0301", "11"},
        {u"CAFÉ", "11"},
        {u"红茶﹙特级﹚﹐﹑﹗", "12"},
        {u"红茶（特级），、！", "12"},
        {u"ｶﾀｶﾅ", "13"},
        {u"白\u2000茶", "15"},
        {u"白\u200A茶", "15"},
        {u"白\u205F茶", "15"},
        {u"白\u3000茶", "15"},
        {u"红茶\uFE0F", "16"},
        {u"红茶\uFE0E", "16"},
        {u"👩\u200D💻茶", "17"},
        {u"👨\u200D👩\u200D👧茶", "18"},
        {u"☕\uFE0F茶", "19"},
        {u"☕茶", "19"}, // the hot beverage shows as an emoji without its selector too
        {u"T\u0435a", ""},
        {u"\u03A4ea", ""},
        {u"\u0427\u0430\u0439", ""},
        {u"A\u20101", ""},
        {u"A\u20111", ""},
        {u"红茶\u0301", ""},
        {u"\u200B\u0301红茶", ""},
        {u"👩💻茶", ""},
        {u"👨👩👧茶", ""},
        {u"👩\u200B\u200D💻茶", ""},
        {u"\u202E茶叶", ""},
        {u"茶\u202D叶", ""},
        {u"\u2067茶叶\u2069", ""},
    };
    const NameIndex names(entries);
    for (const auto &c : cases) {
        const QString typed = QStringView(c.typed).toString();
        SCOPED_TRACE(typed.toStdString());
        const EntryMatch m = entryForText(names, typed, false);
        EXPECT_EQ(m.index < 0 ? QString() : entries[m.index].data, QString::fromLatin1(c.value));
    }
}

// A new name that looks like an entry's (their confusable skeletons are
// equal) while it is no name of that entry is told naming that entry and each
// character that differs, by its code point and Unicode name; a wholly
// Cyrillic name, the same name in another case, and emoji sequences that
// show otherwise look like no entry.
TEST(EntryNames, ANameThatLooksLikeAnEntrysIsToldWithWhatDiffers)
{
    const NameIndex names(listOf({{"茶叶", "1"},
                                  {"Tea", "2"},
                                  {"A-1", "3"},
                                  {"红茶", "4"},
                                  {"👩\u200D💻茶", "5"},
                                  {"👨\u200D👩\u200D👧茶", "6"},
                                  {"Arn", "7"}}));
    const struct {
        const char16_t *name;
        const char *entry; // the value of the entry it looks like, "" for none
        const char16_t *told;
    } cases[] = {
        {u"T\u0435a", "2",
         u"“T\u0435a”与已有的“Tea”看起来一样，但字符不同：U+0435 CYRILLIC SMALL LETTER IE（“Tea”中为 U+0065 "
         u"LATIN SMALL LETTER E）"},
        {u"\u03A4ea", "2",
         u"“\u03A4ea”与已有的“Tea”看起来一样，但字符不同：U+03A4 GREEK CAPITAL LETTER TAU（“Tea”中为 U+0054 "
         u"LATIN CAPITAL LETTER T）"},
        {u"T\u0415A", "2",
         u"“T\u0415A”与已有的“Tea”看起来一样，但字符不同：U+0415 CYRILLIC CAPITAL LETTER IE（“Tea”中为 "
         u"U+0065 "
         u"LATIN SMALL LETTER E）"},
        {u"A\u20101", "3",
         u"“A\u20101”与已有的“A-1”看起来一样，但字符不同：U+2010 HYPHEN（“A-1”中为 U+002D HYPHEN-MINUS）"},
        {u"A\u20111", "3",
         u"“A\u20111”与已有的“A-1”看起来一样，但字符不同：U+2011 NON-BREAKING HYPHEN（“A-1”中为 U+002D "
         u"HYPHEN-MINUS）"},
        {u"红茶\u0301", "4",
         u"“红茶\u0301”与已有的“红茶”看起来一样，但字符不同：多出 U+0301 COMBINING ACUTE ACCENT"},
        {u"Am", "7",
         u"“Am”与已有的“Arn”看起来一样，但字符不同：U+006D LATIN SMALL LETTER M（“Arn”中为 U+0072 LATIN "
         u"SMALL LETTER R、U+006E LATIN SMALL LETTER N）"},
        {u"\u0427\u0430\u0439", "", nullptr},
        {u"TEA", "", nullptr},
        {u"👩💻茶", "", nullptr},
        {u"👨👩👧茶", "", nullptr},
        {u"绿茶", "", nullptr},
    };
    for (const auto &c : cases) {
        const QString name = QStringView(c.name).toString();
        SCOPED_TRACE(name.toStdString());
        const QList<int> alike = names.lookAlikes(name);
        EXPECT_EQ(alike.isEmpty() ? QString() : names[alike.first()].data, QString::fromLatin1(c.entry));
        if (c.told && !alike.isEmpty()) {
            EXPECT_EQ(pb::lookAlikeTold(name, names[alike.first()].display), QStringView(c.told).toString());
        }
    }
    // The entry that an existing one looks like, told by its place; the
    // entry itself is left out.
    EXPECT_EQ(names.lookAlikes(QStringLiteral("Tea"), 1), QList<int>());
    EXPECT_EQ(
        pb::lookAlikeTold(QStringLiteral("红茶"), QStringLiteral("红茶\u0301"), QStringLiteral("第4行的")),
        QStringLiteral("“红茶”与第4行的“红茶\u0301”看起来一样，但字符不同：缺少“红茶\u0301”中的 U+0301 "
                       "COMBINING ACUTE ACCENT"));
}

// Emoji sequences joined otherwise are other names; a selector after an emoji
// only asks how it is drawn, and one after a character that is no emoji is a
// mark. A mark that turns the direction is told as such, before any other.
TEST(EntryNames, EmojiSequencesThatShowOtherwiseAreOtherNames)
{
    EXPECT_NE(pb::nameKey(u"👩\u200D💻茶"), pb::nameKey(u"👩💻茶"));
    EXPECT_NE(pb::nameKey(u"👨\u200D👩\u200D👧茶"), pb::nameKey(u"👨👩👧茶"));
    EXPECT_TRUE(pb::sameName(u"\u2615\uFE0F茶", u"\u2615茶"));
    EXPECT_TRUE(pb::sameName(u"红茶\uFE0F", u"红茶"));

    EXPECT_TRUE(pb::hasDirectionMark(u"\u202E茶叶"));
    EXPECT_FALSE(pb::hasDirectionMark(u"\u200F茶叶"));
    EXPECT_EQ(pb::marksTold(QStringLiteral("\u202E茶叶\u200B")),
              QStringLiteral("“<U+202E>茶叶<U+200B>”含有改变文字方向的字符（引号中以 <U+202E> 标出）"));
    EXPECT_EQ(pb::marksTold(QStringLiteral("红茶\uFE0F")),
              QStringLiteral("“红茶<U+FE0F>”含有看不见的字符（引号中以 <U+FE0F> 标出）"));
    EXPECT_EQ(pb::marksTold(QStringLiteral("👩\u200D💻茶")), QString());
}

// U+FE0E and U+FE0F after an emoji ask only for a look of the same
// character, as text or as emoji: names that differ by them alone are one
// name, by its key and by the look-alike check, and each is stored as typed,
// no mark. After a character that is no emoji, either is a mark.
TEST(EntryNames, APresentationSelectorAfterAnEmojiIsNoPartOfItsName)
{
    const QList<CodeEntry> entries = listOf({{"\u2615\uFE0F茶", "1"},
                                             {"\u2764茶", "2"},
                                             {"1\uFE0F\u20E3号", "3"},
                                             {"\u2764\uFE0F\u200D\U0001F525茶", "4"},
                                             {"红茶", "5"}});
    const NameIndex names(entries);
    const struct {
        const char16_t *typed;
        const char *value; // the entry it names
    } cases[] = {
        {u"\u2615\uFE0E茶", "1"}, // beside the entry with U+FE0F
        {u"\u2615茶", "1"},
        {u"\u2764\uFE0F茶", "2"},
        {u"\u2764\uFE0E茶", "2"},
        {u"1\uFE0E\u20E3号", "3"},
        {u"1\u20E3号", "3"},
        {u"\u2764\u200D\U0001F525茶", "4"},
        {u"\u2764\uFE0E\u200D\U0001F525茶", "4"},
        {u"红茶\uFE0E", "5"},
    };
    for (const auto &c : cases) {
        const QString typed = QStringView(c.typed).toString();
        SCOPED_TRACE(typed.toStdString());
        const EntryMatch m = entryForText(names, typed, false);
        ASSERT_GE(m.index, 0);
        EXPECT_EQ(entries[m.index].data, QString::fromLatin1(c.value));
        EXPECT_EQ(names.lookAlikes(typed), QList<int>());
    }
    const struct {
        const char16_t *name;
        bool marked;
    } stored[] = {
        {u"\u2615\uFE0E茶", false},
        {u"\u231A\uFE0E茶", false},
        {u"\u2764\uFE0E茶", false},
        {u"1\uFE0E\u20E3号", false},
        {u"\U0001F469\u200D\U0001F4BB\uFE0E茶", false},
        {u"红茶\uFE0E", true},
        {u"\uFE0E\u2615茶", true},
    };
    for (const auto &c : stored) {
        const QString name = QStringView(c.name).toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(pb::hasInvisibleMark(name), c.marked);
        if (!c.marked) {
            EXPECT_EQ(pb::newEntryName(name), name);
        }
    }
}

// An emoji joined with a part of hair or a tone of skin is one sequence: its
// joiners are no marks, it is stored as typed, and the same emoji unjoined
// are another name.
TEST(EntryNames, AnEmojiJoinedWithHairOrASkinToneIsStoredAsTyped)
{
    const char16_t *names[] = {
        u"\U0001F469\u200D\U0001F9B0茶",
        u"\U0001F469\U0001F3FD\u200D\U0001F4BB茶",
        u"\U0001F9D1\U0001F3FF\u200D\U0001F9B3茶",
    };
    for (const char16_t *n : names) {
        const QString name = QStringView(n).toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(pb::hasInvisibleMark(name));
        EXPECT_EQ(pb::marksTold(name), QString());
        EXPECT_EQ(pb::newEntryName(name), name);
        QString unjoined = name;
        unjoined.remove(QChar(0x200D));
        EXPECT_FALSE(pb::sameName(name, unjoined));
    }
}

// Each mark that turns the direction, alone after a name, is told as such.
TEST(EntryNames, EachMarkThatTurnsTheDirectionIsTold)
{
    for (const char16_t mark : {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066', u'\u2067',
                                u'\u2068', u'\u2069'}) {
        const QString name = QStringLiteral("红茶") + QChar(mark);
        const QString code = QStringLiteral("<U+%1>").arg(uint(mark), 4, 16).toUpper();
        SCOPED_TRACE(code.toStdString());
        EXPECT_TRUE(pb::hasDirectionMark(name));
        EXPECT_EQ(pb::marksTold(name),
                  QStringLiteral("“红茶%1”含有改变文字方向的字符（引号中以 %1 标出）").arg(code));
        // It names no entry but by its exact name.
        EXPECT_EQ(NameIndex(listOf({{"红茶", "1"}})).named(name), QList<int>());
    }
}

// A vowel sign of Thai or Devanagari is a letter of its word, not an accent
// the word would show as well without: names that differ by one are two
// names, and neither looks like the other.
TEST(EntryNames, NamesThatDifferByAVowelSignAreNoLookAlikes)
{
    const NameIndex names(
        listOf({{"\u0E01\u0E19", "1"}, {"\u0915\u0932", "2"}, {"\u0E01\u0E34\u0E19", "3"}}));
    const struct {
        const char16_t *name;
        int except; // the entry it is
    } cases[] = {
        {u"\u0E01\u0E34\u0E19", 2},  // กิน beside กน
        {u"\u0E01\u0E19", 0},        // กน beside กิน
        {u"\u0915\u0941\u0932", -1}, // कुल beside कल
        {u"\u0915\u093F\u0932", -1}, // किल
    };
    for (const auto &c : cases) {
        const QString name = QStringView(c.name).toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(names.lookAlikes(name, c.except), QList<int>());
    }
}

// A name that begins with a combining mark (an accent, a vowel sign, an
// enclosing keycap: anything of Unicode's category M), with nothing before
// it but spaces or marks that show nothing, is told showing the mark where it
// stands. One inside a name goes onto the character before it; a selector or
// joiner at the start is a mark that shows nothing.
TEST(EntryNames, ANameThatBeginsWithACombiningMarkIsTold)
{
    const struct {
        const char16_t *name;
        const char16_t *told; // null: none
        bool lone = false;    // it begins with a combining mark
    } cases[] = {
        {u"\u0301新品", u"“<U+0301>新品”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0301> 标出）",
         true},
        {u" \u0301新品 ", u"“<U+0301>新品”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0301> 标出）",
         true},
        {u"\u0301\u0302新品",
         u"“<U+0301><U+0302>新品”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0301>、<U+0302> "
         u"标出）",
         true},
        {u"\u3000\u0301新品",
         u"“<U+0301>新品”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0301> 标出）", true},
        {u"\u00A0\u0301新品",
         u"“<U+0301>新品”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0301> 标出）", true},
        {u"\u200B\u0301新品",
         u"“<U+200B><U+0301>新品”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0301> 标出）", true},
        {u"\u200B \u0301新品",
         u"“<U+200B> <U+0301>新品”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0301> 标出）", true},
        {u"\u093F\u0915",
         u"“<U+093F>\u0915”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+093F> 标出）", true},
        {u"\u20E31号", u"“<U+20E3>1号”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+20E3> 标出）",
         true},
        {u"\u0E34\u0E19",
         u"“<U+0E34>\u0E19”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0E34> 标出）", true},
        {u"\u202E\u0301新品", u"“<U+202E><U+0301>新品”含有改变文字方向的字符（引号中以 <U+202E> 标出）",
         true},
        {u"新\u0301品", nullptr},
        {u"cafe\u0301", nullptr},
        {u"\u0915\u093F", nullptr},
        {u"新品", nullptr},
        {u"", nullptr},
        {u"\uFE0F新品", u"“<U+FE0F>新品”含有看不见的字符（引号中以 <U+FE0F> 标出）"},
        {u"\u200D新品", u"“<U+200D>新品”含有看不见的字符（引号中以 <U+200D> 标出）"},
        {u"\u034F新品", u"“<U+034F>新品”含有看不见的字符（引号中以 <U+034F> 标出）"},
    };
    for (const auto &c : cases) {
        const QString name = QStringView(c.name).toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(pb::marksTold(name), c.told ? QStringView(c.told).toString() : QString());
        EXPECT_EQ(pb::hasLoneCombiningMark(name), c.lone);
        if (c.lone) {
            EXPECT_TRUE(pb::shownName(name).startsWith(QStringLiteral("<U+")))
                << pb::shownName(name).toStdString();
        }
    }
    // Shown where a message quotes it.
    EXPECT_EQ(pb::markedText(QStringLiteral("\u0301新品")), QStringLiteral("<U+0301>新品"));
}

namespace
{

// The quote of a told name: the text between its first pair of quotes.
QString firstQuote(const QString &told)
{
    const qsizetype from = told.indexOf(u'“') + 1, to = told.indexOf(u'”', from);
    return from > 0 && to >= from ? told.mid(from, to - from) : QString();
}

// The room a text takes, in columns: two for a wide character, as a message
// box lays it out.
int columnsOf(const QString &text)
{
    int columns = 0;
    for (const char32_t c : text.toUcs4()) {
        const int width = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
        columns += (U_GET_GC_MASK(UChar32(c)) & U_GC_M_MASK)       ? 0
                   : width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2
                                                                   : 1;
    }
    return columns;
}

} // namespace

// A long name is quoted in part, around what the refusal points at: the
// mark, the combining mark it begins with, the characters that differ from
// the entry it looks like, each shown with what stands around it and "…" for
// what is left out, the whole quote no wider than a line of a message box
// takes beside its words, and cut between characters as they show (an
// accent stays with its letter). A short name is quoted whole.
TEST(EntryNames, ALongNameIsQuotedAroundWhatTheRefusalPointsAt)
{
    const QString latin = QString(240, u'a') + u'\u200B' + QString(10, u'b');
    const QString chinese = QString(240, u'茶') + u'\u200B' + QString(10, u'叶');
    QString accents;
    for (int i = 0; i < 120; ++i)
        accents += QStringLiteral("e\u0301");
    accents += QStringLiteral("\u200B") + QString(10, u'x');
    const QString twoMarks =
        QString(20, u'a') + u'\u200B' + QString(200, u'a') + u'\uFEFF' + QString(30, u'a');
    const struct {
        QString told;
        QString pointedAt; // what the quote must show
    } cases[] = {
        {pb::invisibleMarksTold(latin), QStringLiteral("a<U+200B>b")},
        {pb::invisibleMarksTold(chinese), QStringLiteral("茶<U+200B>叶")},
        {pb::invisibleMarksTold(accents), QStringLiteral("e\u0301<U+200B>x")},
        {pb::invisibleMarksTold(twoMarks), QStringLiteral("a<U+200B>a")},
        {pb::invisibleMarksTold(twoMarks), QStringLiteral("a<U+FEFF>a")},
        {pb::directionMarksTold(QString(245, u'a') + u'\u202E' + QString(5, u'b')),
         QStringLiteral("a<U+202E>b")},
        {pb::loneCombiningMarkTold(QStringLiteral("\u0301") + QString(250, u'a')),
         QStringLiteral("<U+0301>a")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        const QString quote = firstQuote(c.told);
        EXPECT_TRUE(quote.contains(c.pointedAt)) << quote.toStdString();
        EXPECT_LE(columnsOf(quote), 40) << quote.toStdString();
        EXPECT_TRUE(quote.startsWith(u'…') || quote.endsWith(u'…')) << quote.toStdString();
        // Never an accent without its letter after a cut.
        EXPECT_FALSE(quote.contains(QStringLiteral("…\u0301"))) << quote.toStdString();
        // The told marks are all listed, whatever the quote shows.
        EXPECT_TRUE(c.told.endsWith(QStringLiteral(" 标出）"))) << c.told.toStdString();
    }
    EXPECT_TRUE(
        pb::invisibleMarksTold(twoMarks).endsWith(QStringLiteral("（引号中以 <U+200B>、<U+FEFF> 标出）")));
    // All that follows the mark, and what the rest of the room takes before it.
    EXPECT_EQ(pb::invisibleMarksTold(latin),
              QStringLiteral("“…%1<U+200B>%2”含有看不见的字符（引号中以 <U+200B> 标出）")
                  .arg(QString(21, u'a'), QString(10, u'b')));

    // Both names of a look-alike are quoted around what differs.
    const QString tea =
        QStringLiteral("Tea").repeated(80) + QStringLiteral("T\u0435a") + QStringLiteral("Tea").repeated(3);
    const QString entry = QStringLiteral("Tea").repeated(84);
    const QString told = pb::lookAlikeTold(tea, entry);
    EXPECT_TRUE(told.startsWith(QStringLiteral("“…"))) << told.toStdString();
    EXPECT_TRUE(firstQuote(told).contains(QStringLiteral("T\u0435a"))) << told.toStdString();
    EXPECT_LE(columnsOf(firstQuote(told)), 40);
    const qsizetype in = told.indexOf(QStringLiteral("（“"));
    ASSERT_GT(in, 0) << told.toStdString();
    EXPECT_LE(columnsOf(firstQuote(told.mid(in))), 40) << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("U+0435 CYRILLIC SMALL LETTER IE（“") +
                              firstQuote(told.mid(in)) +
                              QStringLiteral("”中为 U+0065 LATIN SMALL LETTER E）")))
        << told.toStdString();

    // A name that fits is quoted whole. Accents written apart (as a
    // Vietnamese input method writes them in its decomposed mode) take no
    // room of their own.
    const struct {
        QString name;
        bool whole;
    } fits[] = {
        {QString(16, u'茶'), true},
        {QString(17, u'茶'), false},
        {QStringLiteral("Nước mắm Phú Quốc thượng hạng").normalized(QString::NormalizationForm_D), true},
    };
    for (const auto &c : fits) {
        SCOPED_TRACE(c.name.toStdString());
        const QString quote = firstQuote(pb::invisibleMarksTold(c.name + u'\u200B'));
        EXPECT_EQ(quote == c.name + QStringLiteral("<U+200B>"), c.whole) << quote.toStdString();
        EXPECT_EQ(quote.startsWith(u'…'), !c.whole) << quote.toStdString();
    }
}

// Of a list where some names are their own forms (lower-case letters,
// digits, Chinese) and others are not (full-width, capital, compatibility
// letters, precomposed Hangul and accents, a name stored with a space after
// it), a name read by its form finds every entry of that form, in list
// order, whichever kind each is, and each once.
TEST(EntryNames, ANameReadByItsFormFindsEntriesOfEveryKindInListOrder)
{
    const NameIndex names(listOf({{"ＡＢＣ", "1"},
                                  {"abc", "2"},
                                  {"Abc", "3"},
                                  {"ß茶", "4"},
                                  {"ss茶", "5"},
                                  {"①号", "6"},
                                  {"1号", "7"},
                                  {"会员10", "8"},
                                  {"ﬁ会员", "9"},
                                  {"\u1100\u1161茶", "10"},
                                  {"\u05D0\u05B1\u05B0", "11"},
                                  {"한국", "12"},
                                  {"café", "13"},
                                  {"龙井 ", "14"}}));
    const struct {
        const char16_t *typed;
        QList<int> entries;
    } cases[] = {
        {u"aBC", {0, 1, 2}}, {u"abc", {1}},       {u"SS茶", {3, 4}}, {u"ss茶", {4}},     {u"１号", {5, 6}},
        {u"1号", {6}},       {u"会员１０", {7}}, {u"会员10 ", {7}},  {u"fi会员", {8}}, {u"FI会员", {8}},
        {u"가茶", {9}}, {u"\u1100\u1161茶", {9}}, {u"\u05D0\u05B0\u05B1", {10}},
        {u"\u1112\u1161\u11AB\u1100\u116E\u11A8", {11}}, {u"한국", {11}}, {u"cafe\u0301", {12}},
        {u"CAFE\u0301", {12}}, {u"龙井", {13}}, {u" 龙井", {13}},
    };
    for (const auto &c : cases) {
        const QString typed = QStringView(c.typed).toString();
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(names.named(typed), c.entries);
    }
    EXPECT_EQ(names.named(QStringLiteral("aBC"), 1), QList<int>({0, 2}));
}

// Names of characters that are each in every form already look like an
// entry whose characters' skeletons join alike (a digit one for a small L, a
// zero for a capital O, "m" for "rn", a Cyrillic е for a Latin e), wherever
// they stand in a long list, an entry stored with a space after its name
// too; names whose skeletons differ by one character do not.
TEST(EntryNames, ANameOfPlainCharactersLooksLikeAnEntryWhoseSkeletonJoinsAlike)
{
    QList<CodeEntry> entries;
    for (int k = 1; k <= 2000; ++k)
        entries.append({QStringLiteral("会员%1").arg(k), QString::number(k)});
    entries.append({QStringLiteral("rn茶"), QStringLiteral("2001")});
    entries.append({QStringLiteral("tea"), QStringLiteral("2002")});
    entries.append({QStringLiteral("oolong "), QStringLiteral("2003")});
    const NameIndex names(entries);
    const struct {
        const char16_t *name;
        QList<int> alike;
    } cases[] = {
        {u"会员1O", {9}},    {u"会员l0", {9}},     {u"会员lO", {9}},   {u"会员2O", {19}},
        {u"m茶", {2000}},    {u"t\u0435a", {2001}}, {u"会员2001", {}}, {u"会员3", {}},
        {u"会员ll", {10}},   {u"会员10", {}},       {u"tea", {}},      {u"r茶", {}},
        {u"oo1ong", {2002}}, {u"oolong", {}},
    };
    for (const auto &c : cases) {
        const QString name = QStringView(c.name).toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(names.lookAlikes(name), c.alike);
    }

    // A mark that its letter does not take is no part of the skeleton; one
    // whose own skeleton begins with a mark is ordered with the marks of the
    // character before it.
    const NameIndex marked(listOf({{"会员\U0001CF00", "1"}, {"\u0183\u17CB", "2"}}));
    EXPECT_EQ(marked.lookAlikes(QStringLiteral("会员")), QList<int>({0}));
    EXPECT_EQ(marked.lookAlikes(QStringLiteral("\u0183\u17CB\u0301")), QList<int>({1}));
}
