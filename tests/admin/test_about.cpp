// The about box, opened from the help menu and driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>

#include "platform/datawindow/control/DwView.h"
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "admin/m_main.h"
#include "admin/w_about.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "platform/runtime/ScopedRunRecorder.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"

namespace
{

void pressKey(pb::Window &w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w.widget(), &press);
}

TEST(AboutBox, OpensFromTheHelpMenuAndOnlyOkCloses)
{
    admin::m_main bar(nullptr);
    bool checked = false;
    pb::ScopedModalHandler modal([&](pb::Window &w) {
        // A failed ASSERT returns from this lambda only, not from the test; `checked` then stays
        // false.
        auto *about = qobject_cast<admin::w_about *>(&w);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(w.Title(), QStringLiteral("关于"));
        EXPECT_TRUE(w.isResponse());
        // The picture strip with the welcome text over it.
        EXPECT_EQ(about->dw_1->DataObject(), QStringLiteral("d_about"));
        EXPECT_EQ(about->dw_1->RowCount(), 1);
        // The welcome text reads downwards and shows whole: the Latin word
        // on a line of its own, every line within the text's box.
        const QString welcome = about->dw_1->Describe(QStringLiteral("f_company_t.text"));
        // Breaks and spaces are taken out first, so this compares the characters alone, wherever
        // the lines break.
        EXPECT_EQ(QString(welcome).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
                  QStringLiteral("欢迎使用Quenmar软件"));
        EXPECT_TRUE(welcome.split(QLatin1Char('\n')).contains(QStringLiteral("Quenmar")));
        {
            QFont font(about->dw_1->Describe(QStringLiteral("f_company_t.font.face")));
            // The height is described as a negative number when it means points: -14 becomes a
            // point size of 14.
            font.setPointSize(-about->dw_1->Describe(QStringLiteral("f_company_t.font.height")).toInt());
            const QFontMetrics fm(font);
            const int boxWidth =
                pb::xUnitsToPixels(about->dw_1->Describe(QStringLiteral("f_company_t.width")).toInt());
            const int boxHeight =
                pb::yUnitsToPixels(about->dw_1->Describe(QStringLiteral("f_company_t.height")).toInt());
            for (const QString &line : welcome.split(QLatin1Char('\n')))
                EXPECT_LE(fm.horizontalAdvance(line), boxWidth) << line.toStdString();
            // One line more than there are breaks, blank lines counted too; 4 pixels of excess are
            // allowed.
            EXPECT_LE(fm.lineSpacing() * int(welcome.count(QLatin1Char('\n')) + 1), boxHeight + 4);
            EXPECT_GE(font.pointSize(), 14) << "still a large face";
        }
        EXPECT_TRUE(about->dw_1->view()->isVisible());
        {
            // The picture fills the strip: its light blue shows at the bottom left.
            const QImage img = about->dw_1->view()->viewport()->grab().toImage();
            const QRgb c = img.pixel(5, img.height() - 5);
            EXPECT_GT(qBlue(c), 200);
            // White would pass the first check with a blue of 255, but not this one, as its red is
            // equally high.
            EXPECT_GT(qBlue(c), qRed(c));
        }
        EXPECT_EQ(about->st_1->Text(), QStringLiteral("Quenmar店铺帐本软件    V 2.1"));
        // The system-information button exists but never shows.
        EXPECT_FALSE(about->cb_1->widget()->isVisible());
        EXPECT_TRUE(about->cb_ok->widget()->isVisible());
        EXPECT_EQ(about->cb_ok->Text(), QStringLiteral("确定"));
        // Neither Enter nor Esc ends it.
        EXPECT_EQ(w.defaultButton(), nullptr);
        EXPECT_EQ(w.cancelButton(), nullptr);
        // The keys come before the OK click, while the box is still open to show that they leave
        // it so.
        pressKey(w, Qt::Key_Escape);
        pressKey(w, Qt::Key_Return);
        EXPECT_TRUE(w.isOpen());
        about->cb_ok->Click();
        EXPECT_FALSE(w.isOpen());
        checked = true;
    });
    EXPECT_EQ(bar.m_help->m_about->Click(), 1);
    EXPECT_EQ(modal.count(), 1);
    EXPECT_TRUE(checked);
}

TEST(AboutBox, VerticalTextKeepsLatinWordsWhole)
{
    // A run of spaces between words leaves one blank line, spaces at either end leave nothing, and
    // "V2.1" stays together with its digits and dot.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"欢迎使用   Quenmar软件", "欢\n迎\n使\n用\n\nQuenmar\n软\n件"},
        {"V2.1版", "V2.1\n版"},
        {"  前后  ", "前\n后"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(admin::w_about::verticalText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(AboutBox, SystemInformationButtonRunsTheTool)
{
    QTemporaryDir dir;
    const QString tool = dir.filePath(QStringLiteral("hardinfo2"));
    QFile f(tool);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    // A search of PATH passes over a file without the execute right.
    f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // Put in front, so that this script is found before an installed tool of the same name.
    qputenv("PATH", dir.path().toLocal8Bit() + ":" + oldPath);

    pb::ScopedRunRecorder runs;
    admin::w_about about;
    about.cb_1->TriggerEvent(QStringLiteral("clicked"));
    // PATH belongs to the whole process; it is put back before the ASSERT, which would leave the
    // test early and let later tests inherit the change.
    qputenv("PATH", oldPath);
    ASSERT_EQ(runs.started().size(), 1);
    EXPECT_EQ(runs.started().first().program, tool);
}

} // namespace
