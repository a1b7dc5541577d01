#pragma once

#include <QString>

namespace pb
{

// The 4GL's description of the machine (GetEnvironment). This run time
// presents itself as the 4GL's release 12.5 on the Windows NT family 6.1,
// the newest system the program's version tests know, so that they pick
// their current behaviour; the screen is the real one.
struct Environment {
    enum class OSKind { Windows, WindowsNT };
    enum class CharSetKind { ANSI, Unicode };

    OSKind OSType = OSKind::WindowsNT;
    int OSMajorRevision = 6;
    int OSMinorRevision = 1;
    int PBMajorRevision = 12;
    int PBMinorRevision = 5;
    CharSetKind CharSet = CharSetKind::Unicode;
    // Screen size in pixels and colour depth.
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    qint64 NumberOfColors = 0;
};

// Fills `env`: 1, or -1 when there is no screen to describe (the other
// fields are filled all the same).
int GetEnvironment(Environment &env);

} // namespace pb
