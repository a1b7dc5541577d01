#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <optional>

#include "tests/platform/db/TransactionFixture.h"
#include "tests/support/SqliteFaults.h"

using tallyra::test::fileRows;
using tallyra::test::OtherProgram;
using tallyra::test::TransactionTest;

// Failures: their kinds, their words and what a check of the file makes of
// them, a file guard, and a save after a failure.
namespace
{

// A statement that fails on a later row gives the rows before it (they are read
// as they are fetched), then the database's own reason; the transaction stays usable.
TEST_F(TransactionTest, AFailureAfterTheFirstRowsCarriesTheDatabaseText)
{
    for (int id = 1; id <= 5; ++id)
        addSale(id, 7, 1, id, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Commit(), 0);
    auto c = t.Declare("SELECT CASE WHEN ID = 3 THEN abs(-9223372036854775807 - 1) ELSE ID END FROM Sale "
                       "ORDER BY ID");
    ASSERT_TRUE(c) << t.SQLErrText.toStdString();
    QList<pb::Value> row;
    int fetched = 0;
    while (c->Fetch(row))
        ++fetched;
    EXPECT_EQ(fetched, 2);
    EXPECT_EQ(t.SQLCode, -1);
    EXPECT_TRUE(t.SQLErrText.contains("Abs: overflow")) << t.SQLErrText.toStdString();
    c->Close();

    EXPECT_EQ(t.Execute("UPDATE Sale SET Qty = 2 WHERE ID <= 3"), 0) << t.SQLErrText.toStdString();
    EXPECT_EQ(t.SQLNRows, 3);
}

// A date function given a stored value that is no date fails the statement
// with the function's own reason, never answering NULL for it.
TEST_F(TransactionTest, ADateFunctionGivenNoDateCarriesItsReason)
{
    addSale(1, 7, 1, 10, "2024-02-30 10:00:00");
    const auto r = t.SelectInto("SELECT Year(PayTime) FROM Sale WHERE ID = 1");
    EXPECT_FALSE(r.hasRow());
    EXPECT_EQ(t.SQLCode, -1);
    EXPECT_TRUE(t.SQLErrText.contains("Year: type mismatch")) << t.SQLErrText.toStdString();
}

// A read that fails while the rest of a result is read ahead (the connection
// is needed for something else, here the end of its transaction) is told at
// the fetch that reaches it, and told as every other failure of the file: as
// far as the check of the file bears it out.
TEST_F(TransactionTest, AReadErrorMetWhileTheRestOfAResultIsReadAheadIsCheckedAgainstTheFile)
{
    ASSERT_EQ(t.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                        "INSERT INTO Sale (ID, PName, Comments) SELECT i, 7, printf('%0180d', i) FROM n"),
              0)
        << t.SQLErrText.toStdString();
    ASSERT_EQ(t.Commit(), 0);
    // The connection reads through the faults: it goes after them.
    tallyra::test::SqliteFaults faults;
    ASSERT_EQ(t.Disconnect(), 0);
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();
    int checks = 0;
    t.setFileCheckOnFailure([&checks] {
        ++checks;
        return pb::FileCheckResult{pb::FileCheck::Whole, {}};
    });
    auto c = t.Declare("SELECT ID FROM Sale ORDER BY ID");
    ASSERT_TRUE(c) << t.SQLErrText.toStdString();
    QList<pb::Value> row;
    ASSERT_TRUE(c->Fetch(row));
    faults.failReads(dir.filePath("tallyra.wdf"), tallyra::test::SqliteFaults::Fault::ReadError);
    ASSERT_EQ(t.Rollback(), 0) << t.SQLErrText.toStdString();
    EXPECT_EQ(faults.failuresLeft(), 0) << "the rest was not read ahead";
    int fetched = 1;
    while (c->Fetch(row))
        ++fetched;
    EXPECT_LT(fetched, 400);
    EXPECT_EQ(t.SQLCode, -1);
    const pb::DbError failure = t.lastError();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(failure.kind, pb::DbFailure::IoError);
    EXPECT_EQ(failure.checked, pb::FileCheck::Whole);
    c->Close();
    t.setFileCheckOnFailure({});
    // Its files were opened through the faults, which go first.
    t.Disconnect();
}

