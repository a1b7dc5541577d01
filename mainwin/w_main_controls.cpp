// The main window's controls: made in the design's order, set up group by
// group, placed for the work space, and worded for the edition.
#include "mainwin/w_main.h"

#include <algorithm>
#include <utility>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFrame>
#include <QLabel>

#include "app/globals.h"
#include "app/ledger_road.h"
#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Controls.h"

namespace
{

// Makes the window's controls, gives them their starting look and event handlers, and later fits
// them to the edition and to the work space. createControls creates the objects first and
// configures them afterwards, so the setup steps and the lambdas they install find their control
// pointers set. The two bar constructors and the wording methods go by gsversion, while
// settingsUnread_ cuts the bars, the status texts and the lists down to a notice and a refresh
// button. wf_layout then recomputes the positions from the window's size, which replaces most of
// the coordinates given during setup.
const QString kFace = QStringLiteral("微软雅黑");

// A static text's look: the program's face, black text.
void textLook(pb::StaticText *t, int size, qint64 back, bool enabled)
{
    t->setFont(kFace, size);
    t->setTextColor(33554432);
    t->setBackColor(back);
    t->setEnabled(enabled);
}

// A module list's look: its object, both scroll bars, no border.
void listLook(pb::DataWindow *dw, const QString &object, int x, int y, int w, int h)
{
    dw->SetDataObject(object);
    dw->setHScrollBar(true);
    dw->setVScrollBar(true);
    dw->setBorder(false);
    dw->setGeometry(x, y, w, h);
}

// In a grid, a column that is hidden takes no room and shows no header: its
// header (the text above it) hides too, and whatever lies to its right in
// any band moves left by the column's slot.
void collapseHiddenColumns(pb::DataWindow *dw)
{
    // A working copy of one object's place. The loops below change the copies, and the DataWindow
    // gets the result in a single Modify at the end, so each step reads the positions left by the
    // step before it.
    struct Object {
        QString name, band, type;
        int x, width;
        bool visible;
    };
    QList<Object> objects;
    // Describe gives the object names in one tab-separated string; empty parts are dropped, so no
    // property is asked for without a name.
    const QStringList names =
        dw->Describe(QStringLiteral("DataWindow.Objects")).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    for (const QString &n : names) {
        bool ok = false;
        const int x = dw->Describe(n + QStringLiteral(".X")).toInt(&ok);
        if (!ok)
            continue; // lines and objects placed by expression stay where they are
        // An object counts as hidden just when its Visible reads exactly "0". A column whose
        // visibility is an expression is therefore taken as visible and keeps its slot.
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
        // Finds the nearest detail object to the right, whose left edge ends this column's slot.
        // Hidden columns count too: with columns at 10, 110, 210 and 310 and the middle two
        // hidden, 210 goes first and brings 310 to 210; then 110 finds 210 as its neighbour and
        // brings it to 110, directly after the first column.
        int next = -1;
        for (const Object &o : objects)
            if (o.band == u"detail" && o.x > column.x && (next < 0 || o.x < next))
                next = o.x;
        // The slot runs to the neighbour's left edge, so it takes in the gap between columns: a
        // column at 110, 90 wide, with a neighbour at 210 gives 100, not 90. With nothing to its
        // right in the detail band, the column's own width is used.
        const int slot = next > 0 ? next - column.x : column.width;
        // A header belongs to the column when both have exactly the same X; one set off by a
        // single unit would stay visible. The visible flag in the copy keeps the same header from
        // being written twice.
        for (Object &o : objects) {
            if (o.band == u"header" && o.x == column.x && o.visible) {
                o.visible = false;
                mod += o.name + QStringLiteral(".Visible='0' ");
            }
        }
        // This has to follow the header match above. The shift puts the neighbour's header on the
        // hidden column's X, where that match would hide it as well. The hidden column itself
        // stays put, because the comparison is strict.
        for (Object &o : objects)
            if (o.x > column.x)
                o.x -= slot;
    }
    // X is written for every recorded object, moved or not. The trailing space separates one
    // assignment from the next in the string.
    for (const Object &o : objects)
        mod += QStringLiteral("%1.X='%2' ").arg(o.name).arg(o.x);
    dw->Modify(mod);
}

} // namespace

