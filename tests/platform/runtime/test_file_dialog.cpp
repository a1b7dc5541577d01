// The platform's own file dialog as a user meets it: a folder with more files
// than the view shows, sizes and times in the program's language, and a name
// typed and taken with one click on the button.
#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Language.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/TempHome.h"
#include "tests/support/UserInput.h"

using namespace pb;
using tallyra::test::click;
using tallyra::test::driveFileDialog;
using tallyra::test::enterName;
using tallyra::test::expectCaret;
using tallyra::test::FileDialogParts;
using tallyra::test::partsOf;
using tallyra::test::press;
using tallyra::test::type;
using tallyra::test::waitFor;
using tallyra::test::waitForFolder;

namespace
{

// A file of `size` bytes (sparse: nothing is written) changed at `changed`.
void makeFile(const QString &path, qint64 size,
              const QDateTime &changed = QDateTime(QDate(2026, 12, 17), QTime(9, 5)))
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_TRUE(f.resize(size));
    f.setFileTime(changed, QFileDevice::FileModificationTime);
}

// The program's question for a text file to open or save in `folder`; the
// path chosen in `pathname`.
int askForTextFile(bool save, const QString &folder, QString &pathname)
{
    QString filename;
    return save ? GetFileSaveName("导出", pathname, filename, "txt", "文本文件 (*.txt),*.txt", folder)
                : GetFileOpenName("选择文件", pathname, filename, "txt", "文本文件 (*.txt),*.txt", folder);
}

// The text a row of the view shows in `column` for `path`.
QString shownText(const FileDialogParts &p, const QString &path, int column)
{
    return p.shown->mapFromSource(p.files->index(path, column)).data().toString();
}

// What a column of the view has for its text, less the cell's margins.
int roomOf(const QTreeView *view, int column)
{
    return view->header()->sectionSize(column) -
           2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
}

} // namespace

// What the dialog keeps of its own (its history, the last folder) goes into
// the settings folder of the test that shows it, as each test has a home of
// its own (TempHome): never into the folder of a test that showed one before,
// which is gone then and would be made again, and left behind.
TEST(FileDialog, WhatTheDialogKeepsStaysInTheRunningTestsOwnHome)
{
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    auto showDialog = [&] {
        QString pathname;
        driveFileDialog([&] { return askForTextFile(false, dir.path(), pathname); }, [](QFileDialog &) {});
    };
    auto keptIn = [](const QString &home) {
        return QDir(home).filePath(QStringLiteral(".config/QtProject.conf"));
    };
    const QString home = qEnvironmentVariable("HOME");
    showDialog();
    EXPECT_TRUE(QFile::exists(keptIn(home))) << "not in the running test's home";
    ASSERT_TRUE(QFile::remove(keptIn(home)));
    QString next;
    {
        // The home of the test that runs next.
        const tallyra::test::TempHome nextHome;
        next = nextHome.path();
        showDialog();
        EXPECT_TRUE(QFile::exists(keptIn(next))) << "not in the next test's home";
        EXPECT_FALSE(QFile::exists(keptIn(home))) << "in the home of the test before";
    }
    ASSERT_FALSE(QFileInfo::exists(next));
    showDialog();
    EXPECT_FALSE(QFileInfo::exists(next)) << "the home of a test that ended was made again";
    EXPECT_TRUE(QFile::exists(keptIn(home))) << "not in the running test's home once the next one's is gone";
}

// The parts of Qt's own dialog that the program's dialog adjusts are where it
// looks for them: a Qt that names them otherwise fails here, naming them.
TEST(FileDialog, QtsOwnPartsAreWhereTheDialogLooksForThem)
{
    setFileDialogHandler(nullptr);
    EXPECT_EQ(missingFileDialogParts().join(u'\n').toStdString(), "")
        << "Qt's file dialog no longer has these parts by these names";
}

