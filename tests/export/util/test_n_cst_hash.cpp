/*
 * Pins down a string-keyed hash table through its long-valued class: the hash figures, the moments
 * of growth, the order in which keys are listed, and what survives a delete or a rehash. Most
 * cases use the public calls, while TestableHash opens three capacity calls for the limit and
 * sizing cases. Two numbers matter throughout: the capacity, which starts at 8 and doubles, and
 * entryCount, which may exceed it once a maximum stops growth. Setting a value can enlarge the
 * table; looking one up does not.
 */
#include "export/util/n_cst_hash_long.h"

#include <gtest/gtest.h>

namespace
{

// Opens the protected capacity operations for the tests.
class TestableHash : public n_cst_hash_long
{
public:
    using n_cst_hash::of_extend_hash;
    using n_cst_hash::of_set_capacity;
    using n_cst_hash::of_set_max_capacity;
};

// The list starts with a leftover entry, so comparing the result also fails if of_get_keys appends
// instead of replacing.
QStringList keysOf(const n_cst_hash &map)
{
    QStringList keys{"stale"};
    map.of_get_keys(keys);
    return keys;
}

} // namespace

TEST(n_cst_hash, HashesKeysByTimes33ThenAddsAThirtySecond)
{
    struct Case {
        QString key;
        uint32_t hash;
    };
    // Each character does h = h * 33 + code, and h >> 5 is added once at the end. For "abc": 97,
    // then 97 * 33 + 98 = 3299, then 3299 * 33 + 99 = 108966; 108966 >> 5 is 3405, and the sum is
    // 112371.
    const Case cases[] = {
        {"abc", 112371u},
        {"a", 100u},
        {"", 0u},
        {"ABC", 75312u},
        // One UTF-16 unit per character: 中 is 0x4E2D.
        {QString(QChar(0x4E2D)), 0x4E2Du + (0x4E2Du >> 5)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(n_cst_hash::of_hash(c.key), c.hash) << c.key.toStdString();

    // Wraps at 32 bits instead of overflowing: a long key still hashes
    // deterministically to the value of the same steps done by hand.
    const QString longKey(40, QChar('z'));
    // Unsigned arithmetic is defined to wrap, so the high bits just drop off; a signed h would
    // overflow, which is undefined.
    uint32_t h = 0;
    for (int i = 0; i < 40; ++i)
        h = h * 33u + 'z';
    EXPECT_EQ(n_cst_hash::of_hash(longKey), h + (h >> 5));
}

TEST(n_cst_hash, StoresReplacesAndFindsValuesByExactKey)
{
    n_cst_hash_long map;
    EXPECT_EQ(map.of_set_value("abc", 5), 1);
    EXPECT_EQ(map.of_set_value("ABC", 7), 1);
    EXPECT_EQ(map.of_get_value("abc"), 5);
    EXPECT_EQ(map.of_get_value("ABC"), 7);
    EXPECT_TRUE(map.of_key_exists("abc"));
    EXPECT_FALSE(map.of_key_exists("Abc"));

    // Replacing keeps the count.
    EXPECT_EQ(map.of_set_value("abc", -3), 1);
    EXPECT_EQ(map.of_get_value("abc"), -3);
    EXPECT_EQ(map.entryCount(), 2);

    // An absent key reads as null and is not added by reading.
    EXPECT_FALSE(map.of_get_value("missing").has_value());
    EXPECT_FALSE(map.of_key_exists("missing"));
    EXPECT_EQ(map.entryCount(), 2);
}

TEST(n_cst_hash, GrowsWhenTheNinthAndSeventeenthKeysArrive)
{
    n_cst_hash_long map;
    EXPECT_EQ(map.of_get_capacity(), 8);
    for (int i = 0; i < 8; ++i)
        map.of_set_value(QString("k%1").arg(i), i);
    EXPECT_EQ(map.of_get_capacity(), 8);

    // Reading never grows, however often.
    for (int i = 0; i < 3; ++i) {
        map.of_get_value("k1");
        map.of_key_exists("nope");
    }
    EXPECT_EQ(map.of_get_capacity(), 8);

    // Eight entries fill capacity 8 without growing it. The ninth set finds the count equal to the
    // capacity and doubles it to 16; the seventeenth makes 32 in the same way.
    map.of_set_value("k8", 8);
    EXPECT_EQ(map.of_get_capacity(), 16);
    for (int i = 9; i < 16; ++i)
        map.of_set_value(QString("k%1").arg(i), i);
    EXPECT_EQ(map.of_get_capacity(), 16);
    map.of_set_value("k16", 16);
    EXPECT_EQ(map.of_get_capacity(), 32);

    // Every value survives the rehashes.
    for (int i = 0; i <= 16; ++i)
        EXPECT_EQ(map.of_get_value(QString("k%1").arg(i)), i);
}

TEST(n_cst_hash, SettingAPresentKeyOnAFullTableGrowsIt)
{
    n_cst_hash_long map;
    for (int i = 0; i < 8; ++i)
        map.of_set_value(QString("k%1").arg(i), i);
    // k3 is already present, so the count stays 8, yet the table doubles: a full table grows on a
    // set whether or not the key is new.
    map.of_set_value("k3", 33);
    EXPECT_EQ(map.of_get_capacity(), 16);
    EXPECT_EQ(map.entryCount(), 8);
    EXPECT_EQ(map.of_get_value("k3"), 33);
}

TEST(n_cst_hash, ListsKeysBucketByBucketNewestFirst)
{
    struct Case {
        QStringList inserted;
        QStringList listed;
    };
    const Case cases[] = {
        {{}, {}},
        {{"a", "b", "h"}, {"h", "a", "b"}},
        {{"a", "b", "c", "d", "e", "f", "g", "h"}, {"f", "g", "h", "a", "b", "c", "d", "e"}},
        // "i" grows the table first: "a" moves to bucket 11, "b" to "e" to 12..15.
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i"}, {"f", "g", "h", "i", "a", "b", "c", "d", "e"}},
    };
    for (const Case &c : cases) {
        n_cst_hash_long map;
        for (const QString &k : c.inserted)
            map.of_set_value(k, 1);
        // Filled beforehand so that even the empty map has to clear the list. The return value is
        // the number of keys listed.
        QStringList keys{"left", "over"};
        EXPECT_EQ(map.of_get_keys(keys), c.listed.size());
        EXPECT_EQ(keys, c.listed) << c.inserted.join(',').toStdString();
    }
}

TEST(n_cst_hash, DeletesKeysAndAddsThemAfreshLater)
{
    n_cst_hash_long map;
    map.of_set_value("a", 1);
    map.of_set_value("h", 2); // same bucket as "a"
    map.of_set_value("b", 3);

    // Deleting an absent key also returns 1, so the return value does not tell whether an entry
    // was removed; the count does.
    EXPECT_EQ(map.of_delete_key("missing"), 1);
    EXPECT_EQ(map.entryCount(), 3);

    EXPECT_EQ(map.of_delete_key("a"), 1); // second in its chain
    EXPECT_EQ(map.entryCount(), 2);
    EXPECT_FALSE(map.of_key_exists("a"));
    EXPECT_EQ(map.of_get_value("h"), 2);
    EXPECT_EQ(keysOf(map), (QStringList{"h", "b"}));

    EXPECT_EQ(map.of_delete_key("h"), 1); // first in its chain
    EXPECT_EQ(keysOf(map), (QStringList{"b"}));

    // A deleted key comes back as a new entry: the count goes from 1 to 2, and the value is 9, not
    // the old 1.
    EXPECT_EQ(map.of_set_value("a", 9), 1);
    EXPECT_EQ(map.entryCount(), 2);
    EXPECT_EQ(map.of_get_value("a"), 9);
}

TEST(n_cst_hash, MaximumCapacityStopsGrowthButNotStorage)
{
    TestableHash map;
    EXPECT_EQ(map.of_set_max_capacity(5), 1); // never below the present size: 8
    EXPECT_EQ(map.of_extend_hash(1), -1);
    EXPECT_EQ(map.of_get_capacity(), 8);
    // With the capacity held at 8, forty keys mean five per bucket on average, so a bucket has to
    // hold more than one entry.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(map.of_set_value(QString("key%1").arg(i), i), 1);
    EXPECT_EQ(map.of_get_capacity(), 8);
    EXPECT_EQ(map.entryCount(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(map.of_get_value(QString("key%1").arg(i)), i);

    // A negative maximum lifts the limit; the next insertion grows the table.
    EXPECT_EQ(map.of_set_max_capacity(-7), 1);
    map.of_set_value("one more", 1);
    // One insertion doubles only once: 8 becomes 16 although 41 entries are now stored.
    EXPECT_EQ(map.of_get_capacity(), 16);
}

TEST(n_cst_hash, ExtendRefusedByAMaximumBetweenSizes)
{
    TestableHash map;
    // The next size after 8 is 16, which is over 12, so the table stays at 8 rather than taking 12
    // itself.
    map.of_set_max_capacity(12);
    map.of_set_value("x", 1);
    EXPECT_EQ(map.of_extend_hash(1), -1);
    EXPECT_EQ(map.of_get_capacity(), 8);
    EXPECT_EQ(map.of_get_value("x"), 1);
}

TEST(n_cst_hash, CapacityRequestsRoundUpToPowersOfTwo)
{
    struct Case {
        int32_t request;
        int32_t capacity;
    };
    // 100 goes up to 128, 64 stays, and 65 moves on to 128. Requests under 8, the negative one
    // included, end at 8 and still return 1. The largest case differs from 64: 262144 is a power
    // of two too, yet the table ends at twice that.
    const Case cases[] = {
        {100, 128}, {64, 64}, {65, 128}, {9, 16}, {8, 8}, {3, 8}, {-5, 8}, {262144, 524288},
    };
    for (const Case &c : cases) {
        TestableHash map;
        map.of_set_value("kept", 42);
        EXPECT_EQ(map.of_set_capacity(c.request), 1) << c.request;
        EXPECT_EQ(map.of_get_capacity(), c.capacity) << c.request;
        EXPECT_EQ(map.of_get_value("kept"), 42);
    }
}

TEST(n_cst_hash, ManyKeysStayReachable)
{
    n_cst_hash_long map;
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(map.of_set_value(QString("col_%1").arg(i), i * 3), 1);
    EXPECT_EQ(map.entryCount(), 5000);
    // Doubling from 8 leaves 4096 behind when the 4097th key arrives, and 8192 has room for the
    // rest.
    EXPECT_EQ(map.of_get_capacity(), 8192);
    QStringList keys;
    EXPECT_EQ(map.of_get_keys(keys), 5000);
    for (int i = 0; i < 5000; i += 7)
        EXPECT_EQ(map.of_get_value(QString("col_%1").arg(i)), i * 3);
}
