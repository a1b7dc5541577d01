/*
 * Tests where the runtime meets the outside: file dialogs, started programs, help pages, the event
 * queue and the screen. Scoped helpers answer file dialogs, collect message boxes and record the
 * programs Run picks, so a test makes its calls and then reads back what was asked for. The Run
 * tests share a fixture that points PATH and the start directory at a temporary folder. Other
 * dialog tests remove the handler instead and inspect the real Qt dialog from a callback while it
 * is open. Handlers set through free functions outlast a test unless they are taken away again.
 */
#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeView>

#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/Language.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/PowerObject.h"
#include "platform/runtime/Run.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedRunRecorder.h"
#include "platform/runtime/Yield.h"
#include "tests/support/FileDialogDriver.h"

using namespace pb;
using tallyra::test::driveFileDialog;

TEST(Dialogs, FilterTextToQtFilters)
{
    // The input is a list of description,pattern pairs. A pattern is added in brackets only when
    // its description does not already show it: "Text,*.txt" becomes "Text (*.txt)", while "Excel
    // 文件 (*.xls),*.xls" keeps its description as it is. A semicolon joins patterns within one
    // filter, so the fourth case gives two filters, not three.
    const struct {
        const char *in;
        QStringList out;
    } cases[] = {
        {"Excel 文件 (*.xls),*.xls", {"Excel 文件 (*.xls)"}},
        {"数据文件 (*.wbp),*.wbp", {"数据文件 (*.wbp)"}},
        {"Text,*.txt", {"Text (*.txt)"}},
        {"图片 (*.png;*.bmp),*.png;*.bmp,全部 (*.*),*.*", {"图片 (*.png;*.bmp)", "全部 (*.*)"}},
        {"Other (*.doc),*.txt", {"Other (*.doc) (*.txt)"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        QStringList expected;
        for (const QString &s : c.out)
            expected << s;
        EXPECT_EQ(qtNameFilters(QString::fromUtf8(c.in)), expected) << c.in;
    }
}

TEST(Dialogs, AnswersThroughTheSeam)
{
    // The answers are used up in order, one for each call below: accepted with a path that has no
    // extension, cancelled (0), failed (-1), and accepted with a full name.
    ScopedFileDialogAnswers dlg({{1, "/tmp/out/销售"}, {0, QString()}, {-1, QString()}, {1, "/tmp/b.wbp"}});
    QString path = "销售", file;
    EXPECT_EQ(GetFileSaveName("导出Excel", path, file, "xls", "Excel 文件 (*.xls),*.xls", "/tmp", 32770), 1);
    EXPECT_EQ(path, QString::fromUtf8("/tmp/out/销售.xls")); // default extension added
    EXPECT_EQ(file, QString::fromUtf8("销售.xls"));
    ASSERT_EQ(dlg.count(), 1);
    EXPECT_EQ(dlg.shown()[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(dlg.shown()[0].pathname, QString::fromUtf8("销售"));
    EXPECT_EQ(dlg.shown()[0].flags, 32770);
    EXPECT_EQ(dlg.shown()[0].initdir, "/tmp");

    // Preset to a marker, so that a call which is not accepted but still writes to its arguments
    // is noticed.
    QString p2 = "keep", f2 = "keep";
    EXPECT_EQ(GetFileOpenName("恢复备份", p2, f2, "wbp", "数据文件 (*.wbp),*.wbp"), 0);
    EXPECT_EQ(GetFileOpenName("恢复备份", p2, f2, "wbp", "数据文件 (*.wbp),*.wbp"), -1);
    EXPECT_EQ(p2, "keep");
    EXPECT_EQ(f2, "keep");
    // The fourth answer already ends in .wbp, so the default extension is not added a second time.
    EXPECT_EQ(GetFileOpenName("恢复备份", p2, f2, "wbp"), 1);
    EXPECT_EQ(p2, "/tmp/b.wbp");
    EXPECT_EQ(f2, "b.wbp");
    EXPECT_EQ(dlg.shown()[1].kind, FileDialogRequest::Kind::Open);
}

TEST(Dialogs, RealDialogCancelAnswersZero)
{
    // With no handler installed the call opens a real QFileDialog, which driveFileDialog passes to
    // the second callback; rejecting it there must come back as 0.
    setFileDialogHandler(nullptr);
    QString path, file;
    EXPECT_EQ(driveFileDialog([&] { return GetFileOpenName("t", path, file, "txt", "Text,*.txt"); },
                              [](QFileDialog &d) { d.reject(); }),
              0);
}

// The file dialogs are the platform's own, and speak the program's language
// whatever the machine's locale: every label and button reads in Chinese.
TEST(Dialogs, RealDialogsSpeakChinese)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    // Gives the listing one folder, whose kind and time of change are read below.
    ASSERT_TRUE(QDir(dir.path()).mkdir("备份"));
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "open");
        QStringList texts;
        QString changed;
        // Only gathers texts while the dialog is open; they are checked after driveFileDialog has
        // returned.
        const auto look = [&](QFileDialog &dialog) {
            QFileDialog *d = &dialog;
            // The detail view's column titles and the kind of a folder.
            auto *files = d->findChild<QFileSystemModel *>();
            // If the dialog has no such model, changed stays empty and the check at the end fails,
            // so the gap does not pass unnoticed.
            if (files) {
                for (int c = 0; c < files->columnCount(); ++c)
                    texts << files->headerData(c, Qt::Horizontal).toString();
                const QString folder = QDir(dir.path()).filePath("备份");
                // QFileSystemModel reads folders lazily, so the listing of this one is asked for
                // explicitly.
                files->fetchMore(files->index(dir.path()));
                texts << files->type(files->index(folder));
                // The time it was changed, as the view shows it.
                const auto *view = d->findChild<QTreeView *>();
                // A proxy between view and model may reword a cell. Column 3, the time of change,
                // is therefore read through the proxy when there is one, and from the file model
                // otherwise.
                const auto *shown = view ? qobject_cast<const QAbstractProxyModel *>(view->model()) : nullptr;
                changed = shown ? shown->mapFromSource(files->index(folder, 3)).data().toString()
                                : files->index(folder, 3).data().toString();
            }
            // Labels and buttons the dialog keeps hidden are left out, since the user never reads
            // them.
            for (const QLabel *l : d->findChildren<QLabel *>())
                if (l->isVisibleTo(d) && !l->text().isEmpty())
                    texts << l->text();
            for (const QPushButton *b : d->findChildren<QPushButton *>())
                if (b->isVisibleTo(d))
                    texts << b->text();
        };
        QString path, file;
        driveFileDialog(
            [&] {
                return save ? GetFileSaveName("导出Excel", path, file, "xls", "Excel 文件 (*.xls),*.xls",
                                              dir.path())
                            : GetFileOpenName("选择文件", path, file, "csv", "CSV 文件 (*.csv),*.csv",
                                              dir.path());
            },
            look);
        // Four column titles and a folder's kind; look in, file name, files of type; accept and cancel.
        EXPECT_GE(texts.size(), 10) << texts.join(" | ").toStdString();
        // Chinese button texts carry their shortcut as a Latin letter in brackets, which would
        // fail the letter check below: "打开(&O)" is cut to "打开". The second alternative takes away
        // a bare ampersand.
        const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
        for (QString t : texts) {
            t.remove(mnemonic);
            // Both checks are needed: a half-translated "文件 name" has a Chinese character and
            // passes this one, but fails the next on its Latin letters.
            EXPECT_TRUE(t.contains(QRegularExpression(QStringLiteral("\\p{Han}")))) << t.toStdString();
            EXPECT_FALSE(t.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << t.toStdString();
        }
        // Digits only, not the machine's names of months.
        EXPECT_FALSE(changed.isEmpty());
        EXPECT_FALSE(changed.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << changed.toStdString();
    }
}

// The detail view shows a file's size and the time it changed whole: no
// column is so narrow that the text ends in "...".
TEST(Dialogs, RealDialogsShowSizesAndTimesWhole)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("销售.xls");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 576 bytes short of 1 MiB, so the size still reads in KiB, with four digits before the point:
    // a wide text for its column.
    file.write(QByteArray(1048000, 'x')); // 1023.44 KiB
    // Must come before close(), because Qt sets a file's time only while the file is open. Month,
    // day and hour all have two digits, which makes the time a wide text too.
    file.setFileTime(QDateTime(QDate(2026, 12, 28), QTime(21, 57)), QFileDevice::FileModificationTime);
    file.close();
    // One cell's text, the width its column gives it and the width it needs, both in pixels.
    struct Shown {
        QString text;
        int room = 0;
        int need = 0;
    };
    QList<Shown> shown;
    int lastColumnEnd = 0, viewWidth = 0;
    auto look = [&](QFileDialog &d) {
        // Once the folder is listed: the columns are measured by then.
        ASSERT_TRUE(tallyra::test::waitForFolder(d, dir.path(), 1));
        auto *files = d.findChild<QFileSystemModel *>();
        const auto *view = d.findChild<QTreeView *>();
        const auto *proxy = view ? qobject_cast<const QAbstractProxyModel *>(view->model()) : nullptr;
        // A text fits its cell with the cell's margins on both sides.
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        // In QFileSystemModel column 1 is the size and column 3 the time of change. The needed
        // width is the text's own plus the margin: with a style metric of 2 that adds 2 * (2 + 1)
        // = 6 pixels.
        for (int column : {1, 3}) {
            const QString text = proxy->mapFromSource(files->index(path, column)).data().toString();
            shown.append({text, view->header()->sectionSize(column),
                          QFontMetrics(view->font()).horizontalAdvance(text) + margin});
        }
        // And the view shows every column without scrolling across.
        lastColumnEnd = view->header()->sectionViewportPosition(3) + view->header()->sectionSize(3);
        viewWidth = view->viewport()->width();
    };
    QString pathname, filename;
    driveFileDialog(
        [&] {
            return GetFileOpenName("选择文件", pathname, filename, "xls", "Excel 文件 (*.xls),*.xls",
                                   dir.path());
        },
        look);
    // A failed ASSERT inside look leaves only the lambda, not the test. The list is then empty,
    // and this line stops the test.
    ASSERT_EQ(shown.size(), 2);
    for (const Shown &s : shown) {
        EXPECT_FALSE(s.text.isEmpty());
        EXPECT_GE(s.room, s.need) << s.text.toStdString();
    }
    // The right edge of column 3, counted from the left of the viewport; were it larger than the
    // viewport's width, the user would have to scroll to see the column whole.
    EXPECT_LE(lastColumnEnd, viewWidth);
}

namespace
{
// A folder holding fake programs, put in front of PATH for one test.
class FakePath : public ::testing::Test
{
protected:
    // The old values are saved before they are replaced. PATH then holds the temporary folder
    // alone, so programs installed on the machine cannot influence which one Run finds.
    void SetUp() override
    {
        oldPath = qgetenv("PATH");
        qputenv("PATH", dir.path().toLocal8Bit());
        oldStart = StartDirectory();
        setStartDirectory(dir.path());
    }
    // Also drops the help file mapper, so that one set by a test does not reach the next. The help
    // viewer is not reset here: a test that sets one has to clear it itself.
    void TearDown() override
    {
        qputenv("PATH", oldPath);
        setStartDirectory(oldStart);
        setHelpFileMapper(nullptr);
    }
    // Puts an executable stub of this name into the folder on PATH and returns its full path, for
    // comparison with what Run picked.
    QString tool(const QString &name)
    {
        const QString p = dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        // The execute bit is what makes the file a program rather than a plain text in that
        // folder.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return p;
    }
    // Deleted with the fixture object, after TearDown has pointed PATH elsewhere again.
    QTemporaryDir dir;
    QByteArray oldPath;
    QString oldStart;
};
} // namespace

TEST_F(FakePath, ProgramTableMapsTheWindowsCommands)
{
    const QString calc = tool("xcalc");
    const QString calc2 = tool("galculator");
    const QString editor = tool("mousepad");
    const QString info = tool("hardinfo");
    const QString open = tool("xdg-open");
    QDir(dir.path()).mkpath("help");
    QFile page(dir.filePath("help/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();

    ScopedRunRecorder run;
    // These calls cover the ways a command may be written: with or without .exe, in capitals, with
    // a file, and with a help path that is quoted and uses a backslash. The entries in started()
    // follow the order of the calls.
    EXPECT_EQ(pb::Run("calc.exe"), 1);
    EXPECT_EQ(pb::Run("CALC"), 1);
    EXPECT_EQ(pb::Run("notepad.exe"), 1);
    EXPECT_EQ(pb::Run("notepad.exe readme.txt"), 1);
    EXPECT_EQ(pb::Run("msinfo32.exe"), 1);
    EXPECT_EQ(pb::Run("hh help_ty.chm"), 1);
    EXPECT_EQ(pb::Run("hh \"help\\help_ty.chm\""), 1);
    ASSERT_EQ(run.started().size(), 7);
    EXPECT_EQ(run.started()[0].program, calc2); // the table's order, not the folder's
    EXPECT_TRUE(run.started()[0].arguments.isEmpty());
    EXPECT_EQ(run.started()[1].program, calc2);
    EXPECT_EQ(run.started()[2].program, editor);
    // A relative file name is made absolute from the start directory, whether or not the file
    // exists. Joining the two this way relies on StartDirectory() ending in a slash.
    EXPECT_EQ(run.started()[3].arguments, QStringList({StartDirectory() + "readme.txt"}));
    EXPECT_EQ(run.started()[4].program, info);
    EXPECT_EQ(run.started()[5].program, open);
    // The .chm itself is not opened: both spellings lead to the HTML page created above, handed to
    // xdg-open.
    EXPECT_EQ(run.started()[5].arguments, QStringList({StartDirectory() + "help/index.html"}));
    EXPECT_EQ(run.started()[6].arguments, QStringList({StartDirectory() + "help/index.html"}));
    (void)calc;
}

TEST_F(FakePath, MissingProgramsStartNothingAndSaySo)
{
    ScopedRunRecorder run;
    pb::ScopedMessageBoxAnswers boxes;
    tool("xdg-open"); // an opener alone is no editor
    struct Case {
        const char *command;
        const char *says; // null: silent
    };
    // Commands from the program table and help calls fail with a message box. An empty command or
    // an unknown program gives the same -1 without one, so there the caller has only the result to
    // go by.
    const Case cases[] = {
        {"calc.exe", "计算器程序"},
        {"notepad.exe", "文本编辑器程序"},
        {"msinfo32.exe", "系统信息程序"},
        {"hh help_ty.chm", "找不到帮助文件"}, // the page is missing
        {"", nullptr},
        {"no-such-program --x", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Emptied for each case, so the counts below belong to this command alone.
        boxes.clear();
        EXPECT_EQ(pb::Run(QString::fromUtf8(c.command)), -1);
        if (!c.says) {
            EXPECT_EQ(boxes.count(), 0);
            continue;
        }
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QString::fromUtf8(c.says))) << boxes.last().text.toStdString();
        EXPECT_EQ(boxes.last().icon, pb::Icon::Exclamation);
    }
    // The message names the programs looked for.
    EXPECT_TRUE(pb::runFailureMessage("calc.exe").contains("gnome-calculator"));
    EXPECT_TRUE(run.started().isEmpty());
    // With a file, the desktop's opener stands in for the editor.
    EXPECT_EQ(pb::Run("notepad.exe readme.txt"), 1);
    ASSERT_EQ(run.started().size(), 1);
    EXPECT_TRUE(run.started()[0].program.endsWith("xdg-open"));
}

TEST_F(FakePath, TheProgramsHelpViewerShowsHelpWithoutABrowser)
{
    QDir(dir.path()).mkpath("help");
    QFile page(dir.filePath("help/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    QStringList shown;
    // The viewer gets the page's path, and by returning true it says that the page was shown. Run
    // then needs no opener and reports no missing program.
    setHelpViewer([&](const QString &p) {
        shown << p;
        return true;
    });
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(pb::Run("hh help_ty.chm"), 1); // no xdg-open on the path
    // Cleared by hand, since TearDown leaves the viewer in place and this one refers to the local
    // list shown.
    setHelpViewer({});
    EXPECT_EQ(shown, QStringList({StartDirectory() + "help/index.html"}));
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(FakePath, HelpTopicsMapToPages)
{
    tool("xdg-open");
    QDir(dir.path()).mkpath("help");
    for (const char *name : {"help/index.html", "help/sale.html"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString s = StartDirectory();
    // The part after "::" names a topic, looked up as a page in the help folder: "sale.htm" finds
    // sale.html, and "/Sale.html" does too, without its slash and capital. A topic with no page
    // there, or one that climbs out with "..", falls back to index.html.
    const struct {
        QString chm, page;
    } cases[] = {
        {"help_ty.chm", s + "help/index.html"},
        {s + "help_.chm::sale.htm", s + "help/sale.html"},
        {s + "help_.chm::/Sale.html", s + "help/sale.html"},
        {s + "help_.chm::missing.htm", s + "help/index.html"},
        {s + "help_.chm::../etc/passwd", s + "help/index.html"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mapHelpFile(c.chm), c.page) << c.chm.toStdString();
    ScopedRunRecorder run;
    EXPECT_EQ(pb::Run("hh.exe " + s + "help_.chm::sale.htm"), 1);
    ASSERT_EQ(run.started().size(), 1);
    EXPECT_EQ(run.started()[0].arguments, QStringList({s + "help/sale.html"}));
}

TEST_F(FakePath, HelpMapperAndNoShell)
{
    const QString open = tool("xdg-open");
    const QString page = dir.filePath("manual.html");
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Holds page by value because the mapper stays installed until TearDown, when the locals of
    // this test are already gone. An empty result means that there is no page for the file.
    setHelpFileMapper([page](const QString &chm) { return chm == "help_ty.chm" ? page : QString(); });
    ScopedRunRecorder run;
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(pb::Run("hh help_ty.chm"), 1);
    EXPECT_EQ(pb::Run("hh other.chm"), -1);
    EXPECT_EQ(boxes.count(), 1) << "a help file that maps to nothing is reported";
    ASSERT_EQ(run.started().size(), 1);
    EXPECT_EQ(run.started()[0].arguments, QStringList({page}));
    // Shell syntax is no syntax here: the words go to the program as they are.
    const QString prog = tool("echo-args");
    EXPECT_EQ(pb::Run("echo-args a;rm -rf x $(y)"), 1);
    // Index 1, because the failed call for other.chm recorded nothing.
    EXPECT_EQ(run.started()[1].program, prog);
    // The command is split at spaces only, giving the program and four arguments; the semicolon
    // stays attached to its word.
    EXPECT_EQ(run.started()[1].arguments, QStringList({"a;rm", "-rf", "x", "$(y)"}));
}

TEST(Yield, DeliversPostedEventsAndReportsThem)
{
    PowerObject o;
    int runs = 0;
    o.setEvent("ue_step", [&](const EventArgs &) { return long(++runs); });
    // Delivers whatever earlier tests left in the queue, until Yield answers false. The limit of
    // 100 rounds keeps a source of endless events from hanging the test.
    for (int i = 0; i < 100 && Yield(); ++i) {
    }
    EXPECT_FALSE(Yield()); // nothing pending
    EXPECT_EQ(o.PostEvent("ue_step"), 1);
    // PostEvent has only queued the event; this Yield delivers it and answers true because it
    // found something to do.
    EXPECT_TRUE(Yield());
    EXPECT_EQ(runs, 1);
    for (int i = 0; i < 100 && Yield(); ++i) {
    }
    EXPECT_EQ(runs, 1); // a posted event runs once
}

TEST(Environment, DescribesTheScreenAndTheRunTime)
{
    Environment env;
    ASSERT_EQ(GetEnvironment(env), 1); // the offscreen screen of the tests
    // The expected size is taken from Qt's own primary screen, so the test holds for any screen it
    // runs on.
    const QScreen *s = QGuiApplication::primaryScreen();
    EXPECT_EQ(env.ScreenWidth, s->geometry().width());
    EXPECT_EQ(env.ScreenHeight, s->geometry().height());
    EXPECT_GT(env.ScreenWidth, 0);
    // Unlike the screen size, the revision and the system kind are expected as fixed values, not
    // read from the machine.
    EXPECT_EQ(env.PBMajorRevision, 12);
    EXPECT_EQ(env.OSType, Environment::OSKind::WindowsNT);
}
