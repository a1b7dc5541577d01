#include "mainwin/w_main.h"

#include <algorithm>
#include <utility>

#include <QAbstractScrollArea>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QMenuBar>
#include <QRegularExpression>

#include "admin/hide_menu.h"
#include "admin/m_file.h"
#include "admin/m_main.h"
#include "app/SaveTransaction.h"
#include "app/day_range.h"
#include "app/get_token.h"
#include "app/globals.h"
#include "app/ledger_road.h"
#include "app/ledger_schema.h"
#include "app/w_login.h"
#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "export/service/gf_ri2roz.h"
#include "mainwin/gf_getmonthlastday.h"
#include "mainwin/w_help.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Run.h"
#include "platform/runtime/Units.h"

namespace
{

QPointer<w_main> &theMainWindow()
{
    static QPointer<w_main> w;
    return w;
}

const QString kFace = QStringLiteral("微软雅黑");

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

const QString kPieSelect = QStringLiteral("SELECT DictDetail.Referred AS SName, SUM(Amount) AS SAmount "
                                          "FROM Sale,DictDetail  WHERE Sale.PName = DictDetail.ID");
const QString kPieGroup = QStringLiteral(" GROUP BY DictDetail.Referred");

// In a grid, a column that is hidden takes no room and shows no header: its
// header (the text above it) hides too, and whatever lies to its right in
// any band moves left by the column's slot.
void collapseHiddenColumns(pb::DataWindow *dw)
{
    struct Object {
        QString name, band, type;
        int x, width;
        bool visible;
    };
    QList<Object> objects;
    const QStringList names =
        dw->Describe(QStringLiteral("DataWindow.Objects")).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    for (const QString &n : names) {
        bool ok = false;
        const int x = dw->Describe(n + QStringLiteral(".X")).toInt(&ok);
        if (!ok)
            continue; // lines and objects placed by expression stay where they are
        objects.append({n, dw->Describe(n + QStringLiteral(".Band")),
                        dw->Describe(n + QStringLiteral(".Type")), x,
                        dw->Describe(n + QStringLiteral(".Width")).toInt(),
                        dw->Describe(n + QStringLiteral(".Visible")) != u"0"});
    }
    // Right to left, so that each slot is measured where the design put it.
    std::sort(objects.begin(), objects.end(), [](const Object &a, const Object &b) { return a.x > b.x; });
    QString mod;
    for (const Object &column : objects) {
        if (column.band != u"detail" || column.type != u"column" || column.visible)
            continue;
        int next = -1;
        for (const Object &o : objects)
            if (o.band == u"detail" && o.x > column.x && (next < 0 || o.x < next))
                next = o.x;
        const int slot = next > 0 ? next - column.x : column.width;
        for (Object &o : objects) {
            if (o.band == u"header" && o.x == column.x && o.visible) {
                o.visible = false;
                mod += o.name + QStringLiteral(".Visible='0' ");
            }
        }
        for (Object &o : objects)
            if (o.x > column.x)
                o.x -= slot;
    }
    for (const Object &o : objects)
        mod += QStringLiteral("%1.X='%2' ").arg(o.name).arg(o.x);
    dw->Modify(mod);
}

void show(pb::Control *c, bool on)
{
    if (c)
        c->setVisible(on);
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

void w_main::listDoubleClicked(pb::DataWindow *dw, int module)
{
    // The current row, not the one under the pointer: a click has made the
    // record current, and a click on the header keeps the row as it was.
    const long row = dw->GetRow();
    const ModuleCommands *m = commandsOf(module);
    if (row <= 0 || !m || !m->editor)
        return;
    ilprerow = int32_t(row);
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

void w_main::readAgain(std::initializer_list<pb::DataWindow *> lists)
{
    readTogether([&] {
        for (pb::DataWindow *dw : lists)
            if (dw)
                dw->Retrieve();
    });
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

void w_main::createControls()
{
    QWidget *client = clientWidget();
    auto text = [](pb::StaticText *t, int size, qint64 back, bool enabled) {
        t->setFont(kFace, size);
        t->setTextColor(33554432);
        t->setBackColor(back);
        t->setEnabled(enabled);
    };
    auto list = [this](const QString &name, const QString &object, int x, int y, int w, int h) {
        auto *dw = new pb::DataWindow(this, name);
        dw->SetDataObject(object);
        dw->setHScrollBar(true);
        dw->setVScrollBar(true);
        dw->setBorder(false);
        dw->setGeometry(x, y, w, h);
        return dw;
    };

    st_5 = new pb::StaticText(this, QStringLiteral("st_5"),
                              QStringLiteral("显示名称为自动生成的简称，可到通用字典中修改"));
    text(st_5, 12, 134217739, false);
    st_5->setGeometry(1307, 1708, 1701, 76);

    st_border = new pb::StaticText(this, QStringLiteral("st_border"));
    text(st_border, 10, 16777215, false);
    if (auto *l = qobject_cast<QLabel *>(st_border->widget()))
        l->setFrameShape(QFrame::Box);
    st_border->setGeometry(2834, 984, 654, 332);

    dw_client = list(QStringLiteral("dw_client"), QStringLiteral("d_client"), 1445, 1080, 969, 552);

    uo_listbar = new u_cst_buttonlistbar(client, 617, 1476);
    uo_listbar->setObjectName(QStringLiteral("uo_listbar"));
    uo_listbar->Move(9, 132);

    sle_alarm = new pb::SingleLineEdit(this, QStringLiteral("sle_alarm"));
    sle_alarm->setFont(kFace, 10);
    sle_alarm->setBackColor(16777215);
    sle_alarm->setText(QStringLiteral("0"));
    sle_alarm->setGeometry(1303, 176, 242, 100);
    sle_alarm->setEvent(QStringLiteral("editchanged"), [this](const pb::EventArgs &) {
        ue_enchange();
        return 0L;
    });

    st_alarm2 = new pb::StaticText(this, QStringLiteral("st_alarm2"), QStringLiteral(" 告警显示"));
    text(st_alarm2, 10, 67108864, false);
    st_alarm2->setTextColor(255);
    st_alarm2->setGeometry(1550, 188, 357, 76);

    st_alarm1 = new pb::StaticText(this, QStringLiteral("st_alarm1"), QStringLiteral("库存余量小于"));
    text(st_alarm1, 10, 67108864, false);
    st_alarm1->setGeometry(942, 188, 370, 76);

    st_1 = new pb::StaticText(this, QStringLiteral("st_1"), QStringLiteral("按"));
    text(st_1, 10, 67108864, false);
    st_1->setAlignment(pb::StaticText::Alignment::Right);
    st_1->setGeometry(1024, 324, 165, 76);
    st_1->setVisible(false);

    ddlb_graph = new pb::DropDownListBox(this, QStringLiteral("ddlb_graph"));
    ddlb_graph->setFont(kFace, 10);
    for (const char *item : {"年", "月", "日"})
        ddlb_graph->AddItem(QString::fromUtf8(item));
    ddlb_graph->setGeometry(1216, 312, 274, 476);
    ddlb_graph->setVisible(false);

    st_2 = new pb::StaticText(this, QStringLiteral("st_2"), QStringLiteral("统计"));
    text(st_2, 10, 67108864, false);
    st_2->setAlignment(pb::StaticText::Alignment::Right);
    st_2->setGeometry(1499, 324, 192, 76);
    st_2->setVisible(false);

    em_1 = new pb::EditMaskControl(this, QStringLiteral("em_1"), pb::EditMaskControl::MaskDataType::Date,
                                   QStringLiteral("yyyy年mm月"));
    em_1->setSpin(true);
    em_1->setFont(kFace, 10);
    em_1->setGeometry(1682, 312, 590, 108);

    st_3 = new pb::StaticText(this, QStringLiteral("st_3"), QStringLiteral("至"));
    text(st_3, 10, 67108864, false);
    st_3->setAlignment(pb::StaticText::Alignment::Right);
    st_3->setGeometry(2277, 328, 151, 76);

    em_2 = new pb::EditMaskControl(this, QStringLiteral("em_2"), pb::EditMaskControl::MaskDataType::Date,
                                   QStringLiteral("yyyy年mm月"));
    em_2->setSpin(true);
    em_2->setFont(kFace, 10);
    em_2->setGeometry(2363, 320, 590, 108);

    cb_report = new pb::CommandButton(this, QStringLiteral("cb_report"), QStringLiteral("统计(&R)"));
    cb_report->setFont(kFace, 10);
    cb_report->setGeometry(2606, 720, 375, 104);
    cb_report->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        dw_report->Retrieve();
        return 0L;
    });

    cb_print = new pb::CommandButton(this, QStringLiteral("cb_print"), QStringLiteral("打印(&P)"));
    cb_print->setFont(kFace, 10);
    cb_print->setGeometry(2610, 848, 375, 104);
    cb_print->setVisible(false);

    st_help = new pb::StaticText(this, QStringLiteral("st_help"), QStringLiteral("none"));
    text(st_help, 10, 16777215, true);
    if (auto *l = qobject_cast<QLabel *>(st_help->widget()))
        l->setFrameShape(QFrame::Box);
    st_help->setGeometry(2405, 180, 494, 76);
    st_help->setVisible(false);

    dw_analyse = list(QStringLiteral("dw_analyse"), QStringLiteral("d_analyse"), 1298, 980, 969, 552);
    dw_stock = list(QStringLiteral("dw_stock"), QStringLiteral("d_stock"), 1207, 844, 969, 584);

    dw_status_bar = new pb::DataWindow(this, QStringLiteral("dw_status_bar"));
    dw_status_bar->SetDataObject(QStringLiteral("d_status_bar"));
    dw_status_bar->setHScrollBar(false);
    dw_status_bar->setVScrollBar(false);
    dw_status_bar->setBorder(false);
    dw_status_bar->setGeometry(64, 1656, 1513, 104);
    // The wheel must not scroll the status bar's texts away.
    dw_status_bar->setEvent(QStringLiteral("other"), [](const pb::EventArgs &args) {
        return args.value(0).toLong() == QEvent::Wheel ? 1L : 0L;
    });

    ln_1 = new pb::Line(this, QStringLiteral("ln_1"));
    ln_1->setLineColor(134217744);
    ln_1->setLineThickness(4);
    ln_1->setPoints(82, 56, 439, 56);
    ln_1->setVisible(false);

    ddlb_show = new pb::DropDownListBox(this, QStringLiteral("ddlb_show"));
    ddlb_show->setFont(kFace, 10);
    ddlb_show->setBackColor(16777215);
    for (const char *item : {"全部", "最近20条", "当月收据", "当天收据"})
        ddlb_show->AddItem(QString::fromUtf8(item));
    ddlb_show->setGeometry(2359, 28, 480, 476);
    ddlb_show->setEvent(QStringLiteral("selectionchanged"), [this](const pb::EventArgs &) {
        ddlb_show_selectionchanged();
        return 0L;
    });

    st_mess = new pb::StaticText(this, QStringLiteral("st_mess"), QStringLiteral("显示范围："));
    text(st_mess, 10, 67108864, false);
    st_mess->setGeometry(1984, 52, 329, 76);

    uo_toolbar = new u_cst_toolbarstrip(client, 1385, 96);
    uo_toolbar->setObjectName(QStringLiteral("uo_toolbar"));
    uo_toolbar->Move(690, 28);
    uo_toolbar->events().setEvent(QStringLiteral("ue_buttonclicked"), [this](const pb::EventArgs &args) {
        wf_button(args.value(0).toString());
        return 0L;
    });

    gb_graph = new pb::GroupBox(this, QStringLiteral("gb_graph"));
    gb_graph->setBackColor(134217739);
    gb_graph->setGeometry(2537, 1124, 480, 476);

    dw_purchase = list(QStringLiteral("dw_purchase"), QStringLiteral("d_purchase"), 1129, 700, 951, 636);
    dw_sale = list(QStringLiteral("dw_sale"), QStringLiteral("d_sale"), 1024, 560, 987, 592);

    dw_button = new pb::DataWindow(this, QStringLiteral("dw_button"));
    dw_button->SetDataObject(QStringLiteral("d_button"));
    dw_button->setBorder(false);
    dw_button->setGeometry(677, 420, 2130, 124);
    dw_button->setVisible(false);

    dw_pie = new pb::DataWindow(this, QStringLiteral("dw_pie"));
    dw_pie->SetDataObject(QStringLiteral("d_pie"));
    dw_pie->setBorder(false);
    dw_pie->setGeometry(2537, 1248, 686, 400);

    dw_report = new pb::DataWindow(this, QStringLiteral("dw_report"));
    dw_report->SetDataObject(QStringLiteral("d_report_sale"));
    dw_report->setHScrollBar(true);
    dw_report->setVScrollBar(true);
    dw_report->setGeometry(2679, 1152, 649, 528);
    dw_report->setEvent(QStringLiteral("mousemove"), [this](const pb::EventArgs &args) {
        dw_report_mousemove(int(args.value(0).toLong()), int(args.value(1).toLong()));
        return 0L;
    });
    dw_report->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        dw_report_clicked();
        return 0L;
    });
    // The amount tip goes when the pointer leaves the chart.
    dw_report->view()->viewport()->installEventFilter(this);

