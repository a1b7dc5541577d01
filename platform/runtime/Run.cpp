/*
 * Starts programs from Windows-style command lines by mapping a few known names to local programs
 * and the rest to the disk or PATH. Run lets resolveRunCommand choose the program and arguments,
 * then hands them to the test handler, the help viewer or a detached process. When that fails,
 * runFailureMessage repeats the same choice by name to explain what is missing. The handler, the
 * help mapper and the viewer sit in shared slots, and setting or clearing one affects the calls
 * that follow.
 */
#include "platform/runtime/Run.h"

#include <QCoreApplication>

#include <QDir>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/TestSeams.h"

namespace pb
{

namespace
{
RunHandler &runSlot()
{
    static RunHandler h;
    return h;
}

HelpFileMapper &helpSlot()
{
    static HelpFileMapper m;
    return m;
}

HelpViewer &viewerSlot()
{
    static HelpViewer v;
    return v;
}

// The program name a help page resolves to when the program shows its help itself.
const QString &viewerProgram()
{
    static const QString name = QStringLiteral("help-viewer");
    return name;
}

// The order of the names is the order of preference: the first one installed wins, and an empty
// answer means none is.
QString firstOnPath(const QStringList &names)
{
    for (const QString &n : names) {
        const QString p = QStandardPaths::findExecutable(n);
        if (!p.isEmpty())
            return p;
    }
    return QString();
}

// "C:\x\calc.exe" -> "calc"
QString commandKey(const QString &word)
{
    QString w = word;
    w.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Lower-casing comes before the ".exe" test, so "CALC.EXE" also ends as "calc".
    w = w.section(QLatin1Char('/'), -1).toLower();
    if (w.endsWith(QLatin1String(".exe")))
        w.chop(4);
    return w;
}

// An argument holding a "\" or a "." is taken for a file name and made local; one such as "/p" or
// "readme" passes through unchanged.
QStringList localArguments(const QStringList &args)
{
    QStringList out;
    for (const QString &a : args)
        out << (a.contains(QLatin1Char('\\')) || a.contains(QLatin1Char('.')) ? toLocalPath(a) : a);
    return out;
}
} // namespace

QStringList calculatorPrograms()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("galculator"),
            QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

QStringList editorPrograms()
{
    return {QStringLiteral("gedit"),    QStringLiteral("gnome-text-editor"),
            QStringLiteral("mousepad"), QStringLiteral("kate"),
            QStringLiteral("kwrite"),   QStringLiteral("pluma"),
            QStringLiteral("xed"),      QStringLiteral("featherpad")};
}

QStringList systemInfoPrograms()
{
    return {QStringLiteral("hardinfo2"),           QStringLiteral("hardinfo"),
            QStringLiteral("kinfocenter"),         QStringLiteral("gnome-system-monitor"),
            QStringLiteral("mate-system-monitor"), QStringLiteral("xfce4-taskmanager")};
}

void setHelpFileMapper(HelpFileMapper mapper)
{
    helpSlot() = std::move(mapper);
}

void setHelpViewer(HelpViewer viewer)
{
    viewerSlot() = std::move(viewer);
}

bool hasHelpViewer()
{
    return bool(viewerSlot());
}

QString mapHelpFile(const QString &chmName)
{
    // An installed mapper decides alone: none of the default steps below run, even when it answers
    // an empty path.
    if (const HelpFileMapper &m = helpSlot())
        return m(chmName);
    QString n = chmName.trimmed();
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "file.chm::topic.htm" names a page inside the help file.
    QString topic;
    const qsizetype sep = n.indexOf(QLatin1String("::"));
    if (sep >= 0) {
        // For "x\help_.chm::/a.htm" this leaves the topic "a.htm" and the file "x/help_.chm". The
        // leading slashes go because the topic is appended to "help/" below.
        topic = n.mid(sep + 2).trimmed();
        n = n.left(sep);
        while (topic.startsWith(QLatin1Char('/')))
            topic.remove(0, 1);
    }
    // A name that is not a .chm is an ordinary path, and its topic, if it had one, is not used.
    if (!n.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive))
        return toLocalPath(n);
    // Our help is the HTML folder "help" under the start folder; a topic
    // is a page there (".htm" also found as ".html"). The pages compiled
    // into the program serve when the folder has none, but only the
    // program's own viewer can show those.
    const bool compiledIn = hasHelpViewer();
    // A topic with ".." could lead out of the help folder, so it is not looked up and the index
    // page is used instead.
    if (!topic.isEmpty() && !topic.contains(QLatin1String(".."))) {
        // The second try adds an "l", so "a.htm" also finds "a.html".
        for (const QString &t : {topic, topic + QLatin1Char('l')}) {
            const QString page = findResource(QStringLiteral("help/") + t);
            // findResource may answer a ":/" path, which an outside browser cannot open; such a
            // page counts only when a viewer is set.
            if (!page.isEmpty() && (compiledIn || !page.startsWith(QLatin1Char(':'))))
                return page;
        }
    }
    const QString local = toLocalPath(QStringLiteral("help/index.html"));
    if (QFileInfo::exists(local))
        return local;
    // A shop folder without its own copy uses the pages delivered with the
    // program: inside it, beside it, or one level up where the build puts them.
    if (compiledIn && QFileInfo::exists(QStringLiteral(":/help/index.html")))
        return QStringLiteral(":/help/index.html");
    const QDir programDir(QCoreApplication::applicationDirPath());
    for (const QString &rel : {QStringLiteral("help/index.html"), QStringLiteral("../help/index.html")}) {
        // cleanPath folds the "..": from a program in "/opt/app/bin" the second try is
        // "/opt/app/help/index.html".
        const QString page = QDir::cleanPath(programDir.filePath(rel));
        if (QFileInfo::exists(page))
            return page;
    }
    // Nothing exists here, but the expected path is still answered: the callers test for the file
    // themselves, and the failure message can then name it.
    return local;
}

