#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <sqlite3.h>
#include <unicode/ucsdet.h>

#include <functional>

#include "app/gf_ledger_still_there.h"
#include "app/globals.h"
#include "ledger/w_import_taobao.h"
#include "ledger/w_sale.h"
#include "platform/datawindow/EntryNames.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "tests/app/AppFixture.h"
#include "tests/ledger/EditorFixture.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/FixedClock.h"
#include "tests/support/InCharset.h"
#include "tests/support/InZone.h"
#include "tests/support/WallClock.h"

using tallyra::test::inCharset;
using tallyra::test::readsOnTheClock;

namespace
{

// One line of a marketplace order report, by the report's field positions.
struct Order {
    QString no = QStringLiteral("=\"1000000001\"");
    QString member = QStringLiteral("买家甲");
    QString alipay = QStringLiteral("jia@example.com");
    QString paid = QStringLiteral("10.00");
    QString state = QStringLiteral("交易成功");
    QString message;
    QString consignee = QStringLiteral("张三");
    QString address = QStringLiteral("浙江省杭州市西湖区文三路 1 号");
    QString shipping = QStringLiteral("快递");
    QString tel = QStringLiteral("'0571-88886666");
    QString mobile = QStringLiteral("'13800138000");
    QString created = QStringLiteral("2026-03-01 09:00:00");
    QString payTime = QStringLiteral("2026-03-01 10:20:30");
    QString title = QStringLiteral("云南普洱茶叶礼盒");
    QString tracking = QStringLiteral("SF100");
    QString carrier = QStringLiteral("顺丰速运");
    QString remark;
    QString qty = QStringLiteral("1");
    QString phoneMark = QStringLiteral("手机订单");

    QStringList fields() const
    {
        QStringList f(32);
        f[0] = no;
        f[1] = member;
        f[2] = alipay;
        f[3] = paid;
        f[4] = QStringLiteral("0.00");
        f[5] = QStringLiteral("0");
        f[6] = paid;
        f[7] = QStringLiteral("0");
        f[8] = paid;
        f[9] = QStringLiteral("0");
        f[10] = state;
        f[11] = message;
        f[12] = consignee;
        f[13] = address;
        f[14] = shipping;
        f[15] = tel;
        f[16] = mobile;
        f[17] = created;
        f[18] = payTime;
        f[19] = title;
        f[20] = QStringLiteral("1");
        f[21] = tracking;
        f[22] = carrier;
        f[23] = remark;
        f[24] = qty;
        f[25] = QStringLiteral("12345");
        f[26] = QStringLiteral("小店");
        f[27] = QString();
        f[28] = QStringLiteral("0");
        f[29] = QStringLiteral("0");
        f[30] = QString();
        f[31] = phoneMark;
        return f;
    }
};

const QDate kToday(2025, 12, 31);

// Order number n with the report's marks around it.
QString marked(long n)
{
    return QStringLiteral("=\"%1\"").arg(n);
}

QString csvField(const QString &f)
{
    QString q = f;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString csvLine(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields)
        out << csvField(f);
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

// A report: the header line, then the orders.
QString report(const QList<Order> &orders,
               const QStringList &header = {QStringLiteral("订单编号"), QStringLiteral("买家会员名")})
{
    QString text = csvLine(header);
    for (const Order &o : orders)
        text += csvLine(o.fields());
    return text;
}

// The charset ICU's detector finds likeliest for `bytes`.
QString likeliestCharset(const QByteArray &bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector *detector = ucsdet_open(&status);
    ucsdet_setText(detector, bytes.constData(), int32_t(bytes.size()), &status);
    const UCharsetMatch *match = ucsdet_detect(detector, &status);
    const QString name = match ? QString::fromLatin1(ucsdet_getName(match, &status)) : QString();
    ucsdet_close(detector);
    return U_SUCCESS(status) ? name : QString();
}

enum class Enc { Gb18030, Utf8, Utf8Bom, Utf16Bom, Utf16 };

QByteArray encode(const QString &text, Enc enc)
{
    switch (enc) {
    case Enc::Gb18030: {
        QStringEncoder e("GB18030");
        return e.encode(text);
    }
    case Enc::Utf8:
        return text.toUtf8();
    case Enc::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Enc::Utf16Bom: {
        QStringEncoder e(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(e.encode(text));
    }
    case Enc::Utf16: {
        QStringEncoder e(QStringEncoder::Utf16LE);
        return e.encode(text);
    }
    }
    return {};
}

long count(const QString &sql, const QList<pb::Value> &params = {})
{
    const auto row = pb::sqlca().SelectInto(sql, params);
    return row.hasRow() ? long(row.value(0).toLong()) : -1;
}

QList<pb::Value> rowOf(const QString &sql, const QList<pb::Value> &params = {})
{
    const auto row = pb::sqlca().SelectInto(sql, params);
    return row.values();
}

// The display name of a dictionary key.
QString dname(const pb::Value &key)
{
    const auto row = pb::sqlca().SelectInto(QStringLiteral("SELECT DName FROM DictDetail WHERE ID = ?"),
                                            {pb::Value(key.toString().toLongLong())});
    return row.hasRow() ? row.value(0).toString() : QStringLiteral("<none>");
}

// Writes a report file into `folder`; its full path.
QString writeReportIn(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Opens the import window as the main window's command does; `act` works in
// it while it is open.
void withImportWindow(const std::function<void(ledger::w_import_taobao &)> &act)
{
    pb::ScopedModalHandler modal([&](pb::Window &w) { act(static_cast<ledger::w_import_taobao &>(w)); });
    ledger::w_import_taobao w;
    pb::Open(&w);
}

// "打开(&O)" with the file chosen in the dialog.
void loadReport(ledger::w_import_taobao &w, const QString &path)
{
    pb::ScopedFileDialogAnswers files({{1, path}});
    w.cb_open->Click();
}

// Loads the reports and imports them with the boxes as given; the message
// boxes shown.
QList<pb::MessageBoxRequest> importReports(const QStringList &paths, bool overwrite = true,
                                           bool placeholder = true)
{
    pb::ScopedMessageBoxAnswers boxes;
    withImportWindow([&](ledger::w_import_taobao &w) {
        for (const QString &p : paths)
            loadReport(w, p);
        w.cbx_1->setChecked(overwrite);
        w.cbx_2->setChecked(placeholder);
        w.cb_import->Click();
    });
    return boxes.shown();
}

class ImportTest : public tallyra::test::LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        gsopname = QStringLiteral("Admin");
        // The run time's clock, which dates what the report leaves undated.
        clock = std::make_unique<tallyra::test::FixedClock>(QDateTime(kToday, QTime(14, 7, 9)));
    }
    void TearDown() override
    {
        clock.reset();
        LedgerTest::TearDown();
    }
    std::unique_ptr<tallyra::test::FixedClock> clock;

    // Writes a report file into the shop folder; its full path.
    QString writeReport(const QString &name, const QByteArray &bytes)
    {
        return writeReportIn(shop->path(), name, bytes);
    }
    QString writeReport(const QList<Order> &orders, Enc enc = Enc::Gb18030,
                        const QString &name = "orders.csv")
    {
        return writeReport(name, encode(report(orders), enc));
    }

    // The ledger without the sales, clients and purchases of earlier imports.
    static void forgetOrders()
    {
        for (const char *table : {"Sale", "Client", "Purchase"})
            pb::sqlca().Execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        pb::sqlca().Commit();
    }

    // Imports the one order `o` into an empty ledger. With `says` empty it is
    // imported and `stored` reads `value` back; else the run is refused with
    // words that hold `says`, and no sale is kept.
    void importAlone(const Order &o, const QString &stored, const QString &value, const QString &says)
    {
        forgetOrders();
        const auto boxes = import({writeReport({o})});
        ASSERT_FALSE(boxes.isEmpty());
        const QString said = boxes.last().text;
        if (says.isEmpty()) {
            EXPECT_EQ(said, QStringLiteral("已导入 1 条订单记录!")) << said.toStdString();
            EXPECT_EQ(tallyra::test::queryLedger(shop->ledgerPath(), stored), QStringList{value});
        } else {
            EXPECT_TRUE(said.startsWith(QStringLiteral("保存数据失败 !"))) << said.toStdString();
            EXPECT_TRUE(said.contains(says)) << said.toStdString();
            EXPECT_EQ(
                tallyra::test::queryLedger(shop->ledgerPath(), QStringLiteral("SELECT COUNT(*) FROM Sale")),
                QStringList{QStringLiteral("0")});
        }
    }

    static void withWindow(const std::function<void(ledger::w_import_taobao &)> &act)
    {
        withImportWindow(act);
    }
    static void load(ledger::w_import_taobao &w, const QString &path) { loadReport(w, path); }
    static QList<pb::MessageBoxRequest> import(const QStringList &paths, bool overwrite = true,
                                               bool placeholder = true)
    {
        return importReports(paths, overwrite, placeholder);
    }

    // A main window stand-in that counts the lists' re-reads.
    struct MainStub {
        pb::Window window;
        int afterAdd = 0;
        MainStub()
        {
            // Reached by the main window's global name.
            window.setClassName(QStringLiteral("w_main"));
            window.setEvent(QStringLiteral("ue_afteradd"), [this](const pb::EventArgs &) {
                ++afterAdd;
                return 0L;
            });
            pb::Open(&window);
        }
        ~MainStub() { pb::Close(&window); }
    };
};

TEST_F(ImportTest, WindowOpensEmptyWithBothBoxesTickedAndReadOnly)
{
    withWindow([](ledger::w_import_taobao &w) {
        EXPECT_EQ(w.Title(), QStringLiteral("导入淘宝记录"));
        EXPECT_TRUE(w.isResponse());
        EXPECT_TRUE(w.cbx_1->Checked());
        EXPECT_TRUE(w.cbx_2->Checked());
        EXPECT_EQ(w.cbx_1->Text(), QStringLiteral("存在相同记录时覆盖"));
        EXPECT_EQ(w.cb_import->Text(), QStringLiteral("导入(&I)"));
        EXPECT_EQ(w.cb_open->Text(), QStringLiteral("打开(&O)"));
        EXPECT_EQ(w.dw_1->RowCount(), 0);
        EXPECT_EQ(w.dw_1->Describe(QStringLiteral("datawindow.readonly")), QStringLiteral("yes"));
        EXPECT_EQ(w.dw_1->Describe(QStringLiteral("datawindow.column.count")), QStringLiteral("32"));
        // The window shows the marketplace logo it loaded itself.
        EXPECT_EQ(w.p_1->PictureName(), QStringLiteral("src\\taobao_logo.png"));
        EXPECT_FALSE(w.p_1->label()->pixmap().isNull());
    });
}

TEST_F(ImportTest, ReportsOfEveryEncodingLoadAlike)
{
    Order tricky;
    tricky.message = QStringLiteral("第一行\r\n第二行, 带逗号 \"加急\"");
    tricky.qty = QStringLiteral("两件"); // no number: the cell stays empty
    const QList<Order> orders{Order{}, tricky};
    // The order number as the marketplace writes it: not in quotes itself,
    // so its quotes are characters of the field.
    const QString unquoted = QStringLiteral("=\"1000000003\",") + csvLine(Order{}.fields().mid(1));
    // UTF-16 without a mark is told by the report's header line.
    for (Enc enc : {Enc::Gb18030, Enc::Utf8, Enc::Utf8Bom, Enc::Utf16Bom, Enc::Utf16}) {
        SCOPED_TRACE(int(enc));
        const QString path =
            writeReport(QStringLiteral("orders.csv"), encode(report(orders) + unquoted, enc));
        pb::ScopedMessageBoxAnswers boxes;
        withWindow([&](ledger::w_import_taobao &w) {
            load(w, path);
            ASSERT_EQ(w.dw_1->RowCount(), 3);
            EXPECT_EQ(w.dw_1->GetItemString(3, "f_ddbh"), QStringLiteral("=\"1000000003\""));
            EXPECT_EQ(w.dw_1->GetItemString(3, "f_hym"), QStringLiteral("买家甲"));
            EXPECT_EQ(w.dw_1->GetItemString(1, "f_ddbh"), QStringLiteral("=\"1000000001\""));
            EXPECT_EQ(w.dw_1->GetItemString(1, "f_hym"), QStringLiteral("买家甲"));
            EXPECT_EQ(w.dw_1->GetItemString(1, "f_ddzt"), QStringLiteral("交易成功"));
            EXPECT_EQ(w.dw_1->GetItemNumber(1, "f_sjzfje"), 10.0);
            EXPECT_TRUE(
                readsOnTheClock(w.dw_1->GetItemDateTime(1, "f_fksj"), QDate(2026, 3, 1), QTime(10, 20, 30)));
            EXPECT_EQ(w.dw_1->GetItemString(1, "f_sfsjdd"), QStringLiteral("手机订单"));
            EXPECT_EQ(w.dw_1->GetItemString(2, "f_mjly"), tricky.message);
            EXPECT_TRUE(w.dw_1->GetItem(2, "f_zsl").isNull());
            EXPECT_EQ(w.dw_1->GetItemString(2, "f_sfsjdd"),
                      QStringLiteral("手机订单")); // after the line break
        });
        EXPECT_EQ(boxes.count(), 0);
    }
}

// A report in UTF-16 without a byte-order mark is told by its header line:
// any one title of the list tells it. A line of none leaves it to ICU's
// detector, which tells UTF-16's byte order by the units of the line's
// quotes, digits and line break: the report is text, read as it is.
TEST_F(ImportTest, EachTitleOfTheListTellsAReportWithoutAMark)
{
    const QStringList titles{
        QStringLiteral("订单编号"),     QStringLiteral("买家会员名"),   QStringLiteral("买家支付宝"),
        QStringLiteral("应付款"),       QStringLiteral("应付邮费"),     QStringLiteral("支付积分"),
        QStringLiteral("总金额"),       QStringLiteral("反点积分"),     QStringLiteral("实际支付金额"),
        QStringLiteral("实际支付积分"), QStringLiteral("订单状态"),     QStringLiteral("买家留言"),
        QStringLiteral("收货人姓名"),   QStringLiteral("收货人地址"),   QStringLiteral("运送方式"),
        QStringLiteral("联系电话"),     QStringLiteral("联系手机"),     QStringLiteral("创建时间"),
        QStringLiteral("付款时间"),     QStringLiteral("宝贝标题"),     QStringLiteral("标题种类"),
        QStringLiteral("物流单号"),     QStringLiteral("物流公司"),     QStringLiteral("订单备注"),
        QStringLiteral("总数量"),       QStringLiteral("店铺ID"),       QStringLiteral("店铺名称"),
        QStringLiteral("关闭原因"),     QStringLiteral("卖家服务费"),   QStringLiteral("买家服务费"),
        QStringLiteral("发票抬头"),     QStringLiteral("是否手机订单"),
    };
    ASSERT_EQ(titles.size(), 32);
    for (const QString &title : titles + QStringList{QStringLiteral("订单号"), QStringLiteral("Order ID")}) {
        SCOPED_TRACE(title.toStdString());
        const QString path =
            writeReport(QStringLiteral("orders.csv"), encode(report({Order{}}, {title}), Enc::Utf16));
        pb::ScopedMessageBoxAnswers boxes;
        withWindow([&](ledger::w_import_taobao &w) {
            load(w, path);
            ASSERT_EQ(w.dw_1->RowCount(), 1);
            EXPECT_EQ(w.dw_1->GetItemString(1, "f_hym"), QStringLiteral("买家甲"));
            EXPECT_EQ(w.dw_1->GetItemString(1, "f_shrxm"), QStringLiteral("张三"));
        });
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    }
}

// The name typed into the import's dialog is the report loaded, quotes and
// all: not q.csv beside it, as the dialog of old read `订单☕️𠀀 "q".csv`.
TEST_F(ImportTest, TheNameTypedIsTheReportLoaded)
{
    Order second;
    second.no = marked(1000000002);
    const QString named =
        writeReport({Order{}, second}, Enc::Utf8, QStringLiteral("订单☕️𠀀 \"q\".csv"));
    writeReport({Order{}}, Enc::Utf8, QStringLiteral("q.csv"));
    pb::setFileDialogHandler(nullptr);
    pb::ScopedMessageBoxAnswers boxes;
    long loaded = -1;
    withWindow([&](ledger::w_import_taobao &w) {
        tallyra::test::driveFileDialog(
            [&] {
                w.cb_open->Click();
                return 0;
            },
            [&](QFileDialog &d) {
                ASSERT_NO_FATAL_FAILURE(tallyra::test::enterName(d, named));
                tallyra::test::press(d.window(), Qt::Key_Return);
            });
        loaded = w.dw_1->RowCount();
    });
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    EXPECT_EQ(loaded, 2);
}

TEST_F(ImportTest, LinesTwoToOneThousandAreLoadedAndReportsGather)
{
    QList<Order> many;
    for (int i = 1; i <= 1200; ++i) {
        Order o;
        o.no = marked(2000000000 + i);
        many << o;
    }
    const QString big = writeReport(many, Enc::Gb18030, QStringLiteral("big.csv"));

    // A line of 35 fields and a line of 20: the first 32 fields count, missing ones are empty.
    Order wide;
    wide.no = marked(3000000001);
    QStringList wideFields = wide.fields();
    wideFields << QStringLiteral("x33") << QStringLiteral("x34") << QStringLiteral("x35");
    Order narrow;
    narrow.no = marked(3000000002);
    const QStringList narrowFields = narrow.fields().mid(0, 20);
    const QString odd = writeReport(
        QStringLiteral("odd.csv"),
        encode(csvLine({QStringLiteral("h")}) + csvLine(wideFields) + csvLine(narrowFields), Enc::Utf8));

    pb::ScopedMessageBoxAnswers boxes;
    withWindow([&](ledger::w_import_taobao &w) {
        load(w, big);
        EXPECT_EQ(w.dw_1->RowCount(), 999);
        EXPECT_EQ(w.dw_1->GetItemString(1, "f_ddbh"), marked(2000000001));   // line 1 is the header
        EXPECT_EQ(w.dw_1->GetItemString(999, "f_ddbh"), marked(2000000999)); // line 1000
        // The orders left out are counted for the user.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("其后的 201 条未载入")))
            << boxes.last().text.toStdString();
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("big.csv")));
        load(w, odd);
        // The line of 20 fields is no whole order: named, and not in the list.
        ASSERT_EQ(w.dw_1->RowCount(), 1000);
        EXPECT_EQ(w.dw_1->GetItemString(1000, "f_sfsjdd"), QStringLiteral("手机订单"));
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("第 3 行的字段少于 32 个")))
            << boxes.last().text.toStdString();
        // A cancelled dialog adds nothing.
        pb::ScopedFileDialogAnswers cancel({{0, QString()}});
        w.cb_open->Click();
        EXPECT_EQ(w.dw_1->RowCount(), 1000);
        ASSERT_EQ(cancel.count(), 1);
        EXPECT_EQ(cancel.shown().first().title, QStringLiteral("选择文件"));
        EXPECT_EQ(cancel.shown().first().extension, QStringLiteral("csv"));
        EXPECT_EQ(cancel.shown().first().filter, QStringLiteral("CSV文件(*.csv),*.csv"));
    });
    EXPECT_EQ(boxes.count(), 2);
}

