#pragma once

// Texts as a reader sees them: a character is what shows as one, an extended
// grapheme cluster as Unicode's rules part a text (through ICU): a letter
// with its combining marks, a surrogate pair, an emoji sequence (joined by
// ZWJ, a flag, a skin tone, a keycap). A text is cut only between such
// characters, so no cut leaves half of one. Lengths still count UTF-16 units,
// as a box's limit and a column's width count them: a cut takes the longest
// run of whole characters that fits.
//
// A surrogate without its other half stands for no character at all: such a
// text is no Unicode text, and nothing may store it. Nor may anything store
// a NUL: every C text (the database driver's among them) ends at it, so the
// text would be cut there.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

class QLineEdit;

namespace pb
{

// The last place of `text` between two characters at or before `at` (0 and
// text.size() are such places).
qsizetype characterStartAtOrBefore(QStringView text, qsizetype at);
// The first place of `text` between two characters after `at`; text.size()
// past the last character.
qsizetype characterEndAfter(QStringView text, qsizetype at);

// The longest start of `text` made of whole characters that takes at most
// `units` UTF-16 units.
QString leftCharacters(const QString &text, qsizetype units);
// The longest end of `text` made of whole characters that takes at most
// `units` UTF-16 units.
QString rightCharacters(const QString &text, qsizetype units);

// The place of the first surrogate of `text` without its other half; -1 when
// every surrogate is paired.
qsizetype loneSurrogateAt(QStringView text);
inline bool hasLoneSurrogate(QStringView text)
{
    return loneSurrogateAt(text) >= 0;
}
// `text` with each surrogate without its other half written out as its code
// ("<U+D83D>"), so that a message shows what and where it is.
QString loneSurrogatesWritten(QStringView text);

// The place of the first character of `text` that no stored text may hold
// (a surrogate without its other half, or NUL); -1 when there is none.
qsizetype unstorableAt(QStringView text);
inline bool hasUnstorable(QStringView text)
{
    return unstorableAt(text) >= 0;
}
// `text` with each such character written out as its code ("<U+D83D>",
// "<U+0000>"), so that a message shows what and where it is.
QString unstorableWritten(QStringView text);
// How a refusal tells a text with such characters: the text around the
// first of them quoted, each written out, and which they are:
// "“…aaaa<U+D83D>”含有残缺的字符（引号中以 <U+D83D> 标出）",
// "“A<U+0000>B”含有空字符（引号中以 <U+0000> 标出）".
QString unstorableTold(const QString &text);

// `bytes` read as UTF-8 character for character, as they were stored: a
// U+FEFF at the start is kept (Qt's own reading takes it for a byte order
// mark and drops it), and each sequence of bytes that is no UTF-8 reads as
// U+FFFD.
QString fromUtf8AsIs(QByteArrayView bytes);

// Holds the text of `edit` to at most `units` UTF-16 units (0: no limit
// beyond the toolkit's own) by the rule above: what is typed, pasted,
// dropped or set by the program is cut to the whole characters that fit,
// the text around it kept. An edit that types through an input mask keeps
// the mask's own places instead.
void setCharacterLimit(QLineEdit *edit, int units);

} // namespace pb