// A folder with more files than the view shows is entered from the dialog:
// the scroll bar takes room from the view, yet every time is shown whole, and
// the sizes read in the program's units.
TEST(FileDialog, AFolderThatScrollsShowsItsTimesAndSizesWhole)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("more"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("more")));
    const struct {
        qint64 size;
        const char *shown;
    } sizes[] = {
        {852, "852 字节"},        {1023, "1,023 字节"}, {1650, "1.61 KB"},
        {1048000, "1,023.44 KB"}, {5000000, "4.77 MB"}, {3LL << 30, "3.00 GB"},
    };
    const int kinds = int(std::size(sizes));
    QStringList paths;
    for (int i = 0; i < 60; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
        makeFile(path, sizes[i % kinds].size, QDateTime(QDate(2026, 12, 17), QTime(2, 35)).addDays(i % 12));
        paths << path;
    }
    int viewRows = 0;
    bool scrolls = false;
    QStringList cut, wrongSizes;
    QString shownFolder;
    QString pathname, filename;
    driveFileDialog(
        [&] {
            return GetFileOpenName("选择文件", pathname, filename, "txt", "文本文件 (*.txt),*.txt",
                                   dir.path());
        },
        [&](QFileDialog &d) {
            const FileDialogParts p = partsOf(d);
            ASSERT_TRUE(waitForFolder(d, dir.path(), 1));
            // The user double-clicks the folder.
            const QRect row = p.view->visualRect(p.shown->mapFromSource(p.files->index(folder)));
            ASSERT_FALSE(row.isEmpty());
            QTest::mouseDClick(d.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               p.view->viewport()->mapTo(&d, row.center()));
            shownFolder = d.directory().absolutePath();
            ASSERT_TRUE(waitForFolder(d, folder, int(paths.size())));
            viewRows = p.shown->rowCount(p.view->rootIndex());
            // The scroll bar and the columns once the view has laid out the rows.
            EXPECT_TRUE(waitFor([&] { return p.view->verticalScrollBar()->isVisible(); },
                                "a scroll bar in the view"));
            scrolls = p.view->verticalScrollBar()->isVisible();
            // What of the time column shows in the view, less the cell's margins.
            const QFontMetrics fm(p.view->font());
            auto cutTimes = [&] {
                const QHeaderView *header = p.view->header();
                const int left = header->sectionViewportPosition(3);
                const int room = std::min(p.view->viewport()->width() - left, roomOf(p.view, 3));
                QStringList found;
                for (const QString &path : paths) {
                    const QString time = shownText(p, path, 3);
                    if (time.isEmpty() || fm.horizontalAdvance(time) > room)
                        found << QStringLiteral("\"%1\" in %2 px").arg(time).arg(room);
                }
                return found;
            };
            // The columns are fitted once the scroll bar's coming has been
            // handled, an event or two later: what is asked is that they end
            // up whole.
            waitFor([&] { return cutTimes().isEmpty(); }, "the times shown whole");
            cut = cutTimes();
            for (int i = 0; i < paths.size(); ++i) {
                const QString size = shownText(p, paths[i], 1);
                if (size != QString::fromUtf8(sizes[i % kinds].shown))
                    wrongSizes << size;
            }
        });
    EXPECT_EQ(shownFolder.toStdString(), folder.toStdString());
    EXPECT_EQ(viewRows, 60);
    EXPECT_TRUE(scrolls) << "the folder fits the view: nothing is tried";
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    wrongSizes.removeDuplicates();
    EXPECT_TRUE(wrongSizes.isEmpty()) << wrongSizes.join(u' ').toStdString();
}

// A size is written in the next unit once its two decimals round to 1,024 of
// one; a folder's row shows no size.
TEST(FileDialog, SizesSwitchUnitOnceRoundingReaches1024)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    const struct {
        const char *name;
        qint64 size; // -1: a folder
        const char *shown;
    } rows[] = {
        {"a", 1023, "1,023 字节"},        {"b", 1024, "1.00 KB"},       {"c", 1048570, "1,023.99 KB"},
        {"d", 1048571, "1.00 MB"},        {"e", 1048575, "1.00 MB"},    {"f", 1048576, "1.00 MB"},
        {"g", 1073736581, "1,023.99 MB"}, {"h", 1073736582, "1.00 GB"}, {"i", 1073741823, "1.00 GB"},
        {"j", 1073741824, "1.00 GB"},     {"k", 5LL << 30, "5.00 GB"},  {"folder", -1, ""},
    };
    for (const auto &r : rows) {
        const QString path = QDir(dir.path()).filePath(QLatin1String(r.name));
        if (r.size < 0)
            ASSERT_TRUE(QDir(dir.path()).mkdir(QLatin1String(r.name)));
        else
            makeFile(path, r.size);
    }
    QStringList wrong;
    QString pathname, filename;
    driveFileDialog(
        [&] { return GetFileOpenName("选择文件", pathname, filename, "", "全部文件 (*),*", dir.path()); },
        [&](QFileDialog &d) {
            const FileDialogParts p = partsOf(d);
            ASSERT_TRUE(waitForFolder(d, dir.path(), int(std::size(rows))));
            for (const auto &r : rows) {
                const QString shown = shownText(p, QDir(dir.path()).filePath(QLatin1String(r.name)), 1);
                if (shown != QString::fromUtf8(r.shown))
                    wrong << QStringLiteral("%1 bytes: \"%2\"").arg(r.size).arg(shown);
            }
        });
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// The size column is headed as a Chinese desktop heads it, also in the
// header's menu of columns.
TEST(FileDialog, TheSizeColumnIsHeadedAsAChineseDesktopHeadsIt)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    QString title;
    QStringList menu;
    QString pathname, filename;
    driveFileDialog(
        [&] {
            return GetFileSaveName("导出Excel", pathname, filename, "xls", "Excel 文件 (*.xls),*.xls",
                                   dir.path());
        },
        [&](QFileDialog &d) {
            const FileDialogParts p = partsOf(d);
            ASSERT_TRUE(p.view);
            title = p.view->model()->headerData(1, Qt::Horizontal).toString();
            for (const QAction *a : p.view->header()->actions())
                menu << a->text();
        });
    EXPECT_EQ(title.toStdString(), "大小");
    EXPECT_TRUE(menu.contains(QStringLiteral("显示 大小"))) << menu.join(" | ").toStdString();
}

