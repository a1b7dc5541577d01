#pragma once

#include <QDateTime>

#include "platform/runtime/Dialogs.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Run.h"
#include "platform/runtime/Window.h"

// The seams through which tests hold the run time still: the screen's dpi and
// the clock; and the handlers in place of the message box, the file dialogs,
// Run and the modal loop as they stand, for a test's helper that installs its
// own to put back when it goes. The program itself never calls them.
namespace pb
{

// Forces the logical dpi that units convert with; 0 or less returns to the
// screen's.
void setLogicalDpiForTesting(double dpi);

// Fixes the clock that Today/Now/TodayNow read (tests of date-dependent
// texts); an invalid date-time returns to the system clock.
void setNowForTesting(const QDateTime &now);

// The handlers set now (setMessageBoxHandler, setFileDialogHandler,
// setRunHandler, setModalHandler); null where the real one serves.
MessageBoxHandler messageBoxHandler();
FileDialogHandler fileDialogHandler();
RunHandler runHandler();
ModalHandler modalHandler();

} // namespace pb
