/*
 * Sets up the window, buttons and one-row form of a condition dialog and holds the steps the
 * derived dialogs share. Opening runs ue_open, which calls prepareForm and then sets start values
 * in the row it returns. OK runs cb_ok_clicked, which reads that row, makes the dialog's checks,
 * reads the all id and closes through answer; a check that fails returns without closing, so the
 * user can correct the form. openQueryDialog takes the answer from the message object afterwards.
 */
#include "query/w_query_frame.h"

#include <QApplication>
#include <QPushButton>
#include <QShortcut>

#include "app/ledger_road.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/MessageBox.h"
#include "query/wf_retrieve_dddw.h"

namespace query
{

namespace
{

const QString kTextFace = QStringLiteral("微软雅黑");
// The Modify strings in dw_1_itemchanged write this number out as the colour of read-only dates,
// so the two change together.
const qint64 kButtonFace = 67108864;

// The types are compared as whole texts: a column of "decimal(4)" would not count as a number, and
// the two item events would not put 0 into it.
bool isNumberType(const QString &coltype)
{
    return coltype == u"number" || coltype == u"decimal(2)";
}

} // namespace

w_query_frame::w_query_frame(const QString &className, const QString &title, const QString &dataObject,
                             int width, int height, const QRect &formRect, int buttonsX, int buttonsY,
                             int buttonWidth, int buttonHeight)
{
    setResponseFrame(className, title, kButtonFace);
    Resize(width, height);

    cb_ok = new pb::CommandButton(this, QStringLiteral("cb_ok"), QStringLiteral("确定(&O)"));
    cb_ok->setGeometry(buttonsX, buttonsY, buttonWidth, buttonHeight);
    cb_ok->setFont(kTextFace, 10, 400);
    cb_ok->setDefault(true);
    cb_ok->setTabOrder(10);
    cb_ok->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        cb_ok_clicked();
        return 0L;
    });

    cb_quit = new pb::CommandButton(this, QStringLiteral("cb_quit"), QStringLiteral("取消(&C)"));
    // With the default width and buttonsX 867, Cancel runs from 867 + 375 + 137 = 1379 to 1754,
    // which fits a dialog 1800 wide.
    cb_quit->setGeometry(buttonsX + buttonWidth + 137, buttonsY, buttonWidth, buttonHeight);
    cb_quit->setFont(kTextFace, 10, 400);
    cb_quit->setCancel(true);
    cb_quit->setTabOrder(20);
    cb_quit->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        answer(QStringLiteral("cancel"));
        return 0L;
    });

    dw_1 = new pb::DataWindow(this, QStringLiteral("dw_1"));
    dw_1->setGeometry(formRect.x(), formRect.y(), formRect.width(), formRect.height());
    dw_1->setHScrollBar(false);
    dw_1->setVScrollBar(false);
    dw_1->setTabOrder(30);
    dw_1->SetDataObject(dataObject);
    dw_1->setEvent(QStringLiteral("itemchanged"), [this](const pb::EventArgs &a) {
        return dw_1_itemchanged(a.value(0).toLong(), a.value(1).toString(), a.value(2).toString());
    });
    dw_1->setEvent(QStringLiteral("itemerror"), [this](const pb::EventArgs &a) {
        return dw_1_itemerror(a.value(0).toLong(), a.value(1).toString(), a.value(2).toString());
    });

    // Enter clicks the default button also while a box of the form is being
    // edited (the form would only take the text); on a focused button it
    // clicks that button.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        // Qt reports the main Enter key and the one on the keypad as different keys, so each needs
        // a shortcut. The window's widget owns it.
        auto *enter = new QShortcut(QKeySequence(key), widget());
        enter->setContext(Qt::WindowShortcut);
        QObject::connect(enter, &QShortcut::activated, enter, [this] {
            if (auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget()))
                focused->click();
            else
                cb_ok->Click();
        });
    }

    // ue_open is pure virtual here and cannot be called from this constructor, as the derived
    // object does not exist yet; the open event runs it later.
    setEvent(QStringLiteral("open"), [this](const pb::EventArgs &) {
        ue_open();
        return 0L;
    });
}

// The result is the event's return code as in PowerBuilder: 0 accepts the typed value, 2 refuses
// it but lets the focus move on.
long w_query_frame::dw_1_itemchanged(long row, const QString &dwo, const QString &data)
{
    // A "1" found in the row therefore means that the box is being cleared, and the dates are
    // locked; any other old value means that it is being ticked.
    if (dwo == u"f_checkdate") {
        // The row still holds the value from before the change.
        if (dw_1->GetItemString(row, QStringLiteral("f_checkdate")) == u"1")
            dw_1->Modify(QStringLiteral("f_date1.protect='1' f_date1.background.color = 67108864 ") +
                         QStringLiteral("f_date2.protect='1' f_date2.background.color = 67108864 "));
        else
            dw_1->Modify(QStringLiteral("f_date1.protect='0' f_date1.background.color = 16777215 ") +
                         QStringLiteral("f_date2.protect='0' f_date2.background.color = 16777215 "));
        return 0;
    }
    // An emptied number box takes the value "no value" without an item error
    // here; it holds 0 instead, as after text that is no number.
    if (data.trimmed().isEmpty() && isNumberType(dw_1->Describe(dwo + QStringLiteral(".coltype")))) {
        // The 0 is stored here and the empty entry refused with 2; accepting it with 0 would put
        // "no value" over the 0 again.
        dw_1->SetItem(row, dwo, pb::Value(0.0));
        return 2;
    }
    return 0;
}

