#include "app/u_external_function.h"

u_external_function::u_external_function(QObject *parent) : pb::PowerObject(parent)
{
    setClassName(QStringLiteral("u_external_function"));
}

u_external_function::~u_external_function() = default;

int16_t u_external_function::uf_playsound(const QString &, int16_t)
{
    return -1;
}
uint32_t u_external_function::uf_getsyscolor(int16_t)
{
    return 0;
}
int16_t u_external_function::uf_getscreenwidth()
{
    return -1;
}
int16_t u_external_function::uf_getscreenheight()
{
    return -1;
}
QString u_external_function::uf_getos_mode()
{
    return {};
}
uint32_t u_external_function::uf_getfreememory()
{
    return 0;
}
int16_t u_external_function::uf_getmoduleusage(uint16_t)
{
    return 2;
}
uint16_t u_external_function::uf_getdrivetype(int16_t)
{
    return 0;
}
uint16_t u_external_function::uf_getwindowsdirectory(QString &, uint16_t)
{
    return 0;
}
uint16_t u_external_function::uf_getsystemdirectory(QString &, uint16_t)
{
    return 0;
}
uint16_t u_external_function::uf_getfreesystemresources(int16_t)
{
    return 0;
}
int16_t u_external_function::uf_get_logon_name(QString &)
{
    return -1;
}
uint32_t u_external_function::uf_get_logon_time()
{
    return 0;
}
bool u_external_function::uf_flash_window(int32_t, bool)
{
    return false;
}
bool u_external_function::uf_killtimer(int32_t, uint16_t)
{
    return false;
}
uint16_t u_external_function::uf_settimer(int32_t, uint16_t, uint16_t)
{
    return 0;
}
int32_t u_external_function::uf_getmodulehandle(const QString &)
{
    return 0;
}
uint16_t u_external_function::uf_getwindow(int32_t, uint16_t)
{
    return 0;
}
int16_t u_external_function::uf_getwindowtext(int32_t, QString &, int16_t)
{
    return 0;
}
bool u_external_function::uf_iswindowvisible(int32_t)
{
    return false;
}
uint32_t u_external_function::uf_getcurrentdirectory(uint32_t, QString &)
{
    return 0;
}
int16_t u_external_function::uf_makedir(QString &)
{
    return 1;
}
int16_t u_external_function::uf_executecommand(QString &, QString &, QString &, QString &)
{
    return 1;
}
int16_t u_external_function::uf_renamefile(QString &, QString &)
{
    return 1;
}
int16_t u_external_function::gfdelfile(const QString &)
{
    return 1;
}
int16_t u_external_function::uf_getsystemmetrics(int16_t)
{
    return 0;
}
int16_t u_external_function::uf_getdc(int16_t)
{
    return 0;
}
int16_t u_external_function::uf_releasedc(int16_t, int16_t)
{
    return 0;
}
int16_t u_external_function::uf_getdevicecaps(int16_t, int16_t)
{
    return 0;
}
int16_t u_external_function::uf_peekmessage(gst_msg &, int16_t, int16_t, int16_t, int16_t)
{
    return 0;
}
int16_t u_external_function::uf_getfiledate(const QString &, QString &)
{
    return 0;
}
int16_t u_external_function::uf_zip(const QString &, const QString &, QString &)
{
    return 0;
}
int16_t u_external_function::uf_unzip(const QString &, const QString &, QString &)
{
    return 0;
}
