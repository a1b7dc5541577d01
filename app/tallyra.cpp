#include "app/tallyra.h"

#include <QDir>
#include <QFileInfo>

#include "app/f_init.h"
#include "app/gf_ledger_still_there.h"
#include "app/gf_setodbc_access.h"
#include "app/globals.h"
#include "app/ledger_intact.h"
#include "app/ledger_messages.h"
#include "app/ledger_road.h"
#include "app/ledger_schema.h"
#include "app/password_hash.h"
#include "app/test_seams.h"
#include "app/u_external_function_win32.h"
#include "app/w_login.h"
#include "app/working_copy.h"
#include "platform/db/Transaction.h"
#include "platform/win/OdbcIni.h"
#include "platform/win/Registry.h"

namespace
{

std::function<void(const QString &)> &startStepHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// Whether the ledger's path may hold the ledger: nothing at it, or a file (a
// link to one included). Told when it cannot; nothing is opened or changed.
bool ledgerPathUsable(const QString &path)
{
    // What stands at the ledger's path is known before anything opens it or
    // its journal. A link that lost its file (or loops) is no missing ledger:
    // nothing is made, set aside or removed beside it.
    if (const QFileInfo at(path); at.isSymLink() && !at.exists()) {
        startupMessage(ledgerFileMessage(LedgerFileState::LinkToNothing, path));
        return false;
    }
    // A pipe would hold an open until something writes into it.
    if (const QString inTheWay = notAFileAt(path); !inTheWay.isEmpty()) {
        startupMessage(ledgerPathNotAFileMessage(path, inTheWay));
        return false;
    }
    return true;
}

// A save cut short by a crash is rolled back first; a journal that does not
// belong to the ledger is set aside before anything opens or creates the
// ledger. A missing ledger is created; one that is not a ledger (or cannot be
// written) is reported and left as it is. A damaged ledger whose tables still
// read is reported but opened, so that the user can still reach the restore;
// one whose tables cannot be read is reported with the way to put the last
// backup in its place by hand. True when the program can go on.
bool prepareLedger(const QString &path)
{
    QString detail;
    removeLeftoverCopies(QFileInfo(path).absolutePath());
    // What a backup stopped half-way left in its folder.
    const QString backups = rememberedBackupFolder();
    if (!backups.isEmpty())
        removeLeftoverCopies(backups);
    const JournalRecovery journal = recoverLedgerJournal(path);
    switch (journal.outcome) {
    case JournalRecovery::Nothing:
    case JournalRecovery::RolledBack:
        break;
    case JournalRecovery::SetAside:
        startupMessage(journalRecoveryMessage(path, journal));
        break;
    case JournalRecovery::CannotSetAside:
    case JournalRecovery::Failed:
    case JournalRecovery::Busy:
    case JournalRecovery::Unreadable:
    case JournalRecovery::NotAFile:
        startupMessage(journalRecoveryMessage(path, journal));
        return false;
    }
    // The ledger keeps a rollback journal: a file in WAL mode (left by an
    // earlier version's restore) would hold saved work in a -wal beside it,
    // which a copy of the ledger file alone lacks. When it cannot be turned
    // back now, the program still works on it and tries again next start.
    keepRollbackJournal(path);
    // What a restore stopped half-way left beside the ledger, now that its
    // journal has been played back.
    if (const QString told = finishInterruptedRestore(path); !told.isEmpty())
        startupMessage(told);
    const LedgerFileState state = checkLedgerFile(path, &detail);
    if (state == LedgerFileState::Missing) {
        QString error;
        if (createLedgerFile(path, &error))
            return true;
        startupMessage(ledgerNotCreatedMessage(error));
        return false;
    }
    if (state != LedgerFileState::Ok) {
        startupMessage(ledgerFileMessage(state, path, detail));
        return false;
    }
    if (startStepHook())
        startStepHook()(QStringLiteral("file checked"));
    // A read that failed, or came back wrong, once is no damage: the file decides.
    const pb::FileCheckResult intact = checkLedgerIntactTwice(path).last;
    switch (intact.outcome) {
    case pb::FileCheck::NotRun:
    case pb::FileCheck::Whole:
        break;
    case pb::FileCheck::Held:
        startupMessage(ledgerFileMessage(LedgerFileState::Busy, path, intact.detail));
        return false;
    case pb::FileCheck::Damaged:
        startupMessage(ledgerFileMessage(LedgerFileState::DamagedReadable, path, intact.detail));
        return true;
    case pb::FileCheck::Missing:
        startupMessage(ledgerFileMessage(LedgerFileState::Missing, path, intact.detail));
        return false;
    case pb::FileCheck::Unreadable:
        startupMessage(ledgerFileMessage(LedgerFileState::Unreadable, path, intact.detail));
        return false;
    case pb::FileCheck::Inconclusive:
        // Its tables read: the program starts, and says what it could not learn.
        startupMessage(ledgerCheckInconclusiveMessage(path, intact.detail));
        return true;
    }
    QString error;
    if (upgradeScrambledPasswords(path, &error) < 0)
        startupMessage(QStringLiteral("帐本中旧格式的操作员口令未能改为加密保存。") + detailLine(error));
    return true;
}

} // namespace

