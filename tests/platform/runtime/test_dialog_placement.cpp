// Every dialog opens over the window it was opened from: that window owns it
// (the window manager keeps it over that window and places it there) and it
// shows centred over it. Centred over means the dialog's frame has its centre
// on the centre of the opener's frame; a dialog that would then reach past the
// screen's work area (one larger than its opener, over a window near an edge)
// is moved just as far as keeps it wholly on the screen, so it lies against
// that edge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/runtime/Dialogs.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Window.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/ModalWatch.h"
#include "tests/support/UserInput.h"
#include "tests/support/Wait.h"

using namespace pb;

namespace
{

// What showed: the window that owns the dialog and where its frame was once
// the dialog showed as the active window (the file dialog has widened itself
// to its columns by then).
struct Shown {
    bool shown = false;
    QWindow *owner = nullptr;
    QRect frame;
};

// Makes `w` the active window, as a click on it does.
::testing::AssertionResult activate(Window &w)
{
    w.widget()->activateWindow();
    return tallyra::test::waitFor([&] { return w.widget()->isActiveWindow(); },
                                  "the opener to be the active window");
}

// Runs `open`, which shows a modal dialog and returns once it has closed, and
// notes the dialog once it is the active window; then closes it as Escape
// does.
Shown whatShows(const std::function<void()> &open)
{
    Shown seen;
    tallyra::test::whenModalShows(
        open,
        [&](QWidget *d) {
            seen.shown = true;
            seen.frame = d->frameGeometry();
            seen.owner = d->windowHandle() ? d->windowHandle()->transientParent() : nullptr;
            if (auto *dialog = qobject_cast<QDialog *>(d))
                dialog->reject();
            else
                d->close();
        },
        "the dialog to show and close");
    return seen;
}

// Where a frame of `size` centred over `opener` goes: on the opener's centre,
// then wholly on the screen's work area.
QRect centredOver(const QRect &opener, const QSize &size, const QRect &area)
{
    QRect r(QPoint(), size);
    r.moveCenter(opener.center());
    r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width())));
    r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height())));
    return r;
}

std::string text(const QRect &r)
{
    return QStringLiteral("%1x%2 at (%3,%4)")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x())
        .arg(r.y())
        .toStdString();
}

} // namespace

// The file open and save pickers, the folder picker, a message box and a
// response window, each opened from a window away from the screen's centre
// (near the top left corner, and near the bottom right one), belong to that
// window and show centred over it. The pickers are larger than the opener.
// Two windows are open, and the dialog opens over the active one, also when
// the other was opened later.
TEST(DialogPlacement, DialogsOpenCentredOverTheWindowThatOpenedThem)
{
    setFileDialogHandler(nullptr);
    setMessageBoxHandler(nullptr);
    setModalHandler(nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(area.width(), 640) << "the screen is too small to tell a centred dialog";
    ASSERT_GE(area.height(), 480) << "the screen is too small to tell a centred dialog";
    // Their frames' places.
    const QRect places[] = {
        QRect(50, 50, 360, 240),
        QRect(area.right() + 1 - 50 - 320, area.bottom() + 1 - 50 - 220, 320, 220),
    };
    Window openers[2];
    for (int i = 0; i < 2; ++i) {
        openers[i].setTitle(QStringLiteral("窗口%1").arg(i + 1));
        openers[i].widget()->resize(places[i].size());
        openers[i].widget()->move(places[i].topLeft());
        Open(&openers[i]);
    }

    Window response;
    response.setResponseFrame(QStringLiteral("w_ask"), QStringLiteral("询问"), -1);
    response.widget()->resize(220, 110);

    const struct {
        const char *what;
        std::function<void()> open;
    } dialogs[] = {
        {"the file open picker",
         [&] {
             QString path, name;
             GetFileOpenName(QStringLiteral("选择文件"), path, name, QStringLiteral("csv"),
                             QStringLiteral("CSV 文件 (*.csv),*.csv"), dir.path());
         }},
        {"the file save picker",
         [&] {
             QString path, name;
             GetFileSaveName(QStringLiteral("导出Excel"), path, name, QStringLiteral("xls"),
                             QStringLiteral("Excel Files (*.xls),*.xls"), dir.path());
         }},
        {"the folder picker",
         [&] {
             QString folder = dir.path();
             GetFolder(QStringLiteral("选择路径"), folder);
         }},
        {"a message box", [] { MessageBox(QStringLiteral("提示"), QStringLiteral("已导入 3 条记录。")); }},
        {"a response window", [&] { Open(&response); }},
    };
    for (Window &opener : openers) {
        ASSERT_TRUE(activate(opener));
        const QRect openerFrame = opener.widget()->frameGeometry();
        for (const auto &d : dialogs) {
            SCOPED_TRACE(std::string(d.what) + " opened from a window of " + text(openerFrame));
            const Shown seen = whatShows(d.open);
            ASSERT_TRUE(seen.shown) << "nothing showed";
            EXPECT_EQ(seen.owner, opener.widget()->windowHandle()) << "it does not belong to its opener";
            const QRect expected = centredOver(openerFrame, seen.frame.size(), area);
            EXPECT_LE((seen.frame.center() - expected.center()).manhattanLength(), 3)
                << "it showed " << text(seen.frame) << ", not " << text(expected);
        }
    }
}

// The folder picker answers the folder chosen in it (a name typed and taken
// with its button), and leaves the name it was given when it is cancelled.
TEST(DialogPlacement, TheFolderPickerAnswersTheFolderChosen)
{
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("backup")));
    const QString chosen = QDir(dir.path()).filePath(QStringLiteral("backup"));
    for (const bool take : {true, false}) {
        SCOPED_TRACE(take ? "taken" : "cancelled");
        QString folder = dir.path();
        const int answer = tallyra::test::driveFileDialog(
            [&] { return GetFolder(QStringLiteral("选择路径"), folder); },
            [&](QFileDialog &d) {
                const tallyra::test::FileDialogParts p = tallyra::test::partsOf(d);
                ASSERT_TRUE(p.name && p.accept);
                ASSERT_TRUE(tallyra::test::waitForFolder(d, dir.path(), 1));
                if (!take)
                    return;
                p.name->setFocus();
                tallyra::test::type(&d, QStringLiteral("backup"));
                ASSERT_TRUE(tallyra::test::waitFor([&] { return p.accept->isEnabled(); },
                                                   "the button usable for the folder's name"));
                tallyra::test::click(p.accept, p.accept->rect().center());
            });
        EXPECT_EQ(answer, take ? 1 : 0);
        EXPECT_EQ(folder.toStdString(), (take ? chosen : dir.path()).toStdString());
    }
}

