#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

#include "app/u_external_function.h"
#include "platform/win/SingleInstance.h"

namespace pb
{
class Transaction;
class Window;
} // namespace pb

// Records of the wrapper object's services.
struct str_memorystatus {
    uint32_t sul_dwlength = 0, sul_dwmemoryload = 0, sul_dwtotalphys = 0, sul_dwavailphys = 0,
             sul_dwtotalpagefile = 0, sul_dwavailpagefile = 0, sul_dwtotalvirtual = 0, sul_dwavailvirtual = 0;
};
struct ust_osatt {
    uint32_t ul_length = 0;
    QChar ch_desciption;
    bool b_inherit = false;
};
struct os_systemtime {
    uint16_t ui_wyear = 0, ui_wmonth = 0, ui_wdaysofweek = 0, ui_wday = 0, ui_whour = 0, ui_wminute = 0,
             ui_wsecond = 0, ui_wmilliseconds = 0;
};
// A file time: 100-nanosecond units since 1601-01-01 (UTC unless said otherwise).
struct os_filedatetime {
    uint32_t ul_lowdatetime = 0;
    uint32_t ul_highdatetime = 0;
};
struct os_finddata {
    uint32_t ul_fileattributes = 0;
    os_filedatetime str_creationtime, str_lastaccesstion, str_lastwritetime;
    uint32_t ul_filesizehigh = 0, ul_filesizelow = 0, ul_reserved0 = 0, ul_reserved1 = 0;
    QString ch_filename;
    QString ch_alternatefilename;
};

// The operating-system wrapper of this platform. The services the program uses
// (current directory, single-instance lock, finding and raising a window of a
// running copy) are real; the others do what this system can do, and answer
// the neutral result of their family where the library they stood for does not
// exist here (sound, timers by handle, printers, the zip and device libraries).
class u_external_function_win32 : public u_external_function
{
    Q_OBJECT
public:
    explicit u_external_function_win32(QObject *parent = nullptr);
    ~u_external_function_win32() override;

    // Handle of the single-instance lock; 0 until uf_getmodulehandle.
    pb::HANDLE mutexhandle = 0;
    // Two spare transactions that the object owns; nothing connects them.
    std::unique_ptr<pb::Transaction> itran_node;
    std::unique_ptr<pb::Transaction> itran_lcps;

    // Overrides of the neutral services.
    int16_t uf_playsound(const QString &as_filename, int16_t ai_options) override;
    uint32_t uf_getsyscolor(int16_t ai_index) override;
    int16_t uf_getscreenwidth() override;
    int16_t uf_getscreenheight() override;
    uint32_t uf_getfreememory() override;
    int16_t uf_getmoduleusage(uint16_t aui_inst) override;
    uint16_t uf_getdrivetype(int16_t ai_drive) override;
    uint16_t uf_getwindowsdirectory(QString &as_dir, uint16_t aui_size) override;
    uint16_t uf_getsystemdirectory(QString &as_dir, uint16_t aui_size) override;
    int16_t uf_get_logon_name(QString &as_name) override;
    uint32_t uf_get_logon_time() override;
    bool uf_flash_window(int32_t aui_handle, bool ab_flash) override;
    bool uf_killtimer(int32_t aui_handle, uint16_t aui_id) override;
    uint16_t uf_settimer(int32_t aui_handle, uint16_t aui_id, uint16_t aui_time) override;
    int32_t uf_getmodulehandle(const QString &as_name) override;
    uint16_t uf_getwindow(int32_t aui_handle, uint16_t aui_relationship) override;
    int16_t uf_getwindowtext(int32_t aui_handle, QString &as_text, int16_t ai_max) override;
    bool uf_iswindowvisible(int32_t aui_handle) override;
    uint32_t uf_getcurrentdirectory(uint32_t aul_size, QString &as_dir) override;
    int16_t uf_makedir(QString &pspath) override;
    int16_t uf_executecommand(QString &psuser, QString &pspass, QString &psserver,
                              QString &pscommand) override;
    int16_t uf_renamefile(QString &pson, QString &psnn) override;
    int16_t uf_getsystemmetrics(int16_t piindex) override;
    int16_t uf_getdc(int16_t piwind) override;
    int16_t uf_getdevicecaps(int16_t pidc, int16_t piindex) override;
    int16_t uf_peekmessage(gst_msg &pstmsg, int16_t piwind, int16_t pimsgmin, int16_t pimsgmax,
                           int16_t pimsgmove) override;
    int16_t uf_getfiledate(const QString &psfile, QString &psdate) override;
    int16_t uf_zip(const QString &pszipfile, const QString &psarchive, QString &rpserrormess) override;
    int16_t uf_unzip(const QString &pszipfile, const QString &pspath, QString &rpserrormess) override;
    using u_external_function::uf_releasedc;

