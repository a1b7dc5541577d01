#include "app/u_external_function_win32.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QNetworkInterface>
#include <QProcess>
#include <QScreen>
#include <QStorageInfo>
#include <QTimeZone>

#include <ctime>
#include <pwd.h>
#include <unistd.h>

#include "app/globals.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Run.h"
#include "platform/win/SingleInstance.h"
#include "platform/win/SysColor.h"

namespace
{

constexpr uint32_t kErrorAlreadyExists = pb::ERROR_ALREADY_EXISTS;

// Paths in the program's own texts use "\"; this system's use "/".
QString localPath(const QString &p)
{
    return QDir::cleanPath(QString(p).replace(u'\\', u'/'));
}

// 100-nanosecond steps between 1601-01-01 and 1970-01-01.
constexpr quint64 kFileTimeEpochOffset = 116444736000000000ULL;

os_filedatetime toFileTime(const QDateTime &utc)
{
    const qint64 ms = utc.toMSecsSinceEpoch();
    const quint64 ticks = quint64(ms * 10000 + qint64(kFileTimeEpochOffset));
    return {uint32_t(ticks & 0xffffffffu), uint32_t(ticks >> 32)};
}

QDateTime fromFileTime(const os_filedatetime &ft, const QTimeZone &zone)
{
    const quint64 ticks = (quint64(ft.ul_highdatetime) << 32) | ft.ul_lowdatetime;
    const qint64 ms = (qint64(ticks) - qint64(kFileTimeEpochOffset)) / 10000;
    return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

} // namespace

u_external_function_win32::u_external_function_win32(QObject *parent) : u_external_function(parent)
{
    setClassName(QStringLiteral("u_external_function_win32"));
    itran_node = std::make_unique<pb::Transaction>();
    itran_lcps = std::make_unique<pb::Transaction>();
    setEvent(QStringLiteral("ue_close"), [this](const pb::EventArgs &) { return ue_close(); });
}

u_external_function_win32::~u_external_function_win32()
{
    itran_node.reset();
    itran_lcps.reset();
    closehandle(mutexhandle);
}

long u_external_function_win32::ue_close()
{
    closehandle(mutexhandle);
    return 0;
}

// ---- declarations -------------------------------------------------------

uint32_t u_external_function_win32::getcurrentdirectorya(uint32_t textlen, QString &dirtext)
{
    const QString dir = QDir::currentPath();
    if (dir.isEmpty())
        return 0;
    // 8-bit text in the system's code page, with room for the terminating zero.
    const uint32_t needed = uint32_t(dir.toLocal8Bit().size()) + 1;
    if (needed > textlen)
        return needed;
    dirtext = dir;
    return needed - 1;
}

pb::HANDLE u_external_function_win32::createmutexa(uint32_t, int16_t binitialowner, QString &lpname)
{
    const pb::HANDLE handle = pb::CreateMutexA(nullptr, binitialowner != 0, lpname);
    lastError_ = pb::GetLastError();
    return handle;
}

uint32_t u_external_function_win32::getlasterror()
{
    return lastError_;
}

bool u_external_function_win32::closehandle(pb::HANDLE handle)
{
    return handle != 0 && pb::CloseHandle(handle);
}

pb::HWND u_external_function_win32::findwindowa(uint32_t, const QString &wintitle)
{
    return pb::FindWindowA(nullptr, wintitle);
}

uint32_t u_external_function_win32::setforegroundwindow(pb::HWND hwnd)
{
    return pb::SetForegroundWindow(hwnd) ? 1 : 0;
}

uint32_t u_external_function_win32::getsyscolor(int16_t index)
{
    return pb::GetSysColor(index);
}

int16_t u_external_function_win32::getsystemmetrics(int16_t index)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    switch (index) {
    case 0: // screen width
        return int16_t(screen->geometry().width());
    case 1: // screen height
        return int16_t(screen->geometry().height());
    default:
        return 0;
    }
}

bool u_external_function_win32::movefilea(const QString &oldname, const QString &newfile)
{
    return QFile::rename(localPath(oldname), localPath(newfile));
}

