#include "ledger/w_import_taobao.h"

#include <QFileInfo>
#include <QPushButton>

#include <algorithm>

#include "app/SaveTransaction.h"
#include "app/globals.h"
#include "ledger/EditorForm.h"
#include "ledger/of_import_orders.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/MessageBox.h"

namespace ledger
{

namespace
{

const QString kTaobaoFace = QStringLiteral("微软雅黑");
const qint64 kWindowText = 33554432;
const qint64 kButtonFace = 67108864;
// Fields of an order line of the report.
constexpr long kOrderFields = 32;

template <class C> C *styled(C *c, int x, int y, int w, int h)
{
    c->setGeometry(x, y, w, h);
    c->setFont(kTaobaoFace, 10, 400);
    c->setTextColor(kWindowText);
    c->setBackColor(kButtonFace);
    return c;
}

// Why a report could not be loaded, in the user's words; "" when it loaded.
QString loadFailure(long rc, const QString &name)
{
    switch (rc) {
    case -1:
        return QStringLiteral("文件“%1”中没有订单记录（第 2 行起为空）。").arg(name);
    case -2:
        return QStringLiteral("文件“%1”是空文件。").arg(name);
    case -4:
        return QStringLiteral("文件“%1”不是文本格式的订单报表，请选择从淘宝导出的 CSV 文件。").arg(name);
    case -5:
        return QStringLiteral("无法打开文件“%1”。").arg(name);
    case -7:
        return QStringLiteral("读取文件“%1”时出错。").arg(name);
    case -8:
        return QStringLiteral("文件“%1”不是 CSV 文件（*.csv）。").arg(name);
    default:
        return rc < 0 ? QStringLiteral("无法读取文件“%1”（错误 %2）。").arg(name).arg(rc) : QString();
    }
}

// "第 5、9 行": the first few line numbers of a list.
QString linesText(const QList<long> &lines)
{
    constexpr qsizetype kShown = 10;
    QStringList numbers;
    for (qsizetype i = 0; i < std::min(lines.size(), kShown); ++i)
        numbers << QString::number(lines.at(i));
    QString text = QStringLiteral("第 %1 行").arg(numbers.join(u'、'));
    if (lines.size() > kShown)
        text += QStringLiteral("等 %1 行").arg(lines.size());
    return text;
}

// The name a shop owner knows an encoding by; the marketplace's Chinese
// encoding, read as GB18030 and code page 936 read it, is "GBK" to them.
QString encodingName(pb::TextEncoding encoding)
{
    switch (encoding) {
    case pb::TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case pb::TextEncoding::Gb18030:
        return QStringLiteral("GBK");
    case pb::TextEncoding::Utf16LE:
    case pb::TextEncoding::Utf16BE:
        return QStringLiteral("UTF-16");
    case pb::TextEncoding::Utf32LE:
    case pb::TextEncoding::Utf32BE:
        return QStringLiteral("UTF-32");
    }
    return {};
}

// The encodings a report may be in: "UTF-8、GBK、UTF-16 或 UTF-32".
QString readableEncodings()
{
    QStringList names;
    for (pb::TextEncoding encoding : pb::kTextEncodings)
        names << encodingName(encoding);
    names.removeDuplicates();
    const QString last = names.takeLast();
    return names.join(u'、') + QStringLiteral(" 或 ") + last;
}

// What a load left out, in the user's words; "" when it left out nothing.
QString loadNotes(long rc, const pb::DwEngine::ImportNotes &notes, const QString &name)
{
    if (rc == -4 && !notes.foreignEncoding.isEmpty())
        return QStringLiteral("文件“%1”看来是 %2 编码的文本，文件未载入。只能读取 %3 "
                              "编码的报表，请把它另存为其中一种编码后再打开。")
            .arg(name, notes.foreignEncoding, readableEncodings());
    if (rc == -9)
        return QStringLiteral("文件“%1”的第 %2 行不是有效的 %3 文本，文件未载入。请修正该行后再打开。")
            .arg(name)
            .arg(notes.invalidTextLine)
            .arg(encodingName(notes.encoding));
    QStringList said;
    if (!notes.shortLines.isEmpty())
        said << QStringLiteral("%1的字段少于 %2 个，不是完整的订单记录，未载入。")
                    .arg(linesText(notes.shortLines))
                    .arg(kOrderFields);
    if (!notes.longLines.isEmpty())
        said << QStringLiteral("%1的字段多于标题行，可能有未加引号的逗号，未载入。")
                    .arg(linesText(notes.longLines));
    if (notes.recordsAfterEnd > 0)
        said << QStringLiteral(
                    "一个文件最多载入 999 条订单，其后的 %1 条未载入，请把它们放到另一个文件中再打开。")
                    .arg(notes.recordsAfterEnd);
    if (said.isEmpty())
        return {};
    return QStringLiteral("文件“%1”：\n").arg(name) + said.join(u'\n');
}

} // namespace

w_import_taobao::w_import_taobao()
{
    setResponseFrame(QStringLiteral("w_import_taobao"), QStringLiteral("导入淘宝记录"), kButtonFace);
    Resize(3442, 1784);

    cbx_2 = styled(new pb::CheckBox(this, QStringLiteral("cbx_2"),
                                    QStringLiteral("无进货记录时，自动生成单价为 0 的进货记录")),
                   855, 104, 1285, 96);
    cbx_2->setChecked(true);
    cbx_1 = styled(new pb::CheckBox(this, QStringLiteral("cbx_1"), QStringLiteral("存在相同记录时覆盖")), 855,
                   12, 745, 96);
    cbx_1->setChecked(true);

    cb_import = styled(new pb::CommandButton(this, QStringLiteral("cb_import"), QStringLiteral("导入(&I)")),
                       3008, 44, 375, 120);
    cb_import->setTabOrder(20);
    cb_import->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        wf_import();
        return 0L;
    });

    p_1 = new pb::Picture(this, QStringLiteral("p_1"));
    p_1->setGeometry(55, 40, 640, 140);
    p_1->setOriginalSize(true);
    p_1->setPictureName(QStringLiteral("src\\taobao_logo.png"));

    cb_open = styled(new pb::CommandButton(this, QStringLiteral("cb_open"), QStringLiteral("打开(&O)")), 2551,
                     44, 375, 120);
    cb_open->setTabOrder(20);
    cb_open->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        wf_open();
        return 0L;
    });
    // Enter clicks neither: an import starts only by its own button.
    for (pb::CommandButton *b : {cb_import, cb_open}) {
        b->button()->setAutoDefault(false);
        b->button()->setDefault(false);
    }

    dw_1 = new pb::DataWindow(this, QStringLiteral("dw_1"));
    dw_1->setGeometry(18, 220, 3378, 1444);
    dw_1->setHScrollBar(true);
    dw_1->setVScrollBar(true);
    dw_1->SetDataObject(QStringLiteral("d_sale_import"));
    dw_1->setImportRequiredFields(kOrderFields);
    // The report's header line holds the titles the list shows; the encoding
    // in which it reads so is the report's.
    QStringList titles;
    const int columns = dw_1->Describe(QStringLiteral("DataWindow.Column.Count")).toInt();
    for (int i = 1; i <= columns; ++i)
        titles << dw_1->Describe(dw_1->Describe(QStringLiteral("#%1.name").arg(i)) +
                                 QStringLiteral("_t.text"));
    dw_1->setImportHeaderTitles(titles);
    // Every order the import takes holds one of these; a file that holds one
    // in GBK's bytes is GBK, however short.
    dw_1->setImportKnownWords(importedStates());
    dw_1->setTabOrder(10);

    setEvent(QStringLiteral("open"), [this](const pb::EventArgs &) {
        dw_1->Modify(QStringLiteral("datawindow.readonly=yes"));
        return 0L;
    });
}

