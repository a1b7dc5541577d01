#pragma once

#include "platform/runtime/Value.h"

#include <QString>

namespace pb
{

// The type of a column or computed field as far as formatting cares. It decides
// how a null or a text value is shown when the value itself does not tell.
enum class ColumnKind { Unknown, String, Number, Date, DateTime, Time };

// The kind a value's own type suggests (Unknown for null and booleans).
ColumnKind kindOf(const Value &v);

// A value shown through a display format. A colour name in the format ("[red]")
// gives the text colour as a DataWindow colour number (red + 256 green + 65536 blue).
struct FormattedText {
    QString text;
    bool hasColor = false;
    qint32 color = 0;
};

// What the named parts of a display format stand for: [shortdate], [longdate],
// [date], [time] and [currency]. They are display formats themselves.
struct DisplaySettings {
    QString shortDate = QStringLiteral("yyyy-mm-dd");
    QString longDate = QStringLiteral("yyyy年m月d日");
    QString time = QStringLiteral("hh:mm:ss");
    QString currency = QStringLiteral("¥#,##0.00;¥-#,##0.00");
};

const DisplaySettings &displaySettings();
void setDisplaySettings(const DisplaySettings &settings);

// Shows `v` through the display format `format`:
// - numbers: "#,##0.00", "0%", "$#,##0.00", "[currency]", "[general]", literal text in
//   quotes, up to four sections "positive;negative;zero;null", colour names;
// - dates and times: yyyy yy mmmm mmm mm m dddd ddd dd d hh h mm ss fff am/pm a/p,
//   "[shortdate]", "[longdate]", "[date]", "[time]", "[general]"; a second section
//   is shown for null;
// - text: "@" takes the next character, "!" the next one in upper case, "^" in lower
//   case; a second section is shown for null.
// An empty format or "[general]" shows the value in its plain form.
FormattedText formatValue(const Value &v, const QString &format, ColumnKind kind = ColumnKind::Unknown);

// formatValue(...).text.
QString formatText(const Value &v, const QString &format, ColumnKind kind = ColumnKind::Unknown);

// Rounds half away from zero to `decimals` places, in decimal rather than in binary
// (2.675 gives 2.68).
double roundHalfAway(double x, int decimals);

} // namespace pb
