/*
 * Holds one client row in dw_1 from opening to save. Opening either inserts an empty row or
 * retrieves the record whose id came with the message. Saving copies the row into locals, turns
 * the buyer and consignee into dictionary entries and writes the columns through one
 * SaveTransaction, which also gathers the failures of the steps before the write. The free-text
 * fields run through one table that serves the stored-column list, the length checks and the
 * write.
 */
#include "ledger/w_client.h"

#include "app/SaveTransaction.h"
#include "app/globals.h"
#include "app/ledger_road.h"
#include "ledger/DropDowns.h"
#include "ledger/EditorForm.h"
#include "platform/datawindow/EntryNames.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Message.h"

namespace
{

constexpr int kClientFormWidth = 2231;
constexpr int kClientFormHeight = 880;

// The free-text fields in the order the save reads them, with what the
// ledger's column holds at most.
struct TextField {
    const char *column;
    const char *dbColumn;
    int max;
};
// The save's list of texts runs parallel to this table by index, so each loop over it must take
// the rows in the same order and leave none out.
const TextField kTextFields[] = {
    {"qq", "QQ", 30},
    {"address", "Address", 255},
    {"tel", "Tel", 20},
    {"phone", "Phone", 20},
    {"alipay", "Alipay", 100},
    {"email", "Email", 50},
    {"clientremark", "ClientRemark", 255},
};

} // namespace

w_client::w_client() : RecordEditor(QStringLiteral("w_client"), QStringLiteral("买家客户"))
{
    placeControls(QStringLiteral("d_client_m"), kClientFormWidth, kClientFormHeight);
    QStringList columns{QStringLiteral("Username"), QStringLiteral("Consignee")};
    for (const TextField &f : kTextFields)
        columns << QLatin1String(f.dbColumn);
    storedAs(QStringLiteral("Client"), columns);
}

QString w_client::open(const QString &parm)
{
    return openModal<w_client>(parm);
}

void w_client::wf_retrieve_dddw(pb::DataWindow *pdw)
{
    ledger::fillDropDowns(*pdw,
                          ledger::classesNamed({QStringLiteral("username"), QStringLiteral("consignee")}));
}

void w_client::newRow()
{
    dw_1->InsertRow(0);
    dw_1->SetColumn(QStringLiteral("username"));
}

void w_client::ue_open()
{
    const QString parm = pb::Message().stringParm();
    wf_retrieve_dddw(dw_1);
    dw_1->SetTransObject(&pb::sqlca());
    // "new" leads to an empty row; other text, say "12", is taken as the id of the client to
    // retrieve.
    if (takeMode(parm))
        newRow();
    else
        retrieveRecord(recordId(parm));
    // The title set here also shows in recordName(), which is built from Title(). Any other
    // edition value keeps the constructor's title.
    if (gsversion == u"1") {
        setTitle(QStringLiteral("客户资料"));
        dw_1->Modify(QStringLiteral("username_t.Text = '客户名称：'"));
    } else if (gsversion == u"2") {
        setTitle(QStringLiteral("买家客户"));
    }
}

QString w_client::recordName(long row) const
{
    // One arg() call with three texts fills the places in a single pass, so a name that itself
    // holds "%1" is not replaced again.
    return QStringLiteral("%1（%2“%3”）")
        .arg(Title(), boxName(QStringLiteral("username")),
             pb::markedText(dw_1->displayText(QStringLiteral("username"), row)));
}

void w_client::cb_save_clicked()
{
    const long row = rowToSave();
    if (row == 0)
        return;

    // Either box may give an entry's id as digits or a name as typed; dictIdOf() tells the two
    // apart further down.
    const QString susername = ledger::codedText(*dw_1, row, QStringLiteral("username"));
    const QString sconsignee = ledger::codedText(*dw_1, row, QStringLiteral("consignee"));
    QList<pb::Value> texts;
    for (const TextField &f : kTextFields)
        texts << pb::Value(ledger::itemText(*dw_1, row, QString::fromLatin1(f.column)));

    // Tested before the SaveTransaction exists, so this return has no transaction to end. An empty
    // consignee is let through.
    if (susername.isEmpty()) {
        ledger::hint(QStringLiteral("买家会员名不能为空 !"));
        return;
    }

    SaveTransaction save(pb::sqlca());
    checkStillAsRead(save);
    for (const TextField &f : kTextFields)
        checkWrittenLength(save, row, QLatin1String(f.column), f.max);
    const DropDownRefresher refresh = savingRefresher();
    const QString usernameBox = boxName(QStringLiteral("username"));
    const QString consigneeBox = boxName(QStringLiteral("consignee"));
    checkTypedName(save, usernameBox, susername);
    checkTypedName(save, consigneeBox, sconsignee);
    const QString susernamenew =
        save.resolve(refresh, QStringLiteral("username"), susername, nullptr, usernameBox);
    const QString sconsigneenew =
        save.resolve(refresh, QStringLiteral("consignee"), sconsignee, nullptr, consigneeBox);
    // The checks and both look-ups report into `save`, so one test here covers them all.
    if (!save.ok()) {
        showSaveFailure(save);
        return;
    }
    // Refusals after the look-ups end the transaction, so no entry they
    // added stays pending.
    QString refusal;
    // A look-up can succeed and still give no entry. Digits such as "12345" that led to none are
    // told as a number, other buyer names as not storable. The consignee is refused only in the
    // case of digits.
    if (susernamenew.isEmpty())
        refusal = dictIdOf(susername) ? QStringLiteral("买家会员名不能为数字 !")
                                      : QStringLiteral("买家会员名无法保存 !");
    else if (sconsigneenew.isEmpty() && dictIdOf(sconsignee))
        refusal = QStringLiteral("收货人不能为数字 !");
    if (!refusal.isEmpty()) {
        refuseSave(save, refusal);
        return;
    }

    QList<WrittenColumn> columns{{"Username", pb::Value(susernamenew), "username"},
                                 {"Consignee", pb::Value(sconsigneenew), "consignee"}};
    // texts[i] belongs to kTextFields[i]; each entry gives the ledger's column, the value and the
    // form's column.
    for (qsizetype i = 0; i < texts.size(); ++i)
        columns.append({kTextFields[i].dbColumn, texts[i], kTextFields[i].column});
    writeRecord(save, row, columns);
    finishSave(
        save, [this] { newRow(); }, QStringLiteral("ok"));
}
