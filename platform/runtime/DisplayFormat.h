#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <memory>

#include "platform/runtime/Value.h"

namespace pb
{

// Display formats of the 4GL: one engine for String(), the controls, the
// DataWindow and (through the parsed tokens below) the export's cell formats.
//
// A format has up to four sections separated by ";" outside quotes and
// brackets. Which sections count depends on the value:
// - numbers: positive; negative; zero; null. "0" is a required digit, "#" an
//   optional one, "?" a digit or a blank, "," among the integer digits groups
//   thousands, "." is the decimal point, "%" scales by 100 and prints,
//   "E+00"/"E-00" gives an exponent. Rounding is half away from zero on the
//   decimal value (2.675 with "0.00" gives "2.68"). Without a negative section
//   a negative number prints "-" before the positive section's text, unless
//   the text shows no figure but zeros.
// - dates and times: value; null. d dd ddd dddd (day, weekday), m mm mmm mmmm
//   (month), yy yyyy, h hh (12-hour with AM/PM or A/P), m mm right after an
//   hour or right before seconds (minute), s ss, f..ffffff (fractions).
// - texts: value; null. "@" takes the next character of the text, a blank when
//   the text has run out; characters beyond the last "@" are not shown. A
//   format without "@" leaves the text as it is.
// Text in double or single quotes and a character after "\" print as they
// stand, as does every character without a meaning. Bracketed names, any case:
// a colour ("[red]", "[color255]") for the section, "[general]" (the value in
// its plain form), "[currency]" (the regional money format), "[shortdate]",
// "[longdate]", "[date]", "[time]" (the regional date and time forms).

// The type of a column or computed field as far as formatting cares. It decides
// how a null or a text value is shown when the value itself does not tell.
enum class ColumnKind { Unknown, String, Number, Date, DateTime, Time };

// The kind a value's own type suggests (Unknown for null and booleans).
ColumnKind kindOf(const Value &v);

// The forms the bracketed names stand for, as the regional settings give them.
// `currency` is a number format of two sections, positive and negative.
struct RegionalFormats {
    QString shortDate = QStringLiteral("yyyy-mm-dd");
    QString longDate = QStringLiteral("yyyy年m月d日");
    QString time = QStringLiteral("hh:mm:ss");
    QString currency = QStringLiteral("¥#,##0.00;¥-#,##0.00");
};
const RegionalFormats &regionalFormats();
// Formats parsed before the change are parsed again on their next use.
void setRegionalFormats(const RegionalFormats &f);

// ------------------------------------------------------------ parsed form

// One element of a section as read for one kind of value. Literal text has its
// quotes and escapes resolved; the bracketed names are already expanded.
struct FormatToken {
    enum class Kind {
        Literal,   // text
        Zero,      // "0"
        Hash,      // "#"
        Blank,     // "?"
        Point,     // the decimal point
        Comma,     // "," (thousands when among the integer digits)
        Percent,   // "%"
        Exponent,  // "E+" / "E-": text holds the two characters as written
        Year,      // width 2 or 4
        Month,     // width 1-2 digits, 3 short name, 4 long name
        Day,       // width 1-2 digits, 3 short weekday, 4 long weekday
        Hour,      // width 1-2
        Minute,    // width 1-2
        Second,    // width 1-2
        Fraction,  // width 1-6
        AmPm,      // width 5 "am/pm", 3 "a/p"; text as written (its case tells the output's)
        Character, // "@"
    };
    Kind kind = Kind::Literal;
    int width = 1;
    QString text;
};

// The layout of a number section, worked out once from its tokens.
struct NumberLayout {
    int intSlots = 0;  // integer digit placeholders
    int minInt = 0;    // of them "0"
    int maxFrac = 0;   // decimal placeholders
    int minFrac = 0;   // decimals always shown: up to the last "0"
    int expDigits = 0; // exponent placeholders
    int percents = 0;  // "%" signs
    bool grouping = false;
    int firstDigit = -1; // token index of the first digit placeholder, -1 for none
    int pointAt = -1;    // token index of the decimal point
    int expAt = -1;      // token index of the exponent
};

struct FormatSection {
    QString source;     // the section as written
    bool blank = false; // only blanks, or nothing
    bool hasColor = false;
    qint32 color = 0;          // red + 256 green + 65536 blue
    bool general = false;      // "[general]": the value's plain form
    QList<FormatToken> number; // read as a number format ("[currency]" expanded)
    NumberLayout layout;
    QList<FormatToken> date; // read as a date/time format (the regional names expanded)
    bool twelveHour = false;
    QList<FormatToken> text;   // read as a text format
    bool hasCharacter = false; // the text reading holds "@"
};

// A display format cut into sections and read once; kept by its text, so the
// same format met again (every row of a list) is not parsed again.
class ParsedFormat
{
public:
    // The parsed form of `format`. The answer stays valid while the caller
    // holds it, also across a change of the regional formats.
    static std::shared_ptr<const ParsedFormat> of(const QString &format);

    const QString &source() const { return source_; }
    const QList<FormatSection> &sections() const { return sections_; }
    // Only blanks, or nothing.
    bool isEmpty() const { return empty_; }

    explicit ParsedFormat(const QString &format);

private:
    QString source_;
    QList<FormatSection> sections_;
    bool empty_ = true;
};

// ------------------------------------------------------------- drawing

// A value shown through a display format, with the colour its section names.
struct FormattedText {
    QString text;
    bool hasColor = false;
    qint32 color = 0;
};

// Shows `v` through `format`. The value's own type decides how it is read;
// a text value or a null takes `kind` (the column's type) into account: a text
// in a number column that reads as a number shows as one, a null shows the
// null section of its kind. An empty format or "[general]" shows the value in
// its plain form (dates in the regional short date form).
FormattedText formatValue(const Value &v, const QString &format, ColumnKind kind = ColumnKind::Unknown);
FormattedText formatValue(const Value &v, const ParsedFormat &format, ColumnKind kind = ColumnKind::Unknown);
// formatValue of a date-time value given as its date and time (no QDateTime needed).
FormattedText formatDateTimeParts(const QDate &date, const QTime &time, const ParsedFormat &format);
// formatDateTimeParts(...).text drawn into `buf` without a string of its own, for
// a format that draws the date itself; its length, or -1 when the format has no
// such section or the text needs more than `capacity` characters.
qsizetype drawDateTimeInto(const QDate &date, const QTime &time, const ParsedFormat &format, char16_t *buf,
                           qsizetype capacity);
// formatValue(...).text.
QString formatText(const Value &v, const QString &format, ColumnKind kind = ColumnKind::Unknown);

// A number through a number format.
QString formatNumber(double value, const QString &format);
// The number a text holds, as the program reads one wherever a text goes
// into a number (a loaded file, a typed item, a text shown in a number
// column): blanks around it, a sign, digits with a point and an exponent,
// the digits before the point grouped in threes by commas ("1,234.50", also
// "1,234"). A comma that groups no thousands ("99,50", "1.234,50": a decimal
// comma, whose value this cannot know), other text ("¥99.50") and a value
// that is no finite number ("inf", "nan") read as none.
bool parseNumberText(const QString &s, double *out);
// The number rounded half away from zero at `decimals` places (negative:
// tens, hundreds, ...), worked on its decimal digits so that binary noise
// does not decide halves (2.675 at 2 places gives 2.68).
double roundHalfAwayFromZero(double value, int decimals);

} // namespace pb
