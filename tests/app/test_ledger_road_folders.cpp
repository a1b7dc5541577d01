#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "platform/win/OdbcIni.h"
#include "tests/support/InLocale.h"
#include "tests/support/Wait.h"

// The program's road to the ledger from folders a user names as they like
// and in every language setting: a copy of that road (ledger_road_helper)
// runs from a program folder it is copied into, with the SQL function
// library beside it or in the bin folder beside it, in a shop folder, in a
// language setting of its own.
namespace
{

struct RoadRun {
    int exitCode = -1;
    QMap<QString, QString> said;
    QString output;
};

class LedgerRoadFolders : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // The program folder `name` (under the test's folder) with the copy of the
    // road in it, and the SQL function library in its folder `library` ("":
    // beside the road; nullptr: none).
    QString programFolder(const QString &name, const char *library = "")
    {
        const QString folder = QDir(root.path()).filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
        EXPECT_TRUE(QFile::copy(QStringLiteral(TALLYRA_ROAD_HELPER), QDir(folder).filePath("road")));
        if (library) {
            EXPECT_TRUE(copyLibrary(QDir(folder).filePath(QString::fromUtf8(library))));
        }
        return folder;
    }

    // A copy of the build's SQL function library in `folder`.
    static bool copyLibrary(const QString &folder)
    {
        const QString library = pb::jetExtensionPath();
        return !library.isEmpty() && QDir().mkpath(folder) &&
               QFile::copy(library, QDir(folder).filePath(QStringLiteral("libtallyra_jetext.so")));
    }

    QString shopFolder(const QString &name)
    {
        const QString folder = QDir(root.path()).filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder;
    }

    RoadRun run(const QString &program, const QString &shop, const char *mode, const char *locale)
    {
        QProcess child;
        child.setProcessEnvironment(tallyra::test::environmentInLocale(locale));
        child.setWorkingDirectory(shop);
        child.start(QDir(program).filePath("road"), {QString::fromLatin1(mode)});
        RoadRun r;
        const std::string what = std::string("the road's ") + mode + " in " + (locale ? locale : "no locale");
        EXPECT_TRUE(tallyra::test::waitForStart(child, what));
        EXPECT_TRUE(tallyra::test::waitForExit(child, what));
        r.exitCode = child.exitCode();
        r.output = QString::fromUtf8(child.readAllStandardOutput()) +
                   QString::fromUtf8(child.readAllStandardError());
        for (const QString &line : r.output.split(u'\n')) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                r.said.insert(line.left(eq),
                              line.mid(eq + 1).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
        }
        return r;
    }

    QTemporaryDir root;
};

// A column's bytes in the ledger file, past the driver, in hex.
QByteArray storedHex(const QString &ledger, const char *sql)
{
    QByteArray hex;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(ledger).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            hex = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return hex;
}

const QString kProduct = QStringLiteral("西湖龙井 特级🍵");
const QString kComments = QStringLiteral("送到 张三家；备注");

struct FolderCase {
    const char *program;
    const char *library; // its folder in the program's: "" beside it
    bool inOdbcIni;      // whether odbc.ini can name it (no line break in its path)
    const char *shop;
    const char *writtenIn; // nullptr: no language setting at all
    const char *readIn;
};

// The SQL functions load, a sale is saved, and what it holds is stored as
// typed and reads the same in another language setting. The data source,
// left by the program in an earlier place, names the library that came with
// the road where odbc.ini can hold its path, and none where it cannot (the
// connection alone names it then).
TEST_F(LedgerRoadFolders, TheLedgerIsWrittenAndReadFromAnyFolderInAnyLanguageSetting)
{
    const FolderCase cases[] = {
        {"我的 项目/程序", "", true, "张三的 店铺", "zh_CN.GB18030", nullptr},
        {"程序;目录 'a'=b {c}", "", true, "店;铺,'x'=y {z} #1", nullptr, "zh_CN.GB18030"},
        {"下载/程序 目录", "bin", true, "店 铺", "zh_CN.UTF-8", "C"},
        {"程序\n目录", "bin", false, "店铺 四", nullptr, "zh_CN.UTF-8"},
    };
    for (const FolderCase &c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_TRUE(pb::odbcini::updateDsn(
            QStringLiteral("tallyra_db"),
            {{QStringLiteral("DBQ"), QStringLiteral("/old/dat/tallyra.wdf")},
             {QStringLiteral("Database"), QStringLiteral("/old/dat/tallyra.wdf")},
             {QStringLiteral("LoadExt"), QStringLiteral("/old/libtallyra_jetext.so")}}));
        const QString program = programFolder(QString::fromUtf8(c.program), c.library);
        const QString library = QDir(QDir(program).filePath(QString::fromUtf8(c.library)))
                                    .filePath(QStringLiteral("libtallyra_jetext.so"));
        const QString shop = shopFolder(QString::fromUtf8(c.shop));
        const QString ledger = QDir(shop).filePath(QStringLiteral("dat/tallyra.wdf"));
        const RoadRun saved = run(program, shop, "save", c.writtenIn);
        ASSERT_EQ(saved.exitCode, 0) << saved.output.toStdString();
        EXPECT_EQ(saved.said.value("library"), QDir::cleanPath(library));
        QString registered;
        const bool named =
            pb::odbcini::readValue(QStringLiteral("tallyra_db"), QStringLiteral("LoadExt"), registered);
        EXPECT_EQ(named, c.inOdbcIni) << registered.toStdString();
        if (c.inOdbcIni) {
            EXPECT_EQ(registered, QDir::cleanPath(library));
        }
        EXPECT_EQ(saved.said.value("month"), QStringLiteral("2024年03月"));
        EXPECT_EQ(saved.said.value("product"), kProduct);
        EXPECT_EQ(saved.said.value("comments"), kComments);
        EXPECT_EQ(saved.said.value("paid"), QStringLiteral("1900年01月"));
        // The data source names the ledger as it is, and the ledger holds the
        // texts' UTF-8.
        QString database;
        EXPECT_TRUE(
            pb::odbcini::readValue(QStringLiteral("tallyra_db"), QStringLiteral("Database"), database));
        EXPECT_EQ(database, ledger);
        EXPECT_EQ(storedHex(ledger, "SELECT hex(DName) FROM DictDetail WHERE ID = (SELECT PName FROM Sale)"),
                  kProduct.toUtf8().toHex().toUpper());
        EXPECT_EQ(storedHex(ledger, "SELECT hex(Comments) FROM Sale"), kComments.toUtf8().toHex().toUpper());

        const RoadRun read = run(program, shop, "read", c.readIn);
        ASSERT_EQ(read.exitCode, 0) << read.output.toStdString();
        EXPECT_EQ(read.said.value("product"), kProduct);
        EXPECT_EQ(read.said.value("comments"), kComments);
        EXPECT_EQ(read.said.value("paid"), QStringLiteral("1900年01月"));
        ASSERT_TRUE(pb::odbcini::removeDsn(QStringLiteral("tallyra_db")));
    }
}

