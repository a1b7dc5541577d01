#include "app/f_init.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "app/globals.h"
#include "app/test_seams.h"
#include "app/u_external_function_win32.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Paths.h"

namespace
{

ExternalFunctionMaker &maker()
{
    static ExternalFunctionMaker m;
    return m;
}

std::unique_ptr<u_external_function> makeBuiltin(const QString &className)
{
    if (className.compare(QLatin1String("u_external_function_win32"), Qt::CaseInsensitive) == 0)
        return std::make_unique<u_external_function_win32>();
    if (className.compare(QLatin1String("u_external_function"), Qt::CaseInsensitive) == 0)
        return std::make_unique<u_external_function>();
    return nullptr;
}

bool halted = false;
std::function<void()> &haltHandler()
{
    static std::function<void()> h;
    return h;
}

// The bytes of a name as text: what is UTF-8 as its letters, any other byte
// as \xFF.
QString shownName(const QByteArray &bytes)
{
    QString shown;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar lead = uchar(bytes.at(i));
        const qsizetype length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const QByteArrayView letter(bytes.constData() + i, std::min(length, bytes.size() - i));
        if ((lead < 0x80 || length > 1) && letter.size() == length && letter.isValidUtf8()) {
            shown += QString::fromUtf8(letter);
            i += length;
        } else {
            shown += QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, u'0');
            ++i;
        }
    }
    return shown;
}

// Whether the system refuses to give the current folder because its path is
// longer than the system's own limit for a path.
bool currentFolderTooLong()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) == nullptr && (errno == ENAMETOOLONG || errno == ERANGE);
}

// Whether the system refuses to give the current folder because it was
// removed (or moved to another disk, which removes it here) while the
// program was started in it; `known` receives its path as the system still
// keeps it, or "" when it keeps none.
bool currentFolderRemoved(QString &known)
{
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) != nullptr || errno != ENOENT)
        return false;
    known.clear();
    const ssize_t n = ::readlink("/proc/self/cwd", buf, sizeof buf);
    const QByteArray mark = " (deleted)";
    if (n > 0 && size_t(n) < sizeof buf) {
        const QByteArray path(buf, n);
        if (path.startsWith('/') && path.endsWith(mark))
            known = QFile::decodeName(path.chopped(mark.size()));
    }
    return true;
}

// Why the current folder cannot be had, for the message that begins
// "无法取得当前路径!"; "" when the system says nothing more.
QString currentFolderTrouble()
{
    if (currentFolderTooLong())
        return QStringLiteral("程序启动时所在的文件夹的路径超过了系统允许的最大长度（%1 字节）。\r\n"
                              "请在路径较短的文件夹中启动程序。")
            .arg(PATH_MAX);
    QString known;
    if (!currentFolderRemoved(known))
        return {};
    const QString folder = QDir::toNativeSeparators(known);
    return (known.isEmpty()
                ? QStringLiteral("程序启动时所在的文件夹已不存在（已被删除，或被移到了别处）。\r\n")
                : QStringLiteral("程序启动时所在的文件夹 %1 已不存在（已被删除，或被移到了别处）。\r\n")
                      .arg(folder)) +
           QStringLiteral("程序没有建立新帐本，也没有改动任何文件和数据源设置。\r\n"
                          "请进入店铺文件夹现在所在的位置（它若被移走或改了名，请到新的位置；若被删除了，"
                          "请先把它放回%1），然后在那里重新启动程序。")
               .arg(known.isEmpty() ? QString() : QStringLiteral(" %1").arg(folder));
}

} // namespace

QString startFolderNameUnusable()
{
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::current_path(failed);
    if (failed)
        return {}; // told as a folder that cannot be read
    const QByteArray bytes = QByteArray::fromStdString(folder.native());
    if (QFile::encodeName(QFile::decodeName(bytes)) == bytes)
        return {};
    return shownName(bytes);
}

