// The main menu bar: structure, texts, pictures and the commands it can run.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <memory>

#include "admin/m_main.h"
#include "platform/runtime/ControlColor.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/ScopedRunRecorder.h"
#include "platform/runtime/Window.h"
#include "platform/win/SysColor.h"

namespace
{

using admin::MenuItem;

// Collects the class names of the direct children in the order Item() gives them, without going
// into submenus. Comparing the result with a list therefore checks order as well as membership.
QStringList names(const MenuItem *menu)
{
    QStringList out;
    for (const MenuItem *i : menu->Item())
        out << i->ClassName();
    return out;
}

TEST(MainMenu, TreeTextsAndVisibility)
{
    admin::m_main bar(nullptr);
    EXPECT_EQ(names(&bar), (QStringList{"m_file", "m_edit", "m_system", "m_tool", "m_query", "m_help"}));
    // Each row holds the complete child list of one menu, separators such as m_line1 and m_0
    // included, so an item added, dropped or moved in the menu needs the same change here.
    struct Case {
        const MenuItem *menu;
        QStringList items;
    } menus[] = {
        {bar.m_file, {"m_purchase", "m_sale", "m_stock", "m_analyse", "m_report", "m_line1", "m_exit"}},
        {bar.m_edit, {"m_modify", "m_delete"}},
        {bar.m_system,
         {"m_sysset", "m_dict", "m_printmodel", "m_operator", "m_password", "m_line2", "m_initdata",
          "m_backup", "m_restore", "m_0", "m_quit"}},
        {bar.m_tool, {"m_calculator", "m_notepad"}},
        {bar.m_query, {"m_find", "m_filter", "m_statistic", "m_sort", "m_export"}},
        {bar.m_help, {"m_contents", "m_about"}},
    };
    for (const Case &c : menus)
        EXPECT_EQ(names(c.menu), c.items) << c.menu->ClassName().toStdString();

    // The texts are compared character for character, so the blanks around some titles and the &
    // of the shortcut count. The visible column is the item's own flag and not its effect on
    // screen: m_purchase is expected visible although its parent m_file is hidden.
    struct Text {
        const MenuItem *item;
        const char *text;
        bool visible;
    } texts[] = {
        {bar.m_file, "功能(&F) ", false},
        {bar.m_edit, " 编辑(&E) ", false},
        {bar.m_system, "系统管理(&S) ", true},
        {bar.m_tool, "常用工具(&T)", true},
        {bar.m_query, "查询统计(&S)", false},
        {bar.m_help, " 帮助(&H) ", true},
        {bar.m_file->m_purchase, "进货记录", true},
        {bar.m_file->m_sale, "销售记录", true},
        {bar.m_file->m_stock, "库存余量", true},
        {bar.m_file->m_analyse, "利润分析", true},
        {bar.m_file->m_report, "销售图表", true},
        {bar.m_file->m_line1, "-", true},
        {bar.m_file->m_exit, "退出(&Q)", true},
        {bar.m_edit->m_modify, "修改(&M)", true},
        {bar.m_edit->m_delete, "删除(&D)", true},
        {bar.m_system->m_sysset, "系统设置(&S)", true},
        {bar.m_system->m_dict, "通用字典(&D)", true},
        {bar.m_system->m_printmodel, "打印格式(&M)", false},
        {bar.m_system->m_operator, "操作员(&U)", true},
        {bar.m_system->m_password, "修改密码(&P)", true},
        {bar.m_system->m_line2, "-", true},
        {bar.m_system->m_initdata, "数据初始化(&I)", true},
        {bar.m_system->m_backup, "备份数据(&B)", true},
        {bar.m_system->m_restore, "恢复备份(R)", true},
        {bar.m_system->m_0, "-", true},
        {bar.m_system->m_quit, "退出(&Q)", true},
        {bar.m_tool->m_calculator, "计算器(&C)", true},
        {bar.m_tool->m_notepad, "记事本(&N)", true},
        {bar.m_query->m_find, "查找收据(&Q)", true},
        {bar.m_query->m_filter, "过滤收据(&F)", true},
        {bar.m_query->m_statistic, "统计分析(&T)", true},
        {bar.m_query->m_sort, "排序(&S)", false},
        {bar.m_query->m_export, "导出Excel(&X)", true},
        {bar.m_help->m_contents, "帮助(&H)", true},
        {bar.m_help->m_about, "关于(&A)", true},
    };
    for (const Text &t : texts) {
        SCOPED_TRACE(t.item->ClassName().toStdString());
        EXPECT_EQ(t.item->Text(), QString::fromUtf8(t.text));
        EXPECT_EQ(t.item->Visible(), t.visible);
        EXPECT_TRUE(t.item->Enabled());
        // The right side is true for one row alone, so this checks both that m_purchase starts
        // with the check mark and that no other listed item does.
        EXPECT_EQ(t.item->Checked(), t.item == bar.m_file->m_purchase);
    }
    EXPECT_EQ(bar.m_file->m_exit->ToolbarItemOrder, 9);
    EXPECT_FALSE(bar.m_edit->m_modify->ToolbarItemVisible);
    EXPECT_EQ(bar.m_help->m_contents->ToolbarItemText, QStringLiteral("帮助"));
}

TEST(MainMenu, QtBarShowsThreeMenusAndGreysMissingCommands)
{
    admin::m_main bar(nullptr);
    // The bar is declared first, so the Qt menu bar held here is destroyed before the items whose
    // actions it shows.
    std::unique_ptr<QMenuBar> qbar(bar.menuBar());
    QStringList shown;
    for (QAction *a : qbar->actions())
        if (a->isVisible())
            shown << a->text();
    EXPECT_EQ(shown, (QStringList{"系统管理(&S) ", "常用工具(&T)", " 帮助(&H) "}));

    // Separators draw as lines; every command of the bar has its window or
    // command, and an item without one is greyed and can't be chosen.
    EXPECT_TRUE(bar.m_system->m_line2->action()->isSeparator());
    // The item keeps "-" as its Text() while its action carries an empty text, so the two are
    // checked separately.
    for (MenuItem *line : {bar.m_system->m_line2, bar.m_system->m_0}) {
        EXPECT_EQ(line->Text(), QStringLiteral("-"));
        EXPECT_TRUE(line->action()->text().isEmpty()) << "a separator draws no \"-\" beside its line";
    }
    for (MenuItem *i :
         {bar.m_system->m_sysset, bar.m_system->m_dict, bar.m_system->m_operator, bar.m_system->m_password,
          bar.m_system->m_initdata, bar.m_system->m_backup, bar.m_system->m_restore, bar.m_system->m_quit,
          bar.m_tool->m_calculator, bar.m_tool->m_notepad, bar.m_help->m_contents, bar.m_help->m_about})
        EXPECT_TRUE(i->action()->isEnabled()) << i->ClassName().toStdString();
    // An item built on the spot without setCommand() stands for a command that is not there: its
    // action is disabled and Click() answers -1, where a click that is carried out answers 1.
    auto *missing = new MenuItem(QStringLiteral("m_missing"), bar.m_system);
    missing->setText(QStringLiteral("未完成"));
    EXPECT_FALSE(missing->action()->isEnabled());
    EXPECT_EQ(missing->Click(), -1);

    // A command installed later makes the item usable.
    int runs = 0;
    bar.m_system->m_sysset->setCommand([&] { ++runs; });
    EXPECT_TRUE(bar.m_system->m_sysset->action()->isEnabled());
    // Triggering the Qt action instead of calling Click() checks the path a real menu choice
    // takes. Qt ignores trigger() on a disabled action, so the count reaches 1 only if the new
    // command also enabled it.
    bar.m_system->m_sysset->action()->trigger();
    EXPECT_EQ(runs, 1);
    // A disabled item runs nothing, even with a command.
    bar.m_system->m_sysset->setEnabled(false);
    EXPECT_FALSE(bar.m_system->m_sysset->action()->isEnabled());
    // The command from above is still installed, so the -1 comes from the disabled state alone,
    // and the count stays at 1.
    EXPECT_EQ(bar.m_system->m_sysset->Click(), -1);
    EXPECT_EQ(runs, 1);
}

TEST(MainMenu, GreyedItemsLookGreyedBesideUsableOnes)
{
    // An operator without a right must see at a glance that the command is
    // not his: the menu's text colour must not paint over the greyed one.
    pb::setControlColorResolver([](qint64 color) { return pb::toQColor(color); });
    // The resolver outlives the test unless it is reset, and a destructor does that even when
    // ASSERT_TRUE below leaves early. Being declared before the bar and its widgets, it runs after
    // they are gone.
    struct Reset {
        ~Reset() { pb::setControlColorResolver(nullptr); }
    } reset;
    admin::m_main bar(nullptr);
    std::unique_ptr<QMenuBar> qbar(bar.menuBar());
    QMenu *system = bar.m_system->menu();
    ASSERT_TRUE(system);
    for (const QWidget *w :
         {static_cast<const QWidget *>(system), static_cast<const QWidget *>(qbar.get())}) {
        const QPalette p = w->palette();
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
            SCOPED_TRACE(int(role));
            // An invalid active colour could also differ from the disabled one, so the comparison
            // below means something only once this holds.
            EXPECT_TRUE(p.color(QPalette::Active, role).isValid());
            EXPECT_NE(p.color(QPalette::Disabled, role), p.color(QPalette::Active, role));
        }
    }
}

