#pragma once

#include "export/field/n_dwr_field.h"
#include "export/writer/n_dwr_worksheet.h"
#include "platform/datawindow/DataStore.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <memory>

namespace tallyra::test
{

// A DataStore made from DataWindow source text with rows put in by the test,
// and control objects registered with it (no workbook).
class FieldTest : public ::testing::Test
{
protected:
    // Builds the store; fails the test when the source does not parse.
    void make(const QString &syntax);
    // A control registered with the store at the given base and initialised.
    std::unique_ptr<n_dwr_field> field(const QString &name, int16_t type, int32_t baseX = 0,
                                       int32_t baseY = 0, int32_t subbandY = 0);

    std::unique_ptr<pb::DataStore> ds;
};

// A control whose description answers come from a table; requests it was not
// given an answer for get "!". Every request is recorded.
class ScriptedField : public n_dwr_field
{
public:
    QHash<QString, QString> answers;
    mutable QStringList requests;

    QString of_describe(const QString &as_expr) const override
    {
        if (requestorEngine() == nullptr)
            return QStringLiteral("!");
        requests << as_expr;
        return answers.value(as_expr, QStringLiteral("!"));
    }
    // The row height as a scripted evaluate request, recorded like the others.
    int32_t of_rowheight(int32_t al_row) override
    {
        bool ok = false;
        const int32_t height =
            of_describe(QStringLiteral("evaluate('rowheight()', %1)").arg(al_row)).toInt(&ok);
        return ok ? height : 0;
    }
    // Bound to a store so the requestor kind is known.
    explicit ScriptedField(pb::DataStore &ds, int32_t rows = 10)
    {
        of_register(&ds, nullptr, nullptr, 0, 0, 0, false);
        is_dwo_name = QStringLiteral("c");
        il_dw_row_count = rows;
    }
    using n_dwr_field::ib_disable_lookup_display;
    using n_dwr_field::ii_column_display_type;
    using n_dwr_field::il_cached_y2;
    using n_dwr_field::is_expr_x2;
    using n_dwr_field::of_get_column_display_type;
    using n_dwr_field::of_getdddwcolumnids;
};

// The source text of a small freeform DataWindow: columns id (long), name
// char(20), amount decimal(2), status char(10) with a code table, day date;
// a text, a computed field and objects with expressions.
QString sampleSyntax();

// The cell the band writes is the control's value: numbers, dates and
// date-times as numbers, texts as texts, null as an empty text.
inline void expectCellOf(const pb::Value &v, const n_dwr_cell &cell)
{
    switch (v.type()) {
    case pb::Value::Type::Number:
        EXPECT_TRUE(cell.number);
        EXPECT_EQ(cell.value, v.toDouble());
        break;
    case pb::Value::Type::Date:
        EXPECT_TRUE(cell.number);
        EXPECT_EQ(cell.value, n_dwr_worksheet::serialOf(v.toDate()));
        break;
    case pb::Value::Type::DateTime:
        EXPECT_TRUE(cell.number);
        EXPECT_EQ(cell.value, n_dwr_worksheet::serialOf(v.toDateTime()));
        break;
    case pb::Value::Type::String:
        EXPECT_FALSE(cell.number);
        EXPECT_EQ(cell.text.toString(), v.toString());
        break;
    default:
        EXPECT_FALSE(cell.number);
        EXPECT_TRUE(cell.text.isEmpty());
        break;
    }
}

} // namespace tallyra::test
