#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

#include "platform/runtime/SystemText.h"
#include "tests/support/InLocale.h"

// The system's words for an error read in the character set of the language
// setting they were written in.
namespace
{

// `bytes` converted by the C library's own converter: apart from the code
// under test, which reads through ICU. Nothing when a character is not of
// the set it is read from or written to.
std::optional<QByteArray> convertedByIconv(const char *from, const char *to, QByteArray bytes)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return std::nullopt;
    std::vector<char> out(size_t(bytes.size()) * 4 + 4);
    char *in = bytes.data();
    size_t inLeft = size_t(bytes.size());
    char *end = out.data();
    size_t outLeft = out.size();
    const size_t done = iconv(cd, &in, &inLeft, &end, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1))
        return std::nullopt;
    return QByteArray(out.data(), qsizetype(end - out.data()));
}

// `bytes` read from the character set of the process's language setting.
std::optional<QString> readByIconv(const std::string &bytes)
{
    const auto utf8 = convertedByIconv(nl_langinfo(CODESET), "UTF-8", QByteArray::fromStdString(bytes));
    return utf8 ? std::optional<QString>(QString::fromUtf8(*utf8)) : std::nullopt;
}

// Whether the character set of the process's language setting can write
// `text` as it is (gettext writes a character it cannot by another).
bool writable(const QString &text)
{
    return convertedByIconv("UTF-8", nl_langinfo(CODESET), text.toUtf8()).has_value();
}

// The language the C library's messages are in: the first of LANGUAGE,
// which gettext reads before the language setting, except in the C locale.
std::string messagesLanguage()
{
    const std::string setting = std::setlocale(LC_MESSAGES, nullptr);
    if (setting == "C" || setting == "POSIX")
        return setting;
    const char *language = std::getenv("LANGUAGE");
    if (language && *language)
        return std::string(language).substr(0, std::string(language).find(':'));
    return setting;
}

// The C library's words for ENOENT in the languages its messages come in
// here (each where the machine has them: the catalog under /usr/share/locale).
struct KnownWords {
    const char *catalog; // the language, as the catalog's folder is named
    const char16_t *words;
};
const KnownWords kNoSuchFile[] = {
    {"zh_CN", u"没有那个文件或目录"},
    {"zh_TW", u"沒有此一檔案或目錄"},
    {"ja", u"そのようなファイルやディレクトリはありません"},
    {"vi", u"Không có tập tin hoặc thư mục như vậy"},
    {"ru", u"Нет такого файла или каталога"},
    {"de", u"Datei oder Verzeichnis nicht gefunden"},
};

bool isLanguage(const std::string &language, const char *catalog)
{
    const size_t n = std::strlen(catalog);
    return language.compare(0, n, catalog) == 0 &&
           (language.size() == n || std::strchr("_.@", language[n]) != nullptr);
}

// The words of `known` in the language the C library's messages are in here
// (`inC` in the C locale); nothing where the machine has no catalog of that
// language, or the setting's character set cannot write them.
template <size_t N> std::optional<QString> knownWords(const KnownWords (&known)[N], const char *inC)
{
    const std::string language = messagesLanguage();
    std::optional<QString> words;
    if (language == "C" || language == "POSIX")
        words = QString::fromLatin1(inC);
    for (const KnownWords &k : known)
        if (isLanguage(language, k.catalog) &&
            QFile::exists(QStringLiteral("/usr/share/locale/%1/LC_MESSAGES/libc.mo").arg(k.catalog)) &&
            writable(QString::fromUtf16(k.words)))
            words = QString::fromUtf16(k.words);
    return words;
}

// `words` whole, as the C library wrote them (`written`) in the setting's
// character set.
void expectAsTheSystemWrote(const QString &words, const char *written)
{
    const std::optional<QString> read = readByIconv(written);
    ASSERT_TRUE(read) << "the C library's words are no text of its own character set";
    EXPECT_EQ(words, *read) << words.toStdString();
    EXPECT_FALSE(words.isEmpty());
    EXPECT_FALSE(words.contains(QChar::ReplacementCharacter)) << words.toStdString();
}

// Run in each language setting (below): the words are whole, as the C library
// wrote them in the setting's character set, and in a language whose catalog
// the machine has, that language's words where the set can write them.
TEST(SystemText, ErrorWordsReadAsTheSystemWroteThem)
{
    SCOPED_TRACE(std::string("messages in ") + messagesLanguage() + ", characters in " +
                 nl_langinfo(CODESET));
    for (const int error : {ENOENT, EACCES, ENOSPC, EROFS, EDQUOT, EIO}) {
        SCOPED_TRACE(error);
        expectAsTheSystemWrote(pb::SystemErrorText(error), std::strerror(error));
    }
    if (const std::optional<QString> known = knownWords(kNoSuchFile, "No such file or directory")) {
        EXPECT_EQ(pb::SystemErrorText(ENOENT), *known) << pb::SystemErrorText(ENOENT).toStdString();
    }
}

