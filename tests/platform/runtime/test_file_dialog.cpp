// The platform's own file dialog as a user meets it: a folder with more files
// than the view shows, sizes and times in the program's language, and a name
// typed and taken with one click on the button.
#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <iterator>

#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Language.h"
#include "tests/support/UserInput.h"

using namespace pb;
using tallyra::test::click;
using tallyra::test::press;
using tallyra::test::type;

namespace
{

// A file of `size` bytes (sparse: nothing is written) changed at `changed`.
void makeFile(const QString &path, qint64 size, const QDateTime &changed)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_TRUE(f.resize(size));
    f.setFileTime(changed, QFileDevice::FileModificationTime);
}

// Runs `act` on the file dialog once it has shown and settled, from inside
// its own event loop; a dialog still open afterwards is cancelled.
void whenShown(const std::function<void(QFileDialog &)> &act)
{
    QTimer::singleShot(0, [act] {
        QMetaObject::invokeMethod(
            qApp,
            [act] {
                QPointer<QFileDialog> d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!d) {
                    ADD_FAILURE() << "no file dialog shows";
                    return;
                }
                act(*d);
                if (d && d->isVisible())
                    d->reject();
            },
            Qt::QueuedConnection);
    });
}

struct DialogParts {
    QFileSystemModel *files = nullptr;
    QTreeView *view = nullptr;
    QAbstractProxyModel *shown = nullptr;
    QLineEdit *name = nullptr;
};

DialogParts partsOf(QFileDialog &d)
{
    DialogParts p;
    p.files = d.findChild<QFileSystemModel *>();
    p.view = d.findChild<QTreeView *>(QStringLiteral("treeView"));
    p.shown = p.view ? qobject_cast<QAbstractProxyModel *>(p.view->model()) : nullptr;
    p.name = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    return p;
}

// The program's question for a text file to open or save in `folder`; the
// path chosen in `pathname`.
int askForTextFile(bool save, const QString &folder, QString &pathname)
{
    QString filename;
    return save ? GetFileSaveName("导出", pathname, filename, "txt", "文本文件 (*.txt),*.txt", folder)
                : GetFileOpenName("选择文件", pathname, filename, "txt", "文本文件 (*.txt),*.txt", folder);
}

// Events of the moment handled, as the dialog's own loop would between two
// user actions (no waiting for anything).
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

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
    whenShown([&](QFileDialog &d) {
        const DialogParts p = partsOf(d);
        ASSERT_TRUE(p.files && p.view && p.shown);
        // The user double-clicks the folder.
        p.files->index(folder);
        settle();
        const QRect row = p.view->visualRect(p.shown->mapFromSource(p.files->index(folder)));
        ASSERT_FALSE(row.isEmpty());
        QTest::mouseDClick(d.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           p.view->viewport()->mapTo(&d, row.center()));
        settle();
        shownFolder = d.directory().absolutePath();
        // Its files as the file system model reads them, without waiting for
        // the model's own reading in the background.
        for (const QString &path : paths)
            p.files->index(path);
        settle();
        viewRows = p.shown->rowCount(p.view->rootIndex());
        scrolls = p.view->verticalScrollBar()->isVisible();
        // What of the time column shows in the view, less the cell's margins.
        const QHeaderView *header = p.view->header();
        const int left = header->sectionViewportPosition(3);
        const int room =
            std::min(p.view->viewport()->width(), left + header->sectionSize(3)) - left -
            2 * (p.view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, p.view) + 1);
        const QFontMetrics fm(p.view->font());
        for (int i = 0; i < paths.size(); ++i) {
            const QString time = p.shown->mapFromSource(p.files->index(paths[i], 3)).data().toString();
            if (time.isEmpty() || fm.horizontalAdvance(time) > room)
                cut << QStringLiteral("\"%1\" in %2 px").arg(time).arg(room);
            const QString size = p.shown->mapFromSource(p.files->index(paths[i], 1)).data().toString();
            if (size != QString::fromUtf8(sizes[i % kinds].shown))
                wrongSizes << size;
        }
    });
    QString pathname, filename;
    GetFileOpenName("选择文件", pathname, filename, "txt", "文本文件 (*.txt),*.txt", dir.path());
    EXPECT_EQ(shownFolder.toStdString(), folder.toStdString());
    EXPECT_EQ(viewRows, 60);
    EXPECT_TRUE(scrolls) << "the folder fits the view: nothing is tried";
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    wrongSizes.removeDuplicates();
    EXPECT_TRUE(wrongSizes.isEmpty()) << wrongSizes.join(u' ').toStdString();
}

