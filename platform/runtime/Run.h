#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pb
{

// Starts a program the way the 4GL's Run does, mapped onto this system:
//   "calc.exe"         -> a calculator found on PATH
//   "notepad.exe [f]"  -> a text editor (the file argument passed on; with
//                         one and no editor, the desktop's opener)
//   "msinfo32.exe"     -> a system-information tool
//   "hh <file.chm>"    -> the HTML help: in the program's own help viewer
//                         when one is set (setHelpViewer), else in the
//                         browser (xdg-open); the help file name mapped by
//                         the help table below
//   anything else      -> the program of that name on PATH, arguments as given
// The command is split into words (double quotes group); nothing goes
// through a shell. The program starts detached. Answers 1 when it started,
// -1 when no program could be found or started. Then, for the mapped
// commands (and any program found but not started), a message box names
// what is missing (runFailureMessage); other commands fail silently.
int Run(const QString &command);
// The message Run shows when `command` finds nothing to start; "" for none.
QString runFailureMessage(const QString &command);

// The program's own help viewer: shows a help page (a file or a resource
// path) and answers whether it could. Null: help goes to the browser.
using HelpViewer = std::function<bool(const QString &page)>;
void setHelpViewer(HelpViewer viewer);
bool hasHelpViewer();

// What a command resolves to: the program (full path) and its arguments.
struct RunTarget {
    QString program;
    QStringList arguments;
};
// The mapping alone, without starting anything; nullopt when no program of
// the table is installed (or the help file is missing).
std::optional<RunTarget> resolveRunCommand(const QString &command);

// The programs tried for each mapped command, in order.
QStringList calculatorPrograms();
QStringList editorPrograms();
QStringList systemInfoPrograms();

// The help table: a help file name as the program writes it ("help_ty.chm",
// or "<folder>help_.chm::topic.htm" for one page) turned into the local HTML
// page to open. The default maps any ".chm" name to "help/index.html" under
// the start folder, or to the topic's page in "help/" when it exists (".htm"
// is also found as ".html"); with a help viewer set, pages compiled into the
// program (":/help/...") serve when the start folder has none. The program
// may install its own mapping. A null mapper restores the default.
using HelpFileMapper = std::function<QString(const QString &chmName)>;
void setHelpFileMapper(HelpFileMapper mapper);
QString mapHelpFile(const QString &chmName);

// Test seam: called with the resolved program and arguments instead of
// starting it; its answer is Run's. A null handler starts programs again.
using RunHandler = std::function<int(const QString &program, const QStringList &arguments)>;
void setRunHandler(RunHandler handler);

} // namespace pb
