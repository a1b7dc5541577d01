#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The export's string service: cutting and joining lists, replacing, character
// classes, trimming and padding, keyword lists, code pages and text prepared for
// DataWindow expressions. It keeps no state; every operation answers from its
// arguments alone.
//
// A text may be null (no value), a state apart from the empty text: arguments and
// answers that can be null are std::optional. Lengths and positions count UTF-16
// code units from 1. Arrays are QStringLists whose element k (from 1) is at index
// k - 1; writing element k of a shorter list extends it.
class n_dwr_string
{
public:
    using Text = std::optional<QString>;
    using Flag = std::optional<bool>;
    using Long = std::optional<int32_t>;

    // ---- tokens, lists and replacement ----

    // Joins the non-empty elements with the delimiter into `as_ref_string`: 1, or
    // -1 (nothing written) for a null delimiter or an empty list.
    int32_t of_arraytostring(const QStringList &as_source, const Text &as_delimiter,
                             QString &as_ref_string) const;
    Long of_countoccurrences(const Text &as_source, const Text &as_target) const;
    Long of_countoccurrences(const Text &as_source, const Text &as_target, const Flag &ab_ignorecase) const;
    // Takes the first piece (up to the first separator, matched exactly) off the text.
    Text of_gettoken(Text &as_source, const Text &as_separator) const;
    // Every occurrence replaced, left to right; the inserted text is never searched again.
    Text of_globalreplace(const Text &as_source, const Text &as_old, const Text &as_new) const;
    Text of_globalreplace(const Text &as_source, const Text &as_old, const Text &as_new,
                          const Flag &ab_ignorecase) const;
    Long of_lastpos(const Text &as_source, const Text &as_target) const;
    Long of_lastpos(const Text &as_source, const Text &as_target, const Long &al_start) const;
    // Cuts at a delimiter matched without regard to case; elements past the answer keep
    // what they held. Null for a null argument, 0 for a text of spaces only.
    Long of_parsetoarray(const Text &as_source, const Text &as_delimiter, QStringList &as_array) const;
    Text of_quote(const Text &as_source) const;
    // Cuts with of_gettoken into a list emptied first; at most 32,767 pieces.
    int16_t of_stringtoarray(Text as_source, const Text &as_separator, QStringList &as_result) const;

    // ---- character classes ----

    Flag of_isalpha(const Text &as_source) const;
    Flag of_isalphanum(const Text &as_source) const;
    Flag of_isarithmeticoperator(const Text &as_source) const;
    Flag of_iscomparisonoperator(const Text &as_source) const;
    bool of_isempty(const Text &as_source) const;
    Flag of_isformat(const Text &as_source) const;
    Flag of_islower(const Text &as_source) const;
    Flag of_isnum(const Text &as_source) const;
    Flag of_isprintable(const Text &as_source) const;
    Flag of_ispunctuation(const Text &as_source) const;
    Flag of_isspace(const Text &as_source) const;
    Flag of_isupper(const Text &as_source) const;
    Flag of_iswhitespace(const Text &as_source) const;
    Text of_removenonprint(const Text &as_source) const;
    Text of_removewhitespace(const Text &as_source) const;

    // ---- trimming and padding ----

    Text of_lefttrim(const Text &as_source) const;
    Text of_lefttrim(const Text &as_source, const Flag &ab_remove_spaces) const;
    Text of_lefttrim(const Text &as_source, const Flag &ab_remove_spaces,
                     const Flag &ab_remove_nonprint) const;
    Text of_righttrim(const Text &as_source) const;
    Text of_righttrim(const Text &as_source, const Flag &ab_remove_spaces) const;
    Text of_righttrim(const Text &as_source, const Flag &ab_remove_spaces,
                      const Flag &ab_remove_nonprint) const;
    Text of_trim(const Text &as_source) const;
    Text of_trim(const Text &as_source, const Flag &ab_remove_spaces) const;
    Text of_trim(const Text &as_source, const Flag &ab_remove_spaces, const Flag &ab_remove_nonprint) const;
    Text of_padleft(const Text &as_source, const Long &al_length) const;
    Text of_padleft(const Text &as_source, const Long &al_length, const Text &as_symbol) const;
    Text of_padright(const Text &as_source, const Long &al_length) const;
    Text of_padright(const Text &as_source, const Long &al_length, const Text &as_symbol) const;
    // Every line loses its trailing spaces and the empty lines at the end go.
    QString of_remove_last_spaces_and_empty_rows(const Text &as_source) const;
    QString of_remove_last_spaces_empty_rows(const Text &as_source) const;

    // ---- keyword lists, code pages, expression text, words ----

    Text of_getkeyvalue(const Text &as_source, const Text &as_keyword, const Text &as_separator) const;
    // Sets every entry of the keyword: 1, or -1 when none matched (list unchanged);
    // null (list unchanged) for a null argument. Never adds an entry.
    std::optional<int16_t> of_setkeyvalue(Text &as_source, const Text &as_keyword, const Text &as_keyvalue,
                                          const Text &as_separator) const;
    Text of_dos2win(const Text &str) const;
    Text of_win2dos(const Text &str) const;
    QString of_text_for_expression(const Text &a_str) const;
    Text of_text_for_text(const Text &a_str) const;
    Text of_wordcap(const Text &as_source) const;
};