bool u_external_function_win32::copyfilea(const QString &pssource, const QString &psdestination,
                                          bool pbfailifexists)
{
    const QString from = localPath(pssource);
    const QString to = localPath(psdestination);
    if (!QFileInfo(from).isFile())
        return false;
    if (QFileInfo::exists(to)) {
        if (pbfailifexists || QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
            return false;
    }
    // Copy beside the target first so a failed copy leaves the old file alone.
    const QString temp = to + QStringLiteral(".part");
    QFile::remove(temp);
    if (!QFile::copy(from, temp))
        return false;
    QFile::remove(to);
    if (!QFile::rename(temp, to)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

uint32_t u_external_function_win32::gettickcount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(quint64(ts.tv_sec) * 1000 + quint64(ts.tv_nsec) / 1000000);
}

void u_external_function_win32::globalmemorystatus(str_memorystatus &memorystatus)
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    auto clamp = [](quint64 bytes) { return uint32_t(std::min<quint64>(bytes, 0xffffffffu)); };
    quint64 total = 0, avail = 0, swapTotal = 0, swapFree = 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        const quint64 kb = parts[1].toULongLong() * 1024;
        if (parts[0] == "MemTotal:")
            total = kb;
        else if (parts[0] == "MemAvailable:")
            avail = kb;
        else if (parts[0] == "SwapTotal:")
            swapTotal = kb;
        else if (parts[0] == "SwapFree:")
            swapFree = kb;
    }
    memorystatus.sul_dwtotalphys = clamp(total);
    memorystatus.sul_dwavailphys = clamp(avail);
    memorystatus.sul_dwtotalpagefile = clamp(total + swapTotal);
    memorystatus.sul_dwavailpagefile = clamp(avail + swapFree);
    memorystatus.sul_dwmemoryload = total ? uint32_t(100 - avail * 100 / total) : 0;
}

uint16_t u_external_function_win32::getdrivetypea(const QString &)
{
    return 1; // no drive letters here: "no such root"
}