void w_import_taobao::wf_open()
{
    QString path;
    QString name;
    if (pb::GetFileOpenName(QStringLiteral("选择文件"), path, name, QStringLiteral("csv"),
                            QStringLiteral("CSV文件(*.csv),*.csv")) != 1)
        return;
    // Lines 2 to 1000: the header line is no order, and a report holds 999 at most.
    const long rc = dw_1->ImportFile(path, 2, 1000, 1, kOrderFields);
    for (const auto &f : dw_1->lastImportNotes().unconverted)
        unconverted_.insert({f.row, f.column}, f.text);
    const QString file = name.isEmpty() ? QFileInfo(path).fileName() : name;
    QString why = loadNotes(rc, dw_1->lastImportNotes(), file);
    if (why.isEmpty())
        why = loadFailure(rc, file);
    if (!why.isEmpty())
        pb::MessageBox(QStringLiteral("提示信息"), why, pb::Icon::Exclamation);
}

void w_import_taobao::wf_import()
{
    if (dw_1->RowCount() == 0) {
        pb::MessageBox(QStringLiteral("提示信息"), QStringLiteral("没有可导入的数据!"));
        return;
    }
    ImportOptions options;
    options.overwrite = cbx_1->Checked();
    options.placeholderPurchase = cbx_2->Checked();
    options.preparedBy = gsopname;
    options.unconverted = unconverted_;
    ImportCounts counts;
    SaveTransaction save(pb::sqlca());
    if (!of_import_orders(*dw_1, options, save, counts)) {
        save.showFailure();
        return;
    }
    pb::MessageBox(QStringLiteral("提示信息"), importCountText(counts));
    afterAdd();
    pb::Close(this);
}

} // namespace ledger
