// The settings window: what it shows, a save in one checked transaction,
// and the main window's title and unit cell following at once.
#include <gtest/gtest.h>

#include <QFile>

#include <sqlite3.h>

#include <cstdio>

#include "admin/w_sysset.h"
#include "app/gf_ledger_still_there.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/admin/AdminTest.h"
#include "tests/support/LockWaits.h"

namespace
{

using tallyra::test::AdminTest;
using tallyra::test::texts;

// Stands in for the main window: a title and the status bar d_status_bar.
class FakeMain : public pb::Window
{
public:
    FakeMain()
    {
        bar = new pb::DataWindow(this, QStringLiteral("dw_status_bar"));
        bar->SetDataObject(QStringLiteral("d_status_bar"));
        bar->InsertRow(0);
        // AFailingUpdateChangesNothing compares against this text. A save sets the title to the
        // shop name plus －帐本软件, so finding 旧标题 shows that the title was never rewritten.
        setTitle(QStringLiteral("旧标题"));
    }
    // Reads the text object st_3 itself, not a column of the row inserted above.
    QString unit() { return bar->Describe(QStringLiteral("st_3.Text")); }
    pb::DataWindow *bar;
};

// The globals set here have to agree with the Config rows a fresh ledger holds (Company=我的小店,
// Payway=0, Version=1). The window fills itself from the globals while config() reads the table,
// so a mismatch would make a test that expects "nothing changed" meaningless.
class SyssetTest : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        gsversion = QStringLiteral("1");
        gscompany = QStringLiteral("我的小店");
        gspayway = QStringLiteral("0");
    }
    // Raises the open event directly, without a modal loop, so a test can call the window's
    // handlers itself. The caller owns the window and must let it go before the fixture's main,
    // which it was given. Tests that need real clicks and typing build the window on the stack and
    // run it through whileOpen instead.
    std::unique_ptr<admin::w_sysset> open()
    {
        auto w = std::make_unique<admin::w_sysset>(&main);
        w->TriggerEvent(QStringLiteral("open"));
        return w;
    }
    // One "key=value" string per row. The sort by key gives a fixed order, Company, Payway,
    // Version, which the expected lists rely on.
    QStringList config() const
    {
        return rows(QStringLiteral("SELECT F_Key || '=' || F_Val FROM Config ORDER BY F_Key"));
    }
    FakeMain main;
};

// Only the globals change between the cases, never the Config table, so what shows must come from
// the globals. The last case covers values outside the known ones: version 3 selects item 0 and
// leaves isversion empty, and payway "x" leaves the box unticked.
TEST_F(SyssetTest, OpenShowsTheGlobals)
{
    struct Case {
        const char *version, *company, *payway;
        int item;
        const char *isversion;
        bool ticked;
    } cases[] = {
        {"1", "我的小店", "0", 1, "1", false},
        {"2", "网店", "1", 2, "2", true},
        {"3", "", "x", 0, "", false},
    };
    for (const Case &c : cases) {
        gsversion = QString::fromUtf8(c.version);
        gscompany = QString::fromUtf8(c.company);
        gspayway = QString::fromUtf8(c.payway);
        auto w = open();
        EXPECT_EQ(w->ddlb_version->selectedIndex(), c.item) << c.version;
        EXPECT_EQ(w->isversion, QString::fromUtf8(c.isversion));
        EXPECT_EQ(w->sle_company->Text(), QString::fromUtf8(c.company));
        EXPECT_EQ(w->cbx_payway->Checked(), c.ticked);
    }
}

