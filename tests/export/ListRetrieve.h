#pragma once

#include <QString>
#include <gtest/gtest.h>

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/db/Transaction.h"

namespace tallyra::test
{

// A main-window list retrieved, with the rows of every drop-down read as the
// main window reads them (the dictionary's children by the column's name).
inline void retrieveListWithDropDowns(pb::DataStore &ds, const QString &name)
{
    ASSERT_EQ(ds.SetDataObject(name), 1);
    ds.SetTransObject(&pb::sqlca());
    ASSERT_GT(ds.Retrieve(), 0) << ds.lastDbErrText().toStdString();
    for (const QString &o : ds.Describe("DataWindow.Objects").split('\t')) {
        const QString dddw = ds.Describe(o + ".dddw.name");
        if (ds.Describe(o + ".type") != "column" || dddw == "!" || dddw == "?" || dddw.isEmpty())
            continue;
        pb::DataWindowChild *child = nullptr;
        ASSERT_EQ(ds.GetChild(o, &child), 1);
        child->SetTransObject(&pb::sqlca());
        if (dddw == "d_dddw_dict" || dddw == "d_dddw_dict_all")
            child->Retrieve({pb::Value(o)});
        else
            child->Retrieve();
    }
}

} // namespace tallyra::test