    st_4 = new pb::StaticText(this, QStringLiteral("st_4"),
                              QStringLiteral("点击销售月份，可显示对应月份的金额占比"));
    text(st_4, 12, 134217739, false);
    st_4->setGeometry(1275, 1596, 1582, 76);

    dw_module = new pb::DataWindow(this, QStringLiteral("dw_module"));
    dw_module->SetDataObject(QStringLiteral("d_view_module"));
    dw_module->setGeometry(741, 896, 645, 772);
    dw_module->setVisible(false);

    st_unread = new pb::StaticText(this, QStringLiteral("st_unread"),
                                   QStringLiteral("数据没有读出，这并不表示帐本中没有这些数据。\n"
                                                  "请点击“刷新”再读一次。"));
    text(st_unread, 12, 16777215, false);
    st_unread->setAlignment(pb::StaticText::Alignment::Center);
    if (auto *l = qobject_cast<QLabel *>(st_unread->widget()))
        l->setFrameShape(QFrame::Box);
    st_unread->setVisible(false);

    // Controls marked to lie on top in the design.
    for (pb::Control *c : std::initializer_list<pb::Control *>{st_5, dw_status_bar, ddlb_show, st_mess,
                                                               dw_pie, dw_report, st_4})
        c->BringToTop();

    // The Tab sequence of the design (the list bar and the toolbar draw
    // themselves and take no focus); the texts stay outside it.
    const std::pair<pb::Control *, int> tabOrders[] = {
        {dw_client, 160}, {sle_alarm, 170}, {ddlb_graph, 20},   {em_1, 30},      {em_2, 40},
        {cb_report, 90},  {cb_print, 100},  {dw_analyse, 140},  {dw_stock, 150}, {dw_status_bar, 50},
        {ddlb_show, 60},  {gb_graph, 180},  {dw_purchase, 130}, {dw_sale, 80},   {dw_button, 10},
        {dw_pie, 190},    {dw_report, 200}, {dw_module, 110}};
    for (const auto &[control, order] : tabOrders)
        control->setTabOrder(order);

