// A control's cell format: its look read from the DataWindow's description,
// once for constant properties and per row for expressions.
#include "export/field/n_dwr_field.h"

#include "export/field/dw_numbers.h"

#include "export/writer/n_dwr_colors.h"
#include "export/writer/n_dwr_format.h"
#include "export/writer/n_dwr_workbook.h"
#include "export/writer/n_xls_format.h"
#include "platform/datawindow/DwEngine.h"

#include <algorithm>
#include <cmath>

using namespace dw_numbers;

namespace
{

// Italic and underline, constant and per row, are read through this one test. "YES" and "1" switch
// the property on; the text is compared untrimmed, so " 1" or "700" counts as off.
bool isOn(const QString &v)
{
    return v.toLower() == QLatin1String("yes") || v == QLatin1String("1");
}

// The word of an alignment number; any other value aligns numbers right and
// everything else left.
QString alignmentWord(const QString &value, const QString &coltype)
{
    // The position in the list is the alignment number, so the order must stay: 0 left, 1 right, 2
    // center, 3 justified.
    static const QStringList words = {QStringLiteral("left"), QStringLiteral("right"),
                                      QStringLiteral("center"), QStringLiteral("justified")};
    bool ok = false;
    const int n = value.toInt(&ok);
    // Converting the number back to text lets only the plain spelling through: "2" gives "center",
    // while "02" or "+2" also parses as 2 but differs from "2" and falls to the default by column
    // type.
    if (ok && n >= 0 && n <= 3 && value == QString::number(n))
        return words.at(n);
    return coltype == QLatin1String("n") ? QStringLiteral("right") : QStringLiteral("left");
}

// The weight a row's answer sets: its absolute value when it is a number, else normal.
int weightOf(const QString &answer)
{
    // The sign is dropped, so "-700" and "700" both give 700; an answer that is no number gives
    // 400.
    return isNumber(answer) ? std::abs(int(toInteger(answer))) : 400;
}

} // namespace

// ------------------------------------------------------------------ property check

int16_t n_dwr_field::of_check_property(const QString &as_property_name, bool &ab_is_expression,
                                       QString &as_expression, QString &as_value) const
{
    // A leading "::" names a property of the DataWindow itself: "::Datawindow.Color" is asked as
    // "Datawindow.Color", whereas "Color" is asked as the control's name, a dot and "Color".
    const QString key = as_property_name.startsWith(QStringLiteral("::"))
                            ? as_property_name.mid(2)
                            : is_dwo_name + QLatin1Char('.') + as_property_name;
    pb::DwEngine *e = requestorEngine();
    if (!e)
        return -1;
    const QString answer = of_describe(key);
    // Describe answers "!" for an invalid request and "?" for a property without a value. On -1
    // none of the three outputs is written, so callers preset the value or test the result before
    // using it.
    if (answer.isNull() || answer == QLatin1String("!") || answer == QLatin1String("?") || answer.isEmpty())
        return -1;
    // A tab separates the constant value from the expression, with quotes around the pair. For
    // "255<tab>if(qty>0,255,0)" the value becomes 255 and the expression if(qty>0,255,0), once the
    // closing quote is cut from the one and the opening quote from the other. Without a tab the
    // whole answer is the value, and the expression outputs stay as they were.
    const int p = answer.indexOf(QLatin1Char('\t'));
    if (p < 0) {
        as_value = answer;
        return 1;
    }
    QString expr = answer.mid(p + 1);
    if (expr.endsWith(QLatin1Char('"')))
        expr.chop(1);
    as_expression = expr;
    // A blank text after the tab does not count as an expression, so the property is treated as
    // constant.
    ab_is_expression = !expr.trimmed().isEmpty();
    QString value = answer.left(p);
    if (value.startsWith(QLatin1Char('"')))
        value.remove(0, 1);
    as_value = value;
    return 1;
}

// ------------------------------------------------------------------ static and per-row format

