#include "platform/datawindow/TextEncoding.h"

#include <QByteArrayView>
#include <QSet>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucsdet.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <climits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace pb
{

namespace
{

struct ByteOrderMark {
    QByteArrayView bytes;
    TextEncoding encoding;
};

// Longest first: UTF-32LE's mark begins with UTF-16LE's.
const ByteOrderMark kByteOrderMarks[] = {
    {QByteArrayView("\xFF\xFE\0\0", 4), TextEncoding::Utf32LE},
    {QByteArrayView("\0\0\xFE\xFF", 4), TextEncoding::Utf32BE},
    {QByteArrayView("\xEF\xBB\xBF", 3), TextEncoding::Utf8},
    {QByteArrayView("\xFF\xFE", 2), TextEncoding::Utf16LE},
    {QByteArrayView("\xFE\xFF", 2), TextEncoding::Utf16BE},
};

const char *icuConverterName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Gb18030:
        return "gb18030";
    case TextEncoding::Utf16LE:
        return "UTF-16LE";
    case TextEncoding::Utf16BE:
        return "UTF-16BE";
    case TextEncoding::Utf32LE:
        return "UTF-32LE";
    case TextEncoding::Utf32BE:
        return "UTF-32BE";
    }
    return "UTF-8";
}

// Bytes of one code unit.
int unitBytes(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return 2;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        return 4;
    default:
        return 1;
    }
}

struct Decoded {
    QString text; // all of it, or what came before the first invalid sequence
    bool valid = false;
};

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

// A converter of `name` that stops at the first sequence that is no character
// of its encoding; null when ICU has none.
Converter strictConverter(const char *name)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status), &ucnv_close);
    if (U_FAILURE(status))
        return Converter(nullptr, &ucnv_close);
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return U_SUCCESS(status) ? std::move(converter) : Converter(nullptr, &ucnv_close);
}

// GBK as Windows and iconv write it is code page 936, which has one byte that
// GB18030 lacks: 0x80 for the euro sign. A sequence that GB18030 refuses is
// read as code page 936 reads it, when that is a character; 936's private-use
// stand-in for the byte 0xFF is none. `context` is a strict code page 936
// converter.
void readAsCodePage936(const void *context, UConverterToUnicodeArgs *args, const char *codeUnits,
                       int32_t length, UConverterCallbackReason reason, UErrorCode *err)
{
    if (reason != UCNV_ILLEGAL && reason != UCNV_UNASSIGNED)
        return; // a reset, close or clone: nothing to read
    auto *cp936 = static_cast<UConverter *>(const_cast<void *>(context));
    UChar read[4];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(cp936, read, 4, codeUnits, length, &status);
    if (U_FAILURE(status) || n == 0)
        return; // the decode stops here
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(read, i, n, c);
        const int8_t type = u_charType(c);
        if (type == U_PRIVATE_USE_CHAR || type == U_UNASSIGNED || type == U_SURROGATE)
            return;
    }
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, read, n, 0, err);
}

// Decodes `bytes` in the encoding ICU names `name`, stopping at the first
// sequence that is no character of it; GB18030 reads what only code page 936
// has as 936 reads it.
Decoded decodeNamed(QByteArrayView bytes, const char *name)
{
    Decoded out;
    Converter converter = strictConverter(name);
    if (!converter)
        return out;
    UErrorCode status = U_ZERO_ERROR;
    Converter cp936(nullptr, &ucnv_close);
    if (ucnv_compareNames(name, "gb18030") == 0) {
        cp936 = strictConverter("windows-936");
        if (!cp936)
            return out;
        ucnv_setToUCallBack(converter.get(), readAsCodePage936, cp936.get(), nullptr, nullptr, &status);
        if (U_FAILURE(status))
            return out;
    }
    // No encoding here gives more UTF-16 code units than it has bytes.
    out.text.resize(bytes.size() + 1);
    UChar *const begin = reinterpret_cast<UChar *>(out.text.data());
    UChar *target = begin;
    const char *source = bytes.data();
    ucnv_toUnicode(converter.get(), &target, begin + out.text.size(), &source, bytes.data() + bytes.size(),
                   nullptr, true, &status);
    out.text.truncate(target - begin);
    out.valid = U_SUCCESS(status);
    return out;
}

