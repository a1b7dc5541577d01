#pragma once

// The platform's own file dialog driven as a user drives it, with a bound on
// every wait: a fault makes the test fail with what was awaited, not hang.

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/UserInput.h"
#include "tests/support/Wait.h"

namespace tallyra::test
{

struct FileDialogParts {
    QFileSystemModel *files = nullptr;
    QTreeView *view = nullptr;
    QAbstractProxyModel *shown = nullptr;
    QLineEdit *name = nullptr;
    QPushButton *accept = nullptr; // 打开 or 保存
};

inline FileDialogParts partsOf(QFileDialog &d)
{
    FileDialogParts p;
    p.files = d.findChild<QFileSystemModel *>();
    p.view = d.findChild<QTreeView *>(QStringLiteral("treeView"));
    p.shown = p.view ? qobject_cast<QAbstractProxyModel *>(p.view->model()) : nullptr;
    p.name = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (auto *box = d.findChild<QDialogButtonBox *>())
        p.accept = box->button(d.acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                         : QDialogButtonBox::Save);
    return p;
}

// The dialog shows `folder` with `rows` entries listed in its view.
inline ::testing::AssertionResult waitForFolder(QFileDialog &d, const QString &folder, int rows)
{
    const FileDialogParts p = partsOf(d);
    if (!p.files || !p.view || !p.shown)
        return ::testing::AssertionFailure() << "the file dialog has no detail view";
    ::testing::AssertionResult listed = waitFor(
        [&] {
            const QModelIndex root = p.shown->mapToSource(p.view->rootIndex());
            return d.directory().absolutePath() == folder && p.files->filePath(root) == folder &&
                   p.shown->rowCount(p.view->rootIndex()) == rows;
        },
        "the dialog to list " + std::to_string(rows) + " entries of " + folder.toStdString());
    if (!listed)
        listed << " (it shows " << p.shown->rowCount(p.view->rootIndex()) << " of "
               << d.directory().absolutePath().toStdString() << ")";
    return listed;
}

// Enters `text` over what the dialog's name box holds, as a user does:
// Ctrl+A, then what the keyboard has keys for key by key, what it has none
// for (Chinese, emoji, 𠀀) from the input method, and a control character
// (NUL) pasted.
inline void enterName(QFileDialog &d, const QString &text)
{
    QLineEdit *name = partsOf(d).name;
    ASSERT_TRUE(name) << "the dialog has no name box";
    name->setFocus();
    press(name, Qt::Key_A, Qt::ControlModifier);
    enum class Way { Keys, InputMethod, Paste };
    const auto wayOf = [](QChar c) {
        return c.unicode() < 0x20 ? Way::Paste : c.unicode() < 0x80 ? Way::Keys : Way::InputMethod;
    };
    for (qsizetype i = 0; i < text.size();) {
        const Way way = wayOf(text.at(i));
        qsizetype end = i;
        while (end < text.size() && wayOf(text.at(end)) == way)
            ++end;
        const QString part = text.mid(i, end - i);
        if (way == Way::Keys)
            type(&d, part);
        else if (way == Way::InputMethod)
            commit(part);
        else
            paste(&d, part);
        i = end;
    }
    ASSERT_EQ(name->text().toStdString(), text.toStdString());
}

// Runs `ask`, which shows the platform's file dialog, and `act` on the dialog
// from inside the dialog's own event loop once it shows as the active window;
// a dialog still open
// when `act` is done is cancelled. Bounded: a message box the dialog shows of
// its own fails the test with its text and is closed, and a dialog still
// open after loopBound() fails the test and is closed.
template <typename Ask> auto driveFileDialog(Ask ask, const std::function<void(QFileDialog &)> &act)
{
    bool shown = false;
    const int limitMs = loopBound();
    QElapsedTimer clock;
    clock.start();
    QTimer start;
    start.setInterval(5);
    QObject::connect(&start, &QTimer::timeout, [&] {
        // Shown and taking the keys, as a user finds it.
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || !d->isActiveWindow())
            return;
        start.stop();
        shown = true;
        QPointer<QFileDialog> dialog = d;
        act(*d);
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
    bool overdue = false;
    QTimer guard;
    guard.setInterval(20);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        QWidget *top = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(top)) {
            ADD_FAILURE() << "the file dialog warned: " << box->text().toStdString();
            box->reject();
        } else if (clock.elapsed() > limitMs && top) {
            if (!overdue)
                ADD_FAILURE() << "the file dialog was still open after " << limitMs << " ms"
                              << (shown ? "" : ", never the active window");
            overdue = true;
            if (auto *dialog = qobject_cast<QDialog *>(top))
                dialog->reject();
            else
                top->close();
        }
    });
    start.start();
    guard.start();
    auto answer = ask();
    EXPECT_TRUE(shown) << "no file dialog showed";
    return answer;
}

} // namespace tallyra::test