int16_t n_dwr_field::of_setformat()
{
    // Without a workbook no format is made and the answer is still 1; the per-row reads then find
    // inv_format empty and set nothing.
    if (!inv_book)
        return 1;
    // This one format object is kept for the life of the control's formatting: constants are
    // written into it here, and of_get_format later overwrites the parts that have expressions.
    inv_format = inv_book->of_createformat();
    n_dwr_format &f = *inv_format;
    const uint32_t h = f.handle;

    // Each of the reads below that goes through of_check_property does two jobs: it returns the
    // constant value and records in the matching flag and text whether the property has an
    // expression. They must therefore all run before ib_custom_format is computed.
    QString format = of_descr_numformat();
    if (format.isEmpty())
        format = QStringLiteral("[General]");
    f.setnumformat(h, of_change_format(format, is_coltype));

    f.setfontname(h, of_descr_font_face());
    f.setfontsize(h, of_descr_font_height());
    if (of_descr_font_italic())
        f.setfontitalic(h, 1);
    f.setfontunderline(h, of_descr_font_underline());
    f.setfontweight(h, of_descr_font_weight2());

    f.sethalign(h, of_descr_alignment2());
    f.setvalign(h, 0);
    // Wrapping is switched on for string columns alone; every other type keeps the format's own
    // setting.
    if (is_coltype == QLatin1String("s"))
        f.setwrap(h, 1);

    int32_t color = of_descr_color2();
    f.setfgcolor(h, uint32_t(color));
    color = of_descr_bg_color2();
    f.setbgcolor(h, uint32_t(color));

    f.setfontcharset(h, of_descr_font_charset());
    f.setfontfamily(h, of_descr_font_family());
    f.setrotation(h, of_descr_font_escapement());

    // The control's own border wins: any number above 0 gives style 1. Only without one does the
    // presentation style matter, where Processing 1, a grid DataWindow, gives style 7 to its
    // cells.
    const QString border = of_describe(is_dwo_name + QStringLiteral(".Border"));
    if (isNumber(border) && toLong(border) > 0)
        f.setborderstyle(h, 1);
    else if (toLong(of_describe(QStringLiteral("Datawindow.Processing"))) == 1)
        f.setborderstyle(h, 7);

    // One expression among the ten is enough to make the format vary by row. It is then not
    // registered with the workbook here, because its final values are known only when a row is
    // asked for.
    ib_custom_format = ib_color_expr || ib_bg_color_expr || ib_alignment_expr || ib_font_face_expr ||
                       ib_font_height_expr || ib_font_italic_expr || ib_font_underline_expr ||
                       ib_font_weight_expr || ib_format_expr || ib_font_escapement_expr;
    if (!ib_custom_format)
        il_format_ix = inv_book->of_addformat(f);
    return 1;
}

// Gives the workbook's index of the format for a band row. Constant formats cost nothing beyond
// returning the index registered by of_setformat; otherwise the flagged properties are evaluated
// into the shared inv_format, which is then added to the workbook.
int32_t n_dwr_field::of_get_format(int32_t al_row)
{
    if (!ib_custom_format)
        return il_format_ix;
    // The band row is shifted to the data row first: with ii_row_in_detail 2, band row 10 shows
    // data row 11, and if there are only 10 rows the stored index is returned with nothing
    // evaluated.
    if (displayedRow(al_row) > il_dw_row_count || !inv_book || !inv_format)
        return il_format_ix;
    if (ib_bg_color_expr)
        of_eval_bg_color(al_row);
    if (ib_color_expr)
        of_eval_color(al_row);
    if (ib_format_expr)
        of_eval_numformat(al_row);
    if (ib_font_face_expr)
        of_eval_font_face(al_row);
    if (ib_font_underline_expr)
        of_eval_font_underline(al_row);
    if (ib_font_italic_expr)
        of_eval_font_italic(al_row);
    if (ib_font_weight_expr)
        of_eval_font_weight(al_row);
    if (ib_alignment_expr)
        of_eval_alignment(al_row);
    // Font height has an extra switch. When export options are present, their
    // ib_font_height_expression must be on as well; without options the expression alone decides.
    if (inv_parm ? inv_parm->ib_font_height_expression && ib_font_height_expr : ib_font_height_expr)
        of_eval_font_height(al_row);
    if (ib_font_escapement_expr)
        of_eval_font_escapement(al_row);
    // The format is added only after all evaluations, since the index returned has to stand for
    // this row's complete look.
    return inv_book->of_addformat(*inv_format);
}

// ------------------------------------------------------------------ alignment