TEST_F(ImportTest, ALineSplitByAnUnquotedCommaIsNamedAndLeftOut)
{
    QStringList titles;
    for (int i = 1; i <= 32; ++i)
        titles << QStringLiteral("列%1").arg(i);
    Order split;
    split.no = marked(1000000002);
    QStringList fields;
    for (const QString &f : split.fields())
        fields << csvField(f);
    fields[13] = QStringLiteral("浙江省杭州市,西湖区"); // the address, not in quotes
    const QString text = csvLine(titles) + csvLine(Order{}.fields()) + fields.join(u',') +
                         QStringLiteral("\r\n\r\n"); // and a blank line at the end
    const QString path = writeReport(QStringLiteral("split.csv"), encode(text, Enc::Utf8));
    pb::ScopedMessageBoxAnswers boxes;
    withWindow([&](ledger::w_import_taobao &w) {
        load(w, path);
        ASSERT_EQ(w.dw_1->RowCount(), 1);
        EXPECT_EQ(w.dw_1->GetItemString(1, "f_ddbh"), QStringLiteral("=\"1000000001\""));
    });
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("第 3 行的字段多于标题行")))
        << boxes.last().text.toStdString();
}

// The bytes of `text` in `enc`, with the bytes of `raw` in turn in place of
// each "§" in it: bytes that no encoder writes.
QByteArray encodeWith(const QString &text, Enc enc, const QList<QByteArray> &raw)
{
    const QStringList parts = text.split(u'§');
    QByteArray out = encode(parts.first(), enc);
    // The byte-order mark, if any, only once.
    const Enc rest = enc == Enc::Utf16Bom ? Enc::Utf16 : enc == Enc::Utf8Bom ? Enc::Utf8 : enc;
    for (qsizetype i = 1; i < parts.size(); ++i)
        out += raw.at((i - 1) % raw.size()) + encode(parts.at(i), rest);
    return out;
}

// Reports that shops of Taiwan, Japan and Korea write, in their own
// encodings; their header lines are none that the list knows, so the
// detector weighs them. Every Big5 or EUC-KR byte pair is a GBK pair too.
struct Foreign {
    const char *file;
    const char *charset;
    const char *named; // as ICU's detector names it
    QStringList header;
    QStringList shared;        // state, shipping, carrier, phone mark
    QList<QStringList> orders; // member, consignee, address, title, message

    // The report's orders, as `charset` cannot write every field of Order.
    QList<Order> reportOrders() const
    {
        QList<Order> out;
        for (const QStringList &fields : orders) {
            Order o;
            o.no = marked(1000000001 + out.size());
            o.state = shared[0];
            o.shipping = shared[1];
            o.carrier = shared[2];
            o.phoneMark = shared[3];
            o.member = fields[0];
            o.consignee = fields[1];
            o.address = fields[2];
            o.title = fields[3];
            o.message = fields[4];
            out << o;
        }
        return out;
    }
    // The order lines alone, in `charset`.
    QByteArray lines() const
    {
        QString text;
        for (const Order &o : reportOrders())
            text += csvLine(o.fields());
        return inCharset(text, charset);
    }
};

QList<Foreign> foreignReports()
{
    QList<Foreign> reports = {
        {"big5.csv",
         "Big5",
         "Big5",
         {QStringLiteral("訂單編號"), QStringLiteral("買家會員名")},
         {QStringLiteral("交易成功"), QStringLiteral("宅配"), QStringLiteral("黑貓宅急便"),
          QStringLiteral("手機訂單")},
         {{QStringLiteral("陳大文"), QStringLiteral("林美玲"), QStringLiteral("臺北市信義區忠孝東路五段1號"),
           QStringLiteral("黑糖珍珠奶茶禮盒"), QString()},
          {QStringLiteral("王小明"), QStringLiteral("張志豪"), QStringLiteral("高雄市前鎮區中華五路789號"),
           QStringLiteral("阿里山高山烏龍茶"), QStringLiteral("請儘快出貨，謝謝")}}},
        {"sjis.csv",
         "Shift_JIS",
         "Shift_JIS",
         {QStringLiteral("注文番号"), QStringLiteral("お客様名")},
         {QStringLiteral("発送済み"), QStringLiteral("宅配便"), QStringLiteral("ヤマト運輸"),
          QStringLiteral("スマートフォン")},
         {{QStringLiteral("山田太郎"), QStringLiteral("やまだ はなこ"),
           QStringLiteral("東京都新宿区西新宿２丁目８番１号"), QStringLiteral("抹茶のお菓子セット"),
           QString()},
          {QStringLiteral("すずき いちろう"), QStringLiteral("鈴木一郎"),
           QStringLiteral("大阪府大阪市北区梅田１丁目"), QStringLiteral("静岡のお茶ギフト"),
           QStringLiteral("よろしくお願いします")}}},
        {"euckr.csv",
         "EUC-KR",
         "EUC-KR",
         {QStringLiteral("주문번호"), QStringLiteral("회원명")},
         {QStringLiteral("거래 성공"), QStringLiteral("택배"), QStringLiteral("대한통운"),
          QStringLiteral("모바일 주문")},
         {{QStringLiteral("김철수"), QStringLiteral("이영희"), QStringLiteral("서울특별시 중구 세종대로 110"),
           QStringLiteral("제주 녹차 선물 세트"), QString()},
          {QStringLiteral("박민수"), QStringLiteral("최지우"), QStringLiteral("부산광역시 해운대구 우동"),
           QStringLiteral("보성 녹차 티백"), QStringLiteral("빨리 보내 주세요 감사합니다")}}},
        // Hong Kong's Big5, with the Cantonese characters it adds.
        {"hkscs.csv",
         "Big5-HKSCS",
         "Big5",
         {QStringLiteral("訂單編號"), QStringLiteral("買家會員名")},
         {QStringLiteral("交易成功"), QStringLiteral("速遞"), QStringLiteral("順豐速運"),
          QStringLiteral("手機訂單")},
         {{QStringLiteral("陳大文"), QStringLiteral("李嘉欣"), QStringLiteral("香港九龍旺角彌敦道"),
           QStringLiteral("鳳梨酥禮盒"), QStringLiteral("唔該快啲寄，冇問題㗎")},
          {QStringLiteral("黃志明"), QStringLiteral("何美玲"), QStringLiteral("新界沙田"),
           QStringLiteral("奶茶禮盒"), QStringLiteral("收咗會回覆")}}},
    };
    // The Japanese report as EUC-JP writes it, whose kanji rows are GB2312's common hanzi rows.
    Foreign eucJp = reports.at(1);
    eucJp.file = "eucjp.csv";
    eucJp.charset = "EUC-JP";
    eucJp.named = "EUC-JP";
    reports << eucJp;
    return reports;
}

TEST_F(ImportTest, FileThatIsNoReportSaysSoAndLoadsNothing)
{
    // The first bytes of a picture.
    static const char kPicture[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10";
    const QByteArray picture(kPicture, sizeof kPicture - 1);
    QList<QByteArray> lines = encode(report({Order{}, Order{}, Order{}, Order{}}), Enc::Utf8).split('\n');
    lines[2].insert(40, '\xFF');
    const QByteArray damaged = lines.join('\n');
    // Every order of a UTF-8 report holds a surrogate written as UTF-8 bytes:
    // an emoji in CESU-8's two halves, or one half alone.
    QList<Order> surrogates;
    for (int i = 0; i < 4; ++i) {
        Order o;
        o.no = marked(1000000001 + i);
        o.message = QStringLiteral("好评§");
        surrogates << o;
    }
    // The second order's message holds a lone U+D800 (UTF-16), or bytes that
    // are no GBK character.
    Order second;
    second.no = marked(1000000002);
    second.message = QStringLiteral("好评§");
    const QString twoOrders = report({Order{}, second});
    // A byte that is no UTF-8 inside the header's first title (after 订单),
    // and a lone U+D800 there in UTF-16 without a mark.
    QByteArray brokenHeader8 = encode(report({Order{}}), Enc::Utf8);
    brokenHeader8.insert(6, '\xFF');
    QByteArray brokenHeader16 = encode(report({Order{}}), Enc::Utf16);
    brokenHeader16.insert(4, QByteArray("\x00\xD8", 2));
    struct Case {
        QString name;
        QByteArray bytes;
        QString says;
    };
    QList<Case> cases = {
        {QStringLiteral("empty.csv"), QByteArray(), QStringLiteral("空文件")},
        {QStringLiteral("header.csv"), encode(csvLine({QStringLiteral("订单编号")}), Enc::Gb18030),
         QStringLiteral("没有订单记录")},
        {QStringLiteral("picture.csv"), picture, QStringLiteral("不是文本格式")},
        // A picture behind UTF-16's byte-order mark is no text either.
        {QStringLiteral("picture16.csv"), QByteArray("\xFF\xFE") + picture, QStringLiteral("不是文本格式")},
        {QStringLiteral("orders.xls"), encode(report({Order{}}), Enc::Utf8), QStringLiteral("不是 CSV 文件")},
        // UTF-8 with one byte that is not: the line is named, not the whole
        // file read in another encoding.
        {QStringLiteral("broken.csv"), damaged,
         QStringLiteral("文件“broken.csv”的第 3 行不是有效的 UTF-8 文本，文件未载入。请修正该行后再打开。")},
        // Damaged on every order line: still UTF-8, refused at the first.
        {QStringLiteral("surrogates.csv"),
         encodeWith(report(surrogates), Enc::Utf8, {"\xED\xA0\xBD\xED\xB8\x80", "\xED\xA0\x80"}),
         QStringLiteral(
             "文件“surrogates.csv”的第 2 行不是有效的 UTF-8 文本，文件未载入。请修正该行后再打开。")},
        {QStringLiteral("lone16.csv"), encodeWith(twoOrders, Enc::Utf16Bom, {QByteArray("\x00\xD8", 2)}),
         QStringLiteral("文件“lone16.csv”的第 3 行不是有效的 UTF-16 文本，文件未载入。请修正该行后再打开。")},
        {QStringLiteral("gbk.csv"), encodeWith(twoOrders, Enc::Gb18030, {"\x81\x20"}),
         QStringLiteral("文件“gbk.csv”的第 3 行不是有效的 GBK 文本，文件未载入。请修正该行后再打开。")},
        // The damage in the header line itself: its titles still tell the
        // encoding, and the line is named.
        {QStringLiteral("header8.csv"), brokenHeader8,
         QStringLiteral("文件“header8.csv”的第 1 行不是有效的 UTF-8 文本，文件未载入。请修正该行后再打开。")},
        {QStringLiteral("header16.csv"), brokenHeader16,
         QStringLiteral(
             "文件“header16.csv”的第 1 行不是有效的 UTF-16 文本，文件未载入。请修正该行后再打开。")},
        // UTF-16 without a mark under titles the list does not know: the
        // detector tells the byte order, and the line is named.
        {QStringLiteral("english16.csv"),
         encodeWith(report({Order{}, second}, {QStringLiteral("Order ID"), QStringLiteral("Buyer")}),
                    Enc::Utf16, {QByteArray("\x00\xD8", 2)}),
         QStringLiteral(
             "文件“english16.csv”的第 3 行不是有效的 UTF-16 文本，文件未载入。请修正该行后再打开。")},
    };
    for (const Foreign &f : foreignReports()) {
        const QByteArray bytes = inCharset(report(f.reportOrders(), f.header), f.charset);
        ASSERT_FALSE(bytes.isEmpty()) << f.file << ": every character must have its place in " << f.charset;
        QStringDecoder gbk("GB18030");
        (void)QString(gbk.decode(bytes));
        EXPECT_FALSE(gbk.hasError()) << f.file << " must read as GBK too, though as other characters";
        const QString file = QLatin1String(f.file);
        cases.append({file, bytes,
                      QStringLiteral("文件“%1”看来是 %2 编码的文本，文件未载入。只能读取 UTF-8、GBK、UTF-16 "
                                     "或 UTF-32 编码的报表，请把它另存为其中一种编码后再打开。")
                          .arg(file, QLatin1String(f.named))});
    }
    // Japanese without a header that decides: kanji alone, which read whole
    // as GBK's rarer hanzi.
    cases.append(
        {QStringLiteral("japanese.csv"),
         inCharset(QStringLiteral("注文番号,購入者,住所\r\n1,山田太郎,東京都新宿区西新宿二丁目\r\n"
                                  "2,鈴木一郎,大阪府大阪市北区梅田一丁目\r\n"),
                   "Shift_JIS"),
         QStringLiteral(
             "文件“japanese.csv”看来是 Shift_JIS 编码的文本，文件未载入。只能读取 UTF-8、GBK、UTF-16 "
             "或 UTF-32 编码的报表，请把它另存为其中一种编码后再打开。")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = writeReport(c.name, c.bytes);
        pb::ScopedMessageBoxAnswers boxes;
        withWindow([&](ledger::w_import_taobao &w) {
            load(w, path);
            EXPECT_EQ(w.dw_1->RowCount(), 0);
            w.cb_import->Click();
        });
        EXPECT_EQ(boxes.count(), 2);
        if (boxes.count() != 2)
            continue;
        const pb::MessageBoxRequest said = boxes.shown().first();
        EXPECT_EQ(said.title, QStringLiteral("提示信息"));
        if (c.says.startsWith(QStringLiteral("文件“"))) {
            EXPECT_EQ(said.text.toStdString(), c.says.toStdString());
        } else {
            EXPECT_TRUE(said.text.contains(c.says)) << said.text.toStdString();
            EXPECT_TRUE(said.text.contains(c.name));
        }
        EXPECT_EQ(boxes.last().text, QStringLiteral("没有可导入的数据!"));
        for (const char *table : {"Sale", "Client", "Purchase"})
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    }
}

// The marketplace's GBK holds about a thousand common characters whose two
// bytes are a UTF-8 sequence as well (谢 is D0 BB, 学 D1 A7, 小 D0 A1): lines
// made of them are still GBK, as the report's header line tells.
TEST_F(ImportTest, AGbkReportWhoseLinesReadAsUtf8TooIsImportedAsGbk)
{
    Order thanks;
    thanks.message = QStringLiteral("谢谢\r\n谢谢\r\n谢谢\r\n谢谢\r\n谢谢");
    thanks.member = QStringLiteral("小学");
    thanks.consignee = QStringLiteral("谢小学");
    thanks.title = QStringLiteral("小学谢");
    {
        QStringEncoder gb("GB18030");
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)QString(
            utf8.decode(gb.encode(thanks.message + thanks.member + thanks.consignee + thanks.title)));
        ASSERT_FALSE(utf8.hasError()) << "the fixture's names must read as UTF-8 as well";
    }
    const QString path = writeReport({thanks});
    const auto boxes = import({path});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().text, QStringLiteral("已导入 1 条订单记录!")) << boxes.first().text.toStdString();
    const auto sale = rowOf(QStringLiteral("SELECT Comments, PName, ClientID FROM Sale"));
    ASSERT_EQ(sale.size(), 3);
    EXPECT_EQ(sale[0].toString(), thanks.message);
    EXPECT_EQ(dname(sale[1]), thanks.title);
    const auto client =
        rowOf(QStringLiteral("SELECT Username, Consignee FROM Client WHERE ID = ?"), {sale[2]});
    ASSERT_EQ(client.size(), 2);
    EXPECT_EQ(dname(client[0]), thanks.member);
    EXPECT_EQ(dname(client[1]), thanks.consignee);
}