// createInDesignOrder must come first, since the other steps use the pointers it sets.
// stackAndTabOrder raises some controls over the creation order, so it too needs them all to
// exist.
void w_main::createControls()
{
    createInDesignOrder();
    buildModuleLists();
    buildBars();
    buildLegacyControls();
    buildRangeBox();
    buildStockAlarm();
    buildChartControls();
    buildChartPage();
    buildUnreadPlace();
    stackAndTabOrder();
    wireListReads();
}

void w_main::createInDesignOrder()
{
    // The design's order is the order the controls stack in (each over those
    // before it) and the order the window lists them in, so they are all made
    // here, in that order, and each group is set up afterwards.
    QWidget *client = clientWidget();
    st_5 = new pb::StaticText(this, QStringLiteral("st_5"),
                              QStringLiteral("显示名称为自动生成的简称，可到通用字典中修改"));
    st_border = new pb::StaticText(this, QStringLiteral("st_border"));
    dw_client = new pb::DataWindow(this, QStringLiteral("dw_client"));
    uo_listbar = new u_cst_buttonlistbar(client, 617, 1476);
    sle_alarm = new pb::SingleLineEdit(this, QStringLiteral("sle_alarm"));
    st_alarm2 = new pb::StaticText(this, QStringLiteral("st_alarm2"), QStringLiteral(" 告警显示"));
    st_alarm1 = new pb::StaticText(this, QStringLiteral("st_alarm1"), QStringLiteral("库存余量小于"));
    st_1 = new pb::StaticText(this, QStringLiteral("st_1"), QStringLiteral("按"));
    ddlb_graph = new pb::DropDownListBox(this, QStringLiteral("ddlb_graph"));
    st_2 = new pb::StaticText(this, QStringLiteral("st_2"), QStringLiteral("统计"));
    em_1 = new pb::EditMaskControl(this, QStringLiteral("em_1"), pb::EditMaskControl::MaskDataType::Date,
                                   QStringLiteral("yyyy年mm月"));
    st_3 = new pb::StaticText(this, QStringLiteral("st_3"), QStringLiteral("至"));
    em_2 = new pb::EditMaskControl(this, QStringLiteral("em_2"), pb::EditMaskControl::MaskDataType::Date,
                                   QStringLiteral("yyyy年mm月"));
    cb_report = new pb::CommandButton(this, QStringLiteral("cb_report"), QStringLiteral("统计(&R)"));
    cb_print = new pb::CommandButton(this, QStringLiteral("cb_print"), QStringLiteral("打印(&P)"));
    st_help = new pb::StaticText(this, QStringLiteral("st_help"), QStringLiteral("none"));
    dw_analyse = new pb::DataWindow(this, QStringLiteral("dw_analyse"));
    dw_stock = new pb::DataWindow(this, QStringLiteral("dw_stock"));
    dw_status_bar = new pb::DataWindow(this, QStringLiteral("dw_status_bar"));
    ln_1 = new pb::Line(this, QStringLiteral("ln_1"));
    ddlb_show = new pb::DropDownListBox(this, QStringLiteral("ddlb_show"));
    st_mess = new pb::StaticText(this, QStringLiteral("st_mess"), QStringLiteral("显示范围："));
    uo_toolbar = new u_cst_toolbarstrip(client, 1385, 96);
    gb_graph = new pb::GroupBox(this, QStringLiteral("gb_graph"));
    dw_purchase = new pb::DataWindow(this, QStringLiteral("dw_purchase"));
    dw_sale = new pb::DataWindow(this, QStringLiteral("dw_sale"));
    dw_button = new pb::DataWindow(this, QStringLiteral("dw_button"));
    dw_pie = new pb::DataWindow(this, QStringLiteral("dw_pie"));
    dw_report = new pb::DataWindow(this, QStringLiteral("dw_report"));
    st_4 = new pb::StaticText(this, QStringLiteral("st_4"),
                              QStringLiteral("点击销售月份，可显示对应月份的金额占比"));
    dw_module = new pb::DataWindow(this, QStringLiteral("dw_module"));
    st_unread = new pb::StaticText(this, QStringLiteral("st_unread"),
                                   QStringLiteral("数据没有读出，这并不表示帐本中没有这些数据。\n"
                                                  "请点击“刷新”再读一次。"));
}

