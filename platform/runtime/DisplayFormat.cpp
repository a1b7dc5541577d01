/*
 * Draws values as text through display formats such as "#,##0.00;[red](#,##0.00)". A format is cut
 * into sections, each section into pieces, and the same pieces are laid out as number, date and
 * text, because parsing does not know which kind of value will come. formatValue then chooses the
 * layout from the value's type and the column's kind, and the section from the value's sign or
 * nullness. Regional names are expanded while parsing, so parsed formats, cached per thread, are
 * thrown away when the regional formats change.
 */
#include "platform/runtime/DisplayFormat.h"

#include <QHash>
#include <QStringList>

#include <atomic>
#include <cmath>

namespace pb
{

namespace
{

// The single store of the regional formats, read while a format is parsed. Code that changes it
// must also bump generation(), as setRegionalFormats does, or cached formats keep the old
// expansion.
RegionalFormats &regionalSlot()
{
    static RegionalFormats r;
    return r;
}

// Bumped when the regional formats change: parsed formats that expanded a
// regional name are parsed anew.
std::atomic<int> &generation()
{
    static std::atomic<int> g{0};
    return g;
}

// ------------------------------------------------------------ sections

// Cuts a format at ";" outside quotes, brackets and escapes.
QStringList splitSections(const QString &format)
{
    QStringList out;
    QString cur;
    // The quote character that is open, or null outside quotes.
    QChar quote;
    bool bracket = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Tested before the backslash, so inside quotes a backslash is an ordinary character and
        // only the same quote mark ends the text.
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        // Both characters are copied, so an escaped ";" does not cut and piecesOf still sees the
        // escape: "0\;0;(0)" gives "0\;0" and "(0)".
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
    // The last section is added even when it is empty, so the list has at least one entry: ""
    // gives one section and "0;" gives two. Code that reads sections()[0] without a check relies
    // on this.
    out << cur;
    return out;
}

// Expects the word in lower case, as piecesOf delivers it. Red sits in the lowest byte of the
// number and blue in the third, so "red" is 255 and "blue" 16711680. On false `colour` is not
// written.
bool colourByName(const QString &word, qint32 *colour)
{
    static const QHash<QString, qint32> names = {
        {QStringLiteral("black"), 0},          {QStringLiteral("blue"), 16711680},
        {QStringLiteral("cyan"), 16776960},    {QStringLiteral("green"), 65280},
        {QStringLiteral("magenta"), 16711935}, {QStringLiteral("red"), 255},
        {QStringLiteral("white"), 16777215},   {QStringLiteral("yellow"), 65535},
    };
    auto it = names.constFind(word);
    if (it != names.cend()) {
        *colour = it.value();
        return true;
    }
    if (word.startsWith(u"color")) {
        bool ok = false;
        // Takes what follows the five letters of "color", so both "color255" and "color 255" give
        // 255; a word with no number there is no colour.
        const qint32 n = word.mid(5).trimmed().toInt(&ok);
        if (ok) {
            *colour = n;
            return true;
        }
    }
    return false;
}

// Walks a section: quoted text and escapes come as literal pieces, bracketed
// names as their lower-case word, every other character alone.
struct Piece {
    enum class Kind { Char, Literal, Name } kind;
    QString text;
};

QList<Piece> piecesOf(const QString &section)
{
    QList<Piece> out;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype close = section.indexOf(c, i + 1);
            // A quote that is never closed runs to the end of the section. Setting `i` to `end`
            // lets the loop's increment step over the closing mark.
            const qsizetype end = close < 0 ? section.size() : close;
            out.append({Piece::Kind::Literal, section.mid(i + 1, end - i - 1)});
            i = end;
            continue;
        }
        // A backslash in last place has nothing to escape and is kept as a character.
        if (c == u'\\' && i + 1 < section.size()) {
            out.append({Piece::Kind::Literal, QString(section[++i])});
            continue;
        }
        if (c == u'[') {
            // Without a closing "]" the bracket is drawn as a plain character.
            const qsizetype close = section.indexOf(u']', i + 1);
            if (close > i) {
                out.append({Piece::Kind::Name, section.mid(i + 1, close - i - 1).trimmed().toLower()});
                i = close;
                continue;
            }
        }
        out.append({Piece::Kind::Char, QString(c)});
    }
    return out;
}

// Joins neighbouring literals into one token, so plain text costs one token however many pieces it
// came from, and empty quotes leave none.
void addLiteral(QList<FormatToken> &t, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!t.isEmpty() && t.last().kind == FormatToken::Kind::Literal)
        t.last().text += text;
    else
        t.append({FormatToken::Kind::Literal, 1, text});
}

// ---------------------------------------------------------------- numbers

QList<FormatToken> numberTokens(const QList<Piece> &pieces, int sectionIndex, int depth);

// The regional money format's section for a section of a display format: the
// same place, or the positive one when the money format has fewer.
QList<FormatToken> currencyTokens(int sectionIndex, int depth)
{
    // Stops a money format that names [currency] itself from expanding for ever: depths 0, 1 and 2
    // are expanded, and at 3 the name yields nothing.
    if (depth > 2)
        return {};
    const QStringList parts = splitSections(regionalSlot().currency);
    const QString part = sectionIndex < parts.size() ? parts[sectionIndex] : parts.value(0);
    return numberTokens(piecesOf(part), 0, depth + 1);
}