// Decodes `bytes` in `encoding`, stopping at the first sequence that is no
// character of it.
Decoded decodeStrictly(QByteArrayView bytes, TextEncoding encoding)
{
    return decodeNamed(bytes, icuConverterName(encoding));
}

// Bytes or code units that no text holds: a NUL, or more than one control
// character in a hundred (tabs, line breaks and form feeds aside). Pictures,
// archives and workbooks renamed to .csv are refused instead of loaded as rows
// of garbage.
template <class Unit> bool holdsNoText(const Unit *units, qsizetype size)
{
    qsizetype controls = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<std::make_unsigned_t<Unit>>(units[i]);
        if (c == 0)
            return true;
        if (c < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            ++controls;
    }
    return controls * 100 > size;
}

// The number of the line a text ends on.
long lineAtEnd(const QString &text)
{
    long line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' || (c == u'\r' && !(i + 1 < text.size() && text.at(i + 1) == u'\n')))
            ++line;
    }
    return line;
}

// The bytes of the first line in an encoding of `unit` bytes a code unit,
// without its line break (which no multi-byte sequence of these encodings
// holds).
QByteArrayView firstLine(const QByteArray &bytes, int unit, bool bigEndian)
{
    for (qsizetype i = 0; i + unit <= bytes.size(); i += unit) {
        const char low = bytes.at(bigEndian ? i + unit - 1 : i);
        if (low != '\n' && low != '\r')
            continue;
        bool rest = true;
        for (int k = 1; k < unit; ++k)
            rest = rest && bytes.at(bigEndian ? i + unit - 1 - k : i + k) == '\0';
        if (rest)
            return QByteArrayView(bytes).first(i);
    }
    return QByteArrayView(bytes);
}

// `bytes` in `encoding` with each sequence that is no character of it read as
// U+FFFD, ICU's own substitute.
QString decodeLeniently(QByteArrayView bytes, TextEncoding encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    const Converter converter(ucnv_open(icuConverterName(encoding), &status), &ucnv_close);
    if (U_FAILURE(status))
        return {};
    QString text(bytes.size() + 1, Qt::Uninitialized);
    const int32_t n = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()),
                                    int32_t(text.size()), bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return {};
    text.truncate(n);
    return text;
}

// The encoding in which the first line holds the most titles of the header,
// when one does. A line that is not whole in it is weighed as ICU reads it
// with the substitute for what is not: the titles still tell the file's
// encoding, and the decode of the file then names that line.
std::optional<TextEncoding> encodingByHeader(const QByteArray &bytes, const HeaderScore &headerScore)
{
    if (!headerScore)
        return std::nullopt;
    std::optional<TextEncoding> best;
    int bestScore = 0;
    bool tied = false;
    for (TextEncoding candidate :
         {TextEncoding::Utf8, TextEncoding::Gb18030, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        const QByteArrayView bytesOfLine =
            firstLine(bytes, unitBytes(candidate), candidate == TextEncoding::Utf16BE);
        const Decoded line = decodeStrictly(bytesOfLine, candidate);
        const int score = headerScore(line.valid ? line.text : decodeLeniently(bytesOfLine, candidate));
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
            tied = false;
        } else if (score > 0 && score == bestScore) {
            tied = true;
        }
    }
    return tied ? std::nullopt : best;
}

// The encoding of the import that ICU names `name`, if any.
std::optional<TextEncoding> encodingNamed(const char *name)
{
    for (TextEncoding e : kTextEncodings)
        if (ucnv_compareNames(name, icuConverterName(e)) == 0)
            return e;
    return std::nullopt;
}

// Whether ICU's converter of `name` reads each byte as a character of its own
// (a Latin or Cyrillic set): every file reads in such a set, so its rating
// tells nothing against a multi-byte reading that reads the file whole.
bool readsAnyBytes(const char *name)
{
    UErrorCode status = U_ZERO_ERROR;
    const Converter conv(ucnv_open(name, &status), &ucnv_close);
    return U_SUCCESS(status) && conv && ucnv_getMaxCharSize(conv.get()) == 1;
}

using Detector = std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)>;

