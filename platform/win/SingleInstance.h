#pragma once

#include <QString>
#include <QtGlobal>

namespace pb
{

using HANDLE = quintptr;
using HWND = quintptr;

inline constexpr quint32 ERROR_SUCCESS = 0;
inline constexpr quint32 ERROR_ALREADY_EXISTS = 183;

// A named mutex for the single-instance rule: a lock file of that name in the
// user's runtime folder ($XDG_RUNTIME_DIR, else the temporary folder), held for the
// life of the process. Answers a handle (> 0), or 0 on failure. When a live
// process already holds the name, GetLastError() answers ERROR_ALREADY_EXISTS and
// the handle owns nothing. The first holder also answers the window look-ups of
// later copies (FindWindowA, SetForegroundWindow below).
HANDLE CreateMutexA(void *securityAttributes, bool initialOwner, const QString &name);
// The error of the last CreateMutexA of this thread.
quint32 GetLastError();
// Releases the mutex (when this process holds it) and forgets the handle.
bool CloseHandle(HANDLE handle);

// A top-level window with exactly this title: a visible window of this process,
// or, in a later copy, one of the copy that holds a mutex of this process's
// CreateMutexA. Answers a window handle, or 0 when there is none. The class name
// is not looked at.
HWND FindWindowA(const char *className, const QString &title);
// Brings the window to the front and activates it; true when it was found.
bool SetForegroundWindow(HWND window);

} // namespace pb
