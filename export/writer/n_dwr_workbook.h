#pragma once

#include "export/writer/n_dwr_format.h"
#include "export/writer/n_dwr_worksheet.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The export's handle on one workbook of the workbook library: creates the
// workbook, adds its sheets and cell formats, and for the time of one export
// keeps the hidden measuring window open.
//
// The workbook library is linked into the program, so "loading" it cannot fail
// and there is nothing to free: of_create goes straight to the library.
class n_dwr_workbook
{
public:
    // The hidden measuring window belongs to the export's field layer, which
    // installs these two functions; without them the workbook opens no window
    // and `ws` stays null.
    using MeasureWindowOpener = QObject *(*)();
    using MeasureWindowCloser = void (*)(QObject *);
    static void setMeasureWindowHooks(MeasureWindowOpener open, MeasureWindowCloser close);

    n_dwr_workbook();
    virtual ~n_dwr_workbook();
    n_dwr_workbook(const n_dwr_workbook &) = delete;
    n_dwr_workbook &operator=(const n_dwr_workbook &) = delete;

    uint32_t handle = 0;
    // The hidden measuring window, open from construction to destruction.
    QPointer<QObject> ws;
    // Every sheet of_addworksheet made, in the order made.
    std::vector<std::shared_ptr<n_dwr_worksheet>> invo_worksheets;

    // ---- the library's workbook functions
    uint32_t createworkbook(const QString &as_format, const QString &as_file, bool ab_overwrite,
                            int32_t &al_errorcode);
    uint32_t addworksheet(uint32_t wb, const QString &as_sheetname);
    int32_t save(uint32_t wb);
    void _destroy(uint32_t wb);
    uint32_t createformat(uint32_t wb);
    uint32_t addformat(uint32_t wb, uint32_t format);

    // Creates the workbook (format "97", the file, overwrite); answers the
    // library's error code, 0 for success. A workbook this object already held
    // is released first, unsaved.
    int32_t of_create(const QString &as_format, const QString &as_file, bool ab_overwrite);
    // A new sheet with its unit coefficients set, or null when the library made none.
    std::shared_ptr<n_dwr_worksheet> of_addworksheet(const QString &as_sheetname);
    // A new format of this workbook, with the library's defaults.
    std::shared_ptr<n_dwr_format> of_createformat();
    // The index of the format's current settings.
    int32_t of_addformat(const n_dwr_format &anv_format);
    // Text is UTF-16 throughout.
    bool of_iswidepb() const { return true; }

private:
    QString of_getexedir() const;
    uint32_t of_loadlibrary(const QString &as_dll) const;
};
