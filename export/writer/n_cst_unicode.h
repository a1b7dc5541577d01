#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Conversions between UTF-16 text held in a blob (16-bit code units, low byte
// first, no terminator or byte-order mark) and text in a Windows code page
// (a byte string). Code page 0 is the system's default ANSI code page.
//
// The two external functions keep the Windows contract the conversions are
// written on: a call with a buffer size of 0 answers the size needed; 0 means
// the conversion was refused (empty input, an unknown code page). They convert
// through iconv, under the code page's iconv name.
class n_cst_unicode
{
public:
    // Flag values of the two functions; the conversions always pass 0.
    int16_t mb_precomposed = 1;
    int16_t mb_composite = 2;
    int16_t mb_useglyphchars = 4;
    int16_t wc_defaultcheck = 256;
    int16_t wc_compositecheck = 512;
    int16_t wc_discardns = 16;
    int16_t wc_sepchars = 32;
    int16_t wc_defaultchar = 64;

    // Code-page bytes to UTF-16 units. Writes at most cchwidechar units into
    // lpwidecharstr (when cchwidechar > 0) and answers the number of units;
    // with cchwidechar 0 only answers the number needed. Bytes that are no
    // character of the code page become U+FFFD.
    uint32_t multibytetowidechar(uint32_t codepage, uint32_t dwflags, const QByteArray &lpmultibytestr,
                                 int32_t cbmultibyte, QByteArray &lpwidecharstr, int32_t cchwidechar) const;
    // UTF-16 units to code-page bytes; characters the code page cannot hold
    // become the default character, and *lpuseddefaultchar tells whether one did.
    uint32_t widechartomultibyte(uint32_t codepage, uint32_t dwflags, const QByteArray &lpwidecharstr,
                                 int32_t cchwidechar, QByteArray &lpmultibytestr, int32_t cchmultibyte,
                                 char lpdefaultchar, bool *lpuseddefaultchar) const;

    QByteArray of_ansi2unicode(const QByteArray &as_value, uint32_t ai_codepage) const;
    QByteArray of_ansi2unicode(const QByteArray &as_value) const;
    QByteArray of_unicode2ansi(const QByteArray &a_value, uint16_t ai_codepage) const;
    QByteArray of_unicode2ansi(const QByteArray &a_value, uint16_t ai_codepage, char ac_default_char) const;
    QByteArray of_unicode2ansi(const QByteArray &a_value) const;

    // The code page that 0 stands for. This program's texts are Chinese, so the
    // default is 936 (simplified Chinese, GBK).
    static uint32_t ansiCodePage();
    static void setAnsiCodePage(uint32_t codepage);
    // The iconv name of a code page ("" when it has none).
    static QByteArray iconvName(uint32_t codepage);

    // UTF-16 blob <-> QString, for the overloads that take text as a blob.
    static QString textFromBlob(const QByteArray &utf16);
    static QByteArray blobFromText(const QString &text);
};
