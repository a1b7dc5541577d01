#pragma once

#include "export/writer/n_cst_unicode.h"
#include "export/writer/n_xls_subroutines_v5.h"

// Adds the code-page conversions to the byte packing. Each forwards to its own
// n_cst_unicode. Code-page text travels as bytes (QByteArray); UTF-16 text as a
// blob of 16-bit units, low byte first.
class n_xls_subroutines_v97 : public n_xls_subroutines_v5
{
public:
    n_cst_unicode invo_uc;

    QByteArray to_ansi(const QByteArray &ab_value) const;
    QByteArray to_ansi(const QByteArray &ab_value, uint16_t ai_codepage) const;
    QByteArray to_ansi(const QByteArray &ab_value, uint16_t ai_codepage, char ac_defaultchar) const;
    QByteArray to_unicode(const QByteArray &as_value) const;
    QByteArray to_unicode(const QByteArray &as_value, uint16_t ai_codepage) const;
};
