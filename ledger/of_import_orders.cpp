#include "ledger/of_import_orders.h"

#include <QByteArrayAlgorithms>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <charconv>
#include <cmath>
#include <functional>
#include <list>
#include <optional>
#include <vector>

#include "app/SaveTransaction.h"
#include "app/gf_checkvalue.h"
#include "platform/datawindow/DwEngine.h"
#include "platform/datawindow/EntryNames.h"
#include "platform/datawindow/TextEncoding.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Characters.h"
#include "platform/runtime/Value.h"

namespace ledger
{

namespace
{

const QString kTradeDone = QStringLiteral("交易成功");
const QString kShipped = QStringLiteral("卖家已发货，等待买家确认");
const QString kPhoneOrder = QStringLiteral("手机订单");

// A text item as the run takes it: null or blanks only are the empty text,
// anything else stays exactly as it was loaded.
QString textOf(pb::DwEngine &rows, long row, const char *column)
{
    const QString s = rows.GetItemString(row, column);
    return s.trimmed().isEmpty() ? QString() : s;
}

// Whether a spreadsheet wrote the field as it shows a number that it took the
// field for: in groups of thousands, with a decimal point or in scientific
// form ("3,947,512,345,678,901", "3947512345678900.00", "3.94751E+15"). It
// keeps about 15 digits of a number, and in scientific form six, so the
// digits the marketplace wrote may be lost; which, the field cannot tell.
bool rewrittenBySpreadsheet(QStringView s)
{
    // Digits, in groups of thousands or not, with a fraction or not, with an
    // exponent or not; plain digits are what the marketplace writes.
    static const QRegularExpression number(QStringLiteral(
        "^(?:(?:[0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)(?:\\.[0-9]*)?|\\.[0-9]+)(?:[Ee][+-]?[0-9]+)?$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return number.match(s).hasMatch() && !digits.match(s).hasMatch();
}

// A number of a report's field (an order, telephone or tracking number), or
// what keeps it from being one.
struct ReportNumber {
    enum Fault { None, Unclosed, BrokenMarks, Empty, Rewritten };
    QString number;
    Fault fault = None;
};

// The number `inside` the marks of its field: blanks (Unicode's White_Space:
// spaces, tabs, no-break and full-width spaces) around it are no part of it,
// as a spreadsheet or a copy leaves them.
ReportNumber numberInside(QStringView inside)
{
    inside = inside.trimmed();
    if (rewrittenBySpreadsheet(inside))
        return {{}, ReportNumber::Rewritten};
    return {inside.toString(), ReportNumber::None};
}

// The order number of a report's field. The marketplace writes it as the
// formula ="…", so that a spreadsheet shows its digits as they are; a
// spreadsheet that saved the report again wrote the digits alone, or after a
// ' (its mark for a text). Blanks around the number, inside or outside the
// marks, are no part of it.
ReportNumber orderNumberOf(const QString &field)
{
    QStringView s = QStringView(field).trimmed();
    if (s.startsWith(u"=\"")) {
        if (s.size() < 3 || !s.endsWith(u'"'))
            return {{}, ReportNumber::Unclosed};
        s = s.sliced(2, s.size() - 3);
    } else if (s.startsWith(u'\'')) {
        s = s.sliced(1);
    }
    // What is left of marks that were not written whole (=123, ="123"" from a
    // file quoted by hand) is no part of a number either: stored, the same
    // order would come in again beside it.
    if (s.startsWith(u'=') || s.contains(u'"'))
        return {{}, ReportNumber::BrokenMarks};
    ReportNumber n = numberInside(s);
    if (n.fault == ReportNumber::None && n.number.isEmpty())
        n.fault = ReportNumber::Empty;
    return n;
}

// A telephone or mobile number of a report's field: the marketplace writes a
// ' before it, which a spreadsheet's re-save drops.
ReportNumber phoneNumberOf(const QString &field)
{
    const QStringView s = QStringView(field).trimmed();
    return numberInside(s.startsWith(u'\'') ? s.sliced(1) : s);
}

// A number item as an exact decimal: null or below 0 is 0.
pb::Decimal numberOf(pb::DwEngine &rows, long row, const char *column)
{
    const pb::Decimal d = rows.GetItem(row, column).toDecimal().value_or(pb::Decimal());
    return d.isNegative() ? pb::Decimal() : d;
}

struct KnownSale {
    qint64 id = 0;
    qint64 clientId = 0;
};

// The rows of the dictionary (ID, Class, DName, DCode) as each class keeps
// them: its entries as the lists show them, and its largest code. Each item
// is read as the value a fetch would give (pb::RowReader); the names of the
// classes asked for, which every row of theirs holds, need no text of their
// own.
class DictRows final : public pb::RowReader
{
public:
    explicit DictRows(const QStringList &classes)
    {
        for (const QString &c : classes)
            classes_.push_back({c, asciiOf(c), {}, {}, false, false});
    }

    void null(int col) override { value(col, pb::Value()); }
    void number(int col, double d) override
    {
        if (col == 0 || col == 3)
            taken(col) = pb::Value(d).toLong();
        else
            value(col, pb::Value(d));
    }
    void utf8(int col, const char *s, qsizetype n) override
    {
        if (col == 1) {
            // The ledger's Class ignores the case of ASCII letters, and no other.
            for (Class &c : classes_)
                if (!c.ascii.isEmpty() && c.ascii.size() == n && qstrnicmp(s, c.ascii.constData(), n) == 0) {
                    class_ = &c;
                    return;
                }
        } else if (col == 2) {
            name_ = pb::fromUtf8AsIs(QByteArrayView(s, n));
            nameNull_ = false;
            return;
        }
        value(col, pb::Value(pb::fromUtf8AsIs(QByteArrayView(s, n))));
    }
    void dateTime(int col, QDate date, QTime time) override
    {
        value(col, pb::Value(pb::wallClock(date, time)));
    }
    void value(int col, const pb::Value &v) override
    {
        switch (col) {
        case 0:
        case 3:
            if (v.isNull())
                taken(col).reset();
            else
                taken(col) = v.toLong();
            break;
        case 1:
            class_ = &classOf(pb::asciiLowered(v.toString()));
            break;
        case 2:
            nameNull_ = v.isNull();
            name_ = nameNull_ ? QString() : v.toString();
            break;
        default:
            break;
        }
    }

    // The row read last goes to its class.
    void take()
    {
        if (!class_)
            return;
        Class &c = *class_;
        c.seen = true;
        if (code_)
            c.lastCode = std::max<qint64>(c.lastCode, *code_);
        if (!id_ || nameNull_)
            return;
        // QString::number's digits, without the locale's machinery.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, *id_).ptr;
        c.names.append({name_, QString::fromLatin1(digits, end - digits)});
        c.named = true;
    }

    // What was read, into the entries of each class that has a row.
    void keepIn(QHash<QString, DictEntries> &entries)
    {
        for (Class &c : classes_) {
            if (!c.seen)
                continue;
            DictEntries &kept = entries[c.name];
            kept.lastCode = std::max<qint64>(kept.lastCode, c.lastCode);
            if (c.named)
                kept.names = pb::NameIndex(std::move(c.names));
        }
    }

private:
    struct Class {
        QString name;     // as the import asks for it, in lower case
        QByteArray ascii; // the same, when it is ASCII; else empty
        QList<pb::dw::CodeEntry> names;
        qint64 lastCode = 0;
        bool seen = false;  // a row of the class was read
        bool named = false; // an entry with an id and a name was read
    };
    static QByteArray asciiOf(const QString &name)
    {
        for (const QChar c : name)
            if (c.unicode() >= 0x80)
                return {};
        return name.toLatin1();
    }
    std::optional<qint64> &taken(int col) { return col == 0 ? id_ : code_; }
    Class &classOf(const QString &name)
    {
        for (Class &c : classes_)
            if (c.name == name)
                return c;
        classes_.push_back({name, QByteArray(), {}, {}, false, false});
        return classes_.back();
    }

    std::list<Class> classes_; // stays in place as classes are added
    Class *class_ = nullptr;
    std::optional<qint64> id_, code_;
    QString name_;
    bool nameNull_ = true;
};

// The run's reads and dictionary look-ups, each checked: a read that fails
// ends the run with the database's reason like a failed write. What the run
// looks up again and again (the order numbers, buyers and names of the list,
// the products with purchases) is read once at the start, in one pass over
// each table, and kept up to date with the run's own writes: the ledger has
// no index on these columns, and a pass per order would cost seconds.
class Run
{
public:
    Run(const ImportOptions &o, SaveTransaction &s) : opt(o), save(s), tr(pb::sqlca()) {}

    // A read of the run that failed ends it, told in the words of its kind.
    bool readFailed() { return save.failWith(tr.lastError()); }

    // Rows of `sql` (which ends in "IN (%1)"), for `values` a few hundred at
    // a time.
    bool readIn(const QString &sql, const QStringList &values,
                const std::function<void(const QList<pb::Value> &)> &take)
    {
        constexpr qsizetype kChunk = 500;
        for (qsizetype from = 0; from < values.size(); from += kChunk) {
            const QStringList part = values.mid(from, kChunk);
            QStringList marks;
            QList<pb::Value> params;
            for (const QString &v : part) {
                marks << QStringLiteral("?");
                params << pb::Value(v);
            }
            if (!read(sql.arg(marks.join(QLatin1Char(','))), params, take))
                return false;
        }
        return true;
    }

    bool read(const QString &sql, const QList<pb::Value> &params,
              const std::function<void(const QList<pb::Value> &)> &take)
    {
        if (!save.ok())
            return false;
        auto cursor = tr.Declare(sql, params);
        if (!cursor)
            return readFailed();
        QList<pb::Value> row;
        while (cursor->Fetch(row))
            take(row);
        if (tr.SQLCode == -1)
            return readFailed();
        cursor->Close();
        return true;
    }

    // The largest id of a table plus one (1 for an empty table); read once,
    // then counted on, since only this run writes in its transaction.
    qint64 nextId(const char *table)
    {
        const QString name = QLatin1String(table);
        auto it = lastIds.find(name);
        if (it == lastIds.end()) {
            const pb::RowResult row = tr.SelectInto(QStringLiteral("SELECT MAX(ID) FROM %1").arg(name));
            if (row.failed()) {
                readFailed();
                return 0;
            }
            const qint64 last = row.hasRow() && !row.value(0).isNull() ? row.value(0).toLong() : 0;
            it = lastIds.insert(name, std::max<qint64>(last, 0));
        }
        return ++it.value();
    }

    // The dictionary key of a name of `cls`: the entry a form's box would
    // take for it (the name as loaded, then trimmed, then the same name, the
    // first of several as the lists show them), or one added on the run's
    // transaction, trimmed and without its marks. Report values are names,
    // digits included; a line break or tab inside one is read as a space. A
    // new name that may not be an entry (it looks like one, does not show as
    // it reads, or begins with a combining mark) ends the run, told naming
    // the list's row `row`, the order `orderNo` and the field `title` that
    // hold it.
    QString key(const QString &cls, const QString &value, long row, const QString &orderNo,
                const char16_t *title)
    {
        const QStringView inside = QStringView(value).trimmed();
        if (inside.isEmpty() || !save.ok())
            return {};
        QString name = value;
        const qsizetype from = inside.data() - value.constData();
        for (qsizetype i = from; i < from + inside.size(); ++i)
            if (pb::isNameControl(name[i]))
                name[i] = u' ';
        const QString memo = cls + QChar(u'\x1f') + name;
        if (const auto it = keys.constFind(memo); it != keys.constEnd())
            return it.value();
        CheckValueStatus status{};
        QString refusal;
        const QString id = gf_checkvalue_name({}, cls, name, &status, &entries[cls], &refusal);
        if (status == CheckValueStatus::Failed) {
            readFailed();
            return {};
        }
        if (status == CheckValueStatus::Refused) {
            save.refuse(QStringLiteral("第 %1 行（订单 %2）的%3%4，请在报表中改正后再导入。")
                            .arg(row)
                            .arg(pb::leftCharacters(orderNo, 30), QString::fromUtf16(title), refusal));
            return {};
        }
        keys.insert(memo, id);
        return id;
    }

    static QString buyerKey(const QString &memberKey, const QString &alipay)
    {
        return memberKey + QChar(u'\x1f') + pb::asciiLowered(alipay);
    }

    // What the ledger holds of the list: its sales by order number, the
    // clients with the list's Alipay accounts, the entries of the classes the
    // import fills, and the products with purchases.
    bool readLedger(const QStringList &orderNos, const QStringList &alipays)
    {
        const bool ok =
            readIn(QStringLiteral("SELECT ID, OrderNo, ClientID FROM Sale WHERE OrderNo IN (%1) ORDER BY ID"),
                   orderNos,
                   [this](const QList<pb::Value> &row) {
                       // Several sales of one number (left by older imports): the first is the order's.
                       const QString k = pb::asciiLowered(row.value(1).toString());
                       if (!sales.contains(k))
                           sales.insert(k, KnownSale{row.value(0).toLong(),
                                                     row.value(2).isNull() ? 0 : row.value(2).toLong()});
                   }) &&
            readIn(QStringLiteral("SELECT ID, Username, Alipay FROM Client WHERE Alipay IN (%1) ORDER BY ID"),
                   alipays,
                   [this](const QList<pb::Value> &row) {
                       if (row.value(1).isNull())
                           return; // no member key ever equals a missing one
                       const pb::Value &u = row.value(1);
                       const QString member = u.isString() ? u.toString() : QString::number(u.toLong());
                       const QString k = buyerKey(member, row.value(2).toString());
                       if (!buyers.contains(k))
                           buyers.insert(k, row.value(0).toLong());
                   }) &&
            readDictionary();
        if (!ok || !opt.placeholderPurchase)
            return ok;
        return read(
            QStringLiteral("SELECT DISTINCT PName FROM Purchase WHERE PName IS NOT NULL"), {},
            [this](const QList<pb::Value> &row) { productsWithPurchases.insert(row.value(0).toLong()); });
    }

    // The entries of the classes the import fills, in one pass over the
    // dictionary; each class's names are read once, for all its look-ups.
    bool readDictionary()
    {
        const QStringList classes{QStringLiteral("username"),       QStringLiteral("consignee"),
                                  QStringLiteral("pname"),          QStringLiteral("status"),
                                  QStringLiteral("shippingmethod"), QStringLiteral("deliverycmp"),
                                  QStringLiteral("remark")};
        QStringList marks;
        QList<pb::Value> params;
        for (const QString &c : classes) {
            marks << QStringLiteral("?");
            params << pb::Value(c);
        }
        if (!save.ok())
            return false;
        auto cursor =
            tr.Declare(QStringLiteral("SELECT ID, Class, DName, DCode FROM DictDetail WHERE Class IN "
                                      "(%1) ORDER BY ")
                               .arg(marks.join(QLatin1Char(','))) +
                           QLatin1String(kDictListOrder),
                       params);
        if (!cursor)
            return readFailed();
        DictRows rows(classes);
        while (cursor->FetchInto(rows))
            rows.take();
        rows.keepIn(entries);
        if (tr.SQLCode == -1)
            return readFailed();
        cursor->Close();
        return true;
    }

    const ImportOptions &opt;
    SaveTransaction &save;
    pb::Transaction &tr;
    QHash<QString, qint64> lastIds;      // table -> largest id so far
    QHash<QString, DictEntries> entries; // class -> its entries, as the lists show them
    QHash<QString, QString> keys;        // class and name -> dictionary key
    QHash<QString, KnownSale> sales;     // order number -> its sale
    QHash<QString, qint64> buyers;       // member key and Alipay -> client id
    QSet<qint64> productsWithPurchases;  // product keys that have a purchase
};

// One accepted order of the list, cleaned.
struct Order {
    QString orderNo, member, alipay, consignee, address, tel, phone;
    QString comments, shipping, title, deliveryNo, carrier, remark, state;
    QDateTime payTime;
    pb::Decimal qty, amount, price;
    QString phoneOrder;
    // Not stored, but an order's own: two orders of one buyer and product
    // differ in it.
    QDateTime created;

    bool operator==(const Order &) const = default;
};

// The ledger's widths; SQLite keeps longer text without a word, so the run
// refuses it as the ledger's database would.
struct Width {
    QString Order::*field;
    int max;
    const char16_t *title;
};
const Width kWidths[] = {
    {&Order::orderNo, 30, u"订单编号"},
    {&Order::alipay, 100, u"买家支付宝"},
    {&Order::address, 255, u"收货人地址"},
    {&Order::tel, 20, u"联系电话"},
    {&Order::phone, 20, u"联系手机"},
    {&Order::comments, 200, u"买家留言"},
    {&Order::deliveryNo, 20, u"物流单号"},
    // Names go into the dictionary.
    {&Order::member, 255, u"买家会员名"},
    {&Order::consignee, 255, u"收货人姓名"},
    {&Order::shipping, 255, u"运送方式"},
    {&Order::title, 255, u"宝贝标题"},
    {&Order::carrier, 255, u"物流公司"},
    {&Order::remark, 255, u"订单备注"},
};

// How a refusal tells a number that a spreadsheet rewrote.
const QString kRewritten = QStringLiteral("是电子表格改写过的数字（千位分隔符、小数点或科学计数法）："
                                          "电子表格只保留 15 位左右的有效数字，原来的数字可能已经丢失。"
                                          "请改用从淘宝导出的原始报表。");

// How a refusal tells a time that does not read as one.
const QString kUnreadTime = QStringLiteral(
    "读不出日期和时间。报表中的时间写作“2026-03-01 10:20:30”，"
    "电子表格另存时可能按它自己的格式改写了它（例如 3/1/2026 10:20，看不出是 3 月 1 日还是 1 月 3 日）。"
    "请改用从淘宝导出的原始报表，或在电子表格中把这一列设为“yyyy-mm-dd hh:mm:ss”格式后再保存。");

// How a refusal tells an amount or quantity that does not read as a number.
const QString kUnreadNumber = QStringLiteral(
    "读不出数字。报表中的金额和数量写作“99.50”“1”，"
    "电子表格另存时可能按它自己的格式改写了它（例如以逗号作小数点的 99,50，或带货币符号的 ¥99.50）。"
    "请改用从淘宝导出的原始报表，"
    "或在电子表格中把这一列设为小数点为“.”、不带货币符号和单位的数字格式后再保存。");

// Reads and checks one accepted row; "" when it can be imported, else why not.
QString readOrder(pb::DwEngine &rows, long r, const ImportOptions &opt, Order &o)
{
    const QString rawNo = textOf(rows, r, "f_ddbh");
    if (rawNo.isEmpty())
        return QStringLiteral("第 %1 行没有订单编号。").arg(r);
    const ReportNumber no = orderNumberOf(rawNo);
    const QString shownNo = rawNo.trimmed();
    switch (no.fault) {
    case ReportNumber::None:
        break;
    case ReportNumber::Unclosed:
        return QStringLiteral("第 %1 行的订单编号“%2”以 =\" 开头，却没有结尾的引号，看不出编号到哪里为止。")
            .arg(r)
            .arg(shownNo);
    case ReportNumber::BrokenMarks:
        return QStringLiteral("第 %1 行的订单编号“%2”带有不完整的 =\"…\" 标记，看不出编号是什么。")
            .arg(r)
            .arg(shownNo);
    case ReportNumber::Empty:
        return QStringLiteral("第 %1 行的订单编号“%2”去掉前后的标记和空白后没有编号。").arg(r).arg(shownNo);
    case ReportNumber::Rewritten:
        return QStringLiteral("第 %1 行的订单编号“%2”").arg(r).arg(shownNo) + kRewritten;
    }
    o.orderNo = no.number;
    o.member = textOf(rows, r, "f_hym");
    o.alipay = textOf(rows, r, "f_alipay");
    o.consignee = textOf(rows, r, "f_shrxm");
    o.address = textOf(rows, r, "f_shrdz");
    o.comments = textOf(rows, r, "f_mjly");
    o.shipping = textOf(rows, r, "f_ysfs");
    // A time or number that the field holds in a form the load does not read
    // (a spreadsheet's own, such as 3/1/2026 10:20, whose day and month cannot
    // be told apart, or 99,50 with a decimal comma) is no empty field.
    const struct {
        const char *column;
        const char16_t *title;
        const QString &why;
    } read[] = {
        {"f_fksj", u"付款时间", kUnreadTime},
        {"f_cjsj", u"创建时间", kUnreadTime},
        {"f_zsl", u"总数量", kUnreadNumber},
        {"f_sjzfje", u"实际支付金额", kUnreadNumber},
    };
    for (const auto &f : read) {
        const auto text = opt.unconverted.constFind({r, QLatin1String(f.column)});
        if (text != opt.unconverted.constEnd())
            return QStringLiteral("第 %1 行（订单 %2）的%3“%4”")
                       .arg(r)
                       .arg(pb::leftCharacters(o.orderNo, 30), QString::fromUtf16(f.title),
                            pb::markedText(text->trimmed())) +
                   f.why;
    }
    const QDateTime paid = rows.GetItemDateTime(r, "f_fksj");
    if (paid.isValid()) {
        const QTime t = paid.time();
        o.payTime = pb::wallClock(paid.date(), QTime(t.hour(), t.minute(), t.second()));
    } else {
        o.payTime = pb::wallClock(opt.today, QTime(0, 0, 0));
    }
    o.created = rows.GetItemDateTime(r, "f_cjsj");
    o.title = textOf(rows, r, "f_bbbt");
    if (o.title.isEmpty())
        return QStringLiteral("第 %1 行（订单 %2）没有宝贝标题，无法确定商品。").arg(r).arg(o.orderNo);
    o.qty = numberOf(rows, r, "f_zsl");
    o.amount = numberOf(rows, r, "f_sjzfje");
    o.price = o.qty > 0 ? pb::Decimal::divide(o.amount, o.qty)->rounded(2) : pb::Decimal();
    o.phoneOrder =
        rows.GetItemString(r, "f_sfsjdd") == kPhoneOrder ? QStringLiteral("1") : QStringLiteral("0");
    o.carrier = textOf(rows, r, "f_wlgs");
    o.remark = textOf(rows, r, "f_ddbz");
    // The other numbers of the order, which a spreadsheet may have rewritten too.
    const struct {
        const char *column;
        QString Order::*field;
        ReportNumber (*read)(const QString &);
        const char16_t *title;
    } numbers[] = {
        {"f_lxdh", &Order::tel, phoneNumberOf, u"联系电话"},
        {"f_lxsj", &Order::phone, phoneNumberOf, u"联系手机"},
        {"f_wldh", &Order::deliveryNo, [](const QString &f) { return numberInside(f); }, u"物流单号"},
    };
    for (const auto &n : numbers) {
        const QString raw = textOf(rows, r, n.column);
        const ReportNumber read = n.read(raw);
        if (read.fault != ReportNumber::None)
            return QStringLiteral("第 %1 行（订单 %2）的%3“%4”")
                       .arg(r)
                       .arg(pb::leftCharacters(o.orderNo, 30), QString::fromUtf16(n.title), raw.trimmed()) +
                   kRewritten;
        o.*n.field = read.number;
    }
    for (const Width &w : kWidths)
        if ((o.*w.field).size() > w.max)
            return QStringLiteral("第 %1 行（订单 %2）的%3超过 %4 个字符。")
                .arg(r)
                .arg(pb::leftCharacters(o.orderNo, 30))
                .arg(QString::fromUtf16(w.title))
                .arg(w.max);
    return {};
}

// The client of the order: the sale's own client when the order is being
// written again, else the buyer known by member name and Alipay account, else
// a new client. Details are written over only when the box says so. 0 on failure.
qint64 clientOf(Run &run, const Order &o, const QString &memberKey, const QString &consigneeKey,
                const KnownSale *known)
{
    SaveTransaction &save = run.save;
    const bool overwrite = run.opt.overwrite;
    const QString buyer = Run::buyerKey(memberKey, o.alipay);
    if (known && known->clientId > 0) {
        if (!save.exec(
                QStringLiteral("UPDATE Client SET Username = ?, Alipay = ?, Consignee = ?, Address = ?, "
                               "Tel = ?, Phone = ? WHERE ID = ?"),
                {pb::Value(memberKey), pb::Value(o.alipay), pb::Value(consigneeKey), pb::Value(o.address),
                 pb::Value(o.tel), pb::Value(o.phone), pb::Value(known->clientId)}))
            return 0;
        if (save.rows() > 0) {
            run.buyers.insert(buyer, known->clientId);
            return known->clientId;
        }
        // The sale's client is gone: the order finds its buyer as a new one would.
    }

    qint64 id = run.buyers.value(buyer, 0);
    if (id > 0) {
        if (overwrite &&
            !save.exec(QStringLiteral(
                           "UPDATE Client SET Consignee = ?, Address = ?, Tel = ?, Phone = ? WHERE ID = ?"),
                       {pb::Value(consigneeKey), pb::Value(o.address), pb::Value(o.tel), pb::Value(o.phone),
                        pb::Value(id)}))
            return 0;
        run.buyers.insert(buyer, id);
        return id;
    }

    id = run.nextId("Client");
    if (!save.ok() ||
        !save.exec(
            QStringLiteral("INSERT INTO Client (ID, ClientClass, Username, Alipay, Consignee, Address, Tel, "
                           "Phone) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {pb::Value(id), pb::Value(QStringLiteral("1")), pb::Value(memberKey), pb::Value(o.alipay),
             pb::Value(consigneeKey), pb::Value(o.address), pb::Value(o.tel), pb::Value(o.phone)}))
        return 0;
    run.buyers.insert(buyer, id);
    return id;
}

// A product without any purchase gets one, so that the stock and profit
// lists, which list products through their purchases, show it.
bool placeholderPurchase(Run &run, qint64 product)
{
    if (run.productsWithPurchases.contains(product))
        return true;
    {
        const qint64 id = run.nextId("Purchase");
        if (!run.save.ok() ||
            !run.save.exec(
                QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, "
                               "Supplier, PreparedBy, Remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {pb::Value(id), pb::Value(pb::wallClock(QDate(run.opt.today.year(), 1, 1), QTime(0, 0, 0))),
                 pb::Value(product), pb::Value(100.0), pb::Value(0.0), pb::Value(0.0),
                 pb::Value(QStringLiteral("1")), pb::Value(QString()), pb::Value(run.opt.preparedBy),
                 pb::Value(QStringLiteral("自动生成"))}))
            return false;
    }
    run.productsWithPurchases.insert(product);
    return true;
}

// Two orders of the list with one number; "" when they are one order, each
// line as the other.
QString sameNumberTold(long first, long second, const Order &a, const Order &b)
{
    if (a == b)
        return {};
    return QStringLiteral(
               "第 %1 行和第 %2 行的订单编号都是“%3”，内容却不同。一份报表中每个订单只有一行："
               "这多半是电子表格把较长的编号舍入成了 15 位（末尾变成 0），不同的订单因此有了同一个编号，"
               "请改用从淘宝导出的原始报表。两行若来自两份报表，请分别导入。")
        .arg(first)
        .arg(second)
        .arg(pb::leftCharacters(a.orderNo, 30));
}

} // namespace

bool of_import_orders(pb::DwEngine &rows, const ImportOptions &options, SaveTransaction &save,
                      ImportCounts &counts)
{
    counts = ImportCounts{};
    Run run(options, save);
    const long n = rows.RowCount();

    // Every order of the list is read and checked before anything is
    // written; a line that repeats an earlier one is the same order, taken once.
    struct Line {
        long row;
        Order order;
    };
    std::vector<Line> lines;
    QHash<QString, std::size_t> lineOf; // order number -> its line
    QStringList numbers;
    QStringList alipays;
    for (long r = 1; r <= n; ++r) {
        // Exactly the two states; an empty state or one with extra blanks is none of them.
        const QString state = rows.GetItemString(r, "f_ddzt");
        if (state != kTradeDone && state != kShipped) {
            // The first of each kind is quoted, to show what the report reads as.
            const bool words = pb::isCommonChinese(state);
            long &left = words ? counts.ignored : counts.unreadable;
            if (left++ == 0) {
                (words ? counts.firstIgnoredRow : counts.firstUnreadableRow) = r;
                (words ? counts.firstIgnoredState : counts.firstUnreadableState) = state;
            }
            continue;
        }
        Order o;
        o.state = state;
        if (const QString why = readOrder(rows, r, options, o); !why.isEmpty())
            return save.refuse(why);
        const QString key = pb::asciiLowered(o.orderNo);
        if (const auto it = lineOf.constFind(key); it != lineOf.constEnd()) {
            const Line &first = lines[it.value()];
            if (const QString why = sameNumberTold(first.row, r, first.order, o); !why.isEmpty())
                return save.refuse(why);
            ++counts.repeated;
            continue;
        }
        lineOf.insert(key, lines.size());
        numbers << o.orderNo;
        alipays << o.alipay;
        lines.push_back({r, std::move(o)});
    }
    alipays.removeDuplicates();
    if (!run.readLedger(numbers, alipays))
        return false;

    for (const Line &line : lines) {
        if (!save.ok())
            break;
        const long r = line.row;
        const Order &o = line.order;
        const QString orderKey = pb::asciiLowered(o.orderNo);
        const auto knownIt = run.sales.constFind(orderKey);
        const KnownSale *known = knownIt != run.sales.constEnd() ? &knownIt.value() : nullptr;
        if (known && !options.overwrite) {
            ++counts.skipped;
            continue;
        }

        const QString memberKey = run.key(QStringLiteral("username"), o.member, r, o.orderNo, u"买家会员名");
        const QString consigneeKey =
            run.key(QStringLiteral("consignee"), o.consignee, r, o.orderNo, u"收货人姓名");
        if (!save.ok())
            return false;
        const qint64 clientId = clientOf(run, o, memberKey, consigneeKey, known);
        if (!save.ok())
            return false;

        const QString productKey = run.key(QStringLiteral("pname"), o.title, r, o.orderNo, u"宝贝标题");
        const QString stateKey = run.key(QStringLiteral("status"), o.state, r, o.orderNo, u"订单状态");
        const QString shippingKey =
            run.key(QStringLiteral("shippingmethod"), o.shipping, r, o.orderNo, u"运送方式");
        const QString carrierKey =
            run.key(QStringLiteral("deliverycmp"), o.carrier, r, o.orderNo, u"物流公司");
        const QString remarkKey = run.key(QStringLiteral("remark"), o.remark, r, o.orderNo, u"订单备注");
        if (!save.ok())
            return false;
        const qint64 product = productKey.toLongLong();
        if (product <= 0)
            return save.refuse(
                QStringLiteral("第 %1 行的宝贝标题“%2”无法登记为商品。").arg(r).arg(pb::markedText(o.title)));
        if (options.placeholderPurchase && !placeholderPurchase(run, product))
            return false;

        const QList<pb::Value> values{pb::Value(o.orderNo),    pb::Value(clientId),
                                      pb::Value(stateKey),     pb::Value(o.comments),
                                      pb::Value(shippingKey),  pb::Value(o.payTime),
                                      pb::Value(product),      pb::Value(o.qty),
                                      pb::Value(o.price),      pb::Value(o.amount),
                                      pb::Value(o.deliveryNo), pb::Value(carrierKey),
                                      pb::Value(o.phoneOrder), pb::Value(options.preparedBy),
                                      pb::Value(remarkKey)};
        if (known) {
            QList<pb::Value> params = values;
            params << pb::Value(known->id);
            if (!save.exec(
                    QStringLiteral("UPDATE Sale SET OrderNo = ?, ClientID = ?, Status = ?, Comments = ?, "
                                   "ShippingMethod = ?, PayTime = ?, PName = ?, Qty = ?, Price = ?, "
                                   "Amount = ?, DeliveryNo = ?, DeliveryCmp = ?, isPhoneOrder = ?, "
                                   "PreparedBy = ?, Remark = ? WHERE ID = ?"),
                    params, true))
                return false;
            ++counts.overwritten;
            continue;
        }
        const qint64 id = run.nextId("Sale");
        QList<pb::Value> params{pb::Value(id)};
        params << values;
        if (!save.ok() ||
            !save.exec(
                QStringLiteral("INSERT INTO Sale (ID, OrderNo, ClientID, Status, Comments, ShippingMethod, "
                               "PayTime, PName, Qty, Price, Amount, DeliveryNo, DeliveryCmp, isPhoneOrder, "
                               "PreparedBy, Remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                params))
            return false;
        ++counts.added;
    }
    return save.ok() && save.commit();
}

QStringList importedStates()
{
    return {kTradeDone, kShipped};
}

QString importCountText(const ImportCounts &counts)
{
    QString text = QStringLiteral("已导入 %1 条订单记录!").arg(counts.added);
    if (counts.overwritten > 0 || counts.skipped > 0)
        text += QStringLiteral("\n已有的订单：覆盖 %1 条，跳过 %2 条。")
                    .arg(counts.overwritten)
                    .arg(counts.skipped);
    if (counts.repeated > 0)
        text += QStringLiteral("\n另有 %1 行与列表中前面的一行是同一订单、内容相同，只导入一次。")
                    .arg(counts.repeated);
    if (counts.ignored > 0)
        text += QStringLiteral(
                    "\n另有 %1 条订单的状态（如第 %2 行的“%3”）不是“交易成功”或“卖家已发货，等待买家确认”，"
                    "未导入。")
                    .arg(counts.ignored)
                    .arg(counts.firstIgnoredRow)
                    .arg(pb::markedText(counts.firstIgnoredState));
    if (counts.unreadable > 0)
        text += QStringLiteral("\n另有 %1 条订单的订单状态读来不是中文（如第 %2 行的“%3”），未导入："
                               "报表的文字读来不是 GBK 编码的淘宝报表，它可能是另一种编码（如 Big5）的文件。")
                    .arg(counts.unreadable)
                    .arg(counts.firstUnreadableRow)
                    .arg(pb::markedText(counts.firstUnreadableState));
    return text;
}

} // namespace ledger