// ICU's detector's ratings of `bytes`, best first.
class Ratings
{
public:
    explicit Ratings(QByteArrayView bytes) : detector_(nullptr, &ucsdet_close)
    {
        UErrorCode status = U_ZERO_ERROR;
        detector_.reset(ucsdet_open(&status));
        if (U_FAILURE(status))
            return;
        ucsdet_setText(detector_.get(), bytes.data(), int32_t(std::min<qsizetype>(bytes.size(), INT32_MAX)),
                       &status);
        const UCharsetMatch **matches = ucsdet_detectAll(detector_.get(), &found_, &status);
        if (U_FAILURE(status) || !matches) {
            found_ = 0;
            return;
        }
        for (int32_t i = 0; i < found_ && U_SUCCESS(status); ++i) {
            const char *name = ucsdet_getName(matches[i], &status);
            const int32_t confidence = ucsdet_getConfidence(matches[i], &status);
            if (U_SUCCESS(status))
                list_.push_back({name, confidence});
        }
    }
    struct Rating {
        const char *name; // valid while the detector lives
        int32_t confidence;
    };
    const std::vector<Rating> &list() const { return list_; }
    // The rating of the encoding of the import `e`; 0 when ICU rates it not at all.
    int32_t of(TextEncoding e) const
    {
        for (const Rating &r : list_)
            if (encodingNamed(r.name) == e)
                return r.confidence;
        return 0;
    }

private:
    Detector detector_;
    int32_t found_ = 0;
    std::vector<Rating> list_;
};

// Of UTF-16 and UTF-32 in either byte order, the one ICU's detector rates
// highest for bytes that hold a NUL, when it rates one so, above its byte
// order's twin: without a mark, the byte order is told by the units a
// Latin letter, a digit or a line break gives (ICU looks at the first few).
std::optional<TextEncoding> wideEncodingByDetector(QByteArrayView bytes)
{
    const Ratings ratings(bytes);
    for (const Ratings::Rating &r : ratings.list()) {
        const std::optional<TextEncoding> e = encodingNamed(r.name);
        if (!e || unitBytes(*e) == 1)
            continue;
        const TextEncoding twin = *e == TextEncoding::Utf16LE   ? TextEncoding::Utf16BE
                                  : *e == TextEncoding::Utf16BE ? TextEncoding::Utf16LE
                                  : *e == TextEncoding::Utf32LE ? TextEncoding::Utf32BE
                                                                : TextEncoding::Utf32LE;
        if (r.confidence <= ratings.of(twin))
            return std::nullopt;
        // Read whole, it must be text too. Bytes that are not whole in it are
        // text of lines in it when what comes before the first unit that is no
        // character is text, and its line breaks are units of their own: the
        // reading of the file then names that line. Single-byte text with a
        // stray NUL has none.
        const Decoded decoded = decodeStrictly(bytes, *e);
        if (holdsNoText(reinterpret_cast<const char16_t *>(decoded.text.constData()), decoded.text.size()))
            return std::nullopt;
        if (!decoded.valid) {
            const QString lenient = decodeLeniently(bytes, *e);
            if (decoded.text.isEmpty() || !(lenient.contains(u'\n') || lenient.contains(u'\r')))
                return std::nullopt;
        }
        return e;
    }
    return std::nullopt;
}

// GB2312's common range, read in GBK's bytes: its level-1 hanzi (the 3,755
// most used, rows B0 to D7) and its rows of Chinese punctuation and
// full-width forms (A1, A3).
bool inGb2312CommonRange(uchar lead, uchar trail)
{
    return trail >= 0xA1 && trail <= 0xFE && ((lead >= 0xB0 && lead <= 0xD7) || lead == 0xA1 || lead == 0xA3);
}

// How many characters of more than one byte the GBK bytes `bytes` (valid
// GB18030) hold besides kana, and how many of them are in GB2312's common
// range. Kana (rows A4 and A5, where Japanese sets have them too) are left
// out: a Chinese report may name goods in them. Of at least 20 such
// characters, Chinese text has never had fewer than 80 % in the range, Big5
// text read as GBK no more than 58 % (Hong Kong's 68 %), Shift_JIS none.
struct Gb2312Share {
    qsizetype chars = 0;
    qsizetype common = 0;
};
Gb2312Share gb2312Share(QByteArrayView bytes)
{
    Gb2312Share out;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        const auto lead = uchar(bytes[i]);
        if (lead <= 0x80 || lead == 0xFF)
            continue; // ASCII, or code page 936's euro
        const auto second = uchar(bytes[i + 1]);
        if (second >= 0x30 && second <= 0x39) {
            ++out.chars;
            i += 3; // a four-byte sequence
            continue;
        }
        ++i;
        if ((lead == 0xA4 || lead == 0xA5) && second >= 0xA1)
            continue;
        ++out.chars;
        out.common += inGb2312CommonRange(lead, second) ? 1 : 0;
    }
    return out;
}

