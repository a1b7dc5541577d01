#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <locale.h>
#include <string>

#include "tests/support/Wait.h"

namespace tallyra::test
{

// The environment of this process in another language setting: `locale`
// (such as "zh_CN.GB18030") for LANG and LC_ALL, or none at all (nullptr:
// LANG, LANGUAGE and every LC_ variable unset, as on a machine where no
// language was ever set); with `messages`, the language of the messages
// (LANGUAGE, which the C library's messages follow before the locale's own).
inline QProcessEnvironment environmentInLocale(const char *locale, const char *messages = nullptr)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : env.keys())
        if (key == QLatin1String("LANG") || key == QLatin1String("LANGUAGE") ||
            key.startsWith(QLatin1String("LC_")))
            env.remove(key);
    if (locale) {
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    }
    if (messages)
        env.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(messages));
    return env;
}

// Set in a child that inLocale started: it starts none of its own.
inline constexpr const char *kInLocaleChild = "TALLYRA_TEST_IN_LOCALE_CHILD";

inline bool inLocaleChild()
{
    return qEnvironmentVariableIsSet(kInLocaleChild);
}

// Runs the tests `filter` (a --gtest_filter) of this test program again, in
// a child process in `locale` (see environmentInLocale, also for `messages`):
// succeeds when at least one ran and every one passed; else the failure with
// the child's output.
inline ::testing::AssertionResult testsPassInLocale(const QString &filter, const char *locale,
                                                    const char *messages = nullptr)
{
    if (locale) {
        const locale_t there = newlocale(LC_ALL_MASK, locale, locale_t(nullptr));
        if (!there)
            return ::testing::AssertionFailure()
                   << "the locale " << locale << " is not generated on this machine";
        freelocale(there);
    }
    QProcess child;
    QProcessEnvironment env = environmentInLocale(locale, messages);
    env.insert(QString::fromLatin1(kInLocaleChild), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    const std::string where = std::string("the tests ") + filter.toStdString() + " in " +
                              (locale ? locale : "no locale") +
                              (messages ? std::string(", messages in ") + messages : std::string());
    if (const auto started = waitForStart(child, where); !started)
        return started;
    if (const auto ended = waitForExit(child, where); !ended)
        return ended;
    const QString out = QString::fromUtf8(child.readAll());
    static const QRegularExpression passed(QStringLiteral(R"(\[  PASSED  \] ([0-9]+) test)"));
    const auto m = passed.match(out);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !m.hasMatch() ||
        m.captured(1).toInt() < 1)
        return ::testing::AssertionFailure() << where << " did not all pass:\n" << out.toStdString();
    return ::testing::AssertionSuccess();
}

// The name of a test of a list of language settings (nullptr: none).
inline std::string localeTestName(const ::testing::TestParamInfo<const char *> &info)
{
    if (!info.param)
        return "NoLocale";
    return QString::fromLatin1(info.param).remove(u'.').remove(u'_').remove(u'-').toStdString();
}

} // namespace tallyra::test