// A short GBK report of common names can be likelier Korean to ICU's
// detector than Chinese (its GB2312 pairs are EUC-KR pairs too): the header
// line, which reads as the list's titles in GBK alone, decides.
TEST_F(ImportTest, AGbkReportThatTheDetectorTakesForKoreanIsImportedAsGbkByItsHeader)
{
    Order o;
    o.member = QStringLiteral("老王");
    o.consignee = QStringLiteral("吴刚");
    o.address = QStringLiteral("成都");
    o.title = QStringLiteral("茶具");
    o.carrier = QStringLiteral("顺丰");
    const QByteArray bytes = encode(report({o}), Enc::Gb18030);
    ASSERT_EQ(likeliestCharset(bytes), QStringLiteral("EUC-KR"));
    const auto boxes = import({writeReport(QStringLiteral("orders.csv"), bytes)});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().text, QStringLiteral("已导入 1 条订单记录!")) << boxes.first().text.toStdString();
    const auto sale = rowOf(QStringLiteral("SELECT PName, ClientID FROM Sale"));
    ASSERT_EQ(sale.size(), 2);
    EXPECT_EQ(dname(sale[0]), o.title);
    const auto client =
        rowOf(QStringLiteral("SELECT Username, Consignee, Address FROM Client WHERE ID = ?"), {sale[1]});
    ASSERT_EQ(client.size(), 3);
    EXPECT_EQ(dname(client[0]), o.member);
    EXPECT_EQ(dname(client[1]), o.consignee);
    EXPECT_EQ(client[2].toString(), o.address);
}

// GBK as Windows and iconv write it (code page 936) has € as the one byte
// 0x80, which GB18030 lacks; the report's other characters are GB18030's,
// four-byte ones too.
TEST_F(ImportTest, AGbkReportWithTheEuroOfCodePage936IsImported)
{
    Order o;
    o.message = QStringLiteral("满§100 减§10，𠀀 𠮷");
    o.title = QStringLiteral("𠮷祥茶礼盒 §88");
    const QByteArray bytes = encodeWith(report({o}), Enc::Gb18030, {"\x80"});
    ASSERT_TRUE(bytes.contains("\x95\x32\x82\x36")) << "𠀀 in its four GB18030 bytes";
    const auto boxes = import({writeReport(QStringLiteral("orders.csv"), bytes)});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().text, QStringLiteral("已导入 1 条订单记录!")) << boxes.first().text.toStdString();
    const auto sale = rowOf(QStringLiteral("SELECT Comments, PName FROM Sale"));
    ASSERT_EQ(sale.size(), 2);
    EXPECT_EQ(sale[0].toString(), QStringLiteral("满€100 减€10，𠀀 𠮷"));
    EXPECT_EQ(dname(sale[1]), QStringLiteral("𠮷祥茶礼盒 €88"));
}

// Short GBK reports whose header names none of the list's titles, so that
// ICU's detector weighs them: on their few characters it may rate EUC-KR a
// little above GBK, whose common hanzi are EUC-KR's Hangul pairs too. Each
// reads whole as GBK and holds the states the import takes: GBK they are.
TEST_F(ImportTest, AShortGbkReportIsImportedAsGbkWhateverTheDetectorRatesAboveIt)
{
    const QStringList english{QStringLiteral("OrderNo"), QStringLiteral("Member"), QStringLiteral("Alipay"),
                              QStringLiteral("Paid"), QStringLiteral("State")};
    const QStringList unknown{QStringLiteral("单号"), QStringLiteral("会员")};
    struct Case {
        const char *name;
        QStringList header;
        QList<QStringList> orders; // member, consignee, address, title, carrier, state
    };
    const Case cases[] = {
        {"english titles, one order",
         english,
         {{QStringLiteral("老王"), QStringLiteral("闫娜静"), QStringLiteral("北京"), QStringLiteral("钱包"),
           QStringLiteral("韵达"), QStringLiteral("交易成功")}}},
        {"english titles, one shipped order",
         english,
         {{QStringLiteral("熊霄"), QStringLiteral("蒋菁"), QStringLiteral("兰州"), QStringLiteral("相框"),
           QStringLiteral("圆通"), QStringLiteral("卖家已发货，等待买家确认")}}},
        {"titles of no list, one order",
         unknown,
         {{QStringLiteral("金鸿"), QStringLiteral("小刘"), QStringLiteral("西安"), QStringLiteral("口罩"),
           QStringLiteral("圆通"), QStringLiteral("交易成功")}}},
        {"english titles, two orders",
         english,
         {{QStringLiteral("武芳波"), QStringLiteral("小付"), QStringLiteral("苏州"), QStringLiteral("耳机"),
           QStringLiteral("韵达"), QStringLiteral("交易成功")},
          {QStringLiteral("秦月"), QStringLiteral("汪华月"), QStringLiteral("南宁"), QStringLiteral("毛巾"),
           QStringLiteral("申通"), QStringLiteral("卖家已发货，等待买家确认")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pb::sqlca().Execute(QStringLiteral("DELETE FROM Sale"));
        pb::sqlca().Execute(QStringLiteral("DELETE FROM Client"));
        pb::sqlca().Commit();
        QList<Order> orders;
        for (const QStringList &f : c.orders) {
            Order o;
            o.no = marked(1000000001 + orders.size());
            o.member = f[0];
            o.alipay = QStringLiteral("buyer%1@example.com").arg(orders.size());
            o.consignee = f[1];
            o.address = f[2];
            o.title = f[3];
            o.carrier = f[4];
            o.state = f[5];
            o.message = QString();
            orders << o;
        }
        const QByteArray bytes = encode(report(orders, c.header), Enc::Gb18030);
        const auto boxes = import({writeReport(QStringLiteral("orders.csv"), bytes)});
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first().text, QStringLiteral("已导入 %1 条订单记录!").arg(orders.size()))
            << boxes.first().text.toStdString() << " (ICU rates " << likeliestCharset(bytes).toStdString()
            << " likeliest)";
        for (qsizetype i = 0; i < orders.size(); ++i) {
            const Order &o = orders.at(i);
            const auto sale =
                rowOf(QStringLiteral("SELECT PName, DeliveryCmp, ClientID FROM Sale WHERE OrderNo = ?"),
                      {pb::Value(QString::number(1000000001 + i))});
            ASSERT_EQ(sale.size(), 3);
            EXPECT_EQ(dname(sale[0]), o.title);
            EXPECT_EQ(dname(sale[1]), o.carrier);
            const auto client = rowOf(
                QStringLiteral("SELECT Username, Consignee, Address FROM Client WHERE ID = ?"), {sale[2]});
            ASSERT_EQ(client.size(), 3);
            EXPECT_EQ(dname(client[0]), o.member);
            EXPECT_EQ(dname(client[1]), o.consignee);
            EXPECT_EQ(client[2].toString(), o.address);
        }
    }
}

// Of the different letters of `bytes` read in EUC-KR (hanzi of GB2312's rows
// B0 to C8 are EUC-KR's Hangul), how many there are and how many are Hangul;
// none when they do not read whole in it.
struct KoreanReading {
    qsizetype letters = 0;
    qsizetype hangul = 0;
};
KoreanReading readInEucKr(const QByteArray &bytes)
{
    KoreanReading out;
    QStringDecoder decoder("EUC-KR");
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return out;
    QSet<char32_t> seen;
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80 || !QChar::isLetter(c) || seen.contains(c))
            continue;
        seen.insert(c);
        ++out.letters;
        out.hangul += QChar::script(c) == QChar::Script_Hangul ? 1 : 0;
    }
    return out;
}

// GBK reports under English titles, all of whose characters but one of
// their state are in GB2312's rows that EUC-KR holds its Hangul in, and
// which ICU's detector rates EUC-KR likeliest: read in EUC-KR they are
// Korean through and through. A short one is GBK by its few letters; one of
// enough letters for the rating to be weighed is GBK by the state its order
// holds in GBK's bytes, whichever of the two states the import takes it is.
TEST_F(ImportTest, AReportHoldingAStateTheImportTakesIsGbkThoughItReadsAsKorean)
{
    const QStringList english{QStringLiteral("OrderNo"), QStringLiteral("Member"), QStringLiteral("Alipay"),
                              QStringLiteral("Paid"), QStringLiteral("State")};
    Order few;
    few.member = QStringLiteral("老刚");
    few.consignee = QStringLiteral("蒋娜");
    few.address = QStringLiteral("北京");
    few.title = QStringLiteral("茶具礼盒");
    few.carrier = QStringLiteral("快递");
    few.phoneMark = QString();
    Order many = few;
    many.member = QStringLiteral("秦俊");
    many.consignee = QStringLiteral("匡聪");
    many.address = QStringLiteral("黑龙江哈尔滨道里区和平路八号");
    many.title = QStringLiteral("篮球背包");
    many.carrier = QStringLiteral("京东快递");
    many.message = QStringLiteral("麻烦尽快发货，另买巴黎唱片");
    const struct {
        const char *name;
        Order order;
        bool weighed; // enough different letters for ICU's rating to tell a set
    } cases[] = {{"a short report", few, false}, {"a report of many letters", many, true}};
    for (const auto &c : cases) {
        for (const QString &state :
             {QStringLiteral("交易成功"), QStringLiteral("卖家已发货，等待买家确认")}) {
            SCOPED_TRACE(std::string(c.name) + ", " + state.toStdString());
            pb::sqlca().Execute(QStringLiteral("DELETE FROM Sale"));
            pb::sqlca().Commit();
            Order o = c.order;
            o.state = state;
            QStringList fields = o.fields();
            fields[26] = QStringLiteral("本店");
            const QByteArray bytes = encode(csvLine(english) + csvLine(fields), Enc::Gb18030);
            ASSERT_EQ(likeliestCharset(bytes), QStringLiteral("EUC-KR"));
            if (c.weighed) {
                const KoreanReading korean = readInEucKr(bytes);
                ASSERT_GE(korean.letters, 40);
                ASSERT_GE(korean.hangul * 100, korean.letters * 95)
                    << korean.hangul << " of " << korean.letters << " letters are Hangul";
            }
            const auto boxes = import({writeReport(QStringLiteral("orders.csv"), bytes)});
            ASSERT_FALSE(boxes.isEmpty());
            EXPECT_EQ(boxes.first().text, QStringLiteral("已导入 1 条订单记录!"))
                << boxes.first().text.toStdString();
            EXPECT_EQ(boxes.size(), 1);
            const auto sale = rowOf(QStringLiteral("SELECT PName, Status FROM Sale"));
            ASSERT_EQ(sale.size(), 2);
            EXPECT_EQ(dname(sale[0]), o.title);
            EXPECT_EQ(dname(sale[1]), state);
        }
    }
}