// A minimised window is not on the screen: a dialog opened while it is the
// active window belongs to the window of the program that shows, and opens
// centred over it; with none showing, it belongs to none and opens centred
// on the screen.
TEST(DialogPlacement, AMinimisedWindowOwnsNoDialog)
{
    setMessageBoxHandler(nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(area.width(), 640) << "the screen is too small to tell a centred dialog";
    ASSERT_GE(area.height(), 480) << "the screen is too small to tell a centred dialog";
    // Near opposite corners, so that being centred over one tells it apart
    // from being centred over the other or over the screen.
    const QRect openerPlace(40, 40, 300, 200);
    const QRect otherPlace(area.right() + 1 - 40 - 300, area.bottom() + 1 - 40 - 200, 300, 200);
    for (const bool otherShows : {true, false}) {
        SCOPED_TRACE(otherShows ? "another window shows" : "no other window shows");
        Window other;
        if (otherShows) {
            other.setTitle(QStringLiteral("另一窗口"));
            other.widget()->resize(otherPlace.size());
            other.widget()->move(otherPlace.topLeft());
            Open(&other);
            ASSERT_TRUE(activate(other));
        }
        Window opener;
        opener.setTitle(QStringLiteral("窗口"));
        opener.widget()->resize(openerPlace.size());
        opener.widget()->move(openerPlace.topLeft());
        Open(&opener);
        ASSERT_TRUE(activate(opener));
        opener.widget()->showMinimized();
        ASSERT_TRUE(tallyra::test::waitFor([&] { return opener.widget()->isMinimized(); },
                                           "the window to be minimised"));

        const Shown seen =
            whatShows([] { MessageBox(QStringLiteral("提示"), QStringLiteral("已导入 3 条记录。")); });
        ASSERT_TRUE(seen.shown) << "nothing showed";
        EXPECT_NE(seen.owner, opener.widget()->windowHandle()) << "it belongs to the minimised window";
        const QRect under = otherShows ? other.widget()->frameGeometry() : area;
        if (otherShows) {
            EXPECT_EQ(seen.owner, other.widget()->windowHandle()) << "it does not belong to the window shown";
        }
        const QRect expected = centredOver(under, seen.frame.size(), area);
        EXPECT_LE((seen.frame.center() - expected.center()).manhattanLength(), 3)
            << "it showed " << text(seen.frame) << ", not " << text(expected);
    }
}