// A column the user dragged narrower than its texts is whole again when the
// dialog is made wider, and in the next folder opened.
TEST(FileDialog, ColumnsDraggedNarrowAreWholeAgainOnWideningAndInTheNextFolder)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    const QString next = QDir(dir.path()).filePath(QStringLiteral("next"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("next")));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("销售.txt"));
    makeFile(file, 1048000, QDateTime(QDate(2026, 12, 28), QTime(21, 57)));
    makeFile(QDir(next).filePath(QStringLiteral("进货.txt")), 1048000,
             QDateTime(QDate(2026, 12, 28), QTime(21, 57)));
    QString pathname, filename;
    driveFileDialog(
        [&] {
            return GetFileSaveName("导出", pathname, filename, "txt", "文本文件 (*.txt),*.txt", dir.path());
        },
        [&](QFileDialog &d) {
            const FileDialogParts p = partsOf(d);
            ASSERT_TRUE(waitForFolder(d, dir.path(), 2));
            const QFontMetrics fm(p.view->font());
            // What the size and time columns need for the file's texts.
            const int needSize = fm.horizontalAdvance(shownText(p, file, 1));
            const int needTime = fm.horizontalAdvance(shownText(p, file, 3));
            ASSERT_GT(needSize, 10);
            auto whole = [&] { return roomOf(p.view, 1) >= needSize && roomOf(p.view, 3) >= needTime; };
            ASSERT_TRUE(whole()) << "the columns are cut as the dialog shows";
            auto dragNarrow = [&] {
                p.view->header()->resizeSection(1, 10);
                p.view->header()->resizeSection(3, 10);
            };
            auto widths = [&] {
                return "size " + std::to_string(roomOf(p.view, 1)) + " px for " + std::to_string(needSize) +
                       ", time " + std::to_string(roomOf(p.view, 3)) + " px for " + std::to_string(needTime);
            };
            dragNarrow();
            const int listWidth = p.view->width();
            d.resize(d.width() + 80, d.height());
            // Whole as soon as the dialog has laid out its parts for the new width.
            ASSERT_TRUE(waitFor([&] { return p.view->width() > listWidth; },
                                "the list of files to widen with the dialog"));
            EXPECT_TRUE(whole()) << "the columns once the dialog is wider: " << widths();
            dragNarrow();
            p.name->setFocus();
            press(p.name, Qt::Key_A, Qt::ControlModifier);
            type(&d, QStringLiteral("next"));
            press(p.name, Qt::Key_Return);
            ASSERT_TRUE(waitForFolder(d, next, 1));
            EXPECT_TRUE(waitFor(whole, "the columns whole in the next folder"));
        });
}

// A name typed into the dialog opens the list of names that begin with it;
// one click on the dialog's button closes the list and takes the name.
TEST(FileDialog, OneClickOnTheButtonTakesATypedName)
{
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    const QStringList names{"alpha.txt", "alphabet.txt", "beta.txt"};
    for (const QString &name : names)
        makeFile(QDir(dir.path()).filePath(name), 10);
    const struct {
        bool save;
        const char *typed, *chosen;
    } cases[] = {{false, "alpha.txt", "alpha.txt"}, {true, "alph", "alph.txt"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.save ? "save" : "open");
        QString pathname;
        const int answer =
            driveFileDialog([&] { return askForTextFile(c.save, dir.path(), pathname); },
                            [&](QFileDialog &d) {
                                const FileDialogParts p = partsOf(d);
                                ASSERT_TRUE(p.name && p.accept);
                                ASSERT_TRUE(waitForFolder(d, dir.path(), int(names.size())));
                                p.name->setFocus();
                                type(&d, QString::fromLatin1(c.typed));
                                ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget(); },
                                                    "the list of names that begin with the typed "
                                                    "name: nothing is tried"));
                                click(p.accept, p.accept->rect().center());
                            });
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(pathname.toStdString(), QDir(dir.path()).filePath(QLatin1String(c.chosen)).toStdString());
    }
}

namespace
{

enum class Taken {
    ByClick,
    ByEnter,
    // Shift+Tab to the list of files first: the list's current row changes,
    // and the dialog sets 打开/保存 again for the name typed.
    ByClickFromTheList,
};

// Types `typed` over what the name box holds and takes it with a click on
// 打开/保存 or with Enter; waits for `folder` to open with `rows` entries.
::testing::AssertionResult openTypedFolder(QFileDialog &d, const QString &typed, Taken how,
                                           const QString &folder, int rows)
{
    const FileDialogParts p = partsOf(d);
    if (!p.name || !p.accept)
        return ::testing::AssertionFailure() << "the dialog has no name box or no 打开/保存";
    p.name->setFocus();
    press(p.name, Qt::Key_A, Qt::ControlModifier);
    type(&d, typed);
    EXPECT_EQ(p.name->text().toStdString(), typed.toStdString());
    if (how == Taken::ByClickFromTheList) {
        press(p.name, Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), p.view) << "Shift+Tab left the name box for the list";
    }
    if (how != Taken::ByEnter) {
        // Qt sets the button as the name changes, at once.
        const ::testing::AssertionResult usable =
            waitFor([&] { return p.accept->isEnabled(); },
                    p.accept->text().toStdString() + " usable for a folder's name");
        if (!usable)
            return usable;
        click(p.accept, p.accept->rect().center());
    } else {
        press(p.name, Qt::Key_Return);
    }
    if (!d.isVisible())
        return ::testing::AssertionFailure() << "the folder's name was taken as a file";
    return waitForFolder(d, folder, rows);
}

} // namespace

