#pragma once

// What the program installs into the platform layer before its first window:
// the colours of system colour codes, the stand-ins for the Windows font faces
// the windows are designed with, and the application's icon. Tests that look
// at windows as the program shows them call it too.
void installPlatformServices();
