#include <gtest/gtest.h>

#include <QFile>

#include <sqlite3.h>

#include "app/gf_checkvalue.h"
#include "platform/db/Transaction.h"
#include "platform/db/held/HeldDatabase.h"
#include "tests/app/AppFixture.h"

namespace
{

class CheckValue : public tallyra::test::LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (HasFatalFailure())
            return;
        // A small dictionary: two products, one supplier.
        exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (42, 'pname', 3, 'Oolong', "
             "'olong')");
        exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (43, 'pname', 7, 'Jasmine', "
             "'smine')");
        exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (50, 'supplier', 1, 'Acme', "
             "'')");
    }

    void exec(const char *sql)
    {
        pb::sqlca().Execute(QString::fromUtf8(sql));
        ASSERT_EQ(pb::sqlca().SQLCode, 0) << pb::sqlca().SQLErrText.toStdString();
    }

    long count(const QString &where, const QList<pb::Value> &params = {})
    {
        auto row =
            pb::sqlca().SelectInto(QStringLiteral("SELECT COUNT(*) FROM DictDetail WHERE ") + where, params);
        return row.hasRow() ? long(row.value(0).toLong()) : -1;
    }

    QStringList refreshed;
    DropDownRefresher refresher()
    {
        return [this](const QString &column) { refreshed << column; };
    }

    // The name `pname` of class `pclass` is found as the entry `result`, in
    // both modes.
    void expectFound(const QString &pclass, const QString &pname, const char *result)
    {
        SCOPED_TRACE(pname.toStdString());
        for (const bool namesOnly : {false, true}) {
            CheckValueStatus status{};
            const QString got = namesOnly ? gf_checkvalue_name(refresher(), pclass, pname, &status)
                                          : gf_checkvalue(refresher(), pclass, pname, &status);
            EXPECT_EQ(got.toStdString(), result);
            EXPECT_EQ(status, CheckValueStatus::Found);
        }
    }
};

TEST_F(CheckValue, ResolvesIdsAndKnownNames)
{
    struct Case {
        QString pclass;
        QString pname;
        QString result;
        CheckValueStatus status;
    };
    const Case cases[] = {
        {"pname", "", "", CheckValueStatus::Empty},
        {"pname", "42", "42", CheckValueStatus::Found},
        {"pname", "0042", "0042", CheckValueStatus::Found},                // the digits as typed
        {"supplier", "42", "", CheckValueStatus::NoSuchId},                // another class's id
        {"pname", "2024", "", CheckValueStatus::NoSuchId},                 // digits are never a name
        {"pname", " 42 ", " 42 ", CheckValueStatus::Found},                // blanks around an id
        {"pname", "99999999999999999999", "", CheckValueStatus::NoSuchId}, // beyond 64 bits: still no name
        {"pname", "Oolong", "42", CheckValueStatus::Found},
        {"pname", "oolong", "42", CheckValueStatus::Found}, // names compare without case
        {"supplier", "Acme", "50", CheckValueStatus::Found},
        {"supplier", "Jasmine", "", CheckValueStatus::Added}, // another class's name: a new entry
    };
    const long before = count(QStringLiteral("1=1"));
    long added = 0;
    for (const Case &c : cases) {
        CheckValueStatus status{};
        const QString got = gf_checkvalue(refresher(), c.pclass, c.pname, &status);
        EXPECT_EQ(status, c.status) << c.pclass.toStdString() << "/" << c.pname.toStdString();
        if (c.status == CheckValueStatus::Added) {
            EXPECT_FALSE(got.isEmpty());
            ++added;
        } else {
            EXPECT_EQ(got, c.result) << c.pclass.toStdString() << "/" << c.pname.toStdString();
        }
    }
    EXPECT_EQ(count(QStringLiteral("1=1")), before + added);
    EXPECT_EQ(refreshed, QStringList{"supplier"}); // only a new entry refreshes the drop-down
}