TEST_F(SyssetTest, SaveWritesTheRowsThenTheGlobalsAndTheMainWindow)
{
    pb::ScopedMessageBoxAnswers boxes;
    auto w = open();
    w->ddlb_version->SelectItem(2);
    // The event is raised by hand with the item number. That 2 is what the save is then expected
    // to store as Version.
    w->ddlb_version->TriggerEvent(QStringLiteral("selectionchanged"), {pb::Value(2)});
    // The blanks at both ends must go, while the one inside stays: the stored name is "张三's 网店".
    // The apostrophe would end an SQL literal early if the name were pasted into a statement
    // unescaped.
    w->sle_company->setText(QStringLiteral("  张三's 网店 "));
    w->cbx_payway->setChecked(true);
    ASSERT_EQ(w->cb_save_clicked(), 1);
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存成功 !")});
    // The extra parentheses are needed: without them the preprocessor would split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(config(), (QStringList{"Company=张三's 网店", "Payway=1", "Version=2"}));
    EXPECT_EQ(gsversion, QStringLiteral("2"));
    EXPECT_EQ(gscompany, QStringLiteral("张三's 网店"));
    EXPECT_EQ(gspayway, QStringLiteral("1"));
    EXPECT_EQ(main.Title(), QStringLiteral("张三's 网店－帐本软件"));
    EXPECT_EQ(main.unit(), QStringLiteral("单位:张三's 网店"));
    EXPECT_FALSE(w->isOpen());

    // Opened again, it shows what was saved.
    auto again = open();
    EXPECT_EQ(again->ddlb_version->selectedIndex(), 2);
    EXPECT_EQ(again->sle_company->Text(), QStringLiteral("张三's 网店"));
    EXPECT_TRUE(again->cbx_payway->Checked());
}

// The shop name shown, typed over or left as it is, is written into a
// ledger that has no row for it.
TEST_F(SyssetTest, AMissingRowIsWrittenNotJustReported)
{
    for (const char16_t *typed : {u"新店", u""}) {
        const QString name = QStringView(typed).toString();
        SCOPED_TRACE(name.toStdString());
        // Done in each pass, because the save of the pass before has put the row back.
        execLedger(QStringLiteral("DELETE FROM Config WHERE F_Key = 'Company'"));
        // The first pass leaves 新店 in the global. Without this reset the second pass, which types
        // nothing, would show and save that name instead of 我的小店.
        gscompany = QStringLiteral("我的小店");
        pb::ScopedMessageBoxAnswers boxes;
        admin::w_sysset dlg(&main);
        tallyra::test::whileOpen(dlg, [&] {
            // With an empty name nothing is pasted, so the save gets the name the window showed
            // when it opened.
            if (!name.isEmpty())
                tallyra::test::pasteInto(dlg.sle_company, name);
            tallyra::test::clickCentre(dlg.cb_save->widget());
        });
        EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存成功 !")});
        EXPECT_EQ(config(), (QStringList{QStringLiteral("Company=") +
                                             (name.isEmpty() ? QStringLiteral("我的小店") : name),
                                         "Payway=0", "Version=1"}));
    }
}

TEST_F(SyssetTest, AFailingUpdateChangesNothing)
{
    // Each row is refused in turn, so whatever order the rows are written in, the failure falls on
    // the first, a middle and the last of them. Rows already updated before it must be undone.
    for (const char *key : {"Version", "Company", "Payway"}) {
        SCOPED_TRACE(key);
        // Sets up a trigger that fires only for the row of this key; the other two rows can still
        // be updated.
        refuse(QStringLiteral("no_config"), QStringLiteral("UPDATE ON Config"),
               QStringLiteral("OLD.F_Key = '%1'").arg(QString::fromLatin1(key)));
        const QStringList before = config();
        pb::ScopedMessageBoxAnswers boxes;
        auto w = open();
        w->ddlb_version->TriggerEvent(QStringLiteral("selectionchanged"), {pb::Value(2)});
        w->sle_company->setText(QStringLiteral("别的店"));
        w->cbx_payway->setChecked(true);
        EXPECT_EQ(w->cb_save_clicked(), -1);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存失败 !\n")));
        // After the fixed first line the message must carry the reason given by the refused write.
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("拒绝写入")));
        EXPECT_EQ(config(), before);
        EXPECT_EQ(gsversion, QStringLiteral("1"));
        EXPECT_EQ(gscompany, QStringLiteral("我的小店"));
        EXPECT_EQ(gspayway, QStringLiteral("0"));
        EXPECT_EQ(main.Title(), QStringLiteral("旧标题"));
        // The window keeps what was typed, so the user can try again without entering it anew.
        EXPECT_EQ(w->sle_company->Text(), QStringLiteral("别的店"));
        // The next pass creates a trigger of the same name, and its refusal must concern its own
        // key only.
        execLedger(QStringLiteral("DROP TRIGGER no_config"));
    }
}