// Turns pieces into number tokens. In the switch `continue` means a token was made, while `break`
// drops to the addLiteral at the end, so a second point, or a comma or point after the exponent,
// is drawn as text.
QList<FormatToken> numberTokens(const QList<Piece> &pieces, int sectionIndex, int depth)
{
    using K = FormatToken::Kind;
    QList<FormatToken> t;
    bool seenPoint = false, seenExp = false;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece &p = pieces[i];
        if (p.kind == Piece::Kind::Literal) {
            addLiteral(t, p.text);
            continue;
        }
        if (p.kind == Piece::Kind::Name) {
            if (p.text == u"currency")
                t += currencyTokens(sectionIndex, depth);
            continue; // colours and [general] were taken before; other names mean nothing here
        }
        const QChar c = p.text[0];
        // Gives a null character for quoted or escaped text and past the end, so a quoted "+"
        // after an E does not make an exponent.
        auto nextChar = [&](qsizetype k) {
            return k < pieces.size() && pieces[k].kind == Piece::Kind::Char ? pieces[k].text[0] : QChar();
        };
        switch (c.unicode()) {
        case '0':
            t.append({K::Zero, 1, {}});
            continue;
        case '#':
            t.append({K::Hash, 1, {}});
            continue;
        case '?':
            t.append({K::Blank, 1, {}});
            continue;
        case ',':
            // Recorded here without deciding its role; layoutOf and drawNumber tell a grouping
            // comma from a plain one by its place.
            if (!seenExp) {
                t.append({K::Comma, 1, {}});
                continue;
            }
            break;
        case '%':
            t.append({K::Percent, 1, {}});
            continue;
        case '.':
            if (!seenPoint && !seenExp) {
                seenPoint = true;
                t.append({K::Point, 1, {}});
                continue;
            }
            break;
        case 'e':
        case 'E': {
            // An E is an exponent only with a sign and a digit placeholder behind it, as in
            // "0.00E+00"; the E of an ordinary word stays text. The token keeps letter and sign,
            // and the increment skips the sign.
            const QChar sign = nextChar(i + 1), digit = nextChar(i + 2);
            if (!seenExp && (sign == u'+' || sign == u'-') &&
                (digit == u'0' || digit == u'#' || digit == u'?')) {
                seenExp = true;
                t.append({K::Exponent, 1, QString(c) + sign});
                ++i;
                continue;
            }
            break;
        }
        default:
            break;
        }
        addLiteral(t, p.text);
    }
    return t;
}

bool isDigitToken(const FormatToken &t)
{
    return t.kind == FormatToken::Kind::Zero || t.kind == FormatToken::Kind::Hash ||
           t.kind == FormatToken::Kind::Blank;
}

// Counts what drawNumber needs, once per parsed section. "#,##0.00" gives four integer slots, one
// required integer digit, two fraction digits both required, and grouping on, with the first digit
// at token 0 and the point at token 5.
NumberLayout layoutOf(const QList<FormatToken> &t)
{
    using K = FormatToken::Kind;
    NumberLayout l;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].kind == K::Exponent && l.expAt < 0)
            l.expAt = i;
        if (t[i].kind == K::Point && l.pointAt < 0)
            l.pointAt = i;
        if (t[i].kind == K::Percent)
            ++l.percents;
        if (isDigitToken(t[i]) && l.firstDigit < 0)
            l.firstDigit = i;
    }
    const int mantissaEnd = l.expAt < 0 ? int(t.size()) : l.expAt;
    const int intEnd = l.pointAt < 0 ? mantissaEnd : l.pointAt;
    for (int i = 0; i < mantissaEnd; ++i) {
        if (!isDigitToken(t[i])) {
            // Grouping needs a comma after the first digit placeholder and before the point or
            // exponent.
            if (t[i].kind == K::Comma && i < intEnd && l.firstDigit >= 0 && i > l.firstDigit)
                l.grouping = true;
            continue;
        }
        if (i < intEnd) {
            ++l.intSlots;
            // Only "0" demands a digit; "#" and "?" merely offer a place.
            l.minInt += t[i].kind == K::Zero ? 1 : 0;
        } else {
            ++l.maxFrac;
            // The required length reaches to the last "0" of the fraction, so "0.0#" requires one
            // digit and "0.0#0" three.
            if (t[i].kind == K::Zero)
                l.minFrac = l.maxFrac;
        }
    }
    for (int i = mantissaEnd; i < t.size(); ++i)
        l.expDigits += isDigitToken(t[i]) ? 1 : 0;
    return l;
}

