#pragma once

// Small readings shared by the files of the DataWindow control.

#include <QColor>
#include <QRect>
#include <QString>

#include <algorithm>

#include "platform/win/SysColor.h"

namespace pb::dw
{
struct DwObject;
}

namespace pb::dwctl
{

// How an item's box takes an entry's shown name, the one reading of the
// drop-down and code table properties. A drop-down DataWindow, a drop-down
// list and a code table on an edit stand for their entries by name: the box
// shows the entry's name for the item's value and takes a name for the
// entry. A drop-down takes typing only with allowedit; a code table on an
// edit without it refuses text that names no entry.
struct EntryNames {
    bool named = false;    // the box stands for entries by their shown names
    bool dropDown = false; // it has a list to open (a drop-down DataWindow or list)
    bool typing = true;    // its edit takes typing
    bool otherText = true; // text that names no entry is taken as it is
};
EntryNames entryNamesOf(const dw::DwObject &o);

inline bool isYes(const QString &v)
{
    return v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

// A colour number (red + 256 green + 65536 blue, or a system colour) as drawn.
inline QColor colorOf(qint64 c)
{
    return toQColor(c);
}

inline QColor colorOf(const QString &text, const QColor &def)
{
    bool ok = false;
    const qint64 c = text.trimmed().toLongLong(&ok);
    return ok ? toQColor(c) : def;
}

// The button of a drop-down that shows its arrow: a square at the right edge of
// the item, centred down it; none where the item is too narrow to hold one.
// Drawing, the in-place edit and the mouse all place it here.
inline QRect dropButtonRect(const QRect &item)
{
    if (item.width() <= item.height())
        return QRect();
    const int side = std::min(item.height(), 18);
    return QRect(item.right() - side + 1, item.top() + (item.height() - side) / 2, side, side);
}

} // namespace pb::dwctl