// A program folder whose path the driver cannot be given (no way carries it)
// is told, naming the folder, before anything is written.
TEST_F(LedgerRoadFolders, AProgramFolderTheDriverCannotReadIsToldAndNothingIsWritten)
{
    const QString deep = QString(80, QChar(0x957F)); // 240 bytes a folder
    const struct {
        QString program;
        const char *library; // as programFolder takes it
        QString named;       // the folder the message names
        const char *why;
    } cases[] = {
        {QStringLiteral("程序,副本/bin"), "", QStringLiteral("程序,副本"), "逗号"},
        {QStringLiteral("外,层/程序,副本"), "bin", QStringLiteral("外,层/程序,副本"), "逗号"},
        {QStringLiteral("长/") + deep + u'/' + deep, "", QString(), "路径太长"},
        {QStringLiteral("程序 副本"), nullptr, QString(), "找不到程序的函数库 libtallyra_jetext.so"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString program = programFolder(c.program, c.library);
        const QString shop = shopFolder(QStringLiteral("店铺"));
        const RoadRun r = run(program, shop, "save", nullptr);
        EXPECT_EQ(r.exitCode, 3) << r.output.toStdString();
        const QString told = r.said.value("refused");
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(program))) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.why))) << told.toStdString();
        // A missing library is told with each place it was looked for in.
        if (!c.library) {
            EXPECT_TRUE(
                told.contains(QDir::toNativeSeparators(program) + QStringLiteral(" 和 ") +
                              QDir::toNativeSeparators(QDir(program).filePath(QStringLiteral("bin")))))
                << told.toStdString();
        }
        EXPECT_TRUE(told.contains(QStringLiteral("没有改动任何文件和数据源设置"))) << told.toStdString();
        if (!c.named.isEmpty()) {
            EXPECT_TRUE(told.contains(QStringLiteral("请将文件夹 ") +
                                      QDir::toNativeSeparators(QDir(root.path()).filePath(c.named))))
                << told.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(QDir(shop).filePath(QStringLiteral("dat"))));
        EXPECT_FALSE(pb::odbcini::dsnExists(QStringLiteral("tallyra_db")));
    }
}

// A program folder with ';' hands its library to the driver through
// odbc.ini alone. Where that file cannot be written and names another
// library (of a copy of the program elsewhere), the connection is refused,
// naming the program's library, and the other one is never loaded in its
// place.
TEST_F(LedgerRoadFolders, ALibraryOdbcIniCannotBeMadeToNameIsNotReplacedByAnother)
{
    const QString program = programFolder(QStringLiteral("程序;目录"));
    const QString shop = shopFolder(QStringLiteral("店铺"));
    const RoadRun saved = run(program, shop, "save", nullptr);
    ASSERT_EQ(saved.exitCode, 0) << saved.output.toStdString();
    const QString other = QDir(root.path()).filePath(QStringLiteral("旧 程序"));
    ASSERT_TRUE(copyLibrary(other));
    ASSERT_TRUE(
        pb::odbcini::updateDsn(QStringLiteral("tallyra_db"),
                               {{QStringLiteral("LoadExt"), QDir(other).filePath("libtallyra_jetext.so")}}));
    const QString ini = pb::odbcini::userIniPath();
    const QByteArray before = [&] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QFileDevice::Permissions was = QFileInfo(ini).permissions();
    ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::ReadOwner));
    const RoadRun read = run(program, shop, "read", nullptr);
    QFile::setPermissions(ini, was);
    EXPECT_EQ(read.exitCode, 3) << read.output.toStdString();
    const QString told = read.said.value("refused");
    EXPECT_TRUE(told.contains(QDir(program).filePath(QStringLiteral("libtallyra_jetext.so"))))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("the data source does not name it"))) << told.toStdString();
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

} // namespace
