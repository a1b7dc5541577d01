// The main window's events, its module switch and the dispatcher of the
// toolbar's commands. The controls and their layout, the reads and the chart
// have files of their own (w_main_controls.cpp, w_main_reads.cpp,
// w_main_chart.cpp).
#include "mainwin/w_main.h"

#include <utility>

#include <QMainWindow>
#include <QMap>

#include "admin/m_file.h"
#include "admin/m_main.h"
#include "app/SaveTransaction.h"
#include "app/get_token.h"
#include "app/ledger_road.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "export/service/gf_ri2roz.h"
#include "mainwin/w_help.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Run.h"

namespace
{

QPointer<w_main> &theMainWindow()
{
    static QPointer<w_main> w;
    return w;
}

QMap<QString, w_main::DialogOpener> &dialogOpeners()
{
    static QMap<QString, w_main::DialogOpener> openers;
    return openers;
}

// Opens a wired dialog; answers its answer, or a null text when it closed
// without one. A command whose dialog is not wired says so instead of doing
// nothing.
QString openDialog(const QString &window, const QString &parm)
{
    const w_main::DialogOpener opener = dialogOpeners().value(window);
    if (!opener) {
        pb::MessageBox(QStringLiteral("提示信息"), QStringLiteral("此功能尚未提供（%1）。").arg(window),
                       pb::Icon::Information);
        return QString();
    }
    return opener(parm);
}

// What each module's commands use: its editor, its condition dialog with the
// dialog's parameter, and what the delete confirmation names.
struct ModuleCommands {
    int no;
    const char *editor;
    const char *query;
    const char *queryParm;
    const char16_t *deletePrefix;
    const char16_t *nameColumn;
    const char16_t *exportTitle;
};
const ModuleCommands kModules[] = {
    {1, "w_sale", "w_query_purchase", "b", u"确定删除卖出记录", u"pname", u"卖出记录"},
    {2, "w_purchase", "w_query_purchase", "a", u"确定删除进货记录", u"pname", u"进货记录"},
    {3, nullptr, "w_query_stock", "", nullptr, nullptr, u"库存余量"},
    {4, nullptr, "w_query_analyse", "", nullptr, nullptr, u"利润分析"},
    {6, "w_client", "w_query_client", "", u"确定删除买家客户", u"username", u"买家客户"},
};

const ModuleCommands *commandsOf(int module)
{
    for (const ModuleCommands &m : kModules)
        if (m.no == module)
            return &m;
    return nullptr;
}

} // namespace

w_main::w_main(QObject *parent) : pb::Window(new QMainWindow, parent)
{
    theMainWindow() = this;
    // Other windows reach this one by its global name.
    setClassName(QStringLiteral("w_main"));
    // Help pages open in the program's own help window, which goes with us.
    pb::setHelpViewer(&w_help::showPage);
    connect(this, &pb::Window::closed, this, [] {
        if (w_help *help = w_help::instance(); pb::IsValid(help))
            pb::Close(help);
    });
    setTitle(QStringLiteral("Quenmar店铺帐本软件"));
    setCenter(true);
    setBackColor(134217739);

    menu_ = new admin::m_main(this);
    if (auto *mw = qobject_cast<QMainWindow *>(widget()))
        mw->setMenuBar(menu_->menuBar(mw));

    createControls();
    // The designed size is the size it returns to from maximised; sizing a
    // window clears its maximised state, so the state comes after.
    Resize(3232, 1996);
    setWindowState(WindowState::Maximized);

    setEvent(QStringLiteral("open"), [this](const pb::EventArgs &) {
        // The controls' constructor scripts run as the window opens, once
        // every control exists and before its open script, so that their
        // reads of the settings belong to the opening's reads. The list
        // bar's comes first, so the first module switch finds the toolbar
        // empty.
        if (!constructed_) {
            constructed_ = true;
            listbarConstructor();
            toolbarConstructor();
        }
        ue_open();
        return 0L;
    });
    setEvent(QStringLiteral("resize"), [this](const pb::EventArgs &) {
        wf_layout(WorkSpaceWidth(), WorkSpaceHeight());
        return 0L;
    });
    setEvent(QStringLiteral("ue_afteradd"), [this](const pb::EventArgs &) {
        ue_afteradd();
        return 0L;
    });
    setEvent(QStringLiteral("ue_readall"), [this](const pb::EventArgs &) {
        ue_readall();
        return 0L;
    });
    setEvent(QStringLiteral("ue_help"), [this](const pb::EventArgs &) {
        ue_help();
        return 0L;
    });
    setEvent(QStringLiteral("ue_query"), [this](const pb::EventArgs &) {
        ue_query();
        return 0L;
    });
    setEvent(QStringLiteral("ue_select"), [this](const pb::EventArgs &args) {
        ue_select(int(int16_t(args.value(0).toLong())));
        return 0L;
    });
}

