#pragma once

#include <QByteArray>
#include <QString>

namespace pb
{

// The process's current directory (native separators, no trailing separator
// except at the root).
QString GetCurrentDirectory();
// The folder that takes the place of the Windows system folder: the program's own.
QString GetSystemDirectory();

inline constexpr int CP_ACP = 0; // the program's 8-bit text: Chinese (GBK)
inline constexpr int CP_UTF8 = 65001;

// Text in a code page (936 GBK, 54936 GB18030, 950 Big5, 1252, 65001 UTF-8, 0 = 936)
// to and from Unicode; unconvertible characters become '?'. An unknown code page
// answers an empty result.
QString MultiByteToWideChar(int codePage, const QByteArray &bytes);
QByteArray WideCharToMultiByte(int codePage, const QString &text);

} // namespace pb
