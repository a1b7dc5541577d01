#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/globals.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/ControlColor.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "platform/runtime/Units.h"
#include "platform/win/SysColor.h"
#include "query/w_query_frame.h"
#include "tests/app/AppFixture.h"

namespace tallyra::test
{

// A fresh ledger with a small dictionary: products 12 "apple" and 13 "pear",
// suppliers, buyers, consignees and remarks, and the operator "Zhang".
class QueryTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        savedVersion = gsversion;
        gsversion = QStringLiteral("1");
        pb::setControlColorResolver([](qint64 color) { return pb::toQColor(color); });
        exec(
            "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
            "(12, 'pname', 1, 'apple', 'apple'), (13, 'pname', 2, 'pear', 'pear'), "
            "(20, 'supplier', 1, 'Farm', ''), (15, 'username', 1, 'O''Neil', ''), "
            "(16, 'username', 2, 'Neil', ''), (30, 'consignee', 1, 'Li', ''), (81, 'remark', 1, 'gift', '')");
        exec("INSERT INTO Operators (ID, OpName, OpPassword, AutoLogin, Flag) VALUES (3, 'Zhang', '', 0, "
             "'0')");
    }
    void TearDown() override
    {
        pb::setControlColorResolver(nullptr);
        gsversion = savedVersion;
        LedgerTest::TearDown();
    }

    static void exec(const char *sql)
    {
        pb::Transaction &t = pb::sqlca();
        ASSERT_EQ(t.Execute(QString::fromUtf8(sql)), 0) << t.SQLErrText.toStdString();
        t.Commit();
    }

    // Opens a dialog as the main window does, lets `fill` act on the open
    // dialog and, with `ok`, clicks its OK button; the answer it closed
    // with, or none when it stayed open (and was then closed by its frame).
    template <class Dialog>
    static std::optional<QString> run(const QString &parm, const std::function<void(Dialog &)> &fill,
                                      bool ok = true)
    {
        pb::ScopedModalHandler handler([&](pb::Window &w) {
            auto &d = static_cast<Dialog &>(w);
            if (fill)
                fill(d);
            if (ok)
                d.cb_ok->Click();
        });
        Dialog dialog;
        query::openQueryDialog(dialog, parm);
        return pb::Message().StringParm;
    }

    // Centre of a column of the one-row form, viewport pixels.
    static QPoint centre(pb::DataWindow *dw, const QString &column)
    {
        const int x = dw->Describe(column + QStringLiteral(".x")).toInt();
        const int y = dw->Describe(column + QStringLiteral(".y")).toInt();
        const int w = dw->Describe(column + QStringLiteral(".width")).toInt();
        const int h = dw->Describe(column + QStringLiteral(".height")).toInt();
        return QPoint(pb::xUnitsToPixels(x + w / 2), pb::yUnitsToPixels(y + h / 2));
    }
    static void click(pb::DataWindow *dw, const QString &column)
    {
        QWidget *vp = dw->view()->viewport();
        const QPoint at = centre(dw, column);
        QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &release);
    }
    // Types `text` into a box as the user would: into the box's editor.
    static void type(pb::DataWindow *dw, const QString &column, const QString &text)
    {
        click(dw, column);
        ASSERT_EQ(dw->SetText(text), 1) << column.toStdString();
    }
    // Picks the entry shown as `display` from a drop-down column's list: a
    // click opens it, or F4 where the click went into a box that takes typing.
    static void pick(pb::DataWindow *dw, const QString &column, const QString &display)
    {
        click(dw, column);
        if (!dw->dropDownList() || !dw->dropDownList()->isVisible()) {
            ASSERT_NE(dw->editor(), nullptr) << column.toStdString();
            QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
            QCoreApplication::sendEvent(dw->editor(), &f4);
        }
        QListWidget *list = dw->dropDownList();
        ASSERT_NE(list, nullptr) << column.toStdString();
        const auto items = list->findItems(display, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << display.toStdString();
        emit list->itemClicked(items.first());
    }

    QString savedVersion;
};

} // namespace tallyra::test