// The name of a folder typed into the name box (one the dialog shows, a path
// relative to the folder shown, a whole path, or "~" for the home folder),
// taken with a click on 打开/保存 (also once the list of files has had the
// focus) or with Enter, opens that folder, also with a default extension
// set; the name box is emptied, and a name typed there is taken in it.
TEST(FileDialog, AFolderNameTypedOpensTheFolder)
{
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bk/2026")));
    const QString bk = QDir(dir.path()).filePath(QStringLiteral("bk"));
    const QString year = QDir(bk).filePath(QStringLiteral("2026"));
    const QString home = QDir::homePath();
    for (const QString &folder : {bk, year, home})
        makeFile(QDir(folder).filePath(QStringLiteral("inner.txt")), 10);
    const struct {
        QString typed, opened;
        int rows;
    } names[] = {{"bk", bk, 2},
                 {"bk/2026", year, 1},
                 {year, year, 1},
                 {"~", home, int(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size())}};
    for (const bool save : {false, true})
        for (const auto &n : names)
            for (const Taken how : {Taken::ByClick, Taken::ByEnter, Taken::ByClickFromTheList}) {
                SCOPED_TRACE((save ? "save, " : "open, ") + n.typed.toStdString() +
                             (how == Taken::ByClick   ? ", clicked"
                              : how == Taken::ByEnter ? ", Enter"
                                                      : ", clicked from the list"));
                QString pathname;
                const int answer =
                    driveFileDialog([&] { return askForTextFile(save, dir.path(), pathname); },
                                    [&](QFileDialog &d) {
                                        const FileDialogParts p = partsOf(d);
                                        ASSERT_TRUE(waitForFolder(d, dir.path(), 1));
                                        ASSERT_TRUE(openTypedFolder(d, n.typed, how, n.opened, n.rows));
                                        EXPECT_EQ(p.name->text().toStdString(), "")
                                            << "the folder's name stays in the box";
                                        EXPECT_EQ(QApplication::activePopupWidget(), nullptr)
                                            << "names are still offered for the folder";
                                        type(&d, save ? QStringLiteral("new") : QStringLiteral("inner"));
                                        press(p.name, Qt::Key_Return);
                                    });
                EXPECT_EQ(answer, 1);
                EXPECT_EQ(pathname.toStdString(),
                          QDir(n.opened).filePath(save ? "new.txt" : "inner.txt").toStdString());
            }
}

