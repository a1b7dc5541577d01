/*
 * Loads the same random rows into a DataStore and an in-memory SQLite table, then asks both the
 * same questions and compares the answers. The fixture fills both sides before each test, and the
 * id column ties a row on one side to its twin on the other. The filter builder draws each random
 * choice once and writes it in both languages, so the two conditions cannot drift apart. Rows,
 * filters and sort keys draw from one generator, so an added or removed draw changes everything
 * after it.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QStringList>

#include <cmath>
#include <random>

#include "platform/datawindow/DataStore.h"
#include "tests/platform/datawindow/DwFixtures.h"

using pb::Value;

// The engine's filters, sorts and aggregates beside SQLite answering the same
// question over the same rows: random rows with nulls in every column and
// date-times in the hours summer-time changes skip or repeat, random filters
// built alike in both languages. Two rules of the 4GL differ from SQL and are
// written into the SQL side: a comparison with null is false (so NOT of it is
// true), and the filters are fully bracketed, as AND and OR share one
// precedence in the 4GL.

namespace
{

constexpr int kRows = 240;
constexpr int kFilters = 400;
constexpr int kSorts = 40;

// The fixed width, year first, makes plain text comparison agree with time order, which SQLite
// needs because its paytime column is text.
const char *const kTimes[] = {
    "2024-03-10 02:30:00", "2024-03-10 02:45:00", "2024-03-10 01:59:59", "2024-03-10 03:00:00",
    "2024-11-03 01:30:00", "2024-03-31 02:30:00", "2024-10-27 02:30:00", "2024-10-27 02:00:00",
    "2024-10-27 03:00:00", "1999-12-31 23:59:59", "1000-01-01 00:00:00", "2000-01-01 00:00:00",
};
// Percent signs and underscores occur as data here, and as wildcards in the patterns below. Pairs
// such as "A1" and "a1" show whether case is respected, and "" is a value distinct from null.
const char *const kTexts[] = {"A1", "a1", "B%2", "b_2", "", "%", "ab", "abc", "订单7", "Z", "a%b", "_x"};
const char *const kPatterns[] = {"%", "a%", "%1", "_1", "A_", "%b%", "a%b", "%%%", "", "_", "%%", "订%"};

// Holds one cell before it is written to both sides. Only the member that suits the column is
// filled, and neither counts when null is set.
struct Item {
    bool null = false;
    double number = 0;
    QString text;
};

struct Sale {
    Item orderno, pname, qty, amount, paytime;
    int id = 0;
};

// Owns one connection. An in-memory database lives only as long as its connection, so each fixture
// starts with no tables.
class Sqlite
{
public:
    Sqlite() { sqlite3_open(":memory:", &db_); }
    ~Sqlite() { sqlite3_close(db_); }
    sqlite3 *db() const { return db_; }
    void exec(const QString &sql)
    {
        char *err = nullptr;
        const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
        // A failed ASSERT leaves only this function; the caller runs on with the failure recorded.
        ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql.toStdString();
    }
    // The first column of every row, as the engine would show it ("" for null).
    QStringList column(const QString &sql)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            // ASSERT cannot be used in a function that returns a value, so the failure is recorded
            // and an empty list goes back.
            ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << sql.toStdString();
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            // SQLite types belong to the value, not the column, so the type is asked for again on
            // each row.
            switch (sqlite3_column_type(st, 0)) {
            case SQLITE_NULL:
                out << QString();
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                // Integers and reals take the same path to text, so the storage class SQLite chose
                // makes no difference to the comparison.
                out << pb::numberToString(sqlite3_column_double(st, 0));
                break;
            default:
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            }
        }
        // The statement must be finalized before the connection closes, as sqlite3_close refuses
        // while one is open.
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3 *db_ = nullptr;
};

// One random filter, written once for the engine and once for SQLite.
class Filters
{
public:
    explicit Filters(std::mt19937 &rng) : rng_(rng) {}

    // Builds a random tree of conditions. Of five equally likely kinds two are plain conditions,
    // one is a negation, one an "and" and one an "or". At depth 0 only a plain condition is
    // possible, which ends the recursion: depth 3 gives at most 2 * 2 * 2 = 8 of them.
    void make(int depth, QString *dw, QString *sql)
    {
        const int kind = depth <= 0 ? 0 : pick(5);
        if (kind <= 1) {
            atom(dw, sql);
            return;
        }
        QString dl, sl, dr, sr;
        if (kind == 2) {
            make(depth - 1, &dl, &sl);
            *dw = QStringLiteral("not (%1)").arg(dl);
            *sql = QStringLiteral("NOT (%1)").arg(sl);
            return;
        }
        make(depth - 1, &dl, &sl);
        make(depth - 1, &dr, &sr);
        // The three-argument arg() calls below fill all places in one pass. The parts may contain
        // texts such as "B%2" or patterns such as "%1", and chained calls would take those for
        // places to fill.
        const bool isAnd = kind == 3;
        *dw = QStringLiteral("(%1) %2 (%3)").arg(dl, word(isAnd ? "and" : "or"), dr);
        *sql = QStringLiteral("(%1) %2 (%3)").arg(sl, word(isAnd ? "AND" : "OR"), sr);
    }

private:
    // Gives 0 to n - 1, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    QString op()
    {
        static const char *const ops[] = {"=", "<>", "<", "<=", ">", ">="};
        return QString::fromLatin1(ops[pick(6)]);
    }
    // The engine escapes a quote with a tilde and SQL doubles it: it's becomes 'it~'s' for one and
    // 'it''s' for the other.
    static QString quoted(const QString &s, QChar escape)
    {
        QString q = s;
        q.replace(QLatin1String("'"), escape == u'~' ? QStringLiteral("~'") : QStringLiteral("''"));
        return QLatin1Char('\'') + q + QLatin1Char('\'');
    }
    static QString word(const char *w) { return QString::fromUtf8(w); }
    static QString sqlOp(const QString &o) { return o == u"<>" ? QStringLiteral("!=") : o; }
    // A comparison with null is false in the 4GL: so is the SQL one.
    static QString falseOnNull(const QString &sql) { return QStringLiteral("COALESCE(%1, 0)").arg(sql); }

    // Null is turned into false at each single condition, not around the whole filter. For a null
    // qty, "qty > 1" becomes 0 at once, so a NOT above it gives 1 and keeps the row; wrapped only
    // at the top, NOT of null would stay null and lose it.
    void atom(QString *dw, QString *sql)
    {
        switch (pick(8)) {
        case 0: { // a number column against a number
            const QString col = pick(2) ? QStringLiteral("qty") : QStringLiteral("pname");
            // Gives whole numbers from -10 to 10, or halves from -5 to 5, which lie on the same
            // grid as the stored qty values, so equality has real matches.
            const QString n = pb::numberToString(double(pick(21) - 10) / (pick(2) ? 1 : 2));
            const QString o = op();
            *dw = QStringLiteral("%1 %2 %3").arg(col, o, n);
            *sql = falseOnNull(QStringLiteral("%1 %2 %3").arg(col, sqlOp(o), n));
            return;
        }
        case 1: { // text against text
            const QString t = QString::fromUtf8(kTexts[pick(int(std::size(kTexts)))]);
            const QString o = op();
            *dw = QStringLiteral("orderno %1 %2").arg(o, quoted(t, u'~'));
            *sql = falseOnNull(QStringLiteral("orderno %1 %2").arg(sqlOp(o), quoted(t, u'\'')));
            return;
        }
        case 2: { // date-times, as values and as text
            const QString t = QString::fromUtf8(kTimes[pick(int(std::size(kTimes)))]);
            const QString o = op();
            *dw = pick(2) ? QStringLiteral("paytime %1 datetime('%2')").arg(o, t)
                          : QStringLiteral("paytime %1 '%2'").arg(o, t);
            *sql = falseOnNull(QStringLiteral("paytime %1 '%2'").arg(sqlOp(o), t));
            return;
        }
        case 3: { // like
            QString p = QString::fromUtf8(kPatterns[pick(int(std::size(kPatterns)))]);
            const bool negated = pick(3) == 0;
            *dw = QStringLiteral("orderno %1like %2").arg(word(negated ? "not " : ""), quoted(p, u'~'));
            *sql = falseOnNull(
                QStringLiteral("orderno %1LIKE %2").arg(word(negated ? "NOT " : ""), quoted(p, u'\'')));
            return;
        }
        case 4: { // in
            QStringList nums;
            // The count is drawn once, when the loop starts; drawn in the condition, it would
            // change on every turn.
            for (int k = 0, n = 1 + pick(3); k < n; ++k)
                nums << QString::number(pick(11) - 5);
            const bool negated = pick(3) == 0;
            *dw = QStringLiteral("pname %1in (%2)").arg(word(negated ? "not " : ""), nums.join(u", "));
            *sql = falseOnNull(
                QStringLiteral("pname %1IN (%2)").arg(word(negated ? "NOT " : ""), nums.join(u", ")));
            return;
        }
        case 5: { // between
            int lo = pick(21) - 10, hi = pick(21) - 10;
            // Reversed bounds would make an empty range that matches nothing, so they are put in
            // order. Equal bounds are allowed.
            if (lo > hi)
                std::swap(lo, hi);
            const bool negated = pick(3) == 0;
            *dw =
                QStringLiteral("amount %1between %2 and %3").arg(word(negated ? "not " : "")).arg(lo).arg(hi);
            *sql = falseOnNull(QStringLiteral("amount %1BETWEEN %2 AND %3")
                                   .arg(word(negated ? "NOT " : ""))
                                   .arg(lo)
                                   .arg(hi));
            return;
        }
        case 6: { // isnull
            static const char *const cols[] = {"orderno", "pname", "qty", "amount", "paytime"};
            const QString col = QString::fromLatin1(cols[pick(5)]);
            *dw = QStringLiteral("isnull(%1)").arg(col);
            *sql = QStringLiteral("(%1 IS NULL)").arg(col);
            return;
        }
        default: { // two columns
            const QString o = op();
            *dw = QStringLiteral("qty %1 amount").arg(o);
            *sql = falseOnNull(QStringLiteral("qty %1 amount").arg(sqlOp(o)));
            return;
        }
        }
    }

    // Refers to the caller's generator, which must outlive this object.
    std::mt19937 &rng_;
};

// Holds both sides and the generator. Each test gets a new fixture with the same seed, so all
// tests here start from the same rows.
class DwAgainstSqlite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString err;
        ASSERT_EQ(ds.Create(dwtest::saleSyntax(), &err), 1) << err.toStdString();
        // SQLite's LIKE ignores the case of ASCII letters by default, so without this "a%" would
        // also match "A1".
        sql.exec("PRAGMA case_sensitive_like = ON");
        sql.exec("CREATE TABLE sale (orderno TEXT, pname INTEGER, qty REAL, amount REAL, paytime TEXT, id "
                 "INTEGER)");
        // Leaves about one value in six null. A null skips the draw for its value, so the number
        // of draws per row varies.
        auto maybe = [&](Item &it, auto fill) {
            it.null = std::uniform_int_distribution<int>(0, 5)(rng) == 0;
            if (!it.null)
                fill(it);
        };
        sql.exec("BEGIN");
        for (int k = 1; k <= kRows; ++k) {
            Sale s;
            s.id = k;
            maybe(s.orderno,
                  [&](Item &it) { it.text = QString::fromUtf8(kTexts[pickIn(std::size(kTexts))]); });
            maybe(s.pname, [&](Item &it) { it.number = double(pickIn(11)) - 5; });
            // Halves from -10 to 10 are exact in binary, so sums and equality tests carry no
            // rounding error that could differ between the two sides.
            maybe(s.qty, [&](Item &it) { it.number = (double(pickIn(41)) - 20) / 2; });
            maybe(s.amount, [&](Item &it) { it.number = (double(pickIn(41)) - 20) / 2; });
            maybe(s.paytime,
                  [&](Item &it) { it.text = QString::fromUtf8(kTimes[pickIn(std::size(kTimes))]); });
            const long row = ds.InsertRow(0);
            ds.SetItem(row, "id", k);
            // A null is left unset, relying on the new row's columns being null.
            auto put = [&](const char *col, const Item &it, bool number) {
                if (!it.null) {
                    ASSERT_EQ(ds.SetItem(row, col, number ? Value(it.number) : Value(it.text)), 1) << col;
                }
            };
            put("orderno", s.orderno, false);
            put("pname", s.pname, true);
            put("qty", s.qty, true);
            put("amount", s.amount, true);
            put("paytime", s.paytime, false);
            // Writes the cell as an SQL literal; the bare word NULL must stay unquoted, or it
            // would be stored as text.
            auto lit = [](const Item &it, bool number) {
                if (it.null)
                    return QStringLiteral("NULL");
                if (number)
                    return pb::numberToString(it.number);
                QString q = it.text;
                return QLatin1Char('\'') + q.replace(QLatin1String("'"), QLatin1String("''")) +
                       QLatin1Char('\'');
            };
            sql.exec(QStringLiteral("INSERT INTO sale VALUES (%1, %2, %3, %4, %5, %6)")
                         .arg(lit(s.orderno, false), lit(s.pname, true), lit(s.qty, true),
                              lit(s.amount, true), lit(s.paytime, false), QString::number(k)));
        }
        sql.exec("COMMIT");
    }
    int pickIn(size_t n) { return std::uniform_int_distribution<int>(0, int(n) - 1)(rng); }
    // Reads the ids in the current row order, counting rows from 1. After a filter RowCount covers
    // only the rows that passed.
    QStringList ids()
    {
        QStringList r;
        for (long k = 1; k <= ds.RowCount(); ++k)
            r << ds.GetItemString(k, "id");
        return r;
    }

    std::mt19937 rng{20240310};
    pb::DataStore ds;
    Sqlite sql;
};

} // namespace

TEST_F(DwAgainstSqlite, FiltersPickTheRowsSqlitePicks)
{
    Filters filters(rng);
    for (int k = 0; k < kFilters; ++k) {
        QString dw, where;
        filters.make(3, &dw, &where);
        SCOPED_TRACE(dw.toStdString());
        // SetFilter only stores the expression and Filter applies it. Rows dropped by an earlier
        // round must be able to come back, since the SQL side asks the whole table each time.
        ASSERT_EQ(ds.SetFilter(dw), 1);
        ASSERT_EQ(ds.Filter(), 1);
        QStringList got = ids();
        // Only the set of rows matters here. Both lists are sorted as text, so "10" comes before
        // "2" on both sides alike.
        got.sort();
        QStringList want = sql.column(QStringLiteral("SELECT id FROM sale WHERE %1").arg(where));
        want.sort();
        ASSERT_EQ(got, want) << "SQL: " << where.toStdString();
        // The aggregates of the rows that passed.
        const struct {
            const char *dw;
            const char *sql;
        } aggregates[] = {
            {"count(qty for all)", "count(qty)"},
            {"max(qty for all)", "max(qty)"},
            {"min(amount for all)", "min(amount)"},
            {"string(max(paytime for all), \"yyyy-mm-dd hh:mm:ss\")", "max(paytime)"},
            {"string(min(paytime for all), \"yyyy-mm-dd hh:mm:ss\")", "min(paytime)"},
            {"sum(amount for all)", "total(amount)"}, // the sum of no number is 0
        };
        for (const auto &a : aggregates) {
            const QString mine =
                ds.Describe(QStringLiteral("evaluate('%1', 1)").arg(QString::fromUtf8(a.dw)));
            const QStringList theirs = sql.column(
                QStringLiteral("SELECT %1 FROM sale WHERE %2").arg(QString::fromUtf8(a.sql), where));
            // An aggregate without GROUP BY gives one row even when no row matches.
            ASSERT_EQ(theirs.size(), 1);
            if (ds.RowCount() == 0)
                continue; // no row to evaluate on
            EXPECT_EQ(mine, theirs[0]) << a.dw;
        }
    }
}

TEST_F(DwAgainstSqlite, SortsOrderRowsAsSqliteOrdersThem)
{
    static const char *const cols[] = {"orderno", "pname", "qty", "amount", "paytime"};
    for (int k = 0; k < kSorts; ++k) {
        QStringList mine, theirs;
        // One to three keys are drawn, and a column may come up twice; the later mention then
        // decides nothing.
        for (int n = 0, keys = 1 + pickIn(3); n < keys; ++n) {
            const QString col = QString::fromLatin1(cols[pickIn(std::size(cols))]);
            const bool asc = pickIn(2) == 0;
            mine << col + QLatin1String(asc ? " A" : " D");
            theirs << col + QLatin1String(asc ? " ASC" : " DESC");
        }
        // The unique id as last key settles all ties. Without it rows with equal keys could come
        // in any order in SQLite, and the lists would differ for no reason.
        mine << QStringLiteral("id A");
        theirs << QStringLiteral("id ASC");
        SCOPED_TRACE(mine.join(u", ").toStdString());
        ASSERT_EQ(ds.SetSort(mine.join(u", ")), 1);
        ASSERT_EQ(ds.Sort(), 1);
        // The lists are compared unsorted, as the order is what is tested. SQLite puts nulls first
        // when ascending and compares text by its bytes, so "Z" comes before "a", and the engine
        // must do the same.
        EXPECT_EQ(ids(),
                  sql.column(QStringLiteral("SELECT id FROM sale ORDER BY %1").arg(theirs.join(u", "))));
    }
}
