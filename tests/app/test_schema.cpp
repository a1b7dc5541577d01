#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/ledger_intact.h"
#include "app/ledger_messages.h"
#include "app/ledger_schema.h"
#include "app/test_seams.h"
#include "platform/db/Transaction.h"
#include "platform/db/held/HeldDatabase.h"
#include "tests/app/AppFixture.h"
#include "tests/support/SqliteFaults.h"
#include "tests/support/Wait.h"

using tallyra::test::queryLedger;

namespace
{

QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void runSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// Another program's save on a ledger of 3000 sales: it adds pages to the file
// and changes pages already there.
const char *const kAnotherProgramsSave =
    "BEGIN;"
    "WITH RECURSIVE n(i) AS (SELECT 3001 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
    "INSERT INTO Sale (ID, PName, Comments) SELECT i, 2, printf('%080d', i) FROM n;"
    "UPDATE Sale SET Qty = 7 WHERE ID % 100 = 0;"
    "COMMIT";

class LedgerFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("dat/tallyra.wdf")); }
};

TEST_F(LedgerFile, NewLedgerHoldsTablesAndFixedRows)
{
    QString error;
    ASSERT_TRUE(createLedgerFile(path(), &error)) << error.toStdString();
    EXPECT_EQ(checkLedgerFile(path()), LedgerFileState::Ok);

    QStringList tables = queryLedger(path(), "SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite_%' ORDER BY name");
    QStringList expected = ledgerTableNames();
    std::sort(expected.begin(), expected.end());
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, expected);

    // The purchase list reads all columns by position.
    EXPECT_EQ(queryLedger(path(), "SELECT group_concat(name, ',') FROM pragma_table_info('Purchase')"),
              QStringList{
                  "ID,DealTime,PName,Qty,Price,Amount,Ispay,Supplier,Handled,Supplierno,PreparedBy,Remark"});

    struct Query {
        const char *sql;
        QStringList rows;
    };
    const Query checks[] = {
        {"SELECT ID, Class FROM DictDetail WHERE Class = 'status' ORDER BY ID",
         {"74|status", "75|status", "76|status"}},
        {"SELECT Class FROM DictDetail WHERE DName = '全部'", {"All"}},
        {"SELECT OpName, coalesce(OpPassword, ''), Flag FROM Operators ORDER BY ID", {"Admin||0", "全部||1"}},
        {"SELECT F_Key FROM Config ORDER BY F_Key", {"Company", "Payway", "Version"}},
        {"SELECT F_Val FROM Config WHERE F_Key = 'Version'", {"1"}},
        {"SELECT FuncID FROM Func WHERE FuncID IN (6, 7, 8) ORDER BY FuncID", {"6", "7", "8"}},
        {"SELECT p.FuncId FROM Purview p JOIN Operators o ON o.ID = p.OperID WHERE o.OpName = 'Admin' "
         "AND p.FuncId IN (6, 7, 8) ORDER BY 1",
         {"6", "7", "8"}},
        {"SELECT count(*) FROM Sale", {"0"}},
        {"SELECT count(*) FROM Purchase", {"0"}},
        {"SELECT count(*) FROM Client", {"0"}},
    };
    for (const Query &q : checks)
        EXPECT_EQ(queryLedger(path(), q.sql), q.rows) << q.sql;
}