// After a folder typed into the name box opens, whether the user clicked the
// button or pressed Enter, the caret is in the name box and the default
// button is the one that takes the name: the name typed next and Enter save
// or open in that folder. As the program's export, backup, restore and
// import ask.
TEST(FileDialog, AfterATypedFolderOpensTheCaretIsInTheNameBox)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    const QString bk = QDir(dir.path()).filePath(QStringLiteral("bk"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bk")));
    const struct {
        bool save;
        const char *title, *proposed, *extension, *filter;
        int flags;
    } asks[] = {
        {true, "导出Excel", "销售记录", "xls", "Excel 文件 (*.xls),*.xls", 32770},
        {true, "备份数据", "备份20261217.wbp", "wbp", "数据文件 (*.wbp),*.wbp", 0},
        {false, "恢复备份", "", "wbp", "数据文件 (*.wbp),*.wbp", 0},
        {false, "选择文件", "", "csv", "CSV文件(*.csv),*.csv", 0},
    };
    for (const auto &a : asks) {
        const QString ext = QString::fromLatin1(a.extension);
        if (!a.save)
            makeFile(QDir(bk).filePath("inner." + ext), 10);
        for (const Taken how : {Taken::ByClick, Taken::ByEnter}) {
            SCOPED_TRACE(std::string(a.title) + (how == Taken::ByClick ? ", clicked" : ", Enter"));
            QString pathname = QString::fromUtf8(a.proposed), filename;
            const int answer = driveFileDialog(
                [&] {
                    const QString title = QString::fromUtf8(a.title), filter = QString::fromUtf8(a.filter);
                    return a.save
                               ? GetFileSaveName(title, pathname, filename, ext, filter, dir.path(), a.flags)
                               : GetFileOpenName(title, pathname, filename, ext, filter, dir.path());
                },
                [&](QFileDialog &d) {
                    const FileDialogParts p = partsOf(d);
                    ASSERT_TRUE(waitForFolder(d, dir.path(), 1));
                    ASSERT_TRUE(openTypedFolder(d, QStringLiteral("bk"), how, bk, a.save ? 0 : 1));
                    expectCaret(p.name, QStringLiteral("after the folder opened"));
                    QStringList defaults;
                    for (const QPushButton *b : d.findChildren<QPushButton *>())
                        if (b->isDefault())
                            defaults << b->text();
                    EXPECT_EQ(defaults, QStringList{p.accept->text()}) << "the default button";
                    type(&d, a.save ? QStringLiteral("new") : QStringLiteral("inner"));
                    press(p.name, Qt::Key_Return);
                });
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(pathname.toStdString(),
                      QDir(bk).filePath((a.save ? "new." : "inner.") + ext).toStdString());
        }
    }
}

namespace
{

// Takes the name in the box with a click on 打开/保存, or with Enter.
void takeName(QFileDialog &d, bool byEnter)
{
    const FileDialogParts p = partsOf(d);
    if (byEnter) {
        press(p.name, Qt::Key_Return);
        return;
    }
    ASSERT_TRUE(waitFor([&] { return p.accept->isEnabled(); }, p.accept->text().toStdString() + " usable"));
    click(p.accept, p.accept->rect().center());
}

// How the program asks for a file: the export, the backup, the restore and
// the import.
struct Ask {
    bool save;
    const char *title, *extension, *filter;
    int flags;
};
const Ask kAsks[] = {
    {true, "导出Excel", "xls", "Excel 文件 (*.xls),*.xls", 32770},
    {true, "备份数据", "wbp", "数据文件 (*.wbp),*.wbp", 0},
    {false, "恢复备份", "wbp", "数据文件 (*.wbp),*.wbp", 0},
    {false, "选择文件", "csv", "CSV文件(*.csv),*.csv", 0},
};

int ask(const Ask &a, const QString &folder, QString &pathname)
{
    QString filename;
    const QString title = QString::fromUtf8(a.title), ext = QString::fromLatin1(a.extension),
                  filter = QString::fromUtf8(a.filter);
    return a.save ? GetFileSaveName(title, pathname, filename, ext, filter, folder, a.flags)
                  : GetFileOpenName(title, pathname, filename, ext, filter, folder);
}

// "%" in a name stands for the ask's extension.
QString withExtension(const char *name, const Ask &a)
{
    return QString::fromUtf8(name).replace(u'%', QString::fromLatin1(a.extension));
}

} // namespace

// Whatever is in the name box is one name, as typed: quotes, ";", "{}",
// emoji with their selectors and 𠀀 are characters of it, never a list of
// names (Qt's dialog read `备份 "q".wbp` as q.wbp); the spaces around it and
// two quotes around it all are not (unless the name with them is a file's),
// "~/" is the home folder (a "~" before a name is a character of it), and
// the extension is added to a name without one, whatever the folders on its
// way are called. Typed over the proposed name and taken with a click or
// with Enter, in every dialog the program shows.
TEST(FileDialog, TheNameTypedIsTheOneFileAnswered)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    pb::ScopedMessageBoxAnswers boxes;
    QTemporaryDir dir;
    struct Name {
        const char *typed, *answered; // in the folder shown; "~/": in the home folder
    };
    const std::vector<Name> saves{
        {"备份☕️𠀀 \"q\";{}.%", "备份☕️𠀀 \"q\";{}.%"},
        {"备份☕️𠀀 \"q\";{}", "备份☕️𠀀 \"q\";{}.%"},
        {"\"q\" \"b\".%", "\"q\" \"b\".%"},
        {"\"q\" \"b\"", "\"q\" \"b\".%"},
        {"a\"\"b.%", "a\"\"b.%"},
        {"  备份 2026.%  ", "备份 2026.%"},
        {"\"备份.%\"", "备份.%"},
        {"~/家.%", "~/家.%"},
        {"~备份", "~备份.%"},
        {"\"\"", "\"\".%"},
        {"v1.2/备份", "v1.2/备份.%"},
        {"/备份", "/备份.%"},
    };
    const std::vector<Name> opens{
        {"备份☕️𠀀 \"q\";{}.%", "备份☕️𠀀 \"q\";{}.%"},
        {"备份☕️𠀀 \"q\";{}", "备份☕️𠀀 \"q\";{}.%"},
        {"\"q.%\"", "q.%"},
        {" a \"q\".% ", "a \"q\".%"},
        // A file whose name ends in a space is that file.
        {"b.% ", "b.% "},
        // So is a file whose name is quoted, typed with spaces around it.
        {" \"b.%\" ", "\"b.%\""},
        {"\"\"", "\"\".%"},
        {"v1.2/备份", "v1.2/备份.%"},
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("v1.2")));
    for (const Ask &a : kAsks) {
        // The files a misreading takes, q and b; and for the open dialogs the
        // files opened.
        QStringList files{"q.%", "b.%"};
        if (!a.save)
            files << "a \"q\".%"
                  << "备份☕️𠀀 \"q\";{}.%"
                  << "b.% "
                  << "\"b.%\""
                  << "\"\".%"
                  << "v1.2/备份.%";
        for (const QString &f : files)
            makeFile(QDir(dir.path()).filePath(withExtension(f.toUtf8().constData(), a)), 10);
        // The open dialog lists no file its filter leaves out: "b.% " and
        // "\"b.%\"" are none of "*.%". It lists the folder v1.2, not what
        // is in it.
        const int listed = int(files.size()) - (a.save ? 0 : 3) + 1;
        for (const Name &n : a.save ? saves : opens)
            for (const bool byEnter : {false, true}) {
                const QString typed = withExtension(n.typed, a), answered = withExtension(n.answered, a);
                SCOPED_TRACE(std::string(a.title) + ", \"" + typed.toStdString() + "\"" +
                             (byEnter ? ", Enter" : ", clicked"));
                QString pathname = a.save ? QStringLiteral("proposed") : QString();
                const int answer = driveFileDialog([&] { return ask(a, dir.path(), pathname); },
                                                   [&](QFileDialog &d) {
                                                       ASSERT_TRUE(waitForFolder(d, dir.path(), listed));
                                                       ASSERT_NO_FATAL_FAILURE(enterName(d, typed));
                                                       takeName(d, byEnter);
                                                   });
                EXPECT_EQ(answer, 1);
                const QString want = answered.startsWith(u"~/") ? QDir::home().filePath(answered.mid(2))
                                                                : QDir(dir.path()).filePath(answered);
                EXPECT_EQ(pathname.toStdString(), want.toStdString());
                EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
                boxes.clear();
            }
        for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(QDir(dir.path()).filePath(f));
    }
}