// Splits a non-negative number into its integer digits and exactly `decimals`
// fraction digits, rounded half away from zero. The rounding works on the
// decimal text of the number at the precision a double holds (15 significant
// digits, more for numbers too large for 15 to reach the units), so 2.675
// (stored as 2.67499999...) rounds as the 2.675 it was meant to be.
void decimalDigits(double v, int decimals, QString &intPart, QString &fracPart)
{
    decimals = qBound(0, decimals, 30);
    // For 2.675 and two decimals this gives the digits 267500000000000 with one before the point.
    // The digit after the third is 5, so 267 goes up to 268 and the result is "2" and "68".
    QString s = QString::number(v, 'e', 14); // d.dddddddddddddde+XX
    int exp = s.mid(s.indexOf(u'e') + 1).toInt();
    // Fifteen digits no longer reach the units here, so as many are taken as the integer part has,
    // up to 17, the most that mean anything in a double.
    if (exp >= 15)
        s = QString::number(v, 'e', qMin(exp + 1, 17) - 1);
    const qsizetype ePos = s.indexOf(u'e');
    exp = s.mid(ePos + 1).toInt();
    QString digits = s.left(ePos);
    digits.remove(u'.');
    int point = exp + 1; // digits before the decimal point
    if (v == 0.0) {
        digits = QStringLiteral("0");
        point = 1;
    }
    // Puts the missing zeros in front of a number below 1: 0.05 has exponent -2, so `point` is -1,
    // two zeros are added and the digits read 005 with one before the point.
    if (point < 1) {
        digits = QString(1 - point, u'0') + digits;
        point = 1;
    }
    const int need = point + decimals;
    // Ensures that the digit which decides the rounding exists at index `need`.
    if (digits.size() < need + 1)
        digits += QString(need + 1 - digits.size(), u'0');
    const bool up = digits.at(need) >= u'5';
    digits.truncate(need);
    // Carries through nines. 9.995 with two decimals is cut to 999, turns to 000, and gets a 1 in
    // front while `point` moves to 2, which gives "10" and "00".
    if (up) {
        int i = need - 1;
        for (; i >= 0; --i) {
            if (digits[i] == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            digits.prepend(u'1');
            ++point;
        }
    }
    intPart = digits.left(point);
    // Leading zeros go, but one digit is left, so a number below 1 has the integer part "0".
    // drawNumber tests for exactly that text.
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    fracPart = digits.mid(point, decimals);
}

// Puts a comma wherever a multiple of three digits remains: in "1234567" before the digits at 1
// and 4, giving "1,234,567".
QString groupDigits(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

// Draws a magnitude (x >= 0) through one number section.
QString drawNumber(double x, const FormatSection &s)
{
    using K = FormatToken::Kind;
    const QList<FormatToken> &toks = s.number;
    const NumberLayout &l = s.layout;
    // The value does not appear at all in such a section; just its fixed characters are drawn.
    if (l.firstDigit < 0) { // no digits wanted: the section is all literal text
        QString out;
        for (const FormatToken &t : toks)
            out += t.kind == K::Literal   ? t.text
                   : t.kind == K::Percent ? QStringLiteral("%")
                   : t.kind == K::Comma   ? QStringLiteral(",")
                   : t.kind == K::Point   ? QStringLiteral(".")
                                          : QString();
        return out;
    }
    // A hundredfold for each percent sign, so 0.25 through "0%" shows "25%".
    for (int p = 0; p < l.percents; ++p)
        x *= 100;
    const int mantissaEnd = l.expAt < 0 ? int(toks.size()) : l.expAt;
    const int intEnd = l.pointAt < 0 ? mantissaEnd : l.pointAt;

    QString intDigits, fracDigits;
    int exponent = 0;
    // Zero takes the plain path with exponent 0, since its logarithm is not finite.
    if (l.expAt >= 0 && x != 0) {
        // As many integer digits as the required integer placeholders ask for.
        const int lead = std::max(1, l.minInt);
        // Chosen so that `lead` digits stand before the point. 12345 through "0.00E+00" gets
        // exponent 4 and shows "1.23E+04"; through "00.0E+0" it gets exponent 3 and shows
        // "12.3E+3".
        exponent = int(std::floor(std::log10(x))) - (lead - 1);
        decimalDigits(x / std::pow(10.0, exponent), l.maxFrac, intDigits, fracDigits);
        // 9.999 through "0.00E+00" rounds to 10.00; with the exponent raised to 1 it is worked out
        // again from 0.9999 and shows "1.00E+01".
        if (intDigits.size() > lead) { // rounding carried into another digit
            ++exponent;
            decimalDigits(x / std::pow(10.0, exponent), l.maxFrac, intDigits, fracDigits);
        }
    } else {
        decimalDigits(x, l.maxFrac, intDigits, fracDigits);
    }
    // Drops zeros the format does not insist on: 1.5 through "0.0##" shows "1.5", not "1.500".
    while (fracDigits.size() > l.minFrac && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    // With no "0" before the point, a zero integer part disappears: 0.5 through "#.00" shows
    // ".50".
    if (intDigits == u"0" && l.minInt == 0)
        intDigits.clear();
    while (intDigits.size() < l.minInt)
        intDigits.prepend(u'0');

    // Integer digits fill their placeholders from the right; the first
    // placeholder takes whatever does not fit.
    QStringList intSlotText(l.intSlots);
    // With grouping the whole integer part, commas included, goes to the first placeholder and the
    // others stay empty, since the digits no longer match the placeholders one to one.
    if (l.grouping) {
        if (l.intSlots > 0)
            intSlotText[0] = groupDigits(intDigits);
    } else {
        // One digit per placeholder lets fixed text stand between digits: 1234567 through
        // "000-0000" shows "123-4567", and 12345678 puts "12" in the first place and shows
        // "1234-5678".
        int remaining = int(intDigits.size());
        for (int k = l.intSlots - 1; k >= 0; --k) {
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
    // Padded to the number of exponent placeholders; a longer exponent is written in full.
    const QString expText = QString::number(std::abs(exponent)).rightJustified(l.expDigits, u'0');
    for (int i = 0; i < toks.size(); ++i) {
        const FormatToken &t = toks[i];
        switch (t.kind) {
        case K::Literal:
            out += t.text;
            break;
        case K::Percent:
            out += u'%';
            break;
        case K::Comma:
            // Commas among the integer digits draw nothing here, because groupDigits has already
            // placed the real ones.
            if (i >= intEnd || i < l.firstDigit)
                out += u','; // a comma outside the integer digits is plain text
            break;
        case K::Point:
            // The point goes away with an empty fraction, so 5 through "0.##" shows "5".
            if (!fracDigits.isEmpty())
                out += u'.';
            break;
        case K::Exponent:
            // A minus is written for a negative exponent in both forms; "E+" writes the plus as
            // well, "E-" leaves it out.
            out += t.text[0];
            if (exponent < 0)
                out += u'-';
            else if (t.text[1] == u'+')
                out += u'+';
            break;
        case K::Zero:
        case K::Hash:
        case K::Blank:
            if (i >= mantissaEnd) {
                if (expIndex++ == 0) // the exponent's digits, all at its first placeholder
                    out += expText;
            } else if (i < intEnd) {
                out += intSlotText[intIndex++];
            } else {
                // Past the trimmed fraction a "?" holds its place with a space, while "#" draws
                // nothing.
                if (fracIndex < fracDigits.size())
                    out += fracDigits[fracIndex];
                else if (t.kind == K::Blank)
                    out += u' ';
                ++fracIndex;
            }
            break;
        default:
            out += t.text;
            break;
        }
    }
    bool anyDigit = false;
    for (QChar c : out)
        anyDigit = anyDigit || c.isDigit();
    if (!anyDigit && l.intSlots > 0 && fracDigits.isEmpty())
        out.insert(0, u'0'); // "#" shows a zero rather than nothing at all
    return out;
}

// Lets drawNumberValue see whether anything but zeros is left after rounding.
bool hasNonZeroDigit(const QString &s)
{
    for (QChar c : s)
        if (c >= u'1' && c <= u'9')
            return true;
    return false;
}

// ------------------------------------------------------------ date, time

QList<FormatToken> dateTokens(const QList<Piece> &pieces, int depth);

// Expands the regional date and time names. An unknown name or a null regional format yields no
// tokens, and the depth limit ends formats that name themselves, as in currencyTokens.
QList<FormatToken> expandDateName(const QString &name, int depth)
{
    const RegionalFormats &r = regionalSlot();
    QString form;
    if (name == u"shortdate" || name == u"date")
        form = r.shortDate;
    else if (name == u"longdate")
        form = r.longDate;
    else if (name == u"time")
        form = r.time;
    if (form.isNull() || depth > 2)
        return {};
    return dateTokens(piecesOf(form), depth + 1);
}

QList<FormatToken> dateTokens(const QList<Piece> &pieces, int depth)
{
    using K = FormatToken::Kind;
    QList<FormatToken> t;
    // The pieces of single characters, as one text, to read runs of letters.
    for (qsizetype i = 0; i < pieces.size();) {
        const Piece &p = pieces[i];
        if (p.kind == Piece::Kind::Literal) {
            addLiteral(t, p.text);
            ++i;
            continue;
        }
        if (p.kind == Piece::Kind::Name) {
            t += expandDateName(p.text, depth);
            ++i;
            continue;
        }
        // Lower case makes the format letters work in either case. The null answer past the end or
        // at quoted text also ends a run and fails a match.
        auto charAt = [&](qsizetype k) {
            return k < pieces.size() && pieces[k].kind == Piece::Kind::Char ? pieces[k].text[0].toLower()
                                                                            : QChar();
        };
        auto matches = [&](const char *word) {
            for (qsizetype k = 0; word[k]; ++k)
                if (charAt(i + k) != QLatin1Char(word[k]))
                    return false;
            return true;
        };
        // Tested before single letters, as the "m" inside would otherwise be read as a month. The
        // token keeps the text as written, for its case, and a width of 5 or 3, by which
        // drawDateTo tells the long form from the short.
        if (matches("am/pm")) {
            QString as;
            for (int k = 0; k < 5; ++k)
                as += pieces[i + k].text;
            t.append({K::AmPm, 5, as});
            i += 5;
            continue;
        }
        if (matches("a/p")) {
            t.append({K::AmPm, 3, pieces[i].text + pieces[i + 1].text + pieces[i + 2].text});
            i += 3;
            continue;
        }
        const QChar lc = charAt(i);
        K kind = K::Literal;
        switch (lc.unicode()) {
        case 'y':
            kind = K::Year;
            break;
        case 'm':
            kind = K::Month;
            break;
        case 'd':
            kind = K::Day;
            break;
        case 'h':
            kind = K::Hour;
            break;
        case 's':
            kind = K::Second;
            break;
        case 'f':
            kind = K::Fraction;
            break;
        default:
            break;
        }
        if (kind == K::Literal) {
            addLiteral(t, p.text);
            ++i;
            continue;
        }
        // Counts the run of one letter, then limits the width to one that can be drawn: "yyy"
        // becomes 4, "ddddd" 4, "hhh" 2.
        int n = 1;
        while (charAt(i + n) == lc)
            ++n;
        int width = n;
        if (kind == K::Year)
            width = n <= 2 ? 2 : 4;
        else if (kind == K::Month || kind == K::Day)
            width = std::min(n, 4);
        else if (kind == K::Fraction)
            width = std::min(n, 6);
        else
            width = std::min(n, 2);
        t.append({kind, width, {}});
        i += n;
    }
    // "m"/"mm" is a minute right after an hour or right before seconds.
    for (int k = 0; k < t.size(); ++k) {
        if (t[k].kind != K::Month || t[k].width > 2)
            continue;
        int prev = k - 1;
        while (prev >= 0 && t[prev].kind == K::Literal)
            --prev;
        int next = k + 1;
        while (next < t.size() && t[next].kind == K::Literal)
            ++next;
        if ((prev >= 0 && t[prev].kind == K::Hour) || (next < t.size() && t[next].kind == K::Second))
            t[k].kind = K::Minute;
    }
    return t;
}

// English whatever the system's language; drawDateTo takes the first three letters as the short
// name.
const char16_t *const kMonthLong[] = {u"January",   u"February", u"March",    u"April",
                                      u"May",       u"June",     u"July",     u"August",
                                      u"September", u"October",  u"November", u"December"};
// Starts on Monday, because QDate::dayOfWeek() counts Monday as 1.
const char16_t *const kDayLong[] = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                    u"Friday", u"Saturday", u"Sunday"};

// The text of a date being drawn: characters gather in a buffer on the stack
// and become one string at the end, so a row costs one allocation.
class DateText
{
public:
    void add(QChar c)
    {
        // Once `rest_` has begun, everything must go there, or later characters would land in
        // front of earlier ones.
        if (rest_.isNull() && n_ < kSize)
            buf_[n_++] = c.unicode();
        else
            spill().append(c);
    }
    void add(QStringView s)
    {
        if (rest_.isNull() && n_ + s.size() <= kSize) {
            std::copy(s.utf16(), s.utf16() + s.size(), buf_ + n_);
            n_ += int(s.size());
        } else {
            spill().append(s);
        }
    }
    // v (0 or more) in decimal, at least `width` digits.
    void addNumber(int v, int width)
    {
        // The digits are produced last first and then copied out backwards. Twelve places are
        // enough for an int, and the padding loop is held to the same limit.
        char16_t digits[12];
        int k = 0;
        unsigned u = unsigned(std::max(v, 0));
        do {
            digits[k++] = char16_t(u'0' + u % 10);
            u /= 10;
        } while (u);
        while (k < width && k < 12)
            digits[k++] = u'0';
        if (!rest_.isNull() || n_ + k > kSize) {
            while (k > 0)
                spill().append(QChar(digits[--k]));
            return;
        }
        while (k > 0)
            buf_[n_++] = digits[--k];
    }
    QString take() { return rest_.isNull() ? QString(reinterpret_cast<const QChar *>(buf_), n_) : rest_; }
    // The text when it stayed in the buffer; null when it did not.
    QStringView held() const
    {
        return rest_.isNull() ? QStringView(buf_, n_) : QStringView();
    }

private:
    // Past the buffer's end everything goes on in one string.
    QString &spill()
    {
        // A null `rest_` means the text is still in the buffer. The first overflow copies the
        // buffer over, after which the buffer is no longer read.
        if (rest_.isNull())
            rest_ = QString(reinterpret_cast<const QChar *>(buf_), n_);
        return rest_;
    }
    static constexpr int kSize = 64;
    char16_t buf_[kSize];
    int n_ = 0;
    QString rest_;
};

// Writes one token after another into `out`. The hour depends on `s.twelveHour`, so `s` must be
// the section that `toks` came from.
void drawDateTo(DateText &out, const QDate &date, const QTime &time, const FormatSection &s,
                const QList<FormatToken> &toks)
{
    using K = FormatToken::Kind;
    // A missing date or time is replaced by the start of 1900 or midnight, so a format that asks
    // for the missing half still draws something definite.
    const QDate d = date.isValid() ? date : QDate(1900, 1, 1);
    const QTime tm = time.isValid() ? time : QTime(0, 0);
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    for (const FormatToken &t : toks) {
        switch (t.kind) {
        case K::Year:
            // 2005 with width 2 is 5, padded to "05".
            out.addNumber(t.width == 2 ? year % 100 : year, t.width);
            break;
        case K::Month:
            if (t.width >= 3)
                out.add(QStringView(kMonthLong[month - 1]).left(t.width == 3 ? 3 : -1));
            else
                out.addNumber(month, t.width);
            break;
        case K::Day:
            if (t.width >= 3)
                out.add(QStringView(kDayLong[d.dayOfWeek() - 1]).left(t.width == 3 ? 3 : -1));
            else
                out.addNumber(day, t.width);
            break;
        case K::Hour: {
            int h = tm.hour();
            // Hours 0 and 12 both show as 12, and 13 as 1.
            if (s.twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out.addNumber(h, t.width);
            break;
        }
        case K::Minute:
            out.addNumber(tm.minute(), t.width);
            break;
        case K::Second:
            out.addNumber(tm.second(), t.width);
            break;
        case K::Fraction: {
            // Microseconds, cut to the width written.
            int micro = tm.msec() * 1000;
            // 123 milliseconds are 123000 here; width 3 divides three times and gives 123, width 2
            // gives 12. The digits are cut, not rounded.
            for (int k = 6; k > t.width; --k)
                micro /= 10;
            out.addNumber(micro, t.width);
            break;
        }
        case K::AmPm: {
            const bool pm = tm.hour() >= 12;
            // The case of the first letter decides for the whole mark: "AM/PM" draws "PM", "am/pm"
            // draws "pm".
            const bool upper = t.text[0].isUpper();
            if (t.width == 5)
                out.add(pm ? (upper ? u"PM" : u"pm") : (upper ? u"AM" : u"am"));
            else
                out.add(QChar(pm ? (upper ? u'P' : u'p') : (upper ? u'A' : u'a')));
            break;
        }
        default:
            out.add(t.text);
            break;
        }
    }
}

QString drawDate(const QDate &date, const QTime &time, const FormatSection &s, const QList<FormatToken> &toks)
{
    DateText out;
    drawDateTo(out, date, time, s, toks);
    return out.take();
}

// ------------------------------------------------------------------ text

QList<FormatToken> textTokens(const QList<Piece> &pieces, bool *hasCharacter)
{
    QList<FormatToken> t;
    for (const Piece &p : pieces) {
        if (p.kind == Piece::Kind::Name)
            continue;
        // Only a bare "@" takes a character of the value; a quoted or escaped one arrives as a
        // literal piece and is drawn as itself.
        if (p.kind == Piece::Kind::Char && p.text == u"@") {
            t.append({FormatToken::Kind::Character, 1, {}});
            *hasCharacter = true;
            continue;
        }
        addLiteral(t, p.text);
    }
    return t;
}

// What a null section shows: its fixed text alone, since there is no value to fill the
// placeholders.
QString literalsOf(const QList<FormatToken> &toks)
{
    QString out;
    for (const FormatToken &t : toks)
        if (t.kind == FormatToken::Kind::Literal)
            out += t.text;
    return out;
}

// Takes colours and [general] out of the pieces first, then lays out the rest in each of the three
// ways. Other names stay in, because numberTokens and dateTokens expand the ones they know. When
// several colours are given the last one holds.
FormatSection readSection(const QString &raw, int index)
{
    FormatSection s;
    s.source = raw;
    s.blank = raw.trimmed().isEmpty();
    QList<Piece> pieces = piecesOf(raw);
    for (qsizetype i = 0; i < pieces.size();) {
        if (pieces[i].kind != Piece::Kind::Name) {
            ++i;
            continue;
        }
        qint32 colour = 0;
        if (colourByName(pieces[i].text, &colour)) {
            s.hasColor = true;
            s.color = colour;
            // The index stays where it is, as the next piece has just moved into this place.
            pieces.removeAt(i);
            continue;
        }
        if (pieces[i].text == u"general") {
            s.general = true;
            pieces.removeAt(i);
            continue;
        }
        ++i;
    }
    s.number = numberTokens(pieces, index, 0);
    s.layout = layoutOf(s.number);
    s.date = dateTokens(pieces, 0);
    // Settled before drawing, because the AM/PM mark usually comes after the hour it changes.
    for (const FormatToken &t : s.date)
        s.twelveHour = s.twelveHour || t.kind == FormatToken::Kind::AmPm;
    s.text = textTokens(pieces, &s.hasCharacter);
    return s;
}

// Depends on the order of FormatToken::Kind: the date kinds must stay together, from Year to AmPm.
bool isDateToken(const FormatToken &t)
{
    return t.kind >= FormatToken::Kind::Year && t.kind <= FormatToken::Kind::AmPm;
}

// ------------------------------------------------------------------ cache

struct FormatCache {
    // Differs from the counter's starting value of 0, so the first lookup sets the cache up.
    int generation = -1;
    // The format asked for last, kept apart so that drawing many values with one format needs a
    // string comparison instead of a hash lookup.
    QString lastText;
    std::shared_ptr<const ParsedFormat> last;
    QHash<QString, std::shared_ptr<const ParsedFormat>> byText;
};

FormatCache &cache()
{
    // One cache per thread, so lookups need no lock.
    thread_local FormatCache c;
    return c;
}

// ---------------------------------------------------------- value kinds

FormattedText withColour(const FormatSection &s, QString text)
{
    FormattedText out;
    out.text = std::move(text);
    out.hasColor = s.hasColor;
    out.color = s.color;
    return out;
}

FormattedText drawNumberValue(double v, const ParsedFormat &f)
{
    const QList<FormatSection> &sections = f.sections();
    const FormatSection *s = &sections[0];
    bool addMinus = false;
    // Neither has digits to draw; the result is empty text without colour.
    if (std::isnan(v) || std::isinf(v))
        return {};
    // A missing or empty negative section falls back to the first one with a minus added: -5 shows
    // "(5)" through "0;(0)" but "-5" through "0". An empty zero section likewise leaves zero to
    // the first.
    if (v < 0 && sections.size() >= 2 && !sections[1].source.isEmpty())
        s = &sections[1];
    else if (v == 0 && sections.size() >= 3 && !sections[2].source.isEmpty())
        s = &sections[2];
    else
        addMinus = v < 0;
    if (s->general || f.isEmpty() || s->blank) {
        // In a negative section the section itself carries the sign.
        return withColour(*s, numberToString(addMinus || v >= 0 ? v : std::fabs(v)));
    }
    // The sign is removed before drawing and put back below only if a digit other than 0 remains,
    // so -0.4 through "0" shows "0".
    const QString text = drawNumber(std::fabs(v), *s);
    // No minus before a figure that rounds to nothing.
    return withColour(*s, addMinus && hasNonZeroDigit(text) ? u'-' + text : text);
}

// Whether the first section draws a date itself, or the plain regional form stands in.
bool drawsOwnDate(const ParsedFormat &f)
{
    const FormatSection &s = f.sections()[0];
    return !s.general && !f.isEmpty() && !s.blank;
}

FormattedText drawDateValue(const QDate &d, const QTime &t, ColumnKind kind, const ParsedFormat &f)
{
    const FormatSection &s = f.sections()[0];
    if (drawsOwnDate(f))
        return withColour(s, drawDate(d, t, s, s.date));
    // The plain form: the regional short date, its time, or both.
    const QString general = kind == ColumnKind::Time       ? QStringLiteral("[time]")
                            : kind == ColumnKind::DateTime ? QStringLiteral("[shortdate] [time]")
                                                           : QStringLiteral("[shortdate]");
    // Goes through the cache, so the plain form is parsed once and follows later regional changes.
    // The colour still comes from the caller's own section.
    const std::shared_ptr<const ParsedFormat> g = ParsedFormat::of(general);
    const FormatSection &gs = g->sections()[0];
    return withColour(s, drawDate(d, t, gs, gs.date));
}

FormattedText drawText(const QString &value, const ParsedFormat &f)
{
    const FormatSection &s = f.sections()[0];
    // Without an "@" the format places no characters and the text is shown as it is.
    if (s.general || !s.hasCharacter)
        return withColour(s, value);
    QString out;
    qsizetype next = 0;
    for (const FormatToken &t : s.text) {
        // Each "@" takes the next character: "5551234" through "@@@-@@@@" shows "555-1234". A
        // value that is too short is filled up with spaces.
        if (t.kind == FormatToken::Kind::Character)
            out += next < value.size() ? value[next++] : QChar(u' ');
        else
            out += t.text;
    }
    return withColour(s, out);
}

// What a null shows: the null section of the value's kind, when the format has one.
FormattedText drawNull(ColumnKind kind, const ParsedFormat &f)
{
    const QList<FormatSection> &sections = f.sections();
    // Without a kind the shape of the format decides: four sections mean a number, two with an "@"
    // in the first a text, and two with date parts but no digit placeholders a date. Anything else
    // shows nothing.
    if (kind == ColumnKind::Unknown) {
        // The format tells what it was written for.
        if (sections.size() >= 4)
            kind = ColumnKind::Number;
        else if (sections.size() == 2 && sections[0].hasCharacter)
            kind = ColumnKind::String;
        else if (sections.size() == 2 && sections[0].layout.firstDigit < 0 &&
                 std::any_of(sections[0].date.cbegin(), sections[0].date.cend(), isDateToken))
            kind = ColumnKind::Date;
        else
            return {};
    }
    if (kind == ColumnKind::Number) {
        // For numbers the null section is the fourth, after positive, negative and zero; for the
        // other kinds it is the second.
        if (sections.size() < 4)
            return {};
        return withColour(sections[3], literalsOf(sections[3].number));
    }
    if (sections.size() < 2)
        return {};
    const FormatSection &s = sections[1];
    return withColour(s, kind == ColumnKind::String ? literalsOf(s.text) : literalsOf(s.date));
}

// Whether the commas of `t` group the digits before its point (or exponent)
// in threes, as "1,234,567.50" does; "99,50" (a decimal comma), "1.234,50",
// "12,34" and "1,,234" do not.
bool groupsThousands(QStringView t)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    bool grouped = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u',') {
            // The first group may have one to three digits, each later one exactly three.
            // "1234,567" fails at its comma with four digits.
            if (digits == 0 || digits > 3 || (grouped && digits != 3))
                return false;
            grouped = true;
            digits = 0;
        } else {
            break;
        }
    }
    // The last group has no comma after it and is checked here; "99,50" fails with two digits.
    if (grouped && digits != 3)
        return false;
    // Past the grouped digits no further comma is allowed, which refuses "1.234,50".
    return !t.sliced(i).contains(u',');
}

} // namespace

// ------------------------------------------------------------ public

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
        // Null and Boolean carry no column kind; for a null, drawNull then goes by the format.
        return ColumnKind::Unknown;
    }
}

