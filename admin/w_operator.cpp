/*
 * Lets the user add, change and delete operators and tick the functions an operator may use. A row
 * change in dw_1 fills the form and the ticks of dw_2, and readStored keeps a copy of what the
 * database held at that moment. Before the operator on the form is changed or deleted,
 * checkStillAsRead compares that copy with the database, and the writes then go through one
 * SaveTransaction, after which dw_1 is retrieved again. Between events the state lives in ilid
 * (the operator on the form), ibnew (save inserts instead of updating), ilrow (the row to return
 * to after a retrieve) and ibsave (row changes are ignored during the retrieve after a save).
 */
#include "admin/w_operator.h"
#include "admin/window_setup.h"

#include "app/SaveTransaction.h"
#include "app/ledger_road.h"
#include "platform/datawindow/EntryNames.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"

namespace admin
{

namespace
{

const QString kOperatorFace = QStringLiteral("微软雅黑");
const QString kOperatorTitle = QStringLiteral("提示信息");
// Compared exactly, case included, by showRights, the save and the delete, so it must match the
// stored name letter for letter.
const QString kAdmin = QStringLiteral("Admin");
// Tested against QString::size(), which counts UTF-16 units: a name of 50 passes, one of 51 is
// refused, and a character outside the basic plane counts as two.
const int kNameWidth = 50; // Operators.OpName
const qint64 kOperatorButtonFace = 67108864;

} // namespace

w_operator::w_operator()
{
    makeResponseWindow(*this, QStringLiteral("w_operator"), QStringLiteral("操作员"), kOperatorButtonFace,
                       2322, 1704);

    dw_1 = new pb::DataWindow(this, QStringLiteral("dw_1"));
    dw_1->setGeometry(18, 20, 713, 1476);
    dw_1->setVScrollBar(true);
    dw_1->SetDataObject(QStringLiteral("d_operator"));
    dw_1->setTabOrder(10);

    st_2 =
        new pb::StaticText(this, QStringLiteral("st_2"), QStringLiteral("新增操作员密码为空，使用前请修改"));
    st_2->setGeometry(18, 1512, 1200, 80);
    st_2->setFont(kOperatorFace, 10);
    st_2->setTextColor(16711680); // blue
    st_2->setBackColor(kOperatorButtonFace);

    // The shared width of 375 fits the x positions passed below, which are 384 apart (768, 1152,
    // 1536, 1920) and so leave 9 units between buttons. A wider button or a longer row means
    // changing both.
    auto button = [this](const char *name, const QString &text, int x, int tab) {
        auto *b = new pb::CommandButton(this, QString::fromLatin1(name), text);
        b->setGeometry(x, 20, 375, 104);
        b->setFont(QStringLiteral("宋体"), 10);
        b->setTabOrder(tab);
        return b;
    };
    cb_add = button("cb_add", QStringLiteral("增加"), 768, 20);
    cb_del = button("cb_del", QStringLiteral("删除"), 1152, 30);
    cb_save = button("cb_save", QStringLiteral("保存"), 1536, 40);
    cb_exit = button("cb_exit", QStringLiteral("取消"), 1920, 50);
    cb_exit->setFont(kOperatorFace, 10);
    cb_exit->setCancel(true);

    st_1 = new pb::StaticText(this, QStringLiteral("st_1"), QStringLiteral("操作员"));
    st_1->setGeometry(768, 176, 210, 80);
    st_1->setFont(kOperatorFace, 10);
    st_1->setBackColor(kOperatorButtonFace);

    sle_opname = new pb::SingleLineEdit(this, QStringLiteral("sle_opname"));
    sle_opname->setGeometry(987, 164, 800, 96);
    sle_opname->setFont(kOperatorFace, 10);
    sle_opname->setTabOrder(60);

    cbx_2 = new pb::CheckBox(this, QStringLiteral("cbx_2"), QStringLiteral("直接登录"));
    cbx_2->setGeometry(1830, 172, 400, 80);
    cbx_2->setFont(kOperatorFace, 10);
    cbx_2->setBackColor(kOperatorButtonFace);
    cbx_2->setTabOrder(70);

    dw_2 = new pb::DataWindow(this, QStringLiteral("dw_2"));
    dw_2->setGeometry(768, 300, 1477, 1184);
    dw_2->setVScrollBar(true);
    dw_2->SetDataObject(QStringLiteral("d_func"));
    dw_2->setTabOrder(80);

    // Over the heading "选择" of the tick column, as that column's heading.
    cbx_1 = new pb::CheckBox(this, QStringLiteral("cbx_1"), QStringLiteral("全选"));
    // The x is dw_2's left edge, 768, plus an offset of 1060 into it, and 308 lies just below
    // dw_2's top at 300. If dw_2 is moved, this box has to move with it.
    cbx_1->setGeometry(768 + 1060, 308, 260, 72);
    cbx_1->setFont(kOperatorFace, 10);
    cbx_1->setBackColor(12753252);
    cbx_1->setTabOrder(90);
    // The box overlaps dw_2, so it has to lie above the list to be seen and clicked.
    cbx_1->BringToTop();

    dw_purview = new pb::DataWindow(this, QStringLiteral("dw_purview"));
    dw_purview->setGeometry(18, 1600, 400, 80);
    dw_purview->SetDataObject(QStringLiteral("d_purview"));
    // Never shown: it only holds the rights rows of one operator for showRights to search.
    dw_purview->setVisible(false);

    onEvent(this, QStringLiteral("open"), [this] { ue_open(); });
    onEvent(cb_add, QStringLiteral("clicked"), [this] { cb_add_clicked(); });
    onEvent(cb_save, QStringLiteral("clicked"), [this] { cb_save_clicked(); });
    onEvent(cb_del, QStringLiteral("clicked"), [this] { cb_del_clicked(); });
    onEvent(cb_exit, QStringLiteral("clicked"), [this] { pb::Close(this); });
    dw_1->setEvent(QStringLiteral("rowfocuschanged"), [this](const pb::EventArgs &args) {
        dw_1_rowfocuschanged(args.value(0).toLong());
        return 0L;
    });
    onEvent(dw_1, QStringLiteral("retrieveend"), [this] { dw_1_retrieveend(); });
    // Remembers the clicked row for dw_1_retrieveend. A click outside the rows gives 0, which
    // leaves the selection there untouched.
    dw_1->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &args) {
        ilrow = args.value(2).toLong();
        return 0L;
    });
    dw_2->setEvent(QStringLiteral("rowfocuschanged"), [this](const pb::EventArgs &args) {
        // Row 0 stands for all rows, so this clears the old highlight before the new row gets its
        // own.
        dw_2->SelectRow(0, false);
        dw_2->SelectRow(args.value(0).toLong(), true);
        return 0L;
    });
    dw_2->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &args) {
        dw_2_clicked(args.value(2).toLong(), args.value(3).toString());
        return 0L;
    });
    onEvent(cbx_1, QStringLiteral("clicked"), [this] { cbx_1_clicked(); });
}