// A name that can be no file's here is told over the dialog before anything
// is answered, saying why: a "/" that leads through no folder, more bytes
// than the file system takes (Qt counted characters, and said nothing when
// it counted too many); in an open dialog, a file that is not there (Qt's
// dialog took q.csv for `备份 "q".csv`). The dialog stays open with the name,
// the caret in its box, and the name mended there is answered.
TEST(FileDialog, ANameThatCanBeNoFilesNameIsToldAndTheDialogStaysOpen)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    const QString longest = QString(251, u'a') + QStringLiteral(".%");
    const struct {
        bool save;
        QString typed;
        std::vector<QString> told; // each in the message
    } cases[] = {
        {true,
         QStringLiteral("2026/05/备份.%"),
         {QStringLiteral("“2026/05/备份.%”不能用作文件名：文件名中不能有“/”"),
          QStringLiteral("找不到其中的文件夹“") + QDir::toNativeSeparators(dir.path()) +
              QStringLiteral("/2026/05”")}},
        {true,
         QString(252, u'a') + QStringLiteral(".%"),
         {QStringLiteral("文件名太长："), QStringLiteral("有 256 字节")}},
        // 88 characters, 256 bytes.
        {true,
         QString(84, u'账') + QStringLiteral(".%"),
         {QStringLiteral("文件名太长：“账账"), QStringLiteral("…”有 256 字节")}},
        // Half of a surrogate pair, and a NUL, which no file name holds.
        {true,
         QStringLiteral("备份") + QChar(char16_t(0xD83D)),
         {QStringLiteral("不能用作文件名：其中有文件名不能使用的字符。")}},
        {true,
         QStringLiteral("备") + QChar(u'\0') + QStringLiteral("份"),
         {QStringLiteral("不能用作文件名：其中有文件名不能使用的字符。")}},
        {false,
         QStringLiteral("备份☕️𠀀 \"q\".%"),
         {QStringLiteral("找不到文件“备份☕️𠀀 \"q\".%”。")}},
        {false, QStringLiteral("nothere"), {QStringLiteral("找不到文件“nothere.%”。")}},
        // A file right in "/", whose folder is there.
        {false, QStringLiteral("/tallyra-nothere"), {QStringLiteral("找不到文件“tallyra-nothere.%”。")}},
    };
    for (const Ask &a : kAsks) {
        const QString ext = QString::fromLatin1(a.extension);
        makeFile(QDir(dir.path()).filePath(QStringLiteral("q.") + ext), 10);
        for (const auto &c : cases) {
            if (c.save != a.save)
                continue;
            const QString typed = QString(c.typed).replace(u'%', ext);
            SCOPED_TRACE(std::string(a.title) + ", \"" + typed.toStdString() + "\"");
            pb::ScopedMessageBoxAnswers boxes;
            QString pathname;
            const int answer = driveFileDialog(
                [&] { return ask(a, dir.path(), pathname); },
                [&](QFileDialog &d) {
                    const FileDialogParts p = partsOf(d);
                    ASSERT_TRUE(waitForFolder(d, dir.path(), 1));
                    ASSERT_NO_FATAL_FAILURE(enterName(d, typed));
                    takeName(d, false);
                    ASSERT_EQ(boxes.count(), 1) << "told once";
                    EXPECT_EQ(boxes.last().title.toStdString(), a.title);
                    for (const QString &told : c.told)
                        EXPECT_TRUE(boxes.last().text.contains(QString(told).replace(u'%', ext)))
                            << boxes.last().text.toStdString();
                    ASSERT_TRUE(d.isVisible()) << "the dialog closed";
                    EXPECT_EQ(p.name->text().toStdString(), typed.toStdString());
                    expectCaret(p.name, QStringLiteral("after the name was refused"));
                    // Enter refuses it again; then the name mended.
                    press(p.name, Qt::Key_Return);
                    EXPECT_EQ(boxes.count(), 2);
                    ASSERT_NO_FATAL_FAILURE(
                        enterName(d, a.save ? QString(longest).replace(u'%', ext) : QStringLiteral("q")));
                    press(p.name, Qt::Key_Return);
                });
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(pathname.toStdString(),
                      QDir(dir.path())
                          .filePath(a.save ? QString(longest).replace(u'%', ext) : QStringLiteral("q.") + ext)
                          .toStdString());
            EXPECT_EQ(boxes.count(), 2);
        }
        QFile::remove(QDir(dir.path()).filePath(QStringLiteral("q.") + ext));
    }
}

