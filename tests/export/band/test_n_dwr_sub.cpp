/*
 * Checks how a layout's unit code is turned into horizontal and vertical coefficients, and how the
 * converter answers for the code made current. The converter is built either from explicit screen
 * figures, which gives fixed numbers to compare with, or from the running screen, whose result
 * must match what a worksheet hands on. Readings for the current units depend on an earlier
 * of_set_cur_units call and are 0 before it. The last test covers the temporary folder path.
 */
#include "export/band/n_dwr_sub.h"

#include "export/band/n_dwr_grid.h"
#include "export/writer/n_dwr_worksheet.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>

namespace
{

// 100 layout units are 22 pixels across and 25 down, 96 dpi both ways.
n_dwr_sub exampleScreen()
{
    return n_dwr_sub(UnitCoefficients::fromScreen(22, 25, 96, 96));
}

} // namespace

TEST(n_dwr_sub, CoefficientsOfTheFourUnitCodes)
{
    const n_dwr_sub sub = exampleScreen();
    struct Case {
        int units;
        double x, y;
    };
    // The rows build on one another. Code 1 is code 0 scaled by the screen: 32 * 22 / 100 = 7.04
    // across and 5.1 * 25 / 100 = 1.275 down. Code 2 is code 1 * 1000 / 96, and code 3 is code 2 *
    // 2.54.
    const Case cases[] = {
        {0, 32.0, 5.1},
        {1, 7.04, 1.275},
        {2, 73.333333333333, 13.28125},
        {3, 186.266666666667, 33.734375},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(sub.of_get_coef_x(c.units), c.x, 1e-9) << c.units;
        EXPECT_NEAR(sub.of_get_coef_y(c.units), c.y, 1e-9) << c.units;
    }
}

TEST(n_dwr_sub, UnknownCodesFallBackToLayoutUnits)
{
    const n_dwr_sub sub = exampleScreen();
    // One code above the range, one below it and no code at all must take the same road.
    for (std::optional<int> units : {std::optional<int>(4), std::optional<int>(-1), std::optional<int>()}) {
        EXPECT_EQ(sub.of_get_coef_x(units), 32.0);
        EXPECT_EQ(sub.of_get_coef_y(units), 5.1);
    }
}

TEST(n_dwr_sub, ScreenWithoutDpiCountsAs96)
{
    const n_dwr_sub sub(UnitCoefficients::fromScreen(22, 25, 0, 0));
    EXPECT_DOUBLE_EQ(sub.id_x_coef_2, sub.id_x_coef_1 * 1000 / 96);
    EXPECT_DOUBLE_EQ(sub.id_y_coef_2, sub.id_y_coef_1 * 1000 / 96);
}

TEST(n_dwr_sub, CurrentUnitsAndTheirRatios)
{
    n_dwr_sub sub = exampleScreen();
    // Nothing is current yet.
    EXPECT_EQ(sub.of_get_cur_coef_x(), 0.0);
    EXPECT_EQ(sub.of_get_cur_coef_y(), 0.0);
    EXPECT_EQ(sub.of_get_conv_x(), 0.0);
    EXPECT_EQ(sub.of_get_conv_y(), 0.0);

    sub.of_set_cur_units(0);
    EXPECT_EQ(sub.of_get_conv_x(), 1.0);
    EXPECT_EQ(sub.of_get_pen_width_coef(0), 0.7091);
    EXPECT_EQ(sub.of_get_pen_height_coef(0), 0.8421);

    sub.of_set_cur_units(1);
    EXPECT_DOUBLE_EQ(sub.of_get_cur_coef_x(), 7.04);
    EXPECT_DOUBLE_EQ(sub.of_get_cur_coef_y(), 1.275);
    EXPECT_DOUBLE_EQ(sub.of_get_conv_x(), 0.22);
    EXPECT_DOUBLE_EQ(sub.of_get_conv_y(), 0.25);
    // The pen coefficients grow as the unit ratio shrinks: 0.7091 / 0.22 is about 3.2232 and
    // 0.8421 / 0.25 is 3.3684.
    EXPECT_NEAR(sub.of_get_pen_width_coef(1), 3.2231, 1e-4);
    EXPECT_NEAR(sub.of_get_pen_height_coef(1), 3.3684, 1e-4);
    // The grid tolerance of a pixel layout on this screen.
    EXPECT_EQ(scaledRoundRatio(15, sub.of_get_conv_x()), 3);

    sub.of_set_cur_units(7);
    EXPECT_EQ(sub.of_get_cur_coef_x(), 32.0);
    EXPECT_EQ(sub.of_get_cur_coef_y(), 5.1);
    sub.of_set_cur_units(std::nullopt);
    EXPECT_EQ(sub.of_get_conv_x(), 1.0);
}

TEST(n_dwr_sub, MeasuresTheScreenAsTheWorksheetDoes)
{
    // The sheet converts the bands' sizes with the coefficients it hands the
    // workbook library: the band's converter must hold the very same ones, on
    // whatever screen the export runs.
    class CoefficientSheet : public n_dwr_worksheet
    {
    public:
        std::map<int32_t, double> x, y;
        void setunitxcoef(uint32_t, int32_t unit, double coef) override { x[unit] = coef; }
        void setunitycoef(uint32_t, int32_t unit, double coef) override { y[unit] = coef; }
    };
    std::map<int32_t, double> previous;
    for (double dpi : {96.0, 144.0}) {
        SCOPED_TRACE(dpi);
        // The resolution must be set before the sheet and the converter are made, since both
        // measure the screen for themselves.
        pb::setLogicalDpiForTesting(dpi);
        CoefficientSheet sheet;
        sheet.of_initunitconvertor();
        const n_dwr_sub sub;
        // The sizes are checked first because operator[] on a map adds a 0 for a missing unit,
        // which would hide a coefficient that was not handed over.
        ASSERT_EQ(sheet.x.size(), 4u);
        ASSERT_EQ(sheet.y.size(), 4u);
        for (int units = 0; units <= 3; ++units) {
            EXPECT_EQ(sub.of_get_coef_x(units), sheet.x[units]) << units;
            EXPECT_EQ(sub.of_get_coef_y(units), sheet.y[units]) << units;
        }
        // The inch and centimetre coefficients follow the screen.
        if (!previous.empty()) {
            EXPECT_NE(sheet.x[2], previous[2]);
        }
        previous = sheet.x;
    }
    pb::setLogicalDpiForTesting(0);
}

TEST(n_dwr_sub, TemporaryFolderEndsWithASeparator)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray old = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const QString path = n_dwr_sub().of_gettemppath();
    qputenv("TMPDIR", old);
    // The expected path is the canonical one, so a symbolic link on the way to the temporary
    // folder has to be resolved in the answer.
    EXPECT_EQ(path, QDir(dir.path()).canonicalPath() + "/");
}
