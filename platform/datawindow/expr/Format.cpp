/*
 * Turns a value into display text, and where a format asks for it a colour, by following a format
 * string of sections separated by semicolons. formatValue is the main path: it cuts the format
 * into sections, settles whether the value is treated as a number, a date or time, or text, and
 * hands it to formatNumber, formatDate or formatString. Each of those picks a section by sign or
 * null, has scanSection strip the colour and [general] out of it, and then fills the placeholders
 * of what remains. The display settings are shared state that supplies the [currency],
 * [shortdate], [longdate] and [time] patterns, so they must be changed through setDisplaySettings,
 * which also makes cached date patterns expire. Sections and date tokens are cached by their text
 * because the same few formats recur for row after row.
 */
#include "platform/datawindow/expr/Format.h"

#include <QHash>
#include <QStringList>

#include <cmath>

namespace pb
{

namespace
{

// Holds the one mutable copy of the settings. setDisplaySettings is the writer; other code reads
// through the const displaySettings, since a write made here directly would leave the cached date
// tokens built from the old patterns.
DisplaySettings &settingsStore()
{
    static DisplaySettings s;
    return s;
}

// Cuts a format at ";" outside quotes and brackets.
QStringList sectionsOf(const QString &format)
{
    // Quotes, backslashes and brackets are copied through unchanged, because readSection and the
    // tokenizers interpret them later. The result has at least one entry, even for an empty
    // format, which is why callers may use sections[0] without a check.
    QStringList out;
    QString cur;
    QChar quote;
    bool bracket = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        // An escaped character is copied together with its backslash before the tests below see
        // it, so "0\;0" stays a single section.
        if (c == u'\\' && i + 1 < format.size()) {
            cur += c;
            cur += format[++i];
            continue;
        }
        if (bracket) {
            cur += c;
            if (c == u']')
                bracket = false;
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'[')
            bracket = true;
        else if (c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last section has no semicolon after it, so it is added here. A trailing semicolon
    // therefore yields an empty final section: "0;" gives "0" and an empty one.
    out << cur;
    return out;
}

// Keys must be lower case because readSection lowers a word before looking it up. The values keep
// red in the lowest byte, then green, then blue: red is 255, green 65280 and blue 16711680.
const QHash<QString, qint32> &colourNames()
{
    static const QHash<QString, qint32> names = {
        {QStringLiteral("black"), 0},          {QStringLiteral("blue"), 16711680},
        {QStringLiteral("cyan"), 16776960},    {QStringLiteral("green"), 65280},
        {QStringLiteral("magenta"), 16711935}, {QStringLiteral("red"), 255},
        {QStringLiteral("white"), 16777215},   {QStringLiteral("yellow"), 65535},
    };
    return names;
}

// One section with its bracketed words taken out: the colour, and markers for
// [general] and [currency]. Other bracketed names stay in the text.
struct Section {
    // Still holds its quotes and backslashes; literalText, the tokenizers or formatString resolve
    // them, so a quoted placeholder character is not lost as a distinction here.
    QString body;
    bool hasColor = false;
    qint32 color = 0;
    // Set when [general] occurred anywhere outside quotes; the formatters then ignore the body and
    // show the value in its default form.
    bool general = false;
};

// Walks the section once, copying quoted and escaped text untouched so that a bracket inside
// quotes is not read as a colour. If several colours are given, the last one wins.
Section readSection(const QString &raw)
{
    Section s;
    QChar quote;
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (!quote.isNull()) {
            s.body += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            s.body += c;
            continue;
        }
        if (c == u'\\' && i + 1 < raw.size()) {
            s.body += c;
            s.body += raw[++i];
            continue;
        }
        if (c == u'[') {
            const int close = raw.indexOf(u']', i);
            // A bracket that is never closed is not a named word and falls through to be copied as
            // an ordinary character.
            if (close > i) {
                const QString word = raw.mid(i + 1, close - i - 1).trimmed().toLower();
                auto it = colourNames().find(word);
                if (it != colourNames().end()) {
                    s.hasColor = true;
                    s.color = it.value();
                    i = close;
                    continue;
                }
                // Accepts a colour by number: "[color 255]" leaves " 255" after the first five
                // letters, which trims and parses to 255. A word such as "[colorful]" fails to
                // parse and stays in the body.
                if (word.startsWith(u"color")) {
                    bool ok = false;
                    const qint32 n = word.mid(5).trimmed().toInt(&ok);
                    if (ok) {
                        s.hasColor = true;
                        s.color = n;
                        i = close;
                        continue;
                    }
                }
                if (word == u"general") {
                    s.general = true;
                    i = close;
                    continue;
                }
                // The word goes back trimmed and in lower case, so "[ Currency ]" becomes
                // "[currency]". formatNumber searches for exactly that spelling, so this
                // normalising has to stay.
                s.body += QLatin1Char('[') + word + QLatin1Char(']');
                i = close;
                continue;
            }
        }
        s.body += c;
    }
    return s;
}

// A section read once per text: formats repeat for every row of a list.
Section scanSection(const QString &raw)
{
    // Two levels of cache: the last section alone, which spares the hash lookup when one column is
    // formatted row by row, and a table of the others. Neither depends on the display settings,
    // since words like [currency] and [shortdate] are kept unexpanded in the body, so a settings
    // change need not clear them.
    static QHash<QString, Section> cache;
    static QString lastRaw;
    static Section last;
    // The null test matters before the first call: Qt treats a null string as equal to an empty
    // one, so an empty section would otherwise match the initial state.
    if (!lastRaw.isNull() && raw == lastRaw)
        return last;
    auto it = cache.constFind(raw);
    if (it == cache.cend()) {
        // Bounds the table by dropping everything once it has grown past 64 entries. Clearing
        // comes before the insert so that the iterator used below stays valid.
        if (cache.size() > 64)
            cache.clear();
        it = cache.insert(raw, readSection(raw));
    }
    lastRaw = raw;
    last = it.value();
    return last;
}

// Appends literal text of a format (quotes removed, backslash escapes resolved).
QString literalText(const QString &text)
{
    // An unclosed quote runs to the end of the text, and a backslash that is the very last
    // character is kept as itself because it has nothing to escape.
    QString out;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c == u'\\' && i + 1 < text.size()) {
            out += text[++i];
            continue;
        }
        out += c;
    }
    return out;
}