TEST_F(CheckValue, NewEntriesTakeTheNextPositionAndShortName)
{
    struct Case {
        QString pclass;
        QString pname;
        long dcode;
        QString referred;
    };
    const Case cases[] = {
        {"pname", "Assam Breakfast Tea", 8, "t Tea"}, // one above the class's largest DCode
        {"pname", "Tea", 9, "Tea"},                   // shorter than five: the whole name
        {"pname", "云南普洱茶叶", 10, "南普洱茶叶"},
        // Five units would cut an emoji or its sequence: whole characters only.
        {"pname", "茶叶一号👍", 11, "叶一号👍"},
        {"pname", "老板推荐👩‍💻茶", 12, "茶"},
        {"pname", "红茶 🇨🇳", 13, " 🇨🇳"},
        {"supplier", "Northwind", 2, ""}, // only products get a short name
        {"handled", "小王", 1, ""},       // the first entry of a class
    };
    for (const Case &c : cases) {
        CheckValueStatus status{};
        const QString id = gf_checkvalue(refresher(), c.pclass, c.pname, &status);
        ASSERT_EQ(status, CheckValueStatus::Added) << c.pname.toStdString();
        auto row = pb::sqlca().SelectInto(
            QStringLiteral("SELECT Class, DCode, DName, Referred FROM DictDetail WHERE ID = ?"),
            {pb::Value(id.toInt())});
        ASSERT_TRUE(row.hasRow()) << pb::sqlca().SQLErrText.toStdString();
        EXPECT_EQ(row.value(0).toString(), c.pclass);
        EXPECT_EQ(row.value(1).toLong(), c.dcode) << c.pname.toStdString();
        EXPECT_EQ(row.value(2).toString(), c.pname);
        EXPECT_EQ(row.value(3).toString(), c.referred) << c.pname.toStdString();
        // The same name again is found, not added twice.
        EXPECT_EQ(gf_checkvalue(refresher(), c.pclass, c.pname, &status), id);
        EXPECT_EQ(status, CheckValueStatus::Found);
    }
    EXPECT_EQ(refreshed,
              (QStringList{"pname", "pname", "pname", "pname", "pname", "pname", "supplier", "handled"}));
}

TEST_F(CheckValue, DuplicateNamesResolveToTheFirstEntry)
{
    exec("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (60, 'remark', 1, 'Gift')");
    exec("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (61, 'remark', 2, 'Gift')");
    CheckValueStatus status{};
    EXPECT_EQ(gf_checkvalue(refresher(), QStringLiteral("remark"), QStringLiteral("Gift"), &status),
              QStringLiteral("60"));
    EXPECT_EQ(status, CheckValueStatus::Found);
    EXPECT_EQ(count(QStringLiteral("DName = 'Gift'")), 2);
}

// A name finds the entry a form's box would take for it: the one that shows
// it exactly as given, else the one that shows it without the spaces around
// it exactly, else one that shows it with spaces around it, else one that
// shows it in other letter case (as it is before with spaces around it); of
// several, the first by id. So an exact name wins over a look-alike and no
// look-alike is added.
TEST_F(CheckValue, AnExactNameWinsOverALookAlike)
{
    exec("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (60, 'remark', 1, '红茶 '), "
         "(61, 'remark', 2, '红茶'), (62, 'remark', 3, ' Gift'), (63, 'remark', 4, 'gift'), "
         "(64, 'remark', 5, '绿茶\u3000')");
    const struct {
        const char *pname;
        const char *result;
    } cases[] = {
        {"红茶", "61"}, {"红茶 ", "60"}, {" 红茶", "61"}, {"gift", "63"},
        {"Gift", "62"}, {"GIFT", "63"},  {"绿茶", "64"},  {" GIFT\u3000", "63"},
    };
    const long before = count(QStringLiteral("1=1"));
    for (const auto &c : cases)
        expectFound(QStringLiteral("remark"), QString::fromUtf8(c.pname), c.result);
    EXPECT_EQ(count(QStringLiteral("1=1")), before);
    EXPECT_TRUE(refreshed.isEmpty());
}