int32_t n_dwr_field::of_descr_alignment2()
{
    QString value = QStringLiteral("-1");
    // The number is passed on as read, without the range test of alignmentWord. If the property
    // cannot be read, numeric columns get 1 (right) and all others 0 (left), the same default the
    // word form uses.
    if (of_check_property(QStringLiteral("alignment"), ib_alignment_expr, is_alignment_expr, value) == 1)
        return toLong(value);
    return is_coltype == QLatin1String("n") ? 1 : 0;
}

// The word form for the older writer. An unreadable property becomes "-1", which lies outside 0 to
// 3 and so makes alignmentWord choose by column type.
QString n_dwr_field::of_descr_alignment()
{
    QString value = QStringLiteral("-1");
    if (of_check_property(QStringLiteral("alignment"), ib_alignment_expr, is_alignment_expr, value) != 1)
        value = QStringLiteral("-1");
    return alignmentWord(value, is_coltype);
}

// The answer is trimmed and set as a number; unlike the older writer's form below, there is no
// fall back to the column type.
int16_t n_dwr_field::of_eval_alignment(int32_t al_row)
{
    QString answer;
    if (!evaluateForRow(is_alignment_expr, al_row, answer))
        return -1;
    answer = answer.trimmed();
    inv_format->sethalign(inv_format->handle, toLong(answer));
    return 1;
}

int16_t n_dwr_field::of_eval_alignment(n_xls_format &anvo_format, int32_t al_row)
{
    QString answer;
    if (!evaluateRow(is_alignment_expr, al_row, answer))
        return -1;
    // A row whose answer is not 0 to 3 still gets an alignment, chosen by column type: "right" for
    // "n", "left" for the rest.
    anvo_format.of_set_align(alignmentWord(answer.trimmed(), is_coltype));
    return 1;
}

// ------------------------------------------------------------------ colours

int32_t n_dwr_field::of_descr_color2()
{
    QString value;
    // The number test applies to the constant part only. By then the expression flag is already
    // recorded, so a property with an unusable constant yields 0 here and is still evaluated per
    // row.
    if (of_check_property(QStringLiteral("Color"), ib_color_expr, is_color_expr, value) == 1 &&
        isNumber(value))
        return toLong(value);
    return 0;
}

// Finds the constant background along one of two roads. Without ib_band_bg the control's own
// colour counts, or the window background. With it, a control lacking a colour of its own takes
// over its band's colour, or the DataWindow's.
int32_t n_dwr_field::of_descr_bg_color2()
{
    constexpr int32_t windowBackground = 1073741824;
    auto transparent = [](const QString &v) {
        return v == QLatin1String("553648127") || v == QLatin1String("536870912");
    };
    const QString mode = of_describe(is_dwo_name + QStringLiteral(".Background.Mode"));
    QString value;
    if (!ib_band_bg) {
        // Background mode 1 is transparent. Returning before the colour is read also leaves the
        // expression flag unset by this call, so the colour expression of a transparent control is
        // not picked up here.
        if (mode == QLatin1String("1"))
            return windowBackground;
        if (of_check_property(QStringLiteral("Background.Color"), ib_bg_color_expr, is_bg_color_expr,
                              value) == 1 &&
            isNumber(value))
            return toLong(value);
        return windowBackground;
    }
    const int16_t read =
        of_check_property(QStringLiteral("Background.Color"), ib_bg_color_expr, is_bg_color_expr, value);
    // A transparent constant counts as no colour only when there is no expression, because an
    // expression may still give a visible colour for a row. Mode 1 overrules even an expression.
    const bool noOwnColour = mode == QLatin1String("1") || (!ib_bg_color_expr && transparent(value)) ||
                             read != 1 || value.isEmpty() || !isNumber(value);
    if (noOwnColour) {
        // The band's expression flag and text are taken along with its colour, so of_eval_bg_color
        // later evaluates the band's expression for this control's rows.
        if (inv_parent_band) {
            value = QString::number(inv_parent_band->of_descr_bg_color());
            ib_bg_color_expr = inv_parent_band->ib_bg_color_expr;
            is_bg_color_expr = inv_parent_band->is_bg_color_expr;
        }
        if ((!ib_bg_color_expr && transparent(value)) || read != 1 || !isNumber(value))
            of_check_property(QStringLiteral("::Datawindow.Color"), ib_bg_color_expr, is_bg_color_expr,
                              value);
    }
    return toLong(value);
}

