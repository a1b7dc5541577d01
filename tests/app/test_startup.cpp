#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTimer>

#include "app/f_init.h"
#include "app/globals.h"
#include "app/tallyra.h"
#include "app/u_external_function_win32.h"
#include "app/w_login.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Paths.h"
#include "platform/win/OdbcIni.h"
#include "platform/win/Registry.h"
#include "tests/app/AppFixture.h"

using tallyra::test::ShopFolder;
using tallyra::test::TempHome;

namespace
{

const QString kLdb = QStringLiteral("HKEY_CLASSES_ROOT\\.ldb");

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A wrapper whose current directory is whatever the test says.
class FixedDirectory : public u_external_function_win32
{
public:
    explicit FixedDirectory(QString dir) : dir_(std::move(dir)) {}
    uint32_t uf_getcurrentdirectory(uint32_t, QString &as_dir) override
    {
        if (dir_.isEmpty())
            return 0; // failed: the caller's blanks stay
        as_dir = dir_;
        return uint32_t(dir_.size());
    }

private:
    QString dir_;
};

class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetHaltForTesting();
        setHaltHandler([this] { ++halts; });
        gbconnect = false;
        gscurdir.clear();
    }
    void TearDown() override
    {
        if (app.loginWindow() && pb::IsValid(app.loginWindow()))
            pb::Close(app.loginWindow());
        app.close();
        gbconnect = false;
        setExternalFunctionMaker({});
        setHaltHandler({});
        resetHaltForTesting();
        guextfunset.reset();
        gapp = nullptr;
        pb::setStartDirectory(QDir::currentPath());
    }

    TempHome home;
    ShopFolder shop;
    appobject::tallyra app;
    int halts = 0;
};

TEST_F(Startup, FirstStartRegistersCreatesTheLedgerAndOpensTheLogin)
{
    ASSERT_EQ(pb::RegistrySet(kLdb, QStringLiteral("Content Type"), QStringLiteral("x")), 1);
    pb::ScopedMessageBoxAnswers boxes;
    app.TriggerEvent(QStringLiteral("open"), {pb::Value(QStringLiteral("--ignored -x"))});
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    EXPECT_TRUE(app.startedWindow());
    ASSERT_NE(w_login::instance(), nullptr);
    EXPECT_TRUE(gbconnect);
    EXPECT_EQ(gapp, &app);
    EXPECT_EQ(gskind, QStringLiteral("ACS"));
    EXPECT_EQ(gscurdir, QDir::currentPath() + u'/');
    EXPECT_TRUE(QFile::exists(shop.ledgerPath()));
    EXPECT_TRUE(pb::odbcini::dsnExists(QStringLiteral("tallyra_db")));
    QString v;
    EXPECT_EQ(pb::RegistryGet(kLdb, QStringLiteral("Content Type"), v), -1); // the key is gone

    // The login lists the operators of the new ledger.
    EXPECT_EQ(w_login::instance()->ddlb_login->Text(2), QStringLiteral("Admin"));

    // Closing the program disconnects.
    pb::Close(w_login::instance());
    app.TriggerEvent(QStringLiteral("close"));
    EXPECT_FALSE(pb::sqlca().isConnected());
}

TEST_F(Startup, ProgramEndsWhenTheLoginClosesAndDisconnects)
{
    pb::ScopedMessageBoxAnswers boxes;
    bool wasConnected = false;
    // Runs once the program waits for its windows: the user presses 取消.
    QTimer::singleShot(0, &app, [&] {
        wasConnected = pb::sqlca().isConnected();
        ASSERT_NE(w_login::instance(), nullptr);
        w_login::instance()->cb_cancel->Click();
    });
    EXPECT_EQ(app.run(QString()), 0);
    EXPECT_TRUE(wasConnected);
    EXPECT_FALSE(pb::sqlca().isConnected());
    EXPECT_EQ(w_login::instance(), nullptr);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Startup, ExistingLedgerIsKept)
{
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    ASSERT_TRUE(app.startedWindow());
    pb::Close(app.loginWindow());
    app.close();
    guextfunset.reset();
    const QByteArray before = fileBytes(shop.ledgerPath());

    appobject::tallyra again;
    again.open(QString());
    EXPECT_TRUE(again.startedWindow());
    EXPECT_EQ(boxes.count(), 0);
    pb::Close(again.loginWindow());
    again.close();
    EXPECT_EQ(fileBytes(shop.ledgerPath()), before);
}

TEST_F(Startup, BadLedgerIsReportedAndLeftAlone)
{
    QDir().mkpath(QStringLiteral("dat"));
    QFile f(shop.ledgerPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a ledger at all");
    f.close();
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_FALSE(app.startedWindow());
    EXPECT_EQ(w_login::instance(), nullptr);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("不是本软件的帐本数据文件")))
        << boxes.last().text.toStdString();
    // The message reads in Chinese; the driver's English words, when there
    // are any, come last on a line of their own behind a Chinese label.
    const QStringList lines = boxes.last().text.split(QStringLiteral("\r\n"));
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_FALSE(lines[i].contains(QStringLiteral("database"))) << lines[i].toStdString();
    EXPECT_FALSE(boxes.last().text.endsWith(QStringLiteral(")")));
    if (boxes.last().text.contains(QStringLiteral("database"))) {
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("详细信息："))) << lines.last().toStdString();
    }
    EXPECT_EQ(app.exitCode(), 1) << "a failed start ends the process with an error code";
    EXPECT_EQ(fileBytes(shop.ledgerPath()), QByteArray("this is not a ledger at all"));
}