TEST(MainMenu, PicturesFoundByTheirNames)
{
    admin::m_main bar(nullptr);
    for (MenuItem *i : {bar.m_file->m_purchase, bar.m_file->m_sale, bar.m_file->m_stock,
                        bar.m_file->m_analyse, bar.m_file->m_report})
        EXPECT_FALSE(i->action()->icon().isNull()) << i->MenuImage().toStdString();
    // Stock pictures of the old run time and missing files show none.
    for (MenuItem *i : {bar.m_file->m_exit, bar.m_edit->m_modify, bar.m_query->m_filter})
        EXPECT_TRUE(i->action()->icon().isNull()) << i->MenuImage().toStdString();
}

// A stand-in for the main window: counts its events by name.
class FakeMainWindow : public pb::PowerObject
{
public:
    // Registers one handler for each given name and none for others, so a test chooses which
    // events its window knows. The handlers capture this, so the object has to stay in place while
    // events can reach it.
    explicit FakeMainWindow(const QStringList &events)
    {
        // The name is captured by value because e refers into the caller's list, which may be gone
        // when the event fires.
        for (const QString &e : events)
            setEvent(e, [this, e](const pb::EventArgs &args) {
                calls << e;
                // The message parameters are shared state that a later event can overwrite, so
                // they are copied while the handler runs.
                words << pb::Message().WordParm;
                longs << pb::Message().LongParm;
                argCounts << int(args.size());
                return 0L;
            });
    }
    QStringList calls;
    // Each event appends one entry to every list. A test that reads first() or compares a whole
    // list must clear that list before the next click, or it sees values of an earlier one.
    QList<qint64> words, longs;
    QList<int> argCounts;
};