int16_t n_dwr_field::of_eval_color(int32_t al_row)
{
    QString answer;
    if (!evaluateForRow(is_color_expr, al_row, answer))
        return -1;
    // The signed number is reinterpreted as unsigned for the workbook library; the colour is
    // passed directly, not through the palette the older writer needs.
    inv_format->setfgcolor(inv_format->handle, uint32_t(toLong(answer)));
    return 1;
}

// The expression evaluated here may be the control's own or one taken over from the band or
// DataWindow by of_descr_bg_color2, so that method must have run before.
int16_t n_dwr_field::of_eval_bg_color(int32_t al_row)
{
    QString answer;
    if (!evaluateForRow(is_bg_color_expr, al_row, answer))
        return -1;
    inv_format->setbgcolor(inv_format->handle, uint32_t(toLong(answer)));
    return 1;
}

int32_t n_dwr_field::of_get_band_bg_color(int32_t al_row)
{
    return of_eval_bg_color(al_row);
}

int16_t n_dwr_field::paletteIndex(const QString &as_color) const
{
    // invo_colors is used unchecked, so callers test it first. A colour for which the table gives
    // no plain colour is looked up as 0.
    const std::optional<int32_t> plain = invo_colors->of_get_color(toLong(as_color));
    return invo_colors->of_get_custom_color_index(plain.value_or(0));
}

int16_t n_dwr_field::of_descr_color()
{
    QString value;
    // The colour table is tested first: without it the property is not read, and the expression
    // flag and text stay as they were.
    if (!invo_colors ||
        of_check_property(QStringLiteral("Color"), ib_color_expr, is_color_expr, value) != 1 ||
        !isNumber(value))
        return -1;
    return paletteIndex(value);
}

int16_t n_dwr_field::of_descr_bg_color()
{
    // Transparency is settled before the colour is read, so for mode 1 the background's expression
    // flag is not updated by this call.
    if (!invo_colors || of_describe(is_dwo_name + QStringLiteral(".Background.Mode")) == QLatin1String("1"))
        return -1;
    QString value;
    if (of_check_property(QStringLiteral("Background.Color"), ib_bg_color_expr, is_bg_color_expr, value) !=
            1 ||
        !isNumber(value))
        return -1;
    return paletteIndex(value);
}

int16_t n_dwr_field::evalPaletteIndex(const QString &as_expr, int32_t al_row) const
{
    QString answer;
    if (!invo_colors || !evaluateRow(as_expr, al_row, answer) || !isNumber(answer))
        return -1;
    const int16_t index = paletteIndex(answer);
    // Index 0 is treated like a missing colour, so callers need only test for a negative result.
    return index > 0 ? index : -1;
}

int16_t n_dwr_field::ownPaletteIndex(const QString &as_expr, int32_t al_row) const
{
    QString answer;
    if (!invo_colors || !evaluateRow(as_expr, al_row, answer))
        return 0;
    const int32_t color = toLong(answer);
    // A negative colour and a negative index both end as 0, which the two setters below take as
    // leaving the format's colour alone.
    return color >= 0 ? std::max<int16_t>(invo_colors->of_get_custom_color_index(color), 0) : 0;
}

int16_t n_dwr_field::of_eval_color(n_xls_format &anvo_format, int32_t al_row)
{
    const int16_t index = evalPaletteIndex(is_color_expr, al_row);
    // On failure the format passed in is left untouched, so it keeps the colour it already had.
    if (index < 0)
        return -1;
    anvo_format.of_set_color(index);
    return 1;
}

int16_t n_dwr_field::of_eval_bg_color(n_xls_format &anvo_format, int32_t al_row)
{
    const int16_t index = evalPaletteIndex(is_bg_color_expr, al_row);
    if (index < 0)
        return -1;
    anvo_format.of_set_bg_color(index);
    return 1;
}

int16_t n_dwr_field::of_set_color(n_xls_format &a_format, int32_t al_row)
{
    if (const int16_t index = ownPaletteIndex(is_color_expr, al_row); index > 0)
        a_format.of_set_color(index);
    return 1;
}