TEST_F(Startup, FailedStartsRunToANonZeroExitCode)
{
    QDir().mkpath(QStringLiteral("dat"));
    QFile f(shop.ledgerPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SQLite format 3 but not really");
    f.close();
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(app.run(), 1);
    EXPECT_EQ(boxes.count(), 1);
}

TEST_F(Startup, RegistrationFailureEndsWithItsMessage)
{
    QFile blocker(QDir(home.path()).filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("ODBCINI", QDir(home.path()).filePath(QStringLiteral("blocker/odbc.ini")).toLocal8Bit());
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_FALSE(app.startedWindow());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("注册数据失败，请与软件供应商联系！"));
    EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(shop.ledgerPath()));
}

TEST_F(Startup, InitFailuresStopTheProgram)
{
    struct Case {
        ExternalFunctionMaker maker;
        QString message;
    };
    const Case cases[] = {
        {[](const QString &) { return std::unique_ptr<u_external_function>(); }, "不能建立应用程序扩展环境!"},
        // The ancestor class does not fit the platform variable.
        {[](const QString &) { return std::make_unique<u_external_function>(); },
         "不能建立应用程序扩展环境!"},
        {[](const QString &) { return std::make_unique<FixedDirectory>(QString()); }, "无法取得当前路径!"},
    };
    for (const Case &c : cases) {
        resetHaltForTesting();
        halts = 0;
        setExternalFunctionMaker(c.maker);
        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        EXPECT_EQ(halts, 1);
        EXPECT_FALSE(app.startedWindow());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
        EXPECT_EQ(boxes.last().text, c.message);
        EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        EXPECT_EQ(app.exitCode(), 1);
        EXPECT_FALSE(QFile::exists(shop.ledgerPath()));
    }
}

TEST_F(Startup, WorkingDirectoryGetsOneTrailingSeparator)
{
    const struct {
        QString reported;
        QString expected;
    } cases[] = {{"/", "/"}, {"/srv/shop", "/srv/shop/"}, {"  /srv/shop  ", "/srv/shop/"}};
    for (const auto &c : cases) {
        const QString dir = c.reported;
        setExternalFunctionMaker([dir](const QString &) { return std::make_unique<FixedDirectory>(dir); });
        EXPECT_EQ(f_init(QStringLiteral("tallyra_wd_test")), 1);
        EXPECT_EQ(gscurdir, c.expected);
    }
    EXPECT_EQ(halts, 0);
}

#ifdef TALLYRA_PROGRAM
// Starts the real program in the shop folder and waits until it has done all
// its start-up writes: it holds the single-instance lock, has created the ledger
// (only after taking the lock) and, at its login, has stored the connect password.
// A test that writes the registry earlier could have its write lost when the
// first copy saves the registry file it had read before.
class RunningCopy : public Startup
{
protected:
    void SetUp() override
    {
        Startup::SetUp();
        const QString registryDir = QFileInfo(pb::registryFilePath()).absolutePath();
        ASSERT_TRUE(QDir().mkpath(registryDir));
        QFileSystemWatcher watcher({shop.path(), registryDir});
        QEventLoop loop;
        auto started = [&] {
            QString password;
            return QFileInfo::exists(shop.ledgerPath()) &&
                   pb::RegistryGet(connectPasswordKey(), QStringLiteral("ConnectPassword"), password) == 1;
        };
        auto check = [&] {
            if (QFileInfo::exists(QStringLiteral("dat")) &&
                !watcher.directories().contains(shop.path() + "/dat"))
                watcher.addPath(shop.path() + "/dat");
            if (started())
                loop.quit();
        };
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, check);
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a guard, not a wait
        child.setWorkingDirectory(shop.path());
        child.start(QStringLiteral(TALLYRA_PROGRAM), {});
        ASSERT_TRUE(child.waitForStarted());
        check();
        if (!started())
            loop.exec();
        ASSERT_TRUE(started()) << child.readAllStandardError().toStdString();
        ASSERT_EQ(child.state(), QProcess::Running);
    }
    void TearDown() override
    {
        child.kill();
        child.waitForFinished();
        Startup::TearDown();
    }
    QProcess child;
};

TEST_F(RunningCopy, SecondCopyTellsTheUserAndTouchesNothing)
{
    ASSERT_EQ(pb::RegistrySet(kLdb, QStringLiteral("Content Type"), QStringLiteral("x")), 1);
    const QByteArray ini = fileBytes(pb::odbcini::userIniPath());
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_FALSE(app.startedWindow());
    EXPECT_EQ(w_login::instance(), nullptr);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Quenmar店铺帐本软件已经运行! 请按 Alt+Tab 键  \r\n"
                                                "切换至\"Quenmar店铺帐本软件\" !"));
    QString v;
    EXPECT_EQ(pb::RegistryGet(kLdb, QStringLiteral("Content Type"), v), 1); // not deleted
    EXPECT_EQ(fileBytes(pb::odbcini::userIniPath()), ini);
}

TEST_F(RunningCopy, SecondCopyBringsTheTitledWindowForward)
{
    pb::Window mainLike;
    mainLike.setTitle(QStringLiteral("Quenmar店铺帐本软件"));
    ASSERT_EQ(pb::Open(&mainLike), 1);
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_FALSE(app.startedWindow());
    EXPECT_EQ(boxes.count(), 0);
    pb::Close(&mainLike);
}
#endif

} // namespace
