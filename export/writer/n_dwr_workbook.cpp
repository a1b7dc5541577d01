/*
 * Wraps one library workbook from creation to release. of_create has to come first, because sheets
 * and formats are made against the handle it stores. A format is then created, given its
 * properties and registered through of_addformat, whose result is the index that cells use.
 * Destruction releases the workbook without saving, so save must be called before the object goes.
 */
#include "export/writer/n_dwr_workbook.h"

#include "export/writer/module_path.h"
#include "platform/workbook/Workbook.h"

namespace
{

// Both hooks are shared by all workbook objects and stay null until setMeasureWindowHooks runs; a
// workbook constructed before that has no window.
n_dwr_workbook::MeasureWindowOpener gOpenMeasureWindow = nullptr;
n_dwr_workbook::MeasureWindowCloser gCloseMeasureWindow = nullptr;

} // namespace

void n_dwr_workbook::setMeasureWindowHooks(MeasureWindowOpener open, MeasureWindowCloser close)
{
    gOpenMeasureWindow = open;
    gCloseMeasureWindow = close;
}

n_dwr_workbook::n_dwr_workbook()
{
    if (gOpenMeasureWindow)
        ws = gOpenMeasureWindow();
}

n_dwr_workbook::~n_dwr_workbook()
{
    // The QPointer turns null when the window has been deleted elsewhere, so the closer is not
    // handed a dangling pointer.
    if (ws && gCloseMeasureWindow)
        gCloseMeasureWindow(ws.data());
    if (handle != 0) {
        _destroy(handle);
        handle = 0;
    }
}

uint32_t n_dwr_workbook::createworkbook(const QString &as_format, const QString &as_file, bool ab_overwrite,
                                        int32_t &al_errorcode)
{
    return wbl::g_createWorkbook(as_format, as_file, ab_overwrite, al_errorcode);
}

uint32_t n_dwr_workbook::addworksheet(uint32_t wb, const QString &as_sheetname)
{
    return wbl::wb_addWorksheet(wb, as_sheetname);
}

int32_t n_dwr_workbook::save(uint32_t wb)
{
    return wbl::wb_save(wb);
}

void n_dwr_workbook::_destroy(uint32_t wb)
{
    wbl::wb_destroy(wb);
}

uint32_t n_dwr_workbook::createformat(uint32_t wb)
{
    return wbl::wb_createFormat(wb);
}

uint32_t n_dwr_workbook::addformat(uint32_t wb, uint32_t format)
{
    return uint32_t(wbl::wb_addFormat(wb, format));
}

QString n_dwr_workbook::of_getexedir() const
{
    return programFolder();
}

uint32_t n_dwr_workbook::of_loadlibrary(const QString &) const
{
    // The library is part of the program: there is nothing to load. A handle
    // that is not 0 says the library is there.
    return 1;
}

int32_t n_dwr_workbook::of_create(const QString &as_format, const QString &as_file, bool ab_overwrite)
{
    of_loadlibrary(QStringLiteral("re2vov.dll"));
    // A second call would otherwise leave the first workbook held forever.
    if (handle != 0) {
        _destroy(handle);
        handle = 0;
    }
    int32_t errorCode = 0;
    handle = createworkbook(as_format, as_file, ab_overwrite, errorCode);
    return errorCode;
}

std::shared_ptr<n_dwr_worksheet> n_dwr_workbook::of_addworksheet(const QString &as_sheetname)
{
    auto sheet = std::make_shared<n_dwr_worksheet>();
    sheet->handle = addworksheet(handle, as_sheetname);
    // A sheet the library refused is dropped before it reaches invo_worksheets. The unit
    // coefficients are set through the sheet's handle, so that call has to follow the assignment
    // above.
    if (sheet->handle == 0)
        return nullptr;
    invo_worksheets.push_back(sheet);
    sheet->of_initunitconvertor();
    return sheet;
}

std::shared_ptr<n_dwr_format> n_dwr_workbook::of_createformat()
{
    auto format = std::make_shared<n_dwr_format>();
    format->handle = createformat(handle);
    return format;
}

int32_t n_dwr_workbook::of_addformat(const n_dwr_format &anv_format)
{
    return int32_t(addformat(handle, anv_format.handle));
}