    // The alarm marks live in the stock rows: every read gets them again.
    dw_stock->setEvent(QStringLiteral("retrieveend"), [this](const pb::EventArgs &) {
        ue_enchange();
        return 0L;
    });
    for (pb::DataWindow *dw : {dw_sale, dw_purchase, dw_stock, dw_analyse, dw_client, dw_report, dw_pie})
        dw->setEvent(QStringLiteral("dberror"), [dw](const pb::EventArgs &) {
            tellLedgerReadFailure(dataWindowFailure(*dw));
            return 1L;
        });
    // The three lists that open a record remember it across reads.
    const std::pair<pb::DataWindow *, int> editable[] = {{dw_sale, 1}, {dw_purchase, 2}, {dw_client, 6}};
    for (const auto &[dw, module] : editable) {
        dw->setEvent(QStringLiteral("retrieveend"), [this, dw](const pb::EventArgs &) {
            restoreRow(dw);
            return 0L;
        });
        dw->setEvent(QStringLiteral("doubleclicked"), [this, dw, module](const pb::EventArgs &) {
            listDoubleClicked(dw, module);
            return 0L;
        });
    }
}

void w_main::listbarConstructor()
{
    uo_listbar->of_setsize(36);
    uo_listbar->of_settheme(qint32(16184306));
    if (gsversion.isEmpty())
        wf_getconfig();
    buildModuleBar();
}