// A name longer than the file system takes is told with the bytes it would
// be written with: typed without an extension, with the one the dialog adds,
// which the message names. The name is quoted as typed, "%1" and all.
TEST(FileDialog, ANameTooLongIsToldWithTheBytesItWouldBeWrittenWith)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    const QString tail = QStringLiteral("，这里的文件名最多 255 字节（一个汉字占 3 字节）。请改短一些。");
    const struct {
        const Ask &ask;
        QString typed, told;
    } cases[] = {
        // 85 characters of 3 bytes, and the 4 of ".wbp".
        {kAsks[1], QString(85, u'账'),
         QStringLiteral("文件名太长：“") + QString(20, u'账') +
             QStringLiteral("…”连同自动加上的扩展名“.wbp”有 259 字节") + tail},
        {kAsks[0], QStringLiteral("%1") + QString(250, u'a') + QStringLiteral(".xls"),
         QStringLiteral("文件名太长：“%1") + QString(38, u'a') + QStringLiteral("…”有 256 字节") + tail},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ask.title) + ", " + std::to_string(c.typed.size()) + " characters");
        pb::ScopedMessageBoxAnswers boxes;
        QString pathname;
        const int answer = driveFileDialog([&] { return ask(c.ask, dir.path(), pathname); },
                                           [&](QFileDialog &d) {
                                               ASSERT_TRUE(waitForFolder(d, dir.path(), 0));
                                               ASSERT_NO_FATAL_FAILURE(enterName(d, c.typed));
                                               takeName(d, false);
                                               EXPECT_TRUE(d.isVisible()) << "the dialog closed";
                                           });
        EXPECT_EQ(answer, 0);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().text.toStdString(), c.told.toStdString());
    }
}

// Spaces alone in the name box are no name, as an empty box is none:
// 打开/保存 is grey, and Enter takes nothing and tells nothing (Qt's dialog
// saved a file named "   .wbp", and warned in words of its own when
// opening). A name typed after them is taken.
TEST(FileDialog, SpacesAloneAreNoName)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    for (const Ask &a : kAsks) {
        SCOPED_TRACE(a.title);
        const QString q = QDir(dir.path()).filePath(QStringLiteral("q.") + QString::fromLatin1(a.extension));
        if (!a.save)
            makeFile(q, 10);
        pb::ScopedMessageBoxAnswers boxes;
        QString pathname;
        const int answer =
            driveFileDialog([&] { return ask(a, dir.path(), pathname); },
                            [&](QFileDialog &d) {
                                const FileDialogParts p = partsOf(d);
                                ASSERT_TRUE(waitForFolder(d, dir.path(), a.save ? 0 : 1));
                                ASSERT_NO_FATAL_FAILURE(enterName(d, QStringLiteral("   ")));
                                EXPECT_FALSE(p.accept->isEnabled()) << p.accept->text().toStdString();
                                press(p.name, Qt::Key_Return);
                                ASSERT_TRUE(d.isVisible()) << "the spaces were taken for a name";
                                EXPECT_EQ(p.name->text().toStdString(), "   ");
                                type(&d, QStringLiteral("q"));
                                takeName(d, false);
                            });
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(pathname.toStdString(), q.toStdString());
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        QFile::remove(q);
    }
}

// The export asks before a file is replaced, over the dialog: No leaves the
// dialog open with the name, Yes answers it. The backup asks on its own.
TEST(FileDialog, ANameTypedOfAFileThereIsAskedAboutWhenTheProgramAsks)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    const QString existing = QStringLiteral("销售 \"5月\".xls");
    makeFile(QDir(dir.path()).filePath(existing), 10);
    pb::ScopedMessageBoxAnswers boxes({2, 1});
    QString pathname;
    const int answer =
        driveFileDialog([&] { return ask(kAsks[0], dir.path(), pathname); },
                        [&](QFileDialog &d) {
                            const FileDialogParts p = partsOf(d);
                            ASSERT_TRUE(waitForFolder(d, dir.path(), 1));
                            ASSERT_NO_FATAL_FAILURE(enterName(d, QStringLiteral("销售 \"5月\"")));
                            press(p.name, Qt::Key_Return);
                            ASSERT_EQ(boxes.count(), 1);
                            ASSERT_TRUE(d.isVisible()) << "No closed the dialog";
                            EXPECT_EQ(p.name->text(), QStringLiteral("销售 \"5月\""));
                            press(p.name, Qt::Key_Return);
                        });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(pathname.toStdString(), QDir(dir.path()).filePath(existing).toStdString());
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().title, QStringLiteral("导出Excel"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("“销售 \"5月\".xls”已存在。\n要替换它吗？"));
    EXPECT_EQ(boxes.last().buttons, pb::Buttons::YesNo);
    EXPECT_EQ(boxes.last().defaultButton, 2);
    boxes.clear();
    // The backup's dialog does not ask.
    const int backup =
        driveFileDialog([&] { return ask(kAsks[1], dir.path(), pathname); },
                        [&](QFileDialog &d) {
                            ASSERT_TRUE(waitForFolder(d, dir.path(), 1));
                            ASSERT_NO_FATAL_FAILURE(enterName(d, QStringLiteral("销售 \"5月\".xls")));
                            takeName(d, true);
                        });
    EXPECT_EQ(backup, 1);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(pathname.toStdString(), QDir(dir.path()).filePath(existing).toStdString());
}