bool isDigitPlaceholder(QChar c)
{
    return c == u'#' || c == u'0' || c == u'?';
}

// ---- numbers ---------------------------------------------------------------

QString groupDigits(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // Counts from the right end: for "1234567" commas go in where 6 and 3 digits remain,
        // giving "1,234,567". The test on i keeps "123456" from starting with a comma. The input
        // must be bare digits without a sign.
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

// The text is filled for Literal tokens and for Exp, where it holds the two characters as written,
// such as "E+"; the other kinds leave it empty.
struct NumToken {
    enum class T { Literal, Zero, Hash, Blank, Point, Comma, Percent, Exp } t;
    QString text;
};

// Splits a number section into placeholders and literal text. "E+"/"E-" count as
// an exponent only when a digit placeholder follows.
QList<NumToken> tokenizeNumber(const QString &body)
{
    QList<NumToken> toks;
    // Joins neighbouring literal pieces into one token, so a run of plain characters does not
    // become a token per character.
    auto literal = [&](const QString &text) {
        if (!toks.isEmpty() && toks.last().t == NumToken::T::Literal)
            toks.last().text += text;
        else
            toks.append({NumToken::T::Literal, text});
    };
    bool seenPoint = false;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'\'' || c == u'"') {
            const int close = body.indexOf(c, i + 1);
            // Without a closing quote the literal takes the rest of the body, and setting i to the
            // end then stops the loop.
            const int end = close < 0 ? int(body.size()) : close;
            literal(body.mid(i + 1, end - i - 1));
            i = end;
            continue;
        }
        if (c == u'\\' && i + 1 < body.size()) {
            literal(QString(body[++i]));
            continue;
        }
        // Inside this switch, continue moves on to the next character of the body, while break
        // drops to the call below that stores the character as literal text. A second decimal
        // point and an "E" that starts no exponent take that second way.
        switch (c.unicode()) {
        case '0':
            toks.append({NumToken::T::Zero, {}});
            continue;
        case '#':
            toks.append({NumToken::T::Hash, {}});
            continue;
        case '?':
            toks.append({NumToken::T::Blank, {}});
            continue;
        case ',':
            toks.append({NumToken::T::Comma, {}});
            continue;
        case '%':
            toks.append({NumToken::T::Percent, {}});
            continue;
        case '.':
            if (!seenPoint) {
                seenPoint = true;
                toks.append({NumToken::T::Point, {}});
                continue;
            }
            break;
        case 'e':
        case 'E':
            if (i + 2 < body.size() && (body[i + 1] == u'+' || body[i + 1] == u'-') &&
                isDigitPlaceholder(body[i + 2])) {
                toks.append({NumToken::T::Exp, body.mid(i, 2)});
                ++i;
                continue;
            }
            break;
        default:
            break;
        }
        literal(QString(c));
    }
    return toks;
}

bool isDigitToken(const NumToken &t)
{
    return t.t == NumToken::T::Zero || t.t == NumToken::T::Hash || t.t == NumToken::T::Blank;
}