void w_main::buildModuleBar()
{
    // Without the settings the edition is unknown: no module is offered
    // rather than another edition's, or blank captions.
    if (settingsUnread_)
        return;
    // Empty, not null: an unknown edition still selects the first button.
    QString sitem1 = QStringLiteral(""), sitem2 = QStringLiteral("");
    if (gsversion == u"1") {
        sitem1 = QStringLiteral("销售记录");
        sitem2 = QStringLiteral("客户资料");
    } else if (gsversion == u"2") {
        sitem1 = QStringLiteral("卖出记录");
        sitem2 = QStringLiteral("买家客户");
    }
    uo_listbar->events().setEvent(QStringLiteral("selectionchanged"), [this](const pb::EventArgs &args) {
        uo_listbar_selectionchanged(int(args.value(1).toLong()));
        return 0L;
    });
    uo_listbar->of_additem(sitem1, QStringLiteral("src\\Hand_32.png"));
    uo_listbar->of_additem(QStringLiteral("进货记录"), QStringLiteral("src\\buy32.png"));
    uo_listbar->of_additem(QStringLiteral("库存余量"), QStringLiteral("src\\stock.png"));
    uo_listbar->of_additem(QStringLiteral("利润分析"), QStringLiteral("src\\money.png"));
    uo_listbar->of_additem(QStringLiteral("销售图表"), QStringLiteral("src\\analyse.png"));
    uo_listbar->of_additem(sitem2, QStringLiteral("src\\Company_32.png"));
    uo_listbar->of_selectbutton(sitem1);
}

void w_main::toolbarConstructor()
{
    uo_toolbar->of_settheme(qint32(u_cst_toolbarstrip::classic));
    if (gsversion.isEmpty())
        wf_getconfig();
    buildToolbar();
}

void w_main::buildToolbar()
{
    il_sep1 = il_import = il_new = il_edit = il_del = il_sep2 = il_query = il_export = il_refresh = 0;
    // Without the settings the edition is unknown: only 刷新, which reads
    // them again, rather than another edition's commands.
    if (settingsUnread_) {
        il_refresh = uo_toolbar->of_additem(QStringLiteral("刷新"), QStringLiteral("src\\refresh24.png"),
                                            QStringLiteral("刷新数据"));
        return;
    }
    il_sep1 = uo_toolbar->of_addseparator();
    if (gsversion == u"2")
        il_import = uo_toolbar->of_additem(QStringLiteral("导入"), QStringLiteral("src\\import24.png"),
                                           QStringLiteral("导入淘宝记录"));
    il_new = uo_toolbar->of_additem(QStringLiteral("新增"), QStringLiteral("src\\add24.png"),
                                    QStringLiteral("新增记录"));
    il_edit = uo_toolbar->of_additem(QStringLiteral("修改"), QStringLiteral("src\\edit24.png"),
                                     QStringLiteral("修改记录"));
    il_del = uo_toolbar->of_additem(QStringLiteral("删除"), QStringLiteral("src\\delete24.png"),
                                    QStringLiteral("删除记录"));
    il_sep2 = uo_toolbar->of_addseparator();
    il_query = uo_toolbar->of_additem(QStringLiteral("查询"), QStringLiteral("src\\Search24.png"),
                                      QStringLiteral("按条件查询"));
    il_export = uo_toolbar->of_additem(QStringLiteral("导出"), QStringLiteral("src\\export24.png"),
                                       QStringLiteral("导出Excel"));
    il_refresh = uo_toolbar->of_additem(QStringLiteral("刷新"), QStringLiteral("src\\refresh24.png"),
                                        QStringLiteral("刷新数据"));
    uo_toolbar->of_addseparator();
}

void w_main::wf_getconfig()
{
    auto read = [](const char *key) {
        const pb::RowResult row = pb::sqlca().SelectInto(
            QStringLiteral("SELECT F_Val FROM Config WHERE F_Key = ?"), {pb::Value(QString::fromUtf8(key))});
        return row.hasRow() && !row.value(0).isNull() ? row.value(0).toString() : QString();
    };
    QString version, company, payway;
    // Settings that could not be read are told, and no default takes their
    // place: the edition would change under the user.
    settingsUnread_ = !readTogether([&] {
        version = read("Version");
        company = read("Company").trimmed();
        payway = read("Payway");
    });
    if (settingsUnread_)
        return;
    if (version.trimmed().isEmpty())
        version = QStringLiteral("1");
    if (version == u"1" || version == u"2")
        gsversion = version;

    if (!company.isEmpty())
        gscompany = company;

    if (payway.trimmed().isEmpty())
        payway = QStringLiteral("0");
    if (payway == u"0" || payway == u"1")
        gspayway = payway;
}

void w_main::setStatusObject(const QString &object, const QString &text)
{
    // Set as it stands; a tab would make the text an expression.
    QString plain = text;
    plain.replace(u'\t', u' ');
    dw_status_bar->SetObjectProperty(object + QStringLiteral(".Text"), plain);
}