w_main::~w_main()
{
    if (theMainWindow() == this)
        theMainWindow() = nullptr;
    delete menu_;
}

w_main *w_main::instance()
{
    return theMainWindow();
}

const QStringList &w_main::dialogNames()
{
    static const QStringList names{QStringLiteral("w_sale"),         QStringLiteral("w_purchase"),
                                   QStringLiteral("w_client"),       QStringLiteral("w_query_purchase"),
                                   QStringLiteral("w_query_stock"),  QStringLiteral("w_query_analyse"),
                                   QStringLiteral("w_query_client"), QStringLiteral("w_import_taobao")};
    return names;
}

bool w_main::setDialogOpener(const QString &window, DialogOpener opener)
{
    if (!dialogNames().contains(window)) {
        qCritical("w_main: no command opens a dialog named %s", qPrintable(window));
        return false;
    }
    if (opener)
        dialogOpeners().insert(window, std::move(opener));
    else
        dialogOpeners().remove(window);
    return true;
}

w_main::DialogOpener w_main::dialogOpener(const QString &window)
{
    return dialogOpeners().value(window);
}

void w_main::wf_button(const QString &ps_button)
{
    pb::DataWindow *dw = currentList();
    const ModuleCommands *m = commandsOf(ilfuncno);
    if (ps_button == u"导入") {
        if (openDialog(QStringLiteral("w_import_taobao"), QString()) != u"ok")
            return;
        if (dw)
            wf_retrieve_dddw(dw);
        readAgain({dw, dw_stock, dw_analyse, dw_report, dw_client});
        return;
    }
    if (ps_button == u"新增") {
        if (!m || !m->editor)
            return;
        if (openDialog(QString::fromLatin1(m->editor), QStringLiteral("new")) == u"ok")
            readAgain({dw, dw_stock, dw_analyse, dw_report});
        return;
    }
    if (ps_button == u"修改") {
        if (!m || !m->editor)
            return;
        const long row = dw->GetRow();
        if (row <= 0 || row > dw->RowCount())
            return;
        const QString id = QString::number(dw->GetItem(row, QStringLiteral("id")).toLong());
        if (openDialog(QString::fromLatin1(m->editor), id) != u"ok")
            return;
        if (ilfuncno != 6)
            readAgain({dw, dw_stock, dw_analyse, dw_report});
        else
            readAgain({dw});
        return;
    }
    if (ps_button == u"删除") {
        wf_delete();
        return;
    }
    if (ps_button == u"查询") {
        if (!m)
            return;
        const QString answer = openDialog(QString::fromLatin1(m->query), QString::fromLatin1(m->queryParm));
        if (answer.isEmpty() || answer == u"cancel")
            return;
        wf_query(answer);
        return;
    }
    if (ps_button == u"导出") {
        // The chart module has no list to export.
        if (!dw || !m || !m->exportTitle)
            return;
        gf_ri2roz(dw, QString::fromUtf16(m->exportTitle));
        return;
    }
    if (ps_button == u"刷新")
        readWhatFailed(dw);
}

void w_main::wf_query(const QString &answer)
{
    pb::DataWindow *dw = currentList();
    if (!dw || ilfuncno == 5)
        return;
    QString filter = answer;
    if (ilfuncno == 4) {
        QString dates = filter;
        filter = get_token(dates, QStringLiteral(";;"));
        QDate first, last;
        if (!dates.isEmpty()) {
            first = QDate::fromString(get_token(dates, QStringLiteral(",")), QStringLiteral("yyyy-MM-dd"));
            last = QDate::fromString(dates, QStringLiteral("yyyy-MM-dd"));
            // A range that is no pair of dates is refused whole, so the list
            // never claims a range it does not show.
            if (!first.isValid() || !last.isValid()) {
                pb::MessageBox(QStringLiteral("提示信息"), QStringLiteral("查询的日期范围无效!"),
                               pb::Icon::Exclamation);
                return;
            }
        }
        dw_analyse->SetObjectProperty(QStringLiteral("DataWindow.Table.Select"),
                                      profitStatement(first, last));
        if (dw_analyse->Retrieve() < 0)
            return;
        dw_analyse->SetObjectProperty(QStringLiteral("t_2.Text"),
                                      first.isValid() ? QStringLiteral("(%1 - %2)      合计")
                                                            .arg(first.toString(QStringLiteral("yyyy-MM-dd")),
                                                                 last.toString(QStringLiteral("yyyy-MM-dd")))
                                                      : QStringLiteral("合计"));
    }
    dw->SetFilter(filter);
    dw->Filter();
}

