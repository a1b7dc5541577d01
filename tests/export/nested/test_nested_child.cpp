#include "export/field/n_dwr_field.h"

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "tests/export/nested/NestedFixture.h"

#include <gtest/gtest.h>

namespace
{

// A report control's object with its nested-report members in reach.
class ReportField : public n_dwr_field
{
public:
    using n_dwr_field::ids_reportdata;
    using n_dwr_field::idwc_child_cache;
    using n_dwr_field::il_child_cache_row;
    using n_dwr_field::of_copy_parent_report;
    using n_dwr_field::of_dwc2ds;
    using n_dwr_field::of_nested_child;

    explicit ReportField(pb::PowerObject &source)
    {
        of_register(&source, nullptr, nullptr, 0, 0, 0, false);
        is_dwo_name = QStringLiteral("dw_sales");
        ii_dwo_type = dt_report;
    }
};

using NestedChild = tallyra::test::ClientSalesTest;

} // namespace

TEST_F(NestedChild, EachParentRowsSalesCopiedIntoAStore)
{
    retrieveClients();
    ReportField f(clients);
    ASSERT_EQ(f.of_copy_parent_report(), 1);
    EXPECT_EQ(f.il_child_cache_row, 1);
    EXPECT_EQ(f.ids_reportdata->Describe("datawindow.processing"), "5");
    const struct {
        int row;
        QString orders;
    } cases[] = {{1, "A1,A2"}, {2, ""}, {3, "B1"}};
    for (const auto &c : cases) {
        pb::DataWindowChild *child = f.of_nested_child(c.row);
        ASSERT_NE(child, nullptr) << c.row;
        EXPECT_EQ(f.il_child_cache_row, c.row);
        std::unique_ptr<pb::DataStore> ds = f.of_dwc2ds(*child, true);
        ASSERT_TRUE(ds);
        EXPECT_EQ(orders(*ds), c.orders) << c.row;
        EXPECT_EQ(ds->Describe("amount.type"), "column") << "the child's definition";
        // Copied, not moved: the child keeps its rows, and the copy stands on its own.
        EXPECT_EQ(orders(*child), c.orders);
        if (ds->RowCount() > 0)
            ds->DeleteRow(1);
        EXPECT_EQ(orders(*child), c.orders);
    }
    // The parent itself is left as it was.
    EXPECT_EQ(clients.GetItemString(1, "name"), "张三");
}

TEST_F(NestedChild, ChildCopyWithoutRowsUnlessAsked)
{
    retrieveClients();
    pb::DataWindowChild *child = nullptr;
    ASSERT_EQ(clients.GetChild("dw_sales", &child), 1);
    ASSERT_EQ(child->RowCount(), 2);
    ReportField f(clients);
    for (std::optional<bool> copy : {std::optional<bool>(false), std::optional<bool>()}) {
        std::unique_ptr<pb::DataStore> ds = f.of_dwc2ds(*child, copy);
        EXPECT_TRUE(ds->hasObject());
        EXPECT_EQ(ds->RowCount(), 0);
        EXPECT_EQ(ds->Describe("orderno.type"), "column");
    }
    // The groups of the copy follow its rows: one group per order number.
    std::unique_ptr<pb::DataStore> ds = f.of_dwc2ds(*child, true);
    EXPECT_EQ(ds->FindGroupChange(2, 1), 2);
    // The source is asked for its static form first, and keeps it.
    EXPECT_EQ(child->Describe("datawindow.crosstab.staticmode").toLower(), "yes");
}

TEST_F(NestedChild, FailedLookupKeepsNothingAndTheNextCallTriesAgain)
{
    retrieveClients();
    ReportField f(clients);
    ASSERT_EQ(f.of_copy_parent_report(), 1);
    // Parent row 3 is looked up under a name the copy does not know: it fails.
    f.is_dwo_name = QStringLiteral("dw_none");
    EXPECT_EQ(f.of_nested_child(3), nullptr);
    EXPECT_EQ(f.il_child_cache_row, -1);
    EXPECT_TRUE(f.idwc_child_cache.isNull()) << "no child kept from the failure";
    // The next call for the same row looks up again, and finds the row's own
    // sales: the row is not moved a second time.
    f.is_dwo_name = QStringLiteral("dw_sales");
    pb::DataWindowChild *child = f.of_nested_child(3);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(f.il_child_cache_row, 3);
    EXPECT_EQ(orders(*child), "B1");
    EXPECT_EQ(f.ids_reportdata->GetItemString(1, "name"), "王五");
    // Asked again at once, the same child is answered without a move.
    EXPECT_EQ(f.of_nested_child(3), child);
    EXPECT_EQ(f.ids_reportdata->GetItemString(1, "name"), "王五");
}

TEST_F(NestedChild, OnlyATopLevelParentWithRowsIsCopied)
{
    retrieveClients();
    pb::DataWindowChild *child = nullptr;
    ASSERT_EQ(clients.GetChild("dw_sales", &child), 1);
    ReportField nested(*child);
    EXPECT_EQ(nested.of_copy_parent_report(), -1) << "a report inside a nested report";
    EXPECT_EQ(nested.ids_reportdata->RowCount(), 0);

    pb::DataStore empty;
    ASSERT_EQ(empty.Create(clients.Describe("datawindow.syntax")), 1);
    ReportField none(empty);
    EXPECT_EQ(none.of_copy_parent_report(), -1) << "a parent without rows";
    EXPECT_EQ(none.of_nested_child(1), nullptr);

    ReportField unknown(clients);
    unknown.is_dwo_name = QStringLiteral("dw_none");
    EXPECT_EQ(unknown.of_copy_parent_report(), -1) << "GetChild's answer";
    EXPECT_EQ(unknown.il_child_cache_row, -1);
}