TEST(MainMenu, ListCommandsSelectByWordParameter)
{
    FakeMainWindow w({"ue_select"});
    admin::m_main bar(&w);
    // A leftover value is planted so that the expected 0 shows the first click setting LongParm
    // itself and not just finding it at zero.
    pb::Message().LongParm = 77;
    struct Case {
        MenuItem *item;
        int list;
    } cases[] = {{bar.m_file->m_purchase, 1},
                 {bar.m_file->m_sale, 2},
                 {bar.m_file->m_stock, 3},
                 {bar.m_file->m_analyse, 4},
                 {bar.m_file->m_report, 5}};
    for (const Case &c : cases) {
        w.calls.clear();
        w.words.clear();
        w.longs.clear();
        // The handler returns 0, yet Click() gives 1: its result tells that the command ran, not
        // what the event answered.
        EXPECT_EQ(c.item->Click(), 1);
        // Stops the test unless exactly one event arrived, since first() below must not be called
        // on an empty list.
        ASSERT_EQ(w.calls, QStringList{"ue_select"});
        EXPECT_EQ(w.words.first(), c.list);
        EXPECT_EQ(w.longs.first(), 0);
    }
    // The menu leaves the check marks to the window.
    EXPECT_TRUE(bar.m_file->m_purchase->Checked());
    EXPECT_FALSE(bar.m_file->m_report->Checked());
}

