#include "platform/datawindow/EntryNames.h"

#include <QStringList>
#include <QVarLengthArray>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "platform/runtime/Characters.h"

namespace pb
{

namespace
{

// The characters of the emoji sequences' grammar (UTS #51) that show nothing
// of their own: the joiner between the emoji of one sequence, and the
// selectors of text and of emoji presentation after an emoji.
constexpr char32_t kJoiner = 0x200D;
constexpr char32_t kTextStyle = 0xFE0E;
constexpr char32_t kEmojiStyle = 0xFE0F;
// The keycap that encloses a digit, "#" or "*".
constexpr char32_t kKeycap = 0x20E3;

// What a character is to the name that holds it.
enum class Role : quint8 {
    Plain,        // it shows as itself
    Mark,         // it shows nothing of its own, and belongs to no emoji sequence
    Emoji,        // a joiner or tag of an emoji sequence: it changes what the sequence shows
    Presentation, // a selector after an emoji: it asks for a look of the same character, as text or as emoji
    Lone,         // a combining mark at the start of a name: nothing before it to combine with
};

struct Char {
    char32_t code;
    qsizetype at, units;
    Role role;
};

// The character at `i` of `text` and the code units it takes.
char32_t codeAt(QStringView text, qsizetype i, qsizetype *units)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    }
    *units = 1;
    return text[i].unicode();
}

bool isIgnorable(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// A digit, "#" or "*": an emoji only as a keycap.
bool isKeycapBase(char32_t c)
{
    return c < 0x80 && u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_COMPONENT);
}

bool isEmojiCharacter(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI) && !isKeycapBase(c);
}

bool isSelector(char32_t c)
{
    return c == kTextStyle || c == kEmojiStyle;
}

// A character that goes onto the one before it (general category M: an
// accent, a vowel sign, an enclosing keycap).
bool isCombiningMark(char32_t c)
{
    return (U_GET_GC_MASK(UChar32(c)) & U_GC_M_MASK) != 0;
}

// What stands around a name (trimmedName): no character of it.
bool isSpaceAround(char32_t c)
{
    return QChar::isSpace(c);
}

bool isDirectionMark(char32_t c)
{
    switch (u_charDirection(UChar32(c))) {
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_POP_DIRECTIONAL_FORMAT:
    case U_LEFT_TO_RIGHT_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE:
    case U_FIRST_STRONG_ISOLATE:
    case U_POP_DIRECTIONAL_ISOLATE:
        return true;
    default:
        return false;
    }
}

// The characters of a text with their roles. A selector belongs to an emoji
// sequence right after its emoji (or the digit of a keycap); a joiner between
// two emoji; a tag after an emoji or another tag. Anything else that shows
// nothing of its own is a mark. A combining mark before any character that
// shows (only spaces and marks before it) is lone.
std::vector<Char> charsOf(QStringView text)
{
    std::vector<Char> out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0, units = 0; i < text.size(); i += units) {
        const char32_t c = codeAt(text, i, &units);
        out.push_back({c, i, units, Role::Plain});
    }
    bool inSequence = false; // the character before goes on an emoji sequence
    char32_t base = 0;       // the emoji a selector may follow, 0 for none
    for (size_t k = 0; k < out.size(); ++k) {
        const char32_t c = out[k].code;
        const char32_t next = k + 1 < out.size() ? out[k + 1].code : 0;
        if (!isIgnorable(c)) {
            if (isEmojiCharacter(c)) {
                inSequence = true;
                base = c;
            } else if (isKeycapBase(c) && (next == kKeycap || (isSelector(next) && k + 2 < out.size() &&
                                                               out[k + 2].code == kKeycap))) {
                inSequence = true;
                base = c;
            } else {
                inSequence = inSequence && c == kKeycap;
                base = 0;
            }
            continue;
        }
        Role role = Role::Mark;
        if ((c == kEmojiStyle || c == kTextStyle) && base != 0) {
            role = Role::Presentation;
        } else if (c == kJoiner && inSequence && isEmojiCharacter(next)) {
            role = Role::Emoji;
        } else if (c != kJoiner && c != kEmojiStyle && inSequence &&
                   u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_COMPONENT)) {
            role = Role::Emoji; // a tag of a flag's sequence
        }
        out[k].role = role;
        inSequence = role != Role::Mark && inSequence;
        base = 0;
    }
    for (Char &c : out) {
        if (c.role == Role::Mark || isSpaceAround(c.code))
            continue;
        if (c.role != Role::Plain || !isCombiningMark(c.code))
            break;
        c.role = Role::Lone;
    }
    return out;
}

// Whether a text begins with a lone combining mark (see charsOf), read
// without the roles of all its characters.
bool beginsWithLoneMark(QStringView text)
{
    for (qsizetype i = 0, units = 0; i < text.size(); i += units) {
        const char32_t c = codeAt(text, i, &units);
        if (!isSpaceAround(c) && !isIgnorable(c))
            return isCombiningMark(c);
    }
    return false;
}

