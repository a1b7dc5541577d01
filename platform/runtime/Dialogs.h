#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace pb
{

// The file dialogs of the 4GL.
//
// `pathname` comes in holding the proposed file name (or nothing) and goes
// out holding the full path chosen; `filename` goes out holding the bare
// name. `extension` is the default extension (without the dot), added to a
// typed name that has none. `filter` is the 4GL's list of description and
// pattern pairs separated by commas: "Excel Files (*.xls),*.xls" or
// "文本 (*.txt),*.txt,全部 (*.*),*.*"; several patterns of one entry are
// separated by ";". `initdir` is the folder the dialog opens in ("" for the
// default). Answers 1 when a file was chosen, 0 when the user cancelled,
// -1 when the dialog could not be shown. On 0 and -1 the two strings are
// left as they were.
//
// Each dialog belongs to the window it is opened from and opens centred over
// it (see dialogOwner).
//
// What is typed into the name box is one file's name, whatever characters it
// holds (quotes, ";", emoji); only the spaces around it, two quotes around it
// all and "~/" before it are read as a user means them. A name that can be
// no file's here (a "/" leading through no folder, more bytes than the file
// system takes) and, in the open dialog, a file that is not there are told
// in a message over the dialog, titled as the dialog, and it stays open.
//
// Flag 2 (of the Windows flag set) asks before overwriting an existing file
// in the save dialog; without it the save dialog does not ask.
int GetFileOpenName(const QString &title, QString &pathname, QString &filename,
                    const QString &extension = QString(), const QString &filter = QString(),
                    const QString &initdir = QString());
int GetFileSaveName(const QString &title, QString &pathname, QString &filename,
                    const QString &extension = QString(), const QString &filter = QString(),
                    const QString &initdir = QString(), int flags = 0);

// The folder dialog of the 4GL: `dirname` comes in holding the folder to start
// in (or nothing) and goes out holding the full path of the folder chosen.
// Answers as the file dialogs do; on 0 and -1 `dirname` is left as it was.
int GetFolder(const QString &title, QString &dirname);

// The filter turned into Qt name filters ("Excel Files (*.xls)"). Exposed
// for tests and for callers that build their own dialog.
QStringList qtNameFilters(const QString &filter);

// The parts of Qt's own file dialog that the dialogs above reach by Qt's
// names for them (the name box and its completer, the detail view, the
// buttons, the splitter), looked for in a dialog made now: those missing,
// each named as Qt names it, none while Qt's dialog has them all.
QStringList missingFileDialogParts();

struct FileDialogRequest {
    enum class Kind { Open, Save, Folder };
    Kind kind = Kind::Open;
    QString title;
    QString pathname; // the proposed name as given (a folder: none, it starts in initdir)
    QString extension;
    QString filter;
    QString initdir;
    int flags = 0;
};

// What the user did: result 1 with the full path chosen, 0 cancelled, -1
// failure. The bare file name is taken from the path.
struct FileDialogAnswer {
    int result = 0;
    QString pathname;
};

// Test seam: replaces the dialogs. A null handler restores them.
using FileDialogHandler = std::function<FileDialogAnswer(const FileDialogRequest &)>;
void setFileDialogHandler(FileDialogHandler handler);

} // namespace pb