// A name typed into the dialog opens the list of names that begin with it;
// one click on the dialog's button closes the list and takes the name.
TEST(FileDialog, OneClickOnTheButtonTakesATypedName)
{
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    const QStringList names{"alpha.txt", "alphabet.txt", "beta.txt"};
    for (const QString &name : names)
        makeFile(QDir(dir.path()).filePath(name), 10, QDateTime::currentDateTime());
    const struct {
        bool save;
        const char *typed, *chosen;
    } cases[] = {{false, "alpha.txt", "alpha.txt"}, {true, "alph", "alph.txt"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.save ? "save" : "open");
        bool listed = false;
        whenShown([&](QFileDialog &d) {
            const DialogParts p = partsOf(d);
            ASSERT_TRUE(p.files && p.name);
            for (const QString &name : names)
                p.files->index(QDir(dir.path()).filePath(name));
            settle();
            p.name->setFocus();
            type(&d, QString::fromLatin1(c.typed));
            settle();
            listed = QApplication::activePopupWidget() != nullptr;
            auto *box = d.findChild<QDialogButtonBox *>();
            QPushButton *button =
                box ? box->button(c.save ? QDialogButtonBox::Save : QDialogButtonBox::Open) : nullptr;
            ASSERT_TRUE(button);
            click(button, button->rect().center());
            settle();
        });
        QString pathname;
        const int answer = askForTextFile(c.save, dir.path(), pathname);
        EXPECT_TRUE(listed) << "no list of names opened: nothing is tried";
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(pathname.toStdString(), QDir(dir.path()).filePath(QLatin1String(c.chosen)).toStdString());
    }
}

// The name of a folder typed into the name box opens that folder, also with a
// default extension set, and a name typed there is taken in it.
TEST(FileDialog, AFolderNameTypedOpensTheFolder)
{
    setFileDialogHandler(nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("more")));
    const QString more = QDir(dir.path()).filePath(QStringLiteral("more"));
    makeFile(QDir(more).filePath(QStringLiteral("inner.txt")), 10, QDateTime::currentDateTime());
    const struct {
        bool save;
        const char *typed, *chosen;
    } cases[] = {{false, "inner.txt", "inner.txt"}, {true, "new", "new.txt"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.save ? "save" : "open");
        QString entered;
        whenShown([&](QFileDialog &d) {
            const DialogParts p = partsOf(d);
            ASSERT_TRUE(p.name);
            p.name->setFocus();
            type(&d, QStringLiteral("more"));
            // A warning the dialog shows of its own (a file not found) is
            // answered, so that it fails the case instead of waiting.
            QString warned;
            QTimer::singleShot(0, [&warned] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    warned = box->text();
                    box->reject();
                }
            });
            press(p.name, Qt::Key_Return);
            settle();
            ASSERT_TRUE(warned.isEmpty()) << warned.toStdString();
            ASSERT_TRUE(d.isVisible()) << "the folder's name was taken as a file";
            entered = d.directory().absolutePath();
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "names are still offered for the folder";
            type(&d, QString::fromLatin1(c.typed));
            settle();
            press(p.name, Qt::Key_Return);
            settle();
        });
        QString pathname;
        const int answer = askForTextFile(c.save, dir.path(), pathname);
        EXPECT_EQ(entered.toStdString(), more.toStdString());
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(pathname.toStdString(), QDir(more).filePath(QLatin1String(c.chosen)).toStdString());
    }
}
