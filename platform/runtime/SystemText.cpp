#include "platform/runtime/SystemText.h"

#include <unicode/ucnv.h>

#include <cstring>
#include <langinfo.h>
#include <vector>

namespace pb
{

QString SystemErrorText(int error)
{
    char buf[512];
    // The GNU form: the text may be a static one rather than `buf`.
    return fromLocaleCharset(strerror_r(error, buf, sizeof buf));
}

QString fromLocaleCharset(const char *text)
{
    if (!text)
        return {};
    const int32_t n = int32_t(std::strlen(text));
    UErrorCode status = U_ZERO_ERROR;
    UConverter *conv = ucnv_open(nl_langinfo(CODESET), &status);
    if (U_FAILURE(status) || !conv)
        return QString::fromUtf8(text, n);
    // A byte of a set needs at most two UTF-16 units.
    std::vector<UChar> out(size_t(n) * 2 + 1);
    const int32_t len = ucnv_toUChars(conv, out.data(), int32_t(out.size()), text, n, &status);
    ucnv_close(conv);
    if (U_FAILURE(status))
        return QString::fromUtf8(text, n);
    return QString(reinterpret_cast<const QChar *>(out.data()), len);
}

} // namespace pb
