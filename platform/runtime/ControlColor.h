#pragma once

#include <QColor>
#include <QtGlobal>

#include <functional>

namespace pb
{

// Colours of windows and controls come as 4GL colour values: red + 256*green
// + 65536*blue, or codes above that range for system colours and
// transparency. The run time resolves plain values itself; the codes go
// through a resolver that the program installs at start (the system colour
// table lives with the Windows-function layer). Without a resolver, or for
// a negative value, the colour is invalid, which means "leave the palette's".
using ControlColorResolver = std::function<QColor(qint64)>;
void setControlColorResolver(ControlColorResolver resolver);
QColor controlColor(qint64 pbColor);

} // namespace pb
