#include "platform/runtime/Run.h"

#include <QCoreApplication>

#include <QDir>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/runtime/Paths.h"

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
    w = w.section(QLatin1Char('/'), -1).toLower();
    if (w.endsWith(QLatin1String(".exe")))
        w.chop(4);
    return w;
}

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
            QStringLiteral("xed"),      QStringLiteral("featherpad"),
            QStringLiteral("xdg-open")};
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

QString mapHelpFile(const QString &chmName)
{
    if (const HelpFileMapper &m = helpSlot())
        return m(chmName);
    QString n = chmName.trimmed();
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "file.chm::topic.htm" names a page inside the help file.
    QString topic;
    const qsizetype sep = n.indexOf(QLatin1String("::"));
    if (sep >= 0) {
        topic = n.mid(sep + 2).trimmed();
        n = n.left(sep);
        while (topic.startsWith(QLatin1Char('/')))
            topic.remove(0, 1);
    }
    if (!n.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive))
        return toLocalPath(n);
    // Our help is the HTML folder "help" under the start folder; a topic
    // is a page there (".htm" also found as ".html").
    if (!topic.isEmpty() && !topic.contains(QLatin1String(".."))) {
        for (const QString &t : {topic, topic + QLatin1Char('l')}) {
            const QString page = findResource(QStringLiteral("help/") + t);
            if (!page.isEmpty() && !page.startsWith(QLatin1Char(':')))
                return page;
        }
    }
    const QString local = toLocalPath(QStringLiteral("help/index.html"));
    if (QFileInfo::exists(local))
        return local;
    // A shop folder without its own copy uses the pages delivered with the
    // program: beside it, or one level up where the build puts them.
    const QDir programDir(QCoreApplication::applicationDirPath());
    for (const QString &rel : {QStringLiteral("help/index.html"), QStringLiteral("../help/index.html")}) {
        const QString page = QDir::cleanPath(programDir.filePath(rel));
        if (QFileInfo::exists(page))
            return page;
    }
    return local;
}

std::optional<RunTarget> resolveRunCommand(const QString &command)
{
    const QStringList words = QProcess::splitCommand(command.trimmed());
    if (words.isEmpty())
        return std::nullopt;
    const QString key = commandKey(words.first());
    const QStringList rest = words.mid(1);
    QString program;
    QStringList args;
    if (key == QLatin1String("calc")) {
        program = firstOnPath(calculatorPrograms());
    } else if (key == QLatin1String("notepad")) {
        program = firstOnPath(editorPrograms());
        args = localArguments(rest);
    } else if (key == QLatin1String("msinfo32")) {
        program = firstOnPath(systemInfoPrograms());
    } else if (key == QLatin1String("hh")) {
        if (rest.isEmpty())
            return std::nullopt;
        const QString page = mapHelpFile(rest.join(QLatin1Char(' ')));
        if (page.isEmpty() || !QFileInfo(page).isFile())
            return std::nullopt;
        program = firstOnPath({QStringLiteral("xdg-open")});
        args = {page};
    } else {
        QString exe = words.first();
        exe.replace(QLatin1Char('\\'), QLatin1Char('/'));
        program = exe.contains(QLatin1Char('/'))
                      ? (QFileInfo(toLocalPath(exe)).isExecutable() ? toLocalPath(exe) : QString())
                      : QStandardPaths::findExecutable(exe);
        args = rest;
    }
    if (program.isEmpty())
        return std::nullopt;
    return RunTarget{program, args};
}

int Run(const QString &command)
{
    const std::optional<RunTarget> t = resolveRunCommand(command);
    if (!t)
        return -1;
    if (RunHandler h = runSlot())
        return h(t->program, t->arguments);
    return QProcess::startDetached(t->program, t->arguments) ? 1 : -1;
}

void setRunHandler(RunHandler handler)
{
    runSlot() = std::move(handler);
}

ScopedRunRecorder::ScopedRunRecorder() : previous_(runSlot())
{
    runSlot() = [this](const QString &program, const QStringList &arguments) {
        started_.append(RunTarget{program, arguments});
        return 1;
    };
}

ScopedRunRecorder::~ScopedRunRecorder()
{
    runSlot() = std::move(previous_);
}

} // namespace pb
