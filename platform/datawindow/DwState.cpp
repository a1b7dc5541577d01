// GetFullState and SetFullState: the object's syntax, its rows in every buffer
// with their statuses, and the children (drop-downs, nested reports).
#include "platform/datawindow/DwEngine.h"

#include <QDataStream>
#include <QIODevice>

#include "platform/datawindow/DataWindowChild.h"

namespace pb
{

using namespace dw;

namespace
{

constexpr quint32 kMagic = 0x50424653; // "PBFS"
// SetFullState accepts this number only and reads the fields by position, so a change to the
// layout needs a new number.
constexpr quint32 kVersion = 1;

// Writes a one-byte type and then the value; null is the type byte alone. readValue must read the
// same types in the same form, or everything after the value is read out of place.
void writeValue(QDataStream &s, const Value &v)
{
    s << quint8(v.type());
    switch (v.type()) {
    case Value::Type::Null:
        break;
    case Value::Type::String:
        s << v.toString();
        break;
    case Value::Type::Number:
        s << v.toDouble();
        break;
    case Value::Type::Date:
        s << v.toDate();
        break;
    case Value::Type::Time:
        s << v.toTime();
        break;
    case Value::Type::DateTime:
        // Written as separate date and time with no time zone, and joined again by wallClock in
        // readValue.
        s << v.toDateTime().date() << v.toDateTime().time();
        break;
    case Value::Type::Boolean:
        s << v.toBool();
        break;
    }
}

// An unknown type byte gives null and takes no further bytes from the stream.
Value readValue(QDataStream &s)
{
    quint8 t = 0;
    s >> t;
    switch (Value::Type(t)) {
    case Value::Type::Null:
        return Value();
    case Value::Type::String: {
        QString x;
        s >> x;
        return Value(x);
    }
    case Value::Type::Number: {
        double d = 0;
        s >> d;
        return Value(d);
    }
    case Value::Type::Date: {
        QDate d;
        s >> d;
        return Value(d);
    }
    case Value::Type::Time: {
        QTime x;
        s >> x;
        return Value(x);
    }
    case Value::Type::DateTime: {
        QDate d;
        QTime x;
        s >> d >> x;
        return Value(wallClock(d, x));
    }
    case Value::Type::Boolean: {
        bool b = false;
        s >> b;
        return Value(b);
    }
    }
    return Value();
}

} // namespace

// Writes a header, the rows buffer by buffer, the children and the nested reports, in the order
// SetFullState reads them. Returns the size in bytes, or -1 without a model.
long DwEngine::GetFullState(QByteArray &blob) const
{
    if (!model_)
        return -1;
    blob.clear();
    QDataStream s(&blob, QIODevice::WriteOnly);
    // Fixes the encoding of Qt's types, so a blob does not depend on the Qt release that wrote it.
    // The reader must set the same version.
    s.setVersion(QDataStream::Qt_6_0);
    s << kMagic << kVersion << model_->toSyntax() << dataObject_ << filter_ << sort_ << qint64(currentRow_);
    const DwData &d = *data_;
    const int ncol = d.columnCount();
    s << qint32(ncol);
    for (DwBuffer b : {DwBuffer::Primary, DwBuffer::Filter, DwBuffer::Delete}) {
        const auto &rows = d.buffer(b);
        s << qint32(rows.size());
        // Physical numbers are not written: a row is known in the blob by its buffer and its place
        // there, since loading gives it a new number.
        for (int p : rows) {
            s << quint8(d.rowStatus(p));
            for (int c = 0; c < ncol; ++c) {
                s << bool(d.itemModified(p, c));
                writeValue(s, d.get(p, c));
                // The retrieved value, for rows whose keys must still find the stored row.
                writeValue(s, d.original(p, c));
            }
        }
    }
    s << qint32(children_.size());
    for (const auto &[name, child] : children_) {
        QByteArray sub;
        // Recursive: the child's blob holds its own children and nested reports in turn.
        child->dwc->GetFullState(sub);
        s << name << sub;
    }
    // Nested reports: per parent row, by its place (buffer, position).
    s << qint32(nested_.size());
    for (const auto &[name, perRow] : nested_) {
        s << name;
        for (DwBuffer b : {DwBuffer::Primary, DwBuffer::Filter, DwBuffer::Delete}) {
            const auto &rows = d.buffer(b);
            s << qint32(rows.size());
            for (int p : rows) {
                auto it = perRow.find(p);
                // A row without a state writes an empty array to hold its place, so the n-th entry
                // belongs to the n-th row of the buffer.
                s << (it == perRow.end() ? QByteArray() : it->second);
            }
        }
    }
    return blob.size();
}

// Rebuilds the object from its syntax, then fills in rows, children and nested reports. A -1
// before Create leaves the engine as it was; after it, the new definition is already in place.
long DwEngine::SetFullState(const QByteArray &blob)
{
    QDataStream s(blob);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    QString syntax, object, filter, sort;
    qint64 current = 0;
    s >> magic >> version;
    if (magic != kMagic || version != kVersion)
        return -1;
    s >> syntax >> object >> filter >> sort >> current;
    if (s.status() != QDataStream::Ok)
        return -1;
    QString err;
    if (Create(syntax, &err) != 1)
        return -1;
    dataObject_ = object;
    filter_ = filter;
    sort_ = sort;
    qint32 ncol = 0;
    s >> ncol;
    // Taken after Create, so that it refers to the rows of the new definition.
    DwData &d = *data_;
    // Each row below is read as ncol items, so the count must match the columns that the syntax
    // has just produced.
    if (ncol != d.columnCount())
        return -1;
    for (DwBuffer b : {DwBuffer::Primary, DwBuffer::Filter, DwBuffer::Delete}) {
        qint32 count = 0;
        s >> count;
        if (count < 0 || s.status() != QDataStream::Ok)
            return -1;
        auto &rows = d.buffer(b);
        for (qint32 r = 0; r < count; ++r) {
            quint8 st = 0;
            s >> st;
            int p = d.addRow();
            QList<Value> originals;
            bool differs = false;
            for (int c = 0; c < ncol; ++c) {
                bool mod = false;
                s >> mod;
                Value v = readValue(s);
                Value o = readValue(s);
                d.set(p, c, v);
                d.setItemModified(p, c, mod);
                originals << o;
                if (!(o == v))
                    differs = true;
            }
            d.setRowStatus(p, DwItemStatus(st));
            if (differs) {
                // Keep the retrieved values for the keys of a later Update.
                QList<Value> now;
                // rememberOriginal works on the values the row holds at that moment, so the
                // originals are put in first and the current values put back after it. For an item
                // retrieved as A and changed to B, the row holds B, then A while it is remembered,
                // then B again.
                for (int c = 0; c < ncol; ++c) {
                    now << d.get(p, c);
                    d.set(p, c, originals[c]);
                }
                d.rememberOriginal(p);
                for (int c = 0; c < ncol; ++c)
                    d.set(p, c, now[c]);
            }
            rows.push_back(p);
        }
    }
    qint32 nchild = 0;
    s >> nchild;
    // The status test ends the loop when the blob runs out, whatever count it claimed.
    for (qint32 k = 0; k < nchild && s.status() == QDataStream::Ok; ++k) {
        QString name;
        QByteArray sub;
        s >> name >> sub;
        DataWindowChild *ch = nullptr;
        // A child that the new definition lacks is passed over; its bytes are already read, so the
        // next name is still found in its place.
        if (GetChild(name, &ch) == 1 && ch)
            ch->SetFullState(sub);
    }
    qint32 nrep = 0;
    s >> nrep;
    for (qint32 k = 0; k < nrep && s.status() == QDataStream::Ok; ++k) {
        QString name;
        s >> name;
        auto &perRow = nested_[name];
        for (DwBuffer b : {DwBuffer::Primary, DwBuffer::Filter, DwBuffer::Delete}) {
            qint32 count = 0;
            s >> count;
            const auto &rows = d.buffer(b);
            for (qint32 r = 0; r < count; ++r) {
                QByteArray sub;
                s >> sub;
                // Translates the place in the buffer back to the new physical number. Empty
                // entries are rows without a state, and entries beyond the last row are read but
                // dropped.
                if (!sub.isEmpty() && r < qint32(rows.size()))
                    perRow[rows[size_t(r)]] = sub;
            }
        }
    }
    if (s.status() != QDataStream::Ok)
        return -1;
    d.touch();
    ++nestedGeneration_;
    // Capped to the rows present: a saved row 7 with five rows loaded becomes 5, and with no rows
    // 0. It is set before the notification, so that listeners see the final position.
    currentRow_ = std::min<long>(long(current), RowCount());
    // A control shows the state it was given at once.
    notifyRowsReplaced();
    return blob.size();
}

} // namespace pb
