#pragma once

// A growing buffer of BIFF records: numbers little-endian, each record a 16-bit type,
// a 16-bit length and its data.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtEndian>

#include <cstring>

#include "platform/workbook/BigMemory.h"

namespace wbl::detail
{

// The longest text a cell holds, in UTF-16 units.
constexpr qsizetype kMaxTextLength = 32767;

// At most `max` units of a text, one fewer where the cut would part a surrogate pair:
// readers decode what is written, and half a character is no text.
inline qsizetype wholeCharacters(QStringView s, qsizetype max)
{
    if (s.size() <= max)
        return s.size();
    if (max > 0 && s.at(max - 1).isHighSurrogate() && s.at(max).isLowSurrogate())
        return max - 1;
    return max;
}
inline QStringView leftWhole(QStringView s, qsizetype max)
{
    return s.left(wholeCharacters(s, max));
}
inline QString leftWhole(const QString &s, qsizetype max)
{
    return s.left(wholeCharacters(s, max));
}

class BiffBuffer
{
public:
    static constexpr int kMaxRecordData = 8224;

    // Records are appended a few bytes at a time, millions of them.
    ByteBuffer data;

    qint64 size() const { return qint64(data.size()); }

    void u8(quint8 v) { data.push_back(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        data.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        data.append(b, 4);
    }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian<quint64>(bits, b);
        data.append(b, 8);
    }
    void zeros(int n) { data.append(size_t(n), '\0'); }
    void bytes(const QByteArray &b) { data.append(b.constData(), size_t(b.size())); }

    // Starts a record; end() writes its length.
    void begin(quint16 type)
    {
        recordStart_ = data.size();
        u16(type);
        u16(0);
    }
    void end()
    {
        const qint64 len = data.size() - recordStart_ - 4;
        qToLittleEndian<quint16>(quint16(len), &data[size_t(recordStart_) + 2]);
    }
    qint64 recordStart() const { return recordStart_; }

    void patch32(qint64 at, quint32 v) { qToLittleEndian<quint32>(v, &data[size_t(at)]); }

    static bool needsWide(QStringView s)
    {
        for (QChar c : s) {
            if (c.unicode() > 0xFF)
                return true;
        }
        return false;
    }
    // Characters of a string after its option byte: one byte each when all fit.
    void chars(QStringView s, bool wide)
    {
        if (wide) {
            const size_t at = data.size();
            data.resize(at + size_t(s.size()) * 2);
            char *p = &data[at];
            for (QChar c : s) {
                qToLittleEndian<quint16>(c.unicode(), p);
                p += 2;
            }
        } else {
            for (QChar c : s)
                u8(quint8(c.unicode()));
        }
    }
    // String with an 8-bit length (font names, sheet names).
    void shortString(const QString &s)
    {
        const bool wide = needsWide(s);
        u8(quint8(s.size()));
        u8(wide ? 1 : 0);
        chars(s, wide);
    }
    // String with a 16-bit length (number formats, header and footer).
    void longString(const QString &s)
    {
        const bool wide = needsWide(s);
        u16(quint16(s.size()));
        u8(wide ? 1 : 0);
        chars(s, wide);
    }

private:
    qint64 recordStart_ = 0;
};

} // namespace wbl::detail