const icu::Normalizer2 &normalizer(bool casefold)
{
    UErrorCode status = U_ZERO_ERROR;
    static const icu::Normalizer2 *const folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    static const icu::Normalizer2 *const plain = icu::Normalizer2::getNFKCInstance(status);
    return *(casefold ? folding : plain);
}

icu::UnicodeString unicodeOf(QStringView s)
{
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

QString qstringOf(const icu::UnicodeString &u)
{
    return QString(reinterpret_cast<const QChar *>(u.getBuffer()), u.length());
}

QString normalize(const QString &s, bool casefold)
{
    const icu::Normalizer2 &n = normalizer(casefold);
    const icu::UnicodeString text = unicodeOf(s);
    UErrorCode status = U_ZERO_ERROR;
    // Most names are in their form already: nothing to copy.
    if (n.quickCheck(text, status) == UNORM_YES && U_SUCCESS(status))
        return s;
    status = U_ZERO_ERROR;
    const icu::UnicodeString out = n.normalize(text, status);
    return U_SUCCESS(status) ? qstringOf(out) : s;
}

bool holdsIgnorable(QStringView text)
{
    for (qsizetype i = 0, units = 0; i < text.size(); i += units)
        if (isIgnorable(codeAt(text, i, &units)))
            return true;
    return false;
}

// A text as names compare: without its marks and without the selectors of
// presentation (an emoji drawn as text or as emoji is the one character),
// each piece between the characters of emoji sequences normalized (NFKC,
// with case folding or without), those characters kept as they are where
// they change what the sequence shows.
QString formOf(const QString &text, const std::vector<Char> &chars, bool casefold)
{
    if (std::all_of(chars.begin(), chars.end(),
                    [](const Char &c) { return c.role == Role::Plain || c.role == Role::Lone; }))
        return normalize(text, casefold);
    QString out;
    QString piece;
    for (const Char &c : chars) {
        const QStringView at = QStringView(text).sliced(c.at, c.units);
        switch (c.role) {
        case Role::Plain:
        case Role::Lone:
            piece += at;
            break;
        case Role::Mark:
        case Role::Presentation:
            break;
        case Role::Emoji:
            out += normalize(piece, casefold);
            piece.clear();
            out += at;
            break;
        }
    }
    return out + normalize(piece, casefold);
}

// The same for a text whose roles are not read yet: a text that holds no
// character that shows nothing needs none.
QString formOf(const QString &text, bool casefold)
{
    return holdsIgnorable(text) ? formOf(text, charsOf(text), casefold) : normalize(text, casefold);
}

// The forms of one name: as it is and trimmed, exactly and as the same name
// reads it.
struct Forms {
    QString trimmed;       // without the spaces around it
    QString folded;        // its marks left out, in NFKC_Casefold
    QString foldedTrimmed; // the same without the spaces around it: its nameKey
};

Forms formsOf(const QString &name)
{
    Forms f;
    f.trimmed = trimmedName(name);
    f.folded = formOf(name, true);
    f.foldedTrimmed = f.folded.trimmed();
    return f;
}

// The confusable skeleton (UTS #39) of a name's form: what it looks like. A
// combining mark that its letter does not take (it stayed apart through the
// composition of NFKC, as an accent over a Chinese character does) shows as
// little more than the letter, and is left out. The characters of emoji
// sequences are kept as they are.
const USpoofChecker *spoofChecker()
{
    static const USpoofChecker *const checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        return uspoof_open(&status);
    }();
    return checker;
}

QString skeletonOf(const QString &form)
{
    const auto skeleton = [](const QString &piece) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString out;
        uspoof_getSkeletonUnicodeString(spoofChecker(), 0, unicodeOf(piece), out, &status);
        return U_SUCCESS(status) ? qstringOf(out) : piece;
    };
    const auto leftOut = [](char32_t c) {
        UErrorCode status = U_ZERO_ERROR;
        return u_charType(UChar32(c)) == U_NON_SPACING_MARK &&
               uscript_getScript(UChar32(c), &status) == USCRIPT_INHERITED;
    };
    bool plain = true;
    for (qsizetype i = 0, units = 0; plain && i < form.size(); i += units) {
        const char32_t c = codeAt(form, i, &units);
        plain = !isIgnorable(c) && !leftOut(c);
    }
    if (plain)
        return skeleton(form);
    QString out;
    QString piece;
    for (qsizetype i = 0, units = 0; i < form.size(); i += units) {
        const char32_t c = codeAt(form, i, &units);
        const QStringView at = QStringView(form).sliced(i, units);
        if (isIgnorable(c)) {
            if (!piece.isEmpty())
                out += skeleton(piece);
            piece.clear();
            out += at;
        } else if (!leftOut(c)) {
            piece += at;
        }
    }
    return piece.isEmpty() ? out : out + skeleton(piece);
}