void w_operator::ue_open()
{
    // All three need their connection before the first retrieve, because filling dw_1 can raise
    // rowfocuschanged, whose handler retrieves dw_2 and dw_purview.
    dw_1->SetTransObject(&pb::sqlca());
    dw_2->SetTransObject(&pb::sqlca());
    dw_purview->SetTransObject(&pb::sqlca());
    ledgerRetrieve(*dw_1);
    // Reads leave nothing pending on the connection.
    pb::sqlca().Rollback();
}

// Makes cbx_1 follow the ticks: it is checked only when every function is ticked. With 12
// functions, 12 ticks check it and 11 do not; an empty list leaves it unchecked.
void w_operator::showAllTicked()
{
    const long rows = dw_2->RowCount();
    long ticked = 0;
    for (long r = 1; r <= rows; ++r)
        if (dw_2->GetItemNumber(r, "f_sel") == 1)
            ++ticked;
    cbx_1->setChecked(rows > 0 && ticked == rows);
}

void w_operator::dw_1_rowfocuschanged(long currentrow)
{
    // During the retrieve after a save the row focus may pass over other rows; loading them would
    // replace the operator just saved on the form. dw_1_retrieveend ends this state.
    if (ibsave)
        return;
    dw_1->SelectRow(0, false);
    dw_1->SelectRow(currentrow, true);
    const pb::Value id = dw_1->GetItem(currentrow, "id");
    // A row without an id, such as one inserted but not saved, leaves ilid empty. The form then
    // keeps its contents, and a save outside the add mode is refused because there is no id to
    // save to.
    ilid = id.isNull() ? std::nullopt : std::optional<long>(long(id.toLong()));
    if (!ilid || *ilid < 0)
        return;

    // Drawing is switched back on at the end of the method, so no return may be added in between.
    dw_1->SetRedraw(false);
    dw_2->SetRedraw(false);
    const pb::Value nameValue = dw_1->GetItem(currentrow, "opname");
    const QString name = nameValue.isNull() ? QString() : nameValue.toString();
    sle_opname->setText(name);
    // Kept apart from the edit box, so that a conflict message at saving names the operator as it
    // was read and not as the user has retyped it.
    shownName_ = name;
    const pb::Value autologin = dw_1->GetItem(currentrow, "autologin");
    cbx_2->setChecked(!autologin.isNull() && autologin.toLong() == 1);
    // Rights that could not be read are no rights taken away: the operator
    // cannot be saved until they are read.
    rightsRead_ = readTogether([&] {
        showRights(nameValue, name);
        readStored(*ilid);
    });
    pb::sqlca().Rollback();
    dw_1->SetRedraw(true);
    dw_2->SetRedraw(true);
}