std::optional<RunTarget> resolveRunCommand(const QString &command)
{
    const QStringList words = QProcess::splitCommand(command.trimmed());
    if (words.isEmpty())
        return std::nullopt;
    // The key serves only to recognise the mapped names; the last branch goes back to the word as
    // it was typed, with its case and any ".exe".
    const QString key = commandKey(words.first());
    const QStringList rest = words.mid(1);
    QString program;
    QStringList args;
    if (key == QLatin1String("calc")) {
        program = firstOnPath(calculatorPrograms());
    } else if (key == QLatin1String("notepad")) {
        // The arguments are worked out before the program because they decide whether xdg-open may
        // stand in: it needs a file to open, so a bare "notepad" tries editors only.
        args = localArguments(rest);
        // Without an editor, a file can still go to the desktop's opener.
        program =
            firstOnPath(args.isEmpty() ? editorPrograms() : editorPrograms() << QStringLiteral("xdg-open"));
    } else if (key == QLatin1String("msinfo32")) {
        program = firstOnPath(systemInfoPrograms());
    } else if (key == QLatin1String("hh")) {
        if (rest.isEmpty())
            return std::nullopt;
        // The words are joined again so that a help file name with spaces works without quotes.
        const QString page = mapHelpFile(rest.join(QLatin1Char(' ')));
        if (page.isEmpty() || !QFileInfo(page).isFile())
            return std::nullopt;
        // With a viewer set, the program is only a marker that Run recognises, not something to be
        // found on PATH.
        program = hasHelpViewer() ? viewerProgram() : firstOnPath({QStringLiteral("xdg-open")});
        args = {page};
    } else {
        QString exe = words.first();
        exe.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A name with a slash is looked for at that place only, relative to the start folder, and
        // must be executable; a bare name is looked for on PATH only.
        program = exe.contains(QLatin1Char('/'))
                      ? (QFileInfo(toLocalPath(exe)).isExecutable() ? toLocalPath(exe) : QString())
                      : QStandardPaths::findExecutable(exe);
        args = rest;
    }
    if (program.isEmpty())
        return std::nullopt;
    return RunTarget{program, args};
}

QString runFailureMessage(const QString &command)
{
    // These branches follow those of resolveRunCommand; a command newly mapped there needs its
    // message here too, or it fails silently.
    const QStringList words = QProcess::splitCommand(command.trimmed());
    if (words.isEmpty())
        return QString();
    const QString key = commandKey(words.first());
    auto none = [](const QString &what, const QStringList &tried) {
        return QStringLiteral("没有找到%1，无法打开。\r\n请安装以下程序之一：%2")
            .arg(what, tried.join(QStringLiteral("、")));
    };
    if (key == QLatin1String("calc"))
        return none(QStringLiteral("计算器程序"), calculatorPrograms());
    if (key == QLatin1String("notepad"))
        return none(QStringLiteral("文本编辑器程序"), editorPrograms());
    if (key == QLatin1String("msinfo32"))
        return none(QStringLiteral("系统信息程序"), systemInfoPrograms());
    if (key == QLatin1String("hh")) {
        // The page is mapped a second time to tell the two causes apart: a missing help file, or a
        // page that exists with nothing to show it.
        const QString page = words.size() > 1 ? mapHelpFile(words.mid(1).join(QLatin1Char(' '))) : QString();
        if (page.isEmpty() || !QFileInfo(page).isFile())
            return QStringLiteral("找不到帮助文件%1。")
                .arg(page.isEmpty() ? QString() : QStringLiteral(" ") + QDir::toNativeSeparators(page));
        return QStringLiteral("没有可以显示帮助的程序，无法打开帮助。\r\n请安装网页浏览器（xdg-open）。");
    }
    // Any other program fails silently, as the run time's Run does.
    return QString();
}

int Run(const QString &command)
{
    const std::optional<RunTarget> t = resolveRunCommand(command);
    int result = -1;
    if (t) {
        // The handler sees only commands that resolved, and its answer is returned as it is,
        // without a message box. A command that did not resolve still goes on to the message
        // below.
        if (RunHandler h = runSlot())
            return h(t->program, t->arguments);
        // The marker must be caught before startDetached, since no program of that name is meant
        // to be started. The viewer gets the page as its argument, and its refusal counts as a
        // failed start.
        if (t->program == viewerProgram())
            result = viewerSlot() && viewerSlot()(t->arguments.value(0)) ? 1 : -1;
        else
            result = QProcess::startDetached(t->program, t->arguments) ? 1 : -1;
    }
    if (result == 1)
        return 1;
    // Found but not started (or the viewer refused): name the program.
    const QString why = t ? QStringLiteral("无法启动程序 %1。").arg(QDir::toNativeSeparators(t->program))
                          : runFailureMessage(command);
    // An empty text means an unmapped command or an empty one, and those answer -1 without a box.
    if (!why.isEmpty())
        MessageBox(QStringLiteral("提示信息"), why, Icon::Exclamation);
    return -1;
}

void setRunHandler(RunHandler handler)
{
    runSlot() = std::move(handler);
}

RunHandler runHandler()
{
    return runSlot();
}

} // namespace pb