// A short report whose orders are all closed or unpaid holds neither state
// the import takes, and its few letters may all be hanzi whose GBK bytes
// read as Hangul in EUC-KR, or name goods in kana: ICU then rates EUC-KR or
// EUC-JP far above GBK. It is read as GBK under the list's titles and
// without them, and its order is left out as one in another state.
TEST_F(ImportTest, AShortReportOfUnpaidOrdersIsReadAsGbk)
{
    Order unpaid;
    unpaid.member = QStringLiteral("阿明");
    unpaid.state = QStringLiteral("等待买家付款");
    unpaid.consignee = QStringLiteral("胡海波");
    unpaid.address = QStringLiteral("北京");
    unpaid.title = QStringLiteral("面膜");
    unpaid.carrier = QStringLiteral("德邦");
    unpaid.phoneMark = QString();
    Order kana = unpaid;
    kana.member = QStringLiteral("孔雷");
    kana.consignee = QStringLiteral("高林");
    kana.address = QStringLiteral("福州");
    kana.title = QStringLiteral("かわいい猫咪贴纸");
    const QStringList english{QStringLiteral("OrderNo"), QStringLiteral("Member")};
    const struct {
        const char *name;
        QStringList header; // empty: the list's own titles
        Order order;
    } cases[] = {
        {"unpaid, under the list's titles", {}, unpaid},
        {"unpaid, under English titles", english, unpaid},
        {"goods named in kana, under the list's titles", {}, kana},
        {"goods named in kana, under English titles", english, kana},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList fields = c.order.fields();
        fields[26].clear(); // no shop name
        const QString text = (c.header.isEmpty() ? report({}) : csvLine(c.header)) + csvLine(fields);
        const QString path = writeReport(QStringLiteral("orders.csv"), encode(text, Enc::Gb18030));
        pb::ScopedMessageBoxAnswers boxes;
        withWindow([&](ledger::w_import_taobao &w) {
            load(w, path);
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            ASSERT_EQ(w.dw_1->RowCount(), 1);
            EXPECT_EQ(w.dw_1->GetItemString(1, "f_ddzt"), c.order.state);
            EXPECT_EQ(w.dw_1->GetItemString(1, "f_shrxm"), c.order.consignee);
            EXPECT_EQ(w.dw_1->GetItemString(1, "f_bbbt"), c.order.title);
            w.cb_import->Click();
        });
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(
            QStringLiteral(
                "另有 1 条订单的状态（如第 1 行的“%1”）不是“交易成功”或“卖家已发货，等待买家确认”，未导入。")
                .arg(c.order.state)))
            << boxes.last().text.toStdString();
        EXPECT_FALSE(boxes.last().text.contains(QStringLiteral("读来不是中文")));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sale")), 0);
    }
}

// Bytes that read whole as GBK but are no GBK report: lines of another set
// under the list's titles in GBK (the titles tell GBK, whatever the lines
// read as in another set), or a Big5 report of too few letters to tell.
// Their states read as kana, Greek or private-use characters, no Chinese:
// the import stores nothing and says that the report does not read as a GBK
// report, not that its orders are in other states. Korean's Hangul rows are
// GB2312's common hanzi rows: its states read as Chinese words of another
// sense, and are told as states.
TEST_F(ImportTest, AReportReadAsGbkThatIsNoneIsToldSo)
{
    struct Case {
        QString name;
        QByteArray bytes;
        long orders;
        bool readsAsChinese; // its states do, in GBK
    };
    QList<Case> cases;
    for (const Foreign &f : foreignReports())
        cases.append({QStringLiteral("gbk-header-") + QLatin1String(f.file),
                      encode(report({}), Enc::Gb18030) + f.lines(), long(f.orders.size()),
                      QLatin1String(f.charset) == QLatin1String("EUC-KR")});
    // Nine hanzi in Big5: too few for their share of GB2312's common range to
    // tell Big5 from GBK.
    Order tiny;
    tiny.member = QStringLiteral("chen88");
    tiny.alipay = QStringLiteral("chen@example.com");
    tiny.consignee = QStringLiteral("陳");
    tiny.address = QStringLiteral("Taipei");
    tiny.shipping = QString();
    tiny.title = QStringLiteral("錢包");
    tiny.carrier = QStringLiteral("黑貓");
    tiny.phoneMark = QString();
    QStringList fields = tiny.fields();
    fields[26].clear();
    cases.append(
        {QStringLiteral("tiny-big5.csv"),
         inCharset(csvLine({QStringLiteral("OrderNo"), QStringLiteral("Member")}) + csvLine(fields), "Big5"),
         1, false});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = writeReport(c.name, c.bytes);
        pb::ScopedMessageBoxAnswers boxes;
        QString state;
        withWindow([&](ledger::w_import_taobao &w) {
            load(w, path);
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            ASSERT_EQ(w.dw_1->RowCount(), c.orders);
            state = w.dw_1->GetItemString(1, "f_ddzt");
            w.cb_import->Click();
        });
        ASSERT_EQ(boxes.count(), 1);
        const QString said = boxes.last().text;
        if (c.readsAsChinese) {
            EXPECT_TRUE(said.contains(QStringLiteral("另有 %1 条订单的状态（如第 1 行的“%2”）不是")
                                          .arg(c.orders)
                                          .arg(pb::markedText(state))))
                << said.toStdString();
        } else {
            EXPECT_TRUE(said.contains(
                QStringLiteral(
                    "另有 %1 条订单的订单状态读来不是中文（如第 1 行的“%2”），未导入：报表的文字读来不是 GBK "
                    "编码的淘宝报表，它可能是另一种编码（如 Big5）的文件。")
                    .arg(c.orders)
                    .arg(pb::markedText(state))))
                << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("”）不是“交易成功”"))) << said.toStdString();
        }
        for (const char *table : {"Sale", "Client", "Purchase"})
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    }
}

// A spreadsheet that opened the marketplace's report and saved it again
// wrote each order number without its ="…" and each telephone number without
// its ': each number is taken whole, beside one the marketplace wrote.
TEST_F(ImportTest, AReportSavedAgainByASpreadsheetKeepsItsNumbersWhole)
{
    QList<Order> orders;
    for (int i = 1; i <= 3; ++i) {
        Order o;
        o.no = QStringLiteral("394751234567890%1").arg(i);
        o.member = QStringLiteral("买家%1").arg(i);
        o.alipay = QStringLiteral("buyer%1@example.com").arg(i);
        o.tel = QStringLiteral("0571-8888666%1").arg(i);
        o.mobile = QStringLiteral("1380013800%1").arg(i);
        orders << o;
    }
    Order marketplace;
    marketplace.no = marked(1000000004);
    marketplace.member = QStringLiteral("买家4");
    marketplace.alipay = QStringLiteral("buyer4@example.com");
    marketplace.tel = QStringLiteral("'0571-88886664");
    marketplace.mobile = QStringLiteral("'13800138004");
    orders << marketplace;
    const auto boxes = import({writeReport(orders)});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().text, QStringLiteral("已导入 4 条订单记录!")) << boxes.first().text.toStdString();
    const struct {
        const char *orderNo;
        const char *tel;
        const char *mobile;
    } expected[] = {
        {"3947512345678901", "0571-88886661", "13800138001"},
        {"3947512345678902", "0571-88886662", "13800138002"},
        {"3947512345678903", "0571-88886663", "13800138003"},
        {"1000000004", "0571-88886664", "13800138004"},
    };
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sale")), 4);
    for (const auto &e : expected) {
        SCOPED_TRACE(e.orderNo);
        const auto phones = rowOf(QStringLiteral("SELECT Client.Tel, Client.Phone FROM Sale JOIN Client ON "
                                                 "Client.ID = Sale.ClientID WHERE Sale.OrderNo = ?"),
                                  {pb::Value(QString::fromLatin1(e.orderNo))});
        ASSERT_EQ(phones.size(), 2);
        EXPECT_EQ(phones[0].toString(), QLatin1String(e.tel));
        EXPECT_EQ(phones[1].toString(), QLatin1String(e.mobile));
    }
}

// A number of the report as a spreadsheet or a copy leaves it: blanks around
// it, inside or outside its marks, and a leading ' are no part of it. A
// number that the spreadsheet wrote as it shows numbers (thousands grouped,
// a decimal point, scientific form) has lost digits and is refused, as is an
// order number without its closing mark or with nothing in its marks. Each
// case is one order imported into an empty ledger, read back from its file.
TEST_F(ImportTest, ANumberAsASpreadsheetLeftItIsTheNumberOrIsRefused)
{
    const auto t = [](const char16_t *s) { return QString::fromUtf16(s); };
    const QString orderNo = QStringLiteral("SELECT OrderNo FROM Sale");
    const QString tel = QStringLiteral("SELECT Tel FROM Client");
    const QString mobile = QStringLiteral("SELECT Phone FROM Client");
    const QString tracking = QStringLiteral("SELECT DeliveryNo FROM Sale");
    const QString number = QStringLiteral("3947512345678901");
    const QString rewritten = QStringLiteral("是电子表格改写过的数字");
    struct Case {
        QString Order::*field;
        QString written;
        QString stored; // what reads the stored number back
        QString number; // the number stored, or
        QString says;   // the words of the refusal
    };
    const Case cases[] = {
        {&Order::no, t(u"\t3947512345678901"), orderNo, number, {}},
        {&Order::no, t(u" 3947512345678901"), orderNo, number, {}},
        {&Order::no, t(u"3947512345678901 "), orderNo, number, {}},
        {&Order::no, t(u"=\"\t3947512345678901\""), orderNo, number, {}},
        {&Order::no, t(u" =\"3947512345678901\""), orderNo, number, {}},
        {&Order::no, t(u"\u00A0=\"3947512345678901 \"\u3000"), orderNo, number, {}},
        {&Order::no, t(u"'3947512345678901"), orderNo, number, {}},
        {&Order::no,
         t(u"3,947,512,345,678,901"),
         orderNo,
         {},
         t(u"第 1 行的订单编号“3,947,512,345,678,901”") + rewritten},
        {&Order::no, t(u"3.94751E+15"), orderNo, {}, t(u"第 1 行的订单编号“3.94751E+15”") + rewritten},
        {&Order::no, t(u"1.23457E+18"), orderNo, {}, t(u"第 1 行的订单编号“1.23457E+18”") + rewritten},
        {&Order::no,
         t(u"3947512345678900.00"),
         orderNo,
         {},
         t(u"第 1 行的订单编号“3947512345678900.00”") + rewritten},
        {&Order::no, t(u"=\"123"), orderNo, {}, t(u"第 1 行的订单编号“=\"123”以 =\" 开头，却没有结尾的引号")},
        {&Order::no, t(u"'"), orderNo, {}, t(u"第 1 行的订单编号“'”去掉前后的标记和空白后没有编号")},
        {&Order::no,
         t(u"=3947512345678901"),
         orderNo,
         {},
         t(u"第 1 行的订单编号“=3947512345678901”带有不完整的")},
        {&Order::no,
         t(u"=3947512345678901\"\""),
         orderNo,
         {},
         t(u"第 1 行的订单编号“=3947512345678901\"\"”带有不完整的")},
        {&Order::no,
         t(u"=\"3947512345678901\"\""),
         orderNo,
         {},
         t(u"第 1 行的订单编号“=\"3947512345678901\"\"”带有不完整的")},
        {&Order::tel, t(u"\t'0571-88886666"), tel, t(u"0571-88886666"), {}},
        {&Order::mobile, t(u"'13800138000 "), mobile, t(u"13800138000"), {}},
        {&Order::mobile,
         t(u"1.38001E+10"),
         mobile,
         {},
         t(u"第 1 行（订单 1000000001）的联系手机“1.38001E+10”") + rewritten},
        {&Order::tel,
         t(u"5.71889E+10"),
         tel,
         {},
         t(u"第 1 行（订单 1000000001）的联系电话“5.71889E+10”") + rewritten},
        {&Order::tracking, t(u"\u3000880012345678901"), tracking, t(u"880012345678901"), {}},
        {&Order::tracking,
         t(u"8.80012E+14"),
         tracking,
         {},
         t(u"第 1 行（订单 1000000001）的物流单号“8.80012E+14”") + rewritten},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(("\"" + c.written + "\"").toStdString());
        Order o;
        o.*c.field = c.written;
        importAlone(o, c.stored, c.number, c.says);
    }
}

// A time of the report as a spreadsheet left it: a form that the load reads
// whole is the time it says, an empty field is today at 00:00:00, and any
// other text is refused naming the line, the field and the text, never taken
// as empty or as a part of it. Each case is one order imported into an
// empty ledger, read back from its file.
TEST_F(ImportTest, ATimeAsASpreadsheetLeftItIsTheTimeOrIsRefused)
{
    const auto t = [](const char16_t *s) { return QString::fromUtf16(s); };
    const QString unread =
        QStringLiteral("读不出日期和时间。报表中的时间写作“2026-03-01 10:20:30”，电子表格另存时可能");
    struct Case {
        QString Order::*field;
        QString written;
        QString stored; // the sale's PayTime, or
        QString says;   // the words of the refusal
    };
    const Case cases[] = {
        {&Order::payTime, t(u"2026/3/1 10:20"), t(u"2026-03-01 10:20:00"), {}},
        {&Order::payTime, t(u"2026-03-01 10:20:30 "), t(u"2026-03-01 10:20:30"), {}},
        {&Order::payTime, t(u""), t(u"2025-12-31 00:00:00"), {}},
        // Month or day first: which, the text cannot tell.
        {&Order::payTime,
         t(u"3/1/2026 10:20"),
         {},
         t(u"第 1 行（订单 1000000001）的付款时间“3/1/2026 10:20”") + unread},
        {&Order::payTime, t(u"01.03.2026 10:20"), {}, t(u"的付款时间“01.03.2026 10:20”") + unread},
        {&Order::payTime, t(u"2026年3月1日"), {}, t(u"的付款时间“2026年3月1日”") + unread},
        // The spreadsheet's count of days, as it shows a time in a column it takes for numbers.
        {&Order::payTime, t(u"46082.43090"), {}, t(u"的付款时间“46082.43090”") + unread},
        // Read as far as the date, the time of day would be lost or wrong.
        {&Order::payTime, t(u"2026/3/1 下午 10:20"), {}, t(u"的付款时间“2026/3/1 下午 10:20”") + unread},
        {&Order::payTime, t(u"2026-03-01 2:20:30 PM"), {}, t(u"的付款时间“2026-03-01 2:20:30 PM”") + unread},
        {&Order::created,
         t(u"3/1/2026 9:00"),
         {},
         t(u"第 1 行（订单 1000000001）的创建时间“3/1/2026 9:00”") + unread},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(("\"" + c.written + "\"").toStdString());
        Order o;
        o.*c.field = c.written;
        importAlone(o, QStringLiteral("SELECT PayTime FROM Sale"), c.stored, c.says);
    }
}

// An amount or quantity of the report as a spreadsheet left it: a plain
// number, with blanks around it or its thousands grouped before the point,
// is the number it says; an empty or negative one is 0; any other text (a
// decimal comma, a currency mark, a unit) is refused naming the line, the
// field and the text, never taken as 0 or as another number. Each case is one
// order imported into an empty ledger, read back from its file.
TEST_F(ImportTest, AnAmountAsASpreadsheetLeftItIsTheAmountOrIsRefused)
{
    const auto t = [](const char16_t *s) { return QString::fromUtf16(s); };
    const QString unread = QStringLiteral("读不出数字。报表中的金额和数量写作“99.50”“1”，电子表格另存时可能");
    struct Case {
        QString Order::*field;
        QString written;
        QString stored; // the sale's Qty, Price and Amount, or
        QString says;   // the words of the refusal
    };
    const Case cases[] = {
        {&Order::paid, t(u"99.50"), t(u"1.0|99.5|99.5"), {}},
        {&Order::paid, t(u"\u00A099.5\t"), t(u"1.0|99.5|99.5"), {}},
        {&Order::paid, t(u"1,234.50"), t(u"1.0|1234.5|1234.5"), {}},
        // Grouped thousands without a point: a decimal comma would give two decimals.
        {&Order::paid, t(u"1,234"), t(u"1.0|1234.0|1234.0"), {}},
        {&Order::paid, t(u"-5.00"), t(u"1.0|0.0|0.0"), {}},
        {&Order::paid, t(u""), t(u"1.0|0.0|0.0"), {}},
        {&Order::qty, t(u"\u30002 "), t(u"2.0|5.0|10.0"), {}},
        // A decimal comma, as a spreadsheet of another region writes it.
        {&Order::paid, t(u"99,50"), {}, t(u"第 1 行（订单 1000000001）的实际支付金额“99,50”") + unread},
        {&Order::paid, t(u"1.234,50"), {}, t(u"的实际支付金额“1.234,50”") + unread},
        {&Order::paid, t(u"¥99.50"), {}, t(u"的实际支付金额“¥99.50”") + unread},
        {&Order::paid, t(u"99.50元"), {}, t(u"的实际支付金额“99.50元”") + unread},
        {&Order::qty, t(u"1,5"), {}, t(u"第 1 行（订单 1000000001）的总数量“1,5”") + unread},
        {&Order::qty, t(u"2件"), {}, t(u"的总数量“2件”") + unread},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(("\"" + c.written + "\"").toStdString());
        Order o;
        o.*c.field = c.written;
        importAlone(o, QStringLiteral("SELECT Qty, Price, Amount FROM Sale"), c.stored, c.says);
    }
}

