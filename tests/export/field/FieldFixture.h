#pragma once

#include "export/field/n_dwr_field.h"
#include "platform/datawindow/DataStore.h"

#include <gtest/gtest.h>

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

// The source text of a small freeform DataWindow: columns id (long), name
// char(20), amount decimal(2), status char(10) with a code table, day date;
// a text, a computed field and objects with expressions.
QString sampleSyntax();

} // namespace tallyra::test
