#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

#include "platform/runtime/SystemText.h"
#include "tests/support/InLocale.h"

// The system's words for an error read in the character set of the language
// setting they were written in.
namespace
{

// Run in each language setting (below): the words are whole, and in a
// Chinese setting they are the C library's Chinese words, whatever its
// character set, where the machine has them.
TEST(SystemText, ErrorWordsReadAsTheSystemWroteThem)
{
    const QString words = pb::SystemErrorText(ENOENT);
    EXPECT_FALSE(words.isEmpty());
    EXPECT_FALSE(words.contains(QChar::ReplacementCharacter)) << words.toStdString();
    const char *language = std::setlocale(LC_MESSAGES, nullptr);
    const bool chinese = language && std::strncmp(language, "zh_CN", 5) == 0;
    if (chinese && QFile::exists(QStringLiteral("/usr/share/locale/zh_CN/LC_MESSAGES/libc.mo"))) {
        EXPECT_EQ(words, QStringLiteral("没有那个文件或目录"));
    } else if (!chinese) {
        EXPECT_EQ(words, QString::fromLatin1(std::strerror(ENOENT)));
    }
}

TEST(SystemText, TextOfTheLocalesCharacterSet)
{
    EXPECT_EQ(pb::fromLocaleCharset(nullptr), QString());
    EXPECT_EQ(pb::fromLocaleCharset("plain words"), QStringLiteral("plain words"));
}

class SystemTextInEveryLocale : public ::testing::TestWithParam<const char *>
{
};

TEST_P(SystemTextInEveryLocale, ReadsTheSame)
{
    if (tallyra::test::inLocaleChild())
        GTEST_SKIP() << "runs in the test program's first process only";
    EXPECT_TRUE(tallyra::test::testsPassInLocale(QStringLiteral("SystemText.*"), GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Locales, SystemTextInEveryLocale,
                         ::testing::Values(nullptr, "zh_CN.GB18030", "zh_CN.UTF-8"),
                         tallyra::test::localeTestName);

} // namespace
