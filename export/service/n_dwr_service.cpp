/*
 * Runs one export of a DataWindow, DataStore or child into a workbook sheet: checks the requestor,
 * prepares the sheet, grid and colours, runs the work with or without a progress window, and saves
 * or discards the result. The calls go of_create, of_process, of_close, and a caller whose
 * of_create or of_process fails uses of_dispose instead of of_close. The requestor is read through
 * engine(), which hides its three kinds from the describe helpers, the object cache and the
 * measures built on them. ib_failed and ib_cancel carry a failure or a cancel from inside the run
 * to the steps that follow.
 */
#include "export/service/n_dwr_service.h"

#include "export/band/n_dwr_band.h"
#include "export/band/n_dwr_grid.h"
#include "export/field/n_dwr_nested_service_parm.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/band/n_dwr_sub.h"
#include "export/field/dw_numbers.h"
#include "export/field/n_dwr_field.h"
#include "export/format/n_dwr_string.h"
#include "export/service/n_dwr_progress.h"
#include "export/writer/n_dwr_colors.h"
#include "export/writer/n_dwr_workbook.h"
#include "export/writer/n_dwr_worksheet.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Window.h"
#include "platform/workbook/Workbook.h"

#include <algorithm>

using dw_numbers::isNumber;
using dw_numbers::toInteger;
using dw_numbers::toLong;

namespace
{

// One opener for the whole program, not one per service. While it is null, of_process opens no
// window and runs the work directly.
n_dwr_service::ProgressWindowOpener gProgressWindowOpener = nullptr;

// What of_describe and of_modify answer when no engine is bound. It is neither empty nor a number,
// so a loop that goes on while answers are numeric, as in of_groupcount, ends on it.
const QString kBang = QStringLiteral("!");

// A refusal of of_create: one message box, then -1.
int refuse(const QString &text)
{
    pb::MessageBox(QStringLiteral("Error"), text, pb::Icon::StopSign);
    return -1;
}

} // namespace

void n_dwr_service::setProgressWindowOpener(ProgressWindowOpener opener)
{
    gProgressWindowOpener = opener;
}

n_dwr_service::ProgressWindowOpener n_dwr_service::progressWindowOpener()
{
    return gProgressWindowOpener;
}

n_dwr_service::n_dwr_service(QObject *parent) : n_dwr_service_base(parent)
{
    setClassName(QStringLiteral("n_dwr_service"));
}

n_dwr_service::~n_dwr_service()
{
    of_dispose();
}

// ---------------------------------------------------------------- lifecycle

int n_dwr_service::of_create(pb::PowerObject *apo_requestor, n_dwr_workbook *anv_book, const QString &as_filename)
{
    // The service keeps this default record itself because invo_parm is a plain pointer to it and
    // is still read after this call, in of_process and in the object cache.
    iuo_own_parm = std::make_unique<n_dwr_service_parm>();
    return of_create(apo_requestor, anv_book, as_filename, iuo_own_parm.get(), nullptr);
}

