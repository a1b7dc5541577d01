/*
 * Passes each conversion straight to invo_uc and returns its answer unchanged; to_ansi takes
 * UTF-16 bytes to code-page bytes, and to_unicode goes the other way. The overloads without
 * ai_codepage leave the code page to invo_uc.
 */
#include "export/writer/n_xls_subroutines_v97.h"

QByteArray n_xls_subroutines_v97::to_ansi(const QByteArray &ab_value) const
{
    return invo_uc.of_unicode2ansi(ab_value);
}

QByteArray n_xls_subroutines_v97::to_ansi(const QByteArray &ab_value, uint16_t ai_codepage) const
{
    return invo_uc.of_unicode2ansi(ab_value, ai_codepage);
}

QByteArray n_xls_subroutines_v97::to_ansi(const QByteArray &ab_value, uint16_t ai_codepage,
                                          char ac_defaultchar) const
{
    return invo_uc.of_unicode2ansi(ab_value, ai_codepage, ac_defaultchar);
}

QByteArray n_xls_subroutines_v97::to_unicode(const QByteArray &as_value) const
{
    return invo_uc.of_ansi2unicode(as_value);
}

QByteArray n_xls_subroutines_v97::to_unicode(const QByteArray &as_value, uint16_t ai_codepage) const
{
    return invo_uc.of_ansi2unicode(as_value, ai_codepage);
}
