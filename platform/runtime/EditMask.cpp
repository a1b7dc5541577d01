/*
 * Turns an entry mask into a list of places and uses it to show values, judge single characters,
 * lay out typed or pasted text and read the finished text back as a Value. The constructor settles
 * the kind of mask once and the other methods only read the result. Text and date masks get one
 * slot for each mask character, so a position in the text is also an index into slots_. Number
 * masks have no slots, only limits on their digits, which is why the methods deal with numeric_
 * before they touch a slot. Typing is checked loosely, character by character; parse() has the
 * final say on ranges and completeness.
 */
#include "platform/runtime/EditMask.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace pb
{

namespace
{

// Asks for a doubled letter, so a single "d" or "s" in a text mask does not make it a date. "mm"
// alone does not count, as it could be a month or minutes.
bool hasDateLetters(const QString &mask)
{
    const QString m = mask.toLower();
    return m.contains(QStringLiteral("yy")) || m.contains(QStringLiteral("dd")) ||
           m.contains(QStringLiteral("hh")) || m.contains(QStringLiteral("ss"));
}

} // namespace

// A kind given by the caller is kept even if the mask looks different; only Unknown is worked out
// from the mask.
EditMask::EditMask(const QString &mask, ColumnKind kind) : mask_(mask), kind_(kind)
{
    if (kind_ == ColumnKind::Unknown) {
        if (hasDateLetters(mask_)) {
            // Once a doubled letter is found, single ones decide too: "yyyy-mm-dd hh:mm" has both
            // halves and becomes DateTime, "hh:mm" becomes Time. At least one of the two flags is
            // true here, so Time is the right last choice.
            const QString m = mask_.toLower();
            const bool date = m.contains(u'y') || m.contains(u'd');
            const bool time = m.contains(u'h') || m.contains(u's');
            kind_ = date && time ? ColumnKind::DateTime : (date ? ColumnKind::Date : ColumnKind::Time);
        } else {
            // A single character outside "#", "0", "," and "." makes it a text mask: "#,##0.00" is
            // a number, "##-##" a text. An empty mask is a text as well.
            bool numeric = !mask_.isEmpty();
            for (QChar c : mask_)
                numeric = numeric && (c == u'#' || c == u'0' || c == u',' || c == u'.');
            kind_ = numeric ? ColumnKind::Number : ColumnKind::String;
        }
    }
    if (kind_ == ColumnKind::Number) {
        numeric_ = true;
        // Only digit placeholders count, not the commas: "#,##0.00" allows 4 integer digits and 2
        // decimals.
        const int dot = mask_.indexOf(u'.');
        const QString intPart = dot < 0 ? mask_ : mask_.left(dot);
        const QString fracPart = dot < 0 ? QString() : mask_.mid(dot + 1);
        for (QChar c : intPart)
            maxInt_ += (c == u'#' || c == u'0') ? 1 : 0;
        for (QChar c : fracPart)
            maxFrac_ += (c == u'#' || c == u'0') ? 1 : 0;
        return;
    }
    if (isTemporal()) {
        // Runs of one letter make a field; "mm" after an hour or before seconds is minutes.
        struct Run {
            QChar letter;
            int start, length;
        };
        QList<Run> runs;
        for (int i = 0; i < mask_.size();) {
            const QChar lc = mask_[i].toLower();
            if (lc == u'y' || lc == u'm' || lc == u'd' || lc == u'h' || lc == u's') {
                int n = 1;
                // Upper and lower case letters continue the same run.
                while (i + n < mask_.size() && mask_[i + n].toLower() == lc)
                    ++n;
                runs.append({lc, i, n});
                i += n;
            } else {
                ++i;
            }
        }
        // All places start as fixed characters without a field; the runs then take over theirs.
        // What no run covers stays a separator.
        for (int i = 0; i < mask_.size(); ++i)
            slots_.append({Slot::Type::Fixed, mask_[i], -1});
        for (int r = 0; r < runs.size(); ++r) {
            Slot::Type t = Slot::Type::Fixed;
            switch (runs[r].letter.unicode()) {
            case 'y':
                t = Slot::Type::Year;
                break;
            case 'd':
                t = Slot::Type::Day;
                break;
            case 'h':
                t = Slot::Type::Hour;
                break;
            case 's':
                t = Slot::Type::Second;
                break;
            case 'm': {
                // The neighbours are runs, whatever separators stand between them. In "yyyy-mm-dd
                // hh:mm" the first "mm" follows the year and is the month, the second follows the
                // hour and is minutes.
                const bool afterHour = r > 0 && runs[r - 1].letter == u'h';
                const bool beforeSecond = r + 1 < runs.size() && runs[r + 1].letter == u's';
                t = afterHour || beforeSecond ? Slot::Type::Minute : Slot::Type::Month;
                break;
            }
            }
            for (int k = 0; k < runs[r].length; ++k) {
                Slot &s = slots_[runs[r].start + k];
                s.type = t;
                // The run's number ties the places of one part together; accepts(),
                // writtenDatePlaces() and parse() find the width and digits of a part through it.
                s.field = r;
            }
        }
        return;
    }
    // In a text mask the field stays -1, so the rules for date parts in accepts() never apply to
    // it.
    for (QChar c : mask_) {
        Slot s{Slot::Type::Fixed, c, -1};
        switch (c.unicode()) {
        case '#':
            s.type = Slot::Type::Digit;
            break;
        case 'a':
            s.type = Slot::Type::Alnum;
            break;
        case 'x':
            s.type = Slot::Type::Any;
            break;
        case '!':
            s.type = Slot::Type::Upper;
            break;
        case '^':
            s.type = Slot::Type::Lower;
            break;
        default:
            break;
        }
        slots_.append(s);
    }
}

bool EditMask::isTemporal() const
{
    return kind_ == ColumnKind::Date || kind_ == ColumnKind::DateTime || kind_ == ColumnKind::Time;
}

// Upper and lower case places take a character in either case; it is converted when it is put in
// place. The default branch covers the digit places and the parts of dates and times, which take
// digits only.
bool EditMask::slotAccepts(const Slot &s, QChar c) const
{
    switch (s.type) {
    case Slot::Type::Fixed:
        return c == s.fixed;
    case Slot::Type::Alnum:
        return c.isLetterOrNumber();
    case Slot::Type::Any:
    case Slot::Type::Upper:
    case Slot::Type::Lower:
        return !c.isNull();
    default:
        return c.isDigit();
    }
}

// The text of an empty entry: separators stand, open places are blanks. "yyyy-mm-dd" gives four
// blanks, "-", two blanks, "-", two blanks.
QString EditMask::blank() const
{
    if (numeric_ || mask_.isEmpty())
        return QString();
    QString out;
    for (const Slot &s : slots_)
        out += s.type == Slot::Type::Fixed ? s.fixed : QChar(u' ');
    return out;
}

QString EditMask::display(const Value &v) const
{
    if (mask_.isEmpty())
        return v.toString();
    if (v.isNull())
        return blank();
    if (numeric_ || isTemporal())
        return formatText(v, mask_, kind_);
    // The value holds no separators, just as parse() stores it, so its characters go into the open
    // places in turn: "1234" through "##-##" shows "12-34", and "123" shows "12-3" with a blank at
    // the end. Characters beyond the last place are not shown.
    const QString text = v.toString();
    QString out;
    int next = 0;
    for (const Slot &s : slots_) {
        if (s.type == Slot::Type::Fixed) {
            out += s.fixed;
            continue;
        }
        QChar c = next < text.size() ? text[next] : QChar(u' ');
        ++next;
        if (s.type == Slot::Type::Upper)
            c = c.toUpper();
        else if (s.type == Slot::Type::Lower)
            c = c.toLower();
        out += c;
    }
    return out;
}

// Tells whether a character may stand at a position, judged without the rest of the text. For
// numbers the position matters only for the minus sign; repeated points and too many digits are
// caught by parse().
bool EditMask::accepts(int pos, QChar c) const
{
    if (mask_.isEmpty())
        return true;
    if (numeric_)
        return c.isDigit() || (c == u'.' && maxFrac_ > 0) || c == u',' || (c == u'-' && pos == 0);
    if (pos < 0 || pos >= slots_.size())
        return false;
    const Slot &s = slots_[pos];
    if (!slotAccepts(s, c))
        return false;
    // True for the first place of a part that is exactly two wide. There a first digit that can
    // lead to no valid number is refused at once: a month may start with 1 but not with 2. The
    // second digit is not compared with the first, so month 19 passes here and fails in parse().
    const bool firstOfTwo = s.field >= 0 && pos + 1 < slots_.size() && slots_[pos + 1].field == s.field &&
                            (pos == 0 || slots_[pos - 1].field != s.field) &&
                            (pos + 2 >= slots_.size() || slots_[pos + 2].field != s.field);
    if (!firstOfTwo)
        return true;
    switch (s.type) {
    case Slot::Type::Month:
        return c.digitValue() <= 1;
    case Slot::Type::Day:
        return c.digitValue() <= 3;
    case Slot::Type::Hour:
        return c.digitValue() <= 2;
    case Slot::Type::Minute:
    case Slot::Type::Second:
        return c.digitValue() <= 5;
    default:
        return true;
    }
}

// Positions outside the mask and all positions of a number mask count as fixed, since no slot can
// be filled there.
bool EditMask::isFixed(int pos) const
{
    return numeric_ || pos < 0 || pos >= slots_.size() || slots_[pos].type == Slot::Type::Fixed;
}

EditMask::Section EditMask::sectionAt(int pos) const
{
    if (!isTemporal() || pos < 0 || pos >= slots_.size())
        return Section::None;
    switch (slots_[pos].type) {
    case Slot::Type::Year:
        return Section::Year;
    case Slot::Type::Month:
        return Section::Month;
    case Slot::Type::Day:
        return Section::Day;
    case Slot::Type::Hour:
        return Section::Hour;
    case Slot::Type::Minute:
        return Section::Minute;
    case Slot::Type::Second:
        return Section::Second;
    default:
        return Section::None;
    }
}

// Asking for None gives false, although separators report None in sectionAt().
bool EditMask::hasSection(Section s) const
{
    for (int i = 0; i < slots_.size(); ++i)
        if (s != Section::None && sectionAt(i) == s)
            return true;
    return false;
}

// Builds the mask string in the syntax of QLineEdit. The letters used are the ones that permit a
// character without requiring it, so a partly filled entry can stand until parse() judges it.
// "##-##" gives "00\-00; ".
QString EditMask::inputMask() const
{
    if (numeric_ || mask_.isEmpty())
        return QString();
    QString out;
    for (const Slot &s : slots_) {
        switch (s.type) {
        case Slot::Type::Fixed:
            // Escaped, because a separator could be a character with a meaning of its own in the
            // Qt mask.
            out += u'\\';
            out += s.fixed;
            break;
        case Slot::Type::Alnum:
            out += u'n';
            break;
        case Slot::Type::Any:
            out += u'x';
            break;
        case Slot::Type::Upper:
            // The case switch is closed with "!" after its one place, so the places that follow
            // are not converted.
            out += QStringLiteral(">x!");
            break;
        case Slot::Type::Lower:
            out += QStringLiteral("<x!");
            break;
        default:
            out += u'0'; // a digit, or a blank
            break;
        }
    }
    // The part after the semicolon makes the blank the sign for an unfilled place, matching
    // blank() and the tests for blanks in parse().
    return out + QStringLiteral("; ");
}

QString EditMask::applyTyping(const QString &typed) const
{
    if (mask_.isEmpty())
        return typed;
    // Keeps digits, a leading minus and the first point, the latter only if the mask has decimals.
    // Grouping commas drop out: "1,234.5" becomes "1234.5". The number of digits is not limited
    // here.
    if (numeric_) {
        QString out;
        bool point = false;
        for (QChar c : typed) {
            if (c.isDigit())
                out += c;
            else if (c == u'-' && out.isEmpty())
                out += c;
            else if (c == u'.' && !point && maxFrac_ > 0) {
                point = true;
                out += c;
            }
        }
        return out;
    }
    // Starting from the blank text keeps the result as long as the mask, which parse() requires.
    // "20240507" and "2024-05-07" both come out as "2024-05-07" under "yyyy-mm-dd".
    QString out = blank();
    int pos = 0;
    for (QChar c : typed) {
        while (pos < slots_.size() && slots_[pos].type == Slot::Type::Fixed) {
            if (c == slots_[pos].fixed)
                break; // a typed separator just moves past its place
            ++pos;
        }
        if (pos >= slots_.size())
            break;
        const Slot &s = slots_[pos];
        if (s.type == Slot::Type::Fixed) {
            ++pos;
            continue;
        }
        // A refused character is dropped and its place stays open for the next one. Only the type
        // of the place is checked, not the first digit limits of accepts().
        if (!slotAccepts(s, c))
            continue;
        out[pos] =
            s.type == Slot::Type::Upper ? c.toUpper() : (s.type == Slot::Type::Lower ? c.toLower() : c);
        ++pos;
    }
    return out;
}

// Gives the places a paste would fill and their characters, changing nothing itself. It is all or
// nothing: an empty list means the text does not fit. Characters come back as pasted, without the
// case conversion of applyTyping().
QList<QPair<int, QChar>> EditMask::pastePlaces(int from, const QString &pasted) const
{
    const QString text = pasted.trimmed();
    if (numeric_ || text.isEmpty())
        return {};
    if (isTemporal()) {
        // A complete written date is spread over the whole mask, wherever the paste began.
        // Anything else, such as a lone "05", is laid in place by place from the given position.
        if (const auto places = writtenDatePlaces(text); !places.isEmpty())
            return places;
    }
    QList<QPair<int, QChar>> places;
    int pos = std::max(from, 0);
    for (QChar c : text) {
        // Separators missing from the pasted text are stepped over: "0507" pasted at position 5 of
        // "yyyy-mm-dd" fills 5, 6, 8 and 9. Unlike typing, one refused or surplus character gives
        // up the whole paste.
        while (pos < slots_.size() && slots_[pos].type == Slot::Type::Fixed && c != slots_[pos].fixed)
            ++pos;
        if (pos >= slots_.size())
            return {};
        if (slots_[pos].type != Slot::Type::Fixed) {
            if (!accepts(pos, c))
                return {};
            places.append({pos, c});
        }
        ++pos;
    }
    return places;
}

// A date as people write it: year, month and day with "-", "/", "." or
// 年月日 between them, perhaps a time of day after it. Each part of the mask
// that the text gives takes its number, with leading zeros to the width of its
// places; a year of four digits goes into two places as its last two.
QList<QPair<int, QChar>> EditMask::writtenDatePlaces(const QString &text) const
{
    // Static, so the expression is compiled once. It is anchored at both ends, so other text
    // around the date makes it fail.
    static const QRegularExpression written(QString::fromUtf8(
        "^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?"
        "(?:[\\sT]*(\\d{1,2})\\s*[:：时]\\s*(\\d{1,2})(?:\\s*[:：分]\\s*(\\d{1,2})\\s*秒?)?)?$"));
    const QRegularExpressionMatch m = written.match(text);
    if (!m.hasMatch())
        return {};
    // A part the text does not give, such as the seconds in "2024-5-7 8:30", comes back empty and
    // its places are left out of the result.
    auto given = [&](Slot::Type t) -> QString {
        switch (t) {
        case Slot::Type::Year:
            return m.captured(1);
        case Slot::Type::Month:
            return m.captured(2);
        case Slot::Type::Day:
            return m.captured(3);
        case Slot::Type::Hour:
            return m.captured(4);
        case Slot::Type::Minute:
            return m.captured(5);
        case Slot::Type::Second:
            return m.captured(6);
        default:
            return QString();
        }
    };
    QList<QPair<int, QChar>> places;
    for (int start = 0; start < slots_.size();) {
        const Slot &s = slots_[start];
        int width = 1;
        // The test for a field keeps neighbouring separators, which all have field -1, from being
        // taken as one part.
        while (start + width < slots_.size() && s.field >= 0 && slots_[start + width].field == s.field)
            ++width;
        QString digits = s.type == Slot::Type::Fixed ? QString() : given(s.type);
        if (!digits.isEmpty()) {
            // Only the year may be cut: "2024" goes into "yy" as "24". A day "5" is filled up to
            // "05" in "dd", while a month "12" does not fit a single "m" and ends the attempt.
            if (s.type == Slot::Type::Year && digits.size() > width)
                digits = digits.right(width);
            digits = digits.rightJustified(width, u'0');
            if (digits.size() > width)
                return {};
            for (int k = 0; k < width; ++k) {
                if (!accepts(start + k, digits[k]))
                    return {};
                places.append({start + k, digits[k]});
            }
        }
        start += width;
    }
    return places;
}

// Reads a finished entry. On failure the result is false, *out is untouched and the reason goes to
// error, which may be null; out must not be. An entry left empty under a number or date mask
// succeeds with Value().
bool EditMask::parse(const QString &text, Value *out, QString *error) const
{
    auto bad = [&](const QString &msg) {
        if (error)
            *error = msg;
        return false;
    };
    if (error)
        error->clear();
    if (mask_.isEmpty() && !numeric_) {
        *out = Value(text);
        return true;
    }
    if (numeric_) {
        QString t = text.trimmed();
        t.remove(u',');
        if (t.isEmpty()) {
            *out = Value();
            return true;
        }
        // The sign is taken off first, so it does not count as a digit and a second minus is
        // refused below.
        const bool negative = t.startsWith(u'-');
        if (negative)
            t.remove(0, 1);
        const int dot = t.indexOf(u'.');
        QString intPart = dot < 0 ? t : t.left(dot);
        const QString fracPart = dot < 0 ? QString() : t.mid(dot + 1);
        // Everything after the first point is in fracPart, so a second point fails here as no
        // digit.
        for (QChar c : intPart + fracPart)
            if (!c.isDigit())
                return bad(QStringLiteral("not a number"));
        if (intPart.isEmpty() && fracPart.isEmpty())
            return bad(QStringLiteral("not a number"));
        // Leading zeros do not count towards the limit: "007" becomes "7", but a lone "0" stays.
        while (intPart.size() > 1 && intPart.startsWith(u'0'))
            intPart.remove(0, 1);
        // A limit of 0 means that the integer digits are not restricted.
        if (maxInt_ > 0 && intPart.size() > maxInt_)
            return bad(QStringLiteral("too many digits"));
        // Surplus decimals are refused, not rounded, and trailing zeros count: "1.500" does not
        // fit "0.00".
        if (fracPart.size() > maxFrac_)
            return bad(QStringLiteral("too many decimals"));
        // Either side of the point may be empty: ".5" is read as "0.5" and "5." as "5".
        const double d = (intPart.isEmpty() ? QStringLiteral("0") : intPart)
                             .append(fracPart.isEmpty() ? QString() : u'.' + fracPart)
                             .toDouble();
        *out = Value(negative ? -d : d);
        return true;
    }
    if (text.size() != slots_.size())
        return bad(QStringLiteral("the text does not fit the mask"));
    if (!isTemporal()) {
        QString value;
        for (int i = 0; i < slots_.size(); ++i) {
            const Slot &s = slots_[i];
            if (s.type == Slot::Type::Fixed)
                continue;
            const QChar c = text[i];
            if (c != u' ' && !slotAccepts(s, c))
                return bad(QStringLiteral("\"%1\" may not stand at place %2").arg(c).arg(i + 1));
            // Blanks inside the text are kept, so that display() puts the later characters back
            // into the same places: "1 -34" under "##-##" is stored as "1 34". Only blanks at the
            // end are cut off.
            value += c;
        }
        int n = int(value.size());
        while (n > 0 && value[n - 1] == u' ')
            --n;
        *out = Value(value.left(n));
        return true;
    }
    // Dates and times: gather each field's digits.
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0;
    int yearDigits = 0;
    bool anyTyped = false, anyBlank = false;
    QHash<int, QString> fields;
    QHash<int, Slot::Type> types;
    for (int i = 0; i < slots_.size(); ++i) {
        const Slot &s = slots_[i];
        if (s.type == Slot::Type::Fixed) {
            if (text[i] != s.fixed)
                return bad(QStringLiteral("the text does not fit the mask"));
            continue;
        }
        const QChar c = text[i];
        if (c == u' ') {
            anyBlank = true;
        } else if (c.isDigit()) {
            anyTyped = true;
        } else {
            return bad(QStringLiteral("\"%1\" is no digit").arg(c));
        }
        fields[s.field] += c;
        types[s.field] = s.type;
    }
    // Must come before the test for blanks, or an untouched entry would be reported as incomplete
    // instead of giving a null.
    if (!anyTyped) {
        *out = Value();
        return true;
    }
    if (anyBlank)
        return bad(QStringLiteral("the value is incomplete"));
    // QHash keeps no order, which does not matter as long as the mask names each part once.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const int v = it.value().toInt();
        switch (types[it.key()]) {
        case Slot::Type::Year:
            year = v;
            yearDigits = int(it.value().size());
            break;
        case Slot::Type::Month:
            month = v;
            break;
        case Slot::Type::Day:
            day = v;
            break;
        case Slot::Type::Hour:
            hour = v;
            break;
        case Slot::Type::Minute:
            minute = v;
            break;
        case Slot::Type::Second:
            second = v;
            break;
        default:
            break;
        }
    }
    // A year of one or two digits gets its century: 49 becomes 2049 and 50 becomes 1950. The width
    // typed decides, so "0049" stays as it is.
    if (year >= 0 && yearDigits <= 2)
        year += year < 50 ? 2000 : 1900;
    // This is where the full ranges are checked; hour 24 passes the first digit rule but is no
    // valid QTime.
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return bad(QStringLiteral("no such time"));
    if (kind_ == ColumnKind::Time) {
        *out = Value(time);
        return true;
    }
    // Parts the mask lacks are filled in: "05/2024" under "mm/yyyy" gives the first of May 2024,
    // and a DateTime mask with only a time gets 1900-01-01. QDate refuses days the month does not
    // have, such as 30 February.
    const QDate date(year < 0 ? 1900 : year, month < 0 ? 1 : month, day < 0 ? 1 : day);
    if (!date.isValid())
        return bad(QStringLiteral("no such date"));
    if (kind_ == ColumnKind::Date)
        *out = Value(date);
    else
        *out = Value(wallClock(date, time));
    return true;
}

} // namespace pb
