/*
 * Checks that events raised by name through a pb::PowerObject reference arrive at the overriding
 * methods of the service behind it. A recording subclass answers each operation with a fixed or
 * derived value and appends a text for the call to one shared list, so the test can see which
 * operation ran and when. The test posts first and triggers second without clearing the list, so
 * the later expectation still holds the earlier call.
 */
#include "export/field/n_dwr_service_base.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace
{

// A service that records which of its operations ran, with their arguments.
class RecordingService : public n_dwr_service_base
{
public:
    // Kept in call order and compared as a whole, so an extra call fails the test just as a
    // missing one does.
    QStringList calls;

    void ue_cancel() override { calls << "ue_cancel"; }
    void ue_process_work() override { calls << "ue_process_work"; }
    int of_analyse_dw(int16_t percent) override
    {
        return note("of_analyse_dw " + QString::number(percent), 5);
    }
    int of_cancel() override { return note("of_cancel", 1); }
    int of_close() override { return note("of_close", 1); }
    int of_create(pb::PowerObject *, n_dwr_workbook *, const QString &file) override
    {
        return note("of_create/3 " + file, 3);
    }
    int of_create(pb::PowerObject *, n_dwr_workbook *, const QString &file, n_dwr_service_parm *,
                  n_dwr_nested_service_parm *) override
    {
        return note("of_create/5 " + file, 5);
    }
    QString of_describe(const QString &expr) override
    {
        note("of_describe", 0);
        return "described " + expr;
    }
    // note hands the row back unchanged, so row 7 alone answers true.
    bool of_is_newpage(int32_t row) override { return note("of_is_newpage", row) == 7; }
    QString of_modify(const QString &expr) override
    {
        note("of_modify", 0);
        return "modified " + expr;
    }
    int of_process() override { return note("of_process", -1); }
    int of_process_work() override { return note("of_process_work", 1); }
    int of_register_dynamic(pb::PowerObject *) override { return note("of_register_dynamic", 1); }
    int32_t of_rowcount() override { return note("of_rowcount", 60000); }
    int of_set_col_width() override { return note("of_set_col_width", 1); }

protected:
    void of_reset_metadata_cache() override { calls << "of_reset_metadata_cache"; }

private:
    // Records the call and passes the answer through, which lets an override do both in one return
    // statement.
    int note(const QString &call, int answer)
    {
        calls << call;
        return answer;
    }
};

} // namespace

TEST(n_dwr_service_base, EventsCalledByNameReachTheService)
{
    RecordingService service;
    pb::PowerObject &object = service; // how the progress window holds it

    // Posted: runs only once the event loop delivers it.
    EXPECT_EQ(object.PostEvent("ue_process_work"), 1);
    EXPECT_TRUE(service.calls.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(service.calls, QStringList{"ue_process_work"});

    // Triggered: at once, whatever the case of the name.
    object.TriggerEvent("UE_Cancel");
    EXPECT_EQ(service.calls, QStringList({"ue_process_work", "ue_cancel"}));

    // An unknown name is answered with -1 by both calls, the post included, without waiting for
    // the event loop.
    EXPECT_EQ(object.TriggerEvent("ue_no_such_event"), -1);
    EXPECT_EQ(object.PostEvent("ue_no_such_event"), -1);
}