int32_t u_external_function_win32::findfirstfilea(QString &filename, os_finddata &findfiledata)
{
    const QFileInfo pattern(localPath(filename));
    const QStringList hits =
        QDir(pattern.absolutePath())
            .entryList(QStringList{pattern.fileName()},
                       QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    if (hits.isEmpty())
        return -1;
    const QFileInfo hit(QDir(pattern.absolutePath()).filePath(hits.first()));
    findfiledata.ch_filename = hit.fileName();
    findfiledata.ul_filesizelow = uint32_t(quint64(hit.size()) & 0xffffffffu);
    findfiledata.ul_filesizehigh = uint32_t(quint64(hit.size()) >> 32);
    findfiledata.ul_fileattributes = hit.isDir() ? 0x10 : 0x80;
    findfiledata.str_lastwritetime = toFileTime(hit.lastModified().toUTC());
    findfiledata.str_lastaccesstion = toFileTime(hit.lastRead().toUTC());
    findfiledata.str_creationtime =
        toFileTime(hit.birthTime().isValid() ? hit.birthTime().toUTC() : hit.lastModified().toUTC());
    return 1;
}

bool u_external_function_win32::findclose(int32_t handle)
{
    return handle > 0;
}

bool u_external_function_win32::filetimetolocalfiletime(const os_filedatetime &lpfiletime,
                                                        os_filedatetime &lplocalfiletime)
{
    const QDateTime utc = fromFileTime(lpfiletime, QTimeZone::utc());
    const QDateTime local = utc.toLocalTime();
    // The local wall-clock time written as if it were UTC.
    QDateTime asUtc(local.date(), local.time(), QTimeZone::utc());
    lplocalfiletime = toFileTime(asUtc);
    return true;
}

bool u_external_function_win32::filetimetosystemtime(const os_filedatetime &lpfiletime,
                                                     os_systemtime &lpsystemtime)
{
    const QDateTime t = fromFileTime(lpfiletime, QTimeZone::utc());
    if (!t.isValid())
        return false;
    lpsystemtime.ui_wyear = uint16_t(t.date().year());
    lpsystemtime.ui_wmonth = uint16_t(t.date().month());
    lpsystemtime.ui_wdaysofweek = uint16_t(t.date().dayOfWeek() % 7);
    lpsystemtime.ui_wday = uint16_t(t.date().day());
    lpsystemtime.ui_whour = uint16_t(t.time().hour());
    lpsystemtime.ui_wminute = uint16_t(t.time().minute());
    lpsystemtime.ui_wsecond = uint16_t(t.time().second());
    lpsystemtime.ui_wmilliseconds = uint16_t(t.time().msec());
    return true;
}

bool u_external_function_win32::getdiskfreespacea(const QString &pspath, uint32_t &plspc, uint32_t &plbps,
                                                  uint32_t &plnumc, uint32_t &plnumtc)
{
    const QStorageInfo info(localPath(pspath));
    if (!info.isValid() || !info.isReady())
        return false;
    const qint64 block = std::max<qint64>(info.blockSize(), 1);
    plspc = 1;
    plbps = uint32_t(block);
    plnumc = uint32_t(std::min<qint64>(info.bytesAvailable() / block, 0xffffffffLL));
    plnumtc = uint32_t(std::min<qint64>(info.bytesTotal() / block, 0xffffffffLL));
    return true;
}

bool u_external_function_win32::getusernamea(QString &name, uint32_t &len)
{
    QString user;
    if (const passwd *pw = getpwuid(geteuid()))
        user = QString::fromLocal8Bit(pw->pw_name);
    if (user.isEmpty())
        user = qEnvironmentVariable("USER");
    if (user.isEmpty() || uint32_t(user.size()) + 1 > len)
        return false;
    name = user;
    len = uint32_t(user.size()) + 1;
    return true;
}

uint16_t u_external_function_win32::waveoutgetnumdevs()
{
    return 0; // the program plays no sound
}

bool u_external_function_win32::createdir(const QString &directoryname)
{
    return QDir().mkpath(localPath(directoryname));
}

// ---- services used at start-up ------------------------------------------

uint32_t u_external_function_win32::uf_getcurrentdirectory(uint32_t aul_size, QString &as_dir)
{
    return getcurrentdirectorya(aul_size, as_dir);
}

int32_t u_external_function_win32::uf_getmodulehandle(const QString &as_name)
{
    QString name = as_name;
    const pb::HANDLE handle = createmutexa(0, 0, name);
    const uint32_t code = getlasterror();
    // Only the newest handle is remembered; one from an earlier call stays
    // open until the process ends, which keeps the lock held either way.
    mutexhandle = handle;
    return code == kErrorAlreadyExists ? 2 : 0;
}

int16_t u_external_function_win32::uf_getmoduleusage(uint16_t aui_inst)
{
    return int16_t(aui_inst);
}

// ---- further services ---------------------------------------------------

int16_t u_external_function_win32::uf_playsound(const QString &, int16_t)
{
    if (waveoutgetnumdevs() == 0)
        return -1;
    return 1;
}

uint32_t u_external_function_win32::uf_getsyscolor(int16_t ai_index)
{
    return getsyscolor(ai_index);
}
int16_t u_external_function_win32::uf_getscreenwidth()
{
    return getsystemmetrics(0);
}
int16_t u_external_function_win32::uf_getscreenheight()
{
    return getsystemmetrics(1);
}

uint32_t u_external_function_win32::uf_getfreememory()
{
    str_memorystatus status;
    status.sul_dwlength = 32;
    globalmemorystatus(status);
    return status.sul_dwavailpagefile;
}

uint16_t u_external_function_win32::uf_getdrivetype(int16_t ai_drive)
{
    const QString root = QString(QChar(char16_t(u'A' + ai_drive))) + QStringLiteral(":\\");
    return getdrivetypea(root);
}

uint16_t u_external_function_win32::uf_getwindowsdirectory(QString &, uint16_t)
{
    return 0; // there is no Windows folder here
}

uint16_t u_external_function_win32::uf_getsystemdirectory(QString &, uint16_t)
{
    return 0; // nor a Windows system folder
}

int16_t u_external_function_win32::uf_get_logon_name(QString &as_name)
{
    QString name = QString(255, u' ');
    uint32_t len = 255;
    if (!getusernamea(name, len))
        return -1;
    as_name = name;
    return 1;
}

uint32_t u_external_function_win32::uf_get_logon_time()
{
    return gettickcount();
}
bool u_external_function_win32::uf_flash_window(int32_t, bool)
{
    return false;
}
bool u_external_function_win32::uf_killtimer(int32_t, uint16_t)
{
    return false;
}
uint16_t u_external_function_win32::uf_settimer(int32_t, uint16_t, uint16_t)
{
    return 0;
}
uint16_t u_external_function_win32::uf_getwindow(int32_t, uint16_t)
{
    return 0;
}
int16_t u_external_function_win32::uf_getwindowtext(int32_t, QString &, int16_t)
{
    return 0;
}
bool u_external_function_win32::uf_iswindowvisible(int32_t)
{
    return false;
}

int16_t u_external_function_win32::uf_makedir(QString &pspath)
{
    return createdir(pspath) ? 1 : -1;
}

int16_t u_external_function_win32::uf_executecommand(QString &, QString &, QString &, QString &)
{
    return 0; // the remote-command library is not part of this system: nothing runs
}

int16_t u_external_function_win32::uf_renamefile(QString &pson, QString &psnn)
{
    return movefilea(pson, psnn) ? 1 : -1;
}

int16_t u_external_function_win32::uf_getsystemmetrics(int16_t piindex)
{
    return getsystemmetrics(piindex);
}
int16_t u_external_function_win32::uf_getdc(int16_t piwind)
{
    return piwind;
}

int16_t u_external_function_win32::uf_getdevicecaps(int16_t, int16_t piindex)
{
    // Only the logical resolution has a meaning here (LOGPIXELSX 88, LOGPIXELSY 90).
    if (piindex == 88)
        return int16_t(pb::logicalDpiX());
    if (piindex == 90)
        return int16_t(pb::logicalDpiY());
    return 0;
}

int16_t u_external_function_win32::uf_peekmessage(gst_msg &, int16_t, int16_t, int16_t, int16_t)
{
    return 0; // no message queue of that kind: nothing waiting
}

int16_t u_external_function_win32::uf_getfiledate(const QString &psfile, QString &psdate)
{
    const os_filedatetime utc = uf_getlastwritetime(psfile);
    os_filedatetime local;
    if (!filetimetolocalfiletime(utc, local))
        return -1;
    os_systemtime st;
    if (!filetimetosystemtime(local, st))
        return -1;
    psdate = QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                 .arg(st.ui_wyear)
                 .arg(st.ui_wmonth)
                 .arg(st.ui_wday)
                 .arg(st.ui_whour)
                 .arg(st.ui_wminute)
                 .arg(st.ui_wsecond)
                 .arg(st.ui_wmilliseconds);
    return 1;
}

namespace
{
QString zipMessage(int code, bool packing)
{
    switch (code) {
    case 10:
        return QStringLiteral("文件没有找到");
    case 20:
        return QStringLiteral("内存分配错误");
    case 30:
        return QStringLiteral("打开文件错误");
    default:
        return packing ? QStringLiteral("调用zip32.dll错误") : QStringLiteral("调用unzip32.dll错误");
    }
}
// The zip library is not part of this system; every call answers its error code.
constexpr int kZipLibraryMissing = -1;
} // namespace

int16_t u_external_function_win32::uf_zip(const QString &, const QString &, QString &rpserrormess)
{
    rpserrormess = zipMessage(kZipLibraryMissing, true);
    return -1;
}

int16_t u_external_function_win32::uf_unzip(const QString &, const QString &, QString &rpserrormess)
{
    rpserrormess = zipMessage(kZipLibraryMissing, false);
    return -1;
}

os_filedatetime u_external_function_win32::uf_getlastwritetime(const QString &psfile)
{
    os_finddata data;
    QString name = psfile;
    const int32_t handle = findfirstfilea(name, data);
    findclose(handle);
    return data.str_lastwritetime;
}

int16_t u_external_function_win32::uf_releasedc(int32_t piwind, int32_t)
{
    // No device context was handed out, so there is nothing to release: the
    // release answers 0 and the result is the window, as after a failed release.
    return int16_t(piwind);
}

int16_t u_external_function_win32::uf_getsysfontnun()
{
    return int16_t(QFontDatabase::families().size());
}

QString u_external_function_win32::uf_getsysfont(int16_t pnumber)
{
    const QStringList families = QFontDatabase::families();
    return (pnumber >= 0 && pnumber < families.size()) ? families.at(pnumber) : QString();
}

QString u_external_function_win32::uf_getadapteraddress()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (i.flags() & QNetworkInterface::IsLoopBack)
            continue;
        QString mac = i.hardwareAddress().replace(u':', u'-').toUpper();
        if (mac.size() == 17 && mac != QLatin1String("00-00-00-00-00-00"))
            return mac;
    }
    return {};
}