// Retrieves the functions afresh, then sets f_sel on each row: 1 throughout for the administrator,
// otherwise 1 where dw_purview has a row with the same funcid. Needs ilid to be set, since the
// rights are retrieved by it. A negative row count is a failed retrieve and ends the method early;
// 0 is a valid result, meaning no rights.
void w_operator::showRights(const pb::Value &nameValue, const QString &name)
{
    if (dw_2->Retrieve() < 0)
        return;
    if (!nameValue.isNull() && name == kAdmin) {
        // The administrator always holds every function.
        sle_opname->setEnabled(false);
        cbx_1->setEnabled(false);
        cbx_1->setChecked(true);
        cb_del->setEnabled(false);
        for (long r = 1; r <= dw_2->RowCount(); ++r)
            dw_2->SetItem(r, "f_sel", pb::Value(1));
    } else {
        sle_opname->setEnabled(true);
        cbx_1->setEnabled(true);
        cb_del->setEnabled(true);
        const long lpurviewcnt = dw_purview->Retrieve({pb::Value(static_cast<long long>(*ilid))});
        if (lpurviewcnt < 0)
            return;
        for (long r = 1; r <= dw_2->RowCount(); ++r) {
            const long funcid = long(dw_2->GetItemNumber(r, "funcid"));
            // Find gives the matching row, 0 for no match or a negative number on error, so only 1
            // to lpurviewcnt counts as a right held. With 3 rights rows and funcid 7 in the
            // second, vlrow is 2 and the function is ticked. With no rights rows there is no range
            // to search, and 0 is used directly.
            const long vlrow =
                lpurviewcnt > 0 ? dw_purview->Find(QStringLiteral("Funcid = %1").arg(funcid), 1, lpurviewcnt)
                                : 0;
            dw_2->SetItem(r, "f_sel", pb::Value(vlrow > 0 && vlrow <= lpurviewcnt ? 1 : 0));
        }
        showAllTicked();
    }
}

// Takes the copy that checkStillAsRead compares with later: the operator's own row first, then its
// rights, which are not read if the first read fails. With `st` it reads inside the running save
// and so sees that save's own writes; without it, it reads on the shared connection.
bool w_operator::readStored(long id, SaveTransaction *st)
{
    const QList<pb::Value> key{pb::Value(static_cast<long long>(id))};
    storedRead_ = st ? storedOperator_.read(*st, QStringLiteral("ID = ?"), key) &&
                           storedRights_.read(*st, QStringLiteral("OperID = ?"), key)
                     : storedOperator_.read(pb::sqlca(), QStringLiteral("ID = ?"), key) &&
                           storedRights_.read(pb::sqlca(), QStringLiteral("OperID = ?"), key);
    return storedRead_;
}