const RegionalFormats &regionalFormats()
{
    return regionalSlot();
}

void setRegionalFormats(const RegionalFormats &f)
{
    // Stored before the counter goes up, so a format parsed because of the new count finds the new
    // texts. A ParsedFormat that a caller still holds keeps its old expansion.
    regionalSlot() = f;
    ++generation();
}

ParsedFormat::ParsedFormat(const QString &format) : source_(format)
{
    empty_ = format.trimmed().isEmpty();
    // "[currency]" alone stands for the whole regional money format, negative section included.
    const QString text =
        format.trimmed().compare(u"[currency]", Qt::CaseInsensitive) == 0 ? regionalSlot().currency : format;
    const QStringList raw = splitSections(text);
    // The section's number is passed on so that [currency] inside a longer format picks the
    // matching section of the money format.
    for (int i = 0; i < raw.size(); ++i)
        sections_.append(readSection(raw[i], i));
}

// Gives the parsed format for a text, parsing at most once per thread while it stays cached. The
// shared pointer keeps the result alive for its holder even after the cache is emptied.
std::shared_ptr<const ParsedFormat> ParsedFormat::of(const QString &format)
{
    FormatCache &c = cache();
    const int g = generation().load(std::memory_order_relaxed);
    if (c.generation != g) {
        c.byText.clear();
        c.last.reset();
        c.generation = g;
    }
    if (c.last && format == c.lastText)
        return c.last;
    auto it = c.byText.constFind(format);
    if (it == c.byText.cend()) {
        // Bounds the memory when formats are built on the fly: at 256 entries the whole table is
        // emptied, and formats still in use are simply parsed again.
        if (c.byText.size() >= 256)
            c.byText.clear();
        it = c.byText.insert(format, std::make_shared<const ParsedFormat>(format));
    }
    c.lastText = format;
    c.last = it.value();
    return c.last;
}

