#include "platform/runtime/DisplayFormat.h"

#include <QList>
#include <QStringList>

#include <cmath>

namespace pb
{

namespace
{

RegionalFormats &regionalSlot()
{
    static RegionalFormats r;
    return r;
}

// ------------------------------------------------------------ decimals

// Splits a non-negative number into its integer digits and exactly
// `decimals` fraction digits, rounded half away from zero. The rounding
// works on the 15-digit decimal text of the number, the precision a double
// holds, so 2.675 (stored as 2.67499999...) rounds as the 2.675 it was
// meant to be.
void decimalDigits(double v, int decimals, QString &intPart, QString &fracPart)
{
    decimals = qBound(0, decimals, 30);
    QString s = QString::number(v, 'e', 14); // d.dddddddddddddde+XX
    const qsizetype ePos = s.indexOf(QLatin1Char('e'));
    const int exp = s.mid(ePos + 1).toInt();
    QString digits = s.left(ePos);
    digits.remove(QLatin1Char('.'));
    int point = exp + 1; // digits before the decimal point
    if (v == 0.0) {
        digits = QStringLiteral("0");
        point = 1;
    }
    // Make the digit string cover [0, point + decimals + 1).
    if (point < 1) {
        digits = QString(1 - point, QLatin1Char('0')) + digits;
        point = 1;
    }
    const int need = point + decimals;
    if (digits.size() < need + 1)
        digits += QString(need + 1 - digits.size(), QLatin1Char('0'));
    const bool up = digits.at(need) >= QLatin1Char('5');
    digits.truncate(need);
    if (up) {
        int i = need - 1;
        for (; i >= 0; --i) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
            ++point;
        }
    }
    intPart = digits.left(point);
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    fracPart = digits.mid(point, decimals);
}

// ------------------------------------------------------------- sections

// Splits at ";" outside quotes and escapes.
QStringList splitSections(const QString &format)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\\') && i + 1 < format.size()) {
            cur += c;
            cur += format[++i];
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// Drops bracketed colour names ("[RED]") and expands the keywords.
QString expandKeywords(const QString &section, bool forDates)
{
    QString out;
    qsizetype i = 0;
    while (i < section.size()) {
        const QChar c = section[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? section.size() : end + 1;
            out += section.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < section.size()) {
            out += section.mid(i, 2);
            i += 2;
            continue;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype end = section.indexOf(QLatin1Char(']'), i + 1);
            if (end > i) {
                const QString key = section.mid(i + 1, end - i - 1).trimmed().toLower();
                const RegionalFormats &r = regionalSlot();
                if (forDates) {
                    if (key == QLatin1String("shortdate") || key == QLatin1String("date"))
                        out += r.shortDate;
                    else if (key == QLatin1String("longdate"))
                        out += r.longDate;
                    else if (key == QLatin1String("time"))
                        out += r.time;
                } else if (key == QLatin1String("currency")) {
                    out += QStringLiteral("#,##0.00");
                }
                i = end + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

bool isGeneral(const QString &section)
{
    return section.trimmed().compare(QLatin1String("[general]"), Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------- numbers

struct NumToken {
    enum Kind { Literal, Zero, Hash, Point, Comma, Percent, Exp };
    Kind kind;
    QString text;
};

QList<NumToken> tokenizeNumber(const QString &section)
{
    QList<NumToken> t;
    bool seenPoint = false;
    bool seenExp = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            t.append({NumToken::Literal, section.mid(i + 1, stop - i - 1)});
            i = stop;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < section.size()) {
            t.append({NumToken::Literal, QString(section[++i])});
            continue;
        }
        if (c == QLatin1Char('0'))
            t.append({NumToken::Zero, QString()});
        else if (c == QLatin1Char('#'))
            t.append({NumToken::Hash, QString()});
        else if (c == QLatin1Char('.') && !seenPoint && !seenExp) {
            seenPoint = true;
            t.append({NumToken::Point, QString()});
        } else if (c == QLatin1Char(',') && !seenExp)
            t.append({NumToken::Comma, QString()});
        else if (c == QLatin1Char('%'))
            t.append({NumToken::Percent, QString()});
        else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !seenExp && i + 2 < section.size() &&
                 (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-')) &&
                 (section[i + 2] == QLatin1Char('0') || section[i + 2] == QLatin1Char('#'))) {
            seenExp = true;
            t.append({NumToken::Exp, QString(c) + section[i + 1]});
            ++i;
        } else
            t.append({NumToken::Literal, QString(c)});
    }
    return t;
}

bool isDigitToken(const NumToken &t)
{
    return t.kind == NumToken::Zero || t.kind == NumToken::Hash;
}

QString groupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        out += digits[i];
        const qsizetype left = n - 1 - i;
        if (left > 0 && left % 3 == 0)
            out += QLatin1Char(',');
    }
    return out;
}

// Formats |v| (v >= 0) with one section.
QString formatSection(double v, const QString &section)
{
    const QList<NumToken> tokens = tokenizeNumber(section);
    qsizetype pointAt = -1, expAt = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == NumToken::Point && pointAt < 0)
            pointAt = i;
        if (tokens[i].kind == NumToken::Exp && expAt < 0)
            expAt = i;
    }
    const qsizetype mantEnd = expAt < 0 ? tokens.size() : expAt;
    const qsizetype intEnd = pointAt < 0 ? mantEnd : pointAt;
    int intSlots = 0, minInt = 0, maxDec = 0, minDec = 0, expMin = 0;
    bool grouping = false;
    qsizetype firstInt = -1, lastInt = -1;
    for (qsizetype i = 0; i < intEnd; ++i)
        if (isDigitToken(tokens[i])) {
            ++intSlots;
            if (tokens[i].kind == NumToken::Zero)
                ++minInt;
            if (firstInt < 0)
                firstInt = i;
            lastInt = i;
        }
    for (qsizetype i = 0; i < intEnd; ++i)
        if (tokens[i].kind == NumToken::Comma && firstInt >= 0 && i > firstInt)
            grouping = true;
    for (qsizetype i = intEnd; i < mantEnd; ++i)
        if (isDigitToken(tokens[i])) {
            ++maxDec;
            if (tokens[i].kind == NumToken::Zero)
                minDec = maxDec;
        }
    for (qsizetype i = mantEnd; i < tokens.size(); ++i)
        if (tokens[i].kind == NumToken::Zero)
            ++expMin;
    for (const NumToken &t : tokens)
        if (t.kind == NumToken::Percent)
            v *= 100.0;

    int exponent = 0;
    if (expAt >= 0 && v != 0.0) {
        const int lead = qMax(1, intSlots);
        exponent = int(std::floor(std::log10(v))) - (lead - 1);
        double mant = v / std::pow(10.0, exponent);
        QString ip, fp;
        decimalDigits(mant, maxDec, ip, fp);
        if (ip.size() > lead) { // rounding carried into another digit
            ++exponent;
            mant = v / std::pow(10.0, exponent);
        }
        v = mant;
    }
    QString intDigits, fracDigits;
    decimalDigits(v, maxDec, intDigits, fracDigits);
    while (fracDigits.size() > minDec && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    if (intDigits == QLatin1String("0") && minInt == 0)
        intDigits.clear();
    if (intDigits.size() < minInt)
        intDigits = QString(minInt - intDigits.size(), QLatin1Char('0')) + intDigits;

    // Integer placeholders are filled from the right; digits beyond them
    // go to the first one. With grouping the digits stay together there.
    QList<QString> slotText(tokens.size());
    if (firstInt >= 0) {
        if (grouping) {
            slotText[firstInt] = groupThousands(intDigits);
        } else {
            qsizetype d = intDigits.size();
            for (qsizetype i = lastInt; i >= firstInt; --i) {
                if (!isDigitToken(tokens[i]))
                    continue;
                if (i == firstInt) {
                    slotText[i] = intDigits.left(d);
                    d = 0;
                } else if (d > 0) {
                    slotText[i] = intDigits.mid(d - 1, 1);
                    --d;
                }
            }
        }
    }
    QString out;
    qsizetype fracIndex = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const NumToken &t = tokens[i];
        switch (t.kind) {
        case NumToken::Literal:
            if (!(grouping && i > firstInt && i < lastInt))
                out += t.text;
            break;
        case NumToken::Percent:
            out += QLatin1Char('%');
            break;
        case NumToken::Comma:
            if (firstInt < 0 || i < firstInt || i > intEnd)
                out += QLatin1Char(',');
            break;
        case NumToken::Point:
            if (!fracDigits.isEmpty())
                out += QLatin1Char('.');
            break;
        case NumToken::Exp: {
            const bool neg = exponent < 0;
            out += t.text.at(0);
            if (neg)
                out += QLatin1Char('-');
            else if (t.text.at(1) == QLatin1Char('+'))
                out += QLatin1Char('+');
            QString e = QString::number(std::abs(exponent));
            if (e.size() < expMin)
                e = QString(expMin - e.size(), QLatin1Char('0')) + e;
            out += e;
            break;
        }
        case NumToken::Zero:
        case NumToken::Hash:
            if (i < intEnd)
                out += slotText[i];
            else if (i < mantEnd) {
                if (fracIndex < fracDigits.size())
                    out += fracDigits[fracIndex];
                ++fracIndex;
            }
            break;
        }
    }
    return out;
}

bool hasNonZeroDigit(const QString &s)
{
    for (QChar c : s)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return true;
    return false;
}

// ------------------------------------------------------------ date, time

const char *const kMonthShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kMonthLong[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char *const kDayShort[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kDayLong[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

struct DtToken {
    enum Kind { Literal, Day, Month, Minute, Year, Hour, Second, Fraction, AmPm };
    Kind kind;
    int count = 0;
    QString text; // literal text, or the AM/PM pattern as written
};

QList<DtToken> tokenizeDate(const QString &f)
{
    QList<DtToken> t;
    bool ampm = false;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = f.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? f.size() : end;
            t.append({DtToken::Literal, 0, f.mid(i + 1, stop - i - 1)});
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < f.size()) {
            t.append({DtToken::Literal, 0, QString(f[i + 1])});
            i += 2;
            continue;
        }
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            t.append({DtToken::AmPm, 5, f.mid(i, 5)});
            ampm = true;
            i += 5;
            continue;
        }
        if (f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            t.append({DtToken::AmPm, 3, f.mid(i, 3)});
            ampm = true;
            i += 3;
            continue;
        }
        const QChar lc = c.toLower();
        DtToken::Kind kind = DtToken::Literal;
        if (lc == QLatin1Char('d'))
            kind = DtToken::Day;
        else if (lc == QLatin1Char('m'))
            kind = DtToken::Month;
        else if (lc == QLatin1Char('y'))
            kind = DtToken::Year;
        else if (lc == QLatin1Char('h'))
            kind = DtToken::Hour;
        else if (lc == QLatin1Char('s'))
            kind = DtToken::Second;
        else if (lc == QLatin1Char('f'))
            kind = DtToken::Fraction;
        if (kind == DtToken::Literal) {
            if (!t.isEmpty() && t.last().kind == DtToken::Literal && t.last().count == 0)
                t.last().text += c;
            else
                t.append({DtToken::Literal, 0, QString(c)});
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < f.size() && f[j].toLower() == lc)
            ++j;
        t.append({kind, int(j - i), QString()});
        i = j;
    }
    // "m" is a minute right after an hour or right before seconds.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i].kind != DtToken::Month || t[i].count > 2)
            continue;
        DtToken::Kind prev = DtToken::Literal, next = DtToken::Literal;
        for (qsizetype k = i - 1; k >= 0; --k)
            if (t[k].kind != DtToken::Literal) {
                prev = t[k].kind;
                break;
            }
        for (qsizetype k = i + 1; k < t.size(); ++k)
            if (t[k].kind != DtToken::Literal) {
                next = t[k].kind;
                break;
            }
        if (prev == DtToken::Hour || next == DtToken::Second)
            t[i].kind = DtToken::Minute;
    }
    if (ampm)
        for (DtToken &k : t)
            if (k.kind == DtToken::Hour)
                k.text = QStringLiteral("12");
    return t;
}