// A name typed with spaces before or after it is the file the folder holds
// of that name with the dialog's extension added, as the list shows it: it
// opens, the export asks before replacing it, the backup answers it. The
// spaces go only where the folder holds no file of the name with them (Qt's
// dialog answered "空格.wbp" for " 空格": the restore found no such file,
// and the backup would have written one beside " 空格.wbp").
TEST(FileDialog, ANameWithSpacesAroundItIsTheFileOfThatNameWithTheExtension)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    const struct {
        const char *typed;
        std::vector<const char *> files; // in the folder; "%" stands for the ask's extension
        const char *answered;
    } cases[] = {
        {" 空格", {" 空格.%"}, " 空格.%"},
        {"空格 ", {"空格 .%"}, "空格 .%"},
        {" 空格", {" 空格.%", "空格.%"}, " 空格.%"},
        {"空格  ", {"空格 .%", "空格.%"}, "空格.%"},
        {" 空格 ", {"空格.%"}, "空格.%"},
    };
    for (const Ask &a : kAsks) {
        for (const auto &c : cases) {
            const QString typed = QString::fromUtf8(c.typed), answered = withExtension(c.answered, a);
            SCOPED_TRACE(std::string(a.title) + ", \"" + c.typed + "\" among " +
                         std::to_string(c.files.size()) + " files");
            for (const char *f : c.files)
                makeFile(QDir(dir.path()).filePath(withExtension(f, a)), 10);
            const bool asks = a.save && (a.flags & 2);
            pb::ScopedMessageBoxAnswers boxes({1});
            QString pathname;
            const int answer =
                driveFileDialog([&] { return ask(a, dir.path(), pathname); },
                                [&](QFileDialog &d) {
                                    ASSERT_TRUE(waitForFolder(d, dir.path(), int(c.files.size())));
                                    ASSERT_NO_FATAL_FAILURE(enterName(d, typed));
                                    takeName(d, true);
                                });
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(pathname.toStdString(), QDir(dir.path()).filePath(answered).toStdString());
            if (asks) {
                EXPECT_EQ(boxes.count(), 1);
                EXPECT_EQ(boxes.last().text, QStringLiteral("“%1”已存在。\n要替换它吗？").arg(answered));
            } else {
                EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            }
            for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
                QFile::remove(QDir(dir.path()).filePath(f));
        }
    }
}

// Tab reaches the places beside the files and the files, in an empty folder
// too, where neither has a row to mark: a dotted frame just inside the view
// that has the focus shows where the keys go, follows the view as the dialog
// is made larger, and goes with the focus.
TEST(FileDialog, TabIntoAViewShowsAFrameAroundIt)
{
    ASSERT_TRUE(useChineseLanguage()) << "Qt's Chinese translations are missing";
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    QString pathname = QStringLiteral("销售记录"), filename;
    QStringList framed;
    driveFileDialog(
        [&] {
            return GetFileSaveName("导出Excel", pathname, filename, "xls", "Excel 文件 (*.xls),*.xls", dir.path());
        },
        [&](QFileDialog &d) {
            const FileDialogParts p = partsOf(d);
            ASSERT_TRUE(waitForFolder(d, dir.path(), 0));
            p.name->setFocus();
            // Once round the dialog's Tab order, back to the name box.
            for (int k = 0; k < 40; ++k) {
                press(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget *now = QApplication::focusWidget();
                if (now == p.name)
                    break;
                // The frame is the one widget over the view that is no part of Qt's.
                QWidget *shown = nullptr;
                for (QWidget *w : d.findChildren<QWidget *>())
                    if (w->isVisible() && w->focusPolicy() == Qt::NoFocus &&
                        w->testAttribute(Qt::WA_TransparentForMouseEvents) && w->objectName().isEmpty() &&
                        qobject_cast<QAbstractItemView *>(w->parentWidget()))
                        shown = w;
                if (auto *view = qobject_cast<QAbstractItemView *>(now)) {
                    ASSERT_TRUE(shown) << "no frame over " << view->objectName().toStdString();
                    EXPECT_EQ(shown->parentWidget(), view);
                    EXPECT_EQ(shown->geometry(), view->rect());
                    // What the frame paints over the view: dots on the line one
                    // pixel inside its edge, nothing within.
                    const QImage painted = shown->grab().toImage();
                    int dots = 0;
                    for (int y = 1; y < painted.height() - 1; ++y)
                        dots += qAlpha(painted.pixel(1, y)) == 255;
                    EXPECT_GE(dots, (painted.height() - 2) / 3) << "the frame paints no dotted line";
                    EXPECT_EQ(qAlpha(painted.pixel(painted.width() / 2, painted.height() / 2)), 0)
                        << "the frame paints over what the view shows";
                    const QSize before = view->size();
                    d.resize(d.width() + 40, d.height() + 40);
                    EXPECT_TRUE(waitFor([&] { return view->size() != before; }, "the view to grow"));
                    EXPECT_EQ(shown->geometry(), view->rect()) << "the frame stays as large as the view was";
                    framed << view->objectName();
                } else {
                    EXPECT_FALSE(shown) << "a frame stays while the focus is on "
                                        << now->metaObject()->className();
                }
            }
            EXPECT_EQ(QApplication::focusWidget(), p.name) << "Tab came back to the name box";
            d.reject();
        });
    EXPECT_TRUE(framed.contains(QStringLiteral("sidebar"))) << framed.join(u',').toStdString();
    EXPECT_TRUE(framed.contains(QStringLiteral("treeView"))) << framed.join(u',').toStdString();
}
