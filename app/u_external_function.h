#pragma once

#include <QString>

#include <cstdint>

#include "app/gst_msg.h"
#include "platform/runtime/PowerObject.h"

// The platform-neutral operating-system wrapper: a fixed set of services, each
// answering a neutral constant. The program creates a platform descendant
// (u_external_function_win32) under this type at start-up.
class u_external_function : public pb::PowerObject
{
    Q_OBJECT
public:
    explicit u_external_function(QObject *parent = nullptr);
    ~u_external_function() override;

    virtual int16_t uf_playsound(const QString &as_filename, int16_t ai_options);
    virtual uint32_t uf_getsyscolor(int16_t ai_index);
    virtual int16_t uf_getscreenwidth();
    virtual int16_t uf_getscreenheight();
    virtual QString uf_getos_mode();
    virtual uint32_t uf_getfreememory();
    virtual int16_t uf_getmoduleusage(uint16_t aui_inst);
    virtual uint16_t uf_getdrivetype(int16_t ai_drive);
    virtual uint16_t uf_getwindowsdirectory(QString &as_dir, uint16_t aui_size);
    virtual uint16_t uf_getsystemdirectory(QString &as_dir, uint16_t aui_size);
    virtual uint16_t uf_getfreesystemresources(int16_t parm);
    virtual int16_t uf_get_logon_name(QString &as_name);
    virtual uint32_t uf_get_logon_time();
    virtual bool uf_flash_window(int32_t aui_handle, bool ab_flash);
    virtual bool uf_killtimer(int32_t aui_handle, uint16_t aui_id);
    virtual uint16_t uf_settimer(int32_t aui_handle, uint16_t aui_id, uint16_t aui_time);
    virtual int32_t uf_getmodulehandle(const QString &as_name);
    virtual uint16_t uf_getwindow(int32_t aui_handle, uint16_t aui_relationship);
    virtual int16_t uf_getwindowtext(int32_t aui_handle, QString &as_text, int16_t ai_max);
    virtual bool uf_iswindowvisible(int32_t aui_handle);
    virtual uint32_t uf_getcurrentdirectory(uint32_t aul_size, QString &as_dir);
    virtual int16_t uf_makedir(QString &pspath);
    virtual int16_t uf_executecommand(QString &psuser, QString &pspass, QString &psserver,
                                      QString &pscommand);
    virtual int16_t uf_renamefile(QString &pson, QString &psnn);
    virtual int16_t gfdelfile(const QString &psfile);
    virtual int16_t uf_getsystemmetrics(int16_t piindex);
    virtual int16_t uf_getdc(int16_t piwind);
    virtual int16_t uf_releasedc(int16_t piwind, int16_t pidc);
    virtual int16_t uf_getdevicecaps(int16_t pidc, int16_t piindex);
    virtual int16_t uf_peekmessage(gst_msg &pstmsg, int16_t piwind, int16_t pimsgmin, int16_t pimsgmax,
                                   int16_t pimsgmove);
    virtual int16_t uf_getfiledate(const QString &psfile, QString &psdate);
    virtual int16_t uf_zip(const QString &pszipfile, const QString &psarchive, QString &rpserrormess);
    virtual int16_t uf_unzip(const QString &pszipfile, const QString &pspath, QString &rpserrormess);
};
