// The record editors, the condition dialogs and the order import as the wired
// program opens them: each window's size and each control's place, size and
// order of creation, in PBU, as the windows are designed.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/runtime/Controls.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "tests/mainwin/MainFixture.h"

namespace tallyra::test
{

namespace
{

struct Place {
    const char *control;
    int x, y, width, height;
};

struct Design {
    const char *window;
    const char *parm;
    int width, height;
    // Every control of the window; in creation order where `ordered`.
    std::vector<Place> controls;
    bool ordered;
};

QString describe(const QString &name, int x, int y, int w, int h)
{
    return QStringLiteral("%1 (%2, %3) %4 x %5").arg(name).arg(x).arg(y).arg(w).arg(h);
}

// Where a window's controls are, as text lines in creation order.
QStringList placesOf(const pb::Window &w)
{
    QStringList out;
    for (const pb::Control *c : w.controls())
        out << describe(c->ClassName(), c->X(), c->Y(), c->Width(), c->Height());
    return out;
}

const Design kDesigns[] = {
    {"w_sale",
     "new",
     2555,
     1632,
     {{"cb_staging", 768, 1380, 375, 124},
      {"cb_quit", 1801, 1380, 375, 124},
      {"dw_1", 46, 48, 2446, 1280},
      {"cb_save", 1289, 1380, 375, 124}},
     true},
    {"w_query_client",
     "",
     2555,
     1632,
     {{"dw_1", 46, 40, 2446, 1280}, {"cb_ok", 1289, 1376, 375, 120}, {"cb_quit", 1801, 1376, 375, 120}},
     false},
    {"w_import_taobao",
     "",
     3442,
     1784,
     {{"cbx_2", 855, 104, 1285, 96},
      {"cbx_1", 855, 12, 745, 96},
      {"cb_import", 3008, 44, 375, 120},
      {"p_1", 55, 40, 640, 140},
      {"cb_open", 2551, 44, 375, 120},
      {"dw_1", 18, 220, 3378, 1444}},
     true},
};

TEST_F(MainTest, WindowsHaveTheirDesignedSizesAndPlaces)
{
    pb::ScopedMessageBoxAnswers boxes;
    for (const Design &d : kDesigns) {
        SCOPED_TRACE(d.window);
        std::optional<QSize> size;
        QStringList actual;
        pb::ScopedModalHandler handler([&](pb::Window &w) {
            size = QSize(w.Width(), w.Height());
            actual = placesOf(w);
        });
        const w_main::DialogOpener opener = w_main::dialogOpener(QString::fromLatin1(d.window));
        ASSERT_TRUE(opener);
        opener(QString::fromLatin1(d.parm));
        ASSERT_TRUE(size) << "the window did not open";
        EXPECT_EQ(*size, QSize(d.width, d.height));
        QStringList expected;
        for (const Place &p : d.controls)
            expected << describe(QString::fromLatin1(p.control), p.x, p.y, p.width, p.height);
        if (!d.ordered) {
            expected.sort();
            actual.sort();
        }
        EXPECT_EQ(actual.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
}

// The windows whose design gives their controls' order and arrangement but no
// figures: the editors' form above the buttons, Save left of Cancel at the
// lower right; the condition dialogs' form across the top, OK left of Cancel
// below it in the right half.
struct Arrangement {
    const char *window;
    const char *parm;
    const char *order[3];
    const char *form, *left, *right;
};

const Arrangement kArrangements[] = {
    {"w_purchase", "new", {"dw_1", "cb_save", "cb_quit"}, "dw_1", "cb_save", "cb_quit"},
    {"w_client", "new", {"dw_1", "cb_save", "cb_quit"}, "dw_1", "cb_save", "cb_quit"},
    {"w_query_purchase", "a", {"cb_ok", "cb_quit", "dw_1"}, "dw_1", "cb_ok", "cb_quit"},
    {"w_query_purchase", "b", {"cb_ok", "cb_quit", "dw_1"}, "dw_1", "cb_ok", "cb_quit"},
    {"w_query_stock", "", {"cb_ok", "cb_quit", "dw_1"}, "dw_1", "cb_ok", "cb_quit"},
    {"w_query_analyse", "", {"cb_ok", "cb_quit", "dw_1"}, "dw_1", "cb_ok", "cb_quit"},
};

TEST_F(MainTest, WindowsKeepTheirDesignedArrangement)
{
    pb::ScopedMessageBoxAnswers boxes;
    for (const Arrangement &a : kArrangements) {
        SCOPED_TRACE(std::string(a.window) + " " + a.parm);
        bool opened = false;
        pb::ScopedModalHandler handler([&](pb::Window &w) {
            opened = true;
            QStringList names;
            for (const pb::Control *c : w.controls())
                names << c->ClassName();
            EXPECT_EQ(names.join(u' ').toStdString(),
                      QStringList({a.order[0], a.order[1], a.order[2]}).join(u' ').toStdString());
            const pb::Control *form = w.control(QString::fromLatin1(a.form));
            const pb::Control *left = w.control(QString::fromLatin1(a.left));
            const pb::Control *right = w.control(QString::fromLatin1(a.right));
            ASSERT_TRUE(form && left && right);
            // The form at the top, across the window, the buttons below it.
            EXPECT_LT(form->Y(), left->Y());
            EXPECT_LE(form->Y() + form->Height(), left->Y());
            EXPECT_GE(form->Width(), w.Width() * 9 / 10);
            // Side by side, the pair in the right half, inside the window.
            EXPECT_EQ(left->Y(), right->Y());
            EXPECT_LE(left->X() + left->Width(), right->X());
            EXPECT_GE(left->X() + right->X() + right->Width(), w.Width());
            EXPECT_LE(right->X() + right->Width(), w.Width());
            EXPECT_LE(right->Y() + right->Height(), w.Height());
        });
        w_main::dialogOpener(QString::fromLatin1(a.window))(QString::fromLatin1(a.parm));
        EXPECT_TRUE(opened);
    }
}

} // namespace

} // namespace tallyra::test