// These boxes are starting values. wf_layout later gives all five lists the same rectangle, so
// visibility and stacking decide which one is seen.
void w_main::buildModuleLists()
{
    listLook(dw_client, QStringLiteral("d_client"), 1445, 1080, 969, 552);
    listLook(dw_analyse, QStringLiteral("d_analyse"), 1298, 980, 969, 552);
    listLook(dw_stock, QStringLiteral("d_stock"), 1207, 844, 969, 584);
    listLook(dw_purchase, QStringLiteral("d_purchase"), 1129, 700, 951, 636);
    listLook(dw_sale, QStringLiteral("d_sale"), 1024, 560, 987, 592);
}

void w_main::buildBars()
{
    uo_listbar->setObjectName(QStringLiteral("uo_listbar"));
    uo_listbar->Move(9, 132);

    dw_status_bar->SetDataObject(QStringLiteral("d_status_bar"));
    dw_status_bar->setHScrollBar(false);
    dw_status_bar->setVScrollBar(false);
    dw_status_bar->setBorder(false);
    dw_status_bar->setGeometry(64, 1656, 1513, 104);
    // The wheel must not scroll the status bar's texts away.
    dw_status_bar->setEvent(QStringLiteral("other"), [](const pb::EventArgs &args) {
        // The first argument is compared with Qt's event type number. The wheel event returns 1
        // and is stopped there; other events return 0 and go on as usual.
        return args.value(0).toLong() == QEvent::Wheel ? 1L : 0L;
    });

    ln_1->setLineColor(134217744);
    ln_1->setLineThickness(4);
    ln_1->setPoints(82, 56, 439, 56);
    ln_1->setVisible(false);

    uo_toolbar->setObjectName(QStringLiteral("uo_toolbar"));
    uo_toolbar->Move(690, 28);
    // The clicked button reaches wf_button as a string, not as one of the il_ values that
    // buildToolbar stores.
    uo_toolbar->events().setEvent(QStringLiteral("ue_buttonclicked"), [this](const pb::EventArgs &args) {
        wf_button(args.value(0).toString());
        return 0L;
    });
}

// Both controls are hidden once set up, yet they keep their places in the creation order and in
// the Tab sequence. wf_layout goes on placing dw_module, but not dw_button.
void w_main::buildLegacyControls()
{
    dw_button->SetDataObject(QStringLiteral("d_button"));
    dw_button->setBorder(false);
    dw_button->setGeometry(677, 420, 2130, 124);
    dw_button->setVisible(false);

    dw_module->SetDataObject(QStringLiteral("d_view_module"));
    dw_module->setGeometry(741, 896, 645, 772);
    dw_module->setVisible(false);
}

void w_main::buildRangeBox()
{
    ddlb_show->setFont(kFace, 10);
    ddlb_show->setBackColor(16777215);
    for (const char *item : {"全部", "最近20条", "当月收据", "当天收据"})
        ddlb_show->AddItem(QString::fromUtf8(item));
    ddlb_show->setGeometry(2359, 28, 480, 476);
    // Attached after the items are in, so filling the box cannot run the handler while the window
    // is still being built.
    ddlb_show->setEvent(QStringLiteral("selectionchanged"), [this](const pb::EventArgs &) {
        ddlb_show_selectionchanged();
        return 0L;
    });

    textLook(st_mess, 10, 67108864, false);
    st_mess->setGeometry(1984, 52, 329, 76);
}

void w_main::buildStockAlarm()
{
    sle_alarm->setFont(kFace, 10);
    sle_alarm->setBackColor(16777215);
    // The starting text is set before the editchanged handler exists, so ue_enchange does not run
    // at this point; wireListReads has it run after each stock read.
    sle_alarm->setText(QStringLiteral("0"));
    sle_alarm->setGeometry(1303, 176, 242, 100);
    sle_alarm->setEvent(QStringLiteral("editchanged"), [this](const pb::EventArgs &) {
        ue_enchange();
        return 0L;
    });

    textLook(st_alarm2, 10, 67108864, false);
    // Must follow textLook, which sets a text colour of its own and would overwrite this one.
    st_alarm2->setTextColor(255);
    st_alarm2->setGeometry(1550, 188, 357, 76);

    textLook(st_alarm1, 10, 67108864, false);
    st_alarm1->setGeometry(942, 188, 370, 76);
}