// A name with stray spaces, a tab or a line break around it is the entry of
// exactly that name, whether a look-alike stored before names were trimmed
// ("红茶 ") has the lower id or the higher; full-width digits are the product
// that shows them in ASCII ("2024"). A new name is added without what stands
// around it, and found again by its plain name.
TEST_F(CheckValue, ANameWithStraySpacesIsTheEntryOfExactlyThatName)
{
    exec("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (60, 'remark', 1, '红茶 '), "
         "(61, 'remark', 2, '红茶'), (62, 'remark', 3, '绿茶'), (63, 'remark', 4, '绿茶 '), "
         "(64, 'pname', 8, '2024')");
    const struct {
        const char *pclass, *pname, *result;
    } cases[] = {
        {"remark", " 红茶", "61"},   {"remark", "红茶  ", "61"},     {"remark", "\u3000红茶", "61"},
        {"remark", "红茶\t", "61"},  {"remark", "红茶\n", "61"},     {"remark", "红茶 ", "60"},
        {"remark", " 绿茶", "62"},   {"remark", "绿茶\r\n", "62"},   {"remark", "绿茶 ", "63"},
        {"pname", "２０２４", "64"}, {"pname", " ２０２４\n", "64"},
    };
    const long before = count(QStringLiteral("1=1"));
    for (const auto &c : cases)
        expectFound(QString::fromLatin1(c.pclass), QString::fromUtf8(c.pname), c.result);
    EXPECT_EQ(count(QStringLiteral("1=1")), before);

    CheckValueStatus status{};
    const QString id =
        gf_checkvalue(refresher(), QStringLiteral("pname"), QStringLiteral("\u3000白毫银针\r\n"), &status);
    ASSERT_EQ(status, CheckValueStatus::Added);
    EXPECT_EQ(count(QStringLiteral("ID = ? AND DName = '白毫银针' AND Referred = '白毫银针'"),
                    {pb::Value(id.toInt())}),
              1);
    EXPECT_EQ(gf_checkvalue(refresher(), QStringLiteral("pname"), QStringLiteral("白毫银针"), &status), id);
    EXPECT_EQ(status, CheckValueStatus::Found);
    EXPECT_EQ(gf_checkvalue(refresher(), QStringLiteral("pname"), QStringLiteral(" \t "), &status),
              QString());
    EXPECT_EQ(status, CheckValueStatus::Empty);
}

