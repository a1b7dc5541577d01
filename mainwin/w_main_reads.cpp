// The main window's reads: the opening's batch, the reads after a save, 刷新
// of what failed, the settings and the operator's rights, the lists'
// drop-downs, and the statements of the display range and the profit analysis.
#include "mainwin/w_main.h"

#include <QDate>

#include "admin/hide_menu.h"
#include "app/day_range.h"
#include "app/globals.h"
#include "app/ledger_road.h"
#include "app/w_login.h"
#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/MessageBox.h"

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

void w_main::readRights()
{
    // Inside the caller's batch, which tells a failure: one that came before
    // these reads fails them too, and they are read again on 刷新.
    pb::ReadBatch batch(pb::sqlca());
    hide_menu(menu_);
    rightsUnread_ = batch.failed();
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
        // The pie comes after the chart in the order of reads: a chart read
        // again takes its pie with it.
        bool chartRead = false;
        for (pb::DataWindow *dw : readsInOrder())
            if (dw == current || dw->retrieveFailed() || (dw == dw_pie && chartRead)) {
                readList(dw);
                chartRead = chartRead || dw == dw_report;
            }
    });
    if (settingsWereUnread && !settingsUnread_) {
        showShop();
        wf_layout(WorkSpaceWidth(), WorkSpaceHeight());
    }
}

void w_main::ue_afteradd()
{
    readTogether([this] { readAfterSave(); });
}

void w_main::ue_readall()
{
    // An id remembered from before may name another record now.
    rememberedId_.clear();
    readTogether([this] {
        // The shop's name and the operator's rights are the ledger's too. The
        // edition read goes to the globals, as a save of the settings puts it:
        // the modules and the toolbar follow it at the next start. The shop's
        // name is this ledger's too when it is empty: the one shown was
        // another ledger's.
        gscompany.clear();
        wf_getconfig();
        readRights();
        for (pb::DataWindow *dw : readsInOrder())
            readList(dw);
    });
    showShop();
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
    readChart();
}

void w_main::readAgain(std::initializer_list<pb::DataWindow *> lists)
{
    readTogether([&] {
        for (pb::DataWindow *dw : lists) {
            if (dw == dw_report)
                readChart();
            else if (dw)
                dw->Retrieve();
        }
    });
}

void w_main::readChart()
{
    // The pie keeps its statement, so it shows the month it showed, now with
    // the sales the chart counts: the two graphs side by side never disagree.
    dw_report->Retrieve();
    dw_pie->Retrieve();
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
