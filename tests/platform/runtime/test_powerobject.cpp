/*
 * Checks that a PowerObject finds its handlers by name whatever the case, and that a posted event
 * waits for the Qt event loop and is dropped when its object dies first.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/runtime/PowerObject.h"

TEST(PowerObject, EventsByNameIgnoreCase)
{
    pb::PowerObject o;
    int calls = 0;
    o.setEvent("ue_AfterAdd", [&](const pb::EventArgs &a) {
        ++calls;
        return a.isEmpty() ? 1L : long(a.first().toLong());
    });
    EXPECT_EQ(o.TriggerEvent("UE_AFTERADD"), 1);
    EXPECT_EQ(o.TriggerEvent("ue_afteradd", {pb::Value(5)}), 5);
    EXPECT_EQ(o.TriggerEvent("ue_nothing"), -1);
    EXPECT_EQ(calls, 2);
}

TEST(PowerObject, PostedEventRunsLaterAndNotAfterDestruction)
{
    int calls = 0;
    {
        pb::PowerObject o;
        o.setEvent("ue_x", [&](const pb::EventArgs &) { return ++calls; });
        EXPECT_EQ(o.PostEvent("ue_x"), 1);
        EXPECT_EQ(o.PostEvent("ue_missing"), -1);
        EXPECT_EQ(calls, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
        // Still queued when o is destroyed, so the count must stay at 1.
        o.PostEvent("ue_x");
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}