// A name finds the entry a form's box would take for it: a mark that shows
// nothing is no part of it, nor is a selector of an emoji's presentation, a
// no-break space is a space, full-width punctuation is its ASCII form, and of
// two entries that differ in letter case or width only, the one the list
// shows first (by position: Abc, 218, before abc, 217), whatever their ids. A
// new name is added without its marks and with its no-break spaces as
// spaces, and found again by that name.
TEST_F(CheckValue, ANameThatShowsAsAnEntryIsThatEntry)
{
    exec("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (60, 'remark', 1, '红茶'), "
         "(61, 'remark', 2, '白 茶'), (62, 'remark', 3, '红茶(特级)'), (63, 'remark', 4, 'A&B-1/2!'), "
         "(217, 'remark', 30, 'abc'), (218, 'remark', 18, 'Abc'), (64, 'remark', 5, '\u2615\uFE0F茶')");
    const struct {
        const char16_t *pname;
        const char *result;
    } cases[] = {
        {u"\u2615\uFE0E茶", "64"}, // the emoji drawn as text
        {u"\u2615茶", "64"},
        {u"红茶\u200B", "60"},
        {u"\uFEFF红茶", "60"},
        {u"红\u00AD茶", "60"},
        {u"\u200E红茶\u200F", "60"},
        {u"红茶\uFE0F", "60"},
        {u"红\u200C茶\u2060", "60"},
        {u"白\u00A0茶", "61"},
        {u"白\u202F茶", "61"},
        {u" 白\u2007茶\u00A0", "61"},
        {u"白\u2000茶", "61"},
        {u"白\u200A茶", "61"},
        {u"白\u205F茶", "61"},
        {u"红茶（特级）", "62"},
        {u"Ａ＆Ｂ－１／２！", "63"},
        {u"ABC", "218"},
        {u"aBC", "218"},
        {u"ａｂｃ", "218"},
    };
    const long before = count(QStringLiteral("1=1"));
    for (const auto &c : cases)
        expectFound(QStringLiteral("remark"), QStringView(c.pname).toString(), c.result);
    EXPECT_EQ(count(QStringLiteral("1=1")), before);

    for (const bool namesOnly : {false, true}) {
        SCOPED_TRACE(namesOnly);
        const QString pname =
            namesOnly ? QStringLiteral("\u200B新品\u00A0绿茶\uFEFF") : QStringLiteral("白\u202F毫\u00AD银针");
        const QString stored = namesOnly ? QStringLiteral("新品 绿茶") : QStringLiteral("白 毫银针");
        CheckValueStatus status{};
        const QString id = namesOnly
                               ? gf_checkvalue_name(refresher(), QStringLiteral("pname"), pname, &status)
                               : gf_checkvalue(refresher(), QStringLiteral("pname"), pname, &status);
        ASSERT_EQ(status, CheckValueStatus::Added);
        EXPECT_EQ(count(QStringLiteral("ID = ? AND DName = ? AND Referred = ?"),
                        {pb::Value(id.toInt()), pb::Value(stored), pb::Value(stored.right(5))}),
                  1);
        EXPECT_EQ(gf_checkvalue(refresher(), QStringLiteral("pname"), stored, &status), id);
        EXPECT_EQ(status, CheckValueStatus::Found);
    }
}

// Of two entries of one name with one code, "Ａ茶" (3) and "A茶" (8), the
// list shows the lower id first, and a name typed or imported takes it.
TEST_F(CheckValue, OfTwoEntriesOfOneNameAndCodeTheFirstShownIsTaken)
{
    exec("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (8, 'remark', 5, 'A茶'), "
         "(3, 'remark', 5, 'Ａ茶')");
    for (const char16_t *typed : {u"a茶", u"ａ茶", u" A茶\u200B"})
        expectFound(QStringLiteral("remark"), QStringView(typed).toString(), "3");
    expectFound(QStringLiteral("remark"), QStringLiteral("A茶"), "8");
}