long w_query_frame::dw_1_itemerror(long row, const QString &dwo, const QString &data)
{
    if (!isNumberType(dw_1->Describe(dwo + QStringLiteral(".coltype"))))
        return 1;
    // "abc" or blanks end up as 0 in the row, and 1 refuses the entry without a message. Text that
    // is a number but was refused all the same leaves the row untouched and gets the event's
    // default answer, 0.
    if (data.trimmed().isEmpty() || !pb::IsNumber(data)) {
        dw_1->SetItem(row, dwo, pb::Value(0.0));
        return 1;
    }
    return 0;
}

// The transaction is set before the lists are filled, and the row comes last of the three, since
// callers set their start values in it. A form has to be in its final shape before this call.
long w_query_frame::prepareForm()
{
    dw_1->SetTransObject(&pb::sqlca());
    wf_retrieve_dddw(dw_1);
    const long row = dw_1->InsertRow(0);
    // The operator list takes no argument: it is read with the row, as the
    // form reads such lists.
    pb::DataWindowChild *operators = nullptr;
    // Describe answers the column's own name only when the form has that column, so forms without
    // f_preparedby skip this step.
    if (dw_1->Describe(QStringLiteral("f_preparedby.name")) == u"f_preparedby" &&
        dw_1->GetChild(QStringLiteral("f_preparedby"), &operators) == 1 && operators) {
        operators->SetTransObject(&pb::sqlca());
        ledgerRetrieve(*operators);
    }
    return row;
}

std::optional<QString> w_query_frame::readAllId()
{
    // A fixed statement; nothing of the user's reaches it. Without the entry
    // only the text "全部" stands for all; a read that failed is told and
    // answers no filter (the id would pass for a real condition).
    const pb::RowResult row =
        pb::sqlca().SelectInto(QStringLiteral("SELECT ID FROM DictDetail WHERE DName ='全部'"));
    if (row.failed()) {
        tellLedgerReadFailure(row.error());
        return std::nullopt;
    }
    // Callers stop on nullopt alone; the empty text lets them go on without an all id.
    if (!row.hasRow() || row.value(0).isNull())
        return QString();
    // The id is written as plain whole digits, 12.0 as "12", so that it can be compared with the
    // text of a drop-down. A double holds whole numbers exactly up to 2^53.
    return QString::number(qint64(row.value(0).toDouble()));
}

std::optional<QString> w_query_frame::text(long row, const QString &column) const
{
    const pb::Value v = dw_1->GetItem(row, column);
    if (v.isNull())
        return std::nullopt;
    return dw_1->GetItemString(row, column);
}

double w_query_frame::number(long row, const QString &column) const
{
    const pb::Value v = dw_1->GetItem(row, column);
    return v.isNull() ? 0.0 : v.toDouble();
}

// On the 20th the span is the 1st to the 20th; on the 1st both dates are the same day. They have
// no effect until the box is ticked.
void w_query_frame::startDays(long row)
{
    const QDate today = pb::Today();
    dw_1->SetItem(row, QStringLiteral("f_checkdate"), pb::Value(QStringLiteral("0")));
    dw_1->SetItem(row, QStringLiteral("f_date1"), pb::Value(QDate(today.year(), today.month(), 1)));
    dw_1->SetItem(row, QStringLiteral("f_date2"), pb::Value(today));
}

bool w_query_frame::readDays(long row, bool *ticked, QDate *first, QDate *last) const
{
    *ticked = text(row, QStringLiteral("f_checkdate")) == QStringLiteral("1");
    // A null box is not equal to "1" and counts as clear. The two dates are then left as they
    // were, so callers must look at ticked before using them.
    if (!*ticked)
        return true;
    *first = dw_1->GetItemDate(row, QStringLiteral("f_date1"));
    *last = dw_1->GetItemDate(row, QStringLiteral("f_date2"));
    if (first->isValid() && last->isValid())
        return true;
    tell(QStringLiteral("请输入查询的起止日期 !"));
    return false;
}

void w_query_frame::tell(const QString &text)
{
    pb::MessageBox(QStringLiteral("提示信息"), text);
}

// A start of 5 with the end left at 0 is told as reversed, so a lower bound cannot be given alone;
// 5 to 5 passes.
bool w_query_frame::rangesPass(std::initializer_list<Range> ranges, const QString &negative,
                               const QString &reversed)
{
    switch (checkRanges(ranges)) {
    case RangeCheck::Negative:
        tell(negative);
        return false;
    case RangeCheck::Reversed:
        tell(reversed);
        return false;
    case RangeCheck::Ok:
        break;
    }
    return true;
}

void w_query_frame::answer(const QString &text)
{
    pb::CloseWithReturn(this, pb::Value(text));
}

// Both calls return once the modal dialog has closed, and the answer is read at once because the
// message object is shared with other windows. Callers have three results to tell apart: null,
// "cancel" and a filter.
QString openQueryDialog(w_query_frame &dialog, const QString &parm)
{
    if (parm.isEmpty())
        pb::Open(&dialog);
    else
        pb::OpenWithParm(&dialog, pb::Value(parm));
    return pb::Message().StringParm.value_or(QString());
}

} // namespace query
