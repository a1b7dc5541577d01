#include "platform/datawindow/TextEncoding.h"

#include <QByteArrayView>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucsdet.h>
#include <unicode/utf16.h>

#include <climits>
#include <memory>
#include <optional>
#include <type_traits>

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

// Decodes `bytes` in `encoding`, stopping at the first sequence that is no
// character of it.
Decoded decodeStrictly(QByteArrayView bytes, TextEncoding encoding)
{
    Decoded out;
    Converter converter = strictConverter(icuConverterName(encoding));
    if (!converter)
        return out;
    UErrorCode status = U_ZERO_ERROR;
    Converter cp936(nullptr, &ucnv_close);
    if (encoding == TextEncoding::Gb18030) {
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

// The encoding in which the first line holds the most titles of the header,
// when one does.
std::optional<TextEncoding> encodingByHeader(const QByteArray &bytes, const HeaderScore &headerScore)
{
    if (!headerScore)
        return std::nullopt;
    std::optional<TextEncoding> best;
    int bestScore = 0;
    bool tied = false;
    for (TextEncoding candidate :
         {TextEncoding::Utf8, TextEncoding::Gb18030, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        const Decoded line = decodeStrictly(
            firstLine(bytes, unitBytes(candidate), candidate == TextEncoding::Utf16BE), candidate);
        if (!line.valid)
            continue;
        const int score = headerScore(line.text);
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

// The whole of `bytes` as ICU reads them in the encoding `match` names; null
// when ICU has no converter for it.
std::optional<QString> textOfMatch(const UCharsetMatch *match, qsizetype size)
{
    QString text(size + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n =
        ucsdet_getUChars(match, reinterpret_cast<UChar *>(text.data()), int32_t(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(n);
        status = U_ZERO_ERROR;
        n = ucsdet_getUChars(match, reinterpret_cast<UChar *>(text.data()), n, &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(n);
    return text;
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

struct Detected {
    TextEncoding encoding = TextEncoding::Utf8;
    Decoded decoded; // the bytes read in it
    QString foreign; // ICU's name of an encoding found likelier, which reads them otherwise
};

// Of UTF-8 and GB18030, the one ICU's detector finds likelier for the whole
// text (UTF-8 when it finds neither likely), and the bytes read in it. An
// encoding that the import does not read (Big5, Shift_JIS, EUC-KR, a Latin
// one, ...) which the detector finds likelier still is the file's instead,
// unless it reads the bytes as the same text (plain ASCII reads alike in
// most), or it is a single-byte set and the bytes read whole in the other:
// such a file is no text the import reads.
Detected encodingByDetector(const QByteArray &bytes)
{
    Detected out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), &ucsdet_close);
    int32_t found = 0;
    const UCharsetMatch **matches = nullptr;
    if (U_SUCCESS(status)) {
        ucsdet_setText(detector.get(), bytes.constData(),
                       int32_t(std::min<qsizetype>(bytes.size(), INT32_MAX)), &status);
        matches = ucsdet_detectAll(detector.get(), &found, &status);
    }
    if (U_FAILURE(status))
        found = 0;
    // Best first.
    int32_t chosen = found;
    for (int32_t i = 0; i < found && chosen == found; ++i) {
        const std::optional<TextEncoding> e = encodingNamed(ucsdet_getName(matches[i], &status));
        if (U_FAILURE(status))
            break;
        if (e == TextEncoding::Utf8 || e == TextEncoding::Gb18030) {
            out.encoding = *e;
            chosen = i;
        }
    }
    out.decoded = decodeStrictly(QByteArrayView(bytes), out.encoding);
    const int32_t chosenConfidence = chosen < found ? ucsdet_getConfidence(matches[chosen], &status) : 0;
    for (int32_t i = 0; i < chosen && U_SUCCESS(status); ++i) {
        const char *name = ucsdet_getName(matches[i], &status);
        if (U_FAILURE(status) || ucsdet_getConfidence(matches[i], &status) <= chosenConfidence)
            break;
        if (encodingNamed(name) || (out.decoded.valid && readsAnyBytes(name)))
            continue;
        const std::optional<QString> text = textOfMatch(matches[i], bytes.size());
        if (!out.decoded.valid || text != out.decoded.text) {
            out.foreign = QString::fromLatin1(name);
            break;
        }
    }
    return out;
}

} // namespace

FileText readTextFile(const QByteArray &bytes, const HeaderScore &headerScore)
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
    if (!encoding)
        encoding = encodingByHeader(bytes, headerScore);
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
        Detected detected = encodingByDetector(bytes);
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

} // namespace pb
