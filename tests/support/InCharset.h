#pragma once

#include <QByteArray>
#include <QString>

#include <unicode/ucnv.h>

namespace tallyra::test
{

// `text` in the charset ICU names `charset`; empty when a character of it has
// no place there.
inline QByteArray inCharset(const QString &text, const char *charset)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(charset, &status);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    QByteArray bytes(text.size() * 4 + 4, '\0');
    const int32_t n =
        ucnv_fromUChars(converter, bytes.data(), int32_t(bytes.size()),
                        reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    ucnv_close(converter);
    return U_SUCCESS(status) ? bytes.left(n) : QByteArray();
}

} // namespace tallyra::test