// The two skeletons of a name: of its form as it shows (NFKC), where a Greek
// capital tau looks like a T, and of its form as the same name reads it,
// where a Cyrillic capital IE looks like the e of another name's "Tea".
std::pair<QString, QString> skeletonsOf(const QString &name)
{
    const bool marks = holdsIgnorable(name);
    const std::vector<Char> chars = marks ? charsOf(name) : std::vector<Char>();
    const QString shown = (marks ? formOf(name, chars, false) : normalize(name, false)).trimmed();
    const QString folded = (marks ? formOf(name, chars, true) : normalize(name, true)).trimmed();
    const QString skeleton = skeletonOf(shown);
    return {skeleton, folded == shown ? skeleton : skeletonOf(folded)};
}

// A hash of a skeleton (FNV-1a over its UTF-16 units), which can be taken
// piece by piece.
constexpr quint64 kHashStart = 0xcbf29ce484222325ULL;

quint64 hashed(quint64 hash, QStringView units)
{
    for (const QChar c : units) {
        hash ^= c.unicode();
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

quint64 skeletonHash(QStringView skeleton)
{
    return hashed(kHashStart, skeleton);
}

} // namespace

// What the names of a list take of each of their characters, asked of ICU
// once per character for the whole list (whose names share most of their
// characters): a name made only of characters that are each in every form
// already, and that nothing can join, is in those forms as it is, and its
// skeleton is its characters' skeletons one after another. Any other name
// is read through the general functions above.
class NameReader
{
public:
    // True when the forms of `name` (formsOf) are the name itself, as its
    // characters tell; false tells nothing.
    bool formsAreName(const QString &name) { return read(name, nullptr); }
    // skeletonsOf, the same: from the characters' skeletons where they join.
    std::pair<QString, QString> skeletonsOf(const QString &name)
    {
        QVarLengthArray<QChar, 64> joined;
        if (!read(name, [&](const QString &s) { joined.append(s.constData(), s.size()); }))
            return pb::skeletonsOf(name);
        const QString skeleton(joined.constData(), joined.size());
        return {skeleton, skeleton};
    }

    // The skeletonHash of the one skeleton of a name whose skeleton joins
    // from its characters' (see skeletonsOf), without the skeleton itself;
    // nullopt for any other name, or an empty skeleton.
    std::optional<quint64> joinedSkeletonHash(const QString &name)
    {
        quint64 hash = kHashStart;
        qsizetype units = 0;
        if (!read(name, [&](const QString &skeleton) {
                hash = hashed(hash, skeleton);
                units += skeleton.size();
            }))
            return std::nullopt;
        return units > 0 ? std::optional<quint64>(hash) : std::nullopt;
    }

private:
    struct Look {
        // In NFKC, NFKC_Casefold and NFD as it is, whatever stands around it:
        // it combines with nothing and nothing is reordered around it.
        bool inForms = false;
        // Its skeleton joins as it is: what ICU answers for it alone, in NFD,
        // beginning with a character that nothing is reordered around.
        bool skeletonRead = false;
        bool skeletonJoins = false;
        QString skeleton;
    };
    Look &lookOf(char32_t c)
    {
        auto &recent = recent_[c & (kRecent - 1)];
        if (recent.second && recent.first == c)
            return *recent.second;
        auto [it, added] = looks_.try_emplace(c);
        Look &look = it->second;
        if (added) {
            UErrorCode status = U_ZERO_ERROR;
            look.inForms =
                !QChar::isSurrogate(c) && !isIgnorable(c) && u_getCombiningClass(UChar32(c)) == 0 &&
                u_getIntPropertyValue(UChar32(c), UCHAR_NFKC_QUICK_CHECK) == UNORM_YES &&
                u_getIntPropertyValue(UChar32(c), UCHAR_NFD_QUICK_CHECK) == UNORM_YES &&
                !u_hasBinaryProperty(UChar32(c), UCHAR_CHANGES_WHEN_NFKC_CASEFOLDED) &&
                !(u_charType(UChar32(c)) == U_NON_SPACING_MARK &&
                  uscript_getScript(UChar32(c), &status) == USCRIPT_INHERITED);
        }
        recent = {c, &look};
        return look;
    }
    void readSkeleton(char32_t c, Look &look)
    {
        look.skeletonRead = true;
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString out;
        uspoof_getSkeletonUnicodeString(spoofChecker(), 0, icu::UnicodeString(UChar32(c)), out, &status);
        if (U_FAILURE(status))
            return;
        look.skeleton = qstringOf(out);
        look.skeletonJoins = out.isEmpty() || u_getCombiningClass(out.char32At(0)) == 0;
    }
    // Whether `name` is in its forms as it is; with `piece`, also whether its
    // skeleton joins from its characters', handed piece by piece to `piece`.
    template <class Piece> bool read(const QString &name, Piece piece)
    {
        constexpr bool withSkeleton = !std::is_same_v<Piece, std::nullptr_t>;
        if (name.isEmpty() || name.front().isSpace() || name.back().isSpace())
            return false;
        for (qsizetype i = 0, units = 0; i < name.size(); i += units) {
            const char32_t c = codeAt(name, i, &units);
            Look &look = lookOf(c);
            if (!look.inForms)
                return false;
            if constexpr (withSkeleton) {
                if (!look.skeletonRead)
                    readSkeleton(c, look);
                if (!look.skeletonJoins)
                    return false;
                piece(look.skeleton);
            }
        }
        return true;
    }

    static constexpr size_t kRecent = 256;
    std::unordered_map<char32_t, Look> looks_; // stays in place as characters are added
    std::array<std::pair<char32_t, Look *>, kRecent> recent_{};
};

namespace
{

QString codeText(char32_t c)
{
    return QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QChar(u'0')).toUpper();
}

// A character as a refusal names it: its code point and its Unicode name.
QString characterNamed(char32_t c)
{
    char name[256] = {};
    UErrorCode status = U_ZERO_ERROR;
    u_charName(UChar32(c), U_EXTENDED_CHAR_NAME, name, sizeof name, &status);
    return QStringLiteral("U+%1 %2").arg(QStringLiteral("%1").arg(uint(c), 4, 16, QChar(u'0')).toUpper(),
                                         QString::fromLatin1(name));
}

QStringList charactersNamed(const QList<char32_t> &codes)
{
    QStringList out;
    for (const char32_t c : codes)
        out << characterNamed(c);
    return out;
}

// Whether a message writes a character out as its code: it shows nothing,
// or nothing it could go onto, or it is half of a surrogate pair (codeAt
// reads a surrogate alone only without its other half), which shows nothing
// or a box.
bool isWrittenOut(const Char &c)
{
    return c.role == Role::Mark || c.role == Role::Lone || QChar::isSurrogate(c.code);
}

QString shownChar(QStringView text, const Char &c)
{
    return isWrittenOut(c) ? codeText(c.code) : text.sliced(c.at, c.units).toString();
}

// The characters of `text` that `which` takes written out as a refusal
// lists them, each once.
template <class Which> QString listed(const QString &text, Which which)
{
    QStringList marks;
    for (const Char &c : charsOf(text))
        if (which(c))
            marks << codeText(c.code);
    marks.removeDuplicates();
    return marks.join(u'、');
}

// The places in `text` of the characters that `which` takes.
template <class Which> QList<qsizetype> placesOf(const QString &text, Which which)
{
    QList<qsizetype> out;
    for (const Char &c : charsOf(text))
        if (which(c))
            out << c.at;
    return out;
}

bool isNarrowSpace(char32_t c)
{
    // The ideographic space is typed as a character of its own.
    return u_charType(UChar32(c)) == U_SPACE_SEPARATOR &&
           u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH) != U_EA_FULLWIDTH;
}