QString pad(int v, int width)
{
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

} // namespace

const RegionalFormats &regionalFormats()
{
    return regionalSlot();
}
void setRegionalFormats(const RegionalFormats &f)
{
    regionalSlot() = f;
}

double roundHalfAwayFromZero(double value, int decimals)
{
    if (std::isnan(value) || std::isinf(value))
        return value;
    if (decimals < 0) {
        const double scale = std::pow(10.0, -decimals);
        return std::round(value / scale) * scale;
    }
    QString ip, fp;
    decimalDigits(std::fabs(value), decimals, ip, fp);
    const double r = (ip + QLatin1Char('.') + fp + QLatin1Char('0')).toDouble();
    return value < 0 ? -r : r;
}

QString formatNumber(double value, const QString &format)
{
    if (std::isnan(value) || std::isinf(value))
        return QString();
    const QStringList sections = splitSections(format);
    auto render = [](double v, const QString &section) {
        if (isGeneral(section))
            return numberToString(v);
        return formatSection(v, expandKeywords(section, false));
    };
    if (format.trimmed().isEmpty())
        return numberToString(value);
    if (value < 0) {
        if (sections.size() >= 2)
            return render(-value, sections[1]);
        const QString s = render(-value, sections[0]);
        if (isGeneral(sections[0]))
            return QLatin1Char('-') + s;
        return hasNonZeroDigit(s) ? QLatin1Char('-') + s : s;
    }
    if (value == 0 && sections.size() >= 3)
        return render(0, sections[2]);
    return render(value, sections[0]);
}

