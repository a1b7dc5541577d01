#pragma once

// Small readings shared by the files of the DataWindow control.

#include <QColor>
#include <QString>

#include "platform/win/SysColor.h"

namespace pb::dwctl
{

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

} // namespace pb::dwctl