// Fewer characters than these are too few to tell by their share which set
// they are of (Chinese text of 10 to 19 has had no more than a third out of
// the range, Big5 text no less than 37 %), alone or beside ICU's rating.
constexpr qsizetype kFewestToTell = 10;
constexpr qsizetype kFewestToTellByShare = 20;

// The letters of a text by what they tell of its language, by ICU's script
// of each: Han, Hangul syllables, kana; each counted once, however often the
// text repeats it (a report repeats its states, carriers and goods in every
// order).
struct Letters {
    qsizetype han = 0;
    qsizetype hangul = 0;
    qsizetype kana = 0;
};
Letters lettersOf(const QString &text)
{
    Letters out;
    QSet<char32_t> seen;
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    for (qsizetype i = 0; i < text.size();) {
        UChar32 c;
        U16_NEXT(units, i, text.size(), c);
        if (c < 0x80 || seen.contains(char32_t(c)))
            continue;
        seen.insert(char32_t(c));
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(c, &status);
        if (U_FAILURE(status))
            continue;
        if (script == USCRIPT_HAN)
            ++out.han;
        else if (script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA)
            ++out.kana;
        else if (u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE) == U_HST_LV_SYLLABLE ||
                 u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE) == U_HST_LVT_SYLLABLE)
            ++out.hangul;
    }
    return out;
}

// Fewer different letters than these are too few for ICU's rating to tell a
// set from GBK: on a report of one short order ICU has rated EUC-KR 100 and
// GBK 10 for Chinese, whose common hanzi are EUC-KR's Hangul pairs, and
// EUC-JP 90 above GBK for Chinese that names goods in kana.
constexpr qsizetype kFewestToTellByRating = 40;

// How many of the different Han letters of `text` are no kanji of JIS X
// 0208's first level, the 2,965 that Japanese is written in: of its second
// level, or of neither. Chinese read in EUC-JP reads so wherever its hanzi
// lie in GB2312's rows D0 to F7, which hold a fifth of them and more.
qsizetype rareKanjiOf(const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    const Converter jis(ucnv_open("EUC-JP", &status), &ucnv_close);
    if (U_FAILURE(status))
        return 0;
    ucnv_setFromUCallBack(jis.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    qsizetype rare = 0;
    QSet<char32_t> seen;
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype at = i;
        UChar32 c;
        U16_NEXT(units, i, text.size(), c);
        status = U_ZERO_ERROR;
        if (c < 0x80 || seen.contains(char32_t(c)) || uscript_getScript(c, &status) != USCRIPT_HAN)
            continue;
        seen.insert(char32_t(c));
        char written[4];
        status = U_ZERO_ERROR;
        const int32_t n = ucnv_fromUChars(jis.get(), written, 4, units + at, int32_t(i - at), &status);
        const bool firstLevel =
            U_SUCCESS(status) && n == 2 && uchar(written[0]) >= 0xB0 && uchar(written[0]) <= 0xCF;
        rare += firstLevel ? 0 : 1;
    }
    return rare;
}

// Whether ICU's rating of a set that reads bytes whole as `text`, beside its
// rating of GBK for them, shows that they are in that set. The rating alone
// does not: on a few characters ICU has rated sets up to 90 above GBK for
// Chinese. Of at least kFewestToTellByRating different letters: Korean in
// EUC-KR, whose Hangul rows are the rows of GB2312's level-1 hanzi, reads as
// common Chinese, and is Korean where its reading in the set is Hangul
// nearly through and through (95 % of its letters; Chinese read in EUC-KR
// has never been more than 81 % so); Japanese in EUC-JP, whose kanji rows
// lie within GB2312's common range too, holds kana, ICU rates it at least 40
// above GBK (in 94 of 100 reports), and no more than one in 20 of its kanji
// is no first-level kanji (Japanese reports have held 4 % at most); Chinese
// that names goods in kana, which ICU has rated up to 78 above, then held
// one in seven or more.
bool byRating(int32_t rating, int32_t gbkRating, const QString &text)
{
    if (rating <= gbkRating)
        return false;
    const Letters letters = lettersOf(text);
    const qsizetype all = letters.han + letters.hangul + letters.kana;
    if (all < kFewestToTellByRating)
        return false;
    if (letters.hangul > 0)
        return letters.hangul * 100 >= all * 95;
    return letters.kana > 0 && rating - gbkRating >= 40 && rareKanjiOf(text) * 20 <= letters.han;
}

