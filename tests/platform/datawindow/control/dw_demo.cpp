// Shows a grid, a form and two graphs in one window. With a folder as the
// argument it saves a picture of each control there and quits.

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"

namespace
{

// The raw string keeps "~t" as a tilde and a letter t, which parts a property's plain value from
// the expression worked out per row. In the detail colour mod(getrow(),2) is 1 on row 1, giving
// the grey tint, and 0 on row 2, giving white. A column object's id is the position in the table,
// so id=2 in the group header is pname, which has no detail column of its own. The pairs in values
// hold the shown text, a tab and the stored code.
const char *kSale = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=1 )
header(height=92 color="30520473" )
summary(height=96 color="30520473" )
footer(height=0 color="536870912" )
detail(height=96 color="536870912~tif(mod(getrow(),2) = 1,rgb(243,244,248),rgb(255,255,255))" height.autosize=yes )
table(column=(type=char(30) name=orderno dbname="sale.OrderNo" )
 column=(type=char(20) name=pname dbname="sale.PName" )
 column=(type=real name=qty dbname="sale.Qty" )
 column=(type=real name=amount dbname="sale.Amount" )
 column=(type=char(1) name=ispay dbname="sale.IsPay" values="否	0/是	1/" )
 column=(type=datetime name=paytime dbname="sale.PayTime" )
 column=(type=char(200) name=memo dbname="sale.Memo" ) )
group(level=1 header.height=76 trailer.height=80 by=("pname" ) header.color="15780518" trailer.color="16777215" )
text(band=header alignment="2" text="序号" border="0" color="0" x="9" y="8" height="76" width="215" name=getrow_t font.face="微软雅黑" font.height="-10" background.mode="1" background.color="536870912" )
text(band=header alignment="2" text="订单号" border="0" color="0" x="233" y="8" height="76" width="500" name=orderno_t font.face="微软雅黑" font.height="-10" background.mode="1" background.color="536870912" )
text(band=header alignment="2" text="数量" border="0" color="0" x="742" y="8" height="76" width="300" name=qty_t font.face="微软雅黑" font.height="-10" background.mode="1" background.color="536870912" )
text(band=header alignment="2" text="金额" border="0" color="0" x="1051" y="8" height="76" width="400" name=amount_t font.face="微软雅黑" font.height="-10" background.mode="1" background.color="536870912" )
text(band=header alignment="2" text="付款" border="0" color="0" x="1460" y="8" height="76" width="200" name=ispay_t font.face="微软雅黑" font.height="-10" background.mode="1" background.color="536870912" )
text(band=header alignment="2" text="付款时间" border="0" color="0" x="1669" y="8" height="76" width="700" name=paytime_t font.face="微软雅黑" font.height="-10" background.mode="1" background.color="536870912" )
text(band=header alignment="2" text="备注" border="0" color="0" x="2378" y="8" height="76" width="700" name=memo_t font.face="微软雅黑" font.height="-10" background.mode="1" background.color="536870912" )
rectangle(band=detail x="0" y="0" height="100" width="12000" name=r_1 visible="1~tif(currentrow() = getrow(),1,0)" brush.hatch="6" brush.color="13487821" pen.style="0" pen.width="5" pen.color="13487821" background.mode="2" background.color="0" )
compute(band=detail alignment="2" expression="getrow()" border="0" color="0~tif(qty < 3, 255, 0)" x="9" y="0" height="92" width="215" format="[GENERAL]" name=getrow font.face="微软雅黑" font.height="-10" background.mode="1" background.color="536870912" )
column(band=detail id=1 alignment="0" tabsequence=10 border="0" color="0~tif(qty < 3, 255, 0)" x="233" y="0" height="92" width="500" name=orderno edit.limit=30 font.face="微软雅黑" font.height="-10" background.mode="1" )
column(band=detail id=3 alignment="2" tabsequence=20 border="0" color="0~tif(qty < 3, 255, 0)" x="742" y="0" height="92" width="300" format="#,##0" name=qty font.face="微软雅黑" font.height="-10" background.mode="1" )
column(band=detail id=4 alignment="1" tabsequence=30 border="0" color="0~tif(qty < 3, 255, 0)" x="1051" y="0" height="92" width="400" format="#,##0.00" name=amount font.face="微软雅黑" font.height="-10" background.mode="1" )
column(band=detail id=5 alignment="2" tabsequence=40 border="0" color="0" x="1460" y="0" height="92" width="200" name=ispay edit.codetable=yes font.face="微软雅黑" font.height="-10" font.weight="700" background.mode="1" )
column(band=detail id=6 alignment="0" tabsequence=50 border="0" color="0" x="1669" y="0" height="92" width="700" format="yyyy-mm-dd hh:mm:ss" name=paytime editmask.mask="yyyy-mm-dd hh:mm:ss" font.face="微软雅黑" font.height="-10" background.mode="1" )
column(band=detail id=7 alignment="0" tabsequence=60 border="0" color="0" x="2378" y="0" height="92" width="700" name=memo height.autosize=yes font.face="宋体" font.height="-10" background.mode="1" )
column(band=header.1 id=2 alignment="0" tabsequence=32766 border="0" color="8388608" x="233" y="4" height="68" width="800" name=pname_h font.face="微软雅黑" font.height="-10" font.weight="700" background.mode="1" )
compute(band=trailer.1 alignment="1" expression="sum(amount for group 1)" border="0" color="0" x="1051" y="4" height="72" width="400" format="#,##0.00" name=group_sum font.face="微软雅黑" font.height="-10" background.mode="1" )
text(band=trailer.1 alignment="1" text="小计" border="0" color="0" x="742" y="4" height="72" width="300" name=t_sub font.face="微软雅黑" font.height="-10" background.mode="1" )
compute(band=summary alignment="1" expression="sum(amount)" border="0" color="0" x="1051" y="4" height="88" width="400" format="#,##0.00" name=amount_sum font.face="微软雅黑" font.height="-10" background.mode="1" )
text(band=summary alignment="1" text="合计" border="0" color="0" x="742" y="4" height="88" width="300" name=t_1 font.face="微软雅黑" font.height="-10" background.mode="1" )
)SRD";