// Refuses on `st` unless the operator's row and its rights are still what readStored last read. If
// `st` has already failed it returns at once, so the first reason stands.
bool w_operator::checkStillAsRead(SaveTransaction &st, long id, const QString &what)
{
    if (!st.ok())
        return false;
    // The copy must also be of this very operator: a read that found no row, or one made for
    // another id, gives nothing to compare with.
    if (!storedRead_ || !storedOperator_.holds(QString::number(id)))
        return st.refuse(QStringLiteral("操作员没有读全，不能保存。请重新选择该操作员后再试。"));
    if (!storedOperator_.checkAsRead(st, QString::number(id), what))
        return false;
    // Any result but Same refuses, since the save replaces the whole set of rights and would wipe
    // out what another program changed in it.
    if (storedRights_.compareAll(st, QStringLiteral("OperID = ?"), {pb::Value(static_cast<long long>(id))}) !=
        StoredRows::Now::Same)
        return st.refuse(storedChangedTold(what + QStringLiteral("的权限")));
    return st.ok();
}

void w_operator::dw_1_retrieveend()
{
    // Cleared before SetRow, so that a row change raised by it loads the form again in the normal
    // way.
    ibsave = false;
    if (ilrow == 0)
        return;
    dw_1->SelectRow(0, false);
    dw_1->SelectRow(ilrow, true);
    dw_1->SetRow(ilrow);
}

void w_operator::dw_2_clicked(long row, const QString &dwo)
{
    // The ticks of the operator with ID 1 cannot be changed by clicking.
    if (ilid && *ilid == 1)
        return;
    if (dwo.toLower() != u"f_sel" || row < 1 || row > dw_2->RowCount())
        return;
    const pb::Value sel = dw_2->GetItem(row, "f_sel");
    // Turns 0 into 1 and anything else, null included, into 0.
    dw_2->SetItem(row, "f_sel", pb::Value(!sel.isNull() && sel.toLong() == 0 ? 1 : 0));
    showAllTicked();
}

void w_operator::cbx_1_clicked()
{
    const int lsel = cbx_1->Checked() ? 1 : 0;
    for (long r = 1; r <= dw_2->RowCount(); ++r)
        dw_2->SetItem(r, "f_sel", pb::Value(lsel));
}

void w_operator::cb_add_clicked()
{
    // The mode lasts until a save succeeds, so a refused save can be corrected and tried again as
    // an insert.
    ibnew = true;
    // InsertRow(0) appends the row and returns its number, which dw_1_retrieveend uses after the
    // save. The row is only a place in the list: the operator itself is stored by the INSERT in
    // cb_save_clicked.
    ilrow = dw_1->InsertRow(0);
    sle_opname->setText(QString());
    sle_opname->setEnabled(true);
    cbx_2->setChecked(false);
    // This box, the name and the delete button may still be disabled from showing the
    // administrator.
    cbx_1->setEnabled(true);
    cbx_1->setChecked(false);
    cb_del->setEnabled(true);
    // Set after InsertRow, which may itself change ilid through a row change. The value must not
    // stay at 1 either, or dw_2_clicked would ignore the ticks for the new operator.
    ilid = 0L;
    for (long r = 1; r <= dw_2->RowCount(); ++r)
        dw_2->SetItem(r, "f_sel", pb::Value(0));
    sle_opname->SetFocus();
}

