/*
 * Turns a product, six number ranges and an optional span of days into the answer of the profit
 * analysis dialog. The open step sets start values in the one row; the OK step reads them back,
 * checks them and only then builds the clauses, so a failed check leaves the dialog open with what
 * was typed. The days are kept out of the expression and follow it as a tail of their own.
 */
#include "query/w_query_analyse.h"

#include "app/globals.h"

namespace query
{

namespace
{

// The ranges in the order their clauses are written, with the form's start
// and end boxes and the list's column.
struct AnalyseRange {
    const char *start;
    const char *end;
    const char *name;
};
// Entry i belongs to r[i] in cb_ok_clicked, which counts to a fixed 6 and names r[0] to r[5] one
// by one. A new entry needs both changed, and its two boxes added to the zeros set in ue_open.
const AnalyseRange kRanges[] = {
    {"sqty1", "sqty2", "Sqty"},          {"pprice1", "pprice2", "Pprice"},
    {"pamount1", "pamount2", "Pamount"}, {"sprice1", "sprice2", "Sprice"},
    {"samount1", "samount2", "Samount"}, {"sprofit1", "sprofit2", "Sprofit"},
};

} // namespace

w_query_analyse::w_query_analyse()
    : w_query_frame(QStringLiteral("w_query_analyse"), QStringLiteral("利润分析查询"),
                    QStringLiteral("d_analyse_q"), 1800, 1220, QRect(23, 16, 1750, 1010), 867, 1066)
{
}

void w_query_analyse::ue_open()
{
    if (gsversion == u"1")
        dw_1->Modify(QStringLiteral("dealtime_t.Text = '销售时间：'"));
    const long row = prepareForm();
    startDays(row);
    dw_1->SetItem(row, QStringLiteral("f_pname"), pb::Value(QString::fromUtf16(kAll)));
    for (const char *c : {"sqty1", "sqty2", "pprice1", "pprice2", "pamount1", "pamount2", "sprice1",
                          "sprice2", "samount1", "samount2", "sprofit1", "sprofit2"})
        dw_1->SetItem(row, QString::fromLatin1(c), pb::Value(0.0));
}

void w_query_analyse::cb_ok_clicked()
{
    dw_1->AcceptText();
    const long row = dw_1->GetRow();
    Range r[6];
    for (int i = 0; i < 6; ++i)
        r[i] = {number(row, QString::fromLatin1(kRanges[i].start)),
                number(row, QString::fromLatin1(kRanges[i].end))};
    if (!rangesPass({r[0], r[1], r[2], r[3], r[4], r[5]},
                    QStringLiteral("数量、均价、金额、利润应大于等于0 !"),
                    QStringLiteral("数量、均价、金额、利润的起始值应小于截止值 !")))
        return;
    bool days = false;
    QDate first, last;
    if (!readDays(row, &days, &first, &last))
        return;

    const std::optional<QString> allId = readAllId();
    if (!allId)
        return;
    QueryFilter f(*allId);
    f.coded(QStringLiteral(" AND Pname = '"), text(row, QStringLiteral("f_pname")), QStringLiteral("' "));
    for (int i = 0; i < 6; ++i) {
        const QString name = QString::fromLatin1(kRanges[i].name);
        // Boxes 2 and 10 of the first entry give " AND Sqty >= 2 AND Sqty <= 10"; a range left at
        // 0 and 0 adds no clause.
        f.range(QStringLiteral(" AND %1 >= ").arg(name), QStringLiteral(" AND %1 <= ").arg(name), r[i]);
    }
    QString out = f.text();
    // first and last are set only when days is true. The tail is 23 characters long: ";;", ten for
    // each date and the comma.
    if (days)
        out += QStringLiteral(";;") + first.toString(QStringLiteral("yyyy-MM-dd")) + u',' +
               last.toString(QStringLiteral("yyyy-MM-dd"));
    answer(out);
}

} // namespace query
