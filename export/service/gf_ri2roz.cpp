#include "export/service/gf_ri2roz.h"

#include "app/globals.h"
#include "app/ledger_road.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/service/n_dwr_progress.h"
#include "export/service/n_dwr_service.h"
#include "export/service/w_n_dwr_service_progress.h"
#include "export/writer/n_dwr_workbook.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/MessageBox.h"
#include "platform/workbook/Workbook.h"

namespace
{

void openProgressWindow(n_dwr_service &service, n_dwr_progress &progress)
{
    w_n_dwr_service_progress w;
    progress.iw_progress = &w;
    pb::OpenWithParm(&w, &service);
    progress.iw_progress = nullptr;
}

} // namespace

void gf_install_export_progress()
{
    if (!n_dwr_service::progressWindowOpener())
        n_dwr_service::setProgressWindowOpener(&openProgressWindow);
}

int gf_ri2roz(pb::DataWindow *ad_dw, std::optional<QString> psname)
{
    // A list whose last read failed holds nothing of the ledger: exporting it
    // would write an empty or partial book as if it were the ledger's.
    if (ad_dw && ad_dw->retrieveFailed()) {
        tellEarlierReadFailure(
            dataWindowFailure(*ad_dw),
            QStringLiteral("导出失败，没有写出任何文件：列表的数据上次没有读出，请先“刷新”。"));
        return -1;
    }
    QString path = psname.value_or(QString()).trimmed();
    QString name;
    // 32770: ask before overwriting an existing file, never answer a read-only one.
    const int answer = pb::GetFileSaveName(QStringLiteral("导出Excel"), path, name, QStringLiteral("xls"),
                                           QStringLiteral("Excel 文件 (*.xls),*.xls"), gscurdir, 32770);
    if (answer == 1) {
        std::unique_ptr<n_dwr_service_parm> parm = std::make_unique<n_dwr_service_parm>();
        uf_save_dw_as_excel_parm(ad_dw, path, parm);
        return 1;
    }
    if (answer == 0)
        return 1;
    pb::MessageBox(QStringLiteral("提示信息"), QStringLiteral("获取导出路径失败，请重新导出！"),
                   pb::Icon::Information);
    return -1;
}

int uf_save_dw_as_excel_parm(pb::DataWindow *adw_dw, const QString &as_filename,
                             std::unique_ptr<n_dwr_service_parm> &anvo_parm)
{
    if (!anvo_parm)
        anvo_parm = std::make_unique<n_dwr_service_parm>();
    gf_install_export_progress();

    // The service outlives the workbook object: the workbook is released first.
    n_dwr_service service;
    n_dwr_workbook book;
    int result = service.of_create(adw_dw, &book, as_filename, anvo_parm.get(), nullptr);
    if (result == 1)
        result = service.of_process();
    if (result == 1) {
        // Only a finished export is saved; the library writes the file
        // without a name and gives it the target's only when it is complete.
        if (service.of_close() != 1) {
            pb::MessageBox(QStringLiteral("Error"),
                           QStringLiteral("The workbook \"%1\" was not saved.\n%2")
                               .arg(as_filename, wbl::wb_lastError(book.handle)),
                           pb::Icon::StopSign);
            result = -1;
        }
    } else {
        // Refused, failed or cancelled: nothing is written and no file at the
        // path is touched; the service has told the user why where needed.
        service.of_dispose();
    }
    return result;
}
