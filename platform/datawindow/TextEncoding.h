#pragma once

// The text of a file, read in the one encoding it is written in. What decides
// the encoding is, first, the file's byte-order mark; else the header line the
// file must begin with, read in each encoding a separated text may be in; else
// ICU's charset detector, which weighs the whole text in each. The file is
// then decoded strictly in that encoding, through ICU: a byte sequence that is
// no character of it (a cut-off or unassigned sequence, a surrogate alone, a
// surrogate written as UTF-8 bytes) makes the text invalid from its line on,
// and nothing is read in another encoding instead. A file that is plainly in
// an encoding read here by none (Big5, Shift_JIS, EUC-KR, ...) is refused,
// naming it, rather than read as the nearest one that is; GBK, which reads
// almost any bytes whole, is refused so only where the evidence is plain.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace pb
{

// Gb18030 is the Chinese national encoding as GBK files are written: GB18030,
// and the byte 0x80 that code page 936 (Windows' and iconv's GBK) writes for €.
enum class TextEncoding { Utf8, Gb18030, Utf16LE, Utf16BE, Utf32LE, Utf32BE };
inline constexpr TextEncoding kTextEncodings[] = {TextEncoding::Utf8,    TextEncoding::Gb18030,
                                                  TextEncoding::Utf16LE, TextEncoding::Utf16BE,
                                                  TextEncoding::Utf32LE, TextEncoding::Utf32BE};

struct FileText {
    QString text;                               // the whole text, when the file is valid text
    TextEncoding encoding = TextEncoding::Utf8; // the encoding the file was read in
    long invalidLine = 0;                       // the first line that is no valid text in it, else 0
    bool binary = false;                        // the bytes are no text at all (text is then empty)
    QString foreignEncoding; // ICU's name of the encoding, read here by none, that the file
                             // seems to be in (text is then empty), else ""
};

// How many of the titles of the header a file must begin with a first line
// holds, read in some encoding (its line break left out); 0 when none.
using HeaderScore = std::function<int(const QString &firstLine)>;

// Reads a file's bytes (not empty) as text. Without a byte-order mark, the
// encoding in which the first line holds the most titles by `headerScore`
// (when it is given, and one encoding alone does) is the file's: UTF-8,
// GB18030, or UTF-16 in either byte order. Where that does not decide, bytes
// that hold a NUL are UTF-16 or UTF-32 where the detector rates one byte
// order of them above the other, else no text; other bytes are UTF-8 or
// GB18030, as the detector rates them (UTF-8 when it favours neither). Bytes
// that the header tells are GB18030 and that read whole in it are never
// refused. Bytes that the detector finds GB18030 and that read whole in it
// are refused as in another encoding (foreignEncoding) only where they read
// whole in it too, hold none of `knownWords` in GB18030's bytes, and either
// their GB18030 reading is mostly out of GB2312's common range or, of enough
// different letters, the detector's rating of the other set shows it; other
// bytes, where the detector rates an encoding read here by none higher than
// the one chosen, reads them whole in it as another text and, when they read
// whole in the one chosen, is no single-byte set. Lines are counted as the
// import counts them: a line break is CR LF, CR or LF.
FileText readTextFile(const QByteArray &bytes, const HeaderScore &headerScore = {},
                      const QStringList &knownWords = {});

// Whether `text`, blanks and ASCII aside, is written in GB2312's common
// characters alone (its level-1 hanzi, Chinese punctuation and full-width
// forms), as the plain Chinese words of a report are. Such words of a text in
// another set read as GBK (Big5, Shift_JIS) seldom are: they read as kana,
// Greek, box drawing, rare or private-use characters.
bool isCommonChinese(QStringView text);

} // namespace pb