// `text` as GBK writes it; empty when ICU writes it not (a surrogate alone).
QByteArray writtenInGbk(QStringView text)
{
    UErrorCode status = U_ZERO_ERROR;
    const Converter gbk(ucnv_open("gb18030", &status), &ucnv_close);
    if (U_FAILURE(status))
        return {};
    ucnv_setFromUCallBack(gbk.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    QByteArray written(text.size() * 4 + 1, Qt::Uninitialized);
    const int32_t n =
        ucnv_fromUChars(gbk.get(), written.data(), int32_t(written.size()),
                        reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return {};
    written.truncate(n);
    return written;
}

// Whether `bytes` hold one of `words` as GBK writes it.
bool holdsInGbk(QByteArrayView bytes, const QStringList &words)
{
    for (const QString &word : words) {
        const QByteArray written = writtenInGbk(word);
        if (!written.isEmpty() && bytes.contains(written))
            return true;
    }
    return false;
}

// The encoding, read here by none, that `bytes` plainly are in although they
// read whole as GBK; "" when nothing shows it. GBK gives almost any pair of
// bytes a character, so that a Big5, EUC-KR or Shift_JIS text reads whole in
// it as Chinese of another sense, while on a few characters ICU's detector
// may rate such a set a little likelier than GBK for Chinese text. Plain is:
// none of `knownWords` is there in GBK's bytes (a report's state texts, which
// every order imported holds), the bytes read whole in the other set, and
// either the GBK reading is mostly out of GB2312's common range, or ICU's
// rating of the other set shows it (byRating). Of several such sets, the one
// ICU rates highest; of sets it rates alike, the one that reads the bytes as
// the fewest characters, pairing them up the most.
QString foreignDespiteGbk(QByteArrayView bytes, const QStringList &knownWords, const Ratings &rated)
{
    if (holdsInGbk(bytes, knownWords))
        return {};
    const Gb2312Share share = gb2312Share(bytes);
    const bool unlikeChinese = share.chars >= kFewestToTell && share.common * 3 < share.chars * 2;
    const int32_t gbkRating = rated.of(TextEncoding::Gb18030);
    const char *best = nullptr;
    int32_t bestRating = 0;
    qsizetype bestChars = 0;
    for (const Ratings::Rating &r : rated.list()) {
        if (encodingNamed(r.name) || readsAnyBytes(r.name))
            continue;
        const Decoded other = decodeNamed(bytes, r.name);
        const bool plain = unlikeChinese ? share.chars >= kFewestToTellByShare || r.confidence >= gbkRating
                                         : byRating(r.confidence, gbkRating, other.text);
        if (!other.valid || !plain)
            continue;
        if (!best || r.confidence > bestRating ||
            (r.confidence == bestRating && other.text.size() < bestChars)) {
            best = r.name;
            bestRating = r.confidence;
            bestChars = other.text.size();
        }
    }
    return best ? QString::fromLatin1(best) : QString();
}

struct Detected {
    TextEncoding encoding = TextEncoding::Utf8;
    Decoded decoded; // the bytes read in it
    QString foreign; // ICU's name of an encoding the bytes are in, which the import does not read
};

// Of UTF-8 and GB18030, the one ICU's detector finds likelier for the whole
// text (UTF-8 when it finds neither likely), and the bytes read in it. Bytes
// that read whole as GBK are another set's only where that is plain
// (foreignDespiteGbk). Otherwise an encoding that the import does not read
// (Big5, Shift_JIS, a Latin one, ...) which the detector finds likelier still
// is the file's instead, where it reads the bytes whole as another text
// (plain ASCII reads alike in most), unless it is a single-byte set and the
// bytes read whole in the one chosen: such a file is no text the import
// reads.
Detected encodingByDetector(const QByteArray &bytes, const QStringList &knownWords)
{
    Detected out;
    const Ratings rated{QByteArrayView(bytes)};
    const std::vector<Ratings::Rating> &list = rated.list();
    // Best first.
    std::size_t chosen = list.size();
    for (std::size_t i = 0; i < list.size() && chosen == list.size(); ++i) {
        const std::optional<TextEncoding> e = encodingNamed(list[i].name);
        if (e == TextEncoding::Utf8 || e == TextEncoding::Gb18030) {
            out.encoding = *e;
            chosen = i;
        }
    }
    out.decoded = decodeStrictly(QByteArrayView(bytes), out.encoding);
    if (out.encoding == TextEncoding::Gb18030 && out.decoded.valid) {
        out.foreign = foreignDespiteGbk(QByteArrayView(bytes), knownWords, rated);
        return out;
    }
    const int32_t chosenConfidence = chosen < list.size() ? list[chosen].confidence : 0;
    for (std::size_t i = 0; i < chosen && list[i].confidence > chosenConfidence; ++i) {
        const char *name = list[i].name;
        if (encodingNamed(name) || (out.decoded.valid && readsAnyBytes(name)))
            continue;
        const Decoded other = decodeNamed(QByteArrayView(bytes), name);
        if (other.valid && (!out.decoded.valid || other.text != out.decoded.text)) {
            out.foreign = QString::fromLatin1(name);
            break;
        }
    }
    return out;
}

} // namespace

FileText readTextFile(const QByteArray &bytes, const HeaderScore &headerScore, const QStringList &knownWords)
{
    FileText out;
    qsizetype markSize = 0;
    std::optional<TextEncoding> encoding;
    for (const ByteOrderMark &mark : kByteOrderMarks) {
        if (bytes.startsWith(mark.bytes)) {
            encoding = mark.encoding;
            markSize = mark.bytes.size();
            break;
        }
    }
    // A header line that holds the list's titles in one encoding alone tells
    // the file's, GBK too: the marketplace writes its report in GBK, and a
    // file that reads whole in it under its header is read so, however its
    // lines would read in another set.
    if (!encoding)
        encoding = encodingByHeader(bytes, headerScore);
    // NUL bytes are no text in a set of single-byte units, but the high or
    // low halves of UTF-16's.
    if (!encoding && bytes.contains('\0'))
        encoding = wideEncodingByDetector(QByteArrayView(bytes));
    const bool wide = encoding && unitBytes(*encoding) > 1;
    // In an encoding of single-byte units, control characters are the bytes
    // themselves, whichever of them the file is in.
    if (!wide && holdsNoText(bytes.constData(), bytes.size())) {
        out.binary = true;
        return out;
    }
    Decoded decoded;
    if (encoding) {
        decoded = decodeStrictly(QByteArrayView(bytes).sliced(markSize), *encoding);
    } else {
        Detected detected = encodingByDetector(bytes, knownWords);
        if (!detected.foreign.isEmpty()) {
            out.foreignEncoding = std::move(detected.foreign);
            return out;
        }
        encoding = detected.encoding;
        decoded = std::move(detected.decoded);
    }
    out.encoding = *encoding;
    if (wide &&
        holdsNoText(reinterpret_cast<const char16_t *>(decoded.text.constData()), decoded.text.size())) {
        out.binary = true;
        return out;
    }
    if (!decoded.valid) {
        out.invalidLine = lineAtEnd(decoded.text);
        return out;
    }
    out.text = std::move(decoded.text);
    return out;
}

bool isCommonChinese(QStringView text)
{
    QString words = text.toString();
    for (QChar &c : words)
        if (c.isSpace())
            c = u' ';
    const QByteArray bytes = writtenInGbk(words);
    if (bytes.isEmpty() && !words.isEmpty())
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto lead = uchar(bytes[i]);
        if (lead < 0x80)
            continue;
        // A four-byte sequence too: its second byte is a digit.
        if (i + 1 >= bytes.size() || !inGb2312CommonRange(lead, uchar(bytes[i + 1])))
            return false;
        ++i;
    }
    return true;
}

} // namespace pb