// One row fills the 900-unit detail band as a form. The columns differ in edit style: plain text,
// a formatted number, a check box storing 1 or 0, radio buttons fed from a code table, and a
// password edit. The order of the columns in the table is the order in which main must write the
// fields of its import line.
const char *kForm = R"SRD(release 12.5;
datawindow(units=0 color=67108864 processing=0 )
header(height=0 color="536870912" )
detail(height=900 color="536870912" )
table(column=(type=char(30) name=orderno dbname="s.OrderNo" )
 column=(type=real name=qty dbname="s.Qty" )
 column=(type=char(1) name=ispay dbname="s.IsPay" values="是	1/否	0/" )
 column=(type=char(1) name=kind dbname="s.Kind" values="柜台	A/淘宝	B/" )
 column=(type=char(10) name=pwd dbname="s.Pwd" ) )
text(band=detail alignment="1" text="订单号:" border="0" color="0" x="50" y="40" height="80" width="300" name=t_1 font.face="微软雅黑" font.height="-10" background.mode="1" )
column(band=detail id=1 alignment="0" tabsequence=10 border="5" color="0" x="370" y="40" height="80" width="900" name=orderno font.face="微软雅黑" font.height="-10" background.mode="2" background.color="16777215" )
text(band=detail alignment="1" text="数量:" border="0" color="0" x="50" y="160" height="80" width="300" name=t_2 font.face="微软雅黑" font.height="-10" background.mode="1" )
column(band=detail id=2 alignment="1" tabsequence=20 border="5" color="0" x="370" y="160" height="80" width="400" format="#,##0.00" name=qty font.face="微软雅黑" font.height="-10" background.mode="2" background.color="16777215" )
text(band=detail alignment="1" text="已付款:" border="0" color="0" x="50" y="280" height="80" width="300" name=t_3 font.face="微软雅黑" font.height="-10" background.mode="1" )
column(band=detail id=3 alignment="0" tabsequence=30 border="0" color="0" x="370" y="280" height="80" width="400" name=ispay checkbox.text="已付" checkbox.on="1" checkbox.off="0" font.face="微软雅黑" font.height="-10" background.mode="1" )
text(band=detail alignment="1" text="来源:" border="0" color="0" x="50" y="400" height="80" width="300" name=t_4 font.face="微软雅黑" font.height="-10" background.mode="1" )
column(band=detail id=4 alignment="0" tabsequence=40 border="0" color="0" x="370" y="400" height="80" width="900" name=kind radiobuttons.columns=2 font.face="微软雅黑" font.height="-10" background.mode="1" )
text(band=detail alignment="1" text="密码:" border="0" color="0" x="50" y="520" height="80" width="300" name=t_5 font.face="微软雅黑" font.height="-10" background.mode="1" )
column(band=detail id=5 alignment="0" tabsequence=50 border="5" color="0" x="370" y="520" height="80" width="600" name=pwd edit.password=yes font.face="微软雅黑" font.height="-10" background.mode="2" background.color="16777215" )
button(band=detail text="保存" x="370" y="660" height="100" width="300" name=b_save font.face="微软雅黑" font.height="-10" )
)SRD";

