/*
 * Checks the two stored forms of a password: a reversible scramble, which gfpassexpand turns back
 * into the text, and a salted argon2id hash, which verifyPassword can only compare. gfpassexpress
 * and gfpasshash take the typed text, trim it, apply the password rules, and then replace it in
 * place with the scramble or the hash. They return 1 on success; a broken rule gives -1 and one
 * message box. Scrambled values still verify, but with a result that asks for an upgrade.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "app/gfpassexpress.h"
#include "app/password_hash.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"

namespace
{

// Pins one scramble with a fixed draw, so a change to the algorithm that would make already stored
// values unreadable fails here even if scrambling and expanding still agree with each other.
TEST(PasswordScramble, WorkedExample)
{
    EXPECT_EQ(maxScrambleDraw(QStringLiteral("abc")), 18); // D = m = 8
    EXPECT_EQ(scramblePassword(QStringLiteral("abc"), 1), QStringLiteral("aedceebi"));
    QString stored = QStringLiteral("aedceebi");
    EXPECT_EQ(gfpassexpand(stored), 1);
    EXPECT_EQ(stored, QStringLiteral("abc"));
}

// Runs through every draw from 1 to maxScrambleDraw, since a password may be stored with any of
// them. The samples include both ends of the allowed length, 3 and 30 characters.
TEST(PasswordScramble, EveryDrawExpandsBack)
{
    const QString passwords[] = {
        "abc",
        "Abc",
        "aBC123",
        "z1",
        "a00",
        "Zz9Zz9",
        "a123456789",
        QString(30, u'z'),
        "q" + QString(29, u'0'),
        "Hello2024World",
        "A9",
    };
    for (const QString &p : passwords) {
        if (!passwordRuleMessage(p).isEmpty())
            continue; // "z1" and "A9" break the length rule and are checked below
        const int top = maxScrambleDraw(p);
        ASSERT_GE(top, 1) << p.toStdString();
        for (int t = 1; t <= top; ++t) {
            const QString stored = scramblePassword(p, t);
            // The stored length depends only on the password's length: 3 characters give 2 * 3 + 2
            // = 8, and 30 give 62.
            ASSERT_EQ(stored.size(), 2 * p.size() + 2) << p.toStdString();
            for (QChar c : stored)
                ASSERT_TRUE(c >= u'a' && c <= u'z') << stored.toStdString();
            EXPECT_TRUE(looksScrambled(stored));
            // gfpassexpand overwrites its argument, so it works on a copy.
            QString back = stored;
            gfpassexpand(back);
            ASSERT_EQ(back, p) << "t=" << t;
        }
    }
}

TEST(PasswordScramble, ExpressTrimsScramblesAndVaries)
{
    pb::ScopedMessageBoxAnswers boxes;
    QSet<QString> forms;
    // The draw is made inside gfpassexpress and can't be chosen here; forty rounds make it very
    // unlikely that all of them give the same form.
    for (int i = 0; i < 40; ++i) {
        QString p = QStringLiteral("  Secret42  ");
        ASSERT_EQ(gfpassexpress(p), 1);
        EXPECT_EQ(p.size(), 2 * 8 + 2);
        forms.insert(p);
        gfpassexpand(p);
        EXPECT_EQ(p, QStringLiteral("Secret42"));
    }
    EXPECT_GT(forms.size(), 1); // the draw changes the stored form
    EXPECT_EQ(boxes.count(), 0);
}

// Rules are applied to the trimmed text in a fixed order: length, first letter, then the remaining
// characters. "  ab  " has six characters but counts as two, so it is too short.
TEST(PasswordRules, FirstBrokenRuleIsShown)
{
    struct Case {
        QString input;
        QString message; // "" = passes
        QString trimmed;
    };
    const Case cases[] = {
        {"abc", "", "abc"},
        {QString(30, u'a'), "", QString(30, u'a')},
        {"ab", "口令长度不能小于3！", "ab"},
        {QString(31, u'a'), "口令长度不能大于30！", QString(31, u'a')},
        {"1abc", "口令首位字符只能是字母！", "1abc"},
        {"12", "口令长度不能小于3！", "12"}, // length is checked before the first letter
        {"1a", "口令长度不能小于3！", "1a"}, // too short and no letter first: the first rule speaks
        {"ab cd", "口令中只能包含字母和数字！", "ab cd"},
        {"ab-cd", "口令中只能包含字母和数字！", "ab-cd"},
        {"ab中文", "口令中只能包含字母和数字！", "ab中文"},
        {"ａbcd", "口令首位字符只能是字母！", "ａbcd"}, // full-width letter
        {"  abc  ", "", "abc"},
        {"  ab  ", "口令长度不能小于3！", "ab"},
    };
    for (const Case &c : cases) {
        pb::ScopedMessageBoxAnswers boxes;
        QString p = c.input;
        const int rc = gfpassexpress(p);
        if (c.message.isEmpty()) {
            EXPECT_EQ(rc, 1) << c.input.toStdString();
            EXPECT_EQ(boxes.count(), 0);
            gfpassexpand(p);
            EXPECT_EQ(p, c.trimmed);
        } else {
            EXPECT_EQ(rc, -1) << c.input.toStdString();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, QStringLiteral("提示"));
            EXPECT_EQ(boxes.last().text, c.message);
            EXPECT_EQ(p, c.trimmed); // the caller's text is trimmed even on failure
        }
    }
}

// An empty stored value matches only an empty typed password. Text that is neither empty, a valid
// hash nor a scramble never matches, not even when the typed text equals it.
TEST(PasswordHash, VerifiesHashesEmptyAndOldForms)
{
    const QString hash = hashPassword(QStringLiteral("Secret42"));
    ASSERT_TRUE(hash.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_NE(hash, hashPassword(QStringLiteral("Secret42"))); // salted

    const QString old = scramblePassword(QStringLiteral("abc"), 1);
    struct Case {
        QString stored;
        QString typed;
        PasswordCheck expected;
    };
    const Case cases[] = {
        {hash, "Secret42", PasswordCheck::Match},
        {hash, "secret42", PasswordCheck::Mismatch},
        {hash, "", PasswordCheck::Mismatch},
        {"", "", PasswordCheck::Match},
        {"", "x", PasswordCheck::Mismatch},
        {old, "abc", PasswordCheck::MatchNeedsUpgrade},
        {old, "ABC", PasswordCheck::Mismatch},
        {old, "", PasswordCheck::Mismatch},
        {"abc", "abc", PasswordCheck::Mismatch}, // a clear text is no stored form
        {"$argon2id$garbage", "x", PasswordCheck::Mismatch},
    };
    for (const Case &c : cases)
        EXPECT_EQ(verifyPassword(c.stored, c.typed), c.expected)
            << c.stored.toStdString() << " / " << c.typed.toStdString();
}

TEST(PasswordHash, StoreFormChecksRulesThenHashes)
{
    pb::ScopedMessageBoxAnswers boxes;
    QString p = QStringLiteral(" 1bad ");
    EXPECT_EQ(gfpasshash(p), -1);
    EXPECT_EQ(p, QStringLiteral("1bad"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("口令首位字符只能是字母！"));

    QString good = QStringLiteral(" Good123 ");
    ASSERT_EQ(gfpasshash(good), 1);
    EXPECT_EQ(verifyPassword(good, QStringLiteral("Good123")), PasswordCheck::Match);
    // Still the one box from the refused " 1bad "; the accepted password shows none.
    EXPECT_EQ(boxes.count(), 1);
}

} // namespace
