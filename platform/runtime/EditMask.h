#pragma once

#include "platform/runtime/DisplayFormat.h"
#include "platform/runtime/Value.h"

#include <QList>
#include <QPair>
#include <QString>

namespace pb
{

// An edit mask of the edit-mask edit style: what may be typed into a field and
// how the typed text becomes a value.
// - dates and times: yyyy yy mm dd hh mm ss (for example "yyyy-mm-dd hh:mm:ss",
//   "yyyy年mm月"); each letter stands for one digit, everything else is fixed text;
// - numbers: # a digit, 0 a digit shown even when zero, "," grouping, "." the
//   decimal point (for example "###,##0.00", "#####");
// - text: # a digit, a a letter or digit, x any character, ! any character shown in
//   upper case, ^ in lower case; everything else is fixed text.
class EditMask
{
public:
    EditMask() = default;
    EditMask(const QString &mask, ColumnKind kind);

    const QString &mask() const { return mask_; }
    ColumnKind kind() const { return kind_; }
    bool isEmpty() const { return mask_.isEmpty(); }

    // The text the field shows for a value; a null shows the empty mask.
    QString display(const Value &v) const;
    // The mask with every place to type as a blank ("    -  -  " for "yyyy-mm-dd").
    QString blank() const;
    // Whether `c` may stand at position `pos` (0-based) of the field's text. The
    // first of the two digits of a month, day, hour, minute or second takes no
    // digit that would start a number beyond its range (a month's, 0 or 1).
    bool accepts(int pos, QChar c) const;
    // Whether position `pos` is fixed text, which the caret passes over (also
    // out of range; a number mask has none).
    bool isFixed(int pos) const;

    // The part of a date or time that a position belongs to.
    enum class Section { None, Year, Month, Day, Hour, Minute, Second };
    // None for fixed text, out of range and masks of no date or time.
    Section sectionAt(int pos) const;
    bool hasSection(Section s) const;

    // The input mask of Qt's line edit that types this mask place by place,
    // blank places shown as blanks; empty for a number mask, which is typed freely.
    QString inputMask() const;
    // Where a pasted text goes when it is taken as typed from position `from`:
    // each character fills the next place, fixed text passed over (a character
    // that is the fixed text there passes it too), under the place's rule (see
    // accepts). A date written in a common form ("2021/7/5", "2021-07-05",
    // "2021年7月5日", with or without a time of day) fills the places of its
    // parts whole, wherever `from` stands. The places and their characters, in
    // order; empty when the text cannot fill the places (then nothing is taken).
    QList<QPair<int, QChar>> pastePlaces(int from, const QString &pasted) const;
    // Lays typed characters into the mask: fixed text is skipped over and characters
    // that may not stand in their place are dropped ("20240301" -> "2024-03-01").
    QString applyTyping(const QString &typed) const;
    // Reads the field's text back into a value. An empty field (only blanks and fixed
    // text) gives null. False, with *error set, when the text is no valid value for
    // the mask (a month 13, too many digits, letters in a number ...).
    bool parse(const QString &text, Value *out, QString *error = nullptr) const;

private:
    struct Slot {
        enum class Type {
            Fixed,
            Year,
            Month,
            Day,
            Hour,
            Minute,
            Second,
            Digit,
            Alnum,
            Any,
            Upper,
            Lower
        } type;
        QChar fixed;
        int field = -1; // for date/time slots: the index of the field they belong to
    };
    QString mask_;
    ColumnKind kind_ = ColumnKind::String;
    QList<Slot> slots_;
    bool numeric_ = false;
    int maxInt_ = 0;
    int maxFrac_ = 0;

    bool isTemporal() const;
    bool slotAccepts(const Slot &s, QChar c) const;
    QList<QPair<int, QChar>> writtenDatePlaces(const QString &pasted) const;
};

} // namespace pb
