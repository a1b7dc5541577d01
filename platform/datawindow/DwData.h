#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

#include "platform/datawindow/DwModel.h"
#include "platform/runtime/Value.h"

namespace pb
{

enum class DwBuffer { Primary = 0, Filter = 1, Delete = 2 };
enum class DwItemStatus { NotModified, DataModified, New, NewModified };

namespace dw
{

// The rows of a DataWindow: items stored column by column in the column's own
// kind (so 100,000 rows cost a few vectors, not a Value per item), and three
// buffers that hold physical row numbers. Moving a row between buffers, sorting
// and filtering only move these numbers. Two DataWindows sharing data share one
// DwData.
class DwData
{
public:
    explicit DwData(const QList<ColKind> &kinds = {});

    int columnCount() const { return int(cols_.size()); }
    ColKind kind(int col) const { return cols_[col].kind; }
    QList<ColKind> kinds() const;
    int physicalCount() const { return rows_; }

    // Appends an empty (all null) physical row and answers its number.
    int addRow();
    // Takes back the row addRow answered last, before any buffer holds it.
    void removeLastRow();
    // Drops every row of every buffer.
    void clear();
    void reserve(int rows);

    bool isNull(int phys, int col) const { return cols_[col].null[phys] != 0; }
    Value get(int phys, int col) const;
    double number(int phys, int col) const { return cols_[col].d[phys]; }
    // The date and time of a non-null date-time item, with no time-zone work.
    void dateTimeParts(int phys, int col, QDate *date, QTime *time) const;
    QString string(int phys, int col) const;
    // The stored characters of a non-null text item, valid until the rows change.
    QStringView stringView(int phys, int col) const
    {
        const Column &c = cols_[col];
        return QStringView(c.chars.data() + c.sOff[phys], qsizetype(c.sLen[phys]));
    }
    // Stores `v` converted to the column's kind; false when it does not convert
    // (text that is no number into a number column, ...). Null always converts.
    bool set(int phys, int col, const Value &v);
    // Fast setters used while retrieving.
    void setString(int phys, int col, QStringView s);
    // Text given as UTF-8 (as the database hands it over).
    void setStringUtf8(int phys, int col, const char *s, qsizetype n);
    void setNumber(int phys, int col, double d);
    void setNull(int phys, int col);
    void setDateTimeMs(int phys, int col, qint64 packed);

    DwItemStatus rowStatus(int phys) const { return DwItemStatus(status_[phys]); }
    void setRowStatus(int phys, DwItemStatus s) { status_[phys] = uint8_t(s); }
    bool itemModified(int phys, int col) const;
    void setItemModified(int phys, int col, bool on);
    void clearItemModified(int phys);
    bool anyItemModified(int phys) const;

    // Values as retrieved, kept for rows whose items changed (keys of UPDATE/DELETE).
    Value original(int phys, int col) const;
    void rememberOriginal(int phys);
    void forgetOriginal(int phys) { originals_.remove(phys); }

    std::vector<int> &buffer(DwBuffer b) { return buf_[int(b)]; }
    const std::vector<int> &buffer(DwBuffer b) const { return buf_[int(b)]; }

    // Changes whenever rows, their order or an item change (cache key). No
    // two sets of rows share a version: each starts its own range.
    quint64 version() const { return version_; }
    void touch() { ++version_; }

    // Packing of date-times: julian day * 86400000 + msecs of the day.
    static qint64 packDateTime(const QDate &d, const QTime &t);
    // Reads a date with an optional time from the start of `s` (after
    // blanks); *end, when asked for, is where the reading stopped.
    static bool parseDateTime(const QString &s, qint64 *packed, bool *hasTime = nullptr,
                              qsizetype *end = nullptr);

private:
    // The short texts of a column stored so far, each once: an open-addressed
    // table of slices of the column's character array, looked up by the text's
    // characters without making a string of them.
    struct SharedTexts {
        std::vector<uint32_t> table; // 0: empty, else 1 + index into off/len
        std::vector<uint32_t> off, len;
        uint32_t hits = 0;
        bool givenUp = false; // the column's texts hardly repeat: no longer looked up
        void clear();
    };
    // Texts of a column live in one character array; each item is a slice of it,
    // and a short text that repeats (a code, a name) is stored once.
    struct Column {
        ColKind kind = ColKind::String;
        std::vector<uint32_t> sOff;
        std::vector<uint32_t> sLen;
        std::vector<char16_t> chars;
        SharedTexts shared;
        std::vector<double> d;
        std::vector<qint64> t; // date: julian day; time: msecs; datetime: packed
        std::vector<uint8_t> null;
    };
    std::vector<Column> cols_;
    std::vector<char16_t> scratch_; // UTF-8 decoded for setStringUtf8
    std::vector<uint8_t> status_;
    std::vector<uint64_t> modBits_; // wordsPerRow_ words per row
    int wordsPerRow_ = 1;
    int rows_ = 0;
    std::vector<int> buf_[3];
    QHash<int, QList<Value>> originals_;
    static quint64 firstVersion();
    quint64 version_ = firstVersion();
};

} // namespace dw
} // namespace pb