// A new name that only looks like an entry of its class (a Cyrillic е, a
// Greek Τ, a hyphen of another kind, an accent that a Chinese character does
// not take), that holds a mark that turns its direction, or that begins with
// a combining mark, is refused in both modes, telling why; nothing is added. A wholly Cyrillic name and
// emoji sequences that show otherwise than an entry's are new names, stored
// as typed.
TEST_F(CheckValue, ANewNameThatLooksLikeAnEntryIsRefusedTellingWhy)
{
    exec("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (60, 'remark', 1, 'Tea'), "
         "(61, 'remark', 2, 'A-1'), (62, 'remark', 3, '红茶'), (65, 'remark', 6, '茶叶')");
    // The same emoji without their joiners.
    pb::sqlca().Execute(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES "
                                       "(63, 'remark', 4, ?), (64, 'remark', 5, ?)"),
                        {pb::Value(QStringLiteral("\U0001F469\U0001F4BB茶")),
                         pb::Value(QStringLiteral("\U0001F468\U0001F469\U0001F467茶"))});
    ASSERT_EQ(pb::sqlca().SQLCode, 0) << pb::sqlca().SQLErrText.toStdString();
    const struct {
        const char16_t *pname;
        const char16_t *refusal; // null: added as typed
    } cases[] = {
        {u"T\u0435a",
         u"“T\u0435a”与已有的“Tea”看起来一样，但字符不同：U+0435 CYRILLIC SMALL LETTER IE（“Tea”中为 "
         u"U+0065 LATIN SMALL LETTER E）"},
        {u"\u03A4ea",
         u"“\u03A4ea”与已有的“Tea”看起来一样，但字符不同：U+03A4 GREEK CAPITAL LETTER TAU（“Tea”中为 "
         u"U+0054 LATIN CAPITAL LETTER T）"},
        {u"A\u20101",
         u"“A\u20101”与已有的“A-1”看起来一样，但字符不同：U+2010 HYPHEN（“A-1”中为 U+002D HYPHEN-MINUS）"},
        {u"红茶\u0301",
         u"“红茶\u0301”与已有的“红茶”看起来一样，但字符不同：多出 U+0301 COMBINING ACUTE ACCENT"},
        {u"\u202E茶叶", u"“<U+202E>茶叶”含有改变文字方向的字符（引号中以 <U+202E> 标出）"},
        {u"\u202A红茶\u202C",
         u"“<U+202A>红茶<U+202C>”含有改变文字方向的字符（引号中以 <U+202A>、<U+202C> 标出）"},
        {u"\u2066红茶\u2069",
         u"“<U+2066>红茶<U+2069>”含有改变文字方向的字符（引号中以 <U+2066>、<U+2069> 标出）"},
        {u"\u0301新品", u"“<U+0301>新品”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0301> 标出）"},
        {u" \u200B\u0301新品",
         u"“<U+200B><U+0301>新品”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0301> 标出）"},
        {u"\u0427\u0430\u0439", nullptr},
        {u"👩\u200D💻茶", nullptr},
        {u"👨\u200D👩\u200D👧茶", nullptr},
        {u"\u2615\uFE0F茶", nullptr},
    };
    for (const auto &c : cases) {
        const QString pname = QStringView(c.pname).toString();
        SCOPED_TRACE(pname.toStdString());
        for (const bool namesOnly : {false, true}) {
            const long before = count(QStringLiteral("1=1"));
            CheckValueStatus status{};
            QString refusal;
            const QString got =
                namesOnly ? gf_checkvalue_name(refresher(), QStringLiteral("remark"), pname, &status, nullptr,
                                               &refusal)
                          : gf_checkvalue(refresher(), QStringLiteral("remark"), pname, &status, &refusal);
            if (c.refusal) {
                EXPECT_EQ(status, CheckValueStatus::Refused);
                EXPECT_EQ(got, QString());
                EXPECT_EQ(refusal, QStringView(c.refusal).toString());
                EXPECT_EQ(count(QStringLiteral("1=1")), before);
                continue;
            }
            ASSERT_EQ(status, namesOnly ? CheckValueStatus::Found : CheckValueStatus::Added);
            EXPECT_EQ(count(QStringLiteral("ID = ? AND DName = ? COLLATE BINARY"),
                            {pb::Value(got.toInt()), pb::Value(pname)}),
                      1);
        }
    }
    EXPECT_EQ(refreshed.size(), 4);
}

TEST_F(CheckValue, NewEntryFollowsTheCallersUnitOfWork)
{
    CheckValueStatus status{};
    const QString id = gf_checkvalue(refresher(), QStringLiteral("pname"), QStringLiteral("Matcha"), &status);
    ASSERT_EQ(status, CheckValueStatus::Added);
    pb::sqlca().Rollback(); // the caller's save failed
    EXPECT_EQ(count(QStringLiteral("DName = 'Matcha'")), 0);
    Q_UNUSED(id);
}

