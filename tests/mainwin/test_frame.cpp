// The main window's frame as a user first sees it: maximised, the columns
// of the edition, and the toolbar at small sizes.
#include <QApplication>
#include <QGuiApplication>
#include <QMap>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarchevron.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "tests/mainwin/MainFixture.h"

using tallyra::test::MainTest;

namespace
{

// One object of a list's band with its horizontal place, in the units Describe reports. Columns
// and headers are compared by these numbers, so both must come from the same list.
struct GridObject {
    QString name;
    int x = 0, width = 0;
    bool visible = true;
};

// The objects of one band of a list, left to right: texts, or the cells
// (columns and computed fields).
QList<GridObject> bandObjects(pb::DataWindow *dw, const QString &band, const QStringList &types)
{
    QList<GridObject> out;
    const QStringList names =
        dw->Describe(QStringLiteral("DataWindow.Objects")).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    for (const QString &n : names) {
        // Both tests must hold: the object lies in the wanted band and has one of the wanted
        // types. Lines or other decoration in the band are thus left out.
        if (dw->Describe(n + QStringLiteral(".Band")) != band ||
            !types.contains(dw->Describe(n + QStringLiteral(".Type"))))
            continue;
        out.append({n, dw->Describe(n + QStringLiteral(".X")).toInt(),
                    dw->Describe(n + QStringLiteral(".Width")).toInt(),
                    dw->Describe(n + QStringLiteral(".Visible")) != u"0"});
    }
    // Describe lists the objects in no order the test can rely on. The gap check walks from each
    // column to its right-hand neighbour, so it needs them sorted by x.
    std::sort(out.begin(), out.end(), [](const GridObject &a, const GridObject &b) { return a.x < b.x; });
    return out;
}

} // namespace

TEST_F(MainTest, OpensMaximisedOverTheWholeWorkArea)
{
    w_main &w = open();
    EXPECT_EQ(w.windowState(), pb::Window::WindowState::Maximized);
    EXPECT_TRUE(w.widget()->windowState() & Qt::WindowMaximized);
    // The available geometry leaves out space the desktop reserves, such as a task bar, so it is
    // the size a maximised window should fill.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w.widget()->size(), area.size());
}

TEST_F(MainTest, ColumnsTheEditionHidesTakeNoRoomAndShowNoHeader)
{
    // The hidden columns and the headers above them in the design.
    const QMap<QString, QString> hidden{{QStringLiteral("deliverycmp"), QStringLiteral("deliverycmp_t")},
                                        {QStringLiteral("isphoneorder"), QStringLiteral("isphoneorder_t")},
                                        {QStringLiteral("consignee"), QStringLiteral("client_consignee_t")},
                                        {QStringLiteral("client_phone"), QStringLiteral("client_phone_t")}};
    for (const char *edition : {"1", "2"}) {
        SCOPED_TRACE(edition);
        setConfig(QStringLiteral("Version"), QString::fromLatin1(edition));
        // The global outlives the window, so it is emptied before opening; otherwise the value
        // from the pass before could still stand.
        gsversion.clear();
        w_main &w = open();
        const QList<GridObject> columns = bandObjects(w.dw_sale, QStringLiteral("detail"),
                                                      {QStringLiteral("column"), QStringLiteral("compute")});
        const QList<GridObject> headers =
            bandObjects(w.dw_sale, QStringLiteral("header"), {QStringLiteral("text")});
        // Guards the loops below, which would pass without checking anything if no columns were
        // found.
        ASSERT_GT(columns.size(), 10);
        const bool counter = QByteArray(edition) == "1";
        int lastRight = -1;
        for (const GridObject &c : columns) {
            SCOPED_TRACE(c.name.toStdString());
            // In edition 1 exactly the columns named in the map are hidden; in edition 2 every
            // column is visible.
            EXPECT_EQ(c.visible, !(counter && hidden.contains(c.name)));
            if (!c.visible) {
                EXPECT_EQ(w.dw_sale->Describe(hidden.value(c.name) + QStringLiteral(".Visible")), u"0")
                    << "a hidden column shows no header";
                continue;
            }
            // A header belongs to a column when both start at the same x, so moving one without
            // the other fails here.
            const auto header = std::find_if(headers.begin(), headers.end(),
                                             [&](const GridObject &h) { return h.x == c.x && h.visible; });
            EXPECT_NE(header, headers.end()) << "a shown column keeps its header above it";
            if (lastRight >= 0) {
                // Hidden columns are skipped above, so the gap is measured between shown
                // neighbours. A column at 100 with width 300 ends at 400, and the next shown one
                // must start before 460. The first has no neighbour yet, which -1 marks.
                EXPECT_LT(c.x - lastRight, 60) << "no hole where a hidden column was";
            }
            lastRight = c.x + c.width;
        }
        // No header without a column under it.
        for (const GridObject &h : headers)
            if (h.visible) {
                EXPECT_TRUE(std::any_of(columns.begin(), columns.end(), [&](const GridObject &c) {
                    return c.x == h.x && c.visible;
                })) << h.name.toStdString();
            }
        // Closes this pass's window so the next edition is opened afresh; w must not be used after
        // it.
        window.reset();
    }
}

TEST_F(MainTest, AtSmallSizesToolbarItemsGoIntoTheChevronInsteadOfUnderTheRangeBox)
{
    setConfig(QStringLiteral("Version"), QStringLiteral("2"));
    gsversion.clear();
    w_main &w = open();
    // The window opens maximised, so it is put back to normal before the sizes below are set.
    w.setWindowState(pb::Window::WindowState::Normal);
    w.widget()->show();
    struct Case {
        int module;
        pb::Control *cover; // what lies over the toolbar's band in that module
    };
    const Case cases[] = {{1, w.st_mess}, {2, w.st_mess}, {3, w.st_alarm1}};
    for (QSize size : {QSize(420, 260), QSize(640, 400), QSize(1366, 768)}) {
        w.widget()->resize(size);
        // Lets the pending resize and paint events run, since the positions read below depend on
        // them.
        QApplication::processEvents();
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1x%2 module %3")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(c.module)
                             .toStdString());
            w.uo_listbar->of_selectbutton(qint32(c.module));
            QApplication::processEvents();
            // The left edge of a control that isn't shown would say nothing about what covers the
            // toolbar.
            ASSERT_TRUE(c.cover->Visible());
            const int coverLeft = c.cover->widget()->geometry().left();
            int shown = 0;
            for (const toolbaritem &item : w.uo_toolbar->toolbaritemsleft) {
                // Only items drawn in the strip count. The region needs at least three points
                // because the one at index 2 is read below.
                if (!item.visible || item.hidden || item.separator || item.paintregion.size() < 3)
                    continue;
                ++shown;
                // The point is relative to the strip, so the strip's own x is added before
                // comparing with the cover. With the strip at 5 and the point at 120, the item
                // ends at 125 and the cover must start further right.
                const int right = w.uo_toolbar->x() + item.paintregion[2].px;
                EXPECT_LT(right, coverLeft)
                    << item.text.toStdString() << " lies under " << c.cover->ClassName().toStdString();
            }
            if (size.width() == 420) {
                EXPECT_FALSE(w.uo_toolbar->uo_toolbarchevron->isHidden()) << "the rest is in the chevron";
            }
            if (size.width() == 1366) {
                // Without this, a toolbar that put every item in the chevron would pass the
                // overlap check at each size. The middle size, 640, has the overlap check alone.
                EXPECT_GE(shown, 3) << "a full-width window shows the items";
            }
        }
    }
}