// A time refused is named by its row in the list, counted over the reports
// loaded before its own, also when more are loaded after it; an order the
// run does not take is not looked at.
TEST_F(ImportTest, ATimeThatDoesNotReadIsNamedByItsRowInTheList)
{
    Order first, second, closed, third, fourth;
    second.no = marked(1000000002);
    closed.no = marked(1000000003);
    closed.state = QStringLiteral("交易关闭");
    closed.payTime = QStringLiteral("3/1/2026 10:20");
    third.no = marked(1000000004);
    third.payTime = QStringLiteral("1/3/2026 10:20");
    fourth.no = marked(1000000005);
    const auto boxes = import({writeReport({first, second}, Enc::Gb18030, QStringLiteral("a.csv")),
                               writeReport({closed, third}, Enc::Gb18030, QStringLiteral("b.csv")),
                               writeReport({fourth}, Enc::Gb18030, QStringLiteral("c.csv"))});
    ASSERT_FALSE(boxes.isEmpty());
    const QString said = boxes.last().text;
    EXPECT_TRUE(said.startsWith(
        QStringLiteral("保存数据失败 !\n第 4 行（订单 1000000004）的付款时间“1/3/2026 10:20”")))
        << said.toStdString();
    EXPECT_EQ(tallyra::test::queryLedger(shop->ledgerPath(), QStringLiteral("SELECT COUNT(*) FROM Sale")),
              QStringList{QStringLiteral("0")});
}

// Seven orders whose numbers a report holds with blanks or a spreadsheet's
// mark around them, then the marketplace's own report of the same orders:
// each order is one sale, written again by the second import.
TEST_F(ImportTest, OrdersWithBlanksOrMarksAroundTheirNumbersAreNotImportedTwice)
{
    const char16_t *shapes[] = {u"\t%1", u"%1 ", u" =\"%1\"", u"=\"\u3000%1\"", u"'%1"};
    for (const char16_t *shape : shapes) {
        SCOPED_TRACE(QString::fromUtf16(shape).toStdString());
        forgetOrders();
        QList<Order> left, original;
        QStringList numbers;
        for (int i = 1; i <= 7; ++i) {
            Order o;
            o.member = QStringLiteral("买家%1").arg(i);
            o.alipay = QStringLiteral("buyer%1@example.com").arg(i);
            const QString no = QStringLiteral("394751234567890%1").arg(i);
            numbers << no;
            o.no = QString::fromUtf16(shape).arg(no);
            left << o;
            o.no = QStringLiteral("=\"%1\"").arg(no);
            original << o;
        }
        const auto first = import({writeReport(left, Enc::Gb18030, QStringLiteral("left.csv"))});
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(first.last().text, QStringLiteral("已导入 7 条订单记录!"))
            << first.last().text.toStdString();
        const auto second = import({writeReport(original, Enc::Gb18030, QStringLiteral("original.csv"))});
        ASSERT_FALSE(second.isEmpty());
        EXPECT_EQ(second.last().text,
                  QStringLiteral("已导入 0 条订单记录!\n已有的订单：覆盖 7 条，跳过 0 条。"))
            << second.last().text.toStdString();
        EXPECT_EQ(tallyra::test::queryLedger(shop->ledgerPath(),
                                             QStringLiteral("SELECT OrderNo FROM Sale ORDER BY OrderNo")),
                  numbers);
    }
}

// Lines of the list with one order number: alike, they are one order, taken
// once and told as a repeat, not as an order the ledger held ("覆盖" and
// "跳过" count only those). Different, they are refused naming both lines:
// a spreadsheet that rounded long numbers to 15 digits gave different orders
// one number.
TEST_F(ImportTest, LinesOfOneOrderNumberAreOneOrderOrAreRefused)
{
    Order a, b;
    b.no = marked(1000000002);
    b.title = QStringLiteral("新品绿茶");
    Order aTabbed = a;
    aTabbed.no = QStringLiteral("\t1000000001");
    Order aLater = a;
    aLater.state = QStringLiteral("卖家已发货，等待买家确认");
    // The same buyer's next order of the same product, alike but for when it was made.
    Order aAgain = a;
    aAgain.created = QStringLiteral("2026-03-01 09:05:00");
    // Seven orders of seven buyers, their numbers rounded to 15 digits.
    QList<Order> rounded;
    for (int i = 1; i <= 7; ++i) {
        Order o;
        o.no = QStringLiteral("3947512345678900");
        o.member = QStringLiteral("买家%1").arg(i);
        o.alipay = QStringLiteral("buyer%1@example.com").arg(i);
        rounded << o;
    }
    const QString repeat = QStringLiteral("\n另有 1 行与列表中前面的一行是同一订单、内容相同，只导入一次。");
    struct Case {
        const char *name;
        bool ledgerHoldsA;
        QList<Order> lines;
        bool overwrite;
        QString says;
        long sales;
    };
    const Case cases[] = {
        {"one order twice", false, {a, a}, true, QStringLiteral("已导入 1 条订单记录!") + repeat, 1},
        {"with blanks and without",
         false,
         {aTabbed, a},
         true,
         QStringLiteral("已导入 1 条订单记录!") + repeat,
         1},
        {"a held order and a new one twice",
         true,
         {a, b, b},
         true,
         QStringLiteral("已导入 1 条订单记录!\n已有的订单：覆盖 1 条，跳过 0 条。") + repeat,
         2},
        {"a held order twice, not overwritten",
         true,
         {a, a, b},
         false,
         QStringLiteral("已导入 1 条订单记录!\n已有的订单：覆盖 0 条，跳过 1 条。") + repeat,
         2},
        {"one number, two states",
         false,
         {b, a, aLater},
         true,
         QStringLiteral("第 2 行和第 3 行的订单编号都是“1000000001”，内容却不同"),
         0},
        {"one buyer's two orders alike",
         false,
         {a, aAgain},
         true,
         QStringLiteral("第 1 行和第 2 行的订单编号都是“1000000001”，内容却不同"),
         0},
        {"rounded to 15 digits", false, rounded, true,
         QStringLiteral("第 1 行和第 2 行的订单编号都是“3947512345678900”，内容却不同"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        forgetOrders();
        if (c.ledgerHoldsA)
            import({writeReport({a}, Enc::Gb18030, QStringLiteral("held.csv"))});
        const auto boxes = import({writeReport(c.lines)}, c.overwrite);
        ASSERT_FALSE(boxes.isEmpty());
        const QString said = boxes.last().text;
        if (c.sales > 0)
            EXPECT_EQ(said, c.says) << said.toStdString();
        else
            EXPECT_TRUE(said.startsWith(QStringLiteral("保存数据失败 !")) && said.contains(c.says))
                << said.toStdString();
        EXPECT_EQ(tallyra::test::queryLedger(shop->ledgerPath(), QStringLiteral("SELECT COUNT(*) FROM Sale")),
                  QStringList{QString::number(c.sales)});
    }
}

// An entry without a name is no entry of the name read before it, though
// that one is of another class and comes first in the list's order.
TEST_F(ImportTest, AnEntryWithoutANameIsNoEntryOfTheNameBeforeIt)
{
    pb::sqlca().Execute(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) "
                                       "VALUES (900, 'consignee', 1, '老王', '')"));
    pb::sqlca().Execute(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) "
                                       "VALUES (901, 'username', 1, NULL, '')"));
    pb::sqlca().Commit();
    Order o;
    o.member = QStringLiteral("老王");
    const auto boxes = import({writeReport({o})});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().text, QStringLiteral("已导入 1 条订单记录!")) << boxes.first().text.toStdString();
    const auto client =
        rowOf(QStringLiteral("SELECT Client.Username FROM Client JOIN Sale ON Sale.ClientID = "
                             "Client.ID"));
    ASSERT_EQ(client.size(), 1);
    EXPECT_NE(client[0].toString(), QStringLiteral("901"));
    EXPECT_EQ(dname(client[0]), QStringLiteral("老王"));
    // The new entry takes the code after the nameless one's.
    EXPECT_EQ(
        rowOf(QStringLiteral("SELECT DCode FROM DictDetail WHERE Class = 'username' AND DName = '老王'"))
            .value(0)
            .toLong(),
        2);
}

// A dictionary that cannot be read ends the run with the database's reason
// before anything is written: the run does not number new entries as if the
// dictionary were empty.
TEST_F(ImportTest, ADictionaryThatCannotBeReadEndsTheRunSayingWhy)
{
    pb::sqlca().Commit();
    // The dictionary's rows behind a view whose one entry fails to be read;
    // writes pass on to the rows.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(shop->ledgerPath()).constData(), &db), SQLITE_OK);
    char *err = nullptr;
    EXPECT_EQ(
        sqlite3_exec(db,
                     "ALTER TABLE DictDetail RENAME TO DictRows;"
                     "CREATE VIEW DictDetail AS SELECT ID, Class, DCode, CASE WHEN DName = 'unreadable' "
                     "THEN abs(-9223372036854775807 - 1) ELSE DName END AS DName, DZJM, Referred "
                     "FROM DictRows;"
                     "CREATE TRIGGER pass INSTEAD OF INSERT ON DictDetail BEGIN INSERT INTO DictRows "
                     "(Class, DCode, DName, Referred) VALUES (NEW.Class, NEW.DCode, NEW.DName, "
                     "NEW.Referred); END;"
                     "INSERT INTO DictRows (Class, DCode, DName, Referred) "
                     "VALUES ('pname', 7, 'unreadable', '');",
                     nullptr, nullptr, &err),
        SQLITE_OK)
        << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);

    const QString path = writeReport({Order{}});
    MainStub main;
    pb::ScopedMessageBoxAnswers boxes;
    bool open = false;
    withWindow([&](ledger::w_import_taobao &w) {
        load(w, path);
        w.cb_import->Click();
        open = w.isOpen();
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(main.afterAdd, 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !")))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("integer overflow")))
        << boxes.last().text.toStdString();
    for (const char *table : {"Sale", "Client", "Purchase"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    EXPECT_EQ(tallyra::test::queryLedger(
                  shop->ledgerPath(), QStringLiteral("SELECT COUNT(*) FROM DictRows WHERE Class = 'pname'")),
              QStringList{QStringLiteral("1")});
}

TEST_F(ImportTest, EmptyListWritesNothingAndStaysOpen)
{
    pb::ScopedMessageBoxAnswers boxes;
    bool open = false;
    withWindow([&](ledger::w_import_taobao &w) {
        w.cb_import->Click();
        open = w.isOpen();
    });
    EXPECT_TRUE(open);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("没有可导入的数据!"));
}

TEST_F(ImportTest, ALedgerReplacedUnderTheProgramIsReportedBeforeAnyWrite)
{
    const QString path = writeReport({Order()});
    // Another file (here a copy of the ledger) now lies at the ledger's path.
    const QString copy = shop->ledgerPath() + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(shop->ledgerPath(), copy));
    ASSERT_TRUE(QFile::remove(shop->ledgerPath()));
    ASSERT_TRUE(QFile::rename(copy, shop->ledgerPath()));
    QString why;
    ASSERT_FALSE(ledgerStillThere(&why));

    MainStub main;
    pb::ScopedMessageBoxAnswers boxes;
    bool open = false;
    withWindow([&](ledger::w_import_taobao &w) {
        load(w, path);
        boxes.clear();
        w.cb_import->Click();
        open = w.isOpen();
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(main.afterAdd, 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.contains(why)) << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("重新启动"))) << boxes.last().text.toStdString();
    EXPECT_EQ(tallyra::test::queryLedger(shop->ledgerPath(), QStringLiteral("SELECT COUNT(*) FROM Sale")),
              QStringList{QStringLiteral("0")});
}

TEST_F(ImportTest, AcceptedOrdersBecomeSalesClientsAndOnePlaceholderPurchase)
{
    Order first; // 13 characters of order number: two marks, ten digits, one mark
    first.no = QStringLiteral("=\"1234567890\"");
    first.qty = QStringLiteral("3");
    first.paid = QStringLiteral("99.50");
    first.message = QStringLiteral("别放辣, \"谢谢\"'); DROP TABLE Sale; --");
    first.remark = QStringLiteral("送礼");
    Order second; // same product, another state, no quantity, no payment time
    second.no = marked(1234567891);
    second.state = QStringLiteral("卖家已发货，等待买家确认");
    second.qty = QString();
    second.paid = QStringLiteral("20");
    second.payTime = QString();
    second.phoneMark = QString();
    second.tel = QString();
    QList<Order> orders{first, second};
    for (const char *state : {"等待买家付款", "交易成功 ", "交易关闭", ""}) {
        Order other;
        other.no = marked(1234567800 + orders.size());
        other.state = QString::fromUtf8(state);
        orders << other;
    }
    const QString path = writeReport(orders);

    MainStub main;
    const QDate today = kToday;
    const auto boxes = import({path});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().title, QStringLiteral("提示信息"));
    EXPECT_TRUE(boxes.first().text.startsWith(QStringLiteral("已导入 2 条订单记录!")))
        << boxes.first().text.toStdString();
    EXPECT_TRUE(boxes.first().text.contains(QStringLiteral("另有 4 条")));
    EXPECT_EQ(main.afterAdd, 1);

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sale")), 2);
    const auto s1 =
        rowOf(QStringLiteral("SELECT OrderNo, ClientID, Status, Comments, ShippingMethod, PayTime, PName, "
                             "Qty, Price, Amount, DeliveryNo, DeliveryCmp, isPhoneOrder, PreparedBy, "
                             "Remark FROM Sale WHERE ID = 1"));
    ASSERT_EQ(s1.size(), 15);
    EXPECT_EQ(s1[0].toString(), QStringLiteral("1234567890"));
    EXPECT_EQ(dname(s1[2]), QStringLiteral("交易成功"));
    EXPECT_EQ(s1[3].toString(), first.message); // stored as typed, quotes and all
    EXPECT_EQ(dname(s1[4]), QStringLiteral("快递"));
    EXPECT_TRUE(readsOnTheClock(s1[5], QDate(2026, 3, 1), QTime(10, 20, 30)));
    EXPECT_EQ(dname(s1[6]), QStringLiteral("云南普洱茶叶礼盒"));
    EXPECT_DOUBLE_EQ(s1[7].toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(s1[8].toDouble(), 33.17); // 99.50 / 3, rounded
    EXPECT_DOUBLE_EQ(s1[9].toDouble(), 99.5);
    EXPECT_EQ(s1[10].toString(), QStringLiteral("SF100"));
    EXPECT_EQ(dname(s1[11]), QStringLiteral("顺丰速运"));
    EXPECT_EQ(s1[12].toString(), QStringLiteral("1"));
    EXPECT_EQ(s1[13].toString(), QStringLiteral("Admin"));
    EXPECT_EQ(dname(s1[14]), QStringLiteral("送礼"));

    const auto s2 =
        rowOf(QStringLiteral("SELECT Qty, Price, Amount, PayTime, isPhoneOrder, Status, ClientID, Remark "
                             "FROM Sale WHERE ID = 2"));
    ASSERT_EQ(s2.size(), 8);
    EXPECT_DOUBLE_EQ(s2[0].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(s2[1].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(s2[2].toDouble(), 20.0); // the amount is kept
    EXPECT_TRUE(readsOnTheClock(s2[3], today));
    EXPECT_EQ(s2[4].toString(), QStringLiteral("0"));
    EXPECT_EQ(dname(s2[5]), QStringLiteral("卖家已发货，等待买家确认"));
    EXPECT_EQ(s2[6].toLong(), s1[1].toLong()); // one buyer, one client
    EXPECT_EQ(s2[7].toString(), QString());

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Client")), 1);
    const auto c =
        rowOf(QStringLiteral("SELECT ClientClass, Username, Alipay, Consignee, Address, Tel, Phone "
                             "FROM Client WHERE ID = ?"),
              {s1[1]});
    ASSERT_EQ(c.size(), 7);
    EXPECT_EQ(c[0].toString(), QStringLiteral("1"));
    EXPECT_EQ(dname(c[1]), QStringLiteral("买家甲"));
    EXPECT_EQ(c[2].toString(), QStringLiteral("jia@example.com"));
    EXPECT_EQ(dname(c[3]), QStringLiteral("张三"));
    EXPECT_EQ(c[4].toString(), first.address);
    EXPECT_EQ(c[5].toString(), QString()); // the second order's (empty) telephone is the latest
    EXPECT_EQ(c[6].toString(), QStringLiteral("13800138000")); // the mark dropped

    // One placeholder purchase for the product, however many orders it has.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Purchase")), 1);
    const auto p =
        rowOf(QStringLiteral("SELECT DealTime, PName, Qty, Price, Amount, Ispay, Supplier, PreparedBy, "
                             "Remark FROM Purchase"));
    ASSERT_EQ(p.size(), 9);
    EXPECT_TRUE(readsOnTheClock(p[0], QDate(today.year(), 1, 1)));
    EXPECT_EQ(p[1].toLong(), s1[6].toLong());
    EXPECT_DOUBLE_EQ(p[2].toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(p[3].toDouble(), 0.0);
    EXPECT_EQ(p[5].toString(), QStringLiteral("1"));
    EXPECT_EQ(p[6].toString(), QString());
    EXPECT_EQ(p[7].toString(), QStringLiteral("Admin"));
    EXPECT_EQ(p[8].toString(), QStringLiteral("自动生成"));
    // The product's short name is the title's last five characters.
    EXPECT_EQ(
        rowOf(QStringLiteral("SELECT Referred FROM DictDetail WHERE ID = ?"), {p[1]}).value(0).toString(),
        QStringLiteral("洱茶叶礼盒"));
    // Committed: another connection sees the sales.
    EXPECT_EQ(tallyra::test::queryLedger(shop->ledgerPath(), QStringLiteral("SELECT COUNT(*) FROM Sale")),
              QStringList{QStringLiteral("2")});
}

// In Beirut the clocks go from 0:00 straight to 1:00 on 29 March 2026: that
// day's first hour is no local time there. An order paid in it keeps its time,
// and an order without one imported that day is dated at its midnight.
TEST_F(ImportTest, TimesOfAnHourTheZoneSkipsAreImportedAsTheClockReadThem)
{
    const tallyra::test::InZone beirut("Asia/Beirut");
    const QDate day(2026, 3, 29);
    const tallyra::test::FixedClock today(QDateTime(day, QTime(14, 7, 9)));
    Order paid;
    paid.payTime = QStringLiteral("2026-03-29 00:30:00");
    Order undated;
    undated.no = marked(1000000002);
    undated.payTime = QString();
    import({writeReport({paid, undated})});
    EXPECT_TRUE(readsOnTheClock(
        rowOf(QStringLiteral("SELECT PayTime FROM Sale WHERE OrderNo = '1000000001'")).value(0), day,
        QTime(0, 30)));
    EXPECT_TRUE(readsOnTheClock(
        rowOf(QStringLiteral("SELECT PayTime FROM Sale WHERE OrderNo = '1000000002'")).value(0), day));
}

TEST_F(ImportTest, PlaceholderPurchaseOnlyForProductsWithoutPurchasesAndWhenAsked)
{
    struct Case {
        bool boxTicked;
        bool productBought;
        long purchasesAfter;
    };
    const Case cases[] = {{true, false, 1}, {true, true, 1}, {false, false, 0}, {false, true, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.boxTicked << c.productBought);
        pb::sqlca().Execute(QStringLiteral("DELETE FROM Sale"));
        pb::sqlca().Execute(QStringLiteral("DELETE FROM Purchase"));
        pb::sqlca().Execute(QStringLiteral("DELETE FROM Client"));
        pb::sqlca().Execute(QStringLiteral("DELETE FROM DictDetail WHERE ID NOT IN (1, 74, 75, 76)"));
        if (c.productBought) {
            pb::sqlca().Execute(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) "
                                               "VALUES (500, 'pname', 1, '云南普洱茶叶礼盒', '洱茶叶礼盒')"));
            pb::sqlca().Execute(QStringLiteral("INSERT INTO Purchase (ID, PName, Qty, Price, Amount) "
                                               "VALUES (1, 500, 5, 8, 40)"));
        }
        pb::sqlca().Commit();
        Order a, b;
        b.no = marked(1000000002);
        import({writeReport({a, b})}, true, c.boxTicked);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Purchase")), c.purchasesAfter);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sale")), 2);
    }
}