int16_t n_dwr_field::of_set_bg_color(n_xls_format &a_format, int32_t al_row)
{
    if (const int16_t index = ownPaletteIndex(is_bg_color_expr, al_row); index > 0)
        a_format.of_set_bg_color(index);
    return 1;
}

// ------------------------------------------------------------------ font

QString n_dwr_field::of_descr_font_face()
{
    QString value;
    // Arial stands in only when the property cannot be read; the flag and expression are recorded
    // for the per-row read in the other case.
    if (of_check_property(QStringLiteral("Font.Face"), ib_font_face_expr, is_font_face_expr, value) != 1)
        return QStringLiteral("Arial");
    return value;
}

int32_t n_dwr_field::of_descr_font_height()
{
    QString value;
    if (of_check_property(QStringLiteral("Font.Height"), ib_font_height_expr, is_font_height_expr, value) !=
            1 ||
        !isNumber(value))
        return 10;
    // A DataWindow gives a font size in points as a negative height, so "-10" becomes 10. An
    // unreadable or non-numeric height also gives 10.
    return std::abs(int32_t(toInteger(value)));
}

bool n_dwr_field::of_descr_font_italic()
{
    QString value;
    if (of_check_property(QStringLiteral("Font.Italic"), ib_font_italic_expr, is_font_italic_expr, value) !=
        1)
        return false;
    return isOn(value);
}

int16_t n_dwr_field::of_descr_font_underline()
{
    QString value;
    if (of_check_property(QStringLiteral("font.underline"), ib_font_underline_expr, is_font_underline_expr,
                          value) != 1)
        return 0;
    return isOn(value) ? 1 : 0;
}

int16_t n_dwr_field::of_descr_font_weight2()
{
    QString value;
    if (of_check_property(QStringLiteral("font.weight"), ib_font_weight_expr, is_font_weight_expr, value) !=
            1 ||
        !isNumber(value))
        return 400;
    // Keeps the full weight, for instance 600, where the bold flag below recognises nothing but
    // 700.
    return int16_t(std::abs(int(toInteger(value))));
}

bool n_dwr_field::of_descr_font_weight()
{
    QString value;
    if (of_check_property(QStringLiteral("font.weight"), ib_font_weight_expr, is_font_weight_expr, value) !=
            1 ||
        !isNumber(value))
        return false;
    // Bold means exactly 700 once the sign is dropped: "-700" is bold, while 600 and 900 are not.
    return std::abs(int(toInteger(value))) == 700;
}

int16_t n_dwr_field::of_descr_font_escapement()
{
    QString value;
    if (of_check_property(QStringLiteral("font.escapement"), ib_font_escapement_expr, is_font_escapement_expr,
                          value) != 1 ||
        !isNumber(value))
        return 0;
    // The workbook library takes the rotation in tenths of a degree, as the
    // DataWindow gives the escapement: passed on unchanged.
    return toInteger(value);
}

int32_t n_dwr_field::of_descr_font_charset()
{
    // Charset and family are asked directly instead of through of_check_property, so they have no
    // expression flag and are set just once, in of_setformat.
    return int16_t(toLong(of_describe(is_dwo_name + QStringLiteral(".Font.Charset"))));
}

int32_t n_dwr_field::of_descr_font_family()
{
    return int16_t(toLong(of_describe(is_dwo_name + QStringLiteral(".Font.Family"))));
}

int16_t n_dwr_field::of_eval_font_face(int32_t al_row)
{
    QString answer;
    if (!evaluateForRow(is_font_face_expr, al_row, answer))
        return -1;
    const QString face = answer.trimmed();
    // A blank answer is refused so that the format keeps the font name it last held instead of
    // receiving an empty one.
    if (face.isEmpty())
        return -1;
    inv_format->setfontname(inv_format->handle, face);
    return 1;
}

int16_t n_dwr_field::of_eval_font_height(int32_t al_row)
{
    QString answer;
    if (!evaluateForRow(is_font_height_expr, al_row, answer))
        return -1;
    // As for the constant height, the sign is dropped: an answer of "-12" sets size 12.
    inv_format->setfontsize(inv_format->handle, std::abs(toLong(answer)));
    return 1;
}