TEST(DbFailureKinds, FromSqlitesCodeOrItsWords)
{
    struct Case {
        long code;
        const char *text;
        pb::DbFailure kind;
    };
    const Case cases[] = {
        {SQLITE_BUSY, "database is locked (5)", pb::DbFailure::Busy},
        {SQLITE_BUSY | (2 << 8), "", pb::DbFailure::Busy}, // an extended busy code
        {-1, "[SQLite]database is locked (5)", pb::DbFailure::Busy},
        {-1, "database table is locked", pb::DbFailure::Busy},
        {SQLITE_READONLY, "attempt to write a readonly database (8)", pb::DbFailure::ReadOnly},
        {SQLITE_READONLY | (4 << 8), "", pb::DbFailure::Replaced},
        {SQLITE_CORRUPT, "", pb::DbFailure::Damaged},
        {-1, "file is not a database (26)", pb::DbFailure::Damaged},
        {-1, "database disk image is malformed", pb::DbFailure::Damaged},
        {SQLITE_FULL, "", pb::DbFailure::DiskFull},
        {-1, "database or disk is full (13)", pb::DbFailure::DiskFull},
        {SQLITE_CANTOPEN, "", pb::DbFailure::CannotOpen},
        {SQLITE_CANTOPEN | (1 << 8), "", pb::DbFailure::CannotOpen}, // an extended cannot-open code
        {-1, "unable to open database file (14)", pb::DbFailure::CannotOpen},
        {SQLITE_CONSTRAINT, "UNIQUE constraint failed: Sale.ID", pb::DbFailure::Other},
        {-1, "no such table: NoSuchTable", pb::DbFailure::Other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pb::classifyDbFailure(c.code, QString::fromUtf8(c.text)), c.kind)
            << c.code << " " << c.text;
}

// A failure SQLite tells as damage or as an I/O error is told as far as a
// check of the file bears it out: damage only on a damaged file, "found
// whole" only after a check that found it whole, a hold with the words of a
// hold (a failed write stays a failed write, its file not checked), and a
// file that was not read through as not checked. The failure's own words
// stay beside what the check found; damage is never told in the driver's
// words for it unless the file is damaged.
TEST(DbFailureKinds, AFailureOfTheFileIsToldAsFarAsTheCheckOfTheFileBearsItOut)
{
    using pb::DbFailure;
    using pb::FileCheck;
    const pb::DbError malformed{DbFailure::Damaged, SQLITE_CORRUPT,
                                QStringLiteral("[SQLite]database disk image is malformed (11)")};
    const pb::DbError ioError{DbFailure::IoError, SQLITE_IOERR_WRITE, QStringLiteral("[SQLite]disk I/O error")};
    const pb::DbError locked{DbFailure::Busy, SQLITE_BUSY, QStringLiteral("database is locked (5)")};
    const QString readError = QStringLiteral("读取出错（SQLite 代码 11）");
    const QString lockWords = QStringLiteral("database is locked (5)");
    const pb::DbError readIo{DbFailure::IoError, SQLITE_IOERR_READ, ioError.text};
    // Told under another kind's code, the I/O error keeps its own in its words.
    const QString ioErrorWithCode = ioError.text + QStringLiteral("（SQLite 代码 778）");
    const QString readIoWithCode = ioError.text + QStringLiteral("（SQLite 代码 266）");
    // A write the system refused is no lock: it stays the write error, and
    // the check, kept from reading the file, learnt nothing of it.
    const QString heldWords = QStringLiteral("它正被另一个程序占用（锁定），读不出来。");
    struct Case {
        const char *name;
        pb::DbError error;
        std::optional<pb::FileCheckResult> found; // none: no check is set
        DbFailure kind;                           // the kind told
        long code;
        QString text; // "" for the error's own
        FileCheck checked;
        QString checkDetail;
        bool asked; // whether the file was looked at
    };
    const pb::FileCheckResult whole{FileCheck::Whole, {}};
    const pb::FileCheckResult damaged{FileCheck::Damaged, QStringLiteral("文件不完整。")};
    const pb::FileCheckResult held{FileCheck::Held, QStringLiteral("database is locked")};
    const pb::FileCheckResult missing{FileCheck::Missing, QStringLiteral("文件 /x 不存在。")};
    const pb::FileCheckResult unreadable{FileCheck::Unreadable, QStringLiteral("文件 /x 不可读。")};
    const pb::FileCheckResult inconclusive{FileCheck::Inconclusive, QStringLiteral("读取文件 /x 时出错。")};
    const Case cases[] = {
        {"damage on a damaged file", malformed, damaged, DbFailure::Damaged, SQLITE_CORRUPT, {},
         FileCheck::Damaged, damaged.detail, true},
        {"damage on a whole file", malformed, whole, DbFailure::IoError, SQLITE_IOERR, readError,
         FileCheck::Whole, {}, true},
        {"damage on a file held through the check", malformed, held, DbFailure::Busy, SQLITE_BUSY, readError,
         FileCheck::Held, lockWords, true},
        {"damage on a file that could not be read through", malformed, inconclusive, DbFailure::IoError,
         SQLITE_IOERR, readError, FileCheck::Inconclusive, inconclusive.detail, true},
        {"damage on a file gone", malformed, missing, DbFailure::Replaced, SQLITE_READONLY_DBMOVED, readError,
         FileCheck::Missing, missing.detail, true},
        {"damage without a check", malformed, std::nullopt, DbFailure::Damaged, SQLITE_CORRUPT, {},
         FileCheck::NotRun, {}, false},
        {"an I/O error on a whole file", ioError, whole, DbFailure::IoError, SQLITE_IOERR_WRITE, {},
         FileCheck::Whole, {}, true},
        {"an I/O error on a damaged file", ioError, damaged, DbFailure::Damaged, SQLITE_CORRUPT, {},
         FileCheck::Damaged, damaged.detail, true},
        {"a failed write on a held file", ioError, held, DbFailure::IoError, SQLITE_IOERR_WRITE, {},
         FileCheck::Inconclusive, heldWords, true},
        {"a failed read on a held file", readIo, held, DbFailure::Busy, SQLITE_BUSY, readIoWithCode,
         FileCheck::Held, lockWords, true},
        {"an I/O error on a file not read through", ioError, inconclusive, DbFailure::IoError,
         SQLITE_IOERR_WRITE, {}, FileCheck::Inconclusive, inconclusive.detail, true},
        {"an I/O error on an unreadable file", ioError, unreadable, DbFailure::Unreadable, SQLITE_PERM,
         ioErrorWithCode, FileCheck::Unreadable, unreadable.detail, true},
        {"an I/O error on a file gone", ioError, missing, DbFailure::Replaced, SQLITE_READONLY_DBMOVED,
         ioErrorWithCode, FileCheck::Missing, missing.detail, true},
        {"an I/O error without a check", ioError, std::nullopt, DbFailure::IoError, SQLITE_IOERR_WRITE, {},
         FileCheck::NotRun, {}, false},
        {"a lock", locked, whole, DbFailure::Busy, SQLITE_BUSY, {}, FileCheck::NotRun, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        std::function<pb::FileCheckResult()> check;
        if (c.found)
            check = [&] {
                ++asked;
                return *c.found;
            };
        const pb::DbError told = pb::failureAsFileFound(c.error, check);
        EXPECT_EQ(told.kind, c.kind);
        EXPECT_EQ(told.code, c.code);
        EXPECT_EQ(told.text, c.text.isEmpty() ? c.error.text : c.text);
        EXPECT_EQ(told.checked, c.checked);
        EXPECT_EQ(told.checkDetail, c.checkDetail);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(pb::classifyDbFailure(told.code, told.text), c.kind);
        // A failure checked once is not checked again.
        EXPECT_EQ(pb::failureAsFileFound(told, check).checked, told.checked);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
    }
}

// Told under the code of what the check found, a failure keeps its own code
// in its words once: words that end with that code already (the driver's
// "(N)", the program's "（SQLite 代码 N）") stay as they are; other words get
// it, also when its digits stand in them as something else.
TEST(DbFailureKinds, AFailureToldUnderAnotherCodeKeepsItsOwnInItsWords)
{
    // A file found unreadable is told under SQLite's code for a refused access.
    const pb::FileCheckResult unreadable{pb::FileCheck::Unreadable, QStringLiteral("文件 /x 不可读。")};
    const QString io = QStringLiteral("[SQLite]disk I/O error");
    const struct {
        const char *name;
        long code;
        QString text;
        QString told;
    } cases[] = {
        {"the driver's code", SQLITE_IOERR_WRITE, io + " (778)", io + " (778)"},
        {"the program's form of the code", SQLITE_IOERR_WRITE, io + "（SQLite 代码 778）",
         io + "（SQLite 代码 778）"},
        {"the code on a line of its own", SQLITE_IOERR_WRITE, io + " (778)\n[SQLite]rolled back",
         io + " (778)\n[SQLite]rolled back"},
        {"no code", SQLITE_IOERR_WRITE, io, io + "（SQLite 代码 778）"},
        {"the code's digits in a page number", SQLITE_IOERR_WRITE, io + " on page 17781",
         io + " on page 17781（SQLite 代码 778）"},
        {"the code's digits in a longer code", SQLITE_IOERR_WRITE, io + "（SQLite 代码 7780）",
         io + "（SQLite 代码 7780）（SQLite 代码 778）"},
        {"another code", SQLITE_IOERR_SHORT_READ, io + " (10)", io + " (10)（SQLite 代码 522）"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const pb::DbError told =
            pb::failureAsFileFound({pb::DbFailure::IoError, c.code, c.text}, [&] { return unreadable; });
        EXPECT_EQ(told.code, SQLITE_PERM);
        EXPECT_EQ(told.text.toStdString(), c.told.toStdString());
    }
}

TEST_F(TransactionTest, AReadAnswersARowNoRowOrAFailureWithItsKind)
{
    addSale(1, 7, 1, 10, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Commit(), 0);
    const pb::RowResult row = t.SelectInto("SELECT Qty FROM Sale WHERE ID = ?", {1});
    EXPECT_TRUE(row.hasRow());
    EXPECT_EQ(row.value(0).toDouble(), 1);
    const pb::RowResult none = t.SelectInto("SELECT Qty FROM Sale WHERE ID = ?", {2});
    EXPECT_TRUE(none.isNoRow());
    EXPECT_FALSE(none.failed());
    EXPECT_FALSE(t.lastError().failed());
    t.Rollback(); // a read with values keeps its read lock until the transaction ends

    OtherProgram other(dir.filePath("tallyra.wdf"), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    const pb::RowResult locked = t.SelectInto("SELECT Qty FROM Sale WHERE ID = ?", {1});
    EXPECT_TRUE(locked.failed());
    EXPECT_FALSE(locked.isNoRow());
    EXPECT_EQ(locked.error().kind, pb::DbFailure::Busy) << locked.error().text.toStdString();
    EXPECT_EQ(t.lastError().kind, pb::DbFailure::Busy);
}

TEST_F(TransactionTest, AFileGuardStopsStatementsBeforeTheDatabase)
{
    addSale(1, 7, 1, 10, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Commit(), 0);
    QList<bool> asked;
    bool refuse = true;
    t.setFileGuard([&](bool forWrite) {
        asked << forWrite;
        return refuse && forWrite ? pb::DbError{pb::DbFailure::ReadOnly, SQLITE_READONLY, "read-only"}
                                  : pb::DbError{};
    });
    EXPECT_TRUE(t.SelectInto("SELECT Qty FROM Sale WHERE ID = 1").hasRow());
    EXPECT_EQ(t.Execute("UPDATE Sale SET Qty = 5 WHERE ID = 1"), -1);
    EXPECT_EQ(t.lastError().kind, pb::DbFailure::ReadOnly);
    EXPECT_EQ(t.checkFile(true).kind, pb::DbFailure::ReadOnly);
    EXPECT_EQ(asked, (QList<bool>{false, true, true}));
    t.Rollback();
    EXPECT_EQ(fileRows(dir.filePath("tallyra.wdf"), "SELECT Qty FROM Sale"), QStringList{"1.0"});

    refuse = false;
    EXPECT_EQ(t.Execute("UPDATE Sale SET Qty = 5 WHERE ID = 1"), 0);
    EXPECT_EQ(t.Commit(), 0);
    EXPECT_EQ(fileRows(dir.filePath("tallyra.wdf"), "SELECT Qty FROM Sale"), QStringList{"5.0"});
    t.setFileGuard({});
}

// A save that fails so that SQLite ends its whole transaction (a full disk)
// must not leave the connection committing statement by statement: the next
// save that fails half-way leaves nothing behind.
TEST_F(TransactionTest, AfterASaveEndedByTheDatabaseTheNextSaveIsStillAllOrNothing)
{
    struct Case {
        const char *name;
        std::function<void(pb::Transaction &)> failSave;
    };
    const Case cases[] = {
        {"a full disk ends the transaction",
         [](pb::Transaction &t) {
             ASSERT_EQ(t.Execute("PRAGMA max_page_count = 8"), 0) << t.SQLErrText.toStdString();
             ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, Comments) VALUES (100, 'x')"), 0);
             EXPECT_EQ(t.Execute("INSERT INTO Sale (ID, Comments) VALUES (101, zeroblob(200000))"), -1);
             EXPECT_EQ(t.lastError().kind, pb::DbFailure::DiskFull) << t.SQLErrText.toStdString();
             // What SQLite rolled back can be neither written to nor committed.
             EXPECT_EQ(t.Execute("INSERT INTO Sale (ID) VALUES (102)"), -1);
             EXPECT_EQ(t.Commit(), -1);
             t.Rollback();
             ASSERT_EQ(t.Execute("PRAGMA max_page_count = 1073741823"), 0) << t.SQLErrText.toStdString();
             t.Commit();
         }},
        {"a commit refused for another program's read",
         [this](pb::Transaction &t) {
             ASSERT_EQ(t.Execute("INSERT INTO Sale (ID) VALUES (110)"), 0);
             {
                 OtherProgram reader(dir.filePath("tallyra.wdf"), "BEGIN; SELECT Count(*) FROM Sale");
                 ASSERT_TRUE(reader.held());
                 EXPECT_EQ(t.Commit(), -1);
                 EXPECT_EQ(t.lastError().kind, pb::DbFailure::Busy) << t.SQLErrText.toStdString();
                 EXPECT_EQ(t.Execute("INSERT INTO Sale (ID) VALUES (111)"), -1);
             }
             t.Rollback();
         }},
        {"a read after a failed write, in read mode",
         [](pb::Transaction &t) {
             EXPECT_EQ(t.Execute("INSERT INTO NoSuchTable VALUES (1)"), -1);
             t.Rollback();
             EXPECT_TRUE(t.SelectInto("SELECT Count(*) FROM Sale").hasRow());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.failSave(t);
        // A save of two statements whose second one fails.
        EXPECT_EQ(t.Execute("INSERT INTO Sale (ID, PName) VALUES (200, 1)"), 0) << t.SQLErrText.toStdString();
        EXPECT_EQ(t.Execute("INSERT INTO Sale (ID, PName) VALUES (200, 2)"), -1);
        t.Rollback();
        EXPECT_EQ(fileRows(dir.filePath("tallyra.wdf"), "SELECT ID FROM Sale WHERE ID >= 100"),
                  QStringList{});
        // And a save that goes through is one transaction too.
        EXPECT_EQ(t.Execute("INSERT INTO Sale (ID, PName) VALUES (300, 1)"), 0);
        EXPECT_EQ(fileRows(dir.filePath("tallyra.wdf"), "SELECT ID FROM Sale WHERE ID = 300"), QStringList{});
        EXPECT_EQ(t.Commit(), 0);
        EXPECT_EQ(fileRows(dir.filePath("tallyra.wdf"), "SELECT ID FROM Sale WHERE ID = 300"),
                  QStringList{"300"});
        ASSERT_EQ(t.Execute("DELETE FROM Sale WHERE ID = 300"), 0);
        ASSERT_EQ(t.Commit(), 0);
    }
}

} // namespace