TEST_F(LedgerFile, DefaultsCountersAndTextComparison)
{
    ASSERT_TRUE(createLedgerFile(path()));
    runSql(path(), "INSERT INTO Operators (OpName, AutoLogin) VALUES ('张三', 1);"
                   "INSERT INTO DictDetail (Class, DCode, DName) VALUES ('pname', 1, 'Green Tea');"
                   "INSERT INTO Sale (ID, PName) VALUES (1, 5);"
                   "DELETE FROM DictDetail WHERE DName = 'Green Tea';"
                   "INSERT INTO DictDetail (Class, DCode, DName) VALUES ('pname', 1, 'Black Tea');");
    // A new operator may log in without a Flag being written.
    EXPECT_EQ(queryLedger(path(), "SELECT Flag FROM Operators WHERE OpName = '张三'"), QStringList{"0"});
    // Counter ids follow the fixed rows and are never handed out twice.
    EXPECT_EQ(queryLedger(path(), "SELECT ID FROM DictDetail WHERE DName = 'Black Tea'"), QStringList{"78"});
    // Texts compare without regard to case, as the program's statements expect.
    EXPECT_EQ(queryLedger(path(), "SELECT count(*) FROM DictDetail WHERE Class = 'STATUS'"),
              QStringList{"3"});
    EXPECT_EQ(queryLedger(path(), "SELECT count(*) FROM Operators WHERE OpName = 'admin'"), QStringList{"1"});
    // Date-times are text in the form the program writes.
    const QStringList orderTime = queryLedger(path(), "SELECT OrderTime FROM Sale WHERE ID = 1");
    ASSERT_EQ(orderTime.size(), 1);
    EXPECT_TRUE(QDateTime::fromString(orderTime.first(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        << orderTime.first().toStdString();
}

TEST_F(LedgerFile, CreateRefusesAnExistingFile)
{
    QDir().mkpath(dir.filePath(QStringLiteral("dat")));
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    QString error;
    EXPECT_FALSE(createLedgerFile(path(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(digest(path()), QCryptographicHash::hash("keep me", QCryptographicHash::Sha256));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("dat"))).entryList(QDir::Files), QStringList{"tallyra.wdf"});
}

// A ledger another program holds is neither unreadable nor damaged: both
// checks wait for it as a connection does and then say it is held.
TEST_F(LedgerFile, ALedgerAnotherProgramHoldsIsToldAsHeld)
{
    ASSERT_TRUE(createLedgerFile(path()));
    const QByteArray before = digest(path());
    pb::HeldDatabase held(path(), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(held.held());
    QString detail;
    EXPECT_EQ(checkLedgerFile(path(), &detail), LedgerFileState::Busy) << detail.toStdString();
    const pb::FileCheckResult found = checkLedgerIntact(path());
    EXPECT_EQ(found.outcome, pb::FileCheck::Held) << found.detail.toStdString();
    EXPECT_TRUE(
        ledgerFileMessage(LedgerFileState::Busy, path(), detail).contains(QStringLiteral("占用（锁定）")));
    EXPECT_EQ(digest(path()), before);
}

// What the check of a ledger file says of it, for each state a file can be
// in when a failure sends the program to look at it. A missing or unreadable
// file is neither whole nor damaged: it is named for what it is, with its path.
TEST_F(LedgerFile, TheCheckTellsWhatItFoundOfTheFile)
{
    using pb::FileCheck;
    const QString file = QDir::toNativeSeparators(QFileInfo(path()).absoluteFilePath());
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        FileCheck found;
        const char *detail; // words the check's detail holds
        int readErrors = 0; // reads of the file past its first page that fail
    } cases[] = {
        {"a whole ledger", [](const QString &p) { ASSERT_TRUE(createLedgerFile(p)); }, FileCheck::Whole, ""},
        {"no file", [](const QString &) {}, FileCheck::Missing, "不存在"},
        {"a ledger nobody may read",
         [](const QString &p) {
             ASSERT_TRUE(createLedgerFile(p));
             ASSERT_TRUE(QFile::setPermissions(p, QFileDevice::WriteOwner));
         },
         FileCheck::Unreadable, "不可读"},
        {"a ledger cut short",
         [](const QString &p) {
             ASSERT_TRUE(createLedgerFile(p));
             runSql(p, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                       "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%080d', i) FROM n");
             QFile::resize(p, QFileInfo(p).size() - 4096);
         },
         FileCheck::Damaged, ""},
        // Neither whole nor damaged: nothing is known of the pages not read.
        {"a ledger whose pages the disk cannot read",
         [](const QString &p) {
             ASSERT_TRUE(createLedgerFile(p));
             runSql(p, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                       "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%080d', i) FROM n");
         },
         FileCheck::Inconclusive, "disk I/O error", 1000000},
        {"a file that is no database",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, '\x5a'));
         },
         FileCheck::Damaged, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(path());
        QDir().mkpath(QFileInfo(path()).absolutePath());
        c.make(path());
        tallyra::test::SqliteFaults faults;
        faults.failReads(path(), tallyra::test::SqliteFaults::Fault::ReadError, c.readErrors);
        const pb::FileCheckResult found = checkLedgerIntact(path(), IntactCheck::Quick);
        EXPECT_EQ(found.outcome, c.found) << found.detail.toStdString();
        EXPECT_TRUE(found.detail.contains(QString::fromUtf8(c.detail))) << found.detail.toStdString();
        if (c.found == FileCheck::Missing || c.found == FileCheck::Unreadable ||
            c.found == FileCheck::Inconclusive) {
            EXPECT_TRUE(found.detail.contains(file)) << found.detail.toStdString();
        }
    }
}

// Another program's save, stopped at each write, truncation and sync of its
// commit (the journal's and the ledger's): the check reads the ledger under
// SQLite's lock, so it finds the file whole before the save touches the
// ledger and held while the save writes it; never damaged, however far the
// ledger file is from what its header says at that instant.
TEST_F(LedgerFile, TheCheckNeverSeesAnotherProgramsSaveHalfDone)
{
    using pb::FileCheck;
    ASSERT_TRUE(createLedgerFile(path()));
    runSql(path(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                   "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%080d', i) FROM n");
    tallyra::test::SqliteFaults faults;
    // A check that meets the lock waits as long as a connection does; here
    // the wait passes at once.
    faults.skipSleeps();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    QMap<FileCheck, int> found;
    QStringList damaged;
    bool checking = false;
    faults.onChange([&](const QString &) {
        if (checking)
            return;
        checking = true;
        const pb::FileCheckResult r = checkLedgerIntact(path(), IntactCheck::Quick);
        ++found[r.outcome];
        if (r.outcome != FileCheck::Whole && r.outcome != FileCheck::Held)
            damaged << r.detail;
        checking = false;
    });
    EXPECT_EQ(sqlite3_exec(other, kAnotherProgramsSave, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other);
    faults.onChange({});
    sqlite3_close(other);
    EXPECT_TRUE(damaged.isEmpty()) << damaged.join(u'\n').toStdString();
    // Both sides of the commit were met: before the ledger is written, and while it is.
    EXPECT_GT(found.value(FileCheck::Whole), 0);
    EXPECT_GT(found.value(FileCheck::Held), 0);
    EXPECT_EQ(checkLedgerIntact(path()).outcome, FileCheck::Whole);
    EXPECT_EQ(queryLedger(path(), QStringLiteral("SELECT Count(*) FROM Sale")), QStringList{"6000"});
}

// Another program that saves on a thread of its own while the check is
// stopped between the ledger's header and the rest of the file (its length,
// its pages): the check reads all of it inside one read transaction, so the
// other program's commit waits for the check, and the check finds the file
// whole as it was; the commit goes through once the check is done.
TEST_F(LedgerFile, AnotherProgramsCommitWaitsForACheckThatHasBegun)
{
    using pb::FileCheck;
    ASSERT_TRUE(createLedgerFile(path()));
    runSql(path(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                   "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%080d', i) FROM n");
    // Only a watchdog against a hang: each side waits for the other's step.
    static constexpr auto kBound = std::chrono::seconds(60);
    enum class Other { Idle, Saving, Waiting, Done };
    struct Shared {
        std::mutex m;
        std::condition_variable changed;
        Other other = Other::Idle;
        bool checkDone = false;
        void set(Other o)
        {
            std::lock_guard lock(m);
            other = o;
            changed.notify_all();
        }
    } shared;
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // Met by the check's lock, the other program says so and tries again
    // once the check is done.
    sqlite3_busy_handler(
        other,
        [](void *p, int) {
            auto *s = static_cast<Shared *>(p);
            std::unique_lock lock(s->m);
            s->other = Other::Waiting;
            s->changed.notify_all();
            return int(s->changed.wait_for(lock, kBound, [s] { return s->checkDone; }));
        },
        &shared);
    int saved = -1;
    std::thread saver([&] {
        {
            std::unique_lock lock(shared.m);
            shared.changed.wait_for(lock, kBound,
                                    [&] { return shared.other == Other::Saving || shared.checkDone; });
            if (shared.other != Other::Saving)
                return;
        }
        saved = sqlite3_exec(other, kAnotherProgramsSave, nullptr, nullptr, nullptr);
        shared.set(Other::Done);
    });
    Other metAtHeader = Other::Idle;
    setIntactCheckStepHookForTesting([&](const QString &step) {
        if (step != u"header read")
            return;
        shared.set(Other::Saving);
        std::unique_lock lock(shared.m);
        shared.changed.wait_for(
            lock, kBound, [&] { return shared.other == Other::Waiting || shared.other == Other::Done; });
        metAtHeader = shared.other;
    });
    const pb::FileCheckResult found = checkLedgerIntact(path(), IntactCheck::Quick);
    setIntactCheckStepHookForTesting({});
    {
        std::lock_guard lock(shared.m);
        shared.checkDone = true;
        shared.changed.notify_all();
    }
    saver.join();
    const QString why = QString::fromUtf8(sqlite3_errmsg(other));
    sqlite3_close(other);

    EXPECT_EQ(found.outcome, FileCheck::Whole) << found.detail.toStdString();
    EXPECT_EQ(metAtHeader, Other::Waiting) << "the other program's commit did not wait for the check";
    EXPECT_EQ(saved, SQLITE_OK) << why.toStdString();
    EXPECT_EQ(checkLedgerIntact(path()).outcome, FileCheck::Whole);
    EXPECT_EQ(queryLedger(path(), QStringLiteral("SELECT Count(*) FROM Sale")), QStringList{"6000"});
}

TEST_F(LedgerFile, BadFilesAreRecognisedAndLeftAlone)
{
    QDir().mkpath(dir.filePath(QStringLiteral("dat")));
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        LedgerFileState expected;
    };
    const Case cases[] = {
        {"garbage",
         [](const QString &p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(4096, '\x5a'));
         },
         LedgerFileState::NotLedger},
        {"foreign sqlite", [](const QString &p) { runSql(p, "CREATE TABLE notes (id INTEGER, body TEXT)"); },
         LedgerFileState::NotLedger},
        {"ledger without a column",
         [](const QString &p) {
             createLedgerFile(p);
             runSql(p, "ALTER TABLE Operators RENAME COLUMN OpPassword TO Secret");
         },
         LedgerFileState::NotLedger},
        {"read-only ledger",
         [](const QString &p) {
             createLedgerFile(p);
             QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
         },
         LedgerFileState::ReadOnly},
        {"empty file",
         [](const QString &p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
         },
         LedgerFileState::NotLedger},
        // The program's ledger, cut short so that its tables cannot be read.
        {"ledger cut short",
         [](const QString &p) {
             createLedgerFile(p);
             runSql(p, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                       "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%080d', i) FROM n");
             QFile::resize(p, 300000);
         },
         LedgerFileState::DamagedUnreadable},
    };
    for (const Case &c : cases) {
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(path());
        c.make(path());
        const QByteArray before = digest(path());
        QString detail;
        EXPECT_EQ(checkLedgerFile(path(), &detail), c.expected) << c.name;
        EXPECT_EQ(digest(path()), before) << c.name;
        EXPECT_FALSE(ledgerFileMessage(c.expected, path(), detail).isEmpty());
    }
    QFile::remove(path());
    EXPECT_EQ(checkLedgerFile(path()), LedgerFileState::Missing);
}

// A rollback journal as SQLite writes one: each segment a header padded to
// 512 bytes (magic, record count, checksum nonce, the file's size in pages
// when the save began, sector size, page size), then its records (page
// number, page, checksum).
struct JournalRecord {
    quint32 page;
    QByteArray image;
    bool badChecksum = false;
};

void put32(QByteArray &bytes, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((v >> shift) & 0xff));
}

QByteArray journalOf(quint32 originalPages, quint32 pageSize, const QList<QList<JournalRecord>> &segments)
{
    QByteArray j;
    quint32 nonce = 0x2468ace1;
    for (const QList<JournalRecord> &records : segments) {
        j += QByteArray::fromHex("d9d505f920a163d7");
        put32(j, quint32(records.size()));
        put32(j, nonce);
        put32(j, originalPages);
        put32(j, 512);
        put32(j, pageSize);
        j.append(QByteArray(512 - 28, '\0'));
        for (const JournalRecord &r : records) {
            put32(j, r.page);
            j += r.image;
            quint32 sum = nonce;
            for (int k = int(pageSize) - 200; k > 0; k -= 200)
                sum += quint8(r.image.at(k));
            put32(j, r.badChecksum ? sum + 1 : sum);
        }
        j.append(QByteArray((512 - j.size() % 512) % 512, '\0'));
        nonce += 77;
    }
    return j;
}

void setCounter(QByteArray &page1, quint32 counter, bool alsoValidFor = true)
{
    for (int at : {24, 92}) {
        if (at == 92 && !alsoValidFor)
            continue;
        QByteArray v;
        put32(v, counter);
        page1.replace(at, 4, v);
    }
}

quint32 counterOf(const QByteArray &page1)
{
    quint32 v = 0;
    for (int i = 24; i < 28; ++i)
        v = (v << 8) | quint8(page1.at(i));
    return v;
}

TEST_F(LedgerFile, AJournalBelongsOnlyToAFileItCanHaveBeenWrittenFor)
{
    ASSERT_TRUE(createLedgerFile(path()));
    runSql(path(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                   "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%080d', i) FROM n");
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray ledger = f.readAll();
    f.close();
    const int size = 4096;
    ASSERT_EQ(ledger.size() % size, 0);
    const quint32 pages = quint32(ledger.size() / size);
    ASSERT_GE(pages, 4u);
    const QByteArray page1 = ledger.left(size);
    const QByteArray page3 = ledger.mid(2 * size, size);
    const quint32 counter = counterOf(page1);

    QByteArray newerPage1 = page1; // the ledger's page 1 before five more saves
    setCounter(newerPage1, counter + 5);
    QByteArray otherPage1 = page1; // another file's, with the same counter
    otherPage1[size - 10] = char(otherPage1.at(size - 10) ^ 0x5a);
    QByteArray committedPage1 = page1; // page 1 as a commit writes it
    setCounter(committedPage1, counter + 1);
    QByteArray staleHeader = page1; // a header whose page count does not count
    setCounter(staleHeader, counter, false);
    QByteArray v;
    put32(v, counter + 9);
    staleHeader.replace(92, 4, v);

    const struct {
        const char *name;
        QByteArray journal;
        QByteArray filePage1; // "": the file's as it is
        bool belongs;
    } cases[] = {
        {"page 1 untouched by the save", journalOf(pages, size, {{{1, page1}, {3, page3}}}), {}, true},
        {"page 1 written by the commit", journalOf(pages, size, {{{3, page3}, {1, page1}}}), committedPage1,
         true},
        {"page 1 in a later segment", journalOf(pages, size, {{{3, page3}}, {{1, page1}}}), {}, true},
        {"no page 1, the file's length", journalOf(pages, size, {{{3, page3}}}), {}, true},
        {"a header without records, the file's length", journalOf(pages, size, {{}}), {}, true},
        {"an older file: a lower change counter", journalOf(pages, size, {{{1, newerPage1}}}), {}, false},
        {"older, page 1 in a later segment",
         journalOf(pages, size, {{{3, page3}}, {{1, newerPage1}}}),
         {},
         false},
        {"another file with the same counter", journalOf(pages, size, {{{1, otherPage1}}}), {}, false},
        {"a page 1 that does not check out is not played",
         journalOf(pages, size, {{{3, page3}, {1, newerPage1, true}}}),
         {},
         true},
        {"no page 1, a longer file when the save began",
         journalOf(pages + 3, size, {{{3, page3}}}),
         {},
         false},
        {"no page 1, a shorter file when the save began",
         journalOf(pages - 1, size, {{{3, page3}}}),
         {},
         false},
        {"no page 1, the file shorter than when the save began", journalOf(pages + 2, size, {{{3, page3}}}),
         staleHeader, false},
        {"another page size", journalOf(pages, 1024, {{{3, page3.left(1024)}}}), {}, false},
        {"no header: nothing to play", QByteArray(2048, '\0'), {}, true},
    };
    const QString journal = path() + QStringLiteral("-journal");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = ledger;
        if (!c.filePage1.isEmpty())
            file.replace(0, size, c.filePage1);
        for (const auto &[name, bytes] : {std::pair{path(), file}, std::pair{journal, c.journal}}) {
            QFile out(name);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(bytes), bytes.size());
        }
        QString why;
        EXPECT_EQ(journalBelongsToFile(journal, path(), &why), c.belongs) << why.toStdString();
        EXPECT_EQ(why.isEmpty(), c.belongs);
        // Start-up sets aside what does not belong, and leaves the file alone.
        const JournalRecovery r = recoverLedgerJournal(path());
        if (!c.belongs) {
            EXPECT_EQ(r.outcome, JournalRecovery::SetAside);
            EXPECT_FALSE(QFile::exists(journal));
            ASSERT_TRUE(r.setAsideAs.startsWith(journal + u'.'));
            QFile kept(r.setAsideAs);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.journal);
            kept.remove();
            EXPECT_EQ(digest(path()), QCryptographicHash::hash(file, QCryptographicHash::Sha256));
        } else {
            EXPECT_NE(r.outcome, JournalRecovery::SetAside);
        }
        QFile::remove(journal);
    }
}

