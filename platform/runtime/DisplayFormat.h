#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include "platform/runtime/Value.h"

namespace pb
{

// Display formats of the 4GL, shared by String() and the DataWindow.
//
// Numbers: up to four sections separated by ";" - positive; negative; zero;
// null. "0" is a required digit, "#" an optional one, "," (among the
// integer digits) groups thousands, "." is the decimal point, "%" scales by
// 100 and prints, "E+00"/"E-00" gives an exponent. Any other character is
// printed as it stands; text in double quotes and a character after "\"
// are printed literally. Rounding is to the nearest, halves away from zero,
// on the decimal value (2.675 with "0.00" gives "2.68"). Without a negative
// section a negative number prints "-" before the positive section's text.
// "[General]" (any case) prints the number plainly.
//
// Dates and times: d dd ddd dddd (day, weekday), m mm mmm mmmm (month),
// yy yyyy, h hh (hour, 12-hour with AM/PM or A/P), m mm after an hour or
// before seconds (minute), s ss, f..ffffff (fractions), AM/PM am/pm A/P a/p.
// Everything else prints as it stands ("yyyy年mm月" gives "2024年03月").
// "[ShortDate]", "[LongDate]", "[Time]", "[General]" use the regional forms
// below.
//
// Texts: "@" takes the next character of the text; a format without "@"
// leaves the text as it is.

struct RegionalFormats {
    QString shortDate = QStringLiteral("yyyy-mm-dd");
    QString longDate = QStringLiteral("yyyy年m月d日");
    QString time = QStringLiteral("hh:mm:ss");
};
// The regional forms (the Windows-function layer may set them from the
// regional settings it keeps).
const RegionalFormats &regionalFormats();
void setRegionalFormats(const RegionalFormats &f);

// Formats a number with a number format.
QString formatNumber(double value, const QString &format);
// The text a number format shows for a null value: its fourth section's
// literal text, or "" when it has none.
QString formatNull(const QString &format);
// Formats a date-time; `hasDate`/`hasTime` tell what the value holds, for
// "[General]".
QString formatDateTime(const QDateTime &value, const QString &format, bool hasDate = true,
                       bool hasTime = true);
QString formatTextMask(const QString &text, const QString &format);

// A date/time display format turned into Qt's date-time format
// ("yyyy年mm月" -> "yyyy'年'MM'月'"), for edit controls that type dates.
QString toQtDateTimeFormat(const QString &format);

// The number rounded half away from zero at `decimals` places, worked on its
// shortest decimal text so that binary noise does not decide halves.
double roundHalfAwayFromZero(double value, int decimals);

} // namespace pb
