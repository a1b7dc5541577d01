/*
 * Converts between code-page bytes and UTF-16LE bytes through iconv, a whole buffer at a time. The
 * of_ conversions call the matching low-level function twice, first with size 0 to learn the
 * length and then with a buffer of that length, so both passes must arrive at the same count. The
 * low-level functions clamp the input, let toUtf16 or fromUtf16 run convertAll under the name from
 * iconvName, and copy the result out only if it fits. Code pages 0, 1 and 3 depend on one
 * process-wide setting, which must not change between the two passes.
 */
#include "export/writer/n_cst_unicode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <optional>

namespace
{

// Process-wide, so a change reaches every later conversion that asks for code page 0, 1 or 3.
uint32_t gAnsiCodePage = 936;

// Owns one iconv conversion descriptor.
class Converter
{
public:
    // An empty name marks a code page without an iconv name; it takes the same failed state, -1,
    // that iconv_open reports for an unknown encoding, so callers need only test ok().
    Converter(const QByteArray &to, const QByteArray &from)
        : cd_(to.isEmpty() || from.isEmpty() ? iconv_t(-1) : iconv_open(to.constData(), from.constData()))
    {
    }
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    // A copy would close the same descriptor twice.
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool ok() const { return cd_ != iconv_t(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Runs iconv over the whole input, growing the output as needed. onBad is
// called with the position of input that iconv refuses (EILSEQ) or leaves
// incomplete at the end (EINVAL); it appends a replacement and answers how
// many input bytes to skip.
template <typename OnBad> QByteArray convertAll(iconv_t cd, const QByteArray &input, OnBad onBad)
{
    QByteArray out;
    char buffer[4096];
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    while (inLeft > 0) {
        char *o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Whatever was converted before a stop is kept here; on E2BIG the loop then resumes with
        // an emptied buffer at the place where iconv left in and inLeft.
        out.append(buffer, qsizetype(sizeof buffer - oLeft));
        if (r != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: replace and step over the bad input.
        const size_t skip = std::min(inLeft, onBad(out, in, inLeft, errno == EINVAL));
        in += skip;
        // skip is capped at inLeft, so this unsigned subtraction cannot wrap, even when a handler
        // answers size_t(-1) to drop the rest.
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
    }
    // Flush a stateful encoding back to its initial state.
    char *o = buffer;
    size_t oLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buffer, qsizetype(sizeof buffer - oLeft));
    return out;
}

// Null means that iconv offers no converter for the code page, as distinct from bytes that could
// not be decoded, which are replaced.
std::optional<QByteArray> toUtf16(uint32_t codepage, const QByteArray &bytes)
{
    Converter cv("UTF-16LE", n_cst_unicode::iconvName(codepage));
    if (!cv.ok())
        return std::nullopt;
    return convertAll(cv.get(), bytes, [](QByteArray &out, const char *, size_t, bool incomplete) -> size_t {
        out.append("\xFD\xFF", 2); // U+FFFD
        // After a bad byte the next one is tried as a fresh start; a character cut off at the end
        // becomes one U+FFFD, however many of its bytes are present.
        return incomplete ? size_t(-1) : 1;
    });
}

std::optional<QByteArray> fromUtf16(uint32_t codepage, const QByteArray &utf16, char defaultChar,
                                    bool *usedDefault)
{
    Converter cv(n_cst_unicode::iconvName(codepage), "UTF-16LE");
    if (!cv.ok())
        return std::nullopt;
    bool used = false;
    QByteArray out = convertAll(cv.get(), utf16,
                                [&](QByteArray &o, const char *at, size_t left, bool incomplete) -> size_t {
                                    o.append(defaultChar);
                                    used = true;
                                    if (incomplete)
                                        return left;
                                    // A whole surrogate pair stands for one character.
                                    if (left >= 4) {
                                        // The casts to uint8_t keep a negative char from spreading
                                        // its sign into the high byte. The bytes 3D D8 00 DE read
                                        // as 0xD83D and 0xDE00, a pair, so 4 bytes are skipped for
                                        // one default character.
                                        const auto u0 = uint16_t(uint8_t(at[0]) | uint8_t(at[1]) << 8);
                                        const auto u1 = uint16_t(uint8_t(at[2]) | uint8_t(at[3]) << 8);
                                        if (u0 >= 0xD800 && u0 < 0xDC00 && u1 >= 0xDC00 && u1 < 0xE000)
                                            return 4;
                                    }
                                    return 2;
                                });
    if (usedDefault)
        *usedDefault = used;
    return out;
}

} // namespace

uint32_t n_cst_unicode::ansiCodePage()
{
    return gAnsiCodePage;
}

void n_cst_unicode::setAnsiCodePage(uint32_t codepage)
{
    gAnsiCodePage = codepage == 0 ? 936 : codepage;
}

// Named cases come first, then the ISO 8859 numbers; what remains becomes "CP" plus the number,
// such as CP936, and whether that exists is settled only when iconv_open tries it.
QByteArray n_cst_unicode::iconvName(uint32_t codepage)
{
    switch (codepage) {
    case 0: // the ANSI code page
    case 1: // the OEM code page; the same on a Chinese system
    case 3: // the thread's ANSI code page
        return iconvName(gAnsiCodePage == 0 ? 936 : gAnsiCodePage);
    case 1200:
    case 1201:
    case 2:
    case 42:
        return {}; // UTF-16 itself, Macintosh and symbol: not byte code pages here
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 20932:
    case 51932:
        return "EUC-JP";
    case 20936:
        return "GB2312";
    case 51949:
        return "EUC-KR";
    case 50220:
    case 50221:
    case 50222:
        return "ISO-2022-JP";
    case 52936:
        return "HZ";
    case 54936:
        return "GB18030";
    case 65000:
        return "UTF-7";
    case 65001:
        return "UTF-8";
    case 10000:
        return "MACINTOSH";
    default:
        break;
    }
    // 28591 gives 1 and 28599 gives 9; 28603 and 28605 below give 13 and 15.
    if (codepage >= 28591 && codepage <= 28599)
        return "ISO-8859-" + QByteArray::number(codepage - 28590);
    if (codepage == 28603 || codepage == 28605)
        return "ISO-8859-" + QByteArray::number(codepage - 28590);
    return "CP" + QByteArray::number(codepage);
}

QString n_cst_unicode::textFromBlob(const QByteArray &utf16)
{
    // The halving drops an odd last byte.
    QString s(utf16.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = QChar(uint16_t(uint8_t(utf16[2 * i]) | uint8_t(utf16[2 * i + 1]) << 8));
    return s;
}

QByteArray n_cst_unicode::blobFromText(const QString &text)
{
    QByteArray b(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uint16_t u = text[i].unicode();
        b[2 * i] = char(u & 0xFF);
        b[2 * i + 1] = char(u >> 8);
    }
    return b;
}

uint32_t n_cst_unicode::multibytetowidechar(uint32_t codepage, uint32_t, const QByteArray &lpmultibytestr,
                                            int32_t cbmultibyte, QByteArray &lpwidecharstr,
                                            int32_t cchwidechar) const
{
    // A negative length takes the whole array, zero bytes included; a length beyond the array is
    // cut to it.
    const QByteArray input =
        cbmultibyte < 0 ? lpmultibytestr
                        : lpmultibytestr.left(std::min<qsizetype>(cbmultibyte, lpmultibytestr.size()));
    if (input.isEmpty() || cchwidechar < 0)
        return 0;
    const std::optional<QByteArray> wide = toUtf16(codepage, input);
    if (!wide)
        return 0;
    const auto units = uint32_t(wide->size() / 2);
    if (cchwidechar == 0)
        return units;
    if (units > uint32_t(cchwidechar))
        return 0; // the buffer is too small: nothing is written
    // The buffer only grows: one that is already longer keeps its size and its old bytes past the
    // result, so the answered count marks the end.
    if (lpwidecharstr.size() < wide->size())
        lpwidecharstr.resize(wide->size());
    std::memcpy(lpwidecharstr.data(), wide->constData(), size_t(wide->size()));
    return units;
}

uint32_t n_cst_unicode::widechartomultibyte(uint32_t codepage, uint32_t, const QByteArray &lpwidecharstr,
                                            int32_t cchwidechar, QByteArray &lpmultibytestr,
                                            int32_t cchmultibyte, char lpdefaultchar,
                                            bool *lpuseddefaultchar) const
{
    // Lengths here are in 16-bit units, not bytes, hence the halving and the units * 2 below.
    const qsizetype units = cchwidechar < 0 ? lpwidecharstr.size() / 2
                                            : std::min<qsizetype>(cchwidechar, lpwidecharstr.size() / 2);
    if (units <= 0 || cchmultibyte < 0)
        return 0;
    bool used = false;
    const std::optional<QByteArray> bytes =
        fromUtf16(codepage, lpwidecharstr.left(units * 2), lpdefaultchar == 0 ? '?' : lpdefaultchar, &used);
    if (!bytes)
        return 0;
    if (cchmultibyte == 0)
        return uint32_t(bytes->size());
    if (bytes->size() > cchmultibyte)
        return 0;
    if (lpmultibytestr.size() < bytes->size())
        lpmultibytestr.resize(bytes->size());
    std::memcpy(lpmultibytestr.data(), bytes->constData(), size_t(bytes->size()));
    // Only a call that writes bytes sets the flag; a size query or a refusal leaves it as it was.
    if (lpuseddefaultchar)
        *lpuseddefaultchar = used;
    return uint32_t(bytes->size());
}

// For code page 936, the bytes D6 D0 give n = 1 in the first call, then a buffer of 2 bytes,
// filled with 2D 4E, which is U+4E2D.
QByteArray n_cst_unicode::of_ansi2unicode(const QByteArray &as_value, uint32_t ai_codepage) const
{
    const auto nIn = int32_t(as_value.size());
    QByteArray none;
    const uint32_t n = multibytetowidechar(ai_codepage, 0, as_value, nIn, none, 0);
    if (n == 0)
        return {};
    QByteArray buffer(qsizetype(n) * 2, '\0');
    multibytetowidechar(ai_codepage, 0, as_value, nIn, buffer, int32_t(n));
    return buffer;
}

QByteArray n_cst_unicode::of_ansi2unicode(const QByteArray &as_value) const
{
    return of_ansi2unicode(as_value, 0);
}

QByteArray n_cst_unicode::of_unicode2ansi(const QByteArray &a_value, uint16_t ai_codepage,
                                          char ac_default_char) const
{
    const auto nIn = int32_t(a_value.size() / 2); // a last odd byte is ignored
    QByteArray empty;
    bool usedDefault = false;
    // The 0 passed as default character is taken as '?'; a default is one byte whatever its value,
    // so the size also holds for ac_default_char.
    const uint32_t m = widechartomultibyte(ai_codepage, 0, a_value, nIn, empty, 0, 0, &usedDefault);
    QByteArray buffer(qsizetype(m), ' ');
    if (m == 0)
        return buffer;
    usedDefault = true;
    widechartomultibyte(ai_codepage, 0, a_value, nIn, buffer, int32_t(m), ac_default_char, &usedDefault);
    return buffer;
}

QByteArray n_cst_unicode::of_unicode2ansi(const QByteArray &a_value, uint16_t ai_codepage) const
{
    return of_unicode2ansi(a_value, ai_codepage, '?');
}

QByteArray n_cst_unicode::of_unicode2ansi(const QByteArray &a_value) const
{
    return of_unicode2ansi(a_value, 0, '?');
}