// The period choice with its two labels and the print button are hidden here, while the two date
// fields, the label between them and the report button are left as they are.
void w_main::buildChartControls()
{
    textLook(st_1, 10, 67108864, false);
    st_1->setAlignment(pb::StaticText::Alignment::Right);
    st_1->setGeometry(1024, 324, 165, 76);
    st_1->setVisible(false);

    ddlb_graph->setFont(kFace, 10);
    for (const char *item : {"年", "月", "日"})
        ddlb_graph->AddItem(QString::fromUtf8(item));
    ddlb_graph->setGeometry(1216, 312, 274, 476);
    ddlb_graph->setVisible(false);

    textLook(st_2, 10, 67108864, false);
    st_2->setAlignment(pb::StaticText::Alignment::Right);
    st_2->setGeometry(1499, 324, 192, 76);
    st_2->setVisible(false);

    em_1->setSpin(true);
    em_1->setFont(kFace, 10);
    em_1->setGeometry(1682, 312, 590, 108);

    textLook(st_3, 10, 67108864, false);
    st_3->setAlignment(pb::StaticText::Alignment::Right);
    st_3->setGeometry(2277, 328, 151, 76);

    em_2->setSpin(true);
    em_2->setFont(kFace, 10);
    em_2->setGeometry(2363, 320, 590, 108);

    cb_report->setFont(kFace, 10);
    cb_report->setGeometry(2606, 720, 375, 104);
    cb_report->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        // Just the chart is handed over to be read again; the pie has its own read in showPie.
        readAgain({dw_report});
        return 0L;
    });

    cb_print->setFont(kFace, 10);
    cb_print->setGeometry(2610, 848, 375, 104);
    cb_print->setVisible(false);
}

void w_main::buildChartPage()
{
    gb_graph->setBackColor(134217739);
    gb_graph->setGeometry(2537, 1124, 480, 476);

    dw_pie->SetDataObject(QStringLiteral("d_pie"));
    dw_pie->setBorder(false);
    dw_pie->setGeometry(2537, 1248, 686, 400);

    dw_report->SetDataObject(QStringLiteral("d_report_sale"));
    dw_report->setHScrollBar(true);
    dw_report->setVScrollBar(true);
    dw_report->setGeometry(2679, 1152, 649, 528);
    // The arguments are x and then y in the window library's units, not pixels.
    // dw_report_mousemove converts them before mapping the point into the window.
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

    // The chart's frame, its amount tip and its two notes.
    textLook(st_border, 10, 16777215, false);
    // The box frame is a property of QLabel, so it is set when the underlying widget is one; with
    // another widget the cast gives null and the text simply has no frame.
    if (auto *l = qobject_cast<QLabel *>(st_border->widget()))
        l->setFrameShape(QFrame::Box);
    st_border->setGeometry(2834, 984, 654, 332);

    textLook(st_help, 10, 16777215, true);
    if (auto *l = qobject_cast<QLabel *>(st_help->widget()))
        l->setFrameShape(QFrame::Box);
    // The height given here lasts: dw_report_mousemove sets the width from the text, 50 units a
    // character, so 250 for five characters, and reuses the current height.
    st_help->setGeometry(2405, 180, 494, 76);
    // The tip's visibility is also state: dw_report_clicked narrows the pie to a month just while
    // the tip shows. Starting hidden, a click before any amount has appeared gives the pie over
    // all sales.
    st_help->setVisible(false);

    textLook(st_4, 12, 134217739, false);
    st_4->setGeometry(1275, 1596, 1582, 76);

    textLook(st_5, 12, 134217739, false);
    st_5->setGeometry(1307, 1708, 1701, 76);
}