int16_t n_dwr_field::of_eval_font_italic(int32_t al_row)
{
    QString answer;
    if (!evaluateForRow(is_font_italic_expr, al_row, answer))
        return -1;
    inv_format->setfontitalic(inv_format->handle, isOn(answer) ? 1 : 0);
    return 1;
}

int16_t n_dwr_field::of_eval_font_underline(int32_t al_row)
{
    QString answer;
    if (!evaluateForRow(is_font_underline_expr, al_row, answer))
        return -1;
    inv_format->setfontunderline(inv_format->handle, isOn(answer) ? 1 : 0);
    return 1;
}

int16_t n_dwr_field::of_eval_font_weight(int32_t al_row)
{
    QString answer;
    if (!evaluateForRow(is_font_weight_expr, al_row, answer))
        return -1;
    // A non-numeric answer is not a failure here: it sets the normal weight 400 and returns 1.
    inv_format->setfontweight(inv_format->handle, weightOf(answer));
    return 1;
}

int16_t n_dwr_field::of_eval_font_escapement(int32_t al_row)
{
    QString answer;
    if (!evaluateForRow(is_font_escapement_expr, al_row, answer))
        return -1;
    // Tenths of a degree, as the static format passes them.
    inv_format->setrotation(inv_format->handle, toLong(answer));
    return 1;
}

int16_t n_dwr_field::of_eval_font_face(n_xls_format &anvo_format, int32_t al_row)
{
    QString answer;
    // The forms for the older writer use evaluateRow directly, because they write into the format
    // passed in and do not need the control's own inv_format.
    if (!evaluateRow(is_font_face_expr, al_row, answer))
        return -1;
    const QString face = answer.trimmed();
    if (face.isEmpty())
        return -1;
    anvo_format.of_set_font(face);
    return 1;
}

int16_t n_dwr_field::of_eval_font_height(n_xls_format &anvo_format, int32_t al_row)
{
    QString answer;
    // Here a non-numeric height is a failure, and the size already in the format stays.
    if (!evaluateRow(is_font_height_expr, al_row, answer) || !isNumber(answer))
        return -1;
    anvo_format.of_set_size(int16_t(std::abs(int(toInteger(answer)))));
    return 1;
}

int16_t n_dwr_field::of_eval_font_italic(n_xls_format &anvo_format, int32_t al_row)
{
    QString answer;
    if (!evaluateRow(is_font_italic_expr, al_row, answer))
        return -1;
    anvo_format.of_set_italic(isOn(answer));
    return 1;
}

int16_t n_dwr_field::of_eval_font_underline(n_xls_format &anvo_format, int32_t al_row)
{
    QString answer;
    if (!evaluateRow(is_font_underline_expr, al_row, answer))
        return -1;
    anvo_format.of_set_underline(isOn(answer) ? 1 : 0);
    return 1;
}

int16_t n_dwr_field::of_eval_font_weight(n_xls_format &anvo_format, int32_t al_row)
{
    QString answer;
    if (!evaluateRow(is_font_weight_expr, al_row, answer))
        return -1;
    // The weight is reduced to a flag: an answer of 700 or -700 sets bold, while any other weight,
    // or an answer that is no number, clears it.
    anvo_format.of_set_bold(weightOf(answer) == 700);
    return 1;
}

bool n_dwr_field::evaluateRow(const QString &as_expr, int32_t al_row, QString &answer) const
{
    const int32_t row = displayedRow(al_row);
    // The row after shifting is compared, not the band row: with ii_row_in_detail 3 and 10 data
    // rows, band row 8 gives row 10 and is evaluated, band row 9 gives 11 and is not. The answer
    // is then left unchanged.
    if (row > il_dw_row_count)
        return false;
    // The request goes through the virtual of_describe, so a derived control that overrides it
    // also governs these evaluations. True means only that the question was asked; judging the
    // answer is left to the caller.
    answer = of_describe(evaluateRequest(as_expr, row));
    return true;
}

bool n_dwr_field::evaluateForRow(const QString &as_expr, int32_t al_row, QString &answer) const
{
    // inv_format exists once of_setformat has run with a workbook. Testing it first spares the
    // evaluation when there is nothing to write to, and lets callers use the pointer unchecked
    // after a true result.
    return inv_format && evaluateRow(as_expr, al_row, answer);
}
