/*
 * Shows the shop settings held in the globals and writes the changed ones to table Config.
 * ue_open() fills the controls from gsversion, gscompany and gspayway, remembers what they then
 * show, and reads the same three keys from the ledger into stored_. cb_save_clicked() needs both
 * pictures: the first tells what the user changed, the second whether a row is missing or was
 * changed by another program meanwhile. The globals follow only after the commit, and
 * showCompanyOnMainWindow() then reads the new name from gscompany.
 */
#include "admin/w_sysset.h"
#include "admin/window_setup.h"

#include "app/SaveTransaction.h"
#include "app/globals.h"
#include "app/ledger_road.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"

namespace admin
{

namespace
{

const QString kSyssetFace = QStringLiteral("微软雅黑");
const qint64 kSyssetButtonFace = 67108864;
const qint64 kSyssetWindowText = 33554432;
// Counted in QString units, so a character outside the basic plane takes two of the 255.
const int kValueWidth = 255;

} // namespace

void showCompanyOnMainWindow(pb::PowerObject *mainWindow)
{
    // The cast gives null for a null pointer as well as for an object that is no window; in both
    // cases nothing is shown.
    auto *w = qobject_cast<pb::Window *>(mainWindow);
    if (!w)
        return;
    w->setTitle(gscompany + QStringLiteral("－帐本软件"));
    // A main window without this control still gets its title.
    if (auto *bar = qobject_cast<pb::DataWindow *>(w->control(QStringLiteral("dw_status_bar")))) {
        // Set as it stands: a tab would turn the text into an expression.
        QString text = QStringLiteral("单位:") + gscompany;
        text.replace(u'\t', u' ');
        bar->SetObjectProperty(QStringLiteral("st_3.Text"), text);
    }
}

w_sysset::w_sysset(pb::PowerObject *mainWindow) : mainWindow_(mainWindow)
{
    makeResponseWindow(*this, QStringLiteral("w_sysset"), QStringLiteral("系统设置"), kSyssetButtonFace, 2825,
                       1704);

    auto label = [this](const char *name, const QString &text, int y) {
        auto *t = new pb::StaticText(this, QString::fromLatin1(name), text);
        t->setGeometry(183, y, 384, 80);
        t->setFont(kSyssetFace, 10);
        t->setTextColor(kSyssetWindowText);
        t->setBackColor(kSyssetButtonFace);
        t->setAlignment(pb::StaticText::Alignment::Right);
        t->setEnabled(false);
        return t;
    };

    cb_save = new pb::CommandButton(this, QStringLiteral("cb_save"), QStringLiteral("保存"));
    cb_save->setGeometry(1851, 32, 402, 112);
    cb_save->setFont(kSyssetFace, 10);
    cb_save->setTabOrder(10);

    cb_exit = new pb::CommandButton(this, QStringLiteral("cb_exit"), QStringLiteral("取消"));
    cb_exit->setGeometry(2281, 32, 402, 112);
    cb_exit->setFont(kSyssetFace, 10);
    cb_exit->setCancel(true);
    cb_exit->setTabOrder(20);

    st_1 = label("st_1", QStringLiteral("软件版本："), 276);
    // The order of the items is the stored code: ue_open() selects by the number in gsversion, and
    // the selection event turns the index back into isversion. An item put in front of these would
    // change the meaning of values already saved.
    ddlb_version = new pb::DropDownListBox(this, QStringLiteral("ddlb_version"));
    ddlb_version->setGeometry(590, 260, 800, 400);
    ddlb_version->setFont(kSyssetFace, 10);
    ddlb_version->setAllowEdit(false);
    ddlb_version->AddItem(QStringLiteral("实体店铺版"));
    ddlb_version->AddItem(QStringLiteral("淘宝店铺版"));
    ddlb_version->setTabOrder(30);

    st_2 = label("st_2", QStringLiteral("公司名称："), 436);
    sle_company = new pb::SingleLineEdit(this, QStringLiteral("sle_company"));
    sle_company->setGeometry(590, 420, 1600, 96);
    sle_company->setFont(kSyssetFace, 10);
    sle_company->setTabOrder(40);

    cbx_payway = new pb::CheckBox(this, QStringLiteral("cbx_payway"), QStringLiteral("启用分期付款"));
    cbx_payway->setGeometry(183, 580, 480, 80);
    cbx_payway->setFont(kSyssetFace, 10);
    cbx_payway->setTextColor(kSyssetWindowText);
    cbx_payway->setBackColor(kSyssetButtonFace);
    cbx_payway->setLeftText(true);

    onEvent(this, QStringLiteral("open"), [this] { ue_open(); });
    ddlb_version->setEvent(QStringLiteral("selectionchanged"), [this](const pb::EventArgs &args) {
        isversion = QString::number(args.value(0).toLong());
        return 0L;
    });
    onEvent(cb_save, QStringLiteral("clicked"), [this] { cb_save_clicked(); });
    onEvent(cb_exit, QStringLiteral("clicked"), [this] { pb::Close(this); });
}

void w_sysset::ue_open()
{
    // With another value no edition is selected and isversion stays empty.
    if (gsversion == u"1" || gsversion == u"2") {
        ddlb_version->SelectItem(gsversion.toInt());
        isversion = gsversion;
    }
    if (!gscompany.isEmpty())
        sle_company->setText(gscompany);
    cbx_payway->setChecked(gspayway == u"1");
    // Taken after the controls are filled, and for the name and the tick read back from the
    // controls, so that opening the window never counts as a change by the user.
    shownVersion_ = isversion;
    shownCompany_ = sle_company->Text();
    shownPayway_ = cbx_payway->Checked();
    pb::DbError error;
    storedRead_ =
        stored_.read(pb::sqlca(), QStringLiteral("F_Key IN ('Version', 'Company', 'Payway')"), {}, &error);
    if (!storedRead_)
        tellLedgerReadFailure(error);
    // The window may stay open for long; the read lock is not kept while the user edits.
    pb::sqlca().releaseReadLock();
    cb_save->SetFocus();
}

int w_sysset::cb_save_clicked()
{
    const QString company = sle_company->Text().trimmed();
    const QString payway = cbx_payway->Checked() ? QStringLiteral("1") : QStringLiteral("0");
    // Created before the checks so that they can refuse on it. The first reason is the one kept: a
    // name that is both too long and unstorable is told as too long.
    SaveTransaction st(pb::sqlca());
    // The ledger does not check lengths itself; F_Val holds 255 characters.
    if (company.size() > kValueWidth)
        st.refuse(QStringLiteral("公司名称不能超过%1个字符。").arg(kValueWidth));
    st.checkText(boxNamed(st_2), company);
    if (!storedRead_)
        st.refuse(QStringLiteral("设置没有读出，不能保存。请取消后重新打开系统设置。"));
    // Only what the user changed is written, and what the ledger held no row
    // of: a setting that another program stored is not written over.
    struct {
        // The order of the rows matters: the globals below are set by index, 0 for the edition, 1
        // for the name, 2 for the instalments.
        QString key;
        QString value;
        bool changed;
        QString label;
    } rows[] = {
        {QStringLiteral("Version"), isversion, isversion != shownVersion_, boxNamed(st_1)},
        {QStringLiteral("Company"), company, sle_company->Text() != shownCompany_, boxNamed(st_2)},
        {QStringLiteral("Payway"), payway, cbx_payway->Checked() != shownPayway_, cbx_payway->Text()},
    };
    for (auto &row : rows) {
        // A key without a row counts as changed even if the user left it alone, so the value shown
        // gets stored. Without a successful read nothing is known about missing rows, and the save
        // has been refused above anyway.
        row.changed = row.changed || (storedRead_ && !stored_.holds(row.key));
        if (!row.changed || !st.ok())
            continue;
        // Compared inside the transaction and before the row's own write, which would otherwise
        // show up as a difference.
        if (stored_.compare(st, row.key) != StoredRows::Now::Same) {
            st.refuse(storedChangedTold(QStringLiteral("“%1”").arg(row.label)));
            break;
        }
        // Meeting no row is no failure here, since mustTouchRow is left out; rows() then decides
        // on the insert. If Payway has no row, the update touches 0 rows and the insert adds it.
        if (!st.exec(QStringLiteral("UPDATE Config SET F_Val = ? WHERE F_Key = ?"), {row.value, row.key}))
            break;
        // A missing row is written, not reported as saved.
        if (st.rows() == 0)
            st.exec(QStringLiteral("INSERT INTO Config (F_Key, F_Val) VALUES (?, ?)"), {row.key, row.value});
    }
    // When nothing was changed, no write was sent; the commit still runs, and the user is told
    // that the settings were saved.
    if (!st.commit()) {
        st.showFailure(QStringLiteral("保存失败 !"));
        return -1;
    }
    // Only what the ledger now holds reaches the globals and the main window.
    if (rows[0].changed)
        gsversion = isversion;
    if (rows[1].changed)
        gscompany = company;
    if (rows[2].changed)
        gspayway = payway;
    pb::MessageBox(QStringLiteral("提示信息"), QStringLiteral("保存成功 !"));
    // Must follow the assignment of gscompany, from which it takes the name.
    showCompanyOnMainWindow(mainWindow_);
    pb::Close(this);
    return 1;
}

} // namespace admin
