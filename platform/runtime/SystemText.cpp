#include "platform/runtime/SystemText.h"

#include <unicode/ucnv.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <optional>
#include <vector>

namespace pb
{

namespace
{

// The C library's own converter, for a character set of its locales that ICU
// does not carry (ARMSCII-8, GEORGIAN-PS, KOI8-T, PT154, RK1048). A byte that
// is no character of the set (or starts one the text cuts off) reads as
// U+FFFD, as ICU reads it, and the rest is read on: never a text cut short
// there. Nothing when the C library has no converter of the set either.
std::optional<QString> fromCharsetByIconv(const char *charset, const char *text, size_t n)
{
    iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == iconv_t(-1))
        return std::nullopt;
    // A byte of a set is at most four bytes of UTF-8, as U+FFFD's three are.
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::vector<char> out(n * 4 + 4);
    char *in = const_cast<char *>(text);
    char *to = out.data();
    size_t inLeft = n;
    size_t toLeft = out.size();
    while (iconv(cd, &in, &inLeft, &to, &toLeft) == size_t(-1)) {
        if ((errno != EILSEQ && errno != EINVAL) || inLeft == 0 || toLeft < 3) {
            iconv_close(cd);
            return std::nullopt;
        }
        std::memcpy(to, kReplacement, 3);
        to += 3;
        toLeft -= 3;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return QString::fromUtf8(out.data(), qsizetype(to - out.data()));
}

} // namespace

QString SystemErrorText(int error)
{
    char buf[512];
    // The GNU form: the text may be a static one rather than `buf`.
    return fromLocaleCharset(strerror_r(error, buf, sizeof buf));
}

QString SystemSignalText(int signal)
{
    // The C library's buffer for a signal it has no words for is its thread's own.
    return fromLocaleCharset(strsignal(signal));
}

QString fromLocaleCharset(const char *text)
{
    return fromCharset(nl_langinfo(CODESET), text);
}

QString fromCharset(const char *charset, const char *text)
{
    if (!text)
        return {};
    const int32_t n = int32_t(std::strlen(text));
    UErrorCode status = U_ZERO_ERROR;
    UConverter *conv = ucnv_open(charset, &status);
    if (U_FAILURE(status) || !conv)
        return fromCharsetByIconv(charset, text, size_t(n)).value_or(QString::fromUtf8(text, n));
    // A byte of a set needs at most two UTF-16 units.
    std::vector<UChar> out(size_t(n) * 2 + 1);
    const int32_t len = ucnv_toUChars(conv, out.data(), int32_t(out.size()), text, n, &status);
    ucnv_close(conv);
    if (U_FAILURE(status))
        return QString::fromUtf8(text, n);
    return QString(reinterpret_cast<const QChar *>(out.data()), len);
}

} // namespace pb