TEST_F(ImportTest, ImportingAgainOverwritesOrSkipsButNeverDoubles)
{
    // Two orders of one buyer and one of another.
    Order a1, a2, b;
    a2.no = marked(1000000002);
    b.no = marked(1000000003);
    b.member = QStringLiteral("买家乙");
    b.alipay = QStringLiteral("yi@example.com");
    const QString path = writeReport({a1, a2, b});
    const auto firstRun = import({path});
    ASSERT_EQ(firstRun.size(), 1);
    EXPECT_EQ(firstRun.first().text, QStringLiteral("已导入 3 条订单记录!"));
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Client")), 2);
    const long dictionary = count(QStringLiteral("SELECT COUNT(*) FROM DictDetail"));

    // The same orders as the marketplace reports them later: more paid, a new address.
    Order a1b = a1, a2b = a2, bb = b;
    for (Order *o : {&a1b, &a2b, &bb}) {
        o->paid = QStringLiteral("12.00");
        o->address = QStringLiteral("上海市浦东新区");
    }
    const QString later = writeReport({a1b, a2b, bb}, Enc::Utf8Bom, QStringLiteral("later.csv"));

    struct Case {
        bool overwrite;
        QString says;
        double amount;
        QString address;
    };
    const Case cases[] = {
        {false, QStringLiteral("已导入 0 条订单记录!\n已有的订单：覆盖 0 条，跳过 3 条。"), 10.0, a1.address},
        {true, QStringLiteral("已导入 0 条订单记录!\n已有的订单：覆盖 3 条，跳过 0 条。"), 12.0,
         QStringLiteral("上海市浦东新区")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.overwrite);
        const auto boxes = import({later}, c.overwrite);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first().text, c.says);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sale")), 3);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Client")), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Purchase")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DictDetail")), dictionary);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sale WHERE Amount = ?"), {pb::Value(c.amount)}),
                  3);
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM Client WHERE Address = ?"), {pb::Value(c.address)}),
            2);
        // Each sale still refers to its buyer's client.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT ClientID) FROM Sale")), 2);
    }

    // One report loaded twice in one run: each order once.
    pb::sqlca().Execute(QStringLiteral("DELETE FROM Sale"));
    pb::sqlca().Commit();
    for (bool overwrite : {false, true}) {
        const auto boxes = import({path, path}, overwrite);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sale")), 3);
    }
}

TEST_F(ImportTest, DigitsOnlyNamesAreNamesNotIds)
{
    Order o;
    o.member = QStringLiteral("74"); // also the id of an order state
    o.title = QStringLiteral("2024");
    o.remark = QStringLiteral("888");
    import({writeReport({o})});
    const auto sale = rowOf(QStringLiteral("SELECT ClientID, PName, Remark FROM Sale"));
    ASSERT_EQ(sale.size(), 3);
    EXPECT_EQ(dname(sale[1]), QStringLiteral("2024"));
    EXPECT_EQ(dname(sale[2]), QStringLiteral("888"));
    const auto client = rowOf(QStringLiteral("SELECT Username FROM Client WHERE ID = ?"), {sale[0]});
    ASSERT_EQ(client.size(), 1);
    EXPECT_NE(client[0].toString().toLongLong(), 74);
    EXPECT_EQ(dname(client[0]), QStringLiteral("74"));
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM DictDetail WHERE Class = 'username' AND DName = '74'")),
        1);
}

// Spaces around a name of the report, the full-width one included, are no
// part of it: an order whose names carry them finds the entries of the names
// without them, and a new name becomes an entry without them. Texts that are
// no names (the buyer's message, the address) are stored as they are.
TEST_F(ImportTest, SpacesAroundANameAreNoPartOfIt)
{
    Order plain;
    Order spaced;
    spaced.no = marked(1000000002);
    spaced.member = QStringLiteral(" 买家甲 ");
    spaced.consignee = QStringLiteral("张三\u3000");
    spaced.shipping = QStringLiteral("\u3000快递");
    spaced.title = QStringLiteral("云南普洱茶叶礼盒 ");
    spaced.carrier = QStringLiteral(" 顺丰速运\u3000");
    spaced.remark = QStringLiteral(" 加急");
    spaced.message = QStringLiteral(" 请尽快发货 ");
    Order fresh;
    fresh.no = marked(1000000003);
    fresh.title = QStringLiteral("\u3000白毫银针 ");
    import({writeReport({plain, spaced, fresh})});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sale")), 3);
    // One client, one entry per name, none with spaces.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Client")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT ClientID) FROM Sale")), 1);
    for (const char *column : {"ShippingMethod", "DeliveryCmp"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT %1) FROM Sale").arg(QLatin1String(column))), 1)
            << column;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT PName) FROM Sale")), 2);
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM DictDetail WHERE DName <> trim(DName, ' ' || char(12288))")),
              0);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM DictDetail WHERE Class = 'pname' AND DName = '白毫银针' "
                             "AND Referred = '白毫银针'")),
        1);
    const auto sale = rowOf(QStringLiteral("SELECT Remark, Comments FROM Sale WHERE OrderNo = '1000000002'"));
    ASSERT_EQ(sale.size(), 2);
    EXPECT_EQ(dname(sale[0]), QStringLiteral("加急"));
    EXPECT_EQ(sale[1].toString(), QStringLiteral(" 请尽快发货 "));
}

TEST_F(ImportTest, FailureAnywhereUndoesTheWholeRunAndKeepsTheWindow)
{
    // A ledger that refuses one sale (made straight on the file).
    pb::sqlca().Commit();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(shop->ledgerPath()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON Sale WHEN NEW.OrderNo = '1000000099' "
                           "BEGIN SELECT RAISE(ABORT, 'sale refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const long dictionary = count(QStringLiteral("SELECT COUNT(*) FROM DictDetail"));

    Order good1, good2;
    good2.no = marked(1000000003);
    good2.member = QStringLiteral("买家乙");
    good2.title = QStringLiteral("新品绿茶");
    struct Case {
        QString name;
        Order bad;
        QString says;
    };
    Order refused;
    refused.no = marked(1000000099);
    refused.title = QStringLiteral("另一款红茶");
    Order noTitle;
    noTitle.no = marked(1000000002);
    noTitle.title = QStringLiteral("   ");
    Order shortNo;
    shortNo.no = QStringLiteral("=\"\"");
    Order longMessage;
    longMessage.no = marked(1000000002);
    longMessage.message = QString(201, QChar(u'好'));
    Order longTitle;
    longTitle.no = marked(1000000002);
    longTitle.title = QString(256, QChar(u'茶'));
    // 31 units: the 30th is the first half of the emoji, which the message
    // quotes whole or not at all.
    Order longNo;
    longNo.no = QStringLiteral("=\"12345678901234567890123456789😀\"");
    const Case cases[] = {
        {QStringLiteral("database refuses"), refused, QStringLiteral("sale refused")},
        {QStringLiteral("no title"), noTitle, QStringLiteral("第 2 行（订单 1000000002）没有宝贝标题")},
        {QStringLiteral("short order number"), shortNo, QStringLiteral("第 2 行的订单编号")},
        {QStringLiteral("long message"), longMessage,
         QStringLiteral("第 2 行（订单 1000000002）的买家留言超过 200 个字符")},
        {QStringLiteral("long title"), longTitle, QStringLiteral("宝贝标题超过 255 个字符")},
        {QStringLiteral("long order number"), longNo,
         QStringLiteral("第 2 行（订单 12345678901234567890123456789）的订单编号超过 30 个字符")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = writeReport({good1, c.bad, good2});
        MainStub main;
        pb::ScopedMessageBoxAnswers boxes;
        bool open = false;
        long rows = 0;
        withWindow([&](ledger::w_import_taobao &w) {
            load(w, path);
            w.cb_import->Click();
            open = w.isOpen();
            rows = w.dw_1->RowCount();
        });
        EXPECT_TRUE(open);
        EXPECT_EQ(rows, 3);
        EXPECT_EQ(main.afterAdd, 0);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !")));
        EXPECT_TRUE(boxes.last().text.contains(c.says)) << boxes.last().text.toStdString();
        for (const char *table : {"Sale", "Client", "Purchase"})
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DictDetail")), dictionary);
    }
}

} // namespace

namespace
{

TEST_F(ImportTest, KnownBuyerKeepsTheirClientAndGetsTheReportsDetailsOnlyWhenTicked)
{
    // A client entered by hand: the same member name and Alipay account (its letters in other case).
    pb::sqlca().Execute(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) "
                                       "VALUES (900, 'username', 1, '买家甲')"));
    pb::sqlca().Execute(QStringLiteral("INSERT INTO Client (ID, ClientClass, Username, Alipay, Address) "
                                       "VALUES (7, '1', 900, 'JIA@example.com', '旧地址')"));
    pb::sqlca().Commit();
    struct Case {
        bool overwrite;
        long no;
        QString address;
    };
    const Case cases[] = {{false, 1000000001, QStringLiteral("旧地址")},
                          {true, 1000000002, QStringLiteral("新地址")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.overwrite);
        Order o;
        o.no = marked(c.no);
        o.address = QStringLiteral("新地址");
        import({writeReport({o})}, c.overwrite);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Client")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT ClientID FROM Sale WHERE OrderNo = ?"),
                        {pb::Value(QString::number(c.no))}),
                  7);
        EXPECT_EQ(rowOf(QStringLiteral("SELECT Address FROM Client WHERE ID = 7")).value(0).toString(),
                  c.address);
    }
}

} // namespace

