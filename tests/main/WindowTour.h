#pragma once

// Every window and dialog the wired program opens, in each edition: the
// ledger and rights they need, and a tour that opens them one after the other.

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "tests/mainwin/MainFixture.h"

namespace pb
{
class DataWindow;
class Window;
namespace dw
{
struct DwObject;
}
} // namespace pb

namespace tallyra::test
{

struct Edition {
    const char *version;
    const char *payway;
};

// Both editions, each with and without instalments (::testing::ValuesIn).
inline constexpr Edition kEveryEdition[] = {{"1", "0"}, {"1", "1"}, {"2", "0"}, {"2", "1"}};

void PrintTo(const Edition &e, std::ostream *os);
// "Edition1Payway0".
std::string editionName(const ::testing::TestParamInfo<Edition> &info);

// A ledger holding one client, one sale of that client and one purchase (so
// that the editors also open on a record), an operator who may use every
// command, and the settings of the edition under test.
// The columns of a form that take typing in `row`, in tab order: a tab order
// above 0, shown and not protected in that row (the row's expressions), in a
// control that is not read-only. Drop-downs, check boxes and display-only
// boxes among them.
QStringList typingColumns(pb::DataWindow &dw, long row);
// The detail band's object of the column `name`, or null.
const pb::dw::DwObject *detailColumn(pb::DataWindow &dw, const QString &name);

class WindowTour : public MainTest, public ::testing::WithParamInterface<Edition>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the main window, then every dialog of its commands as the wiring
    // opens them (the record editors for a new record and for record 1), the
    // instalments of sale 1 and the windows of the menu, and hands each to
    // `visit` while it is open. Answers the windows that were not visited.
    QStringList tour(const std::function<void(pb::Window &)> &visit);

private:
    int32_t savedOperator_ = 0;
};

} // namespace tallyra::test