// A typed value is drawn by its own type; `kind` matters only for nulls and texts. A Boolean is
// drawn as the number 1 or 0.
FormattedText formatValue(const Value &v, const ParsedFormat &f, ColumnKind kind)
{
    switch (v.type()) {
    case Value::Type::Null:
        return drawNull(kind, f);
    case Value::Type::Number:
        return drawNumberValue(v.toDouble(), f);
    case Value::Type::Boolean:
        return drawNumberValue(v.toBool() ? 1 : 0, f);
    case Value::Type::Date:
        return drawDateValue(v.toDate(), QTime(), ColumnKind::Date, f);
    case Value::Type::Time:
        return drawDateValue(QDate(), v.toTime(), ColumnKind::Time, f);
    case Value::Type::DateTime: {
        const QDateTime dt = v.toDateTime();
        return formatDateTimeParts(dt.date(), dt.time(), f);
    }
    case Value::Type::String:
        break;
    }
    // A text: the column's type decides how it is read.
    const QString text = v.toString();
    switch (kind) {
    case ColumnKind::Number: {
        double d = 0;
        // Text that is no number is shown unchanged, in the first section's colour.
        if (parseNumberText(text, &d))
            return drawNumberValue(d, f);
        return withColour(f.sections()[0], text);
    }
    case ColumnKind::Date:
    case ColumnKind::DateTime:
    case ColumnKind::Time: {
        QDate d;
        QTime t;
        if (kind == ColumnKind::Time) {
            // Needs hours, minutes and seconds: "9:05:00" is read as a time, while "9:05" is not
            // and is shown as it stands.
            t = QTime::fromString(text.trimmed(), QStringLiteral("H:mm:ss"));
        } else {
            const QDateTime dt = v.toDateTime();
            d = dt.date();
            t = dt.time();
        }
        if (!d.isValid() && !t.isValid())
            return withColour(f.sections()[0], text); // text that is no date shows as it is
        return drawDateValue(d, t, kind, f);
    }
    default:
        return drawText(text, f);
    }
}