// The characters of a trimmed name that a new entry takes of it: without
// its marks, a narrow space as the space it shows, without the spaces then
// at its ends. Each keeps its place in the name.
std::vector<Char> storedChars(const QString &trimmed)
{
    std::vector<Char> out;
    for (Char c : charsOf(trimmed)) {
        if (c.role == Role::Mark)
            continue;
        if (isNarrowSpace(c.code))
            c.code = u' ';
        out.push_back(c);
    }
    const auto inside = [](const Char &c) { return !isSpaceAround(c.code); };
    const auto first = std::find_if(out.begin(), out.end(), inside);
    const auto end = std::find_if(out.rbegin(), out.rend(), inside).base();
    return first < end ? std::vector<Char>(first, end) : std::vector<Char>();
}

// The room a character takes in a message, in columns: two for a wide one
// (Chinese, the East Asian full-width forms, an emoji drawn as emoji), none
// for one that goes onto another or shows nothing, one for any other.
int columnsOf(char32_t c)
{
    if (isCombiningMark(c) || isIgnorable(c))
        return 0;
    const int width = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

// The most of a name a refusal quotes, in columns (columnsOf; a code written
// out takes its length): it stays on one line of a message box beside the
// words around it, so that no part of it runs past the box's edge.
constexpr int kQuotedColumns = 40;
// What a shortened quote keeps on either side of a character it points at.
constexpr int kAroundColumns = 8;

// The characters of a name that a quote keeps whole or leaves out whole,
// and "…" for each run of them left out.
class Quote
{
public:
    struct Piece {
        QString shown;
        int columns = 0;
        bool pointed = false;
    };
    explicit Quote(std::vector<Piece> pieces) : pieces_(std::move(pieces)), kept_(pieces_.size(), false) {}

    size_t size() const { return pieces_.size(); }
    const Piece &operator[](size_t i) const { return pieces_[i]; }
    bool kept(size_t i) const { return kept_[i]; }
    int columns() const { return columns_; }
    bool keptAny() const { return keptAny_; }
    // The columns the quote takes with piece `i` kept too.
    int columnsWith(size_t i) const
    {
        if (kept_[i])
            return columns_;
        const bool before = i == 0 || kept_[i - 1], after = i + 1 == size() || kept_[i + 1];
        // The run left out that held it shrinks, goes (its "…" with it) or is cut in two.
        const int runs = before && after ? -1 : !before && !after ? 1 : 0;
        return columns_ + pieces_[i].columns + runs + (keptAny_ ? 0 : 1);
    }
    void keep(size_t i)
    {
        columns_ = columnsWith(i);
        kept_[i] = true;
        keptAny_ = true;
    }
    // Keeps pieces next to the kept piece `from`, each way by `step`, while
    // they take no more than `room` columns and the whole quote no more than
    // `limit`.
    void keepNext(size_t from, int step, int room, int limit)
    {
        for (qsizetype i = qsizetype(from) + step; i >= 0 && i < qsizetype(size()) && !kept_[size_t(i)];
             i += step) {
            const int with = columnsWith(size_t(i));
            room -= pieces_[size_t(i)].columns;
            if (room < 0 || with > limit)
                return;
            keep(size_t(i));
        }
    }
    QString text() const
    {
        QString out;
        for (size_t i = 0; i < size(); ++i)
            if (kept_[i])
                out += pieces_[i].shown;
            else if (i == 0 || kept_[i - 1])
                out += u'…';
        return out;
    }

private:
    std::vector<Piece> pieces_;
    std::vector<bool> kept_;
    bool keptAny_ = false;
    int columns_ = 0; // none kept: the quote is not begun, and takes nothing
};

// A trimmed name as a refusal quotes it: its marks written out (markedText)
// and, when longer than kQuotedColumns, shortened with "…" to the parts
// around the characters at `points` (places in the name; the first of them
// always, the others while there is room), cut between whole characters as
// they show (grapheme clusters), so that what the refusal points at is on
// screen. Without points, the quote is of its beginning.
QString quoted(const QString &trimmed, const QList<qsizetype> &points)
{
    const std::vector<Char> chars = charsOf(trimmed);
    int columns = 0;
    QString whole;
    for (const Char &c : chars) {
        const QString shown = shownChar(trimmed, c);
        columns += isWrittenOut(c) ? int(shown.size()) : columnsOf(c.code);
        whole += shown;
    }
    if (columns <= kQuotedColumns)
        return whole;

    // The characters as they show: a letter with its accents, an emoji
    // sequence; one character a piece if the text cannot be so read.
    std::vector<qsizetype> ends;
    for (qsizetype end = 0; end < trimmed.size();)
        ends.push_back(end = characterEndAfter(trimmed, end));
    std::vector<Quote::Piece> pieces;
    size_t k = 0; // the character as it shows that the last piece is
    for (const Char &c : chars) {
        if (pieces.empty() || k >= ends.size() || c.at >= ends[k]) {
            pieces.emplace_back();
            while (k < ends.size() && ends[k] <= c.at)
                ++k;
        }
        Quote::Piece &piece = pieces.back();
        const QString shown = shownChar(trimmed, c);
        piece.shown += shown;
        piece.columns += isWrittenOut(c) ? int(shown.size()) : columnsOf(c.code);
        piece.pointed = piece.pointed || points.contains(c.at);
    }

    // Each point with what stands around it, as much as there is room for
    // all; where there is not, the first points, as many as fit.
    const Quote pieced(std::move(pieces));
    const auto around = [&](int columns, bool allOrNone) {
        Quote quote = pieced;
        for (size_t i = 0; i < quote.size(); ++i) {
            if (!quote[i].pointed || quote.kept(i))
                continue;
            Quote with = quote;
            with.keep(i);
            with.keepNext(i, -1, columns, std::numeric_limits<int>::max());
            with.keepNext(i, 1, columns, std::numeric_limits<int>::max());
            if (quote.keptAny() && with.columns() > kQuotedColumns) {
                if (allOrNone)
                    return std::optional<Quote>();
                break;
            }
            quote = std::move(with);
        }
        return std::optional<Quote>(std::move(quote));
    };
    std::optional<Quote> chosen;
    for (const int columns : {kAroundColumns, kAroundColumns / 2, 1})
        if ((chosen = around(columns, true)))
            break;
    Quote quote = chosen ? std::move(*chosen) : *around(1, false);
    if (!quote.keptAny())
        quote.keep(0);
    // The room left shows more of what follows the last part kept, then of
    // what comes before the first.
    size_t last = quote.size() - 1, firstKept = 0;
    while (!quote.kept(last))
        --last;
    while (!quote.kept(firstKept))
        ++firstKept;
    quote.keepNext(last, 1, kQuotedColumns, kQuotedColumns);
    quote.keepNext(firstKept, -1, kQuotedColumns, kQuotedColumns);
    return quote.text();
}

const auto anyMark = [](const Char &c) { return c.role == Role::Mark; };
const auto directionMark = [](const Char &c) { return c.role == Role::Mark && isDirectionMark(c.code); };
const auto loneMark = [](const Char &c) { return c.role == Role::Lone; };

// How a refusal tells a name with the characters `which` takes: the name
// quoted around them, with `what` it holds and which they are.
template <class Which> QString toldWith(const QString &name, Which which, const QString &what)
{
    const QString trimmed = trimmedName(name);
    return QStringLiteral("“%1”%2（引号中以 %3 标出）")
        .arg(quoted(trimmed, placesOf(trimmed, which)), what, listed(trimmed, which));
}

} // namespace

