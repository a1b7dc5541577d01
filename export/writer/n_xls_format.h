#pragma once

#include "export/writer/n_xls_subroutines_v97.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// Cell format of the older writer family. It keeps the full setter interface
// of a cell format, but the setters keep nothing and answer fixed results;
// what it carries is the XF index a legacy workbook gives it on registration.
// Overloads that take a QByteArray take UTF-16 text in a blob. The setters the
// export's controls call are virtual, so a caller's values can be observed.
class n_xls_format
{
public:
    n_xls_format();
    virtual ~n_xls_format();
    n_xls_format(const n_xls_format &) = delete;
    n_xls_format &operator=(const n_xls_format &) = delete;

    std::unique_ptr<n_xls_subroutines_v97> invo_sub;
    // 0 until a legacy workbook registers the format.
    int16_t ii_xf_index = 0;

    // Copies nothing; 0.
    int16_t of_copy(const n_xls_format &anvo_format);
    // Always "": every such format shares one key.
    virtual QString of_get_format_key() const;

    virtual int16_t of_set_align(const QString &as_align);
    virtual int16_t of_set_bg_color(int32_t al_colorindex);
    int16_t of_set_bg_color(const QString &as_color);
    virtual int16_t of_set_bold(bool ab_bold);
    int16_t of_set_border(int16_t ai_border_style);
    int16_t of_set_border_color(int32_t al_color_index);
    int16_t of_set_border_color(const QString &as_color);
    int16_t of_set_bottom(int16_t ai_border_style);
    int16_t of_set_bottom_color(int32_t al_color_index);
    int16_t of_set_bottom_color(const QString &as_color);
    virtual int16_t of_set_color(int32_t al_colorindex);
    int16_t of_set_color(const QString &as_color);
    int16_t of_set_fg_color(int32_t al_colorindex);
    int16_t of_set_fg_color(const QString &as_color);
    int16_t of_set_font(const QByteArray &ab_fontname);
    virtual int16_t of_set_font(const QString &as_fontname);
    int16_t of_set_hidden(bool ab_option);
    virtual int16_t of_set_italic(bool ab_italic);
    int16_t of_set_left(int16_t ai_border_style);
    int16_t of_set_left_color(int32_t al_color_index);
    int16_t of_set_left_color(const QString &as_color);
    int16_t of_set_locked(bool ab_option);
    int16_t of_set_merge();
    int16_t of_set_merge_range();
    int16_t of_set_num_format(const QByteArray &ab_num_format);
    int16_t of_set_num_format(int16_t ai_builtin_format);
    virtual int16_t of_set_num_format(const QString &as_num_format);
    int16_t of_set_outline(bool ab_option);
    int16_t of_set_pattern(int16_t ai_pattern);
    int16_t of_set_right(int16_t ai_border_style);
    int16_t of_set_right_color(int32_t al_color_index);
    int16_t of_set_right_color(const QString &as_color);
    int16_t of_set_rotation(int16_t ai_rotation);
    int16_t of_set_script(int16_t ai_script);
    virtual int16_t of_set_size(int16_t ai_size);
    int16_t of_set_strikeout(bool ab_option);
    int16_t of_set_text_justlast();
    int16_t of_set_text_wrap(bool ab_text_wrap);
    int16_t of_set_top(int16_t ai_border_style);
    int16_t of_set_top_color(int32_t al_color_index);
    int16_t of_set_top_color(const QString &as_color);
    virtual int16_t of_set_underline(int16_t ai_style);

private:
    // The code-page text of a UTF-16 blob, read back as a string.
    QString ansiTextOf(const QByteArray &blob) const;
};
