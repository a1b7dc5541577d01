/*
 * Checks the working and system directories, and the conversion of text to and from code-page
 * bytes.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "platform/win/System.h"

namespace
{

TEST(System, Directories)
{
    EXPECT_EQ(pb::GetCurrentDirectory(), QDir::toNativeSeparators(QDir::currentPath()));
    EXPECT_TRUE(QDir(pb::GetSystemDirectory()).exists());
}

TEST(System, CodePages)
{
    struct Case {
        int cp;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {936, QStringLiteral("帐本"), QByteArray("\xd5\xca\xb1\xbe")},
        {pb::CP_ACP, QStringLiteral("A店"), QByteArray("A\xb5\xea")},
        {pb::CP_UTF8, QStringLiteral("帐"), QByteArray("\xe5\xb8\x90")},
        {pb::CP_UTF8, QStringLiteral("\uFEFF帐"), QByteArray("\xef\xbb\xbf\xe5\xb8\x90")},
        {1252, QStringLiteral("café"), QByteArray("caf\xe9")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pb::WideCharToMultiByte(c.cp, c.text), c.bytes) << c.cp;
        EXPECT_EQ(pb::MultiByteToWideChar(c.cp, c.bytes), c.text) << c.cp;
    }
    // A character the code page lacks, and bytes that are no character.
    EXPECT_EQ(pb::WideCharToMultiByte(936, QStringLiteral("a😀b")), QByteArray("a?b"));
    // The literal is split because "\xffb" would be read as one longer hex escape.
    EXPECT_EQ(pb::MultiByteToWideChar(936, QByteArray("a\xff"
                                                      "b")),
              QStringLiteral("a?b"));
    EXPECT_TRUE(pb::MultiByteToWideChar(12345, "x").isEmpty());
}

} // namespace
