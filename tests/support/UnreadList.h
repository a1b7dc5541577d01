#pragma once

#include <gtest/gtest.h>

#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "mainwin/w_main.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/support/DrawnTexts.h"

namespace tallyra::test
{

// A list whose read failed, as the user meets it: no row and no total shown
// as if read, the note that it was not read in their place, and an export
// refused in the words of the failure before any file is asked for.
inline void expectListNotRead(w_main &w, pb::DataWindow &dw, const QStringList &totals)
{
    EXPECT_TRUE(dw.retrieveFailed());
    EXPECT_EQ(dw.RowCount(), 0);
    const DrawnTexts shown(dw);
    EXPECT_TRUE(shown.mentions(QStringLiteral("数据没有读出"))) << shown.joined().toStdString();
    EXPECT_FALSE(shown.mentions(QStringLiteral("合计"))) << shown.joined().toStdString();
    for (const QString &total : totals)
        EXPECT_FALSE(shown.contains(total)) << total.toStdString();
    for (const QString &zero : {QStringLiteral("0"), QStringLiteral("0.00")})
        EXPECT_FALSE(shown.contains(zero)) << shown.joined().toStdString();

    pb::ScopedMessageBoxAnswers boxes;
    pb::ScopedFileDialogAnswers files;
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("导出"));
    EXPECT_EQ(files.count(), 0) << "a file was asked for";
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("导出失败"))) << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("占用（锁定）")))
        << boxes.last().text.toStdString();
    EXPECT_FALSE(boxes.last().text.contains(QStringLiteral("Rows not found")));
}

// The list read: its rows, and its totals drawn.
inline void expectListRead(pb::DataWindow &dw, long rows, const QStringList &totals)
{
    EXPECT_FALSE(dw.retrieveFailed());
    EXPECT_EQ(dw.RowCount(), rows);
    const DrawnTexts shown(dw);
    EXPECT_TRUE(shown.mentions(QStringLiteral("合计"))) << shown.joined().toStdString();
    for (const QString &total : totals)
        EXPECT_TRUE(shown.contains(total)) << total.toStdString() << " in " << shown.joined().toStdString();
}

} // namespace tallyra::test
