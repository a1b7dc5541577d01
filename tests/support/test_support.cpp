// The harness the tests run in, as a test runner meets it: a test that could
// not run because its suite's set-up failed, or a run whose global set-up
// skipped every test, fails (a runner takes a skipped test for one that may
// not run on the machine, and a run of no test for a pass); and the reader of
// workbooks starts in any language the machine has, and says in Python's own
// words why it does not.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/Wait.h"

namespace
{

struct FixtureRun {
    int code = -1;
    QString said; // its output and errors together
};

// The caller's environment changed by `changes` (NAME=value; an empty
// value unsets it).
QProcessEnvironment changedEnvironment(const QStringList &changes)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &change : changes) {
        const QString name = change.section(u'=', 0, 0);
        const QString value = change.section(u'=', 1);
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    return environment;
}

// The harness's fixture program run with `filter`, in the caller's
// environment changed by `changes`.
FixtureRun runFixture(const QString &filter, const QStringList &changes = {})
{
    QProcess p;
    p.setProcessEnvironment(changedEnvironment(changes));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TALLYRA_HARNESS_FIXTURE), {QStringLiteral("--gtest_filter=") + filter});
    const ::testing::AssertionResult ended = tallyra::test::waitForExit(p, "the fixture program to end");
    EXPECT_TRUE(ended);
    FixtureRun run;
    run.said = QString::fromUtf8(p.readAll());
    run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

// What CTest reads of a run: skipped when its output matches the skip
// expression gtest_discover_tests gives every case, else failed for a
// code other than 0.
void expectFailedForCTest(const FixtureRun &run)
{
    EXPECT_NE(run.code, 0) << run.said.toStdString();
    EXPECT_FALSE(run.said.contains(QStringLiteral("[  SKIPPED ]"))) << run.said.toStdString();
}

} // namespace

TEST(TestHarness, ATestWhoseSuiteSetUpFailedFails)
{
    const FixtureRun run = runFixture(QStringLiteral("SetUpFails.*"));
    expectFailedForCTest(run);
    EXPECT_TRUE(run.said.contains(QStringLiteral("[  FAILED  ] SetUpFails.EachTestOfTheSuite")))
        << run.said.toStdString();
    EXPECT_TRUE(run.said.contains(QStringLiteral("the suite's set-up failed"))) << run.said.toStdString();
}

TEST(TestHarness, ARunWhoseGlobalSetUpSkipsEveryTestFails)
{
    const FixtureRun run =
        runFixture(QStringLiteral("Reader.*"), {QStringLiteral("TALLYRA_FIXTURE_SKIP_ALL=1")});
    expectFailedForCTest(run);
    EXPECT_TRUE(run.said.contains(QStringLiteral("the global set-up skips every test")))
        << run.said.toStdString();
}

// The machine's languages include some whose character set Python has no
// codec for, in which it cannot start at all (ka_GE.GEORGIAN-PS,
// hy_AM.ARMSCII-8): made here for this test alone, in a folder of its own.
TEST(WorkbookReader, ReadsInALanguagePythonCannotStartIn)
{
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty())
        GTEST_SKIP() << "no localedef on this machine (package libc-bin)";
    QTemporaryDir locales;
    ASSERT_TRUE(locales.isValid());
    const struct {
        const char *locale;
        const char *source;
        const char *charset;
    } languages[] = {{"ka_GE.GEORGIAN-PS", "ka_GE", "GEORGIAN-PS"},
                     {"hy_AM.ARMSCII-8", "hy_AM", "ARMSCII-8"}};
    for (const auto &l : languages) {
        SCOPED_TRACE(l.locale);
        QProcess made;
        made.setProcessChannelMode(QProcess::MergedChannels);
        made.start(localedef, {QStringLiteral("-i"), QString::fromLatin1(l.source), QStringLiteral("-f"),
                               QString::fromLatin1(l.charset),
                               QDir(locales.path()).filePath(QString::fromLatin1(l.locale))});
        ASSERT_TRUE(tallyra::test::waitForExit(made, "localedef to make the language"));
        if (made.exitCode() != 0)
            GTEST_SKIP() << "the language cannot be made here: " << made.readAll().toStdString();
        const QString locale = QString::fromLatin1(l.locale);
        const QStringList language = {QStringLiteral("LOCPATH=") + locales.path(),
                                      QStringLiteral("LANG=") + locale, QStringLiteral("LC_ALL=") + locale,
                                      QStringLiteral("PYTHONUTF8=")};
        // Python itself does not start there.
        QProcess python;
        python.setProcessEnvironment(changedEnvironment(language));
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("pass")});
        ASSERT_TRUE(tallyra::test::waitForExit(python, "python3 to start"));
        EXPECT_NE(python.exitCode(), 0) << "python3 starts in " << l.locale << ": the case proves nothing";
        const FixtureRun run = runFixture(QStringLiteral("Reader.*"), language);
        EXPECT_EQ(run.code, 0) << run.said.toStdString();
    }
}

// A python3 that cannot start is told in its own words, not as one that
// lacks the module.
TEST(WorkbookReader, APythonThatCannotStartIsToldInItsOwnWords)
{
    QTemporaryDir nowhere;
    ASSERT_TRUE(nowhere.isValid());
    const FixtureRun run =
        runFixture(QStringLiteral("Reader.*"), {QStringLiteral("PYTHONHOME=") + nowhere.path()});
    EXPECT_NE(run.code, 0) << run.said.toStdString();
    EXPECT_TRUE(run.said.contains(QStringLiteral("Fatal Python error"))) << run.said.toStdString();
}