void setStartStepHookForTesting(std::function<void(const QString &)> hook)
{
    startStepHook() = std::move(hook);
}

QString productTitle()
{
    return QStringLiteral("Quenmar店铺帐本软件");
}

namespace appobject
{

tallyra::tallyra(QObject *parent) : pb::Application(QStringLiteral("tallyra"), parent)
{
    setEvent(QStringLiteral("open"), [this](const pb::EventArgs &args) {
        open(args.isEmpty() ? QString() : args.first().toString());
        return 0L;
    });
    setEvent(QStringLiteral("close"), [this](const pb::EventArgs &) {
        close();
        return 0L;
    });
}

tallyra::~tallyra()
{
    if (gapp == this)
        gapp = nullptr;
}

uint16_t tallyra::getsystemdirectory(QString &, uint16_t)
{
    return 0;
}

void tallyra::open(const QString &)
{
    startedWindow_ = false;
    startFailed_ = false;
    // Without a home the settings would go wherever the system's defaults
    // lead (the root folder, another user's home): nothing is written.
    if (const QString refused = homeFolderRefusal(); !refused.isEmpty()) {
        startupMessage(refused);
        startFailed_ = true;
        return;
    }
    if (f_init(AppName()) < 0) {
        if (haltRequested()) {
            startFailed_ = true;
            return;
        }
        if (gif_activeapp(productTitle()) < 0) {
            startupMessage(QStringLiteral("Quenmar店铺帐本软件已经运行! 请按 Alt+Tab 键  ") +
                           QStringLiteral("\r\n") + QStringLiteral("切换至\"") + productTitle() +
                           QStringLiteral("\" !"));
        }
        return;
    }

    // Whether the key existed or could be removed makes no difference.
    pb::RegistryDelete(QStringLiteral("HKEY_CLASSES_ROOT\\.ldb"), QString());
    gapp = this;
    gskind = QStringLiteral("ACS");
    // The data source and the ledger are named by the folder's name as text:
    // one that text cannot carry would name another folder, and an empty
    // ledger would be made there.
    if (const QString folder = startFolderNameUnusable(); !folder.isEmpty()) {
        startupMessage(QStringLiteral("程序启动时所在的文件夹 %1 的名称中有无法识别的字符"
                                      "（以 \\x 加两位十六进制数显示），程序无法使用其中的帐本数据文件，"
                                      "不能启动。\r\n"
                                      "程序没有建立新帐本，也没有改动任何文件和数据源设置。\r\n"
                                      "请将文件夹改名（名称中只用汉字、字母、数字等常见字符），"
                                      "然后在改名后的文件夹中重新启动程序。")
                           .arg(QDir::toNativeSeparators(folder)));
        startFailed_ = true;
        return;
    }
    // What can be known of the ledger's path without changing anything is
    // checked before the data source is written: a refusal leaves every file
    // as it was.
    if (const QString refused = programFolderRefusal(pb::jetExtensionPath()); !refused.isEmpty()) {
        startupMessage(refused);
        startFailed_ = true;
        return;
    }
    if (const QString refused = ledgerPathRefusal(); !refused.isEmpty()) {
        startupMessage(refused);
        startFailed_ = true;
        return;
    }
    if (!ledgerPathUsable(ledgerDatabasePath())) {
        startFailed_ = true;
        return;
    }
    QString why;
    if (gf_setodbc_access(&why) < 0) {
        startupMessage(why.isEmpty() ? QStringLiteral("注册数据失败，请与软件供应商联系！") : why);
        startFailed_ = true;
        return;
    }
    if (!prepareLedger(ledgerDatabasePath())) {
        startFailed_ = true;
        return;
    }

    // The login window lives as long as the application object: the main window
    // finds it by w_login::instance() and closes it.
    if (!login_)
        login_ = new w_login(this);
    pb::Open(login_);
    startedWindow_ = pb::IsValid(w_login::instance());
}

int tallyra::run(const QString &commandline)
{
    const int code = pb::Application::run(commandline);
    return code != 0 ? code : exitCode();
}

w_login *tallyra::loginWindow() const
{
    return login_.data();
}

int tallyra::exitCode() const
{
    const bool loginFailed = login_ && login_->connectionFailed();
    return startFailed_ || loginFailed ? 1 : 0;
}

void tallyra::close()
{
    if (gbconnect)
        pb::sqlca().Disconnect();
    closeLedgerRoad();
    gf_ledger_forget();
}

} // namespace appobject