// A name of the report stands for the entry a form's box would take for it:
// an entry stored before names were trimmed ("红茶 ", which has purchases) is
// found for "红茶 " and "红茶", so no look-alike and no placeholder purchase
// is added; once an entry shows "红茶" exactly, it wins over the look-alike.
TEST_F(ImportTest, ANameFindsItsEntryBeforeALookAlikeIsMade)
{
    ASSERT_EQ(
        pb::sqlca().Execute(QStringLiteral(
            "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (206, 'pname', 1, '红茶 ', "
            "'红茶')")),
        0);
    ASSERT_EQ(pb::sqlca().Execute(QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty) VALUES "
                                                 "(1, '2025-01-01 00:00:00', 206, 10)")),
              0);
    pb::sqlca().Commit();
    Order spaced;
    spaced.title = QStringLiteral("红茶 ");
    Order plain;
    plain.no = marked(1000000002);
    plain.title = QStringLiteral("红茶");
    import({writeReport({spaced, plain})});
    EXPECT_EQ(rowOf(QStringLiteral("SELECT group_concat(PName) FROM Sale")).value(0).toString(),
              QStringLiteral("206,206"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DictDetail WHERE Class = 'pname'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Purchase")), 1);

    ASSERT_EQ(
        pb::sqlca().Execute(QStringLiteral(
            "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (900, 'pname', 2, '红茶', "
            "'红茶')")),
        0);
    pb::sqlca().Commit();
    Order exact;
    exact.no = marked(1000000003);
    exact.title = QStringLiteral("红茶");
    import({writeReport({exact})});
    EXPECT_EQ(rowOf(QStringLiteral("SELECT PName FROM Sale WHERE OrderNo = '1000000003'")).value(0).toLong(),
              900);
}

// A line break or tab inside a name of the report is read as a space, and
// the import goes on: the entry is named with the space.
TEST_F(ImportTest, ALineBreakOrTabInsideANameIsASpace)
{
    Order o;
    o.title = QStringLiteral("白毫\t银针");
    o.member = QStringLiteral("买家\n乙");
    o.remark = QStringLiteral("加急\r\n");
    const auto shown = import({writeReport({o})});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sale")), 1);
    const auto sale = rowOf(QStringLiteral("SELECT PName, ClientID, Remark FROM Sale"));
    ASSERT_EQ(sale.size(), 3);
    EXPECT_EQ(dname(sale[0]), QStringLiteral("白毫 银针"));
    EXPECT_EQ(dname(sale[2]), QStringLiteral("加急"));
    const auto client = rowOf(QStringLiteral("SELECT Username FROM Client WHERE ID = ?"), {sale[1]});
    ASSERT_EQ(client.size(), 1);
    EXPECT_EQ(dname(client[0]), QStringLiteral("买家 乙"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DictDetail WHERE DName GLOB '*[' || char(9) || "
                                   "char(10) || char(13) || ']*'")),
              0);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().text.startsWith(QStringLiteral("已导入 1 条订单记录!")))
        << shown.last().text.toStdString();
}

// A name of the report with stray spaces, a tab or a line break around it is
// the entry of exactly that name, as a form's box reads it, whether a
// look-alike stored before names were trimmed ("红茶 ") is listed before that
// entry or after it; the look-alike's own name is the look-alike, and a
// full-width "２０２４" beside the product "2024" is that product. No entry,
// client or placeholder purchase is added.
TEST_F(ImportTest, ANameWithStraySpacesIsTheEntryOfExactlyThatName)
{
    struct Name {
        const char *cls, *name;
        QString Order::*field;
        const char *saleColumn; // null: the client's
    };
    const Name names[] = {
        {"pname", "红茶", &Order::title, "PName"},
        {"username", "张三", &Order::member, nullptr},
        {"consignee", "李四", &Order::consignee, nullptr},
        {"shippingmethod", "快递", &Order::shipping, "ShippingMethod"},
        {"deliverycmp", "顺丰速运", &Order::carrier, "DeliveryCmp"},
        {"remark", "加急", &Order::remark, "Remark"},
    };
    auto exec = [](const QString &sql, const QList<pb::Value> &params = {}) {
        ASSERT_NE(pb::sqlca().Execute(sql, params), -1) << pb::sqlca().SQLErrText.toStdString();
    };
    for (const bool listedFirst : {true, false}) {
        SCOPED_TRACE(listedFirst ? "look-alikes first" : "look-alikes after");
        for (const char *table : {"Sale", "Client", "Purchase"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        exec(QStringLiteral("DELETE FROM DictDetail WHERE ID >= 200"));
        // Entry 300 + 10k is the name, 301 + 10k its look-alike, or the other
        // way round; 299 is the product "2024".
        for (int k = 0; k < int(std::size(names)); ++k) {
            const QString name = QString::fromUtf8(names[k].name);
            for (const bool alike : {false, true})
                exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) "
                                    "VALUES (?, ?, ?, ?, '')"),
                     {pb::Value(300 + 10 * k + (alike == listedFirst ? 0 : 1)),
                      pb::Value(QString::fromLatin1(names[k].cls)), pb::Value(alike == listedFirst ? 1 : 2),
                      pb::Value(alike ? name + u' ' : name)});
        }
        // The order state, which the report writes exactly, beside its look-alike.
        exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (?, 'status', "
                            "?, '交易成功', ''), (?, 'status', ?, '交易成功 ', '')"),
             {pb::Value(listedFirst ? 291 : 290), pb::Value(listedFirst ? 9 : 8),
              pb::Value(listedFirst ? 290 : 291), pb::Value(listedFirst ? 8 : 9)});
        exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (299, "
                            "'pname', 3, '2024', '')"));
        for (const int product : {299, 300, 301})
            exec(QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty) VALUES (?, "
                                "'2025-01-01 00:00:00', ?, 10)"),
                 {pb::Value(product), pb::Value(product)});
        pb::sqlca().Commit();
        const int exact = listedFirst ? 1 : 0; // the name's id, less 300 + 10k
        const int alike = 1 - exact;

        // Every name of an order in the same form: each stray form, then the
        // look-alike's own name.
        const std::pair<QString, QString> forms[] = {
            {QStringLiteral(" "), QString()},      {QString(), QStringLiteral("  ")},
            {QStringLiteral("\u3000"), QString()}, {QString(), QStringLiteral("\t")},
            {QString(), QStringLiteral("\n")},     {QString(), QStringLiteral(" ")},
        };
        QList<Order> orders;
        for (int f = 0; f < int(std::size(forms)); ++f) {
            Order o;
            o.no = marked(1000000001 + f);
            for (const Name &n : names)
                o.*n.field = forms[f].first + QString::fromUtf8(n.name) + forms[f].second;
            orders << o;
        }
        Order digits = orders.first();
        digits.no = marked(1000000099);
        digits.title = QStringLiteral("２０２４");
        orders << digits;
        const long entries = count(QStringLiteral("SELECT COUNT(*) FROM DictDetail"));
        import({writeReport(orders)});

        for (int f = 0; f < int(std::size(forms)); ++f) {
            SCOPED_TRACE(("\"" + forms[f].first + u'…' + forms[f].second + "\"").toStdString());
            const int offset = f + 1 == int(std::size(forms)) ? alike : exact;
            const auto sale = rowOf(QStringLiteral("SELECT PName, ShippingMethod, DeliveryCmp, Remark, "
                                                   "c.Username, c.Consignee FROM Sale JOIN Client c ON "
                                                   "c.ID = Sale.ClientID WHERE OrderNo = ?"),
                                    {pb::Value(QString::number(1000000001 + f))});
            ASSERT_EQ(sale.size(), 6);
            const int at[] = {0, 4, 5, 1, 2, 3}; // each name's place in the row
            for (int k = 0; k < int(std::size(names)); ++k)
                EXPECT_EQ(sale[at[k]].toString().toLongLong(), 300 + 10 * k + offset) << names[k].cls;
        }
        EXPECT_EQ(
            rowOf(QStringLiteral("SELECT PName FROM Sale WHERE OrderNo = '1000000099'")).value(0).toLong(),
            299);
        EXPECT_EQ(rowOf(QStringLiteral("SELECT group_concat(DISTINCT Status) FROM Sale")).value(0).toString(),
                  QString::number(listedFirst ? 291 : 290));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DictDetail")), entries);
        // One client for each member entry the orders named.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Client")), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Purchase")), 3);
    }
}

// A name of the report that shows as an entry's name shows is that entry,
// as a form's box reads it: a mark that shows nothing is no part of it, a
// no-break space is a space, full-width brackets are brackets, and of two
// entries that differ in letter case only, the one the list shows first (Abc,
// 218, before abc, 217), whatever their ids. A new name is stored without its
// marks, its no-break spaces as spaces; no entry takes a mark.
TEST_F(ImportTest, ANameThatShowsAsAnEntryIsThatEntry)
{
    ASSERT_EQ(
        pb::sqlca().Execute(QStringLiteral(
            "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
            "(501, 'pname', 1, '红茶', ''), (502, 'pname', 2, '白 茶', ''), (503, 'pname', 3, '红茶(特级)', "
            "''), "
            "(217, 'pname', 30, 'abc', ''), (218, 'pname', 18, 'Abc', ''), (601, 'username', 1, '张三', ''), "
            "(602, 'consignee', 1, '李四', ''), (603, 'shippingmethod', 1, '快递', ''), "
            "(604, 'deliverycmp', 1, '顺丰', ''), (605, 'remark', 1, '加急', '')")),
        0)
        << pb::sqlca().SQLErrText.toStdString();
    pb::sqlca().Commit();
    Order marks;
    marks.title = QStringLiteral("红茶\u200B");
    marks.member = QStringLiteral("张三\u200B");
    marks.consignee = QStringLiteral("\uFEFF李四");
    marks.shipping = QStringLiteral("快\u00AD递");
    marks.carrier = QStringLiteral("顺丰\u2060");
    marks.remark = QStringLiteral("\u200E加急\u200F");
    Order spaced = marks;
    spaced.no = marked(1000000002);
    spaced.title = QStringLiteral("白\u00A0茶");
    Order brackets = marks;
    brackets.no = marked(1000000003);
    brackets.title = QStringLiteral("红茶（特级）");
    Order cased = marks;
    cased.no = marked(1000000004);
    cased.title = QStringLiteral("ABC");
    Order fresh;
    fresh.no = marked(1000000005);
    fresh.title = QStringLiteral("新\u200B茶");
    fresh.member = QStringLiteral("\uFEFF王五");
    fresh.alipay = QStringLiteral("wang@example.com");
    fresh.consignee = QStringLiteral("李四");
    fresh.carrier = QStringLiteral("中\u00A0通\u200D");
    const long entries = count(QStringLiteral("SELECT MAX(ID) FROM DictDetail"));
    import({writeReport({marks, spaced, brackets, cased, fresh}, Enc::Utf8)}, true, false);

    EXPECT_EQ(
        rowOf(QStringLiteral("SELECT group_concat(PName, ',') FROM (SELECT PName FROM Sale ORDER BY OrderNo "
                             "LIMIT 4)"))
            .value(0)
            .toString(),
        QStringLiteral("501,502,503,218"));
    EXPECT_EQ(
        rowOf(QStringLiteral("SELECT group_concat(DISTINCT c.Username || '|' || c.Consignee || '|' || "
                             "ShippingMethod || '|' || DeliveryCmp || '|' || Remark) FROM Sale JOIN Client c "
                             "ON c.ID = Sale.ClientID WHERE OrderNo < '1000000005'"))
            .value(0)
            .toString(),
        QStringLiteral("601|602|603|604|605"));
    const auto sale =
        rowOf(QStringLiteral("SELECT PName, ClientID, DeliveryCmp FROM Sale WHERE OrderNo = '1000000005'"));
    ASSERT_EQ(sale.size(), 3);
    EXPECT_EQ(dname(sale[0]), QStringLiteral("新茶"));
    EXPECT_EQ(dname(sale[2]), QStringLiteral("中 通"));
    const auto client = rowOf(QStringLiteral("SELECT Username FROM Client WHERE ID = ?"), {sale[1]});
    ASSERT_EQ(client.size(), 1);
    EXPECT_EQ(dname(client[0]), QStringLiteral("王五"));
    // The state, the new member, product and carrier.
    EXPECT_EQ(rowOf(QStringLiteral(
                        "SELECT group_concat(DName, ',') FROM (SELECT DName FROM DictDetail WHERE ID > ? "
                        "ORDER BY ID)"),
                    {pb::Value(entries)})
                  .value(0)
                  .toString(),
              QStringLiteral("交易成功,王五,新茶,中 通"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DictDetail WHERE DName GLOB ?"),
                    {pb::Value(QStringLiteral("*[\u200B\u200D\uFEFF\u00A0]*"))}),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Client")), 2);
}

// An order number is one order whatever the case of its letters, Z
// included: a sale stored as "tb12a" is the report's "TB12A", written again
// and never doubled. So is an Alipay account one buyer whatever its case.
TEST_F(ImportTest, AnOrderNumberOrAccountInOtherLetterCaseIsTheSameOne)
{
    const struct {
        const char *stored, *reported;
    } cases[] = {{"tb12a", "TB12A"}, {"TB12Z", "tb12z"}, {"tb12z", "TB12Z"}, {"AZ", "az"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.reported);
        const QString stored = QString::fromLatin1(c.stored);
        for (const char *table : {"Sale", "Client", "DictDetail WHERE ID >= 900"})
            pb::sqlca().Execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // A buyer entered by hand, with the account in the stored case.
        pb::sqlca().Execute(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) "
                                           "VALUES (900, 'username', 1, '买家甲')"));
        pb::sqlca().Execute(QStringLiteral("INSERT INTO Client (ID, ClientClass, Username, Alipay) "
                                           "VALUES (7, '1', 900, ?)"),
                            {pb::Value(stored + QStringLiteral("@example.com"))});
        pb::sqlca().Execute(
            QStringLiteral("INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Amount) VALUES "
                           "(3, ?, 7, 0, 1, 1)"),
            {pb::Value(stored)});
        ASSERT_EQ(pb::sqlca().SQLCode, 0) << pb::sqlca().SQLErrText.toStdString();
        pb::sqlca().Commit();
        Order o;
        o.no = QStringLiteral("=\"%1\"").arg(QLatin1String(c.reported));
        o.alipay = QString::fromLatin1(c.reported) + QStringLiteral("@example.com");
        const auto boxes = import({writeReport({o})});
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first().text,
                  QStringLiteral("已导入 0 条订单记录!\n已有的订单：覆盖 1 条，跳过 0 条。"));
        EXPECT_EQ(
            rowOf(QStringLiteral("SELECT group_concat(ID || '|' || OrderNo || '|' || ClientID) FROM Sale"))
                .value(0)
                .toString(),
            QStringLiteral("3|%1|7").arg(QLatin1String(c.reported)));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Client")), 1);

        // A new order of that buyer, the account in the report's case: the same client.
        Order next = o;
        next.no = QStringLiteral("=\"%1-2\"").arg(QLatin1String(c.reported));
        pb::sqlca().Execute(QStringLiteral("UPDATE Client SET Alipay = ? WHERE ID = 7"),
                            {pb::Value(stored + QStringLiteral("@example.com"))});
        pb::sqlca().Commit();
        import({writeReport({next})});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Client")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sale WHERE ClientID = 7")), 2);
    }
}