QString homeFolderRefusal()
{
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return {};
    // The folder the system's list of users gives the user, as what HOME
    // usually holds.
    QString listed;
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        listed = QDir::toNativeSeparators(QFile::decodeName(pw->pw_dir));
    return QStringLiteral("环境变量 HOME %1，程序不知道当前用户的主文件夹在哪里，"
                          "找不到放在其中的程序设置和数据源设置，不能启动。\r\n"
                          "程序没有建立新帐本，也没有改动任何文件和数据源设置。\r\n"
                          "请把环境变量 HOME 设为当前用户的主文件夹%2，然后重新启动程序。")
        .arg(qEnvironmentVariableIsSet("HOME") ? QStringLiteral("是空的") : QStringLiteral("没有设置"),
             listed.isEmpty() ? QString()
                              : QStringLiteral("（系统为当前用户登记的主文件夹是 %1）").arg(listed));
}

void startupMessage(const QString &text)
{
    pb::MessageBox(QStringLiteral("提示信息"), text, pb::Icon::Information);
}

void setExternalFunctionMaker(ExternalFunctionMaker m)
{
    maker() = std::move(m);
}

void haltProgram()
{
    halted = true;
    if (haltHandler())
        haltHandler()();
    else if (pb::Application *app = pb::Application::instance())
        app->halt(); // the open event returns at once and no window opens
    else
        std::exit(1);
}

bool haltRequested()
{
    return halted;
}
void setHaltHandler(std::function<void()> handler)
{
    haltHandler() = std::move(handler);
}
void resetHaltForTesting()
{
    halted = false;
}

bool gfcreateextfun(std::unique_ptr<u_external_function_win32> &puoext)
{
    const QString className = QStringLiteral("u_external_function") + QStringLiteral("_win32");
    puoext.reset();
    std::unique_ptr<u_external_function> made = maker() ? maker()(className) : makeBuiltin(className);
    // The variable's type is the platform class: anything else does not fit in it.
    if (auto *win = dynamic_cast<u_external_function_win32 *>(made.get())) {
        made.release();
        puoext.reset(win);
    }
    return puoext != nullptr;
}

int f_init(const QString &papp)
{
    guextfunset.reset();
    if (!gfcreateextfun(guextfunset)) {
        startupMessage(QStringLiteral("不能建立应用程序扩展环境!"));
        haltProgram();
        return -1;
    }

    // A folder whose path does not fit the text answers the size it needs:
    // it is read again into a text of that size.
    uint32_t size = 250;
    gscurdir = QString(qsizetype(size), u' ');
    uint32_t got = guextfunset->uf_getcurrentdirectory(size, gscurdir);
    if (got > size) {
        size = got;
        gscurdir = QString(qsizetype(size), u' ');
        got = guextfunset->uf_getcurrentdirectory(size, gscurdir);
    }
    // The folder exactly as the system gives it: a blank at the end of its
    // name is part of it, and the ledger's name is made from it. A read that
    // failed leaves nothing but the blanks it was given.
    if (got == 0 || got > size)
        gscurdir.clear();
    if (gscurdir.isEmpty()) {
        const QString trouble = currentFolderTrouble();
        startupMessage(QStringLiteral("无法取得当前路径!") +
                       (trouble.isEmpty() ? QString() : QStringLiteral("\r\n") + trouble));
        haltProgram();
        return -1;
    }
    if (!gscurdir.endsWith(u'/'))
        gscurdir += u'/';
    pb::setStartDirectory(gscurdir);

    const uint16_t handle = uint16_t(guextfunset->uf_getmodulehandle(papp + QStringLiteral(".exe")));
    if (handle == 0)
        return 1;
    return guextfunset->uf_getmoduleusage(handle) > 1 ? -1 : 1;
}

int gif_activeapp(const QString &pswintitle)
{
    if (!guextfunset)
        return -1;
    pb::HWND hwnd = guextfunset->findwindowa(0, pswintitle);
    if (hwnd > 0) {
        guextfunset->setforegroundwindow(hwnd);
        return 1;
    }
    hwnd = guextfunset->findwindowa(0, QStringLiteral("系统登录"));
    if (hwnd < 1)
        return -1;
    guextfunset->setforegroundwindow(hwnd);
    return 1;
}
