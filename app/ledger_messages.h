#pragma once

#include <QString>

#include <optional>

#include "app/ledger_schema.h"
#include "platform/db/DbError.h"

// What the user is told of the ledger file: a failure of a read or a save, of
// a backup or a restore, and what start-up found at the ledger's path and
// beside it. Every such text is made here, in the program's words; the
// database's own explanation follows on a 详细信息 line.

// What is wrong with a disk: mounted read-only, full, holding as many files
// as it can, the user's quota on it used up, or failing to read or write.
enum class DiskTrouble { ReadOnly, Full, NoFileLeft, QuotaUsedUp, Failing };

// The words for `trouble` as they follow "磁盘" (or a disk named by where it
// is mounted): "是只读的", "空间不足", ... The one wording of each, wherever a
// failure of a file is told.
QString diskTroubleWords(DiskTrouble trouble);

// What the user can do about `trouble`, as a sentence without its end
// ("请清理该磁盘、腾出空间").
QString diskTroubleAdvice(DiskTrouble trouble);

// The disk trouble the system's answer `error` (errno) stands for, none for
// an error that is no disk's. A full disk whose files are all taken
// (`noFileLeft`) is one that cannot hold one more file.
std::optional<DiskTrouble> diskTroubleOf(int error, bool noFileLeft = false);

// The system's answer `error` (errno) to the work on a file, in the user's
// words: "没有权限", "磁盘空间不足", "磁盘是只读的", ...; the system's own
// text for an error without words of ours.
QString systemErrorWords(int error, bool noFileLeft = false);

// What the user was doing when the ledger failed: reading it, saving to it,
// backing it up or restoring a backup over it, or starting the program.
enum class LedgerAction { Read, Write, Backup, Restore, Start };

// The one text for a failure of the ledger: what happened, that nothing was
// saved (or read), and what to do, in the words of the failure's kind; the
// database's own text follows on a 详细信息 line.
QString ledgerFailureMessage(const pb::DbError &error, LedgerAction action);

// The same for a failure of the ledger's file met as the program connects to
// it: what happened and what to do, not what the work did (the work that
// connects knows that, and tells it).
QString ledgerConnectionFailureMessage(const pb::DbError &error);

// That nothing happened, in the words of `action`: what the user can rely on
// after a failure ("本次没有写出备份。", ...).
QString nothingDoneBy(LedgerAction action);

// A command refused because the operator's right to it could not be read
// (`error`): what happened, that the right could not be checked and
// `notDone` (what the command did not do, as nothingDoneBy says it), what to
// do, and the database's own words.
QString rightNotReadMessage(const pb::DbError &error, const QString &notDone);

// The words of a failure of a read told later, when work on a list stopped
// because its last read failed: `caption` (what did not happen), then why
// that read failed, in the past.
QString earlierReadFailureMessage(const pb::DbError &error, const QString &caption);

// A backup writes only into the backup file (and its journal beside it): a
// failed write, or a disk found full, is the backup's.
bool backupWriteFailed(const pb::DbError &error, LedgerAction action);

// The database's own explanation of a failure (often English) as the last
// line of a message, after a Chinese label; "" for none.
QString detailLine(const QString &detail);

// What a file at `path` that is no ledger of ours is instead, as words that
// follow its name ("是一个空文件（0 字节）"): no database at all (an empty
// file, another program's file) when `missing` is empty, else a database
// without what the ledger holds, `missing` being the first table and column
// of the ledger's that it lacks ("Sale.ID"). `detail`, when given and the
// file is a database, receives the technical words for what it lacks.
QString notALedgerIs(const QString &path, const QString &missing, QString *detail = nullptr);

// The message shown to the user for a ledger file in `state` (not for Ok);
// the database's explanation, when there is one, follows on its own line.
QString ledgerFileMessage(LedgerFileState state, const QString &path, const QString &detail = {});

// What start-up found of a rollback journal beside the ledger at `path`
// (recoverLedgerJournal), for the outcomes the user is told of; "" for the
// others.
QString journalRecoveryMessage(const QString &path, const JournalRecovery &journal);

// Something that is no file (`inTheWay`, notAFileAt) at the ledger's path.
QString ledgerPathNotAFileMessage(const QString &path, const QString &inTheWay);

// A new ledger that could not be made, for `error`.
QString ledgerNotCreatedMessage(const QString &error);

// A check of the ledger at `path` that could not read it through.
QString ledgerCheckInconclusiveMessage(const QString &path, const QString &detail);