// The C library's words for SIGSEGV, as for ENOENT above.
const KnownWords kSegmentationFault[] = {
    {"zh_CN", u"段错误"},
    {"de", u"Speicherzugriffsfehler"},
};

// The words for a signal that ended a process, alike.
TEST(SystemText, SignalWordsReadAsTheSystemWroteThem)
{
    SCOPED_TRACE(std::string("messages in ") + messagesLanguage() + ", characters in " +
                 nl_langinfo(CODESET));
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGKILL}) {
        SCOPED_TRACE(signal);
        expectAsTheSystemWrote(pb::SystemSignalText(signal), strsignal(signal));
    }
    if (const std::optional<QString> known = knownWords(kSegmentationFault, "Segmentation fault")) {
        EXPECT_EQ(pb::SystemSignalText(SIGSEGV), *known) << pb::SystemSignalText(SIGSEGV).toStdString();
    }
}

// A long message read whole: a path of a few hundred characters before the
// system's words, as a message that names a file holds. Nearly every byte of
// it is a character of its own, and the words take more than one byte a
// character in a multibyte set, which the room read into must allow for.
TEST(SystemText, LongTextOfTheLocalesCharacterSet)
{
    const std::string text = "/" + std::string(400, 'a') + ": " + std::strerror(ENOENT);
    const std::optional<QString> written = readByIconv(text);
    ASSERT_TRUE(written);
    EXPECT_EQ(pb::fromLocaleCharset(text.c_str()), *written);
}

TEST(SystemText, TextOfTheLocalesCharacterSet)
{
    EXPECT_EQ(pb::fromLocaleCharset(nullptr), QString());
    EXPECT_EQ(pb::fromLocaleCharset("plain words"), QStringLiteral("plain words"));
}

// Text in a character set that ICU does not carry and the C library
// converts (ARMSCII-8, which leaves some bytes without a character), read
// through the C library's own converter whole: a byte that is no character
// of the set reads as U+FFFD, as ICU reads one, and what follows it is read
// on; never the text cut short at it, nor read as UTF-8.
TEST(SystemText, TextOfASetICUHasNotIsReadWhole)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *icu = ucnv_open("ARMSCII-8", &status);
    ucnv_close(icu);
    ASSERT_TRUE(U_FAILURE(status)) << "ICU carries ARMSCII-8: another set is needed to go the other road";
    const iconv_t c = iconv_open("UTF-8", "ARMSCII-8");
    if (c == iconv_t(-1))
        GTEST_SKIP() << "the C library has no converter of ARMSCII-8 here";
    iconv_close(c);
    const struct {
        const char *bytes;
        const char16_t *text;
    } cases[] = {
        {"\xb2\xb3 ok", u"Աա ok"},
        {"\xb2\xa1\xb3", u"Ա\uFFFDա"},
        {"\xa1", u"\uFFFD"},
        {"\xb2\xff\xff\xb3", u"Ա\uFFFD\uFFFDա"},
        {"", u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(pb::fromCharset("ARMSCII-8", c.bytes), QString::fromUtf16(c.text));
    }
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

// Besides no locale and the users' language in both its encodings, a language
// whose words are neither Latin nor Chinese, in a multibyte set of its own.
INSTANTIATE_TEST_SUITE_P(Locales, SystemTextInEveryLocale,
                         ::testing::Values(nullptr, "zh_CN.GB18030", "zh_CN.UTF-8", "ja_JP.EUC-JP"),
                         tallyra::test::localeTestName);

// A character set that ICU does not carry and the C library converts (PT154,
// of kk_KZ), with the words in a language it writes (Russian; the machine has
// no Kazakh ones): read through the C library's own converter.
TEST(SystemTextInASetICUHasNot, ReadsTheSame)
{
    if (tallyra::test::inLocaleChild())
        GTEST_SKIP() << "runs in the test program's first process only";
    UErrorCode status = U_ZERO_ERROR;
    UConverter *icu = ucnv_open("PT154", &status);
    ucnv_close(icu);
    ASSERT_TRUE(U_FAILURE(status)) << "ICU carries PT154: another set is needed to go the other road";
    EXPECT_TRUE(tallyra::test::testsPassInLocale(QStringLiteral("SystemText.*"), "kk_KZ", "ru"));
}

} // namespace
