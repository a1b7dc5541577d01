/*
 * Setters here answer a fixed result without looking at their argument, except the two blob forms,
 * for the font name and the number format. Those turn the blob into a string through invo_sub and
 * pass it to the QString overload, so an override of that overload sees the values of both forms.
 * No body here writes ii_xf_index: it stays 0 until n_xls_workbook::of_reg_format sets it, using
 * the key from of_get_format_key to tell known formats from new ones.
 */
#include "export/writer/n_xls_format.h"

n_xls_format::n_xls_format() : invo_sub(std::make_unique<n_xls_subroutines_v97>()) {}

n_xls_format::~n_xls_format() = default;

// Goes to code-page bytes and back to UTF-16 before making the string, so the result is the text
// in the form the code page gives it. Neither call names a code page, so both directions rest on
// the converter's own choice.
QString n_xls_format::ansiTextOf(const QByteArray &blob) const
{
    return n_cst_unicode::textFromBlob(invo_sub->to_unicode(invo_sub->to_ansi(blob)));
}

int16_t n_xls_format::of_copy(const n_xls_format &)
{
    return 0;
}
QString n_xls_format::of_get_format_key() const
{
    return QString("");
}

int16_t n_xls_format::of_set_align(const QString &)
{
    return 0;
}
int16_t n_xls_format::of_set_bg_color(int32_t)
{
    return 0;
}
int16_t n_xls_format::of_set_bg_color(const QString &)
{
    return 0;
}
int16_t n_xls_format::of_set_bold(bool)
{
    return 0;
}
int16_t n_xls_format::of_set_border(int16_t)
{
    return 0;
}
int16_t n_xls_format::of_set_border_color(int32_t)
{
    return 0;
}
int16_t n_xls_format::of_set_border_color(const QString &)
{
    return 0;
}
int16_t n_xls_format::of_set_bottom(int16_t)
{
    return 0;
}
int16_t n_xls_format::of_set_bottom_color(int32_t)
{
    return 0;
}
int16_t n_xls_format::of_set_bottom_color(const QString &)
{
    return 0;
}
int16_t n_xls_format::of_set_color(int32_t)
{
    return 0;
}
int16_t n_xls_format::of_set_color(const QString &)
{
    return 0;
}
int16_t n_xls_format::of_set_fg_color(int32_t)
{
    return 0;
}
int16_t n_xls_format::of_set_fg_color(const QString &)
{
    return 0;
}
// The converted argument is a QString, so the call picks the virtual overload below and not this
// one again.
int16_t n_xls_format::of_set_font(const QByteArray &ab_fontname)
{
    return of_set_font(ansiTextOf(ab_fontname));
}
int16_t n_xls_format::of_set_font(const QString &)
{
    return 0;
}
int16_t n_xls_format::of_set_hidden(bool)
{
    return 0;
}
int16_t n_xls_format::of_set_italic(bool)
{
    return 0;
}
int16_t n_xls_format::of_set_left(int16_t)
{
    return 0;
}
int16_t n_xls_format::of_set_left_color(int32_t)
{
    return 0;
}
int16_t n_xls_format::of_set_left_color(const QString &)
{
    return 0;
}
int16_t n_xls_format::of_set_locked(bool)
{
    return 0;
}
int16_t n_xls_format::of_set_merge()
{
    return 0;
}
// Answers 1, where the setters around it answer 0.
int16_t n_xls_format::of_set_merge_range()
{
    return 1;
}
// Same route as the font name: convert first, then the virtual QString overload decides the
// answer.
int16_t n_xls_format::of_set_num_format(const QByteArray &ab_num_format)
{
    return of_set_num_format(ansiTextOf(ab_num_format));
}
int16_t n_xls_format::of_set_num_format(int16_t)
{
    return 0;
}
int16_t n_xls_format::of_set_num_format(const QString &)
{
    return 0;
}
int16_t n_xls_format::of_set_outline(bool)
{
    return 0;
}
int16_t n_xls_format::of_set_pattern(int16_t)
{
    return 0;
}
int16_t n_xls_format::of_set_right(int16_t)
{
    return 0;
}
int16_t n_xls_format::of_set_right_color(int32_t)
{
    return 0;
}
int16_t n_xls_format::of_set_right_color(const QString &)
{
    return 0;
}
int16_t n_xls_format::of_set_rotation(int16_t)
{
    return 0;
}
int16_t n_xls_format::of_set_script(int16_t)
{
    return 0;
}
int16_t n_xls_format::of_set_size(int16_t)
{
    return 0;
}
int16_t n_xls_format::of_set_strikeout(bool)
{
    return 0;
}
int16_t n_xls_format::of_set_text_justlast()
{
    return 0;
}
int16_t n_xls_format::of_set_text_wrap(bool)
{
    return 0;
}
int16_t n_xls_format::of_set_top(int16_t)
{
    return 0;
}
int16_t n_xls_format::of_set_top_color(int32_t)
{
    return 0;
}
int16_t n_xls_format::of_set_top_color(const QString &)
{
    return 0;
}
int16_t n_xls_format::of_set_underline(int16_t)
{
    return 0;
}