QString formatNull(const QString &format)
{
    const QStringList sections = splitSections(format);
    if (sections.size() < 4)
        return QString(QLatin1String(""));
    QString out;
    for (const NumToken &t : tokenizeNumber(sections[3]))
        if (t.kind == NumToken::Literal)
            out += t.text;
    return out;
}

QString formatDateTime(const QDateTime &value, const QString &format, bool hasDate, bool hasTime)
{
    if (!value.isValid())
        return QString();
    const RegionalFormats &r = regionalSlot();
    QString f = splitSections(format).value(0);
    if (f.trimmed().isEmpty() || isGeneral(f)) {
        if (hasDate && hasTime)
            f = r.shortDate + QLatin1Char(' ') + r.time;
        else if (hasTime)
            f = r.time;
        else
            f = r.shortDate;
    }
    f = expandKeywords(f, true);
    const QDate d = value.date();
    const QTime t = value.time();
    const QList<DtToken> tokens = tokenizeDate(f);
    QString out;
    for (const DtToken &k : tokens) {
        switch (k.kind) {
        case DtToken::Literal:
            out += k.text;
            break;
        case DtToken::Day:
            if (k.count <= 2)
                out += pad(d.day(), k.count);
            else
                out +=
                    QLatin1String(k.count == 3 ? kDayShort[d.dayOfWeek() - 1] : kDayLong[d.dayOfWeek() - 1]);
            break;
        case DtToken::Month:
            if (k.count <= 2)
                out += pad(d.month(), k.count);
            else
                out += QLatin1String(k.count == 3 ? kMonthShort[d.month() - 1] : kMonthLong[d.month() - 1]);
            break;
        case DtToken::Year:
            out += k.count <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            break;
        case DtToken::Hour: {
            int h = t.hour();
            if (!k.text.isEmpty()) { // 12-hour clock
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += pad(h, qMin(k.count, 2));
            break;
        }
        case DtToken::Minute:
            out += pad(t.minute(), qMin(k.count, 2));
            break;
        case DtToken::Second:
            out += pad(t.second(), qMin(k.count, 2));
            break;
        case DtToken::Fraction:
            out += pad(t.msec() * 1000, 6).left(qMin(k.count, 6));
            break;
        case DtToken::AmPm: {
            const bool pm = t.hour() >= 12;
            if (k.count == 5) {
                const bool lower = k.text.at(0).isLower();
                out += pm ? (lower ? QStringLiteral("pm") : QStringLiteral("PM"))
                          : (lower ? QStringLiteral("am") : QStringLiteral("AM"));
            } else {
                const bool lower = k.text.at(0).isLower();
                out += pm ? (lower ? QStringLiteral("p") : QStringLiteral("P"))
                          : (lower ? QStringLiteral("a") : QStringLiteral("A"));
            }
            break;
        }
        }
    }
    return out;
}

QString toQtDateTimeFormat(const QString &format)
{
    QString f = splitSections(format).value(0);
    if (f.trimmed().isEmpty() || isGeneral(f))
        f = regionalSlot().shortDate;
    f = expandKeywords(f, true);
    QString out;
    auto quote = [](const QString &lit) {
        QString q = lit;
        q.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + q + QLatin1Char('\'');
    };
    bool twelve = false;
    for (const DtToken &k : tokenizeDate(f))
        if (k.kind == DtToken::AmPm)
            twelve = true;
    for (const DtToken &k : tokenizeDate(f)) {
        switch (k.kind) {
        case DtToken::Literal:
            out += quote(k.text);
            break;
        case DtToken::Day:
            out += QString(qMin(k.count, 4), QLatin1Char('d'));
            break;
        case DtToken::Month:
            out += QString(qMin(k.count, 4), QLatin1Char('M'));
            break;
        case DtToken::Year:
            out += k.count <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case DtToken::Hour:
            out += QString(qMin(k.count, 2), twelve ? QLatin1Char('h') : QLatin1Char('H'));
            break;
        case DtToken::Minute:
            out += QString(qMin(k.count, 2), QLatin1Char('m'));
            break;
        case DtToken::Second:
            out += QString(qMin(k.count, 2), QLatin1Char('s'));
            break;
        case DtToken::Fraction:
            out += QStringLiteral("zzz");
            break;
        case DtToken::AmPm:
            out += k.text.at(0).isLower() ? QStringLiteral("ap") : QStringLiteral("AP");
            break;
        }
    }
    return out;
}

QString formatTextMask(const QString &text, const QString &format)
{
    const QString f = splitSections(format).value(0);
    if (!f.contains(QLatin1Char('@')))
        return text;
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('\\') && i + 1 < f.size()) {
            out += f[++i];
        } else if (c == QLatin1Char('@')) {
            if (next < text.size())
                out += text[next++];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace pb
