/*
 * Supplies two DataWindow definitions as source text: a sales grid with grouping, totals and
 * computed properties, and the drop-down list its product column draws names from. The two are
 * joined by names alone. In the grid, pname asks for an object called d_dddw_test, stores that
 * object's id and shows its dname; the second text declares both columns. A test that wants the
 * names resolved has to hand out the second text under that object name, since the functions here
 * only return strings and keep no state.
 */
#pragma once

#include <QString>

namespace dwtest
{

// A small sales list in the DataWindow source syntax: a grid with a group by
// product, drop-down and code-table columns, expressions in properties,
// computed fields in every band kind.
inline QString saleSyntax()
{
    // Raw text, so tildes, escaped quotes and tabs reach the parser as typed. The detail color
    // holds a fixed value, ~t and an expression: odd rows get rgb(243,244,248), even rows white.
    // The summary text adds a word by row count: 多 for three rows, 少 for two. In values, a tab
    // parts the shown word from the stored code and a slash ends the pair, so 0 shows 否; spaces
    // instead of tabs would break that. Column ids count the table's columns from 1, in the
    // SELECT's order, so status is 5 and ispay 6; inserting a column shifts the later ids.
    return QString::fromUtf8(R"SRD($PBExportHeader$d_sale_test.srd
release 12.5;
datawindow(units=0 timer_interval=0 color=16777215 processing=1 print.orientation = 2 print.margin.left = 110 selected.mouse=no )
header(height=92 color="30520473" )
summary(height=96 color="30520473" )
footer(height=0 color="536870912" )
detail(height=96 color="536870912~tif(mod(getrow(),2) = 1,rgb(243,244,248),rgb(255,255,255))" height.autosize=yes )
table(column=(type=char(30) updatewhereclause=yes name=orderno dbname="sale.OrderNo" )
 column=(type=long updatewhereclause=yes name=pname dbname="sale.PName" )
 column=(type=real updatewhereclause=yes name=qty dbname="sale.Qty" )
 column=(type=real updatewhereclause=yes name=amount dbname="sale.Amount" )
 column=(type=char(10) updatewhereclause=yes name=status dbname="sale.Status" )
 column=(type=char(1) updatewhereclause=yes name=ispay dbname="sale.IsPay" values="否	0/是	1/" )
 column=(type=datetime updatewhereclause=yes name=paytime dbname="sale.PayTime" )
 column=(type=long updatewhereclause=yes key=yes name=id dbname="sale.ID" )
 retrieve="SELECT sale.OrderNo, sale.PName, sale.Qty, sale.Amount, sale.Status, sale.IsPay, sale.PayTime, sale.ID FROM sale LEFT JOIN Client ON sale.ClientID = Client.ID"
 update="sale" updatewhere=0 updatekeyinplace=no )
group(level=1 header.height=76 trailer.height=80 by=("pname" ) header.color="536870912" trailer.color="16777215" newpage=yes )
text(band=header alignment="2" text="序号" border="0" color="0" x="9" y="8" height="76" width="215" name=getrow_t visible="1" font.face="微软雅黑" font.height="-10" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
rectangle(band=detail x="0~t0" y="0" height="100" width="12000~t12000" name=r_1 visible="1~tif(currentrow() = getrow(),1,0)" brush.hatch="6" brush.color="13487821" pen.style="0" pen.width="5" pen.color="13487821" background.mode="2" background.color="0" )
compute(band=detail alignment="2" expression="getrow()"border="0" color="33554432" x="9" y="0" height="92" width="215" format="[GENERAL]" name=getrow visible="1" font.face="微软雅黑" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=1 alignment="0" tabsequence=32766 border="0" color="33554432" x="233" y="0" height="92" width="800" format="[general]" name=orderno visible="1" edit.limit=0 edit.case=any edit.autoselect=yes font.face="微软雅黑" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=2 alignment="0" tabsequence=32766 border="0" color="33554432" x="1042" y="0" height="92" width="1806" name=pname visible="1" dddw.name=d_dddw_test dddw.displaycolumn=dname dddw.datacolumn=id dddw.percentwidth=0 dddw.lines=0 dddw.limit=0 dddw.allowedit=no dddw.useasborder=no dddw.case=any font.face="微软雅黑" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=3 alignment="2" tabsequence=32766 border="0" color="33554432" x="2857" y="0" height="92" width="402" format="#,##0" name=qty visible="1" edit.limit=0 font.face="微软雅黑" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=4 alignment="1" tabsequence=32766 border="0" color="33554432" x="3269" y="0" height="92" width="439" format="#,##0.00" name=amount visible="1" edit.limit=0 font.face="微软雅黑" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=6 alignment="0" tabsequence=32766 border="0" color="33554432" x="3717" y="0" height="92" width="265" name=ispay visible="1" edit.limit=0 edit.codetable=yes font.face="微软雅黑" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
column(band=detail id=5 alignment="0" tabsequence=32766 border="0" color="33554432" x="3990" y="0" height="92" width="265" name=status visible="0" checkbox.text="" checkbox.on="1" checkbox.off="0" font.face="Tahoma" background.mode="1" )
column(band=detail id=7 alignment="0" tabsequence=32766 border="0" color="33554432" x="4264" y="0" height="92" width="640" format="[shortdate] [time]" name=paytime visible="1" editmask.mask="yyyy-mm-dd hh:mm:ss" font.face="微软雅黑" font.height="-10" background.mode="1" )
compute(band=trailer.1 alignment="1" expression="sum(amount for group 1)"border="0" color="0" x="3269" y="4" height="72" width="439" format="#,##0.00" name=group_sum visible="1" font.face="微软雅黑" background.mode="1" )
compute(band=summary alignment="1" expression="sum(amount)"border="0" color="0" x="3269" y="4" height="88" width="439" format="#,##0.00" name=amount_sum visible="1" font.face="微软雅黑" background.mode="1" )
text(band=summary alignment="0" text="合计~tif(rowcount() > 2, ~"多~", ~"少~")" border="0" color="0" x="1042" y="4" height="88" width="1806" name=t_1 visible="1" font.face="微软雅黑" background.mode="1" )
line(band=footer x1="0" y1="4" x2="4000" y2="4" name=l_1 visible="1" pen.style="0" pen.width="5" pen.color="0" background.mode="2" background.color="16777215" )
htmltable(border="1" )
)SRD");
}

// The drop-down object of the sale's product column.
inline QString dddwSyntax()
{
    // Starts at the release line, without the export header that the sales text has, so the two
    // texts cover both forms. The name in :sClass has to match the one in arguments, since that is
    // how the retrieval value finds its place in the WHERE clause. The three selected fields
    // follow the order of the table's columns, and the band shows id=3, which is dname. The id and
    // class columns have no object in the band but are still declared, so id can serve as the
    // stored value behind the name shown.
    return QString::fromUtf8(R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=72 color="536870912" )
detail(height=80 color="536870912" )
table(column=(type=long updatewhereclause=yes key=yes identity=yes name=id dbname="DictDetail.ID" )
 column=(type=char(20) update=yes updatewhereclause=yes name=class dbname="DictDetail.Class" )
 column=(type=char(255) update=yes updatewhereclause=yes name=dname dbname="DictDetail.DName" )
 retrieve="SELECT ID, Class, DName FROM DictDetail WHERE Class = :sClass ORDER BY ID"
 update="DictDetail" updatewhere=0 updatekeyinplace=no arguments=(("sClass", string)) )
column(band=detail id=3 x="9" y="4" height="72" width="800" name=dname visible="1" edit.limit=0 )
)SRD");
}

} // namespace dwtest