QString u_external_function_win32::uf_getexclusivefilename()
{
    return QDir(QDir::tempPath())
        .filePath(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
                  QStringLiteral(".tmp"));
}

bool u_external_function_win32::uf_removefile(const QString &psfilename)
{
    const QString path = localPath(psfilename);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return QFile::remove(path);
}

// No printing support in this program: no printers, no print dialog.
int16_t u_external_function_win32::uf_getprinternum()
{
    return 0;
}
QString u_external_function_win32::uf_getprintername(int16_t)
{
    return {};
}
bool u_external_function_win32::uf_setdefaultprinter(const QString &)
{
    return false;
}
bool u_external_function_win32::uf_dispprintdlg()
{
    return false;
}
bool u_external_function_win32::uf_printerinstalled()
{
    return false;
}

bool u_external_function_win32::uf_runprogram(const QString &psprg)
{
    pb::Run(psprg);
    return true;
}

QString u_external_function_win32::uf_getendpos(int16_t, bool)
{
    return {};
}
int16_t u_external_function_win32::uf_getctrldc(int16_t)
{
    return 0;
}

QString u_external_function_win32::uf_getdir()
{
    QString dirname = gscurdir;
    return pb::GetFolder(QStringLiteral("选择路径"), dirname) == 1 ? dirname : QString();
}

