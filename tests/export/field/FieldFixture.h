#pragma once

#include "export/field/n_dwr_field.h"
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
};

// The source text of a small freeform DataWindow: columns id (long), name
// char(20), amount decimal(2), status char(10) with a code table, day date;
// a text, a computed field and objects with expressions.
QString sampleSyntax();

} // namespace tallyra::test
