#include "admin/w_dict.h"
#include "admin/window_setup.h"

#include "app/SaveTransaction.h"
#include "app/globals.h"
#include "app/ledger_road.h"
#include "platform/datawindow/EntryNames.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"

namespace admin
{

namespace
{

const QString kDictFace = QStringLiteral("微软雅黑");
const QString kDictTitle = QStringLiteral("提示信息");
const QString kAll = QStringLiteral("全部");

// Where each class's entries are used: the coded columns that hold their
// ids. An entry still named there can't be deleted without leaving sales,
// purchases or clients pointing at nothing.
struct Use {
    const char *cls;
    const char *table;
    const char *column;
};
const Use kUses[] = {
    {"pname", "Sale", "PName"},
    {"pname", "Purchase", "PName"},
    {"pname", "RecentItem", "pID"},
    {"supplier", "Purchase", "Supplier"},
    {"supplier", "RecentItem", "col1"},
    {"status", "Sale", "Status"},
    {"shippingmethod", "Sale", "ShippingMethod"},
    {"deliverycmp", "Sale", "DeliveryCmp"},
    {"handled", "Sale", "Handled"},
    {"handled", "Purchase", "Handled"},
    {"remark", "Sale", "Remark"},
    {"remark", "Purchase", "Remark"},
    {"username", "Client", "Username"},
    {"consignee", "Client", "Consignee"},
};

// Widths of the dictionary's text columns (the ledger does not check them).
struct ColumnWidth {
    const char *column;
    const char *caption;
    int width;
};
const ColumnWidth kWidths[] = {{"dname", "内容", 200}, {"referred", "简称", 10}, {"dzjm", "助记码", 20}};

} // namespace

QList<std::pair<QString, QString>> w_dict::classesOf(const QString &edition)
{
    QList<std::pair<QString, QString>> r = {
        {QStringLiteral("商品名称"), QStringLiteral("pname")},
        {QStringLiteral("供应商"), QStringLiteral("supplier")},
        {QStringLiteral("订单状态"), QStringLiteral("status")},
        {QStringLiteral("运送方式"), QStringLiteral("shippingmethod")},
    };
    if (edition == u"2")
        r.append({QStringLiteral("物流公司"), QStringLiteral("deliverycmp")});
    r.append({QStringLiteral("经手人"), QStringLiteral("handled")});
    r.append({QStringLiteral("备注"), QStringLiteral("remark")});
    if (edition == u"1")
        r.append({QStringLiteral("客户名称"), QStringLiteral("username")});
    if (edition == u"2")
        r.append({QStringLiteral("买家会员名"), QStringLiteral("username")});
    r.append({QStringLiteral("收货人"), QStringLiteral("consignee")});
    return r;
}

w_dict::w_dict()
{
    makeResponseWindow(*this, QStringLiteral("w_dict"), QStringLiteral("通用字典"), 31976428, 2825, 1704);

    st_1 = new pb::StaticText(this, QStringLiteral("st_1"), QStringLiteral("选择类别："));
    st_1->setGeometry(37, 44, 320, 80);
    st_1->setFont(kDictFace, 10);
    st_1->setTextColor(33554432);
    st_1->setBackColor(67108864);

    ddlb_1 = new pb::DropDownListBox(this, QStringLiteral("ddlb_1"));
    ddlb_1->setGeometry(361, 32, 800, 700);
    ddlb_1->setFont(kDictFace, 10);
    ddlb_1->setAllowEdit(false);
    ddlb_1->setSorted(false);
    ddlb_1->setTabOrder(20);

    auto button = [this](const char *name, const QString &text, int x, int tab) {
        auto *b = new pb::CommandButton(this, QString::fromLatin1(name), text);
        b->setGeometry(x, 24, 375, 104);
        b->setFont(kDictFace, 10);
        b->setTabOrder(tab);
        return b;
    };
    cb_add = button("cb_add", QStringLiteral("增加"), 1221, 20);
    cb_del = button("cb_del", QStringLiteral("删除"), 1596, 20);
    cb_save = button("cb_save", QStringLiteral("保存"), 1971, 30);
    cb_exit = button("cb_exit", QStringLiteral("取消"), 2346, 40);
    cb_exit->setCancel(true);

    dw_list = new pb::DataWindow(this, QStringLiteral("dw_list"));
    dw_list->setGeometry(0, 160, 2807, 1440);
    dw_list->setVScrollBar(true);
    dw_list->SetDataObject(QStringLiteral("d_dict"));
    dw_list->setTabOrder(10);
    ddlb_1->BringToTop();

    onEvent(this, QStringLiteral("open"), [this] { ue_open(); });
    onEvent(ddlb_1, QStringLiteral("selectionchanged"), [this] { ddlb_1_selectionchanged(); });
    onEvent(cb_add, QStringLiteral("clicked"), [this] { cb_add_clicked(); });
    onEvent(cb_del, QStringLiteral("clicked"), [this] { cb_del_clicked(); });
    onEvent(cb_save, QStringLiteral("clicked"), [this] { cb_save_clicked(); });
    onEvent(cb_exit, QStringLiteral("clicked"), [this] { pb::Close(this); });
}

void w_dict::ue_open()
{
    dw_list->SetTransObject(&pb::sqlca());
    ddlb_1->Reset();
    for (const auto &[caption, cls] : classesOf(gsversion))
        ddlb_1->AddItem(caption);
    ddlb_1->SelectItem(1);
    isclass = QStringLiteral("pname");
    readList();
    dw_list->SetFocus();
}

void w_dict::readList()
{
    if (ledgerRetrieve(*dw_list, {isclass})) {
        pb::DbError error;
        if (!stored_.read(pb::sqlca(), QStringLiteral("Class = ?"), {isclass}, &error))
            tellLedgerReadFailure(error);
    }
    pb::sqlca().Rollback(); // the read leaves nothing pending
}

bool w_dict::checkRowsAsRead(SaveTransaction &st)
{
    auto check = [&](const pb::Value &id, const QString &what) {
        return id.isNull() ? st.ok() : stored_.checkAsRead(st, id.toString(), what);
    };
    // Named as they were read.
    for (long r = 1; r <= dw_list->RowCount() && st.ok(); ++r)
        if (dw_list->GetItemStatus(r, 0) == pb::DwItemStatus::DataModified)
            check(dw_list->GetItem(r, "id"),
                  QStringLiteral("第%1行“%2”")
                      .arg(QString::number(r),
                           pb::markedText(
                               dw_list->GetItem(r, "dname", pb::DwBuffer::Primary, true).toString())));
    for (long r = 1; r <= dw_list->DeletedCount() && st.ok(); ++r)
        check(dw_list->GetItem(r, "id", pb::DwBuffer::Delete),
              QStringLiteral("删除的“%1”")
                  .arg(pb::markedText(dw_list->GetItem(r, "dname", pb::DwBuffer::Delete, true).toString())));
    return st.ok();
}

void w_dict::ddlb_1_selectionchanged()
{
    cb_add->setEnabled(true);
    cb_del->setEnabled(true);
    cb_save->setEnabled(true);
    const QString caption = ddlb_1->Text();
    for (const auto &[c, cls] : classesOf(gsversion))
        if (c == caption)
            isclass = cls;
    if (isclass == u"status") {
        // The order states are known to the sale editor by their ids.
        cb_add->setEnabled(false);
        cb_del->setEnabled(false);
        cb_save->setEnabled(false);
    }
    readList();
}

long w_dict::cb_add_clicked()
{
    // The next code follows the largest one of the class: after a delete the
    // row count would hand out a code that is still in use.
    long maxCode = 0;
    for (long r = 1; r <= dw_list->RowCount(); ++r)
        maxCode = std::max(maxCode, long(dw_list->GetItemNumber(r, "dcode")));
    const long n = dw_list->InsertRow(0);
    if (n <= 0)
        return -1;
    dw_list->SetItem(n, "dcode", pb::Value(static_cast<long long>(maxCode + 1)));
    dw_list->SetItem(n, "class", pb::Value(isclass));
    dw_list->SelectRow(0, false);
    dw_list->SelectRow(n, true);
    dw_list->SetRow(n);
    dw_list->ScrollToRow(n);
    dw_list->SetColumn("dname");
    dw_list->SetFocus();
    return n;
}

int w_dict::cb_del_clicked()
{
    const long row = dw_list->GetRow();
    if (row < 1 || row > dw_list->RowCount())
        return 0;
    const pb::Value idValue = dw_list->GetItem(row, "id");
    const QString name = dw_list->GetItemString(row, "dname");
    // A row not saved yet only leaves the list: the ledger has nothing of it,
    // and the other unsaved edits stay. One without a name would otherwise
    // stay behind and make every save refuse the list.
    const pb::DwItemStatus status = dw_list->GetItemStatus(row, 0);
    const bool unsaved = status == pb::DwItemStatus::New || status == pb::DwItemStatus::NewModified;
    if (!unsaved && name.trimmed().isEmpty())
        return 0;
    if (!name.trimmed().isEmpty() &&
        pb::MessageBox(kDictTitle,
                       QStringLiteral("确定要删除 <") + pb::markedText(name) + QStringLiteral("> ?"),
                       pb::Icon::Question, pb::Buttons::OKCancel, 2) != 1)
        return 0;
    if (unsaved)
        return dw_list->DeleteRow(row) == 1 ? 1 : -1;
    if (idValue.isNull()) {
        // Saved without its id read back: the list is read again to get it.
        readList();
        return 0;
    }
    const long long id = idValue.toLong();

    // Whether the entry is in use is read in the delete's own transaction:
    // a read that fails fails the delete, it never counts as "not in use".
    pb::Transaction &tr = pb::sqlca();
    SaveTransaction st(tr);
    // The entry confirmed is the one read: not one another program renamed since.
    stored_.checkAsRead(st, QString::number(id), QStringLiteral("<%1>").arg(pb::markedText(name)));
    for (const Use &u : kUses) {
        if (!st.ok() || isclass.compare(QLatin1String(u.cls), Qt::CaseInsensitive) != 0)
            continue;
        const auto used = st.selectRow(QStringLiteral("SELECT Count(*) FROM %1 WHERE %2 = ?")
                                           .arg(QLatin1String(u.table), QLatin1String(u.column)),
                                       {pb::Value(id)});
        if (used && used->first().toLong() > 0) {
            st.refuse(QStringLiteral("<") + pb::markedText(name) + QStringLiteral("> 正在使用中，不能删除!"));
            pb::MessageBox(kDictTitle, st.errorText());
            return -1;
        }
    }
    st.exec(QStringLiteral("DELETE FROM DictDetail WHERE ID = ?"), {pb::Value(id)}, true);
    if (!st.commit()) {
        st.showFailure(QStringLiteral("删除失败!"));
        return -1;
    }
    readList();
    return 1;
}

QString w_dict::checkRows() const
{
    // The names of the list's rows, row by row, read once for the one reading
    // of names.
    QList<pb::dw::CodeEntry> rows;
    for (long r = 1; r <= dw_list->RowCount(); ++r)
        rows.append({dw_list->GetItemString(r, "dname"), QString::number(r)});
    const pb::NameIndex names(std::move(rows));
    for (long r = 1; r <= dw_list->RowCount(); ++r) {
        const pb::DwItemStatus status = dw_list->GetItemStatus(r, 0);
        if (status == pb::DwItemStatus::NotModified || status == pb::DwItemStatus::New)
            continue;
        const QString name = dw_list->GetItemString(r, "dname").trimmed();
        if (name.isEmpty())
            return QStringLiteral("第%1行：内容不能为空。").arg(r);
        const bool typed = dw_list->GetItemStatus(r, "dname") == pb::DwItemStatus::DataModified;
        if (typed && pb::hasControlInside(name))
            return QStringLiteral("第%1行：内容不能含有换行符或制表符。").arg(r);
        // A mark that shows nothing would make an entry look like another, or
        // like nothing at all; one that turns the direction makes it show
        // otherwise than it reads.
        if (const QString told = typed ? pb::marksTold(name) : QString(); !told.isEmpty())
            return QStringLiteral("第%1行：内容%2，请删去后再保存。").arg(QString::number(r), told);
        // "全部" stands for no condition in the query forms.
        if (pb::sameName(name, kAll) && isclass.compare(QLatin1String("All"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("第%1行：“全部”是保留的名称。").arg(r);
        for (const ColumnWidth &w : kWidths) {
            const QString text = dw_list->GetItemString(r, w.column);
            if (text.size() > w.width)
                return QStringLiteral("第%1行：%2不能超过%3个字符。")
                    .arg(r)
                    .arg(QString::fromUtf8(w.caption))
                    .arg(w.width);
        }
        // A second entry of one name would make that name stand for either
        // in every box: a new or renamed entry must not be read as another
        // one, nor look like another one. Entries that share a name already
        // stay as they are.
        const bool renamed = status == pb::DwItemStatus::NewModified ||
                             dw_list->GetItem(r, "dname", pb::DwBuffer::Primary, true).toString() !=
                                 dw_list->GetItemString(r, "dname");
        if (!renamed)
            continue;
        const int self = int(r - 1);
        if (const QList<int> same = names.named(name, self); !same.isEmpty())
            return QStringLiteral("第%1行：内容“%2”与第%3行的“%4”重名。")
                .arg(QString::number(r), pb::markedText(name), QString::number(same.first() + 1),
                     pb::markedText(names[same.first()].display));
        if (const QList<int> alike = names.lookAlikes(name, self); !alike.isEmpty())
            return QStringLiteral("第%1行：内容%2，请改正后再保存。")
                .arg(QString::number(r),
                     pb::lookAlikeTold(name, names[alike.first()].display,
                                       QStringLiteral("第%1行的").arg(alike.first() + 1)));
    }
    return QString();
}

int w_dict::cb_save_clicked()
{
    if (dw_list->AcceptText() != 1)
        return -1;
    // A name typed is stored without the spaces around it and with its
    // no-break spaces as the spaces they show, as the forms' boxes read
    // names, so no look-alike of an entry is made; names stored before stay
    // as they are. Marks that show nothing stay, for checkRows to show.
    for (long r = 1; r <= dw_list->RowCount(); ++r) {
        if (dw_list->GetItemStatus(r, "dname") != pb::DwItemStatus::DataModified)
            continue;
        const QString name = dw_list->GetItemString(r, "dname");
        const QString stored = pb::hasInvisibleMark(name) ? name.trimmed() : pb::newEntryName(name);
        if (stored != name)
            dw_list->SetItem(r, "dname", pb::Value(stored));
    }
    SaveTransaction st(pb::sqlca());
    // A name with half of a character is told as that first: it may look
    // like another entry's name that it is not.
    if (st.checkTexts(*dw_list)) {
        if (const QString refusal = checkRows(); !refusal.isEmpty())
            st.refuse(refusal);
        else if (checkRowsAsRead(st))
            st.update(*dw_list);
    }
    // What the save wrote is what the list now shows as read; the other rows
    // stay as they were read.
    QStringList written;
    for (long r = 1; r <= dw_list->RowCount(); ++r) {
        const pb::DwItemStatus status = dw_list->GetItemStatus(r, 0);
        if (status == pb::DwItemStatus::DataModified || status == pb::DwItemStatus::NewModified)
            written << dw_list->GetItemString(r, "id");
    }
    StoredRows now = stored_;
    if (st.ok() && !written.isEmpty())
        now.read(st, QStringLiteral("Class = ?"), {isclass});
    if (!st.commit()) {
        st.showFailure(QStringLiteral("保存失败!"));
        return -1;
    }
    dw_list->ResetUpdate();
    for (const QString &id : std::as_const(written))
        stored_.take(now, id, stored_.columns());
    pb::MessageBox(kDictTitle, QStringLiteral("保存成功!"));
    return 1;
}

} // namespace admin