// Draws without building a string, for callers that have their own buffer. Answers the number of
// characters written, with no terminator added, or -1 when the format has no date form of its own
// or the text exceeds DateText's buffer or `capacity`. On -1 `buf` is untouched and
// formatDateTimeParts can draw the value instead.
qsizetype drawDateTimeInto(const QDate &date, const QTime &time, const ParsedFormat &f, char16_t *buf,
                           qsizetype capacity)
{
    if (!drawsOwnDate(f))
        return -1;
    const FormatSection &s = f.sections()[0];
    DateText out;
    drawDateTo(out, date, time, s, s.date);
    const QStringView text = out.held();
    if (text.isNull() || text.size() > capacity)
        return -1;
    std::copy(text.utf16(), text.utf16() + text.size(), buf);
    return text.size();
}

FormattedText formatDateTimeParts(const QDate &date, const QTime &time, const ParsedFormat &f)
{
    return drawDateValue(date, time, ColumnKind::DateTime, f);
}

FormattedText formatValue(const Value &v, const QString &format, ColumnKind kind)
{
    // The temporary shared pointer lives until the call returns, so the format stays valid even if
    // drawing a plain date empties the cache meanwhile.
    return formatValue(v, *ParsedFormat::of(format), kind);
}

QString formatText(const Value &v, const QString &format, ColumnKind kind)
{
    return formatValue(v, format, kind).text;
}