void w_main::wf_delete()
{
    const ModuleCommands *m = commandsOf(ilfuncno);
    if (!m || !m->deletePrefix)
        return;
    pb::DataWindow *dw = currentList();
    const long row = dw->GetRow();
    if (row <= 0 || row > dw->RowCount())
        return;
    const pb::Value id(qint64(dw->GetItem(row, QStringLiteral("id")).toLong()));
    const QString column = QString::fromUtf16(m->nameColumn);
    const QString name =
        dw->Describe(QStringLiteral("evaluate('lookupdisplay( %1 )', %2)").arg(column).arg(row));
    const QString text =
        QStringLiteral("%1 %2 <%3> ?").arg(QString::fromUtf16(m->deletePrefix)).arg(row).arg(name);
    if (pb::MessageBox(QStringLiteral("提示信息"), text, pb::Icon::Question, pb::Buttons::OKCancel, 2) != 1)
        return;

    QStringList statements;
    switch (m->no) {
    case 1:
        // Instalments belong to their sale: they go with it, in one transaction.
        statements = {QStringLiteral("DELETE FROM staging WHERE saleid = ?"),
                      QStringLiteral("DELETE FROM Sale WHERE ID = ?")};
        break;
    case 2:
        statements = {QStringLiteral("DELETE FROM Purchase WHERE ID = ?")};
        break;
    default:
        // A member name or consignee entry shared with another client stays in
        // the dictionary, or that client would lose its name.
        statements = {
            QStringLiteral("DELETE FROM DictDetail WHERE Class = 'username' AND ID IN "
                           "(SELECT C.Username FROM Client C WHERE C.ID = ?) AND ID NOT IN "
                           "(SELECT O.Username FROM Client O WHERE O.ID <> ? AND O.Username IS NOT NULL)"),
            QStringLiteral("DELETE FROM DictDetail WHERE Class = 'consignee' AND ID IN "
                           "(SELECT C.Consignee FROM Client C WHERE C.ID = ?) AND ID NOT IN "
                           "(SELECT O.Consignee FROM Client O WHERE O.ID <> ? AND O.Consignee IS NOT NULL)"),
            QStringLiteral("DELETE FROM Client WHERE ID = ?")};
        break;
    }
    SaveTransaction save(pb::sqlca());
    for (const QString &sql : statements)
        save.exec(sql, QList<pb::Value>(sql.count(QLatin1Char('?')), id));
    if (!save.commit()) {
        save.showFailure(QStringLiteral("删除失败:"));
        return;
    }
    readAgain({dw, dw_stock, dw_analyse, dw_report});
}

pb::DataWindow *w_main::currentList() const
{
    switch (ilfuncno) {
    case 1:
        return dw_sale;
    case 2:
        return dw_purchase;
    case 3:
        return dw_stock;
    case 4:
        return dw_analyse;
    case 5:
        return dw_report;
    case 6:
        return dw_client;
    default:
        return nullptr;
    }
}

void w_main::listDoubleClicked(pb::DataWindow *dw, int module)
{
    // The current row, not the one under the pointer: a click has made the
    // record current, and a click on the header keeps the row as it was.
    const long row = dw->GetRow();
    const ModuleCommands *m = commandsOf(module);
    if (row <= 0 || !m || !m->editor)
        return;
    const qint64 id = dw->GetItem(row, QStringLiteral("id")).toLong();
    rememberedId_.insert(dw, id);
    if (openDialog(QString::fromLatin1(m->editor), QString::number(id)) != u"ok")
        return;
    readTogether([&] {
        dw->SetRedraw(false);
        dw->Retrieve();
        // A read that failed raised no end of retrieve: drawing resumes anyway.
        dw->SetRedraw(true);
        if (module == 1 || module == 2)
            readAgain({dw_stock, dw_analyse, dw_report});
    });
}