TEST_F(LedgerFile, AWalLedgerThatAnotherProgramReadsIsNotTakenForTurnedBack)
{
    ASSERT_TRUE(createLedgerFile(path()));
    runSql(path(), "PRAGMA journal_mode = WAL");
    ASSERT_TRUE(isWalFile(path()));
    {
        pb::HeldDatabase reader(path(), "BEGIN; SELECT Count(*) FROM Sale");
        ASSERT_TRUE(reader.held());
        // SQLite cannot take the file for itself alone while another
        // connection reads it: the ledger stays in WAL mode, and says why.
        QString detail;
        EXPECT_FALSE(keepRollbackJournal(path(), &detail));
        EXPECT_FALSE(detail.isEmpty());
        EXPECT_TRUE(isWalFile(path()));
    }
    // Alone with it, the program turns it back.
    QString detail;
    EXPECT_TRUE(keepRollbackJournal(path(), &detail)) << detail.toStdString();
    EXPECT_FALSE(isWalFile(path()));
}

// The ledger as the data source serves it: through ODBC and the Jet translator.
class LedgerOverOdbc : public tallyra::test::LedgerTest
{
};

TEST_F(LedgerOverOdbc, ReadsFixedRowsThroughTheDataSource)
{
    pb::Transaction &tr = pb::sqlca();
    auto cur = tr.Declare(QStringLiteral("SELECT OpName FROM Operators WHERE Flag ='0'"));
    ASSERT_TRUE(cur) << tr.SQLErrText.toStdString();
    QStringList names;
    QList<pb::Value> row;
    while (cur->Fetch(row))
        names << row.first().toString();
    cur->Close();
    EXPECT_EQ(names, QStringList{"Admin"});

    const auto top =
        tr.SelectInto(QStringLiteral("SELECT TOP 1 DName FROM DictDetail WHERE ID = ?"), {pb::Value(75)});
    ASSERT_TRUE(top.hasRow()) << tr.SQLErrText.toStdString();
    EXPECT_EQ(top.value(0).toString(), QStringLiteral("分期付款"));
}

TEST_F(LedgerOverOdbc, IsqlReadsOperators)
{
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql"));
    ASSERT_FALSE(isql.isEmpty()) << "unixODBC's isql is not installed (package unixodbc)";
    QProcess p;
    p.start(isql, {QStringLiteral("tallyra_db"), QStringLiteral("-b")});
    ASSERT_TRUE(tallyra::test::waitForStart(p, "isql"));
    p.write("select OpName from Operators\n");
    p.closeWriteChannel();
    ASSERT_TRUE(tallyra::test::waitForExit(p, "isql to read the operators"));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Admin"))) << out.toStdString();
}

} // namespace