// Formats a magnitude (>= 0) through one section without its sign handling.
QString formatNumberSection(double x, const QString &body)
{
    // Works in two passes over the tokens: the first counts placeholders to learn how many digits
    // are wanted, the second writes digits into them. For 1234.5 and "#,##0.00" there are four
    // integer slots with one digit required and two fraction digits, which gives "1,234.50".
    const QList<NumToken> toks = tokenizeNumber(body);
    int expAt = -1, pointAt = -1, firstDigit = -1;
    int percents = 0;
    for (int i = 0; i < toks.size(); ++i) {
        if (toks[i].t == NumToken::T::Exp && expAt < 0)
            expAt = i;
        if (toks[i].t == NumToken::T::Percent)
            ++percents;
        // Only a point before the exponent separates integer from fraction, as the mantissa ends
        // at the exponent.
        if (toks[i].t == NumToken::T::Point && pointAt < 0 && expAt < 0)
            pointAt = i;
        if (isDigitToken(toks[i]) && firstDigit < 0)
            firstDigit = i;
    }
    // The value does not appear at all here, so a section such as 'none' prints just its words. An
    // Exp token cannot occur in this branch, because the tokenizer makes one only when a digit
    // placeholder follows it.
    if (firstDigit < 0) { // no digits wanted: the section is all literal text
        QString out;
        for (const NumToken &t : toks)
            out += t.t == NumToken::T::Literal   ? t.text
                   : t.t == NumToken::T::Percent ? QStringLiteral("%")
                   : t.t == NumToken::T::Comma   ? QStringLiteral(",")
                   : t.t == NumToken::T::Point   ? QStringLiteral(".")
                                                 : QString();
        return out;
    }
    // Scaling must come before rounding and before the exponent is worked out: 0.256 through "0%"
    // becomes 25.6 and then "26%". Each percent sign multiplies by 100 again.
    for (int p = 0; p < percents; ++p)
        x *= 100;
    const int mantissaEnd = expAt < 0 ? int(toks.size()) : expAt;
    const int intEnd = pointAt < 0 ? mantissaEnd : pointAt;
    int intSlots = 0, minInt = 0, minFrac = 0, maxFrac = 0, expDigits = 0;
    bool grouping = false;
    for (int i = 0; i < mantissaEnd; ++i) {
        if (!isDigitToken(toks[i])) {
            // A comma asks for grouping only between the first digit placeholder and the end of
            // the integer part. One elsewhere is plain text and is written out by the Comma case
            // further down.
            if (toks[i].t == NumToken::T::Comma && i < intEnd && i > firstDigit)
                grouping = true;
            continue;
        }
        if (i < intEnd) {
            ++intSlots;
            minInt += toks[i].t == NumToken::T::Zero ? 1 : 0;
        } else {
            ++maxFrac;
            minFrac += toks[i].t == NumToken::T::Zero ? 1 : 0;
        }
    }
    for (int i = mantissaEnd; i < toks.size(); ++i)
        expDigits += isDigitToken(toks[i]) ? 1 : 0;

    int exponent = 0;
    // Zero is left out because its logarithm is not finite; it is shown with exponent 0.
    if (expAt >= 0 && x != 0) {
        // Scientific: as many integer digits as the integer placeholders ask for.
        const int lead = std::max(1, minInt);
        // With one required integer digit, 12345 gives exponent 4 and a mantissa of 1.2345; with
        // two, as in "00.0E+0", it gives exponent 3 and 12.345.
        exponent = int(std::floor(std::log10(x))) - (lead - 1);
        double m = x / std::pow(10.0, exponent);
        // Rounding can push the mantissa to one digit too many. With "0.00E+00", 9.999 rounds to
        // 10.00, so the exponent goes up by one and the mantissa becomes 0.9999, which shows as
        // "1.00E+01".
        if (roundHalfAway(m, maxFrac) >= std::pow(10.0, lead)) {
            ++exponent;
            m = x / std::pow(10.0, exponent);
        }
        x = m;
    }
    const double rounded = roundHalfAway(x, maxFrac);
    const QString digits = QString::number(rounded, 'f', maxFrac);
    QString intDigits = digits, fracDigits;
    const int point = digits.indexOf(u'.');
    if (point >= 0) {
        intDigits = digits.left(point);
        fracDigits = digits.mid(point + 1);
    }
    // The text was made with the maximum number of decimals; zeros beyond the required ones are
    // removed again. With "0.0##", 1.5 starts as "1.500" and ends as "1.5".
    while (fracDigits.size() > minFrac && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    // Drops a lone zero when no "0" placeholder demands it, so 0.5 through "#.00" shows ".50".
    if (intDigits == u"0" && minInt == 0)
        intDigits.clear();
    // Pads on the left up to the required digits: 7 through "000" becomes "007".
    while (intDigits.size() < minInt)
        intDigits.prepend(u'0');

    // Integer digits fill their placeholders from the right; the first placeholder
    // takes whatever does not fit.
    QStringList intSlotText(intSlots);
    if (grouping) {
        // The grouped number goes whole into the first slot and the other slots stay empty, since
        // its separators come from groupDigits and not from where the commas stand in the format.
        if (intSlots > 0)
            intSlotText[0] = groupDigits(intDigits);
    } else {
        // One digit per slot lets literals sit between them: 5551234 through "000-0000" gives
        // "555-1234". With an eighth digit, 15551234, the first slot receives "15" and the result
        // is "1555-1234".
        int remaining = int(intDigits.size());
        for (int k = intSlots - 1; k >= 0; --k) {
            if (k == 0) {
                intSlotText[0] = intDigits.left(remaining);
            } else if (remaining > 0) {
                intSlotText[k] = intDigits.mid(remaining - 1, 1);
                --remaining;
            }
        }
    }
    QString out;
    int intIndex = 0, fracIndex = 0, expIndex = 0;
    // Padding never shortens, so an exponent with more digits than placeholders is shown in full.
    const QString expText = QString::number(std::abs(exponent)).rightJustified(expDigits, u'0');
    for (int i = 0; i < toks.size(); ++i) {
        const NumToken &t = toks[i];
        switch (t.t) {
        case NumToken::T::Literal:
            out += t.text;
            break;
        case NumToken::T::Percent:
            out += u'%';
            break;
        case NumToken::T::Comma:
            if (i >= intEnd || i < firstDigit)
                out += u','; // a comma outside the integer digits is plain text
            break;
        case NumToken::T::Point:
            // The point disappears together with the fraction: 3 through "0.##" shows "3" and not
            // "3.".
            if (!fracDigits.isEmpty())
                out += u'.';
            break;
        case NumToken::T::Exp:
            // "E+" shows a sign for either direction, while "E-" shows one only when the exponent
            // is negative.
            out += t.text[0];
            if (exponent < 0)
                out += u'-';
            else if (t.text[1] == u'+')
                out += u'+';
            break;
        case NumToken::T::Zero:
        case NumToken::T::Hash:
        case NumToken::T::Blank:
            if (i >= mantissaEnd) {
                // the exponent's digits, all at the first of its placeholders
                if (expIndex++ == 0)
                    out += expText;
            } else if (i < intEnd) {
                out += intSlotText[intIndex++];
            } else {
                if (fracIndex < fracDigits.size())
                    out += fracDigits[fracIndex];
                else if (t.t == NumToken::T::Blank)
                    out += u' ';
                ++fracIndex;
            }
            break;
        }
    }
    bool anyDigit = false;
    for (QChar c : out)
        anyDigit = anyDigit || c.isDigit();
    // Reached for example by 0 through "#.##", where both the integer zero and the trimmed
    // fraction have vanished.
    if (!anyDigit && intSlots > 0 && fracDigits.isEmpty())
        out.insert(0, u'0'); // "#" shows a zero rather than nothing at all
    return out;
}

// Accepts text with thousands separators, so "1,234.50" reads as 1234.5. On failure *out is left
// as it was, and callers must go by the return value.
bool parseNumberText(const QString &s, double *out)
{
    bool ok = false;
    QString t = s.trimmed();
    t.remove(u',');
    const double d = t.toDouble(&ok);
    if (ok)
        *out = d;
    return ok;
}

// The sections stand for positive, negative, zero and null in that order. An empty or absent
// negative or zero section falls back to the first, while a null value without a fourth section
// gives empty text.
FormattedText formatNumber(double v, bool isNull, const QStringList &sections)
{
    FormattedText out;
    QString raw;
    bool addMinus = false;
    if (isNull) {
        if (sections.size() < 4)
            return out;
        raw = sections[3];
    } else if (v < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        raw = sections[1];
    } else if (v == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        raw = sections[2];
    } else {
        raw = sections[0];
        // The minus sign is added only when a negative value uses the first section. A section of
        // its own writes its own mark: -5 through "0.00;(0.00)" is "(5.00)", and through "0.00"
        // alone it is "-5.00".
        addMinus = v < 0;
    }
    const Section s = scanSection(raw);
    out.hasColor = s.hasColor;
    out.color = s.color;
    if (isNull) {
        out.text = literalText(s.body);
        return out;
    }
    // A section with nothing left after its colour is removed, such as "[red]", counts as general.
    if (s.general || s.body.trimmed().isEmpty()) {
        // In a negative section the section itself carries the sign.
        out.text = numberToString(addMinus || v >= 0 ? v : std::fabs(v));
        return out;
    }
    QString body = s.body;
    // Handles [currency] mixed with other text; formatValue has already replaced a format that is
    // nothing but that word. Only the first section of the currency pattern is inserted, because
    // the choice by sign was made above.
    if (body.contains(QStringLiteral("[currency]"))) {
        const QStringList cur = sectionsOf(displaySettings().currency);
        body.replace(QStringLiteral("[currency]"), cur.value(0));
    }
    const QString text = formatNumberSection(std::fabs(v), body);
    // No minus before a figure that rounds to nothing.
    bool allZero = true;
    for (QChar c : text)
        if (c.isDigit() && c != u'0')
            allZero = false;
    // For example -0.001 through "0.00" shows "0.00" and not "-0.00".
    out.text = (addMinus && !allZero) ? u'-' + text : text;
    return out;
}

// ---- dates and times ---------------------------------------------------------

const QStringList &monthNames()
{
    static const QStringList names = {
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    return names;
}
// Must start with Monday: QDate::dayOfWeek gives 1 for Monday, and formatDateSection subtracts one
// to index this list.
const QStringList &weekdayNames()
{
    static const QStringList names = {QStringLiteral("Monday"),    QStringLiteral("Tuesday"),
                                      QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                      QStringLiteral("Friday"),    QStringLiteral("Saturday"),
                                      QStringLiteral("Sunday")};
    return names;
}

// The width is the number of letters in the run and selects the form, such as "mm" or "mmmm". For
// AmPm it is 5 or 3, which tells "am/pm" from "a/p"; for literals it is 0.
struct DateToken {
    enum class T { Literal, Year, Month, Day, Hour, Minute, Second, Fraction, AmPm } t;
    int width = 0;
    QString text; // literal text, or the am/pm pattern as written
};

QList<DateToken> tokenizeDate(const QString &body, int depth);

// Expands the named formats in a date section into their patterns.
QString expandDateNames(const QString &body, int depth)
{
    // Limits recursion, since a configured pattern may itself contain a named format. One that
    // named itself would otherwise never finish; past this depth the text is returned unexpanded.
    if (depth > 3)
        return body;
    QString out;
    QChar quote;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // Quoted text keeps its quotes here, because tokenizeDate still needs them to tell
        // literals from pattern letters.
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            continue;
        }
        if (c == u'[') {
            const int close = body.indexOf(u']', i);
            if (close > i) {
                const QString word = body.mid(i + 1, close - i - 1).trimmed().toLower();
                const DisplaySettings &ds = displaySettings();
                QString repl;
                if (word == u"shortdate" || word == u"date")
                    repl = ds.shortDate;
                else if (word == u"longdate")
                    repl = ds.longDate;
                else if (word == u"time")
                    repl = ds.time;
                // An unknown word, or a setting that is a null string, leaves the bracket and what
                // follows to be copied as ordinary characters.
                if (!repl.isNull()) {
                    out += expandDateNames(repl, depth + 1);
                    i = close;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

QList<DateToken> tokenizeDate(const QString &body, int)
{
    QList<DateToken> toks;
    auto literal = [&](const QString &s) {
        if (!toks.isEmpty() && toks.last().t == DateToken::T::Literal)
            toks.last().text += s;
        else
            toks.append({DateToken::T::Literal, 0, s});
    };
    for (int i = 0; i < body.size();) {
        const QChar c = body[i];
        if (c == u'\'' || c == u'"') {
            const int close = body.indexOf(c, i + 1);
            const int end = close < 0 ? int(body.size()) : close;
            literal(body.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < body.size()) {
            literal(QString(body[i + 1]));
            i += 2;
            continue;
        }
        const QString rest = body.mid(i, 5).toLower();
        // Tested before the single letters, as the "m" in "am/pm" would otherwise be taken for a
        // month.
        if (rest.startsWith(u"am/pm")) {
            toks.append({DateToken::T::AmPm, 5, body.mid(i, 5)});
            i += 5;
            continue;
        }
        if (rest.startsWith(u"a/p")) {
            toks.append({DateToken::T::AmPm, 3, body.mid(i, 3)});
            i += 3;
            continue;
        }
        const QChar lc = c.toLower();
        if (lc == u'y' || lc == u'm' || lc == u'd' || lc == u'h' || lc == u's' || lc == u'f') {
            // A run of the same letter in either case forms one token, so "yyyy" is a year of
            // width 4.
            int n = 1;
            while (i + n < body.size() && body[i + n].toLower() == lc)
                ++n;
            DateToken::T t = DateToken::T::Literal;
            switch (lc.unicode()) {
            case 'y':
                t = DateToken::T::Year;
                break;
            case 'm':
                t = DateToken::T::Month;
                break;
            case 'd':
                t = DateToken::T::Day;
                break;
            case 'h':
                t = DateToken::T::Hour;
                break;
            case 's':
                t = DateToken::T::Second;
                break;
            case 'f':
                t = DateToken::T::Fraction;
                break;
            }
            toks.append({t, n, QString()});
            i += n;
            continue;
        }
        literal(QString(c));
        ++i;
    }
    // "mm" is minutes right after an hour or right before seconds.
    for (int k = 0; k < toks.size(); ++k) {
        // Runs of three or more letters stay month names. For the rest, the nearest tokens that
        // are not literals decide: in "hh:mm" the hour before makes it minutes, in "mm:ss" the
        // seconds after do, and in "dd/mm/yyyy" it stays the month.
        if (toks[k].t != DateToken::T::Month || toks[k].width > 2)
            continue;
        int prev = k - 1;
        while (prev >= 0 && toks[prev].t == DateToken::T::Literal)
            --prev;
        int next = k + 1;
        while (next < toks.size() && toks[next].t == DateToken::T::Literal)
            ++next;
        if ((prev >= 0 && toks[prev].t == DateToken::T::Hour) ||
            (next < toks.size() && toks[next].t == DateToken::T::Second))
            toks[k].t = DateToken::T::Minute;
    }
    return toks;
}

QString pad(int v, int width)
{
    return QString::number(v).rightJustified(width, u'0');
}

// Bumped when the display settings change: the named date formats expand anew.
int &settingsGeneration()
{
    static int g = 0;
    return g;
}

// A date section's tokens, kept by its text: a filter formats every row with the same few.
const QList<DateToken> &dateTokens(const QString &body)
{
    static QHash<QString, QList<DateToken>> cache;
    static int generation = -1;
    static QString lastBody;
    static QList<DateToken> last;
    // The generation starts at -1, so the first call always enters here. After a settings change
    // lastBody must be reset along with the table, or the shortcut below would return tokens made
    // from the old [shortdate] or [time] pattern.
    if (generation != settingsGeneration() || cache.size() > 64) {
        cache.clear();
        lastBody = QString();
        generation = settingsGeneration();
    }
    if (!lastBody.isNull() && body == lastBody)
        return last;
    auto it = cache.constFind(body);
    if (it == cache.cend())
        it = cache.insert(body, tokenizeDate(expandDateNames(body, 0), 0));
    lastBody = body;
    // The caller gets a reference to this one list, and the next call with another body overwrites
    // it, so it must be used up before dateTokens is called again.
    last = it.value();
    return last;
}

// Writes small numbers straight into the output without a temporary string, as this runs for every
// date part of every row. The buffer of four suffices because both the digits and the width are at
// most four here; 7 at width 2 gives "07". A number wider than asked for keeps all its digits.
void appendPadded(QString &out, int v, int width)
{
    if (v >= 0 && v < 10000 && width <= 4) {
        char16_t buf[4];
        int n = 0;
        const int digits = v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1;
        for (int k = digits; k < width; ++k)
            buf[n++] = u'0';
        int p = v;
        for (int k = digits - 1; k >= 0; --k) {
            buf[n + k] = char16_t(u'0' + p % 10);
            p /= 10;
        }
        out.append(reinterpret_cast<const QChar *>(buf), n + digits);
        return;
    }
    out += pad(v, width);
}

QString formatDateSection(const QDate &date, const QTime &time, const QString &body)
{
    const QList<DateToken> &toks = dateTokens(body);
    // The am/pm mark may stand after the hour, so the whole list is searched before any hour is
    // written.
    bool twelve = false;
    for (const DateToken &t : toks)
        twelve = twelve || t.t == DateToken::T::AmPm;
    const QDate d = date.isValid() ? date : QDate(1900, 1, 1);
    const QTime tm = time.isValid() ? time : QTime(0, 0);
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    QString out;
    out.reserve(body.size() + 16);
    for (const DateToken &t : toks) {
        switch (t.t) {
        case DateToken::T::Literal:
            out += t.text;
            break;
        case DateToken::T::Year:
            // One or two letters give the last two digits, so 2005 becomes "05"; three or more
            // give the full year.
            appendPadded(out, t.width <= 2 ? year % 100 : year, t.width <= 2 ? 2 : 4);
            break;
        case DateToken::T::Month:
            if (t.width >= 4)
                out += monthNames().at(month - 1);
            else if (t.width == 3)
                out += monthNames().at(month - 1).left(3);
            else
                appendPadded(out, month, t.width);
            break;
        case DateToken::T::Day:
            if (t.width >= 4)
                out += weekdayNames().at(d.dayOfWeek() - 1);
            else if (t.width == 3)
                out += weekdayNames().at(d.dayOfWeek() - 1).left(3);
            else
                appendPadded(out, day, t.width);
            break;
        case DateToken::T::Hour: {
            int h = tm.hour();
            if (twelve) {
                // Maps 0 and 12 to 12, and 13 to 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            appendPadded(out, h, std::min(t.width, 2));
            break;
        }
        case DateToken::T::Minute:
            appendPadded(out, tm.minute(), t.width);
            break;
        case DateToken::T::Second:
            appendPadded(out, tm.second(), std::min(t.width, 2));
            break;
        case DateToken::T::Fraction: {
            // Milliseconds are widened to six digits and then cut, not rounded: 45 ms is "045000",
            // of which "ff" shows "04".
            const QString ms = pad(tm.msec(), 3) + QStringLiteral("000");
            out += ms.left(std::min(t.width, 6));
            break;
        }
        case DateToken::T::AmPm: {
            const bool pm = tm.hour() >= 12;
            // The case of the first letter in the pattern decides for the whole mark.
            const bool upper = t.text[0].isUpper();
            QString mark = t.width == 5 ? (pm ? QStringLiteral("pm") : QStringLiteral("am"))
                                        : (pm ? QStringLiteral("p") : QStringLiteral("a"));
            out += upper ? mark.toUpper() : mark;
            break;
        }
        }
    }
    return out;
}

// Uses the first section for a value and the second for null; null without a second section gives
// empty text. The type of the value decides which parts exist, and the column kind matters only
// for text values.
FormattedText formatDate(const Value &v, ColumnKind kind, const QStringList &sections)
{
    FormattedText out;
    if (v.isNull()) {
        if (sections.size() >= 2) {
            const Section s = scanSection(sections[1]);
            out.text = literalText(s.body);
            out.hasColor = s.hasColor;
            out.color = s.color;
        }
        return out;
    }
    const Section s = scanSection(sections[0]);
    out.hasColor = s.hasColor;
    out.color = s.color;
    QDate d;
    QTime t;
    switch (v.type()) {
    case Value::Type::Date:
        d = v.toDate();
        break;
    case Value::Type::Time:
        t = v.toTime();
        break;
    case Value::Type::DateTime:
        d = v.toDateTime().date();
        t = v.toDateTime().time();
        break;
    default:
        // formatValue sends only text this way. In a time column it must read as hours, minutes
        // and seconds; in the others it is converted as a date and time.
        if (kind == ColumnKind::Time) {
            t = QTime::fromString(v.toString().trimmed(), QStringLiteral("H:mm:ss"));
        } else {
            const QDateTime dt = v.toDateTime();
            d = dt.date();
            t = dt.time();
        }
        if (!d.isValid() && !t.isValid()) {
            out.text = v.toString(); // text that is no date shows as it is
            return out;
        }
    }
    QString body = s.body;
    if (s.general || body.trimmed().isEmpty()) {
        // With no pattern given, a default is chosen from the value's own type, or from the column
        // kind when the value is text. The bracketed names are expanded later by dateTokens from
        // the current settings.
        switch (v.type() == Value::Type::String ? kind : kindOf(v)) {
        case ColumnKind::Time:
            body = QStringLiteral("[time]");
            break;
        case ColumnKind::DateTime:
            body = QStringLiteral("[shortdate] [time]");
            break;
        default:
            body = QStringLiteral("[shortdate]");
        }
    }
    out.text = formatDateSection(d, t, body);
    return out;
}

// ---- text ----------------------------------------------------------------------

FormattedText formatString(const Value &v, const QStringList &sections)
{
    FormattedText out;
    // The first section is for a value and the second for null. A null without a second section
    // gives empty text.
    const int idx = v.isNull() ? 1 : 0;
    if (idx >= sections.size())
        return out;
    const Section s = scanSection(sections[idx]);
    out.hasColor = s.hasColor;
    out.color = s.color;
    if (v.isNull()) {
        out.text = literalText(s.body);
        return out;
    }
    const QString value = v.toString();
    const bool placeholders = s.body.contains(u'@') || s.body.contains(u'!') || s.body.contains(u'^');
    // Without a placeholder the section contributes only its colour, and the value is shown whole
    // in place of the section's text.
    if (s.general || !placeholders) {
        out.text = value;
        return out;
    }
    int next = 0;
    QChar quote;
    bool any = false;
    for (int i = 0; i < s.body.size(); ++i) {
        const QChar c = s.body[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out.text += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c == u'\\' && i + 1 < s.body.size()) {
            out.text += s.body[++i];
            continue;
        }
        if (c == u'@' || c == u'!' || c == u'^') {
            any = true;
            // Each placeholder consumes one character of the value, or writes a space when the
            // value is too short: "5551234" through "@@@-@@@@" gives "555-1234". "!" forces upper
            // case and "^" lower case.
            QChar ch = next < value.size() ? value[next] : QChar(u' ');
            ++next;
            if (c == u'!')
                ch = ch.toUpper();
            else if (c == u'^')
                ch = ch.toLower();
            out.text += ch;
            continue;
        }
        out.text += c;
    }
    // What the placeholders had no room for is still shown, not lost.
    if (any && next < value.size())
        out.text += value.mid(next);
    return out;
}

} // namespace

// Booleans are among the types that give Unknown here; formatValue treats them as numbers before
// it would ask.
ColumnKind kindOf(const Value &v)
{
    switch (v.type()) {
    case Value::Type::String:
        return ColumnKind::String;
    case Value::Type::Number:
        return ColumnKind::Number;
    case Value::Type::Date:
        return ColumnKind::Date;
    case Value::Type::Time:
        return ColumnKind::Time;
    case Value::Type::DateTime:
        return ColumnKind::DateTime;
    default:
        return ColumnKind::Unknown;
    }
}

// Refers to the live settings, so a reference that is kept sees later changes.
const DisplaySettings &displaySettings()
{
    return settingsStore();
}

// Raising the generation makes dateTokens drop its expanded patterns on its next call. The section
// caches are keyed by raw text and need nothing.
void setDisplaySettings(const DisplaySettings &settings)
{
    settingsStore() = settings;
    ++settingsGeneration();
}

// Rounds halves away from zero, for negative numbers too: 2.675 at two decimals gives 2.68 and
// -2.675 gives -2.68. Negative decimals round to the left of the point, so 1234.5 at -2 gives
// 1200. Infinities and NaN come back unchanged.
double roundHalfAway(double x, int decimals)
{
    if (!std::isfinite(x))
        return x;
    decimals = std::clamp(decimals, -15, 15);
    // Go through the shortest decimal text of x so 2.675 rounds as written.
    const QString exact = QString::number(x, 'g', 15);
    // The nearest double to 2.675 lies slightly below it, so the product is just under 267.5. The
    // nudge lifts it past the half, and the floor then yields 268.
    long double v = exact.toDouble();
    const long double p = std::pow(10.0L, decimals);
    long double scaled = v * p;
    // The product can land just under .5 in binary; nudge by a relative hair.
    scaled += (scaled >= 0 ? 1 : -1) * std::fabs(scaled) * 1e-15L;
    const long double r = scaled >= 0 ? std::floor(scaled + 0.5L) : std::ceil(scaled - 0.5L);
    return double(r / p);
}

namespace
{

// A format cut into sections, kept by its text: the same few formats come back for every row.
QStringList cachedSections(const QString &format)
{
    // Works like the cache in scanSection, including the null test for an empty format on the
    // first call. It holds the text of the sections only, so a settings change does not affect it.
    static QHash<QString, QStringList> cache;
    static QString lastFormat;
    static QStringList last;
    if (!lastFormat.isNull() && format == lastFormat)
        return last;
    auto it = cache.constFind(format);
    if (it == cache.cend()) {
        if (cache.size() > 64)
            cache.clear();
        it = cache.insert(format, sectionsOf(format));
    }
    lastFormat = format;
    last = it.value();
    return last;
}

} // namespace

FormattedText formatValue(const Value &v, const QString &format, ColumnKind kind)
{
    FormattedText out;
    QString fmt = format;
    // Replaced before the cut into sections, so the currency pattern brings its own negative, zero
    // and null sections with it, and the cache is keyed by the pattern and not by the word.
    if (fmt.trimmed().compare(QStringLiteral("[currency]"), Qt::CaseInsensitive) == 0)
        fmt = displaySettings().currency;
    const QStringList sections = cachedSections(fmt);

    ColumnKind k = kind;
    // The type of an actual value outranks the column kind; the kind decides only for null and for
    // text.
    if (!v.isNull() && v.type() != Value::Type::String)
        k = v.type() == Value::Type::Boolean ? ColumnKind::Number : kindOf(v);
    // With neither value nor kind to go by, the number of sections tells where the null text
    // stands: fourth in a number format, second in a text format.
    if (v.isNull() && k == ColumnKind::Unknown)
        k = sections.size() >= 4 ? ColumnKind::Number : ColumnKind::String;

    switch (k) {
    case ColumnKind::Number: {
        double d = 0;
        if (v.isNull())
            return formatNumber(0, true, sections);
        // Text in a number column is formatted if it reads as a number and is otherwise shown as
        // it is, without applying a section or colour.
        if (v.isString() && !parseNumberText(v.toString(), &d)) {
            out.text = v.toString();
            return out;
        }
        if (!v.isString())
            d = v.toDouble();
        return formatNumber(d, false, sections);
    }
    case ColumnKind::Date:
    case ColumnKind::DateTime:
    case ColumnKind::Time:
        return formatDate(v, k, sections);
    case ColumnKind::String:
    case ColumnKind::Unknown:
        break;
    }
    // A text value in a column of unknown kind: a number format shows a number.
    if (v.isString() && kind == ColumnKind::Unknown) {
        // The scanned body is examined and not the raw section, because the zeros of a colour like
        // "[color 100]" would pass for digit placeholders. An "@" marks the format as one for
        // text, and text that does not parse goes on to formatString.
        const Section s0 = scanSection(sections[0]);
        bool numeric = false;
        for (QChar c : s0.body)
            numeric = numeric || c == u'#' || c == u'0';
        double d;
        if (numeric && !s0.body.contains(u'@') && parseNumberText(v.toString(), &d))
            return formatNumber(d, false, sections);
    }
    return formatString(v, sections);
}

QString formatText(const Value &v, const QString &format, ColumnKind kind)
{
    return formatValue(v, format, kind).text;
}

} // namespace pb
