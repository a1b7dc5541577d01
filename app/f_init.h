#pragma once

#include <QString>

#include <memory>

class u_external_function_win32;

// Start-up: the wrapper object, the working directory and the single-instance
// test. 1 when this copy is the only one, -1 when another runs. When the wrapper
// object cannot be made or the working directory cannot be read it shows why and
// stops the program (see haltProgram).
int f_init(const QString &papp);

// The working folder, as well as it can be shown, when its name cannot be
// carried in the program's paths: the system gives it as bytes that are no
// UTF-8 (a folder named on a system with another code page), each of which
// is shown as \xFF. Every path the program would form from it would name
// another folder. "" when the name carries.
QString startFolderNameUnusable();

// Why the program cannot start without a home folder: HOME is not set (or is
// empty), so the user's settings have no place; "" when it is set. Nothing
// has been written or made when it answers.
QString homeFolderRefusal();

// A message of start-up: "提示信息" with the information icon, as every one
// of them, the failures included.
void startupMessage(const QString &text);

// Creates the wrapper object by its class name into `puoext`; true when it holds
// a valid object afterwards.
bool gfcreateextfun(std::unique_ptr<u_external_function_win32> &puoext);

// Looks for a top-level window titled exactly `pswintitle`, else for one titled
// "系统登录", and brings it to the front: 1, or -1 when neither exists.
int gif_activeapp(const QString &pswintitle);

// Ends the program at once after a fatal start-up message (no window is open and
// no connection exists then): the application object stops before any window
// opens. haltRequested() then tells start-up code to return without going on.
void haltProgram();
bool haltRequested();