bool hasInvisibleMark(QStringView text)
{
    for (qsizetype i = 0, units = 0; i < text.size(); i += units)
        if (isIgnorable(codeAt(text, i, &units))) {
            const std::vector<Char> chars = charsOf(text);
            return std::any_of(chars.begin(), chars.end(), anyMark);
        }
    return false;
}

bool hasDirectionMark(QStringView text)
{
    for (qsizetype i = 0, units = 0; i < text.size(); i += units)
        if (isDirectionMark(codeAt(text, i, &units)))
            return true;
    return false;
}

bool hasLoneCombiningMark(QStringView text)
{
    return beginsWithLoneMark(text);
}

QString trimmedName(const QString &name)
{
    return QStringView(name).trimmed().toString();
}

QString newEntryName(const QString &name)
{
    const QString trimmed = trimmedName(name);
    QString out;
    out.reserve(trimmed.size());
    for (const Char &c : storedChars(trimmed))
        out += c.code == u' ' ? QStringView(u" ") : QStringView(trimmed).sliced(c.at, c.units);
    return out;
}

QString markedText(const QString &text)
{
    if (!hasInvisibleMark(text) && !beginsWithLoneMark(text) && !hasLoneSurrogate(text))
        return text;
    QString out;
    for (const Char &c : charsOf(text))
        out += shownChar(text, c);
    return out;
}