// Returns 1 when saved and -1 when refused or failed. Checks and writes share one SaveTransaction:
// a refusal is recorded on `st`, later steps ask st.ok(), and commit decides the outcome. Only an
// empty name is turned away before the transaction starts.
int w_operator::cb_save_clicked()
{
    const QString name = sle_opname->Text().trimmed();
    if (name.isEmpty()) {
        pb::MessageBox(kOperatorTitle, QStringLiteral("请录入操作员!"));
        return -1;
    }
    const int autologin = cbx_2->Checked() ? 1 : 0;
    pb::Transaction &tr = pb::sqlca();
    SaveTransaction st(tr);

    // The first case that applies decides. An existing operator without a usable id has to be
    // stopped here, because the code below dereferences ilid once st.ok() holds.
    if (!ibnew && (!ilid || *ilid <= 0))
        st.refuse(QStringLiteral("请先选择要保存的操作员。"));
    else if (!ibnew && rightsRead_)
        checkStillAsRead(st, *ilid, QStringLiteral("操作员 <%1> ").arg(pb::markedText(shownName_)));
    else if (!rightsRead_)
        st.refuse(QStringLiteral("操作员的权限没有读出，不能保存。请重新选择该操作员后再试。"));
    else if (name.size() > kNameWidth)
        st.refuse(QStringLiteral("操作员名称不能超过%1个字符。").arg(kNameWidth));
    st.checkText(boxNamed(st_1), name);
    // A name shown as it was read, with a character the ledger kept as no
    // text (it reads as U+FFFD), stays as stored unless the user changed it;
    // the row is then known by its id, not found by that name.
    bool nameAsStored = false;
    if (st.ok()) {
        // The row is found again by its name, and the login lists operators
        // by their names: no other row (the built-in "Admin" and "全部"
        // included) may bear it, as the one reading of names has it, nor
        // look like it; a new name may hold no mark.
        const long self = ibnew ? -1 : *ilid;
        QList<pb::dw::CodeEntry> operators;
        int selfAt = -1;
        QString stored;
        st.selectRows(QStringLiteral("SELECT ID, OpName FROM Operators ORDER BY ID"), {},
                      [&](const QList<pb::Value> &row) {
                          // Operators without a name are skipped, so an index into `operators` is
                          // not a row number of the query.
                          if (row.size() < 2 || row[1].isNull())
                              return;
                          if (row[0].toLong() == self) {
                              // Taken before the append, this is the index the operator's own
                              // entry is about to get. With IDs 1, 2 and 5, where 2 has no name,
                              // the operator with ID 5 gets index 1. It stays -1 for a new
                              // operator.
                              selfAt = int(operators.size());
                              stored = row[1].toString();
                          }
                          operators.append({row[1].toString(), row[0].toString()});
                      });
        const pb::NameIndex names(std::move(operators));
        // The typed name was trimmed and the stored one was not, so a stored "Li " shown and saved
        // untouched counts as renamed to "Li".
        const bool renamed = ibnew || stored != name;
        nameAsStored = !renamed && name.contains(QChar::ReplacementCharacter);
        // Marks and look-alikes are tested only for a new or changed name, so an operator stored
        // with such a name can still have its rights saved. The test for the same name applies to
        // unchanged names too. st.ok() is asked again because reading the names may have failed.
        if (const QString told = renamed ? pb::marksTold(name) : QString(); !told.isEmpty()) {
            st.refuse(QStringLiteral("操作员名称") + told + QStringLiteral("，请删去后再保存。"));
        } else if (const QList<int> same = st.ok() ? names.named(name, selfAt) : QList<int>();
                   !same.isEmpty()) {
            const QString other = names[same.first()].display;
            st.refuse(other == name
                          ? QStringLiteral("操作员 <%1> 已存在，请换一个名称。").arg(pb::markedText(name))
                          : QStringLiteral("操作员 <%1> 已存在（已有的是 <%2>），请换一个名称。")
                                .arg(pb::markedText(name), pb::markedText(other)));
        } else if (const QList<int> alike =
                       st.ok() && renamed ? names.lookAlikes(name, selfAt) : QList<int>();
                   !alike.isEmpty()) {
            st.refuse(QStringLiteral("操作员名称") + pb::lookAlikeTold(name, names[alike.first()].display) +
                      QStringLiteral("，请换一个名称。"));
        }
    }
    if (st.ok() && !ibnew) {
        // The administrator keeps its name: the rights test knows it by it.
        const auto current = st.selectRow(QStringLiteral("SELECT OpName FROM Operators WHERE ID = ?"),
                                          {pb::Value(static_cast<long long>(*ilid))});
        if (!current)
            st.refuse(QStringLiteral("要保存的操作员已不存在。"));
        else if (current->first().toString() == kAdmin && name != kAdmin)
            st.refuse(QStringLiteral("系统管理员 Admin 不能改名。"));
    }

    // The INSERT gives no ID, so the new operator's ID has to be looked up below. With
    // nameAsStored the UPDATE leaves OpName out, because writing the name back would store the
    // replacement character over the original.
    if (ibnew)
        st.exec(QStringLiteral("INSERT INTO Operators (OpName, AutoLogin) VALUES (?, ?)"),
                {pb::Value(name), pb::Value(autologin)});
    else if (st.ok() && nameAsStored)
        st.exec(QStringLiteral("UPDATE Operators SET AutoLogin = ? WHERE ID = ?"),
                {pb::Value(autologin), pb::Value(static_cast<long long>(*ilid))}, true);
    else if (st.ok())
        st.exec(QStringLiteral("UPDATE Operators SET OpName = ?, AutoLogin = ? WHERE ID = ?"),
                {pb::Value(name), pb::Value(autologin), pb::Value(static_cast<long long>(*ilid))}, true);

    long savedId = nameAsStored ? long(*ilid) : 0;
    // Finding the row by name relies on the test above that no other operator bears it; otherwise
    // the rights could go to the wrong one.
    if (st.ok() && !nameAsStored) {
        const auto row = st.selectRow(QStringLiteral("SELECT ID FROM Operators WHERE OpName = ?"), {name});
        if (!row || row->first().isNull())
            st.refuse(QStringLiteral("保存后找不到该操作员。"));
        else
            savedId = long(row->first().toLong());
    }
    // The rights are replaced as a whole: the old rows go, then one row is written for each ticked
    // function. An unticked function gets no row, which showRights reads back as no tick.
    st.exec(QStringLiteral("DELETE FROM Purview WHERE OperID = ?"),
            {pb::Value(static_cast<long long>(savedId))});
    for (long r = 1; r <= dw_2->RowCount() && st.ok(); ++r) {
        const pb::Value sel = dw_2->GetItem(r, "f_sel");
        if (sel.isNull() || sel.toLong() != 1)
            continue;
        st.exec(QStringLiteral("INSERT INTO Purview (OperID, FuncId, Flag) VALUES (?, ?, ?)"),
                {pb::Value(static_cast<long long>(savedId)),
                 pb::Value(static_cast<long long>(dw_2->GetItemNumber(r, "funcid"))), pb::Value(1)});
    }
    // What this save stored is what the form now shows as read.
    if (st.ok())
        readStored(savedId, &st);
    if (!st.commit()) {
        // The form, the mode and the ticks stay for a correction.
        st.showFailure(QStringLiteral("保存数据失败!"));
        return -1;
    }
    // From here a further save updates the stored operator instead of inserting it a second time.
    ilid = savedId;
    ibnew = false;
    // Must be set before the retrieve, whose row changes dw_1_rowfocuschanged is to ignore.
    ibsave = true;
    rightsRead_ = true;
    ledgerRetrieve(*dw_1);
    tr.Rollback();
    pb::MessageBox(kOperatorTitle, QStringLiteral("保存成功!"));
    return 1;
}