// No position is set here, because wf_layout lays this text over the same rectangle as the lists.
// showUnreadPlace shows and raises it.
void w_main::buildUnreadPlace()
{
    textLook(st_unread, 12, 16777215, false);
    st_unread->setAlignment(pb::StaticText::Alignment::Center);
    if (auto *l = qobject_cast<QLabel *>(st_unread->widget()))
        l->setFrameShape(QFrame::Box);
    st_unread->setVisible(false);
}

// The controls are raised one after another, so a later one ends above an earlier one: the chart
// lies over the pie, and st_4 over both.
void w_main::stackAndTabOrder()
{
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
    // The numbers rank the controls and are not positions in the table: dw_button with 10 comes
    // first and dw_report with 200 last. The steps of ten leave room to put a control in between.
    for (const auto &[control, order] : tabOrders)
        control->setTabOrder(order);
}

void w_main::wireListReads()
{
    // The alarm marks live in the stock rows: every read gets them again.
    dw_stock->setEvent(QStringLiteral("retrieveend"), [this](const pb::EventArgs &) {
        ue_enchange();
        return 0L;
    });
    for (pb::DataWindow *dw : {dw_sale, dw_purchase, dw_stock, dw_analyse, dw_client, dw_report, dw_pie})
        dw->setEvent(QStringLiteral("dberror"), [dw](const pb::EventArgs &) {
            // The failure is told here, and 1 is returned because in a DataWindow's dberror that
            // value keeps the control's own message from appearing too. The lambda holds a copy of
            // the pointer, as the loop variable is gone by the time it runs.
            tellLedgerReadFailure(dataWindowFailure(*dw));
            return 1L;
        });
    // The three lists that open a record remember it across reads.
    const std::pair<pb::DataWindow *, int> editable[] = {{dw_sale, 1}, {dw_purchase, 2}, {dw_client, 6}};
    // The numbers match the places of these modules in the list bar, counted from one: sales
    // first, purchases second, clients sixth. dw_stock is not in this table, so its own
    // retrieveend handler above stays the one set for it.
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
    // Whichever of the two bar constructors runs first reads the settings, and the other skips the
    // read once gsversion is filled. The read has to come before buildModuleBar, which picks
    // captions by gsversion and checks settingsUnread_.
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
    // Set before the items are added and the first one is selected, so the handler is already in
    // place for that selection. It passes on the event's second argument, not the first.
    uo_listbar->events().setEvent(QStringLiteral("selectionchanged"), [this](const pb::EventArgs &args) {
        uo_listbar_selectionchanged(int(args.value(1).toLong()));
        return 0L;
    });
    // The order of these six calls is the order of the modules. The module numbers 1, 2 and 6 in
    // wireListReads follow it, so moving or inserting an item means checking those as well.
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
    // All are cleared first, so a command that is not added keeps 0 and a second run leaves
    // nothing behind from the first. In edition "1", for example, il_import stays 0.
    il_sep1 = il_import = il_new = il_edit = il_del = il_sep2 = il_query = il_export = il_refresh = 0;
    // Without the settings the edition is unknown: only 刷新, which reads
    // them again, rather than another edition's commands.
    if (settingsUnread_) {
        il_refresh = uo_toolbar->of_additem(QStringLiteral("刷新"), QStringLiteral("src\\refresh24.png"),
                                            QStringLiteral("刷新数据"));
        return;
    }
    il_sep1 = uo_toolbar->of_addseparator();
    // The import command exists in edition "2" alone and pushes the later items one place along,
    // so other code should go by the stored il_ values rather than by fixed positions.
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

void w_main::toolbarLook()
{
    uo_toolbar->of_setsize(24);
    uo_toolbar->of_displayborder(true);
    uo_toolbar->of_displaytext(true);
    uo_toolbar->of_setstyle(1);
}

void w_main::salesWording()
{
    // Any other edition, an empty one included, leaves the captions and columns as the data object
    // defines them.
    if (gsversion != u"1")
        return;
    for (const char *m :
         {"orderno_t.Text = '送货单号'", "client_username_t.Text = '客户'", "deliveryno_t.Text = '采购单号'",
          "comments_t.Text = '客户备注'", "deliverycmp.Visible = '0'", "isphoneorder.Visible = '0'",
          "consignee.Visible = '0'", "client_phone.Visible = '0'"})
        dw_sale->Modify(QString::fromUtf8(m));
    // Must follow the Modify calls, since it asks the DataWindow which columns are hidden and
    // would miss the four hidden just above. It also measures the slots from the current
    // positions, so it expects them as the design set them.
    collapseHiddenColumns(dw_sale);
}

void w_main::editionWording()
{
    salesWording();
    if (gsversion == u"1")
        dw_client->Modify(QStringLiteral("username_t.Text = '客户名称'"));
}

void w_main::showShop()
{
    if (settingsUnread_) {
        // Which shop and edition this is stays unknown until 刷新 reads it.
        setStatusObject(QStringLiteral("st_1"), QStringLiteral("设置没有读出，请点击“刷新”再读一次"));
        // The label stands without a name here, and the window title is left alone, because the
        // company name is among the things still unknown.
        setStatusObject(QStringLiteral("st_3"), QStringLiteral("单位:"));
        return;
    }
    setStatusObject(QStringLiteral("st_1"), QStringLiteral("欢迎使用 Quenmar软件"));
    setTitle(gscompany + QStringLiteral("－帐本软件"));
    setStatusObject(QStringLiteral("st_3"), QStringLiteral("单位:") + gscompany);
}

void w_main::showUnreadPlace(bool on)
{
    // Which modules exist depends on the edition: none is shown, and
    // nothing of one lies over another, until the settings are read.
    const std::initializer_list<pb::Control *> always{dw_sale,   dw_purchase, dw_stock,  dw_analyse,
                                                      dw_client, gb_graph,    dw_report, dw_pie,
                                                      st_4,      st_5,        ddlb_show, st_mess};
    // With on false these are all shown together, although the five lists share one rectangle, so
    // this call alone does not choose a module.
    for (pb::Control *c : always)
        show(c, !on);
    if (on) {
        hideChartTip();
        // These are hidden but not brought back: when on is false they keep whatever state they
        // have.
        for (pb::Control *c : std::initializer_list<pb::Control *>{em_1, st_3, em_2, cb_report, st_border,
                                                                   st_alarm1, sle_alarm, st_alarm2})
            show(c, false);
    }
    show(st_unread, on);
    if (on)
        st_unread->BringToTop();
}

void w_main::setStatusObject(const QString &object, const QString &text)
{
    // Set as it stands; a tab would make the text an expression.
    QString plain = text;
    plain.replace(u'\t', u' ');
    // The object is one inside the status bar's data object, such as "st_1.Text", and not the
    // window's own control of the same name. A text "A", tab, "B" is set as "A B".
    dw_status_bar->SetObjectProperty(object + QStringLiteral(".Text"), plain);
}

int w_main::wf_setmicrohelp(const QString &ps_mess1, const QString &ps_mess2, const QString &ps_mess3)
{
    // Zero as the row number adds the row at the end. The three texts are properties of objects in
    // the bar, not values stored in that row.
    dw_status_bar->InsertRow(0);
    setStatusObject(QStringLiteral("st_1"), ps_mess1);
    setStatusObject(QStringLiteral("st_2"), ps_mess2);
    setStatusObject(QStringLiteral("st_3"), ps_mess3);
    return 1;
}

void w_main::wf_layout(int lwidth, int lheight)
{
    // Drawing stays off until the last line turns it on again. A return added in between would
    // leave the window without redrawing.
    SetRedraw(false);
    // A tip placed for the old layout would float over something else.
    hideChartTip();

    ln_1->setPoints(0, 8, lwidth, 8);
    uo_listbar->Move(3, 8);
    uo_listbar->Resize(uo_listbar->Width(), lheight - 90);

    // Reads back the list bar's place and width, so it must follow the two calls above. With a
    // list bar 617 wide, the toolbar starts at 3 + 617 + 12 = 632.
    uo_toolbar->Move(uo_listbar->X() + uo_listbar->Width() + 12, uo_listbar->Y());
    uo_toolbar->Resize(lwidth - uo_listbar->Width(), uo_toolbar->Height());

    dw_module->setGeometry(uo_toolbar->X(), uo_toolbar->Y(), uo_toolbar->Width(), dw_module->Height());

    const int dwx = uo_listbar->X() + uo_listbar->Width() + 12;
    const int dwy = uo_toolbar->Y() + uo_toolbar->Height() + 6;
    // The 650 covers the list bar and the margins. With a width of 4000 and a list bar 617 wide,
    // the lists run from 632 to 632 + 3350 = 3982.
    const int dwwidth = lwidth - 650;
    const int dwheight = lheight - 246;
    for (pb::DataWindow *vdw : {dw_purchase, dw_sale, dw_stock, dw_analyse})
        vdw->setGeometry(dwx, dwy, dwwidth, dwheight);
    // Starts 30 above the lists and is 30 taller, so its bottom edge stays level with theirs.
    gb_graph->setGeometry(dwx, dwy - 30, dwwidth, dwheight + 30);
    // The 300 above the chart holds the date fields and buttons, and the 300 below holds the
    // notes, placed 180 under it. Hence the 600 taken off the height.
    dw_report->setGeometry(dwx + 6, dwy + 300, dwwidth / 2, dwheight - 600);
    // The frame has the chart's size and overlaps its right edge by 3, which leaves no gap. The
    // pie lies inside it: for a chart 1675 wide it starts 200 past the chart and is 1175 wide,
    // leaving 297 free before the frame's right edge.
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
    // From here each control is placed from the one before it: first date, label, second date,
    // report button, print button. Moving one out of turn would use its neighbour's place from the
    // previous layout.
    st_3->Move(em_1->X() + em_1->Width(), em_1->Y() + 15);
    em_2->Move(st_3->X() + st_3->Width(), em_1->Y());
    st_4->Move(em_1->X(), dw_report->Y() + dw_report->Height() + 180);
    // Level with st_4 but under the frame, taking the frame's left edge and width.
    st_5->setGeometry(st_border->X(), st_4->Y(), st_border->Width(), st_5->Height());
    cb_report->Move(em_2->X() + em_2->Width() + 40, em_1->Y());
    cb_print->Move(cb_report->X() + cb_report->Width() + 40, em_1->Y());
    st_alarm1->Move(dwwidth - 260, uo_toolbar->Y() + 40);
    sle_alarm->Move(st_alarm1->X() + st_alarm1->Width() + 6, st_alarm1->Y() - 8);
    st_alarm2->Move(sle_alarm->X() + sle_alarm->Width() + 6, st_alarm1->Y());
    // The range box and the stock alarm lie over the toolbar's trailing end:
    // the items that would go under them go into the chevron instead.
    const int covered = std::min(st_mess->X(), st_alarm1->X()) - 20;
    // The reserved part is measured back from the toolbar's right end. For a width of 4000 and a
    // list bar 617 wide, that end is 632 + 3383 = 4015; the alarm label at 3090 is the leftmost,
    // so covered is 3070 and 945 is reserved.
    uo_toolbar->setReservedEnd(uo_toolbar->X() + uo_toolbar->Width() - covered);

    dw_status_bar->setGeometry(-3, dwy + dwheight + 6, lwidth + 24, dw_status_bar->Height());

    // The first cell takes what the three fixed cells leave.
    int cell = dw_status_bar->Width() > 2140 ? dw_status_bar->Width() - 2620 : 0;
    int lpos = 8;
    // One cell of the status bar: its rectangle and its text, their shifts from the running
    // position, the change to the text's width, and the width of the cell that follows, not of
    // this one.
    struct Cell {
        const char *rect, *text;
        int rectDx, textDx, textWidthDx, next;
    };
    // With the bar 4024 wide the first cell is 4024 - 2620 = 1404. So r_1 gets X 8 and width 1404,
    // and st_1 gets X 28 and width 1370. The position moves to 1412, and r_2 gets X 1406 and width
    // 900. The last cell ends at 3236 + 764 = 4000. The final next of 0 is never drawn.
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
        // The position must advance by the current width before that width is replaced by the next
        // cell's.
        lpos += cell;
        cell = c.next;
    }
    dw_status_bar->Modify(mod);

    SetRedraw(true);
}