TEST(MainMenu, EventsGoToTheOwningWindowByName)
{
    FakeMainWindow w({"ue_help", "ue_find", "ue_filter", "ue_statistic", "ue_sort", "ue_export", "ue_modify",
                      "ue_delete"});
    admin::m_main bar(&w);
    struct Case {
        MenuItem *item;
        const char *event;
    } cases[] = {
        {bar.m_help->m_contents, "ue_help"},  {bar.m_query->m_find, "ue_find"},
        {bar.m_query->m_filter, "ue_filter"}, {bar.m_query->m_statistic, "ue_statistic"},
        {bar.m_query->m_sort, "ue_sort"},     {bar.m_query->m_export, "ue_export"},
        {bar.m_edit->m_modify, "ue_modify"},  {bar.m_edit->m_delete, "ue_delete"},
    };
    for (const Case &c : cases) {
        w.calls.clear();
        w.argCounts.clear();
        // Click() works whatever is shown: the edit and query menus are hidden, and m_sort is
        // hidden itself, yet their events arrive.
        c.item->Click();
        EXPECT_EQ(w.calls, QStringList{QString::fromLatin1(c.event)});
        EXPECT_EQ(w.argCounts, QList<int>{0});
    }
    // One trigger per choice.
    w.calls.clear();
    bar.m_help->m_contents->Click();
    bar.m_help->m_contents->Click();
    EXPECT_EQ(w.calls.count("ue_help"), 2);

    // A window without these events: nothing happens, the menu stays usable.
    FakeMainWindow bare({});
    admin::m_main bar2(&bare);
    // A missing handler in the window is not a missing command in the menu: the click still gives
    // 1, unlike the -1 of an item without a command.
    EXPECT_EQ(bar2.m_query->m_find->Click(), 1);
    EXPECT_EQ(bar2.m_edit->m_delete->Click(), 1);
    EXPECT_TRUE(bare.calls.isEmpty());
}

TEST(MainMenu, ExitCommandsCloseTheWindow)
{
    // The first exit command closes its window, so each pass opens a new one for the other
    // command.
    for (bool fromSystemMenu : {true, false}) {
        pb::Window w;
        ASSERT_EQ(pb::Open(&w), 1);
        admin::m_main bar(&w);
        // Shows the window is still open once the menu is attached, so the change seen below is
        // due to the click. No event loop runs in between, so the close must take effect before
        // Click() returns.
        ASSERT_TRUE(pb::IsValid(&w));
        (fromSystemMenu ? bar.m_system->m_quit : bar.m_file->m_exit)->Click();
        EXPECT_FALSE(pb::IsValid(&w));
    }
}

TEST(MainMenu, GlobalNameLivesWithTheBar)
{
    {
        admin::m_main bar(nullptr);
        // Unqualified, m_main is the global pointer and not the class admin::m_main. It must point
        // at the bar while that lives and be null once the inner scope has destroyed it.
        EXPECT_EQ(m_main.data(), &bar);
    }
    EXPECT_TRUE(m_main.isNull());
}

// Programs of the mapping table made as scripts in a folder put first on PATH.
class FakePrograms
{
public:
    // The old PATH is saved before the body changes it. The folder goes in front, so its scripts
    // are found ahead of installed programs of the same name, while the rest of PATH still works.
    FakePrograms() : oldPath_(qgetenv("PATH"))
    {
        for (const char *p : {"gnome-calculator", "gedit", "hardinfo2"}) {
            QFile f(dir_.filePath(QString::fromLatin1(p)));
            f.open(QIODevice::WriteOnly);
            f.write("#!/bin/sh\nexit 0\n");
            f.close();
            // The lookup on PATH accepts executable files only, so without ExeOwner the scripts
            // would be passed over.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", dir_.path().toLocal8Bit() + ":" + oldPath_);
    }
    // PATH is restored before the members are destroyed, so it no longer names the temporary
    // folder when dir_ removes it.
    ~FakePrograms() { qputenv("PATH", oldPath_); }
    QString program(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

TEST(MainMenu, ToolsStartTheirProgramsEachTime)
{
    // The scripts must be on PATH before the clicks, because the expected program is the full path
    // inside this folder and not the bare name.
    FakePrograms programs;
    pb::ScopedRunRecorder runs;
    admin::m_main bar(nullptr);
    bar.m_tool->m_calculator->Click();
    bar.m_tool->m_notepad->Click();
    bar.m_tool->m_calculator->Click();
    // Three clicks must give three starts, in click order; the second calculator click is neither
    // dropped nor merged with the first. The assertion also guards the indexing below.
    ASSERT_EQ(runs.started().size(), 3);
    EXPECT_EQ(runs.started()[0].program, programs.program("gnome-calculator"));
    EXPECT_EQ(runs.started()[1].program, programs.program("gedit"));
    EXPECT_TRUE(runs.started()[1].arguments.isEmpty());
    EXPECT_EQ(runs.started()[2].program, programs.program("gnome-calculator"));
}

} // namespace