void w_main::uo_listbar_selectionchanged(int n)
{
    hideChartTip();
    pb::Control *front = nullptr;
    switch (n) {
    case 1:
        front = dw_sale;
        break;
    case 2:
        front = dw_purchase;
        break;
    case 3:
        front = dw_stock;
        break;
    case 4:
        front = dw_analyse;
        break;
    case 5:
        front = gb_graph;
        break;
    case 6:
        front = dw_client;
        break;
    default:
        break;
    }
    if (front)
        front->BringToTop();
    ilfuncno = n;

    if (uo_toolbar) {
        uo_toolbar->setEnabled(true);
        uo_toolbar->raise();
        // The range box and the stock alarm sit in the toolbar's band; the
        // strip must not cover them.
        for (pb::Control *c :
             std::initializer_list<pb::Control *>{st_mess, ddlb_show, st_alarm1, sle_alarm, st_alarm2})
            if (c)
                c->BringToTop();
    }
    auto item = [this](int32_t index, bool on) {
        if (uo_toolbar)
            uo_toolbar->of_setvisible(index, on);
    };

    for (pb::Control *c : {static_cast<pb::Control *>(st_alarm1), static_cast<pb::Control *>(sle_alarm),
                           static_cast<pb::Control *>(st_alarm2)})
        show(c, n == 3);

    item(il_sep2, true);
    item(il_query, true);
    item(il_export, true);
    item(il_import, false);

    const std::initializer_list<pb::Control *> chart{em_1, st_3, em_2, cb_report, st_border};
    for (pb::Control *c : chart)
        show(c, false);

    if (n == 5) {
        for (int32_t i : {il_sep1, il_new, il_edit, il_del, il_sep2, il_query, il_export})
            item(i, false);
        // A group box frames the controls inside it: they stay in front of it.
        for (pb::Control *c : chart) {
            show(c, true);
            c->BringToTop();
        }
        for (pb::Control *c : {static_cast<pb::Control *>(dw_report), static_cast<pb::Control *>(dw_pie),
                               static_cast<pb::Control *>(st_4), static_cast<pb::Control *>(st_5)})
            c->BringToTop();
    }
    if (n == 1)
        item(il_import, true);
    if (n == 1 || n == 2 || n == 6) {
        for (int32_t i : {il_sep1, il_new, il_edit, il_del})
            item(i, true);
        show(ddlb_show, n != 6);
        show(st_mess, n != 6);
    } else if (n == 3 || n == 4) {
        for (int32_t i : {il_sep1, il_new, il_edit, il_del})
            item(i, false);
        show(ddlb_show, false);
        show(st_mess, false);
    }
}

void w_main::ue_select(int n)
{
    // The menu numbers purchases 1 and sales 2; the rest of the window reads
    // the list bar's numbers, so the module brought to the front is recorded
    // in those.
    ilfuncno = n == 1 ? 2 : n == 2 ? 1 : n;
    dw_button->setVisible(true);
    admin::m_file *file = menu_ ? menu_->m_file : nullptr;
    admin::MenuItem *items[] = {file ? file->m_purchase : nullptr, file ? file->m_sale : nullptr,
                                file ? file->m_stock : nullptr, file ? file->m_analyse : nullptr,
                                file ? file->m_report : nullptr};
    for (admin::MenuItem *item : items)
        if (item)
            item->setChecked(false);
    pb::Control *lists[] = {dw_purchase, dw_sale, dw_stock, dw_analyse, dw_report};
    if (n >= 1 && n <= 5) {
        if (items[n - 1])
            items[n - 1]->setChecked(true);
        lists[n - 1]->BringToTop();
    }
    legacyButtons(n);
}

void w_main::wf_select(int index)
{
    dw_button->setVisible(true);
    show(ddlb_show, false);
    legacyButtons(index);
}

void w_main::legacyButtons(int n)
{
    if (n >= 1 && n <= 4)
        for (const char *b : {"b_new", "b_modify", "b_delete"})
            dw_button->SetObjectProperty(QString::fromLatin1(b) + QStringLiteral(".Enabled"),
                                         n <= 2 ? QStringLiteral("1") : QStringLiteral("0"));
    if (n == 1 || n == 2)
        show(ddlb_show, true);
    else if (n == 5)
        dw_button->setVisible(false);
}

void w_main::ue_help()
{
    pb::Run(QStringLiteral("hh help_ty.chm"));
}

void w_main::ue_query()
{
    // The legacy numbering of the lists, not the list bar's.
    pb::DataWindow *lists[] = {dw_purchase, dw_sale, dw_stock, dw_analyse};
    const QString filter = pb::Message().stringParm();
    if (filter.isEmpty() || ilfuncno < 1 || ilfuncno > 4)
        return;
    lists[ilfuncno - 1]->SetFilter(filter);
    lists[ilfuncno - 1]->Filter();
}

void w_main::ue_enchange()
{
    // Every stock row takes the threshold; its row number turns red by the
    // list's own colour expression. Text that is no number counts as 0.
    for (long i = 1; i <= dw_stock->RowCount(); ++i)
        dw_stock->SetItem(i, QStringLiteral("alarmqty"), pb::Value(qint64(pb::Long(sle_alarm->Text()))));
}

void w_main::show(pb::Control *c, bool on)
{
    if (c)
        c->setVisible(on);
}