    // Closes the single-instance handle.
    long ue_close();

    // Declarations of the operating-system functions the services call.
    uint32_t getcurrentdirectorya(uint32_t textlen, QString &dirtext);
    pb::HANDLE createmutexa(uint32_t lpmutexattributes, int16_t binitialowner, QString &lpname);
    uint32_t getlasterror();
    bool closehandle(pb::HANDLE handle);
    pb::HWND findwindowa(uint32_t winhandle, const QString &wintitle);
    uint32_t setforegroundwindow(pb::HWND hwnd);
    uint32_t getsyscolor(int16_t index);
    int16_t getsystemmetrics(int16_t index);
    bool movefilea(const QString &oldname, const QString &newfile);
    bool copyfilea(const QString &pssource, const QString &psdestination, bool pbfailifexists);
    uint32_t gettickcount();
    void globalmemorystatus(str_memorystatus &memorystatus);
    uint16_t getdrivetypea(const QString &drive);
    int32_t findfirstfilea(QString &filename, os_finddata &findfiledata);
    bool findclose(int32_t handle);
    bool filetimetolocalfiletime(const os_filedatetime &lpfiletime, os_filedatetime &lplocalfiletime);
    bool filetimetosystemtime(const os_filedatetime &lpfiletime, os_systemtime &lpsystemtime);
    bool getdiskfreespacea(const QString &pspath, uint32_t &plspc, uint32_t &plbps, uint32_t &plnumc,
                           uint32_t &plnumtc);
    bool getusernamea(QString &name, uint32_t &len);
    uint16_t waveoutgetnumdevs();
    bool createdir(const QString &directoryname);

    // Further services.
    os_filedatetime uf_getlastwritetime(const QString &psfile);
    int16_t uf_releasedc(int32_t piwind, int32_t pidc);
    int16_t uf_getsysfontnun();
    QString uf_getsysfont(int16_t pnumber);
    QString uf_getadapteraddress();
    QString uf_getexclusivefilename();
    bool uf_removefile(const QString &psfilename);
    int16_t uf_getprinternum();
    QString uf_getprintername(int16_t pinumber);
    bool uf_setdefaultprinter(const QString &psprinter);
    bool uf_runprogram(const QString &psprg);
    QString uf_getendpos(int16_t piscale, bool pbflag);
    bool uf_dispprintdlg();
    int16_t uf_getctrldc(int16_t pihwnd);
    QString uf_getdir();
    bool uf_isdirexist(const QString &pspath);
    bool uf_createdir(QString &pspath);
    int16_t uf_gethtmlhelp(pb::Window *pwin, const QString &pshelpfile);
    bool uf_copyfile(const QString &pssfile, const QString &psdfile);
    uint32_t uf_getfreeespace(const QString &pspath);
    bool uf_clearpath(const QString &pspath);
    QString uf_getfileinfo(const QString &psfile);
    int32_t uf_loadlibrary(const QString &psmodname);
    bool uf_printerinstalled();
    bool uf_runprogramex(const QString &operation, const QString &prog, const QString &parm,
                         const QString &dir, int16_t showcmd);

private:
    uint32_t lastError_ = 0;
};