// Works on the current row of dw_1, not on the edit box. Returns 1 when deleted, 0 when there is
// nothing to delete or the user declines, and -1 when refused or failed. A row added but not yet
// saved has no id and gives 0.
int w_operator::cb_del_clicked()
{
    const long row = dw_1->GetRow();
    if (row < 1 || row > dw_1->RowCount())
        return 0;
    const pb::Value nameValue = dw_1->GetItem(row, "opname");
    const pb::Value id = dw_1->GetItem(row, "id");
    if (nameValue.isNull() || nameValue.toString().isEmpty() || id.isNull())
        return 0;
    const QString name = nameValue.toString();
    if (name == kAdmin) {
        pb::MessageBox(kOperatorTitle, QStringLiteral("系统管理员 Admin 不能删除!"));
        return -1;
    }
    // The last argument makes Cancel the default button, so pressing Enter does not delete; only
    // 1, the OK button, goes on.
    if (pb::MessageBox(kOperatorTitle,
                       QStringLiteral("确定要删除操作员 <") + pb::markedText(name) + QStringLiteral("> ?"),
                       pb::Icon::Question, pb::Buttons::OKCancel, 2) != 1)
        return 0;
    const pb::Value key(static_cast<long long>(id.toLong()));
    SaveTransaction st(pb::sqlca());
    // The operator confirmed is the one on the form: not one another
    // program renamed or gave other rights since.
    if (ilid && *ilid == id.toLong())
        checkStillAsRead(st, *ilid, QStringLiteral("操作员 <%1> ").arg(pb::markedText(name)));
    // Rights and operator are deleted in the same transaction, so a failure of either leaves both
    // in place.
    st.exec(QStringLiteral("DELETE FROM Purview WHERE OperID = ?"), {key});
    st.exec(QStringLiteral("DELETE FROM Operators WHERE ID = ?"), {key}, true);
    if (!st.commit()) {
        st.showFailure(QStringLiteral("删除失败!"));
        return -1;
    }
    // The old row number may lie past the end now: after deleting row 5 of 5 there is no row 5 to
    // return to. The list therefore goes back to its first row.
    ilrow = 1;
    ledgerRetrieve(*dw_1);
    pb::sqlca().Rollback();
    return 1;
}

} // namespace admin