QString formatNumber(double value, const QString &format)
{
    return formatValue(Value(value), format, ColumnKind::Number).text;
}

// Reads a number with or without grouping commas: "1,234.5" gives 1234.5, while "99,50" is refused
// rather than read as 9950. On false `out` is not written.
bool parseNumberText(const QString &s, double *out)
{
    const QString t = s.trimmed();
    bool ok = false;
    double d = t.toDouble(&ok);
    if (!ok && t.contains(u',') && groupsThousands(t))
        d = QString(t).remove(u',').toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

// Uses the same decimalDigits as drawing does, so a rounded value agrees with the figure shown for
// it: 2.675 to two decimals is 2.68, and -2.5 to none is -3.
double roundHalfAwayFromZero(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // Negative decimals round before the point: 1250 with -2 is scaled to 12.5, rounds to 13 and
    // comes back as 1300. The limit of 300 keeps the power of ten within a double's range.
    if (decimals < 0) {
        const double scale = std::pow(10.0, std::min(-decimals, 300));
        return roundHalfAwayFromZero(value / scale, 0) * scale;
    }
    decimals = std::min(decimals, 30);
    QString ip, fp;
    decimalDigits(std::fabs(value), decimals, ip, fp);
    // The added zero gives the text a digit after the point when no decimals were asked for: "13"
    // becomes "13.0".
    const double r = (ip + u'.' + fp + u'0').toDouble();
    return value < 0 ? -r : r;
}

} // namespace pb
