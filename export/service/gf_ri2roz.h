#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace pb
{
class DataWindow;
}
class n_dwr_service_parm;

// The door into the export: asks where to save the list that is on screen,
// proposing its title as the file name in the working directory, and writes
// it there as a workbook with the default options, under the progress window.
// Answers 1 when the user cancelled the dialog or an export ran (whatever its
// outcome, which the export reports itself); -1 when the dialog failed, and
// when the list's last read failed (told, and no dialog asked).
int gf_ri2roz(pb::DataWindow *ad_dw, std::optional<QString> psname);

// Exports `adw_dw` into the file `as_filename` with the options `anvo_parm`;
// a null record is replaced by one with the defaults, left in the caller's
// variable. Answers 1 when the workbook was written, otherwise the failing
// step's answer (-1). The file at the path is replaced only by a complete new
// workbook: a refused, failed or cancelled export leaves it as it was.
int uf_save_dw_as_excel_parm(pb::DataWindow *adw_dw, const QString &as_filename,
                             std::unique_ptr<n_dwr_service_parm> &anvo_parm);

// Installs the export's progress window as the one the service opens (once;
// an opener already installed stays).
void gf_install_export_progress();