// A new name of the report that may not be an entry ends the run with
// nothing written, telling the row, the order, the field and why: it only
// looks like an entry's name (a Cyrillic е, a hyphen of another kind, an
// accent that a Chinese character does not take), it holds a mark that turns
// its direction, or it begins with a combining mark.
TEST_F(ImportTest, ANewNameThatLooksLikeAnEntryEndsTheRunTellingWhy)
{
    ASSERT_EQ(
        pb::sqlca().Execute(QStringLiteral(
            "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (501, 'pname', 1, 'Tea', ''), "
            "(601, 'username', 1, '张三', ''), (602, 'consignee', 1, 'A-1', ''), "
            "(603, 'remark', 1, '红茶', '')")),
        0)
        << pb::sqlca().SQLErrText.toStdString();
    pb::sqlca().Commit();
    const struct {
        QString Order::*field;
        const char16_t *value;
        const char16_t *told;
    } cases[] = {
        {&Order::title, u"T\u0435a",
         u"第 2 行（订单 1000000002）的宝贝标题“T\u0435a”与已有的“Tea”看起来一样，但字符不同：U+0435 "
         u"CYRILLIC SMALL LETTER IE（“Tea”中为 U+0065 LATIN SMALL LETTER E），请在报表中改正后再导入。"},
        {&Order::member, u"张三\u202E",
         u"第 2 行（订单 1000000002）的买家会员名“张三<U+202E>”含有改变文字方向的字符（引号中以 <U+202E> "
         u"标出），"
         u"请在报表中改正后再导入。"},
        {&Order::consignee, u"A\u20111",
         u"第 2 行（订单 1000000002）的收货人姓名“A\u20111”与已有的“A-1”看起来一样，但字符不同：U+2011 "
         u"NON-BREAKING HYPHEN（“A-1”中为 U+002D HYPHEN-MINUS），请在报表中改正后再导入。"},
        {&Order::remark, u"红茶\u0301",
         u"第 2 行（订单 1000000002）的订单备注“红茶\u0301”与已有的“红茶”看起来一样，但字符不同：多出 U+0301 "
         u"COMBINING ACUTE ACCENT，请在报表中改正后再导入。"},
        {&Order::title, u"\u0301新品",
         u"第 2 行（订单 1000000002）的宝贝标题“<U+0301>新品”以组合符号开头，"
         u"前面没有可与之组合的字符（引号中以 <U+0301> 标出），请在报表中改正后再导入。"},
        {&Order::member, u"\u0301张三",
         u"第 2 行（订单 1000000002）的买家会员名“<U+0301>张三”以组合符号开头，"
         u"前面没有可与之组合的字符（引号中以 <U+0301> 标出），请在报表中改正后再导入。"},
    };
    const auto stored = [] {
        return rowOf(QStringLiteral("SELECT (SELECT COUNT(*) FROM Sale), (SELECT COUNT(*) FROM Client), "
                                    "(SELECT COUNT(*) FROM DictDetail), (SELECT COUNT(*) FROM Purchase)"));
    };
    for (const auto &c : cases) {
        const QString value = QStringView(c.value).toString();
        SCOPED_TRACE(value.toStdString());
        const QList<pb::Value> before = stored();
        Order fine;
        Order alike;
        alike.no = marked(1000000002);
        alike.alipay = QStringLiteral("yi@example.com");
        alike.*c.field = value;
        const auto shown = import({writeReport({fine, alike}, Enc::Utf8)});
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().text, QStringLiteral("保存数据失败 !\n") + QStringView(c.told).toString());
        EXPECT_EQ(stored(), before);
    }
}

// One report whose buyer and consignee bear one name, 张三, that neither
// class holds: each becomes an entry of its own class, and the client names
// the consignee by the consignee's entry, never by the buyer's.
TEST_F(ImportTest, ABuyerAndAConsigneeOfOneNameAreEntriesOfTheirClasses)
{
    Order o;
    o.member = QStringLiteral("张三");
    o.consignee = QStringLiteral("张三");
    const auto shown = import({writeReport({o}, Enc::Utf8)});
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_TRUE(shown.last().text.startsWith(QStringLiteral("已导入 1 条订单记录!")))
        << shown.last().text.toStdString();
    const auto client =
        rowOf(QStringLiteral("SELECT (SELECT Class || '|' || DName FROM DictDetail d WHERE d.ID = "
                             "c.Username), (SELECT Class || '|' || DName FROM DictDetail d WHERE "
                             "d.ID = c.Consignee) FROM Client c"));
    ASSERT_EQ(client.size(), 2);
    EXPECT_EQ(client[0].toString(), QStringLiteral("username|张三"));
    EXPECT_EQ(client[1].toString(), QStringLiteral("consignee|张三"));
}

// Two new titles of one report take the codes after the largest of the
// class, one each, whatever order the class's entries are read in: 8 and 9
// beside codes 7 and 3; and a third report's title then 10.
TEST_F(ImportTest, NewTitlesOfOneReportTakeTheNextCodesInTurn)
{
    ASSERT_EQ(pb::sqlca().Execute(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) "
                                                 "VALUES (501, 'pname', 7, '乌龙', ''), "
                                                 "(502, 'pname', 3, '红茶', '')")),
              0)
        << pb::sqlca().SQLErrText.toStdString();
    pb::sqlca().Commit();
    Order first, second;
    first.title = QStringLiteral("新品甲");
    second.no = marked(1000000002);
    second.title = QStringLiteral("新品乙");
    import({writeReport({first, second}, Enc::Utf8)});
    Order third;
    third.no = marked(1000000003);
    third.title = QStringLiteral("新品丙");
    import({writeReport({third}, Enc::Utf8, QStringLiteral("more.csv"))});
    const auto codes = [](const char *title) {
        return count(QStringLiteral("SELECT DCode FROM DictDetail WHERE Class = 'pname' AND DName = ?"),
                     {pb::Value(QString::fromUtf8(title))});
    };
    EXPECT_EQ(codes("新品甲"), 8);
    EXPECT_EQ(codes("新品乙"), 9);
    EXPECT_EQ(codes("新品丙"), 10);
}

// The ledger's Class ignores the letter case: entries kept under "PName" and
// "USERNAME" are the import's products and buyers, a new title takes the
// code after theirs, and a new title that looks like one of them is refused.
TEST_F(ImportTest, EntriesOfAClassWrittenInOtherLetterCaseAreItsEntries)
{
    ASSERT_EQ(pb::sqlca().Execute(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) "
                                                 "VALUES (501, 'PName', 7, '乌龙', ''), "
                                                 "(502, 'USERNAME', 4, '买家甲', ''), "
                                                 "(503, 'pName', 2, 'Tea', '')")),
              0)
        << pb::sqlca().SQLErrText.toStdString();
    pb::sqlca().Commit();
    Order known, added;
    known.title = QStringLiteral("乌龙");
    added.no = marked(1000000002);
    added.title = QStringLiteral("新品甲");
    import({writeReport({known, added}, Enc::Utf8)});
    EXPECT_EQ(count(QStringLiteral("SELECT PName FROM Sale WHERE OrderNo = '1000000001'")), 501);
    EXPECT_EQ(count(QStringLiteral("SELECT Username FROM Client")), 502);
    EXPECT_EQ(
        count(QStringLiteral("SELECT DCode FROM DictDetail WHERE Class = 'pname' AND DName = '新品甲'")), 8);

    Order alike;
    alike.no = marked(1000000003);
    alike.title = QStringLiteral("T\u0435a");
    const auto shown = import({writeReport({alike}, Enc::Utf8, QStringLiteral("more.csv"))});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().text.contains(QStringLiteral("与已有的“Tea”看起来一样")))
        << shown.first().text.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sale WHERE OrderNo = '1000000003'")), 0);
}

// A report whose first order brings a new title Tea and whose second a Tеa
// with a Cyrillic е: the second looks like the entry the run has just made,
// and ends the run, telling why; nothing is written.
TEST_F(ImportTest, ANewNameThatLooksLikeOneTheRunAddedEndsIt)
{
    const auto stored = [] {
        return rowOf(QStringLiteral("SELECT (SELECT COUNT(*) FROM Sale), (SELECT COUNT(*) FROM Client), "
                                    "(SELECT COUNT(*) FROM DictDetail)"));
    };
    const QList<pb::Value> before = stored();
    Order tea;
    tea.title = QStringLiteral("Tea");
    Order alike;
    alike.no = marked(1000000002);
    alike.title = QStringLiteral("T\u0435a");
    const auto shown = import({writeReport({tea, alike}, Enc::Utf8)});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().text,
              QStringLiteral(
                  "保存数据失败 !\n第 2 行（订单 1000000002）的宝贝标题“T\u0435a”与已有的“Tea”看起来一样，"
                  "但字符不同：U+0435 CYRILLIC SMALL LETTER IE（“Tea”中为 U+0065 LATIN SMALL LETTER "
                  "E），请在报表中改正后再导入。"));
    EXPECT_EQ(stored(), before);
}

// A name of the report that Unicode reads as an entry's name is that entry:
// half-width katakana, a selector after no emoji, typographic spaces, an
// accent written apart, an emoji drawn as text beside the entry drawn as
// emoji; of two entries of one name and one code, "Ａ茶" (3) and "A茶" (8),
// the one the list shows first. A new name that is an emoji sequence, joined
// (to a part of hair, after a tone of skin too) or with a selector of its
// presentation, or wholly Cyrillic, is stored as the report writes it.
TEST_F(ImportTest, ANameUnicodeReadsAlikeIsItsEntryAndANewOneIsStoredAsWritten)
{
    ASSERT_EQ(
        pb::sqlca().Execute(
            QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                           "(8, 'pname', 9, 'A茶', ''), (3, 'pname', 9, 'Ａ茶', ''), "
                           "(502, 'pname', 2, 'カタカナ', ''), (503, 'pname', 3, '红茶', ''), "
                           "(504, 'pname', 4, '白 茶', ''), (505, 'pname', 5, 'café', ''), "
                           "(507, 'pname', 7, 'Tea', ''), (601, 'username', 1, '王五', ''), "
                           "(506, 'pname', 6, ?, ''), (508, 'pname', 8, ?, ''), (509, 'pname', 9, ?, '')"),
            {pb::Value(QStringLiteral("\U0001F469\U0001F4BB茶")), pb::Value(QStringLiteral("\u2764\uFE0F茶")),
             pb::Value(QStringLiteral("\U0001F469\U0001F9B0茶"))}),
        0)
        << pb::sqlca().SQLErrText.toStdString();
    pb::sqlca().Commit();
    const struct {
        const char16_t *title;
        int product; // 0: a new entry named as written
    } cases[] = {
        {u"a茶", 3},
        {u"ａ茶", 3},
        {u"A茶", 8},
        {u"ｶﾀｶﾅ", 502},
        {u"红茶\uFE0F", 503},
        {u"白\u2000茶", 504},
        {u"白\u200A茶", 504},
        {u"白\u205F茶", 504},
        {u"cafe\u0301", 505},
        {u"\u2764\uFE0E茶", 508}, // the emoji drawn as text
        {u"\u2764茶", 508},
        {u"\U0001F469\u200D\U0001F4BB茶", 0},
        {u"\u2615\uFE0F茶", 0},
        {u"\u231A\uFE0E茶", 0},
        {u"\U0001F469\u200D\U0001F9B0茶", 0}, // beside the same unjoined
        {u"\U0001F469\U0001F3FD\u200D\U0001F4BB茶", 0},
        {u"\u0427\u0430\u0439", 0},
    };
    QList<Order> orders;
    for (int k = 0; k < int(std::size(cases)); ++k) {
        Order o;
        o.no = marked(1000000001 + k);
        o.title = QStringView(cases[k].title).toString();
        o.member = QStringLiteral("王五\uFE0F");
        orders << o;
    }
    const long entries = count(QStringLiteral("SELECT MAX(ID) FROM DictDetail"));
    import({writeReport(orders, Enc::Utf8)}, true, false);
    for (int k = 0; k < int(std::size(cases)); ++k) {
        const QString title = QStringView(cases[k].title).toString();
        SCOPED_TRACE(title.toStdString());
        const auto sale = rowOf(QStringLiteral("SELECT PName, (SELECT Username FROM Client c WHERE c.ID = "
                                               "Sale.ClientID) FROM Sale WHERE OrderNo = ?"),
                                {pb::Value(QString::number(1000000001 + k))});
        ASSERT_EQ(sale.size(), 2);
        EXPECT_EQ(sale[1].toString(), QStringLiteral("601"));
        if (cases[k].product) {
            EXPECT_EQ(sale[0].toLong(), cases[k].product);
            continue;
        }
        EXPECT_GT(sale[0].toLong(), entries);
        EXPECT_EQ(dname(sale[0]), title);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DictDetail WHERE ID > ? AND Class = 'pname'"),
                    {pb::Value(entries)}),
              6);
}

namespace
{

// The sale editor and the order import beside a large dictionary.
class ImportBesideTheBoxes : public tallyra::test::EditorTest
{
};

} // namespace

// Beside a dictionary of thousands of products, each name of a report is
// the entry the sale editor's product box takes for the same name typed:
// the exact name over a look-alike stored with a space, the name trimmed,
// the same name with a mark, in another width or case (of two, the one the
// list shows first), half-width katakana, a typographic space. No product
// is added.
TEST_F(ImportBesideTheBoxes, EachNameIsTheEntryTheBoxTakes)
{
    gsversion = QStringLiteral("2");
    gsopname = QStringLiteral("Admin");
    // 2,000 products 商品k; look-alikes stored with a space before 商品7 and
    // 商品1500; Tea-12 and tea-12 with one code; Ａ茶 and A茶 with one code;
    // カタカナ and 白 茶.
    onFile("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 2000) "
           "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) SELECT 10000 + k, 'pname', k, '商品' "
           "|| k, "
           "'' FROM n;"
           "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (20007, 'pname', 0, '商品7 ', "
           "''), "
           "(21500, 'pname', 0, ' 商品1500', ''), (30001, 'pname', 3000, 'tea-12', ''), "
           "(30000, 'pname', 3000, 'Tea-12', ''), (8, 'pname', 3001, 'A茶', ''), (3, 'pname', 3001, 'Ａ茶', "
           "''), "
           "(30002, 'pname', 3002, 'カタカナ', ''), (30003, 'pname', 3003, '白 茶', '');");
    const char16_t *names[] = {
        u"商品7",        u"商品1500",   u" 商品1500\u3000", u"商品7 ", u"商品2000\u200B",
        u"商品１９９９", u"ＴＥＡ-12",  u"tea-12",          u"ａ茶",   u"A茶",
        u"ｶﾀｶﾅ",         u"白\u200A茶", u"商品88\uFE0F",
    };
    const QString products = QStringLiteral("SELECT COUNT(*) FROM DictDetail WHERE Class = 'pname'");
    const QString before = one(products);

    QStringList boxes;
    for (const char16_t *name : names) {
        const QString text = QStringView(name).toString();
        SCOPED_TRACE(("\"" + text + "\"").toStdString());
        pb::ScopedMessageBoxAnswers answers;
        drive<w_sale>(QStringLiteral("new"), [&](w_sale &w) {
            ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_1, QStringLiteral("pname"), text, ByHand::Pasted));
            boxes << w.dw_1->GetItemString(1, QStringLiteral("pname"));
        });
    }
    EXPECT_EQ(boxes, (QStringList{"10007", "11500", "11500", "20007", "12000", "11999", "30000", "30001", "3",
                                  "8", "30002", "30003", "10088"}));
    ASSERT_EQ(boxes.size(), qsizetype(std::size(names)));

    QList<Order> orders;
    for (int k = 0; k < int(std::size(names)); ++k) {
        Order o;
        o.no = marked(1000000001 + k);
        o.title = QStringView(names[k]).toString();
        orders << o;
    }
    const auto shown = importReports(
        {writeReportIn(shop->path(), QStringLiteral("orders.csv"), report(orders).toUtf8())}, true, false);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().text.startsWith(QStringLiteral("已导入 13 条订单记录!")))
        << shown.last().text.toStdString();
    QStringList imported;
    for (int k = 0; k < int(std::size(names)); ++k)
        imported << one(QStringLiteral("SELECT PName FROM Sale WHERE OrderNo = '%1'").arg(1000000001 + k));
    EXPECT_EQ(imported, boxes);
    // The box took each name for an entry (its id), and the import added none.
    for (const QString &id : boxes)
        EXPECT_LT(id.toInt(), 40000) << id.toStdString();
    EXPECT_EQ(one(products), before);
}