int n_dwr_service::of_create(pb::PowerObject *apo_requestor, n_dwr_workbook *anv_book, const QString &as_filename,
                             n_dwr_service_parm *anvo_parm, n_dwr_nested_service_parm *anvo_nested_parm)
{
    int li_ret = 1;
    ipo_requestor = apo_requestor;
    // The cached names belong to the previous requestor, so they go before anything is asked of
    // the new one.
    of_reset_metadata_cache();

    if (!apo_requestor) {
        ipo_requestortype = requestor_none;
        li_ret = refuse(QStringLiteral("Report is empty"));
    } else {
        if (!takeRequestor(apo_requestor))
            li_ret = refuse(QStringLiteral("Object type is not supported"));
        if (li_ret == 1 && of_describe(QStringLiteral("Datawindow.Syntax")).isEmpty())
            li_ret = refuse(QStringLiteral("Report is empty"));
    }

    if (anvo_nested_parm)
        ib_nested = true;

    // The presentation style decides whether the export goes on: 0, 5, 8 and 9 pass unchanged, 1
    // also marks a grid, 4 is switched to static mode first, and the rest are refused.
    int16_t li_processing = 0;
    if (li_ret == 1) {
        li_processing = toInteger(of_describe(QStringLiteral("Datawindow.Processing")));
        switch (li_processing) {
        case 0:
        case 5:
        case 8:
        case 9:
            break;
        case 1:
            ib_grid = true;
            break;
        case 2:
            li_ret = refuse(QStringLiteral("Label presentation style is not supported"));
            break;
        case 3:
            li_ret = refuse(QStringLiteral("Graph presentation style is not supported"));
            break;
        case 4:
            // This changes the requestor itself, and the mode is not switched back in this method.
            of_modify(QStringLiteral("DataWindow.Crosstab.StaticMode=Yes"));
            break;
        default:
            li_ret = refuse(QStringLiteral("This presentation style is not supported"));
            break;
        }
    }

    // A nested service is not held to the row check, and style 5 may pass with no rows. For the
    // others a count of 0 is refused before any workbook is created.
    if (li_ret == 1 && !ib_nested) {
        il_rowcount = of_rowcount();
        if (il_rowcount < 1 && li_processing != 5)
            li_ret = refuse(QStringLiteral("Rows not found"));
    }
    // Up to here the workbook, the options and the bands of an earlier run are untouched, so a
    // refusal above leaves them as they were.
    if (li_ret != 1)
        return li_ret;

    // Without an options record the export runs with the defaults.
    if (!anvo_parm) {
        if (!iuo_own_parm)
            iuo_own_parm = std::make_unique<n_dwr_service_parm>();
        anvo_parm = iuo_own_parm.get();
    }

    // From here the state of an earlier run is reset, so that one service can be created again for
    // a further sheet. A cancel or failure left from before would otherwise make of_process answer
    // -1 or keep of_close from saving.
    inv_book = anv_book;
    ii_band_count = 0;
    il_cur_writer_row = 0;
    ib_show_progress = false;
    ii_analyse_as_rowcount = 10;
    ib_cancel = false;
    ib_failed = false;
    ii_work_result = 1;
    ii_rows_per_detail = 1;
    ib_group_newpage.clear();
    of_dispose();
    invo_parm = anvo_parm;
    ib_enable_merge_cells = anvo_parm->ib_enable_merge_cells;
    invo_nested_parm = anvo_nested_parm;

    ii_units = toInteger(of_describe(QStringLiteral("Datawindow.Units")));
    invo_sub = std::make_unique<n_dwr_sub>();
    invo_sub->of_set_cur_units(ii_units);

    // A nested service writes into its parent's sheet and shares the parent's grid and colours, so
    // it creates none of its own. It shows progress only when the parent passed a progress object.
    if (ib_nested) {
        invo_global_vgrid = anvo_nested_parm->invo_global_vgrid;
        invo_colors = anvo_nested_parm->invo_colors;
        inv_sheet = anvo_nested_parm->inv_sheet;
        ib_show_progress = anvo_nested_parm->ipo_progress != nullptr;
    } else {
        // Report numbering restarts only for a top-level export. A nested service leaves the
        // counter alone, so with the same options record its reports continue the numbers.
        anvo_parm->il_nested_instance_count = 0;
        iuo_own_vgrid = std::make_unique<n_dwr_grid>();
        // The ratio depends on the horizontal conversion held by invo_sub, which must therefore be
        // set up first.
        iuo_own_vgrid->ii_round_ratio = scaledRoundRatio(iuo_own_vgrid->ii_round_init_ratio, invo_sub->of_get_conv_x());
        invo_global_vgrid = iuo_own_vgrid.get();

        if (!inv_book)
            return refuse(QStringLiteral("Cannot create the workbook \"%1\".").arg(as_filename));
        // In multi-sheet mode the workbook already exists from the first of_create, and creating
        // it again would start the file over; only a sheet is added. The workbook's of_create
        // answers 0 for success, unlike the methods here, which answer 1.
        if (!ib_multisheet) {
            if (inv_book->of_create(anvo_parm->is_version, as_filename, true) != 0) {
                const QString reason = wbl::g_createFailure();
                return refuse(QStringLiteral("Cannot create the workbook \"%1\".").arg(as_filename) +
                              (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
            }
        }
        std::shared_ptr<n_dwr_worksheet> sheet = inv_book->of_addworksheet(anvo_parm->is_sheet_name);
        if (!sheet) {
            const QString reason = wbl::wb_lastError(inv_book->handle);
            return refuse(reason.isEmpty() ? QStringLiteral("Cannot add the sheet \"%1\".").arg(anvo_parm->is_sheet_name)
                                           : reason);
        }
        // Only the bare pointer is kept, so the service does not hold the sheet alive once the
        // local shared pointer is gone.
        inv_sheet = sheet.get();
        inv_sheet->setalign(inv_sheet->handle, anvo_parm->id_min_width, anvo_parm->id_min_height);
        // Later sheets of one workbook go on with the colours of the first; a single-sheet export,
        // or the first sheet, gets new ones.
        if (!ib_multisheet || !invo_colors) {
            iuo_own_colors = std::make_unique<n_dwr_colors>();
            invo_colors = iuo_own_colors.get();
        }
    }

    // Set only after the workbook exists: the first of_create still makes the file, and the
    // following ones see ib_multisheet and just add sheets until of_close clears it.
    if (ib_modemultisheet)
        ib_multisheet = true;
    return li_ret;
}

int n_dwr_service::of_process()
{
    int li_ret = 1;
    // A window needs the option, an installed opener and, when several DataWindows are exported
    // together, ib_multidw_progress as well. With ib_multidw set and ib_multidw_progress not set,
    // neither branch below runs and the answer is 1.
    const bool lb_window = invo_parm && invo_parm->ib_show_progress && (!ib_multidw || ib_multidw_progress) &&
                           gProgressWindowOpener;
    if (lb_window) {
        // The window is modal: the whole export runs inside its loop, started
        // by the "ue_process_work" it posts as it opens.
        ib_show_progress = true;
        iuo_own_progress = std::make_unique<n_dwr_progress>();
        ipo_progress = iuo_own_progress.get();
        ii_work_result = 1;
        gProgressWindowOpener(*this, *ipo_progress);
        // The opener returns nothing, so the outcome comes from the fields the run left behind. A
        // cancel outranks the work's own result, even if that was 1.
        li_ret = ib_cancel ? -1 : ii_work_result;
    } else if (!ib_multidw) {
        li_ret = of_process_work();
    } else if (ib_multidw_progress) {
        li_ret = of_process_multidw();
    }
    // Any answer but 1 marks the export failed, which stops a later of_close from saving a
    // half-written book.
    if (li_ret != 1)
        ib_failed = true;
    return li_ret;
}

void n_dwr_service::ue_process_work()
{
    // The window drops the answer; keep it so that a failure inside the run
    // is not taken for success once the window has closed.
    ii_work_result = ib_multidw ? of_process_multidw() : of_process_work();
}

int n_dwr_service::of_close()
{
    // The answer stays 1 when saving is skipped because of an earlier failure or a missing
    // workbook, so it does not prove that a file was written; the caller must look at of_process
    // first.
    int li_ret = 1;
    // A failed or cancelled export writes nothing: an existing file stays as it was.
    if (inv_book && inv_book->handle != 0 && !ib_failed) {
        if (inv_book->save(inv_book->handle) != 1) {
            ib_failed = true;
            li_ret = -1;
        }
    }
    ib_multisheet = false;
    of_dispose();
    return li_ret;
}

void n_dwr_service::of_dispose()
{
    // The bands are shared pointers, so each is told to let go explicitly: dropping the reference
    // here need not destroy a band that is held elsewhere. The list is empty afterwards, which
    // makes a second call, such as the destructor's, do nothing.
    for (const std::shared_ptr<n_dwr_band> &band : invo_bands) {
        if (band)
            band->of_dispose();
    }
    invo_bands.clear();
}

void n_dwr_service::failWith(const QString &as_text)
{
    // This only records and reports the failure; it does not stop the run, so the calling code has
    // to return by itself. The flag is what keeps of_close from saving.
    ib_failed = true;
    pb::MessageBox(QStringLiteral("Error"), as_text, pb::Icon::StopSign);
}

QString n_dwr_service::writeFailureText() const
{
    QString reason = inv_book ? wbl::wb_lastError(inv_book->handle) : QString();
    if (reason.isEmpty())
        reason = QStringLiteral("The sheet refused a cell.");
    return QStringLiteral("The workbook cannot be written: ") + reason;
}

// ---------------------------------------------------------------- progress and cancel

int n_dwr_service::of_show_progress(int16_t ai_progress)
{
    // The window can be gone or closed while the export still runs, so it is tested on each
    // report, and a missing one is passed over silently.
    if (ib_show_progress && ipo_progress && ipo_progress->iw_progress && ipo_progress->iw_progress->isOpen())
        ipo_progress->iw_progress->TriggerEvent(QStringLiteral("ue_show_progress"), {pb::Value(int(ai_progress))});
    return 1;
}

int n_dwr_service::of_close_progress()
{
    // The final 100 has to be sent before ib_show_progress is cleared below, since
    // of_show_progress ignores calls after that. After a cancel the window keeps its last
    // percentage.
    if (!ib_cancel)
        of_show_progress(100);
    if (ipo_progress) {
        if (ipo_progress->iw_progress && ipo_progress->iw_progress->isOpen())
            pb::Close(ipo_progress->iw_progress.data());
        ipo_progress->iw_progress = nullptr;
    }
    ib_show_progress = false;
    return 1;
}

int n_dwr_service::of_cancel()
{
    // Cancelling only sets flags here and passes the request down; the running work has to notice
    // it. of_process then turns the cancel into -1 when a window was used.
    ib_cancel = true;
    if (ipo_multidw_service)
        ipo_multidw_service->of_cancel();
    // Both limits are needed: of_dispose empties the list without resetting ii_band_count, so the
    // count can be larger than the list.
    for (int i = 0; i < ii_band_count && i < int(invo_bands.size()); ++i) {
        if (invo_bands[size_t(i)])
            invo_bands[size_t(i)]->of_cancel();
    }
    return 1;
}

void n_dwr_service::ue_cancel()
{
    of_cancel();
}

void n_dwr_service::showSheetTitle()
{
    if (!ipo_progress || !ipo_progress->iw_progress || !invo_parm)
        return;
    if (pb::Control *title = ipo_progress->iw_progress->control(QStringLiteral("st_title")))
        title->setText(QStringLiteral("Sheet \"") + invo_parm->is_sheet_name + QLatin1Char('"'));
}

// ---------------------------------------------------------------- the requestor

bool n_dwr_service::takeRequestor(pb::PowerObject *apo_requestor)
{
    // Each match records both the kind and its typed pointer. Pointers from an earlier requestor
    // of another kind are not cleared, which is harmless because engine() chooses by kind alone.
    if (auto *dw = qobject_cast<pb::DataWindow *>(apo_requestor)) {
        ipo_requestortype = requestor_datawindow;
        idw_requestor = dw;
        return true;
    }
    if (auto *ds = qobject_cast<pb::DataStore *>(apo_requestor)) {
        ipo_requestortype = requestor_datastore;
        ids_requestor = ds;
        return true;
    }
    if (auto *dwc = qobject_cast<pb::DataWindowChild *>(apo_requestor)) {
        ipo_requestortype = requestor_datawindowchild;
        idwc_requestor = dwc;
        return true;
    }
    ipo_requestortype = apo_requestor ? requestor_other : requestor_none;
    return false;
}

pb::DwEngine *n_dwr_service::engine() const
{
    // The result can be null, for an unsupported kind as well as for a missing object, so each
    // caller tests it before use.
    switch (ipo_requestortype) {
    case requestor_datawindow:
        return idw_requestor.data();
    case requestor_datastore:
        return ids_requestor.data();
    case requestor_datawindowchild:
        return idwc_requestor.data();
    default:
        return nullptr;
    }
}

QString n_dwr_service::of_describe(const QString &as_expr)
{
    pb::DwEngine *e = engine();
    return e ? e->Describe(as_expr) : kBang;
}

QString n_dwr_service::of_modify(const QString &as_expr)
{
    pb::DwEngine *e = engine();
    return e ? e->Modify(as_expr) : kBang;
}

int32_t n_dwr_service::of_rowcount()
{
    pb::DwEngine *e = engine();
    return e ? int32_t(e->RowCount()) : 0;
}

namespace
{

QString evaluation(const QString &expr, int32_t row)
{
    // For the expression x+1 and row 3 this gives evaluate("x+1", 3).
    return QStringLiteral("evaluate(\"") + expr + QStringLiteral("\", ") + QString::number(row) + QLatin1Char(')');
}

// The expression of an answer in the expression form: after the first tab,
// without the answer's last character (the closing quote).
QString expressionOf(const QString &answer, qsizetype tab)
{
    // For the seven characters "0, tab, x+1" with both quotes, the tab is at index 2, so 7 - 2 - 2
    // = 3 characters are taken from index 3: x+1.
    return answer.mid(tab + 1, answer.size() - tab - 2);
}

} // namespace

int32_t n_dwr_service::of_describe_expr(const QString &as_expr, int32_t al_row, QString &as_prop_expr)
{
    // Reads a numeric property that is either a constant or an expression evaluated for one row.
    // as_prop_expr receives the expression with its single quotes escaped, or an empty text for a
    // constant; without an engine it is left unchanged. The answer is -1 for anything not numeric,
    // which a caller cannot tell from a real -1.
    pb::DwEngine *e = engine();
    if (!e)
        return -1;
    QString answer = e->Describe(as_expr);
    const qsizetype tab = answer.isNull() ? -1 : answer.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        as_prop_expr = QString(QLatin1String(""));
    } else {
        const QString expr = n_dwr_string()
                                 .of_globalreplace(expressionOf(answer, tab), QStringLiteral("'"), QStringLiteral("~'"))
                                 .value_or(QString());
        as_prop_expr = expr;
        e = engine();
        if (!e)
            return -1;
        answer = e->Describe(evaluation(expr, al_row));
    }
    return (!answer.isNull() && isNumber(answer)) ? toLong(answer) : -1;
}

QString n_dwr_service::of_describe_str_expr(const QString &as_expr, int32_t al_row)
{
    pb::DwEngine *e = engine();
    if (!e)
        return QString(QLatin1String(""));
    // A constant property has no tab and is returned as it came; only an expression costs a second
    // Describe, evaluated for the given row.
    const QString answer = e->Describe(as_expr);
    const qsizetype tab = answer.isNull() ? -1 : answer.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return answer;
    return e->Describe(evaluation(expressionOf(answer, tab), al_row));
}

// ---------------------------------------------------------------- object cache and measures

void n_dwr_service::of_reset_metadata_cache()
{
    is_object.clear();
    is_object_band.clear();
    il_object_nested_id.clear();
    // -1 means not read yet, as opposed to 0, which means read and found without objects.
    il_objectcount = -1;
}

void n_dwr_service::of_cache_metadata()
{
    if (il_objectcount >= 0)
        return;
    QStringList names;
    const QString answer = of_describe(QStringLiteral("DataWindow.Objects"));
    il_objectcount = n_dwr_string().of_parsetoarray(answer, QStringLiteral("\t"), names).value_or(0);
    for (int32_t i = 0; i < il_objectcount && i < int32_t(names.size()); ++i) {
        const QString &name = names[i];
        QString band = of_describe(name + QStringLiteral(".band"));
        const QString type = of_describe(name + QStringLiteral(".type"));
        // The counter rises before the foreground and background filters, so a skipped report
        // still uses up its number. Each kept object stores the count so far: starting from 0, the
        // order text, report, text, report gives 0, 1, 1, 2.
        if (type == QLatin1String("report") && invo_parm)
            ++invo_parm->il_nested_instance_count;
        if (band == QLatin1String("foreground")) {
            if (invo_parm && !invo_parm->ib_foreground)
                continue;
            band = QStringLiteral("header");
        }
        if (band == QLatin1String("background")) {
            if (invo_parm && !invo_parm->ib_background)
                continue;
            band = QStringLiteral("header");
        }
        is_object.push_back(name);
        is_object_band.push_back(band);
        il_object_nested_id.push_back(invo_parm ? invo_parm->il_nested_instance_count : 0);
    }
    // The count is lowered to the objects really kept, so that it matches the three parallel lists
    // and their indexes.
    il_objectcount = int32_t(is_object.size());
}

int16_t n_dwr_service::of_groupcount()
{
    // Groups are counted by asking for the header height of level 1, 2 and so on until an answer
    // is not a number; the levels must therefore run without a gap.
    int16_t c = 0;
    for (;;) {
        const QString answer =
            of_describe(QStringLiteral("datawindow.header.") + QString::number(c + 1) + QStringLiteral(".Height"));
        if (answer.isNull() || !isNumber(answer))
            break;
        ++c;
    }
    if (c < 1)
        return c;

    const QString syntax = of_describe(QStringLiteral("DataWindow.Syntax"));
    if (ib_group_newpage.size() < size_t(c))
        ib_group_newpage.resize(size_t(c), false);
    for (int16_t i = 1; i <= c; ++i) {
        bool flag = false;
        // In group(level=1 by=("dept" ) newpage=yes ) the first closing parenthesis after by=(
        // ends the column list and the second ends the clause, so the text searched for newpage=y
        // covers this group alone. If either is not found, the flag stays false.
        const qsizetype p1 = syntax.indexOf(QStringLiteral("group(level=") + QString::number(i));
        qsizetype p2 = -1;
        if (p1 >= 0) {
            p2 = syntax.indexOf(QStringLiteral("by=("), p1);
            if (p2 >= 0) {
                // The list's closing parenthesis, then the clause's.
                p2 = syntax.indexOf(QLatin1Char(')'), p2 + 3);
                if (p2 >= 0)
                    p2 = syntax.indexOf(QLatin1Char(')'), p2 + 1);
            }
        }
        if (p1 >= 0 && p2 >= 0)
            flag = syntax.mid(p1, p2 - p1 + 1).toLower().contains(QLatin1String("newpage=y"));
        ib_group_newpage[size_t(i - 1)] = flag;
    }
    return c;
}

int32_t n_dwr_service::of_find_grid_detail_width()
{
    of_cache_metadata();
    // The width is the furthest right edge, not a sum: columns at x 100 with width 50 and x 160
    // with width 40 give 200. Positions that are expressions are evaluated for row 1, and 0 is
    // returned when no object qualifies.
    int32_t width = 0;
    QString unused;
    for (int32_t i = 0; i < il_objectcount; ++i) {
        const QString &name = is_object[size_t(i)];
        if (is_object_band[size_t(i)] != QLatin1String("detail"))
            continue;
        const QString type = of_describe(name + QStringLiteral(".type"));
        if (type != QLatin1String("column") && type != QLatin1String("compute"))
            continue;
        const bool invisible = invo_parm && invo_parm->ib_export_invisible;
        // Only a constant 0 hides an object here. A visible property given as an expression does
        // not equal 0, so the object still counts towards the width.
        if (of_describe(name + QStringLiteral(".visible")) == QLatin1String("0") && !invisible)
            continue;
        if (of_describe(name + QStringLiteral(".width")) == QLatin1String("0"))
            continue;
        const int32_t right = of_describe_expr(name + QStringLiteral(".x"), 1, unused) +
                              of_describe_expr(name + QStringLiteral(".width"), 1, unused);
        width = std::max(width, right);
    }
    return width;
}

int32_t n_dwr_service::of_countnested() const
{
    int32_t count = 0;
    for (const std::shared_ptr<n_dwr_band> &band : invo_bands) {
        if (!band)
            continue;
        // Counts the report fields of the bands built so far, so the answer is 0 before the bands
        // exist and after of_dispose.
        for (const std::shared_ptr<n_dwr_field> &field : band->invo_fields) {
            if (field && field->ii_dwo_type == dt_report)
                ++count;
        }
    }
    return count;
}

int n_dwr_service::of_register_dynamic(pb::PowerObject *apo_requestor)
{
    // Points the service and its existing bands at another requestor without building them again.
    // The cached object names and bands stay in use, and an unsupported requestor answers -1
    // before any band is touched.
    ipo_requestor = apo_requestor;
    if (!takeRequestor(apo_requestor))
        return -1;
    for (int i = 0; i < ii_band_count && i < int(invo_bands.size()); ++i) {
        if (invo_bands[size_t(i)])
            invo_bands[size_t(i)]->of_register_dynamic(ipo_requestor.data());
    }
    return 1;
}

int n_dwr_service::of_set_col_width()
{
    return 1;
}