bool u_external_function_win32::uf_isdirexist(const QString &pspath)
{
    return QFileInfo(localPath(pspath)).isDir();
}
bool u_external_function_win32::uf_createdir(QString &pspath)
{
    return createdir(pspath);
}

int16_t u_external_function_win32::uf_gethtmlhelp(pb::Window *, const QString &pshelpfile)
{
    // Editions sharing one help file would map here; this program has one.
    const QString word = gsxtbh;
    pb::Run(QStringLiteral("hh.exe ") + gscurdir + QStringLiteral("help_") + word + QStringLiteral(".chm::") +
            pshelpfile);
    return 1;
}

bool u_external_function_win32::uf_copyfile(const QString &pssfile, const QString &psdfile)
{
    return copyfilea(pssfile, psdfile, false);
}

uint32_t u_external_function_win32::uf_getfreeespace(const QString &pspath)
{
    uint32_t spc = 0, bps = 0, numc = 0, numtc = 0;
    if (!getdiskfreespacea(pspath, spc, bps, numc, numtc))
        return uint32_t(-1);
    return uint32_t(quint64(spc) * bps * numc);
}

bool u_external_function_win32::uf_clearpath(const QString &pspath)
{
    const QString path = localPath(pspath);
    // Never the root or the home folder as a whole.
    if (path.isEmpty() || path == QLatin1String("/") || QDir(path) == QDir::home())
        return false;
    return QDir(path).removeRecursively();
}

QString u_external_function_win32::uf_getfileinfo(const QString &)
{
    return {}; // program files here carry no version resource
}

int32_t u_external_function_win32::uf_loadlibrary(const QString &)
{
    return 0; // loading outside code by name is not offered
}

bool u_external_function_win32::uf_runprogramex(const QString &, const QString &prog, const QString &parm,
                                                const QString &dir, int16_t)
{
    QStringList args = QProcess::splitCommand(parm);
    QProcess::startDetached(localPath(prog), args, dir.isEmpty() ? QString() : localPath(dir));
    return true;
}