int w_main::wf_setmicrohelp(const QString &ps_mess1, const QString &ps_mess2, const QString &ps_mess3)
{
    dw_status_bar->InsertRow(0);
    setStatusObject(QStringLiteral("st_1"), ps_mess1);
    setStatusObject(QStringLiteral("st_2"), ps_mess2);
    setStatusObject(QStringLiteral("st_3"), ps_mess3);
    return 1;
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
        readAgain({dw, dw_stock, dw_analyse, dw_report, dw_pie, dw_client});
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

QString w_main::profitStatement(const QDate &first, const QDate &last)
{
    // Dates reach the statement only as dates, never as typed text. A
    // product whose purchases sum to no quantity gets price 0.
    QString range;
    if (first.isValid() && last.isValid())
        range = QStringLiteral(" WHERE S.Paytime >= #%1# AND S.Paytime <= #%2# ")
                    .arg(dayRangeStart(first), dayRangeEnd(last));
    const QString price = QStringLiteral("iif(sum(P.Qty)=0,0,sum(P.Amount) / sum(P.Qty))");
    const QString sold = QStringLiteral("iif(IsNull(S1.Qty),0,S1.Qty)");
    const QString soldAmount = QStringLiteral("iif(IsNull(S1.Amount),0,S1.Amount)");
    return QStringLiteral("SELECT P.PName AS PName, %2 AS SQty, %1 AS PPrice, %1 * %2 AS PAmount, "
                          "iif(IsNull(S1.Amount / S1.Qty),0,S1.Amount / S1.Qty) AS SPrice, %3 AS SAmount, "
                          "%3 - %1 * %2 AS SProfit FROM Purchase P LEFT JOIN "
                          "(SELECT S.PName,sum(S.Qty) AS Qty,sum(S.Amount) AS Amount FROM Sale S%4 "
                          "group by S.PName) S1 ON P.PName=S1.PName GROUP BY P.PName,S1.Qty,S1.Amount")
        .arg(price, sold, soldAmount, range);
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

bool w_main::eventFilter(QObject *watched, QEvent *event)
{
    const bool chart = dw_report && watched == dw_report->view()->viewport();
    if ((chart && event->type() == QEvent::Leave) ||
        (watched == widget() && event->type() == QEvent::WindowDeactivate))
        hideChartTip();
    return pb::Window::eventFilter(watched, event);
}

void w_main::hideChartTip()
{
    if (!st_help)
        return;
    st_help->setVisible(false);
    // Back on the same column, the tip is placed afresh.
    ii_datapoint = 0;
    ii_aseries = 0;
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

void w_main::ddlb_show_selectionchanged()
{
    const QString choice = ddlb_show->Text();
    // Whole days, as every list counts them: a record stamped at midnight
    // belongs to its day. A sale not yet paid carries a day long past.
    const QDate today = pb::Today();
    const QString monthStart = dayRangeStart(QDate(today.year(), today.month(), 1));
    const QString dayStart = dayRangeStart(today);
    const QString dayEnd = dayRangeEnd(today);
    const bool latest = choice == u"最近20条";
    QString statement;
    pb::DataWindow *list = nullptr;
    if (ilfuncno == 1) {
        list = dw_sale;
        statement = QStringLiteral("SELECT");
        if (latest)
            statement += QStringLiteral(" TOP 20");
        statement += QStringLiteral(
            " sale.OrderNo, sale.ClientID, Client.Username, Client.Alipay, sale.Amount, sale.Status, "
            "sale.Comments, Client.Consignee, Client.Address, sale.ShippingMethod, Client.Tel, Client.Phone, "
            "sale.OrderTime, sale.PayTime, sale.PName, sale.Qty, sale.Price, sale.Handled, sale.DeliveryNo, "
            "sale.DeliveryCmp, sale.isPhoneOrder, sale.PreparedBy, sale.Remark, sale.ID "
            "FROM sale LEFT JOIN Client ON sale.ClientID = Client.ID ");
        if (choice == u"当月收据")
            statement += QStringLiteral(" WHERE PAYTIME >= #%1# ").arg(monthStart);
        else if (choice == u"当天收据")
            statement += QStringLiteral(" WHERE PAYTIME >= #%1# AND PAYTIME <= #%2# ").arg(dayStart, dayEnd);
        else if (latest)
            statement += QStringLiteral(" ORDER BY sale.ID DESC ");
    } else if (ilfuncno == 2) {
        list = dw_purchase;
        if (latest)
            statement = QStringLiteral("SELECT TOP 20 * FROM Purchase WHERE 1=1 ORDER BY ID DESC ");
        else if (choice == u"当月收据")
            statement = QStringLiteral("SELECT * FROM Purchase WHERE DEALTIME >= #%1# ").arg(monthStart);
        else if (choice == u"当天收据")
            statement = QStringLiteral("SELECT * FROM Purchase WHERE DEALTIME >= #%1# AND DEALTIME <= #%2# ")
                            .arg(dayStart, dayEnd);
        else
            statement = QStringLiteral("SELECT * FROM Purchase WHERE 1=1 ");
    }
    // The latest records are the ones with the highest ids; only fixed text
    // and today's date go into the statements.
    if (list) {
        list->SetObjectProperty(QStringLiteral("DataWindow.Table.Select"), statement);
        list->Retrieve();
    }
    ddlb_show->SetFocus();
}

void w_main::ue_enchange()
{
    // Every stock row takes the threshold; its row number turns red by the
    // list's own colour expression. Text that is no number counts as 0.
    for (long i = 1; i <= dw_stock->RowCount(); ++i)
        dw_stock->SetItem(i, QStringLiteral("alarmqty"), pb::Value(qint64(pb::Long(sle_alarm->Text()))));
}

void w_main::wf_retrieve_dddw(pb::DataWindow *pdw)
{
    static const QStringList coded{
        QStringLiteral("status"),     QStringLiteral("shippingmethod"), QStringLiteral("deliverycmp"),
        QStringLiteral("accounting"), QStringLiteral("payee"),          QStringLiteral("supplier"),
        QStringLiteral("remark"),     QStringLiteral("pname"),          QStringLiteral("measureunit"),
        QStringLiteral("username"),   QStringLiteral("handled"),        QStringLiteral("consignee")};
    forEachDropDown(pdw, coded, [](const QString &name, pb::DataWindowChild *child) {
        child->SetTransObject(&pb::sqlca());
        child->Retrieve({pb::Value(name)});
    });
}

void w_main::forEachDropDown(pb::DataWindow *pdw, const QStringList &names,
                             const std::function<void(const QString &, pb::DataWindowChild *)> &action)
{
    const int count = pdw->Describe(QStringLiteral("DataWindow.Column.Count")).toInt();
    for (int i = 1; i <= count; ++i) {
        const QString name = pdw->Describe(QStringLiteral("#%1.name").arg(i));
        if (!names.contains(name))
            continue;
        pb::DataWindowChild *child = nullptr;
        if (pdw->GetChild(name, &child) != 1 || !child) {
            pb::MessageBox(QStringLiteral("提示信息"), QStringLiteral("获取帮助数据错误!"));
            continue; // no child: nothing to do for this column
        }
        action(name, child);
    }
}

void w_main::restoreRow(pb::DataWindow *dw)
{
    const qint64 id = rememberedId_.value(dw, 0);
    if (id > 0) {
        const long row = dw->Find(QStringLiteral("id = %1").arg(id), 1, dw->RowCount());
        if (row > 0) {
            dw->SetRow(row);
            dw->ScrollToRow(row);
        }
    }
    dw->SetRedraw(true);
}

void w_main::wf_repare_dddw(pb::DataWindow *pdw)
{
    static const QStringList narrowed{QStringLiteral("pname"), QStringLiteral("supplier"),
                                      QStringLiteral("remark"), QStringLiteral("measureunit"),
                                      QStringLiteral("billremark")};
    forEachDropDown(pdw, narrowed, [](const QString &name, pb::DataWindowChild *child) {
        // The name is one of the fixed column names above.
        child->SetFilter(QStringLiteral(" class = '%1' ").arg(name));
        child->Filter();
    });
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

void w_main::dw_report_mousemove(int xpos, int ypos)
{
    int series = 0, dataPoint = 0;
    dw_report->ObjectAtPointer(QStringLiteral("gr_1"), series, dataPoint);
    const QString category =
        dataPoint > 0 ? dw_report->CategoryName(QStringLiteral("gr_1"), dataPoint) : QString();
    if (category.isEmpty() || dataPoint == 0 || series == 0) {
        st_help->setVisible(false);
        ii_datapoint = 0;
        return;
    }
    // While the pointer stays on one column the text neither changes nor moves.
    if (dataPoint == ii_datapoint && series == ii_aseries)
        return;
    ii_datapoint = int16_t(dataPoint);
    ii_aseries = int16_t(series);
    is_catevalue = category;
    const double value = pb::Round(dw_report->GetData(QStringLiteral("gr_1"), series, dataPoint), 2);
    st_help->setText(pb::String(pb::Value(value)) + QStringLiteral("元"));
    const int width = 50 * int(st_help->Text().size());
    // The pointer in the window's units, from where it is over the chart.
    const QPoint pointer = dw_report->view()->viewport()->mapTo(
        clientWidget(), QPoint(pb::xUnitsToPixels(xpos), pb::yUnitsToPixels(ypos)));
    st_help->setGeometry(pb::xPixelsToUnits(pointer.x()) - width / 2,
                         pb::yPixelsToUnits(pointer.y()) - st_help->Height() - 40, width, st_help->Height());
    st_help->setVisible(true);
    st_help->BringToTop();
}

void w_main::showPie(const QString &statement, const QString &title)
{
    dw_pie->SetObjectProperty(QStringLiteral("DataWindow.Table.Select"), statement);
    dw_pie->Retrieve();
    dw_pie->SetObjectProperty(QStringLiteral("gr_1.Title"), title);
}

void w_main::dw_report_clicked()
{
    static const QRegularExpression monthText(QStringLiteral("^(\\d{4})年(\\d{2})月$"));
    const QRegularExpressionMatch match = monthText.match(is_catevalue);
    const QDate first =
        match.hasMatch() ? QDate(match.captured(1).toInt(), match.captured(2).toInt(), 1) : QDate();
    // Only a column that stands for a real month narrows the pie: the month
    // reaches the statement as a date, never as the chart's text.
    if (st_help->Visible() && first.isValid()) {
        const QDate last = gf_getmonthlastday(first);
        showPie(kPieSelect +
                    QStringLiteral(" AND PayTime >= #%1# AND PAYTIME <= #%2 23:59:59#")
                        .arg(first.toString(QStringLiteral("yyyy-MM-dd")),
                             last.toString(QStringLiteral("yyyy-MM-dd"))) +
                    kPieGroup,
                is_catevalue + QStringLiteral(" 销售金额占比"));
        return;
    }
    showPie(kPieSelect + kPieGroup, QStringLiteral("销售金额占比"));
}

void w_main::toolbarLook()
{
    uo_toolbar->of_setsize(24);
    uo_toolbar->of_displayborder(true);
    uo_toolbar->of_displaytext(true);
    uo_toolbar->of_setstyle(1);
}

void w_main::salesWording()
{
    if (gsversion != u"1")
        return;
    for (const char *m :
         {"orderno_t.Text = '送货单号'", "client_username_t.Text = '客户'", "deliveryno_t.Text = '采购单号'",
          "comments_t.Text = '客户备注'", "deliverycmp.Visible = '0'", "isphoneorder.Visible = '0'",
          "consignee.Visible = '0'", "client_phone.Visible = '0'"})
        dw_sale->Modify(QString::fromUtf8(m));
    collapseHiddenColumns(dw_sale);
}

void w_main::showShop()
{
    if (settingsUnread_) {
        // Which shop and edition this is stays unknown until 刷新 reads it.
        setStatusObject(QStringLiteral("st_1"), QStringLiteral("设置没有读出，请点击“刷新”再读一次"));
        setStatusObject(QStringLiteral("st_3"), QStringLiteral("单位:"));
        return;
    }
    setStatusObject(QStringLiteral("st_1"), QStringLiteral("欢迎使用 Quenmar软件"));
    setTitle(gscompany + QStringLiteral("－帐本软件"));
    setStatusObject(QStringLiteral("st_3"), QStringLiteral("单位:") + gscompany);
}

void w_main::editionWording()
{
    salesWording();
    if (gsversion == u"1")
        dw_client->Modify(QStringLiteral("username_t.Text = '客户名称'"));
}

void w_main::showUnreadPlace(bool on)
{
    // Which modules exist depends on the edition: none is shown, and
    // nothing of one lies over another, until the settings are read.
    const std::initializer_list<pb::Control *> always{dw_sale,   dw_purchase, dw_stock,  dw_analyse,
                                                      dw_client, gb_graph,    dw_report, dw_pie,
                                                      st_4,      st_5,        ddlb_show, st_mess};
    for (pb::Control *c : always)
        show(c, !on);
    if (on) {
        hideChartTip();
        for (pb::Control *c : std::initializer_list<pb::Control *>{em_1, st_3, em_2, cb_report, st_border,
                                                                   st_alarm1, sle_alarm, st_alarm2})
            show(c, false);
    }
    show(st_unread, on);
    if (on)
        st_unread->BringToTop();
}

void w_main::readRights()
{
    // Inside the caller's batch, which tells a failure: one that came before
    // these reads fails them too, and they are read again on 刷新.
    pb::ReadBatch batch(pb::sqlca());
    hide_menu(menu_);
    rightsUnread_ = batch.failed();
}

QList<pb::DataWindow *> w_main::readsInOrder() const
{
    return {dw_sale, dw_purchase, dw_stock, dw_analyse, dw_report, dw_pie, dw_client};
}

void w_main::readList(pb::DataWindow *dw)
{
    // The chart and the pie have no drop-downs to fill.
    if (!isChart(dw))
        wf_retrieve_dddw(dw);
    dw->Retrieve();
}

bool w_main::isChart(const pb::DataWindow *dw) const
{
    return dw == dw_report || dw == dw_pie;
}

void w_main::readWhatFailed(pb::DataWindow *current)
{
    const bool settingsWereUnread = settingsUnread_;
    // One batch: one wait for a lock, one message, whichever module is shown.
    readTogether([&] {
        if (settingsUnread_) {
            wf_getconfig();
            if (settingsUnread_)
                return;
            // What the opening could not build without the settings.
            showUnreadPlace(false);
            uo_listbar->of_reset();
            buildModuleBar();
            uo_toolbar->of_reset();
            buildToolbar();
            toolbarLook();
            editionWording();
        }
        if (rightsUnread_)
            readRights();
        for (pb::DataWindow *dw : readsInOrder())
            if (dw == current || dw->retrieveFailed())
                readList(dw);
    });
    if (settingsWereUnread && !settingsUnread_) {
        showShop();
        wf_layout(WorkSpaceWidth(), WorkSpaceHeight());
    }
}

void w_main::ue_open()
{
    if (w_login *login = w_login::instance(); login && login->isOpen())
        pb::Close(login);
    // Every read of the opening in one batch; what fails is read again on 刷新.
    readTogether([this] {
        if (gsversion.isEmpty())
            wf_getconfig();
        toolbarLook();
        readRights();
        editionWording();
        for (pb::DataWindow *dw : readsInOrder()) {
            dw->SetTransObject(&pb::sqlca());
            // Read-only before the rows arrive: a change of the object
            // afterwards would go over every row again.
            if (!isChart(dw))
                dw->Modify(QStringLiteral("DataWindow.ReadOnly=yes"));
            readList(dw);
            if (dw == dw_report) {
                ddlb_graph->setText(QStringLiteral("月"));
                const QDate today = pb::Today();
                em_1->setDate(QDate(today.year(), 1, 1));
                em_2->setDate(today);
            }
        }
    });

    ddlb_show->setText(QStringLiteral("全部"));

    wf_setmicrohelp(QStringLiteral("正在加载数据..."), QStringLiteral("操作员:") + gsopname,
                    QStringLiteral("单位:Quenmar软件公司"));
    showShop();
    showUnreadPlace(settingsUnread_);

    wf_layout(WorkSpaceWidth(), WorkSpaceHeight());
}

void w_main::ue_afteradd()
{
    readTogether([this] { readAfterSave(); });
}

void w_main::readAfterSave()
{
    pb::DataWindow *current = ilfuncno == 1   ? dw_sale
                              : ilfuncno == 2 ? dw_purchase
                              : ilfuncno == 6 ? dw_client
                                              : nullptr;
    if (!current)
        return;
    wf_retrieve_dddw(current);
    current->Retrieve();
    if (ilfuncno == 6)
        return;
    if (ilfuncno == 1) {
        wf_retrieve_dddw(dw_purchase);
        dw_purchase->Retrieve();
    }
    for (pb::DataWindow *dw : {dw_stock, dw_analyse, dw_client}) {
        wf_retrieve_dddw(dw);
        dw->Retrieve();
    }
    dw_report->Retrieve();
}

void w_main::wf_layout(int lwidth, int lheight)
{
    SetRedraw(false);
    // A tip placed for the old layout would float over something else.
    hideChartTip();

    ln_1->setPoints(0, 8, lwidth, 8);
    uo_listbar->Move(3, 8);
    uo_listbar->Resize(uo_listbar->Width(), lheight - 90);

    uo_toolbar->Move(uo_listbar->X() + uo_listbar->Width() + 12, uo_listbar->Y());
    uo_toolbar->Resize(lwidth - uo_listbar->Width(), uo_toolbar->Height());

    dw_module->setGeometry(uo_toolbar->X(), uo_toolbar->Y(), uo_toolbar->Width(), dw_module->Height());

    const int dwx = uo_listbar->X() + uo_listbar->Width() + 12;
    const int dwy = uo_toolbar->Y() + uo_toolbar->Height() + 6;
    const int dwwidth = lwidth - 650;
    const int dwheight = lheight - 246;
    for (pb::DataWindow *vdw : {dw_purchase, dw_sale, dw_stock, dw_analyse})
        vdw->setGeometry(dwx, dwy, dwwidth, dwheight);
    gb_graph->setGeometry(dwx, dwy - 30, dwwidth, dwheight + 30);
    dw_report->setGeometry(dwx + 6, dwy + 300, dwwidth / 2, dwheight - 600);
    st_border->setGeometry(dw_report->X() + dw_report->Width() - 3, dw_report->Y(), dw_report->Width(),
                           dw_report->Height());
    dw_pie->setGeometry(dw_report->X() + dw_report->Width() + 200, dw_report->Y() + 10,
                        dw_report->Width() - 500, dw_report->Height() - 100);
    dw_client->setGeometry(dwx, dwy, dwwidth, dwheight);
    st_unread->setGeometry(dwx, dwy, dwwidth, dwheight);

    // The range label and box take the list width as a coordinate.
    st_mess->Move(dwwidth - 170, uo_toolbar->Y() + 40);
    ddlb_show->Move(dwwidth + 160, uo_toolbar->Y() + 26);
    em_1->Move(dwx + 20, uo_toolbar->Y() + 240);
    st_3->Move(em_1->X() + em_1->Width(), em_1->Y() + 15);
    em_2->Move(st_3->X() + st_3->Width(), em_1->Y());
    st_4->Move(em_1->X(), dw_report->Y() + dw_report->Height() + 180);
    st_5->setGeometry(st_border->X(), st_4->Y(), st_border->Width(), st_5->Height());
    cb_report->Move(em_2->X() + em_2->Width() + 40, em_1->Y());
    cb_print->Move(cb_report->X() + cb_report->Width() + 40, em_1->Y());
    st_alarm1->Move(dwwidth - 260, uo_toolbar->Y() + 40);
    sle_alarm->Move(st_alarm1->X() + st_alarm1->Width() + 6, st_alarm1->Y() - 8);
    st_alarm2->Move(sle_alarm->X() + sle_alarm->Width() + 6, st_alarm1->Y());
    // The range box and the stock alarm lie over the toolbar's trailing end:
    // the items that would go under them go into the chevron instead.
    const int covered = std::min(st_mess->X(), st_alarm1->X()) - 20;
    uo_toolbar->setReservedEnd(uo_toolbar->X() + uo_toolbar->Width() - covered);

    dw_status_bar->setGeometry(-3, dwy + dwheight + 6, lwidth + 24, dw_status_bar->Height());

    // The first cell takes what the three fixed cells leave.
    int cell = dw_status_bar->Width() > 2140 ? dw_status_bar->Width() - 2620 : 0;
    int lpos = 8;
    struct Cell {
        const char *rect, *text;
        int rectDx, textDx, textWidthDx, next;
    };
    const Cell cells[] = {{"r_1", "st_1", 0, 20, -34, 900},
                          {"r_2", "st_2", -6, 34, 0, 940},
                          {"r_3", "st_3", -12, 20, 0, 764},
                          {"r_4", "st_4", -16, 0, 0, 0}};
    QString mod;
    for (const Cell &c : cells) {
        mod += QStringLiteral("%1.X='%2' %1.Width='%3' ")
                   .arg(QLatin1String(c.rect))
                   .arg(lpos + c.rectDx)
                   .arg(cell);
        mod += QStringLiteral("%1.X='%2' %1.Width='%3' ")
                   .arg(QLatin1String(c.text))
                   .arg(lpos + c.textDx)
                   .arg(cell + c.textWidthDx);
        lpos += cell;
        cell = c.next;
    }
    dw_status_bar->Modify(mod);

    SetRedraw(true);
}
