#pragma once

namespace tallyra
{

// Wires the program's windows together: the main window that a login opens,
// and the dialog behind each command of the main window. Called once by the
// program, and by every test or benchmark that drives the windows the way the
// program does. Calling it again changes nothing.
void wireWindows();

} // namespace tallyra
