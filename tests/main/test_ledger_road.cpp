// Every window that reads or writes the ledger, wired as the program wires it,
// against seven faults of the ledger file: another program's lock taken before
// the window opens, the same lock taken after it opened and before the save,
// the file replaced under the program, the file made read-only, its folder
// made read-only (the folder named), a folder put where its journal goes (that
// folder named), and the file made unreadable (the user's file, named). In each case the user is told the
// fault's kind after one wait for a held ledger (none for the other faults),
// nothing is written, and the same action goes through once the fault is
// gone. A window added later gets a row in the table.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

#include "admin/MenuItem.h"
#include "admin/data_maintenance.h"
#include "admin/m_main.h"
#include "admin/m_system.h"
#include "admin/w_dict.h"
#include "admin/w_operator.h"
#include "admin/w_password.h"
#include "admin/w_sysset.h"
#include "app/f_init.h"
#include "app/password_hash.h"
#include "app/tallyra.h"
#include "app/test_seams.h"
#include "app/u_external_function.h"
#include "app/w_login.h"
#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/toolbaritem.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "ledger/w_import_taobao.h"
#include "ledger/w_staging.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/TestSeams.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/LockWaits.h"

namespace tallyra::test
{

namespace
{

using tallyra::test::LockWaits;

enum class Fault {
    LockBeforeOpen,
    LockAfterOpen,
    Replaced,
    ReadOnly,
    ReadOnlyFolder,
    JournalFolder,
    Unreadable
};

void PrintTo(Fault f, std::ostream *os)
{
    const char *names[] = {"LockBeforeOpen", "LockAfterOpen", "Replaced",  "ReadOnly",
                           "ReadOnlyFolder", "JournalFolder", "Unreadable"};
    *os << names[int(f)];
}

// Words every message of a fault's kind carries.
QString wordsOf(Fault f)
{
    switch (f) {
    case Fault::LockBeforeOpen:
    case Fault::LockAfterOpen:
        return QStringLiteral("占用（锁定）");
    case Fault::Replaced:
        // Moved aside, with where it is now.
        return QStringLiteral("被改名或移到了");
    case Fault::ReadOnly:
        return QStringLiteral("只读");
    case Fault::ReadOnlyFolder:
        return QStringLiteral("所在的文件夹");
    case Fault::JournalFolder:
        return QStringLiteral("日志文件位置");
    case Fault::Unreadable:
        return QStringLiteral("帐本数据文件不可读");
    }
    return {};
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What the user has been told since the last clear.
struct Told {
    pb::ScopedMessageBoxAnswers boxes;
    // The stop messages, each on one line for a failure message.
    QStringList stops() const
    {
        QStringList out;
        for (const pb::MessageBoxRequest &r : boxes.shown())
            if (r.icon == pb::Icon::StopSign)
                out << r.text;
        return out;
    }
    QString all() const
    {
        QStringList out;
        for (const pb::MessageBoxRequest &r : boxes.shown())
            out << r.text;
        return out.join(QStringLiteral(" | "));
    }
};

class LedgerRoad : public MainTest, public ::testing::WithParamInterface<Fault>
{
protected:
    // One row of the table: how the window opens (running `inside` while it
    // is open, when it opens at all), its save, and whether the save is in
    // the ledger.
    struct Row {
        const char *name;
        std::function<void(LedgerRoad &, const std::function<void(pb::Window *)> &inside)> open;
        std::function<void(LedgerRoad &, pb::Window *)> save;
        std::function<bool(LedgerRoad &)> saved;
        // A backup only reads the ledger: a read-only ledger is no fault for it.
        bool writesTheLedger = true;
        // Made before the fault: what the action works on besides the ledger.
        std::function<void(LedgerRoad &)> prepare = {};
    };

    void SetUp() override
    {
        MainTest::SetUp();
        if (HasFatalFailure())
            return;
        seed();
    }

    void seed()
    {
        const char *const rows[] = {
            "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
            "(201, 'pname', 1, '茶叶', '茶叶'), (301, 'username', 1, '老顾客', '')",
            "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount) VALUES "
            "(1, '2026-01-02 10:00:00', 201, 100, 2, 200), (2, '2026-01-03 10:00:00', 201, 1, 2, 2)",
            "INSERT INTO Client (ID, Username) VALUES (1, 301)",
            "INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Price, Amount, Paid, Unpaid, Status, "
            "PayTime) "
            "VALUES (1, '20260101001', 1, 201, 1, 50, 50, 0, 50, '75', '2026-01-05 10:00:00')",
        };
        pb::Transaction &t = pb::sqlca();
        for (const char *sql : rows)
            ASSERT_EQ(t.Execute(QString::fromUtf8(sql)), 0) << sql << " " << t.SQLErrText.toStdString();
        ASSERT_EQ(t.Execute(QStringLiteral(
                                "INSERT INTO Operators (ID, OpName, OpPassword) VALUES (7, '收银员', ?)"),
                            {pb::Value(hashPassword(QStringLiteral("abc123")))}),
                  0);
        t.Commit();
        gsopname = QStringLiteral("Admin");
        glopid = 1;
    }

    QString ledgerPath() const { return shop->ledgerPath(); }
    QString datFolder() const { return QFileInfo(ledgerPath()).absolutePath(); }
    QString journalPlace() const { return ledgerPath() + QStringLiteral("-journal"); }
    QString faultPlace() const;
    QString count(const char *sql) const
    {
        return queryLedger(ledgerPath(), QString::fromUtf8(sql)).value(0);
    }

    // Opens a response window of class W (constructed by `make`) and runs
    // `inside` while it is open.
    template <class W>
    static void openModal(const std::function<std::unique_ptr<W>()> &make,
                          const std::function<void(pb::Window *)> &inside)
    {
        pb::ScopedModalHandler handler([&](pb::Window &w) { inside(&w); });
        std::unique_ptr<W> w = make();
        pb::Open(w.get());
    }
    // Opens a dialog of the main window's commands with `parm`.
    static void openDialog(const char *name, const QString &parm,
                           const std::function<void(pb::Window *)> &inside)
    {
        pb::ScopedModalHandler handler([&](pb::Window &w) { inside(&w); });
        w_main::dialogOpener(QString::fromLatin1(name))(parm);
    }
    // Work that is no window: it "opens" at once.
    static void noWindow(const std::function<void(pb::Window *)> &inside) { inside(nullptr); }

    QString reportPath() const { return QDir(shop->path()).filePath(QStringLiteral("orders.csv")); }
    void writeOrderReport()
    {
        QStringList f(32);
        f[0] = QStringLiteral("=\"2000000001\"");
        f[1] = QStringLiteral("新买家");
        f[2] = QStringLiteral("new@example.com");
        f[3] = f[6] = f[8] = QStringLiteral("10.00");
        f[10] = QStringLiteral("交易成功");
        f[18] = QStringLiteral("2026-03-01 10:20:30");
        f[19] = QStringLiteral("云南普洱茶叶礼盒");
        f[24] = QStringLiteral("1");
        auto line = [](const QStringList &fields) {
            QStringList quoted;
            for (const QString &x : fields)
                quoted << u'"' + QString(x).replace(u'"', QStringLiteral("\"\"")) + u'"';
            return quoted.join(u',') + QStringLiteral("\r\n");
        };
        const QString text = line({QStringLiteral("订单编号"), QStringLiteral("买家会员名")}) + line(f);
        QFile out(reportPath());
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        QStringEncoder gb("GB18030");
        out.write(gb.encode(text));
    }

    QString backupPath() const { return QDir(shop->path()).filePath(QStringLiteral("backup.wbp")); }

    static QList<Row> rows();
    void runRow(const Row &row);

    // The fault in place; `lift` takes it away again.
    void applyFault();
    void liftFault();

    std::unique_ptr<pb::HeldDatabase> lock_;
    QString movedAside_;
    QFileDevice::Permissions folderRights_;
};

QList<LedgerRoad::Row> LedgerRoad::rows()
{
    auto dwOf = [](pb::Window *w) {
        return static_cast<pb::DataWindow *>(w->control(QStringLiteral("dw_1")));
    };
    auto clickSave = [](pb::Window *w) {
        static_cast<pb::CommandButton *>(w->control(QStringLiteral("cb_save")))->Click();
    };
    return {
        {"w_sale new", [](LedgerRoad &, auto inside) { openDialog("w_sale", QStringLiteral("new"), inside); },
         [=](LedgerRoad &, pb::Window *w) {
             pb::DataWindow *dw = dwOf(w);
             dw->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("201")));
             dw->SetItem(1, QStringLiteral("qty"), pb::Value(1));
             dw->SetItem(1, QStringLiteral("price"), pb::Value(5));
             dw->SetItem(1, QStringLiteral("amount"), pb::Value(5));
             clickSave(w);
         },
         [](LedgerRoad &t) { return t.count("SELECT Count(*) FROM Sale") == u"2"; }},
        {"w_sale on a record",
         [](LedgerRoad &, auto inside) { openDialog("w_sale", QStringLiteral("1"), inside); },
         [=](LedgerRoad &, pb::Window *w) {
             dwOf(w)->SetItem(1, QStringLiteral("comments"), pb::Value(QStringLiteral("改过")));
             clickSave(w);
         },
         [](LedgerRoad &t) { return t.count("SELECT Comments FROM Sale WHERE ID = 1") == u"改过"; }},
        {"w_purchase new",
         [](LedgerRoad &, auto inside) { openDialog("w_purchase", QStringLiteral("new"), inside); },
         [=](LedgerRoad &, pb::Window *w) {
             pb::DataWindow *dw = dwOf(w);
             dw->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("201")));
             dw->SetItem(1, QStringLiteral("qty"), pb::Value(3));
             dw->SetItem(1, QStringLiteral("price"), pb::Value(2));
             dw->SetItem(1, QStringLiteral("amount"), pb::Value(6));
             clickSave(w);
         },
         [](LedgerRoad &t) { return t.count("SELECT Count(*) FROM Purchase") == u"3"; }},
        {"w_client new",
         [](LedgerRoad &, auto inside) { openDialog("w_client", QStringLiteral("new"), inside); },
         [=](LedgerRoad &, pb::Window *w) {
             dwOf(w)->SetItem(1, QStringLiteral("username"), pb::Value(QStringLiteral("301")));
             dwOf(w)->SetItem(1, QStringLiteral("consignee"), pb::Value(QStringLiteral("王五")));
             clickSave(w);
         },
         [](LedgerRoad &t) { return t.count("SELECT Count(*) FROM Client") == u"2"; }},
        {"w_staging",
         [](LedgerRoad &, auto inside) {
             // Opened on the sale, as the sale editor opens it.
             pb::ScopedModalHandler handler([&](pb::Window &w) { inside(&w); });
             w_staging::open(1);
         },
         [](LedgerRoad &, pb::Window *w) {
             auto &s = static_cast<w_staging &>(*w);
             if (s.dw_list->RowCount() == 0) {
                 s.cb_add_clicked();
                 s.dw_list->SetItem(1, QStringLiteral("payamount"), pb::Value(20));
             }
             s.cb_save_clicked();
         },
         [](LedgerRoad &t) { return t.count("SELECT Count(*) FROM staging") == u"1"; }},
        {"w_dict",
         [](LedgerRoad &, auto inside) {
             openModal<admin::w_dict>([] { return std::make_unique<admin::w_dict>(); }, inside);
         },
         [](LedgerRoad &, pb::Window *w) {
             auto &d = static_cast<admin::w_dict &>(*w);
             // The entry typed before a failed save is still there.
             bool typed = false;
             for (long r = 1; r <= d.dw_list->RowCount(); ++r)
                 typed = typed || d.dw_list->GetItemString(r, QStringLiteral("dname")) == u"茶杯";
             if (!typed) {
                 const long r = d.cb_add_clicked();
                 d.dw_list->SetItem(r, QStringLiteral("dname"), pb::Value(QStringLiteral("茶杯")));
             }
             d.cb_save_clicked();
         },
         [](LedgerRoad &t) {
             return t.count("SELECT Count(*) FROM DictDetail WHERE DName = '茶杯'") == u"1";
         }},
        {"w_operator",
         [](LedgerRoad &, auto inside) {
             openModal<admin::w_operator>([] { return std::make_unique<admin::w_operator>(); }, inside);
         },
         [](LedgerRoad &, pb::Window *w) {
             auto &o = static_cast<admin::w_operator &>(*w);
             if (!o.ibnew)
                 o.cb_add_clicked();
             o.sle_opname->setText(QStringLiteral("新店员"));
             o.cb_save_clicked();
         },
         [](LedgerRoad &t) {
             return t.count("SELECT Count(*) FROM Operators WHERE OpName = '新店员'") == u"1";
         }},
        {"w_password",
         [](LedgerRoad &, auto inside) {
             gsopname = QStringLiteral("收银员");
             glopid = 7;
             openModal<admin::w_password>([] { return std::make_unique<admin::w_password>(); }, inside);
         },
         [](LedgerRoad &, pb::Window *w) {
             auto &p = static_cast<admin::w_password &>(*w);
             p.sle_oldpassword->setText(QStringLiteral("abc123"));
             p.sle_password->setText(QStringLiteral("Tea2026"));
             p.sle_password1->setText(QStringLiteral("Tea2026"));
             p.cb_ok_clicked();
         },
         [](LedgerRoad &t) {
             const QString stored = t.count("SELECT OpPassword FROM Operators WHERE ID = 7");
             return verifyPassword(stored, QStringLiteral("Tea2026")) != PasswordCheck::Mismatch;
         }},
        {"w_sysset",
         [](LedgerRoad &, auto inside) {
             openModal<admin::w_sysset>([] { return std::make_unique<admin::w_sysset>(); }, inside);
         },
         [](LedgerRoad &, pb::Window *w) {
             auto &s = static_cast<admin::w_sysset &>(*w);
             s.sle_company->setText(QStringLiteral("新店名"));
             s.cb_save_clicked();
         },
         [](LedgerRoad &t) {
             return t.count("SELECT F_Val FROM Config WHERE F_Key = 'Company'") == u"新店名";
         }},
        {"w_import_taobao",
         [](LedgerRoad &t, auto inside) {
             openModal<ledger::w_import_taobao>([] { return std::make_unique<ledger::w_import_taobao>(); },
                                                [&](pb::Window *w) {
                                                    auto &i = static_cast<ledger::w_import_taobao &>(*w);
                                                    pb::ScopedFileDialogAnswers files({{1, t.reportPath()}});
                                                    i.cb_open->Click();
                                                    inside(w);
                                                });
         },
         [](LedgerRoad &, pb::Window *w) { static_cast<ledger::w_import_taobao &>(*w).cb_import->Click(); },
         [](LedgerRoad &t) { return t.count("SELECT Count(*) FROM Sale") == u"2"; }, true,
         [](LedgerRoad &t) { t.writeOrderReport(); }},
        {"数据初始化", [](LedgerRoad &, auto inside) { noWindow(inside); },
         [](LedgerRoad &, pb::Window *) { admin::initData(); },
         [](LedgerRoad &t) { return t.count("SELECT Count(*) FROM Sale") == u"0"; }},
        {"备份数据", [](LedgerRoad &, auto inside) { noWindow(inside); },
         [](LedgerRoad &t, pb::Window *) {
             pb::ScopedFileDialogAnswers files({{1, t.backupPath()}});
             admin::backupData();
         },
         [](LedgerRoad &t) {
             return queryLedger(t.backupPath(), QStringLiteral("SELECT Count(*) FROM Sale")).value(0) == u"1";
         },
         false},
        {"恢复备份", [](LedgerRoad &, auto inside) { noWindow(inside); },
         [](LedgerRoad &t, pb::Window *) {
             pb::ScopedFileDialogAnswers files({{1, t.backupPath()}});
             admin::restoreData();
         },
         [](LedgerRoad &t) { return t.count("SELECT Count(*) FROM Purchase") == u"3"; }, true,
         [](LedgerRoad &t) {
             // A backup holding one more purchase than the ledger.
             QString error;
             ASSERT_TRUE(admin::backupLedger(t.ledgerPath(), t.backupPath(), &error)) << error.toStdString();
             sqlite3 *db = nullptr;
             sqlite3_open(QFile::encodeName(t.backupPath()).constData(), &db);
             sqlite3_exec(db, "INSERT INTO Purchase (ID, PName, Qty) VALUES (9, 201, 1)", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
        {"主窗口 删除",
         [](LedgerRoad &t, auto inside) {
             w_main &w = t.window ? *t.window : t.open();
             w.uo_listbar->of_selectbutton(2);
             inside(&w);
         },
         [](LedgerRoad &t, pb::Window *) {
             w_main &w = *t.window;
             // A window whose opening could not read is read again first;
             // its module bar is built once its settings are read.
             if (w.dw_purchase->RowCount() == 0) {
                 w.wf_button(QStringLiteral("刷新"));
                 w.uo_listbar->of_selectbutton(2);
             }
             for (long r = 1; r <= w.dw_purchase->RowCount(); ++r)
                 if (w.dw_purchase->GetItem(r, QStringLiteral("id")).toLong() == 2)
                     w.dw_purchase->SetRow(r);
             w.wf_button(QStringLiteral("删除"));
         },
         [](LedgerRoad &t) { return t.count("SELECT Count(*) FROM Purchase WHERE ID = 2") == u"0"; }},
    };
}

void LedgerRoad::applyFault()
{
    switch (GetParam()) {
    case Fault::LockBeforeOpen:
    case Fault::LockAfterOpen:
        // The program holds no lock of its own between the user's actions.
        lock_ = std::make_unique<pb::HeldDatabase>(ledgerPath(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(lock_->held());
        break;
    case Fault::Replaced:
        // The ledger moved aside and a copy of it put in its place.
        movedAside_ = ledgerPath() + QStringLiteral(".moved");
        ASSERT_TRUE(QFile::copy(ledgerPath(), ledgerPath() + QStringLiteral(".copy")));
        ASSERT_TRUE(QFile::rename(ledgerPath(), movedAside_));
        ASSERT_TRUE(QFile::rename(ledgerPath() + QStringLiteral(".copy"), ledgerPath()));
        break;
    case Fault::ReadOnly:
        ASSERT_TRUE(QFile::setPermissions(ledgerPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        break;
    case Fault::ReadOnlyFolder:
        folderRights_ = QFile::permissions(datFolder());
        ASSERT_TRUE(QFile::setPermissions(datFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        break;
    case Fault::JournalFolder:
        ASSERT_TRUE(QDir().mkdir(journalPlace()));
        break;
    case Fault::Unreadable:
        ASSERT_TRUE(QFile::setPermissions(ledgerPath(), {}));
        break;
    }
}

// The place the fault is in, which every message of it names.
QString LedgerRoad::faultPlace() const
{
    switch (GetParam()) {
    case Fault::ReadOnlyFolder:
        return datFolder();
    case Fault::JournalFolder:
        return journalPlace();
    case Fault::Unreadable:
        return ledgerPath();
    default:
        return {};
    }
}

void LedgerRoad::liftFault()
{
    switch (GetParam()) {
    case Fault::LockBeforeOpen:
    case Fault::LockAfterOpen:
        lock_.reset();
        break;
    case Fault::Replaced:
        ASSERT_TRUE(QFile::remove(ledgerPath()));
        ASSERT_TRUE(QFile::rename(movedAside_, ledgerPath()));
        break;
    case Fault::ReadOnly:
    case Fault::Unreadable:
        ASSERT_TRUE(QFile::setPermissions(ledgerPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        break;
    case Fault::ReadOnlyFolder:
        ASSERT_TRUE(QFile::setPermissions(datFolder(), folderRights_));
        break;
    case Fault::JournalFolder:
        ASSERT_TRUE(QDir().rmdir(journalPlace()));
        break;
    }
}

void LedgerRoad::runRow(const Row &row)
{
    const Fault fault = GetParam();
    const bool answered = (fault != Fault::ReadOnly && fault != Fault::ReadOnlyFolder) || row.writesTheLedger;
    const bool held = fault == Fault::LockBeforeOpen || fault == Fault::LockAfterOpen;
    const QString words = wordsOf(fault);
    // What the fault must leave as it was.
    auto filesNow = [this] {
        QList<QByteArray> bytes{bytesOf(ledgerPath())};
        if (!movedAside_.isEmpty())
            bytes << bytesOf(movedAside_);
        return bytes;
    };
    QList<QByteArray> before;
    if (row.prepare)
        row.prepare(*this);
    Told told;

    // The action under the fault: the opening (for a lock held before it) and
    // the save. Each waits at most once for a held ledger, the road's one
    // wait (its later reads fail at once); no other fault is waited for.
    bool saveRan = false;
    const LockWaits action;
    auto underFault = [&](pb::Window *w) {
        if (fault != Fault::LockBeforeOpen) {
            applyFault();
            before = filesNow();
        }
        told.boxes.clear();
        const LockWaits saving;
        row.save(*this, w);
        EXPECT_LE(saving.count(), held ? 1 : 0) << "lock waits of the save";
        saveRan = true;
    };
    if (fault == Fault::LockBeforeOpen) {
        applyFault();
        before = filesNow();
        row.open(*this, [&](pb::Window *w) {
            EXPECT_LE(action.count(), 1) << "lock waits of the opening";
            underFault(w);
        });
    } else {
        row.open(*this, underFault);
        ASSERT_TRUE(saveRan) << "the window did not open: " << told.all().toStdString();
    }
    if (HasFatalFailure())
        return;

    // Told in the words of the fault's kind, and nothing written.
    const QStringList stops = told.stops();
    if (held)
        EXPECT_GE(action.count(), 1) << "told without waiting for the ledger to be let go";
    else
        EXPECT_EQ(action.count(), 0) << "lock waits under a fault that is no lock";
    if (answered) {
        EXPECT_FALSE(stops.isEmpty()) << "told: " << told.all().toStdString();
        for (const QString &text : stops) {
            EXPECT_TRUE(text.contains(words)) << text.toStdString();
            // The file or folder the user must look at, named.
            if (!faultPlace().isEmpty()) {
                EXPECT_TRUE(text.contains(QDir::toNativeSeparators(faultPlace()))) << text.toStdString();
            }
        }
        EXPECT_TRUE(filesNow() == before) << "the ledger changed under the fault";
        EXPECT_FALSE(row.saved(*this)) << "saved under the fault";
    }
    liftFault();
    if (HasFatalFailure())
        return;

    // The same action once the fault is gone.
    if (!row.saved(*this)) {
        told.boxes.clear();
        row.open(*this, [&](pb::Window *w) { row.save(*this, w); });
        EXPECT_TRUE(told.stops().isEmpty()) << told.all().toStdString();
    }
    EXPECT_TRUE(row.saved(*this)) << "told: " << told.all().toStdString();
}

TEST_P(LedgerRoad, EveryWindowAnswersTheFault)
{
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.name);
        // A fresh ledger for each window.
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        movedAside_.clear();
        runRow(row);
        lock_.reset();
        window.reset();
    }
}

// The two ends of the road: the program's start and the main window's own
// opening, each under another program's hold on the ledger, in both editions;
// the opening's hold taken before it or at one of its reads (the rights, a
// list, the chart, the pie; the settings are its first). One message in the
// words of a held ledger, after one wait, nothing written; once the hold is
// gone, the same start (or one 刷新, whichever module is shown) gives the
// edition's module bar and toolbar, the rights and every list and chart read.
class LedgerRoadEnds : public LedgerRoad
{
protected:
    enum class Hold { Exclusive, WriterJournal };
    enum class Stage { Start, MainOpening };
    struct End {
        const char *name;
        Stage stage;
        Hold hold;
        const char *edition;
        // The opening's hold is taken as the first statement holding this
        // text is about to run (none: before the opening).
        const char *holdAt = nullptr;
    };

    void TearDown() override
    {
        pb::setStatementObserver(pb::sqlca(), {});
        lock_.reset();
        closeEverything();
        LedgerRoad::TearDown();
    }
    void closeEverything()
    {
        window.reset();
        if (w_main *w = w_main::instance()) {
            pb::Close(w);
            delete w;
        }
        if (app_) {
            if (app_->loginWindow() && pb::IsValid(app_->loginWindow()))
                pb::Close(app_->loginWindow());
            app_->close();
            app_.reset();
        }
        // The program's own lock on its single copy goes with its wrapper.
        setExternalFunctionMaker([](const QString &) { return std::unique_ptr<u_external_function>(); });
        gfcreateextfun(guextfunset);
        setExternalFunctionMaker({});
        setHaltHandler({});
        resetHaltForTesting();
        gapp = nullptr;
    }

    void takeHold(Hold hold)
    {
        if (hold == Hold::Exclusive) {
            lock_ = std::make_unique<pb::HeldDatabase>(ledgerPath(), "BEGIN EXCLUSIVE");
        } else {
            // A save so large that its changes went into the file itself,
            // its journal on disk beside it, and its owner still writing.
            lock_ = std::make_unique<pb::HeldDatabase>(
                ledgerPath(),
                "PRAGMA cache_size = 2; BEGIN; UPDATE Sale SET Comments = 'changed'; "
                "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO Sale (ID, PName, Comments) SELECT i, 201, printf('%0200d', i) FROM n");
            ASSERT_TRUE(QFile::exists(ledgerPath() + QStringLiteral("-journal")));
        }
        ASSERT_TRUE(lock_->held());
    }

    // The program started as the user starts it: the application's open,
    // then, when its login came up, Admin logs in.
    void start()
    {
        closeEverything();
        setHaltHandler([] {});
        app_ = std::make_unique<appobject::tallyra>();
        app_->open(QString());
        if (!app_->startedWindow())
            return;
        w_login *login = app_->loginWindow();
        ASSERT_TRUE(login && pb::IsValid(login));
        login->ddlb_login->SelectItem(login->ddlb_login->FindItem(QStringLiteral("Admin")));
        login->sle_pass->setText(QString());
        login->cb_ok->Click();
    }

    // The main window shows the edition's module bar and toolbar, and the
    // sales list read.
    static void expectEdition(const char *edition)
    {
        w_main *w = w_main::instance();
        ASSERT_NE(w, nullptr);
        const bool online = QString::fromLatin1(edition) == u"2";
        EXPECT_EQ(gsversion, QString::fromLatin1(edition));
        QStringList captions;
        for (const auto &b : w->uo_listbar->ist_buttons)
            captions << b.as_text;
        EXPECT_EQ(captions, (QStringList{online ? QStringLiteral("卖出记录") : QStringLiteral("销售记录"),
                                         QStringLiteral("进货记录"), QStringLiteral("库存余量"),
                                         QStringLiteral("利润分析"), QStringLiteral("销售图表"),
                                         online ? QStringLiteral("买家客户") : QStringLiteral("客户资料")}));
        QStringList items;
        for (const toolbaritem &i : w->uo_toolbar->toolbaritemsleft)
            if (!i.text.isEmpty())
                items << i.text;
        QStringList want{QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
                         QStringLiteral("查询"), QStringLiteral("导出"), QStringLiteral("刷新")};
        if (online)
            want.prepend(QStringLiteral("导入"));
        EXPECT_EQ(items, want);
        EXPECT_EQ(w->il_import, online ? 2 : 0);
        EXPECT_TRUE(w->uo_toolbar->of_isvisible(QStringLiteral("新增")));
        EXPECT_EQ(w->dw_sale->RowCount(), 1);
        EXPECT_EQ(w->dw_status_bar->Describe(QStringLiteral("st_1.Text")),
                  QStringLiteral("欢迎使用 Quenmar软件"));
    }

    void runEnd(const End &end)
    {
        setConfig(QStringLiteral("Version"), QString::fromLatin1(end.edition));
        gsversion.clear();
        if (end.stage == Stage::Start)
            disconnectSqlca();
        if (!end.holdAt)
            takeHold(end.hold);
        if (HasFatalFailure())
            return;
        auto filesNow = [this] {
            return QList<QByteArray>{bytesOf(ledgerPath()),
                                     bytesOf(ledgerPath() + QStringLiteral("-journal"))};
        };
        const QList<QByteArray> before = filesNow();
        Told told;
        const LockWaits answer;
        if (end.stage == Stage::Start) {
            start();
            EXPECT_FALSE(app_->startedWindow());
            EXPECT_EQ(app_->exitCode(), 1) << "the program ends";
        } else {
            bool armed = end.holdAt != nullptr;
            pb::setStatementObserver(pb::sqlca(), [&](const QString &sql) {
                if (!armed || !sql.contains(QLatin1String(end.holdAt)))
                    return;
                armed = false;
                // The program holds no lock of its own between its reads
                // when it waits for nothing.
                pb::sqlca().releaseReadLock();
                takeHold(end.hold);
            });
            w_main &w = open();
            pb::setStatementObserver(pb::sqlca(), {});
            EXPECT_FALSE(armed) << "no read of the opening holds " << end.holdAt;
            if (!end.holdAt) {
                // The edition is unknown: nothing of either edition is
                // offered, and the work area shows one thing.
                EXPECT_TRUE(w.uo_listbar->ist_buttons.isEmpty());
                EXPECT_EQ(w.il_import, 0);
                QStringList items;
                for (const toolbaritem &i : w.uo_toolbar->toolbaritemsleft)
                    items << i.text;
                EXPECT_EQ(items, QStringList{QStringLiteral("刷新")});
                EXPECT_TRUE(w.dw_status_bar->Describe(QStringLiteral("st_1.Text"))
                                .contains(QStringLiteral("设置没有读出")))
                    << w.dw_status_bar->Describe(QStringLiteral("st_1.Text")).toStdString();
                expectOnlyTheUnreadPlace(w);
            } else {
                // The read the hold met and the reads after it are not read
                // (the client list is the last); the rights stay grey when
                // they were not.
                EXPECT_EQ(w.uo_listbar->ist_buttons.size(), 6);
                EXPECT_EQ(w.menu()->m_system->m_backup->Enabled(),
                          QLatin1String(end.holdAt) != QLatin1String("FROM Purview"));
                EXPECT_TRUE(w.dw_client->retrieveFailed());
            }
        }
        EXPECT_EQ(answer.count(), 1) << "lock waits of the answer";
        ASSERT_EQ(told.boxes.count(), 1) << told.all().toStdString();
        EXPECT_TRUE(told.boxes.last().text.contains(wordsOf(Fault::LockBeforeOpen)))
            << told.all().toStdString();
        EXPECT_EQ(told.boxes.last().icon,
                  end.stage == Stage::Start ? pb::Icon::Information : pb::Icon::StopSign);
        if (end.stage == Stage::Start) {
            // The start's own words: it cannot go on, and is started again.
            for (const char *words : {"程序不能启动", "请关闭正在使用帐本的其他程序后重新启动本程序。"})
                EXPECT_TRUE(told.boxes.last().text.contains(QString::fromUtf8(words)))
                    << words << " in " << told.all().toStdString();
        }
        EXPECT_TRUE(filesNow() == before) << "the ledger or its journal changed";

        if (end.stage == Stage::MainOpening && QString::fromLatin1(end.edition) == u"1") {
            // Still held: 刷新 reads everything that failed in one batch, one
            // wait and one message.
            told.boxes.clear();
            const LockWaits refreshing;
            window->uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
            EXPECT_EQ(refreshing.count(), 1) << "lock waits of 刷新";
            EXPECT_EQ(told.boxes.count(), 1) << told.all().toStdString();
        }

        lock_.reset();
        told.boxes.clear();
        if (end.stage == Stage::Start) {
            start();
            EXPECT_TRUE(app_->startedWindow());
        } else {
            // Whichever module is shown, one 刷新 reads every read that failed.
            if (!window->uo_listbar->ist_buttons.isEmpty())
                window->uo_listbar->of_selectbutton(4);
            window->uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
            window->uo_listbar->of_selectbutton(1);
            expectEverythingRead(*window);
        }
        EXPECT_EQ(told.boxes.count(), 0) << told.all().toStdString();
        expectEdition(end.edition);
    }

    // Of the work area only the plain place with the note shows.
    static void expectOnlyTheUnreadPlace(w_main &w)
    {
        EXPECT_TRUE(w.st_unread->Visible());
        EXPECT_TRUE(w.st_unread->Text().contains(QStringLiteral("数据没有读出")))
            << w.st_unread->Text().toStdString();
        for (pb::Control *c : std::initializer_list<pb::Control *>{
                 w.dw_sale, w.dw_purchase, w.dw_stock, w.dw_analyse, w.dw_client, w.gb_graph, w.dw_report,
                 w.dw_pie, w.st_4, w.st_5, w.em_1, w.em_2, w.st_3, w.cb_report, w.st_border, w.ddlb_show})
            EXPECT_FALSE(c->Visible()) << c->ClassName().toStdString();
    }

    // The rights on the menu, every list, the chart and the pie read.
    static void expectEverythingRead(w_main &w)
    {
        EXPECT_FALSE(w.st_unread->Visible());
        admin::m_system *sys = w.menu()->m_system;
        for (admin::MenuItem *item : {sys->m_dict, sys->m_backup, sys->m_restore})
            EXPECT_TRUE(item->Enabled()) << item->Text().toStdString();
        const std::pair<pb::DataWindow *, long> reads[] = {
            {w.dw_sale, 1},   {w.dw_purchase, 2}, {w.dw_stock, 1}, {w.dw_analyse, 1},
            {w.dw_report, 1}, {w.dw_pie, 1},      {w.dw_client, 1}};
        for (const auto &[dw, rows] : reads) {
            EXPECT_FALSE(dw->retrieveFailed()) << dw->ClassName().toStdString();
            EXPECT_EQ(dw->RowCount(), rows) << dw->ClassName().toStdString();
        }
    }

    std::unique_ptr<appobject::tallyra> app_;
};

TEST_F(LedgerRoadEnds, StartAndMainWindowOpeningAnswerAHeldLedgerAndComeBackWhole)
{
    const End ends[] = {
        {"start, locked", Stage::Start, Hold::Exclusive, "1"},
        {"start, a writer's journal", Stage::Start, Hold::WriterJournal, "2"},
        {"main window opening, locked, counter edition", Stage::MainOpening, Hold::Exclusive, "1"},
        {"main window opening, locked, online edition", Stage::MainOpening, Hold::Exclusive, "2"},
        {"main window opening, a writer's journal", Stage::MainOpening, Hold::WriterJournal, "2"},
        {"main window opening, at the rights, counter edition", Stage::MainOpening, Hold::Exclusive, "1",
         "FROM Purview"},
        {"main window opening, at the rights, online edition", Stage::MainOpening, Hold::Exclusive, "2",
         "FROM Purview"},
        {"main window opening, at a list, counter edition", Stage::MainOpening, Hold::Exclusive, "1",
         "AS Stock"},
        {"main window opening, at a list, online edition", Stage::MainOpening, Hold::Exclusive, "2",
         "AS Stock"},
        {"main window opening, at the chart, counter edition", Stage::MainOpening, Hold::Exclusive, "1",
         "Stime"},
        {"main window opening, at the chart, online edition", Stage::MainOpening, Hold::Exclusive, "2",
         "Stime"},
        {"main window opening, at the pie, counter edition", Stage::MainOpening, Hold::Exclusive, "1",
         "AS SName"},
        {"main window opening, at the pie, online edition", Stage::MainOpening, Hold::Exclusive, "2",
         "AS SName"},
    };
    for (const End &end : ends) {
        SCOPED_TRACE(end.name);
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        runEnd(end);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, LedgerRoad,
                         ::testing::Values(Fault::LockBeforeOpen, Fault::LockAfterOpen, Fault::Replaced,
                                           Fault::ReadOnly, Fault::ReadOnlyFolder, Fault::JournalFolder,
                                           Fault::Unreadable),
                         [](const ::testing::TestParamInfo<Fault> &i) {
                             std::ostringstream s;
                             PrintTo(i.param, &s);
                             return s.str();
                         });

} // namespace

} // namespace tallyra::test