TEST_F(SyssetTest, ALockHeldByAnotherProgramFailsTheSaveSoonWithItsReason)
{
    auto w = open();
    w->sle_company->setText(QStringLiteral("别的店"));
    // Read before the lock is taken, since an exclusive transaction can shut out readers as well.
    const QStringList before = config();
    // Another program holds the ledger locked for writing.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(ledger()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    pb::ScopedMessageBoxAnswers boxes;
    // Created just before the save and read just after it, so that only the waits of the save are
    // counted.
    const tallyra::test::LockWaits waits;
    const int rc = w->cb_save_clicked();
    const long waited = waits.count();
    // The lock is released before the first check: config() below has to read the ledger, and a
    // failed ASSERT would otherwise leave the test with the other connection still open.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(rc, -1);
    // A shop owner waits one wait for an answer, not one per statement.
    EXPECT_EQ(waited, 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存失败 !\n帐本数据文件 %1 正被另一个程序占用")
                                                 .arg(QDir::toNativeSeparators(ledger()))))
        << boxes.last().text.toStdString();
    EXPECT_EQ(config(), before);
    EXPECT_EQ(gscompany, QStringLiteral("我的小店"));
    // Once the other program lets go, the same save goes through.
    boxes.clear();
    // The same window is used again, still holding 别的店 from before the failure; nothing is typed a
    // second time.
    EXPECT_EQ(w->cb_save_clicked(), 1);
    EXPECT_EQ(config(), (QStringList{"Company=别的店", "Payway=0", "Version=1"}));
}

TEST_F(SyssetTest, ALedgerReplacedUnderTheProgramIsReportedBeforeAnyWrite)
{
    auto w = open();
    w->sle_company->setText(QStringLiteral("别的店"));
    // Another file (here a copy of the ledger) now lies at the ledger's path.
    const QString copy = ledger() + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(ledger(), copy));
    // The copy lies in the same folder, so the rename stays within one file system and takes over
    // the ledger's name in one step. A connection opened earlier still refers to the file that had
    // the name before.
    ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(ledger()).constData()), 0);

    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(w->cb_save_clicked(), -1);
    ASSERT_EQ(boxes.count(), 1);
    QString why;
    // Asks the check itself for its reason, so the test can require those very words in the
    // message without repeating them here.
    EXPECT_FALSE(ledgerStillThere(&why));
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存失败 !\n")))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(why)) << boxes.last().text.toStdString();
    // The copy was made before the save, so either file must still hold the original rows.
    EXPECT_EQ(config(), (QStringList{"Company=我的小店", "Payway=0", "Version=1"}));
    EXPECT_EQ(gscompany, QStringLiteral("我的小店"));
}

TEST_F(SyssetTest, AnOverlongNameIsRefused)
{
    pb::ScopedMessageBoxAnswers boxes;
    auto w = open();
    // One character more than the 255 the message allows.
    w->sle_company->setText(QString(256, u'店'));
    EXPECT_EQ(w->cb_save_clicked(), -1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存失败 !\n公司名称不能超过255个字符")));
    EXPECT_EQ(gscompany, QStringLiteral("我的小店"));
}

TEST_F(SyssetTest, CancelStoresNothing)
{
    auto w = open();
    w->sle_company->setText(QStringLiteral("别的店"));
    w->cb_exit->Click();
    EXPECT_EQ(config(), (QStringList{"Company=我的小店", "Payway=0", "Version=1"}));
    EXPECT_EQ(gscompany, QStringLiteral("我的小店"));
}

// A shop name with half of a surrogate pair, or a NUL (at which the driver
// would cut it), pasted into its box, is refused naming the box and showing
// where it stands: no setting is saved, no global changes, the window stays
// open.
TEST_F(SyssetTest, AHalfCharacterPastedIntoTheNameIsRefusedNamingTheBox)
{
    const struct {
        // A QString because it carries its own length: a plain pointer to characters would end at
        // the NUL of the second case. The expected messages contain no NUL, so a pointer will do
        // for them.
        QString pasted;
        const char16_t *told;
    } cases[] = {
        {QChar(char16_t(0xDE00)) + QStringLiteral("小店"),
         u"保存失败 !\n公司名称“<U+DE00>小店”含有残缺的字符（引号中以 <U+DE00> 标出），请删去后再保存。"},
        {QStringLiteral("小") + QChar(u'\0') + QStringLiteral("店"),
         u"保存失败 !\n公司名称“小<U+0000>店”含有空字符（引号中以 <U+0000> 标出），请删去后再保存。"},
    };
    const QStringList before = config();
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringView(c.told).toString().toStdString());
        pb::ScopedMessageBoxAnswers boxes;
        admin::w_sysset dlg(&main);
        tallyra::test::whileOpen(dlg, [&] {
            tallyra::test::pasteInto(dlg.sle_company, c.pasted);
            tallyra::test::clickCentre(dlg.cb_save->widget());
            // Asked inside the callback, straight after the click, to show that the refused save
            // did not close the window.
            EXPECT_TRUE(dlg.isOpen());
        });
        EXPECT_EQ(texts(boxes), QStringList{QStringView(c.told).toString()});
        EXPECT_EQ(config(), before);
        EXPECT_EQ(gscompany, QStringLiteral("我的小店"));
    }
}