QString shownName(const QString &name)
{
    return markedText(trimmedName(name));
}

QString invisibleMarksTold(const QString &name)
{
    return toldWith(name, anyMark, QStringLiteral("含有看不见的字符"));
}

QString directionMarksTold(const QString &name)
{
    return toldWith(name, directionMark, QStringLiteral("含有改变文字方向的字符"));
}

QString loneCombiningMarkTold(const QString &name)
{
    return toldWith(name, loneMark, QStringLiteral("以组合符号开头，前面没有可与之组合的字符"));
}

QString marksTold(const QString &name)
{
    if (hasDirectionMark(name))
        return directionMarksTold(name);
    if (beginsWithLoneMark(name))
        return loneCombiningMarkTold(name);
    if (hasInvisibleMark(name))
        return invisibleMarksTold(name);
    return {};
}

QString nameKey(QStringView name)
{
    return formOf(name.toString(), true).trimmed();
}

bool sameName(QStringView a, QStringView b)
{
    return nameKey(a) == nameKey(b);
}

QString asciiLowered(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(char16_t(c.unicode() - u'A' + u'a'));
    return out;
}

std::optional<qint64> wholeNumberTyped(const QString &text)
{
    const QStringView t = QStringView(text).trimmed();
    qsizetype i = t.startsWith(u'+') || t.startsWith(u'-') ? 1 : 0;
    if (i == t.size())
        return std::nullopt;
    for (; i < t.size(); ++i)
        if (t.at(i) < u'0' || t.at(i) > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // Beyond 64 bits it is still a number, but no entry carries it.
    return ok ? n : std::numeric_limits<qint64>::max();
}

bool textCarriesNumber(const QString &text, double value)
{
    const auto n = wholeNumberTyped(text);
    return n && double(*n) == value;
}

// ------------------------------------------------------------------ the index

template <class Key> void NameIndex::Chains<Key>::add(const Key &key, int index)
{
    if constexpr (std::is_same_v<Key, QString>)
        if (key.isEmpty())
            return;
    const int link = int(links_.size());
    links_.push_back({index, -1});
    const auto it = ends_.find(key);
    if (it == ends_.end()) {
        ends_.insert(key, {link, link});
        return;
    }
    links_[size_t(it->second)].next = link;
    it->second = link;
}

template <class Key> QList<int> NameIndex::Chains<Key>::of(const Key &key, int except) const
{
    QList<int> out;
    const auto it = ends_.constFind(key);
    if (it == ends_.constEnd())
        return out;
    for (int l = it->first; l >= 0; l = links_[size_t(l)].next)
        if (links_[size_t(l)].entry != except)
            out << links_[size_t(l)].entry;
    return out;
}

template <class Key> void NameIndex::Chains<Key>::reserve(qsizetype n)
{
    ends_.reserve(n);
    links_.reserve(size_t(n));
}

NameIndex::NameIndex(QList<dw::CodeEntry> entries) : entries_(std::move(entries))
{
    exact_.reserve(entries_.size());
    plain_.reserve(size_t(entries_.size()));
    for (int i = 0; i < entries_.size(); ++i)
        addForms(i);
}

void NameIndex::append(const dw::CodeEntry &entry)
{
    entries_.append(entry);
    const int i = int(entries_.size() - 1);
    addForms(i);
    if (skeletonsRead_)
        addSkeletons(i);
    if (valuesRead_) {
        if (!data_.contains(entry.data))
            data_.insert(entry.data, i);
        if (const auto n = wholeNumberTyped(entry.data); n && !numbers_.contains(*n))
            numbers_.insert(*n, i);
    }
}

void NameIndex::addForms(int i)
{
    const QString &name = entries_[i].display;
    exact_.add(name, i);
    // A name that is its own forms is found by them through exact_.
    const bool plain = nameReader().formsAreName(name);
    plain_.push_back(plain);
    if (plain)
        return;
    const Forms f = formsOf(name);
    // Each later reading holds only the names it reads otherwise than the one
    // before: a name it reads alike has been found there already.
    if (f.trimmed != name)
        trimmed_.add(f.trimmed, i);
    folded_.add(f.folded, i);
    if (f.foldedTrimmed != f.folded)
        foldedTrimmed_.add(f.foldedTrimmed, i);
}

NameReader &NameIndex::nameReader() const
{
    if (!nameReader_)
        nameReader_ = std::make_shared<NameReader>();
    return *nameReader_;
}

void NameIndex::addSkeletons(int i) const
{
    const QString &name = entries_[i].display;
    if (const std::optional<quint64> hash = nameReader().joinedSkeletonHash(name)) {
        skeletons_.add(*hash, i);
        return;
    }
    const auto [shown, folded] = pb::skeletonsOf(name);
    if (!shown.isEmpty())
        skeletons_.add(skeletonHash(shown), i);
    if (folded != shown && !folded.isEmpty())
        skeletons_.add(skeletonHash(folded), i);
}

QList<int> NameIndex::named(const QString &text, int except) const
{
    const QString trimmed = trimmedName(text);
    if (trimmed.isEmpty())
        return {};
    if (QList<int> found = exact_.of(text, except); !found.isEmpty())
        return found;
    if (trimmed != text)
        if (QList<int> found = exact_.of(trimmed, except); !found.isEmpty())
            return found;
    if (QList<int> found = trimmed_.of(trimmed, except); !found.isEmpty())
        return found;
    // A text that does not show as it reads is no other name.
    if (hasDirectionMark(text))
        return {};
    const QString key = nameKey(text);
    if (key.isEmpty())
        return {};
    if (QList<int> found = foldedOf(key, except); !found.isEmpty())
        return found;
    return foldedTrimmed_.of(key, except);
}

QList<int> NameIndex::foldedOf(const QString &key, int except) const
{
    // The names that are their own forms, of that name exactly, and the
    // others by their forms: one list in list order.
    QList<int> same = exact_.of(key, except);
    same.removeIf([this](int i) { return !plain_[size_t(i)]; });
    const QList<int> others = folded_.of(key, except);
    if (others.isEmpty())
        return same;
    QList<int> out;
    out.reserve(same.size() + others.size());
    std::merge(same.begin(), same.end(), others.begin(), others.end(), std::back_inserter(out));
    return out;
}

QList<int> NameIndex::lookAlikes(const QString &name, int except) const
{
    const QString key = nameKey(name);
    if (key.isEmpty())
        return {};
    if (!skeletonsRead_) {
        skeletons_.reserve(entries_.size());
        for (int i = 0; i < entries_.size(); ++i)
            addSkeletons(i);
        skeletonsRead_ = true;
    }
    // Named members, not structured bindings: clang before 16 lets no lambda capture a binding.
    const std::pair<QString, QString> skeletons = nameReader().skeletonsOf(name);
    const QString &shown = skeletons.first, &folded = skeletons.second;
    QList<int> found;
    if (!shown.isEmpty())
        found = skeletons_.of(skeletonHash(shown), except);
    if (folded != shown && !folded.isEmpty())
        found += skeletons_.of(skeletonHash(folded), except);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // The hashes tell which entries may look alike; their skeletons tell.
    found.removeIf([&](int i) {
        const std::pair<QString, QString> entry = nameReader().skeletonsOf(entries_[i].display);
        const auto sharedWith = [&](const QString &skeleton) {
            return !skeleton.isEmpty() && (skeleton == entry.first || skeleton == entry.second);
        };
        return !sharedWith(shown) && !sharedWith(folded);
    });
    // An entry of the same name is no look-alike of it.
    found.removeIf([&](int i) { return nameKey(entries_[i].display) == key; });
    return found;
}

int NameIndex::indexOfData(const QString &data) const
{
    if (!valuesRead_) {
        for (int i = int(entries_.size()) - 1; i >= 0; --i) {
            data_.insert(entries_[i].data, i);
            if (const auto n = wholeNumberTyped(entries_[i].data))
                numbers_.insert(*n, i);
        }
        valuesRead_ = true;
    }
    return data_.value(data, -1);
}

int NameIndex::indexOfNumber(qint64 number) const
{
    indexOfData(QString());
    return numbers_.value(number, -1);
}

EntryMatch entryForText(const NameIndex &names, const QString &text, bool numbered,
                        const QList<int> &preferred)
{
    if (const QList<int> named = names.named(text); !named.isEmpty()) {
        for (const int p : preferred)
            if (named.contains(p))
                return {p, true};
        return {named.first(), true};
    }
    if (numbered)
        if (const auto number = wholeNumberTyped(text))
            if (const int i = names.indexOfNumber(*number); i >= 0)
                return {i, false};
    return {};
}

QString lookAlikeTold(const QString &name, const QString &existing, const QString &where)
{
    // The characters of both as they would be stored, each also as the same
    // name reads it (so that letter case and width are no difference).
    const QString nameTrimmed = trimmedName(name), existingTrimmed = trimmedName(existing);
    const std::vector<Char> a = storedChars(nameTrimmed), b = storedChars(existingTrimmed);
    const auto folded = [](const std::vector<Char> &cs) {
        QStringList out;
        for (const Char &c : cs)
            out << normalize(QString::fromUcs4(&c.code, 1), true);
        return out;
    };
    const QStringList fa = folded(a), fb = folded(b);
    // The longest run of characters both share (a common subsequence), from
    // the end; what lies between its characters is what differs.
    const qsizetype n = qsizetype(a.size()), m = qsizetype(b.size());
    std::vector<int> lcs(size_t((n + 1) * (m + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> int & { return lcs[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = fa[i] == fb[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    struct Gap {
        QList<char32_t> extra, missing;
    };
    QList<Gap> gaps;
    QList<qsizetype> extraAt, missingAt; // where they stand in each name
    Gap gap;
    const auto flush = [&] {
        if (!gap.extra.isEmpty() || !gap.missing.isEmpty())
            gaps << gap;
        gap = {};
    };
    for (qsizetype i = 0, j = 0; i < n || j < m;) {
        if (i < n && j < m && fa[i] == fb[j] && at(i, j) == at(i + 1, j + 1) + 1) {
            flush();
            ++i;
            ++j;
        } else if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j))) {
            missingAt << b[size_t(j)].at;
            gap.missing << b[size_t(j++)].code;
        } else {
            extraAt << a[size_t(i)].at;
            gap.extra << a[size_t(i++)].code;
        }
    }
    flush();
    const QString quotedExisting = quoted(existingTrimmed, missingAt);
    QStringList told;
    for (const Gap &g : std::as_const(gaps)) {
        const QString extra = charactersNamed(g.extra).join(u'、');
        const QString missing = charactersNamed(g.missing).join(u'、');
        if (!g.extra.isEmpty() && !g.missing.isEmpty())
            told << QStringLiteral("%1（“%2”中为 %3）").arg(extra, quotedExisting, missing);
        else if (!g.extra.isEmpty())
            told << QStringLiteral("多出 %1").arg(extra);
        else
            told << QStringLiteral("缺少“%1”中的 %2").arg(quotedExisting, missing);
    }
    QString out = QStringLiteral("“%1”与%2“%3”看起来一样，但字符不同")
                      .arg(quoted(nameTrimmed, extraAt), where.isNull() ? QStringLiteral("已有的") : where,
                           quotedExisting);
    if (!told.isEmpty())
        out += u'：' + told.join(u'；');
    return out;
}

bool isNameControl(QChar c)
{
    switch (u_charType(c.unicode())) {
    case U_CONTROL_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return false;
    }
}

bool hasControlInside(const QString &name)
{
    const QStringView inside = QStringView(name).trimmed();
    return std::any_of(inside.begin(), inside.end(), isNameControl);
}

} // namespace pb