TEST_F(CheckValue, FailedInsertIsReportedNotSwallowed)
{
    // A dictionary that refuses every new row (made straight on the file).
    pb::sqlca().Commit();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(shop->ledgerPath()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON DictDetail "
                           "BEGIN SELECT RAISE(ABORT, 'dictionary locked'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    CheckValueStatus status{};
    const QString got =
        gf_checkvalue(refresher(), QStringLiteral("pname"), QStringLiteral("Pu-erh"), &status);
    EXPECT_EQ(got, QString());
    EXPECT_EQ(status, CheckValueStatus::Failed);
    EXPECT_EQ(pb::sqlca().SQLCode, -1);
    EXPECT_FALSE(pb::sqlca().SQLErrText.isEmpty());
    EXPECT_TRUE(refreshed.isEmpty());
    // An empty field and an unknown id stay distinguishable from the failure.
    gf_checkvalue(refresher(), QStringLiteral("pname"), QString(), &status);
    EXPECT_EQ(status, CheckValueStatus::Empty);
    gf_checkvalue(refresher(), QStringLiteral("pname"), QStringLiteral("999"), &status);
    EXPECT_EQ(status, CheckValueStatus::NoSuchId);
}

TEST_F(CheckValue, AnIdThatCannotBeReadIsAFailureOfItsKindNeverNoSuchId)
{
    pb::sqlca().Commit();
    pb::HeldDatabase other(shop->ledgerPath(), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    // An id the dictionary holds, read while another program locks the ledger.
    CheckValueStatus status{};
    EXPECT_EQ(gf_checkvalue(refresher(), QStringLiteral("pname"), QStringLiteral("42"), &status), QString());
    EXPECT_EQ(status, CheckValueStatus::Failed);
    EXPECT_EQ(pb::sqlca().lastError().kind, pb::DbFailure::Busy) << pb::sqlca().SQLErrText.toStdString();
    EXPECT_TRUE(refreshed.isEmpty());
}

TEST_F(CheckValue, NameOnlyModeTakesDigitsAsNames)
{
    // The same values as the id mode's table: digits are now looked up by name.
    struct Case {
        QString pclass;
        QString pname;
        CheckValueStatus status;
        QString result; // "" for a new entry (checked by its name)
    };
    const Case cases[] = {
        {"pname", "", CheckValueStatus::Empty, ""},
        {"pname", "42", CheckValueStatus::Added, ""},  // an id in the other mode: here a new name
        {"pname", "42", CheckValueStatus::Found, "*"}, // and found by name the next time
        {"supplier", "2024", CheckValueStatus::Added, ""},
        {"pname", "Oolong", CheckValueStatus::Found, "42"},
        {"supplier", "Acme", CheckValueStatus::Found, "50"},
    };
    QString firstAdded;
    for (const Case &c : cases) {
        CheckValueStatus status{};
        const QString got = gf_checkvalue_name(refresher(), c.pclass, c.pname, &status);
        EXPECT_EQ(status, c.status) << c.pclass.toStdString() << "/" << c.pname.toStdString();
        if (c.status == CheckValueStatus::Added) {
            ASSERT_FALSE(got.isEmpty());
            EXPECT_NE(got, c.pname);
            auto row = pb::sqlca().SelectInto(
                QStringLiteral("SELECT Class, DName FROM DictDetail WHERE ID = ?"), {pb::Value(got.toInt())});
            ASSERT_TRUE(row.hasRow());
            EXPECT_EQ(row.value(0).toString(), c.pclass);
            EXPECT_EQ(row.value(1).toString(), c.pname);
            if (firstAdded.isEmpty())
                firstAdded = got;
        } else if (c.result == QLatin1String("*")) {
            EXPECT_EQ(got, firstAdded);
        } else {
            EXPECT_EQ(got, c.result);
        }
    }
    // The id mode keeps taking digits as ids.
    CheckValueStatus status{};
    EXPECT_EQ(gf_checkvalue(refresher(), QStringLiteral("pname"), QStringLiteral("42"), &status),
              QStringLiteral("42"));
    EXPECT_EQ(status, CheckValueStatus::Found);
}

} // namespace