// A shop name stored before with bytes that are no UTF-8 shows with the
// replacement character. A save of the other settings, the name left as
// shown, keeps those bytes; the name changed by typing is stored as the box
// holds it, the replacement character and all.
TEST_F(SyssetTest, ANameStoredWithBrokenBytesIsKeptOnlyWhileItIsLeftAsShown)
{
    for (const char16_t *typed : {u"", u"2"}) {
        const QString more = QStringView(typed).toString();
        SCOPED_TRACE(more.toStdString());
        // The cast takes the blob's bytes over as text without checking that they are valid UTF-8,
        // which an ordinary string parameter could not bring about.
        execLedger(QStringLiteral(
            "UPDATE Config SET F_Val = CAST(X'E5BA97EDA0BD' AS TEXT) WHERE F_Key = 'Company'"));
        // As the main window read it.
        gscompany = pb::sqlca()
                        .SelectInto(QStringLiteral("SELECT F_Val FROM Config WHERE F_Key = 'Company'"))
                        .value(0)
                        .toString();
        // Ends any transaction the SELECT began, so the save does not start inside it.
        pb::sqlca().Rollback();
        ASSERT_TRUE(gscompany.startsWith(QStringLiteral("店\uFFFD"))) << gscompany.toStdString();
        // Kept apart, because the save changes gscompany when something was typed.
        const QString shown = gscompany;
        pb::ScopedMessageBoxAnswers boxes;
        admin::w_sysset dlg(&main);
        tallyra::test::whileOpen(dlg, [&] {
            EXPECT_EQ(dlg.sle_company->Text(), shown);
            if (!more.isEmpty()) {
                tallyra::test::clickCentre(dlg.sle_company->widget());
                // The click may put the caret in the middle of the name; End makes sure that "2"
                // is appended, as the expected shown + more assumes.
                tallyra::test::press(dlg.sle_company->widget(), Qt::Key_End);
                tallyra::test::type(dlg.sle_company->widget(), more);
            }
            tallyra::test::clickCentre(dlg.cbx_payway->widget());
            tallyra::test::clickCentre(dlg.cb_save->widget());
        });
        EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存成功 !")});
        // Compared as hex, since reading the value as text would turn the broken bytes into the
        // replacement character and hide whether they were kept.
        EXPECT_EQ(rows(QStringLiteral("SELECT hex(F_Val) FROM Config WHERE F_Key = 'Company'")),
                  QStringList{more.isEmpty()
                                  ? QStringLiteral("E5BA97EDA0BD")
                                  : QString::fromLatin1((shown + more).toUtf8().toHex().toUpper())});
        EXPECT_EQ(one(QStringLiteral("SELECT F_Val FROM Config WHERE F_Key = 'Payway'")),
                  QStringLiteral("1"));
        EXPECT_EQ(gscompany, shown + more);
        // The save set this to 1. Left so, the next window would open with the box ticked, and the
        // click would untick it and save 0.
        gspayway = QStringLiteral("0");
    }
}

} // namespace
