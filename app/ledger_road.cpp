#include "app/ledger_road.h"

#include <QAbstractEventDispatcher>
#include <QPointer>

#include "app/gf_ledger_still_there.h"
#include "app/gf_setodbc_access.h"
#include "app/ledger_connection.h"
#include "app/ledger_intact.h"
#include "app/ledger_messages.h"
#include "platform/datawindow/DwEngine.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Window.h"

namespace
{

// What a quick check of the ledger file finds (sqlca's file check on failure).
pb::FileCheckResult quickLedgerCheck()
{
    return checkLedgerIntact(ledgerDatabasePath(), IntactCheck::Quick);
}

void showStop(const QString &text)
{
    pb::MessageBox(QStringLiteral("提示信息"), text, pb::Icon::StopSign);
}

// Between the user's actions the program holds no lock that would keep
// another program from saving: whenever the program waits for the user, a
// transaction that only read is ended.
void releaseReadLocks()
{
    pb::sqlca().releaseReadLock();
}

QMetaObject::Connection &idleRelease()
{
    static QMetaObject::Connection c;
    return c;
}

// Every window's opening: its reads run as one batch, a failure is told once,
// and a dialog that could not read what it shows closes instead of showing an
// empty ledger (or saving over what it could not see).
void runOpening(pb::Window &w, const std::function<void()> &runOpen)
{
    QPointer<pb::Window> window(&w);
    pb::DbError failure;
    bool tell = false;
    {
        pb::ReadBatch batch(pb::sqlca());
        runOpen();
        tell = batch.failed() && batch.outermost();
        failure = batch.error();
    }
    releaseReadLocks();
    if (!tell)
        return;
    const bool closes = window && window->isResponse() && pb::IsValid(window);
    showStop(ledgerFailureMessage(failure, LedgerAction::Read) +
             (closes ? QStringLiteral("\n\n窗口将关闭。") : QString()));
    if (closes)
        pb::Close(window);
}

} // namespace

void tellLedgerReadFailure(const pb::DbError &error, const QString &caption)
{
    pb::Transaction &tr = pb::sqlca();
    // An opening in progress tells its first failure itself, once.
    if (pb::ReadBatch::open(tr)) {
        pb::ReadBatch::record(tr, error);
        return;
    }
    const QString message = ledgerFailureMessage(error, LedgerAction::Read);
    showStop(caption.isEmpty() ? message : caption + QLatin1Char('\n') + message);
}

void tellRightNotRead(const pb::DbError &error, const QString &notDone)
{
    showStop(rightNotReadMessage(error, notDone));
}

void tellEarlierReadFailure(const pb::DbError &error, const QString &caption)
{
    showStop(earlierReadFailureMessage(error, caption));
}

pb::DbError checkLedgerOnFailure(const pb::DbError &error, LedgerAction action)
{
    if (backupWriteFailed(error, action))
        return error;
    return pb::failureAsFileFound(error, quickLedgerCheck);
}

pb::DbError dataWindowFailure(const pb::DwEngine &dw)
{
    // The transaction's failure as it was told, with what the check of the
    // file found; a failure of the DataWindow's own has only its words.
    return dw.lastDbError();
}

bool ledgerRetrieve(pb::DwEngine &dw, const QList<pb::Value> &args)
{
    if (dw.Retrieve(args) >= 0)
        return true;
    tellLedgerReadFailure(dataWindowFailure(dw));
    return false;
}

bool readTogether(const std::function<void()> &reads)
{
    pb::DbError failure;
    bool outermost = false;
    {
        pb::ReadBatch batch(pb::sqlca());
        reads();
        failure = batch.error();
        outermost = batch.outermost();
    }
    if (outermost)
        releaseReadLocks();
    if (!failure.failed())
        return true;
    tellLedgerReadFailure(failure);
    return false;
}

void openLedgerRoad()
{
    pb::sqlca().setFileGuard([](bool forWrite) { return ledgerFileGuard(forWrite); });
    pb::sqlca().setFileCheckOnFailure(quickLedgerCheck);
    // A connection let go and refused since is made again by the next work.
    pb::sqlca().setReconnect([] { return reconnectLedger(LedgerAction::Read); });
    // A list whose read failed says so where its rows would be.
    pb::DataWindow::setNotReadNote(nothingDoneBy(LedgerAction::Read));
    pb::setOpenEventRunner(runOpening);
    if (!idleRelease())
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
            idleRelease() = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, releaseReadLocks);
}

void closeLedgerRoad()
{
    pb::sqlca().setFileGuard({});
    pb::sqlca().setFileCheckOnFailure({});
    pb::sqlca().setReconnect({});
    pb::setOpenEventRunner({});
    QObject::disconnect(idleRelease());
    idleRelease() = {};
}