// Both graphs share this source and differ in the number put in place of %1. The table has a
// category and an amount, in that order, and the sum in values adds the rows of one category. A
// literal percent sign followed by a digit must not be added to the text, since arg() would take
// it for a place marker.
QString graphSource(int type)
{
    return QStringLiteral(R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=3 )
header(height=0 color="536870912" )
detail(height=0 color="536870912" )
table(column=(type=char(20) name=stime dbname="t.stime" )
 column=(type=number name=samount dbname="t.samount" ) )
graph(band=background height="1100" width="2200" graphtype="%1" title="销售分析" category="stime" values="sum(samount for graph)" series="" category.label="销售月份" values.label="销售金额(元)" backcolor="16777215" x="0" y="0" name=gr_1 visible="1" )
)SRD")
        .arg(type);
}

} // namespace

// Builds the window from the inside out: a control gets its definition with Create, then its rows,
// and then its view moves into the layout. The event loop starts last, and the pictures are taken
// from inside it by a timer.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The controls start as windows of their own until the layout takes them.
    app.setQuitOnLastWindowClosed(false);
    // Locals are destroyed in reverse order, so the DataWindow objects declared further down go
    // first and top, the parent of their views, goes last. Keep this declaration above theirs.
    QWidget top;
    top.setWindowTitle(QStringLiteral("DataWindow"));
    // Passing top makes this the window's layout, which then owns the rows added to it. The first
    // row holds the grid and the form, the second the two graphs.
    auto *outer = new QVBoxLayout(&top);
    auto *row = new QHBoxLayout;
    outer->addLayout(row);

    pb::DataWindow grid(nullptr, QStringLiteral("dw_grid"));
    grid.Create(QString::fromUtf8(kSale));
    QString data;
    // Listed in the order in which the groups appear. The loop takes index i / 8, so 24 rows use 0
    // to 2; more rows need more names here or the index leaves the array.
    const char *products[] = {"苹果", "香蕉", "橙子"};
    // Fields follow the table's column order, parted by tabs, with a line end after each row. For
    // i = 9 the row is SO1009, the second product, quantity 5, amount 62.5, paid 1, 2024-03-10
    // 10:09:00 and an empty memo. Eight neighbouring rows share a product, which keeps each group
    // in one piece. Day and minute are padded to two digits so the date text stays well formed.
    for (int i = 0; i < 24; ++i)
        data += QString::fromUtf8("SO%1\t%2\t%3\t%4\t%5\t2024-03-%6 10:%7:00\t%8\n")
                    .arg(1000 + i)
                    .arg(QString::fromUtf8(products[i / 8]))
                    .arg(i % 5 + 1)
                    .arg((i % 5 + 1) * 12.5)
                    .arg(i % 2)
                    .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 4 == 0 ? QString::fromUtf8("这是一段较长的备注文字，会在单元格里自动换行显示。")
                                    : QString());
    grid.ImportString(data);
    // Rows have to be in place before this. Row 3 becomes current, so the visible expression of
    // r_1 yields 1 there and the bar shows behind that row.
    grid.SetRow(3);
    // Selecting marks row 5 without making it current, so the picture shows a highlighted row and
    // the current-row bar side by side. Row 5 comes from i = 4 and therefore also carries the long
    // memo that makes a row taller.
    grid.SelectRow(5, true);
    // The view is a widget of its own inside the control object, so it is the view, not the
    // DataWindow, that gets a parent and goes into the layout.
    grid.view()->setParent(&top);
    grid.view()->setMinimumSize(760, 420);
    row->addWidget(grid.view());

    pb::DataWindow form(nullptr, QStringLiteral("dw_form"));
    form.Create(QString::fromUtf8(kForm));
    // One line gives one row: the 3.5 is shown through the #,##0.00 format, the 1 equals
    // checkbox.on, and B is the code of the second radio button.
    form.ImportString(QString::fromUtf8("TB20240301\t3.5\t1\tB\tsecret\n"));
    form.view()->setParent(&top);
    form.view()->setMinimumSize(340, 420);
    row->addWidget(form.view());

    auto *row2 = new QHBoxLayout;
    outer->addLayout(row2);
    pb::DataWindow chart(nullptr, QStringLiteral("dw_chart"));
    chart.Create(graphSource(11));
    // The months differ, so the sum for a category covers a single row and five columns come out
    // with the amounts as written.
    chart.ImportString(QString::fromUtf8(
        "2024年01月\t1200\n2024年02月\t860\n2024年03月\t1530\n2024年04月\t400\n2024年05月\t980\n"));
    chart.view()->setParent(&top);
    chart.view()->setMinimumSize(540, 300);
    row2->addWidget(chart.view());
    pb::DataWindow pie(nullptr, QStringLiteral("dw_pie"));
    pie.Create(graphSource(13));
    // The title in the shared source suits the other graph, so it is replaced here. gr_1 exists
    // only after Create, which is why this follows it.
    pie.Modify(QString::fromUtf8("gr_1.title='销售金额占比'"));
    // The amounts add up to 2000, so the slices take 60, 30 and 10 percent.
    pie.ImportString(QString::fromUtf8("苹果\t1200\n香蕉\t600\n橙子\t200\n"));
    pie.view()->setParent(&top);
    pie.view()->setMinimumSize(540, 300);
    row2->addWidget(pie.view());

    top.show();
    // By now the views are children of top, which is the window left to close. Without this,
    // closing it would leave exec() running.
    app.setQuitOnLastWindowClosed(true);
    if (argc > 1) {
        const QString dir = QString::fromLocal8Bit(argv[1]);
        // The timer fires only once exec() runs, which gives the window 300 ms to be laid out and
        // painted. The controls are captured by reference because main keeps them until exec()
        // returns; dir is copied because it belongs to the if block, which has ended by then.
        QTimer::singleShot(300, &app, [&, dir] {
            // Opens the edit on the quantity of current row 3, so the picture shows an item being
            // edited. The events are then worked off before the first grab.
            grid.SetColumn(QStringLiteral("qty"));
            QApplication::processEvents();
            // Grabbing the view rather than its viewport takes the frame and scroll bars into the
            // picture. The folder must exist already, since save() creates none.
            grid.view()->grab().save(QDir(dir).filePath(QStringLiteral("dw_grid.png")));
            form.view()->grab().save(QDir(dir).filePath(QStringLiteral("dw_form.png")));
            chart.view()->grab().save(QDir(dir).filePath(QStringLiteral("dw_chart.png")));
            pie.view()->grab().save(QDir(dir).filePath(QStringLiteral("dw_pie.png")));
            // Grabbing top renders its children too, so this one picture holds the four controls
            // together.
            top.grab().save(QDir(dir).filePath(QStringLiteral("dw_window.png")));
            // Ends exec(), so a run with a folder needs nobody to close the window.
            app.quit();
        });
    }
    return app.exec();
}
