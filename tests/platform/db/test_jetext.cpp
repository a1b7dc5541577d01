// The SQL function library on its own, loaded into a plain SQLite connection.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cctype>
#include <clocale>
#include <cwctype>
#include <ostream>
#include <string>
#include <vector>

#include "platform/db/JetSql.h"
#include "platform/win/OdbcIni.h"

namespace
{

// The builds of the library under test: the one the programs load and, in a
// build with the sanitizers, a copy built with them, in which they see the
// functions' own faults (the loaded one is built plain).
struct Module {
    const char *name;
    const char *path; // null: the one the programs load
};
const Module kModules[] = {
    {"loaded", nullptr},
#ifdef TALLYRA_JETEXT_SANITIZED
    {"sanitized", TALLYRA_JETEXT_SANITIZED},
#endif
};

void PrintTo(const Module &module, std::ostream *out)
{
    *out << module.name;
}

// Puts locale category `category` of the process in language `name`, and the
// whole locale back as it was when it goes.
class ProcessLocale
{
public:
    ProcessLocale(int category, const char *name)
    {
        const char *now = std::setlocale(LC_ALL, nullptr);
        saved_ = now ? now : "C";
        set_ = std::setlocale(category, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    ProcessLocale(const ProcessLocale &) = delete;
    ProcessLocale &operator=(const ProcessLocale &) = delete;
    bool set() const { return set_; }

private:
    std::string saved_;
    bool set_ = false;
};

// Languages in which the C library answers otherwise than in "C": German and
// Turkish write decimals with a comma; in Turkish the small letter of I is
// not i, nor the capital of i I.
struct Language {
    int category;
    const char *name;
    const char *trace;
    // What the setting does to the C library's answers.
    bool decimalComma;
    bool turkishI;
};
const Language kLanguages[] = {
    {LC_NUMERIC, "de_DE.UTF-8", "LC_NUMERIC=de_DE.UTF-8", true, false},
    {LC_ALL, "de_DE.UTF-8", "LC_ALL=de_DE.UTF-8", true, false},
    {LC_CTYPE, "tr_TR.UTF-8", "LC_CTYPE=tr_TR.UTF-8", false, true},
    {LC_ALL, "tr_TR.UTF-8", "LC_ALL=tr_TR.UTF-8", true, true},
};

class JetExt : public ::testing::TestWithParam<Module>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        sqlite3_enable_load_extension(db, 1);
        const QByteArray path =
            GetParam().path ? QByteArray(GetParam().path) : pb::jetExtensionPath().toUtf8();
        ASSERT_FALSE(path.isEmpty());
        char *err = nullptr;
        ASSERT_EQ(sqlite3_load_extension(db, path.constData(), nullptr, &err), SQLITE_OK) << (err ? err : "");
    }
    void TearDown() override { sqlite3_close(db); }

    // How a case's expression is written: with the library's own names
    // (jet_log), or in Jet SQL as a user writes it (Log), translated as the
    // program's statements are.
    enum class Dialect { Library, Jet };

    // The value of one expression as text ("NULL" for null, "ERROR: ..." on failure).
    std::string eval(const char *expr, Dialect dialect = Dialect::Library)
    {
        const std::string select = std::string("SELECT ") + expr;
        const std::string sql = dialect == Dialect::Library
                                    ? select
                                    : pb::translateJet(QString::fromStdString(select)).toStdString();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return std::string("ERROR: ") + sqlite3_errmsg(db);
        std::string out;
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW)
            out = std::string("ERROR: ") + sqlite3_errmsg(db);
        else if (sqlite3_column_type(st, 0) == SQLITE_NULL)
            out = "NULL";
        else
            out = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    }

    struct Case {
        const char *expr;
        const char *result;
    };
    void check(const std::vector<Case> &cases, Dialect dialect = Dialect::Library)
    {
        for (const Case &c : cases)
            EXPECT_EQ(eval(c.expr, dialect), c.result) << c.expr;
    }

    // The cases answered alike with the process in each of the languages
    // above: what the functions read and write is SQL text, which has one
    // decimal point and one case of each ASCII letter whatever the language.
    void checkInOtherLanguages(const std::vector<Case> &cases, Dialect dialect = Dialect::Library)
    {
        for (const Language &language : kLanguages) {
            SCOPED_TRACE(language.trace);
            ProcessLocale changed(language.category, language.name);
            if (!changed.set())
                GTEST_SKIP() << "the locale " << language.name << " is not installed (locale-gen)";
            if (language.decimalComma) {
                ASSERT_STREQ(std::localeconv()->decimal_point, ",");
            }
            // Told by the language's own tables of letters: AddressSanitizer puts
            // a strcasecmp of its own in the C library's place, one that folds
            // ASCII in every language.
            if (language.turkishI) {
                ASSERT_NE(std::tolower('I'), 'i');
                ASSERT_EQ(std::towlower(L'I'), L'\u0131'); // the dotless small i
            }
            check(cases, dialect);
        }
    }

    // The cases answered alike in "C" and in each of the languages above.
    void checkInEveryLanguage(const std::vector<Case> &cases, Dialect dialect = Dialect::Library)
    {
        check(cases, dialect);
        checkInOtherLanguages(cases, dialect);
    }

    // The same for cases a test puts together, holding their own texts.
    struct MadeCase {
        std::string expr;
        std::string result;
    };
    void checkMadeInEveryLanguage(const std::vector<MadeCase> &made, Dialect dialect)
    {
        std::vector<Case> cases;
        for (const MadeCase &c : made)
            cases.push_back({c.expr.c_str(), c.result.c_str()});
        checkInEveryLanguage(cases, dialect);
    }

    sqlite3 *db = nullptr;
};

TEST_P(JetExt, FormatDates)
{
    checkInEveryLanguage({
        {"jet_format('2024-03-01 10:05:07','yyyy年mm月')", "2024年03月"},
        {"jet_format('2024-03-01 10:05:07','yyyy-mm-dd')", "2024-03-01"},
        {"jet_format('2024-3-1','yyyy-mm')", "2024-03"},
        {"jet_format('2024-03-01 10:05:07','mm')", "03"},
        {"jet_format('2024-03-01 10:05:07','m/d/yy')", "3/1/24"},
        {"jet_format('2024-03-01 10:05:07','hh:mm:ss')", "10:05:07"},
        {"jet_format('2024-03-01 10:05:07','hh:nn')", "10:05"},
        {"jet_format('2024-03-01 13:05:07','h:mm AM/PM')", "1:05 PM"},
        {"jet_format('2024-03-01 00:05:07','hh:mm am/pm')", "12:05 am"},
        {"jet_format('2024-03-03','dddd ddd d')", "Sunday Sun 3"},
        {"jet_format('2024-08-15','mmmm mmm q')", "August Aug 3"},
        {"jet_format('2024-03-01','\"Q\"q yyyy')", "Q1 2024"},
        {"jet_format('2024-03-01','Short Date')", "2024-03-01"},
        {"jet_format('2024-03-01 10:05:00','General Date')", "2024-03-01 10:05:00"},
        {"jet_format(45352.5,'yyyy-mm-dd hh:nn')", "2024-03-01 12:00"}, // a serial date
        {"jet_format(NULL,'yyyy')", "NULL"},
        {"jet_format('not a date','yyyy')", "not a date"},
    });
}

TEST_P(JetExt, FormatNumbers)
{
    checkInEveryLanguage({
        {"jet_format(1234567.891,'#,##0.00')", "1,234,567.89"},
        {"jet_format(-1234.5,'#,##0.00')", "-1,234.50"},
        {"jet_format(0.5,'0%')", "50%"},
        {"jet_format(3.14159,'0.0')", "3.1"},
        {"jet_format(7,'000')", "007"},
        {"jet_format(-5,'0;(0)')", "(5)"},
        {"jet_format(1234.5,'Standard')", "1,234.50"},
        {"jet_format(0.256,'Percent')", "25.60%"},
        {"jet_format(12.5)", "12.5"},
        {"jet_format(12.0,'')", "12"},
        // beyond the doubles: no digits to place, and never a text for them
        {"jet_format(9e999,'#,##0.00')", "ERROR: Format: overflow"},
        {"jet_format(-9e999,'0.00')", "ERROR: Format: overflow"},
        {"jet_format(-9e999,'0.00;(0.00)')", "ERROR: Format: overflow"},
        // all 301 whole digits (and 100 commas between them) and 200 decimals of 1e300
        {"length(jet_format(1e300,'0.' || printf('%.200d', 0)))", "502"},
        {"length(jet_format(1e300,'#,##0.' || printf('%.200d', 0)))", "602"},
    });
}

// Numbers are written with a point and read with one whatever the language
// of the process: the SQL text and the program expect no other.
TEST_P(JetExt, NumbersIgnoreTheLocale)
{
    checkInOtherLanguages({
        {"jet_cstr(2.5)", "2.5"},        {"jet_cstr(-1234.125)", "-1234.125"},
        {"jet_cstr(1.5e20)", "1.5E+20"}, {"jet_cdbl('1.25')", "1.25"},
        {"jet_cdbl(' -0.5 ')", "-0.5"},  {"jet_cdbl('1,25')", "ERROR: CDbl: type mismatch"},
        {"jet_clng('2.5')", "2"},        {"jet_clng(' 3.5 ')", "4"},
        {"jet_val('  12.5kg')", "12.5"}, {"jet_val('.5')", "0.5"},
        {"jet_val('1 2.5e1')", "125.0"}, {"jet_str(2.5)", " 2.5"},
        {"jet_str('-0.25')", "-0.25"},   {"jet_round('2.675',2)", "2.68"},
        {"jet_int('-2.5')", "-3.0"},     {"jet_fix('-2.5')", "-2.0"},
        {"jet_sgn('-0.5')", "-1"},       {"jet_dateadd('d','1.5','2024-03-01')", "2024-03-03 00:00:00"},
        {"jet_format(2.5)", "2.5"},      {"jet_format(2.5,'General Number')", "2.5"},
    });
}

TEST_P(JetExt, FormatNumbersIgnoresTheLocale)
{
    checkInOtherLanguages({
        {"jet_format(1234567.891,'#,##0.00')", "1,234,567.89"},
        {"jet_format(-1234.5,'#,##0.00')", "-1,234.50"},
        {"jet_format(-1234.5,'#,##0.00;(#,##0.00)')", "(1,234.50)"},
        {"jet_format(-0.001,'0.00')", "0.00"},
        {"jet_format(3.14159,'0.000')", "3.142"},
        {"jet_format(0.5,'#.00')", ".50"},
        {"jet_format(0.256,'0.0%')", "25.6%"},
        {"jet_format(12,'\"¥\"#,##0.00\" 元\"')", "¥12.00 元"},
        {"jet_format('1234.5','#,##0.00')", "1,234.50"},
        {"jet_format(1234.5,'Standard')", "1,234.50"},
        {"jet_format(1234.5,'Fixed')", "1234.50"},
        {"jet_format(1234.5,'Currency')", "¥1,234.50"},
        {"jet_format(0.256,'Percent')", "25.60%"},
    });
}

// Letters compare without regard to case in ASCII alone, whatever the
// language of the process: in Turkish, i and I are not one letter's cases.
TEST_P(JetExt, CaseIgnoresTheLocale)
{
    checkInOtherLanguages({
        {"jet_instr('ABCI','i')", "4"},
        {"jet_instr('abci','I')", "4"},
        {"jet_instr(3,'Kilo KILO','il',1)", "7"},
        {"jet_instr('ıi','I')", "2"}, // the dotless small i is not I
        {"jet_instr('İI','i')", "2"}, // the dotted capital I is not i
        {"jet_format(7.5,'FIXED')", "7.50"},
        {"jet_format(0.256,'PERCENT')", "25.60%"},
        {"jet_format(2.5,'GENERAL NUMBER')", "2.5"},
        {"jet_format('2024-03-01','MEDIUM DATE')", "24-Mar-01"},
        {"jet_format('2024-03-01','LONG DATE')", "2024年3月1日"},
        {"jet_format('2024-03-01 10:05:00','GENERAL DATE')", "2024-03-01 10:05:00"},
        {"jet_format('2024-03-01 13:05:07','LONG TIME')", "13:05:07"},
        {"jet_format('2024-03-01 13:05:07','MEDIUM TIME')", "01:05 PM"},
        {"jet_format('2024-03-01 13:05:07','SHORT TIME')", "13:05"},
        {"jet_format('2024-03-01 13:05:07','YYYY-MM-DD HH:NN:SS')", "2024-03-01 13:05:07"},
        {"jet_datepart('YYYY','2024-03-01')", "2024"},
        {"jet_datediff('WW','2024-03-02','2024-03-03')", "1"},
        {"jet_dateadd('M',1,'2024-01-31')", "2024-02-29 00:00:00"},
    });
}

TEST_P(JetExt, Strings)
{
    check({
        {"jet_mid('你好世界',2,2)", "好世"},
        {"jet_mid('你好世界',3)", "世界"},
        {"jet_mid('abc',5)", ""},
        {"jet_mid('abc',0)", "ERROR: Mid: invalid argument"},
        {"jet_left('你好世界',3)", "你好世"},
        {"jet_left('ab',5)", "ab"},
        {"jet_right('你好世界',1)", "界"},
        {"jet_right('ab',5)", "ab"},
        {"jet_right(NULL,1)", "NULL"},
        {"jet_instr('abcABC','C')", "3"},
        {"jet_instr(4,'abcABC','c')", "6"},
        {"jet_instr(4,'abcABC','c',0)", "0"},
        {"jet_instr('帐本软件','软件')", "3"},
        {"jet_instr('abc','z')", "0"},
        {"jet_instr('abc','')", "1"},
        {"jet_instr(NULL,'a')", "NULL"},
        {"jet_space(3) || 'x'", "   x"},
        {"jet_str(5)", " 5"},
        {"jet_str(-5)", "-5"},
    });
}

TEST_P(JetExt, Conversions)
{
    check({
        {"jet_cstr(3.0)", "3"},
        {"jet_cstr(2.5)", "2.5"},
        {"jet_cstr('x')", "x"},
        {"jet_clng(2.5)", "2"},
        {"jet_clng(3.5)", "4"},
        {"jet_clng(-2.5)", "-2"},
        {"jet_clng('  17 ')", "17"},
        {"jet_clng('abc')", "ERROR: CLng: type mismatch"},
        {"jet_cdbl('1.25')", "1.25"},
        {"jet_val('  12.5kg')", "12.5"},
        {"jet_val('1 2 3')", "123.0"},
        {"jet_val('abc')", "0.0"},
        {"jet_val('-3e2x')", "-300.0"},
        {"jet_nz(NULL)", "0"},
        {"jet_nz(NULL,'x')", "x"},
        {"jet_nz('a','x')", "a"},
        {"jet_round(2.5)", "2.0"},
        {"jet_round(3.5)", "4.0"},
        {"jet_round(2.675,2)", "2.68"},
        {"jet_int(-2.5)", "-3.0"},
        {"jet_fix(-2.5)", "-2.0"},
        {"jet_sgn(-4)", "-1"},
        {"jet_cdate('2024-3-1 8:05')", "2024-03-01 08:05:00"},
        {"jet_cdate('3/1/2024')", "2024-03-01 00:00:00"},
        {"jet_cdate('2024-02-30')", "ERROR: CDate: type mismatch"},
        {"jet_datevalue('2024-03-01 08:05:00')", "2024-03-01 00:00:00"},
        // the first and the last second a date may have
        {"jet_cdate(-657434)", "0100-01-01 00:00:00"},
        {"jet_cdate(2958465 + 86399 / 86400.0)", "9999-12-31 23:59:59"},
        {"jet_cdate('0100-01-01')", "0100-01-01 00:00:00"},
        // the least 64-bit integer, and the greatest double below 2^63
        {"jet_clng(-9223372036854775808)", "-9223372036854775808"},
        {"jet_clng(-9223372036854775808.0)", "-9223372036854775808"},
        {"jet_clng(9223372036854774784.0)", "9223372036854774784"},
    });
}

// Val reads a number in hexadecimal after &H and in octal after &O, in either
// case, blanks skipped wherever they stand as in its decimals, up to the first
// character that is no digit of its base: as the engine's Integer when the
// value fits 16 bits, else as its Long up to 32 bits (a & after the digits
// makes it a Long), an overflow beyond. Leading zeros count for nothing.
TEST_P(JetExt, ValReadsHexadecimalAndOctal)
{
    checkInEveryLanguage(
        {
            {"Val('&H10')", "16.0"},
            {"Val('&HFFFF')", "-1.0"},
            {"Val('&O17')", "15.0"},
            {"Val('&h1f')", "31.0"},
            {"Val('&o17')", "15.0"},
            {"Val('&HaBc')", "2748.0"},
            {"Val('&H7FFF')", "32767.0"},
            {"Val('&H8000')", "-32768.0"},
            {"Val('&H10000')", "65536.0"},
            {"Val('&H0FFFF')", "-1.0"},
            {"Val('&HFFFF&')", "65535.0"},
            {"Val('&HFFFF &')", "65535.0"},
            {"Val('&H7FFFFFFF')", "2147483647.0"},
            {"Val('&H80000000')", "-2147483648.0"},
            {"Val('&HFFFFFFFF')", "-1.0"},
            {"Val('&HFFFFFFFF&')", "-1.0"},
            {"Val('&H00000000FFFFFFFF')", "-1.0"},
            {"Val('&H' || printf('%.400d', 0) || '1')", "1.0"},
            {"Val('&H100000000')", "ERROR: Val: overflow"},
            // Past 64 bits the digits are counted on, never wrapped to 0.
            {"Val('&H10000000000000000')", "ERROR: Val: overflow"},
            {"Val('&H100000000000000000000')", "ERROR: Val: overflow"},
            {"Val('&O2000000000000000000000')", "ERROR: Val: overflow"},
            {"Val('&H' || replace(printf('%.400d', 0), '0', 'F'))", "ERROR: Val: overflow"},
            {"Val('&O177777')", "-1.0"},
            {"Val('&O200000')", "65536.0"},
            {"Val('&O37777777777')", "-1.0"},
            {"Val('&O40000000000')", "ERROR: Val: overflow"},
            // blanks anywhere
            {"Val('  &H10')", "16.0"},
            {"Val(' & H 1 0 kg')", "16.0"},
            {"Val('&H F F F F')", "-1.0"},
            {"Val('&O 1' || char(9) || '7')", "15.0"},
            // up to the first character that is no digit of the base
            {"Val('&H1G')", "1.0"},
            {"Val('&H1E5')", "485.0"}, // E is a digit, no exponent
            {"Val('&HFF.5')", "255.0"},
            {"Val('&O78')", "7.0"},
            {"Val('&O8')", "0.0"},
            {"Val('&HG')", "0.0"},
            {"Val('&H')", "0.0"},
            {"Val('&')", "0.0"},
            {"Val('&X10')", "0.0"},
        },
        Dialect::Jet);
}

// InStr's comparison is one of the engine's: 0 binary, 1 text, 2 the
// database's and -1 the module's setting (both text in SQL); any other is its
// invalid procedure call, never a comparison of either kind.
TEST_P(JetExt, InStrTakesTheEnginesComparisonsAlone)
{
    checkInEveryLanguage(
        {
            {"InStr(1,'abcABC','C',-1)", "3"},
            {"InStr(1,'abcABC','C',0)", "6"},
            {"InStr(1,'abcABC','C',1)", "3"},
            {"InStr(1,'abcABC','C',2)", "3"},
            {"InStr(1,'abcABC','C',2.4)", "3"}, // rounded first, as a Long
            {"InStr(1,'abc','a',5)", "ERROR: InStr: invalid procedure call or argument"},
            {"InStr(1,'abc','a',3)", "ERROR: InStr: invalid procedure call or argument"},
            {"InStr(1,'abc','a',-2)", "ERROR: InStr: invalid procedure call or argument"},
            {"InStr(1,'abc','a',2.6)", "ERROR: InStr: invalid procedure call or argument"},
            {"InStr(1,'abc','a',2147483647)", "ERROR: InStr: invalid procedure call or argument"},
            {"InStr(1,NULL,'a',5)", "ERROR: InStr: invalid procedure call or argument"},
        },
        Dialect::Jet);
}

// InStr's text and database comparisons see every letter without its case,
// not ASCII alone (as UCase and LCase change every letter), by Unicode's
// folding and alike in every language; a letter's other case may take more
// bytes or fewer; the binary one sees bytes. The position counts characters.
TEST_P(JetExt, InStrComparesEveryLetterWithoutItsCase)
{
    checkInEveryLanguage(
        {
            {"InStr(1,'ПРИВЕТ','в',1)", "4"},
            {"InStr(1,'привет','ВЕТ',2)", "4"},
            {"InStr('ПРИВЕТ','в')", "4"},
            {"InStr(1,'ПРИВЕТ','в',0)", "0"},
            {"InStr(1,'Café CAFÉ','é',1)", "4"},
            {"InStr(5,'Café CAFÉ','é',1)", "9"},
            {"InStr(1,'红茶ＴＥＡ','ｅａ',1)", "4"},
            {"InStr(1,'ΟΔΟΣ','ς',1)", "4"},        // the final sigma is the small of Σ
            {"InStr(1,'\u212Aelvin','k',1)", "1"}, // the Kelvin sign, folded, is k
            {"InStr(1,'\u2126mega','ω',1)", "1"},  // the ohm sign, folded, is ω
            {"InStr(1,'x\u1E9E','ß',1)", "2"},     // three bytes seen as two
            {"InStr(1,'xß','\u1E9E',1)", "2"},     // two bytes seen as three
            {"InStr(1,'ab','abc',1)", "0"},        // the text ends first
            {"InStr(1,x'61ff62',x'ff62',1)", "2"}, // a byte that is no UTF-8 as itself
            {"InStr(1,x'61ff62',x'fe62',1)", "0"},
        },
        Dialect::Jet);
}

// Every function that reads a number from text reads one in hexadecimal or
// octal as Val does, as the engine converts text to a number: the text is the
// prefix and its digits alone, blanks around them allowed, read as an Integer
// up to 16 bits and a Long up to 32. What Val passes over (blanks inside, a
// sign, a & after the digits, what follows them) is no number here: a type
// mismatch, as for any text that is not one number as a whole.
TEST_P(JetExt, NumbersInTextAreReadInHexadecimalAndOctalAsValReadsThem)
{
    checkInEveryLanguage(
        {
            {"CLng('&H10')", "16"},
            {"CDbl('&H10')", "16.0"},
            {"CLng('&O17')", "15"},
            {"CInt('&h1f')", "31"},
            {"CSng('&o17')", "15.0"},
            {"CCur(' &H10 ')", "16.0"},
            {"CLng('&HFFFF')", "-1"},
            {"CLng('&H8000')", "-32768"},
            {"CLng('&H10000')", "65536"},
            {"CDbl('&H7FFFFFFF')", "2147483647.0"},
            {"CLng('&HFFFFFFFF')", "-1"},
            {"CLng('&O37777777777')", "-1"},
            {"CLng('&H00000000FFFFFFFF')", "-1"},
            {"CLng('&H100000000')", "ERROR: CLng: overflow"},
            {"CLng('&H10000000000000000')", "ERROR: CLng: overflow"},
            {"CDbl('&O40000000000')", "ERROR: CDbl: overflow"},
            // whatever reads a number
            {"Int('&H10') + Fix('&O10') + Abs('&H1') + Round('&H2') + Sgn('&H3')", "28.0"},
            {"Str('&HFFFF')", "-1"},
            {"Hex('&O777')", "1FF"},
            {"Mid('abcdef', '&H2', '&O3')", "bcd"},
            {"Format('&HFF', '0.00')", "255.00"},
            // no number as a whole
            {"CLng('&H')", "ERROR: CLng: type mismatch"},
            {"CLng('&')", "ERROR: CLng: type mismatch"},
            {"CLng('&X10')", "ERROR: CLng: type mismatch"},
            {"CLng('& H10')", "ERROR: CLng: type mismatch"},
            {"CLng('&H 10')", "ERROR: CLng: type mismatch"},
            {"CLng('-&H10')", "ERROR: CLng: type mismatch"},
            {"CLng('+&H10')", "ERROR: CLng: type mismatch"},
            {"CLng('&HFFFF&')", "ERROR: CLng: type mismatch"},
            {"CDbl('&H1G')", "ERROR: CDbl: type mismatch"},
            {"CDbl('&O8')", "ERROR: CDbl: type mismatch"},
            {"CDbl('&H10.5')", "ERROR: CDbl: type mismatch"},
            {"CDbl('&H10 kg')", "ERROR: CDbl: type mismatch"},
            {"CDbl('0x10')", "ERROR: CDbl: type mismatch"},
        },
        Dialect::Jet);
}

TEST_P(JetExt, DateArithmetic)
{
    check({
        {"jet_year('2024-03-01 00:00:00')", "2024"},
        {"jet_month('2024-03-01 00:00:00')", "3"},
        {"jet_day('2024-03-01 00:00:00')", "1"},
        {"jet_hour('2024-03-01 13:14:15')", "13"},
        {"jet_minute('2024-03-01 13:14:15')", "14"},
        {"jet_second('2024-03-01 13:14:15')", "15"},
        {"jet_weekday('2024-03-03')", "1"},
        {"jet_weekday('2024-03-09')", "7"},
        {"jet_year('garbage')", "ERROR: Year: type mismatch"},
        {"jet_datediff('d','2024-02-28 23:00:00','2024-03-01 01:00:00')", "2"},
        {"jet_datediff('m','2024-01-31','2024-02-01')", "1"},
        {"jet_datediff('yyyy','2023-12-31','2024-01-01')", "1"},
        {"jet_datediff('q','2024-03-31','2024-04-01')", "1"},
        {"jet_datediff('h','2024-03-01 10:59:59','2024-03-01 11:00:00')", "1"},
        {"jet_datediff('n','2024-03-01 10:00:00','2024-03-01 09:58:30')", "-2"},
        {"jet_datediff('s','2024-03-01 10:00:00','2024-03-01 10:01:01')", "61"},
        {"jet_datediff('ww','2024-03-02','2024-03-03')", "1"}, // a Sunday crossed
        {"jet_datediff('w','2024-03-01','2024-03-14')", "1"},
        {"jet_datediff('x','2024-03-01','2024-03-14')", "ERROR: DateDiff: invalid interval"},
        {"jet_dateadd('m',1,'2024-01-31')", "2024-02-29 00:00:00"},
        {"jet_dateadd('yyyy',1,'2024-02-29 10:00:00')", "2025-02-28 10:00:00"},
        {"jet_dateadd('m',-3,'2024-01-15')", "2023-10-15 00:00:00"},
        {"jet_dateadd('d',-1,'2024-03-01')", "2024-02-29 00:00:00"},
        {"jet_dateadd('h',25,'2024-03-01 00:00:00')", "2024-03-02 01:00:00"},
        {"jet_dateadd('s',-1,'2024-01-01 00:00:00')", "2023-12-31 23:59:59"},
        {"jet_datepart('y','2024-12-31')", "366"},
        {"jet_datepart('ww','2024-01-07')", "2"},
        {"jet_datepart('q','2024-11-01')", "4"},
        {"jet_dateserial(2024,14,1)", "2025-02-01 00:00:00"},
        {"jet_dateserial(2024,3,0)", "2024-02-29 00:00:00"},
        {"jet_dateserial(100,1,1)", "0100-01-01 00:00:00"},
        {"jet_dateserial(10000,1,0)", "9999-12-31 00:00:00"},
        {"jet_dateadd('d',-1,'0100-01-02')", "0100-01-01 00:00:00"},
        {"jet_dateadd('s',1,'9999-12-31 23:59:58')", "9999-12-31 23:59:59"},
        {"jet_dateadd('yyyy',-9899,'9999-12-31')", "0100-12-31 00:00:00"},
        {"jet_dateadd('m',118799,'0100-01-31')", "9999-12-31 00:00:00"},
        {"length(jet_now()) = 19 AND jet_date() = substr(jet_now(),1,10) || ' 00:00:00'", "1"},
    });
}

// An argument beyond what its function can answer for gets the function's
// own error, never NULL nor a value wrapped around: dates lie in the years
// 100 to 9999, whole numbers within 64 bits, and a count or position within
// the 32 bits of a Long.
TEST_P(JetExt, ArgumentsBeyondTheirRangeAreRefused)
{
    check({
        // serial numbers beyond the dates
        {"jet_cdate(1e300)", "ERROR: CDate: overflow"},
        {"jet_cdate(-1e300)", "ERROR: CDate: overflow"},
        {"jet_cdate(9e999)", "ERROR: CDate: overflow"},
        {"jet_cdate(2958466)", "ERROR: CDate: overflow"}, // 10000-01-01
        {"jet_cdate(-657435)", "ERROR: CDate: overflow"}, // 0099-12-31
        {"jet_year(1e20)", "ERROR: Year: overflow"},
        {"jet_format(1e300,'yyyy-mm-dd')", "ERROR: Format: overflow"},
        // text of a year before 100
        {"jet_cdate('0099-12-31')", "ERROR: CDate: type mismatch"},
        {"jet_datediff('d','0099-12-31','2024-03-01')", "ERROR: DateDiff: type mismatch"},
        // moved out of the dates
        {"jet_dateadd('d',-1,'0100-01-01')", "ERROR: DateAdd: invalid procedure call or argument"},
        {"jet_dateadd('d',1e17,'2024-03-01')", "ERROR: DateAdd: overflow"},
        {"jet_dateadd('ww',1e17,'2024-03-01')", "ERROR: DateAdd: overflow"},
        {"jet_dateadd('s',9223372036854775807,'2024-03-01')", "ERROR: DateAdd: overflow"},
        {"jet_dateadd('yyyy',1e18,'2024-03-01')", "ERROR: DateAdd: overflow"},
        {"jet_dateadd('m',-9e999,'2024-03-01')", "ERROR: DateAdd: overflow"},     // no finite number
        {"jet_dateadd('d','nan','2024-03-01')", "ERROR: DateAdd: type mismatch"}, // no number
        {"jet_dateserial(9999,12,32)", "ERROR: DateSerial: invalid procedure call or argument"},
        {"jet_dateserial(2026,1,300000000000000)", "ERROR: DateSerial: overflow"},
        {"jet_dateserial(2026,-9223372036854775808,1)", "ERROR: DateSerial: overflow"},
        {"jet_dateserial(4294969322,1,1)", "ERROR: DateSerial: overflow"}, // 2^32 + 2026, not wrapped
        // carried back into a year before 100
        {"jet_dateserial(100,0,1)", "ERROR: DateSerial: invalid procedure call or argument"},
        {"jet_dateserial(100,1,0)", "ERROR: DateSerial: invalid procedure call or argument"},
        // whole numbers beyond 64 bits
        {"jet_clng(1e300)", "ERROR: CLng: overflow"},
        {"jet_clng(-9e999)", "ERROR: CLng: overflow"},
        {"jet_clng(9223372036854775807.0)", "ERROR: CLng: overflow"}, // 2^63 as a double
        {"jet_clng(9223372036854775807)", "9223372036854775807"},
        {"jet_clng('nan')", "ERROR: CLng: type mismatch"},
        // counts beyond 32 bits
        {"jet_mid('abc',2,9223372036854775807)", "ERROR: Mid: overflow"},
        {"jet_round(2.675,4294967298)", "ERROR: Round: overflow"},          // 2^32 + 2, not wrapped
        {"jet_instr(1,'abcABC','C',4294967296)", "ERROR: InStr: overflow"}, // 2^32, not wrapped to 0
    });
}

// Text is a number when it writes one finite decimal number: what else a C
// library reads as one (infinities, NaN, hexadecimal) is a type mismatch, and
// text of a number beyond the doubles an overflow, as the Jet engine words
// them. A number is never infinite, whatever language the process runs in.
TEST_P(JetExt, TextThatIsNoFiniteNumberIsRefused)
{
    checkInEveryLanguage({
        {"jet_cdbl('inf')", "ERROR: CDbl: type mismatch"},
        {"jet_cdbl(' -Infinity ')", "ERROR: CDbl: type mismatch"},
        {"jet_cdbl('0x10')", "ERROR: CDbl: type mismatch"},
        {"jet_cdbl('1e400')", "ERROR: CDbl: overflow"},
        {"jet_cdbl('-1e400')", "ERROR: CDbl: overflow"},
        {"jet_cdbl('1e-400')", "0.0"}, // below the least double: 0, as for any number
        {"jet_cdbl(' 1.5E2 ')", "150.0"},
        // a sign or a point without a digit writes no number
        {"jet_cdbl('-')", "ERROR: CDbl: type mismatch"},
        {"jet_cdbl('.')", "ERROR: CDbl: type mismatch"},
        {"jet_cdbl(' + ')", "ERROR: CDbl: type mismatch"},
        {"jet_cdbl('-.')", "ERROR: CDbl: type mismatch"},
        {"jet_cdbl('.e5')", "ERROR: CDbl: type mismatch"},
        {"jet_clng('-')", "ERROR: CLng: type mismatch"},
        {"jet_int('.')", "ERROR: Int: type mismatch"},
        {"jet_left('abc','+')", "ERROR: Left: type mismatch"},
        {"jet_val('-')", "0.0"},
        {"jet_val('.x')", "0.0"},
        {"jet_int('infinity')", "ERROR: Int: type mismatch"},
        {"jet_int('abc')", "ERROR: Int: type mismatch"},
        {"jet_int('1e400')", "ERROR: Int: overflow"},
        {"jet_fix('-inf')", "ERROR: Fix: type mismatch"},
        {"jet_sgn('inf')", "ERROR: Sgn: type mismatch"},
        {"jet_sgn(NULL)", "NULL"},
        {"jet_val('1d400')", "ERROR: Val: overflow"},
        {"jet_val(' - 1 d 3 ')", "-1000.0"},
        {"jet_val('inf')", "0.0"},                                  // no digits at its start
        {"jet_val('0x10')", "0.0"},                                 // a 0, then no more number
        {"jet_val('1' || printf('%.400d', 0) || 'e-400x')", "1.0"}, // every digit read
        {"jet_str('1e400')", "ERROR: Str: overflow"},
        {"jet_str('inf')", "ERROR: Str: type mismatch"},
        {"jet_clng('inf')", "ERROR: CLng: type mismatch"},
        {"jet_clng('-Infinity')", "ERROR: CLng: type mismatch"},
        {"jet_clng('1e400')", "ERROR: CLng: overflow"},
        {"jet_round('inf')", "ERROR: Round: type mismatch"},
        {"jet_round('-1e400',2)", "ERROR: Round: overflow"},
        {"jet_dateadd('d','inf','2024-03-01')", "ERROR: DateAdd: type mismatch"},
        {"jet_dateadd('d','x','2024-03-01')", "ERROR: DateAdd: type mismatch"},
        // Format shows what it cannot format as CStr writes it
        {"jet_format('1e400','0.00')", "1e400"},
        {"jet_format('inf','Standard')", "inf"},
    });
}

// A count or position given as text is read as a number, and text that is no
// number is a type mismatch, never a count of 0.
TEST_P(JetExt, CountsInTextAreNumbers)
{
    checkInEveryLanguage({
        {"jet_dateserial(2026,'x',1)", "ERROR: DateSerial: type mismatch"},
        {"jet_dateserial('2024',' 2 ','29')", "2024-02-29 00:00:00"},
        {"jet_dateserial(2026,'inf',1)", "ERROR: DateSerial: type mismatch"},
        {"jet_dateserial(2026,'1e400',1)", "ERROR: DateSerial: overflow"},
        {"jet_left('abc','x')", "ERROR: Left: type mismatch"},
        {"jet_left('abc','2x')", "ERROR: Left: type mismatch"},
        {"jet_left('abcdef','1e1')", "abcdef"},
        {"jet_left('abcdef',' 2.9 ')", "abc"}, // rounded, as a REAL count is
        {"jet_left('abc','1e400')", "ERROR: Left: overflow"},
        {"jet_right('abc','x')", "ERROR: Right: type mismatch"},
        {"jet_right('abc','2')", "bc"},
        {"jet_mid('abc','x')", "ERROR: Mid: type mismatch"},
        {"jet_mid('abc',1,'nan')", "ERROR: Mid: type mismatch"},
        {"jet_mid('abcdef','2','3')", "bcd"},
        {"jet_mid('abc',2,'9223372036854775807')", "ERROR: Mid: overflow"},
        {"jet_instr('x','abc','b')", "ERROR: InStr: type mismatch"},
        {"jet_instr('2','abcABC','c')", "3"},
        {"jet_instr(1,'abcABC','C','x')", "ERROR: InStr: type mismatch"},
        {"jet_instr(1,'abcABC','C','0')", "6"},
        {"jet_instr(1,'abcABC','C',NULL)", "6"}, // binary, as before
        {"jet_space('x')", "ERROR: Space: type mismatch"},
        {"jet_space('2') || 'x'", "  x"},
        {"jet_round(2.675,'x')", "ERROR: Round: type mismatch"},
        {"jet_round(2.675,'2')", "2.68"},
    });
}

// Every argument the engine takes as an Integer (DateSerial's year, month and
// day) or a Long (counts and positions, InStr's comparison, Round's decimals,
// Chr's and Hex's codes) is converted as CInt and CLng convert: rounded to the
// nearest whole number, halves to the even one, text in its own digits; one
// outside its type (Integer -32768 to 32767, Long 32 bits) is an overflow,
// never cut, wrapped or carried. A date DateSerial puts outside the years 100
// to 9999 is the engine's invalid procedure call, never NULL.
TEST_P(JetExt, IntegerAndLongArgumentsAreConvertedAsCIntAndCLng)
{
    checkInEveryLanguage(
        {
            // DateSerial: the year rounded before its two-digit window
            {"DateSerial(2026,1.5,1)", "2026-02-01 00:00:00"},
            {"DateSerial(29.5,1,1)", "1930-01-01 00:00:00"},
            {"DateSerial(99.5,1,1)", "0100-01-01 00:00:00"},
            {"DateSerial(2026,2.5,3.5)", "2026-02-04 00:00:00"}, // halves to the even number
            {"DateSerial(2026,-1.5,1)", "2025-10-01 00:00:00"},
            {"DateSerial(-0.6,1,1)", "ERROR: DateSerial: invalid procedure call or argument"},
            {"DateSerial('2026',' 1.5 ','1')", "2026-02-01 00:00:00"},
            {"DateSerial(2026,'2.50000000000000001',1)", "2026-03-01 00:00:00"}, // past the half
            {"DateSerial(2026,1,32766.6)", "2115-09-18 00:00:00"},
            {"DateSerial(2026,1,32767.5)", "ERROR: DateSerial: overflow"},
            {"DateSerial(2026,1,32768)", "ERROR: DateSerial: overflow"},
            {"DateSerial(2026,-32769,1)", "ERROR: DateSerial: overflow"},
            {"DateSerial(-32768.5,1,1)", "ERROR: DateSerial: invalid procedure call or argument"},
            {"DateSerial(10000,1,1)", "ERROR: DateSerial: invalid procedure call or argument"},
            {"DateSerial(9999,13,1)", "ERROR: DateSerial: invalid procedure call or argument"},
            // counts and positions
            {"Left('abcdef',2.6)", "abc"},
            {"Right('abcdef',1.6)", "ef"},
            {"Right('abcdef','1.5')", "ef"},
            {"Mid('abcdef',1.6,2)", "bc"},
            {"Mid('abcdef',2.5,3.5)", "bcde"},
            {"InStr(1.6,'abcabc','a')", "4"},
            {"InStr(0.6,'abc','a')", "1"},
            {"InStr(1,'abcABC','C',0.6)", "3"}, // 1: without regard to case
            {"Space(2.6) & 'x'", "   x"},
            {"Round(2.675,1.5)", "2.68"},
            {"Round(2.675,'1.51')", "2.68"},
            {"Left('abcdef',-0.6)", "ERROR: Left: invalid argument"},
            {"Left('abc',2147483647.5)", "ERROR: Left: overflow"},
            {"Right('abc',2147483648)", "ERROR: Right: overflow"},
            {"Mid('abc',-2147483649,1)", "ERROR: Mid: overflow"},
            {"InStr(2147483648,'abc','a')", "ERROR: InStr: overflow"},
            {"InStr(1,'abc','a',-2147483649)", "ERROR: InStr: overflow"},
            {"Space(-2147483649)", "ERROR: Space: overflow"},
            {"Round(1,2147483648)", "ERROR: Round: overflow"},
            // codes: text rounded in its own digits, as CLng rounds it
            {"Chr('66.50000000000000001')", "C"},
            {"Hex('2.50000000000000001')", "3"},
        },
        Dialect::Jet);
}

// DateAdd's number is the engine's Long, converted as CLng converts it:
// rounded to the nearest whole number, halves to the even one, for every
// interval, never cut toward zero. A date moved outside the years 100 to 9999
// is the engine's invalid procedure call, a date argument that is no date a
// type mismatch (a number beyond the dates an overflow), never NULL.
TEST_P(JetExt, DateAddRoundsItsNumberAsCLngAndRefusesADateItCannotAnswer)
{
    // Each interval from one date: where 0, 2 and -2 of it lead.
    const struct {
        const char *interval;
        const char *none, *two, *minusTwo;
    } intervals[] = {
        {"yyyy", "2026-01-31 10:00:00", "2028-01-31 10:00:00", "2024-01-31 10:00:00"},
        {"q", "2026-01-31 10:00:00", "2026-07-31 10:00:00", "2025-07-31 10:00:00"},
        {"m", "2026-01-31 10:00:00", "2026-03-31 10:00:00", "2025-11-30 10:00:00"},
        {"y", "2026-01-31 10:00:00", "2026-02-02 10:00:00", "2026-01-29 10:00:00"},
        {"d", "2026-01-31 10:00:00", "2026-02-02 10:00:00", "2026-01-29 10:00:00"},
        {"w", "2026-01-31 10:00:00", "2026-02-02 10:00:00", "2026-01-29 10:00:00"},
        {"ww", "2026-01-31 10:00:00", "2026-02-14 10:00:00", "2026-01-17 10:00:00"},
        {"h", "2026-01-31 10:00:00", "2026-01-31 12:00:00", "2026-01-31 08:00:00"},
        {"n", "2026-01-31 10:00:00", "2026-01-31 10:02:00", "2026-01-31 09:58:00"},
        {"s", "2026-01-31 10:00:00", "2026-01-31 10:00:02", "2026-01-31 09:59:58"},
    };
    // Numbers at a half and their whole numbers, in SQL and in text.
    const struct {
        const char *number;
        int whole;
    } numbers[] = {{"0.5", 0},   {"1.5", 2},   {"2.5", 2},   {"-0.5", 0},
                   {"-1.5", -2}, {"-2.5", -2}, {"'1.5'", 2}, {"' -2.5 '", -2}};
    std::vector<MadeCase> halves;
    for (const auto &i : intervals)
        for (const auto &n : numbers) {
            const char *lands = n.whole == 0 ? i.none : n.whole > 0 ? i.two : i.minusTwo;
            halves.push_back(
                {std::string("DateAdd('") + i.interval + "'," + n.number + ",'2026-01-31 10:00:00')", lands});
        }
    checkMadeInEveryLanguage(halves, Dialect::Jet);

    checkInEveryLanguage(
        {
            {"DateAdd('d',1.6,'2026-03-15')", "2026-03-17 00:00:00"},
            {"DateAdd('m',0.6,'2026-01-31')", "2026-02-28 00:00:00"},
            {"DateAdd('h',1.5,'2026-03-15 10:00:00')", "2026-03-15 12:00:00"},
            {"DateAdd('d',-0.6,'2026-03-15')", "2026-03-14 00:00:00"},
            {"DateAdd('d','2.50000000000000001','2026-03-15')", "2026-03-18 00:00:00"}, // past the half
            {"DateAdd('s',2147483647.4,'1980-01-01')", "2048-01-19 03:14:07"},
            // moved outside the dates
            {"DateAdd('d',-1,'0100-01-01')", "ERROR: DateAdd: invalid procedure call or argument"},
            {"DateAdd('s',1,'9999-12-31 23:59:59')", "ERROR: DateAdd: invalid procedure call or argument"},
            {"DateAdd('yyyy',0.6,'9999-03-01')", "ERROR: DateAdd: invalid procedure call or argument"},
            {"DateAdd('m',-1.5,'0100-02-15')", "ERROR: DateAdd: invalid procedure call or argument"},
            {"DateAdd('q',-2147483648.5,'2026-03-15')", "ERROR: DateAdd: invalid procedure call or argument"},
            // a number beyond the Long
            {"DateAdd('s',2147483647.5,'1980-01-01')", "ERROR: DateAdd: overflow"},
            {"DateAdd('d',-2147483649,'2026-03-15')", "ERROR: DateAdd: overflow"},
            // a date that is none
            {"DateAdd('d',1,'abc')", "ERROR: DateAdd: type mismatch"},
            {"DateAdd('d',1,'2026-02-30')", "ERROR: DateAdd: type mismatch"},
            {"DateAdd('d',1,'0099-12-31')", "ERROR: DateAdd: type mismatch"},
            {"DateAdd('d',1,x'00')", "ERROR: DateAdd: type mismatch"},
            {"DateAdd('d',1,2958466)", "ERROR: DateAdd: overflow"}, // the serial of 10000-01-01
            {"DateAdd('d',1,46096.5)", "2026-03-16 12:00:00"},      // a serial that is one
            {"DateAdd('d',1,NULL)", "NULL"},
            {"DateAdd('d',NULL,'abc')", "NULL"},
        },
        Dialect::Jet);
}

// Every function that takes a date answers one that is none as the engine
// does: text that writes no date (or a blob) is its type mismatch, a serial
// number beyond the years 100 to 9999 (or an infinity) its overflow, NULL is
// NULL; never NULL for what is no date. Format shows text that is no date as
// it is, as it shows any text its pattern cannot.
TEST_P(JetExt, EveryDateFunctionRefusesWhatIsNoDate)
{
    // Each function with X for its date, and the name its errors carry.
    const struct {
        const char *call;
        const char *name;
    } functions[] = {
        {"CDate(X)", "CDate"},
        {"DateValue(X)", "DateValue"},
        {"Year(X)", "Year"},
        {"Month(X)", "Month"},
        {"Day(X)", "Day"},
        {"Hour(X)", "Hour"},
        {"Minute(X)", "Minute"},
        {"Second(X)", "Second"},
        {"Weekday(X)", "Weekday"},
        {"DatePart('yyyy',X)", "DatePart"},
        {"DatePart('x',X)", "DatePart"}, // the date is read before the interval, as DateAdd reads it
        {"DateDiff('d',X,'2024-01-01')", "DateDiff"},
        {"DateDiff('s','2024-01-01',X)", "DateDiff"},
        {"DateAdd('d',1,X)", "DateAdd"},
        {"Format(X,'yyyy-mm-dd')", "Format"},
        {"Format(X,'Long Date')", "Format"},
    };
    // Dates that are none, and what Format shows of them (nullptr: its error).
    const struct {
        const char *date;
        const char *error;
        const char *formatShows;
    } dates[] = {
        {"'abc'", "type mismatch", "abc"},
        {"''", "type mismatch", ""},
        {"' '", "type mismatch", " "},
        {"'2024-02-30'", "type mismatch", "2024-02-30"}, // no such day
        {"'2024-13-01'", "type mismatch", "2024-13-01"},
        {"'2024-03-01 25:00'", "type mismatch", "2024-03-01 25:00"},
        {"'0099-12-31'", "type mismatch", "0099-12-31"}, // before the year 100
        {"'2024-03-01x'", "type mismatch", "2024-03-01x"},
        {"2958466", "overflow", nullptr}, // the serial of 10000-01-01
        {"-657435", "overflow", nullptr}, // the serial of 0099-12-31
        {"2958466.0", "overflow", nullptr},
        {"1e300", "overflow", nullptr},
        {"-9223372036854775808", "overflow", nullptr},
        {"-1e308*10", "overflow", nullptr}, // an infinity
    };
    const auto call = [](const char *form, const char *date) {
        std::string c = form;
        return c.replace(c.find('X'), 1, date);
    };
    std::vector<MadeCase> cases;
    for (const auto &f : functions) {
        const bool format = std::string(f.name) == "Format";
        const std::string error = std::string("ERROR: ") + f.name + ": ";
        for (const auto &d : dates)
            cases.push_back(
                {call(f.call, d.date), format && d.formatShows ? d.formatShows : error + d.error});
        cases.push_back({call(f.call, "NULL"), "NULL"});
        // a blob is no date either; Format writes what it cannot format as CStr does
        if (!format)
            cases.push_back({call(f.call, "x'00'"), error + "type mismatch"});
    }
    checkMadeInEveryLanguage(cases, Dialect::Jet);

    checkInEveryLanguage(
        {
            // the first and the last date still answered
            {"Year(-657434)", "100"},
            {"Weekday(2958465)", "6"},
            {"DatePart('yyyy',2958465.99998843)", "9999"},
            {"Format(2958465,'yyyy-mm-dd')", "9999-12-31"},
            {"DateValue('9999-12-31 23:59:59')", "9999-12-31 00:00:00"},
            // a pattern of literals alone shows them for any number
            {"Format(1e300,'\"x\"')", "x"},
            // a number pattern takes any number
            {"Format(2958466,'0.00')", "2958466.00"},
            // DateDiff's count is not cut to the 32 bits of a Long
            {"DateDiff('s','0100-01-01','9999-12-31 23:59:59')", "312413759999"},
            {"DateDiff('d',NULL,'abc')", "NULL"},
            {"DatePart(NULL,'abc')", "NULL"},
        },
        Dialect::Jet);
}

// Round answers the decimal rounding of its number, halves to the even
// neighbour, in the digits the number is written with: never beyond the
// doubles, and never with fewer digits than it has.
TEST_P(JetExt, RoundKeepsEveryDigit)
{
    checkInEveryLanguage({
        {"jet_round(1e300,9)", "1.0e+300"},
        {"jet_round(-1.7976931348623157e308,15)", "-1.79769313486232e+308"},
        {"jet_round(9e999,2)", "ERROR: Round: overflow"},
        {"jet_round(99999999999999.99,2) = 99999999999999.99", "1"},
        {"jet_round(99999999999999.99,1) = 100000000000000", "1"},
        {"jet_round(1234567890123.4567,3) = 1234567890123.457", "1"},
        {"jet_round(-1234567890123.4565,3) = -1234567890123.456", "1"},
        {"jet_round(0.1 + 0.2,15) = 0.3", "1"},
        {"jet_round(0.0006,3)", "0.001"},
        {"jet_round(0.0005,3)", "0.0"},
        {"jet_round(0.0015,3)", "0.002"},
        {"jet_round(0.125,2)", "0.12"},
        {"jet_round(-2.5)", "-2.0"},
        {"jet_round(0.5)", "0.0"},
        {"jet_round(1.5)", "2.0"},
        {"jet_round(1e-20,15)", "0.0"},
        {"jet_round(123456.785,2)", "123456.78"},
    });
}

// CLng reads whole numbers in text exactly, beyond the 53 bits of a double.
TEST_P(JetExt, CLngReadsWholeTextExactly)
{
    checkInEveryLanguage({
        {"jet_clng('9223372036854775807')", "9223372036854775807"},
        {"jet_clng(' -9223372036854775808 ')", "-9223372036854775808"},
        {"jet_clng('9007199254740993')", "9007199254740993"},
        {"jet_clng('9007199254740993.5')", "9007199254740994"},
        {"jet_clng('9007199254740994.5')", "9007199254740994"},
        {"jet_clng('-9007199254740993.50001')", "-9007199254740994"},
        {"jet_clng('9223372036854775806.5')", "9223372036854775806"},
        {"jet_clng('9223372036854775807.5')", "ERROR: CLng: overflow"},
        {"jet_clng('9223372036854775808')", "ERROR: CLng: overflow"},
        {"jet_clng('-9223372036854775809')", "ERROR: CLng: overflow"},
        {"jet_clng('18446744073709551616')", "ERROR: CLng: overflow"},
        {"jet_clng('-0.5')", "0"},
        {"jet_clng('-1.5')", "-2"},
        // past the half by a digit after the 5: up, whatever the whole part
        {"jet_clng('2.51')", "3"},
        {"jet_clng('-4.500001')", "-5"},
        {"jet_clng('9007199254740994.50000000000000000001')", "9007199254740995"},
        {"jet_clng('1e3')", "1000"},
    });
}

// Zero is written 0, also when a calculation leaves it negative.
TEST_P(JetExt, ZeroHasNoSign)
{
    checkInEveryLanguage({
        {"jet_cstr(jet_round(-0.4))", "0"},
        {"jet_cstr(jet_round(-0.004,2))", "0"},
        {"jet_str(jet_round(-0.4))", " 0"},
        {"jet_cstr(jet_fix(-0.4))", "0"},
        {"jet_cstr(-0.0)", "0"},
        {"jet_str(-0.0)", " 0"},
        {"jet_format(-0.0)", "0"},
        {"jet_cstr(-0.5)", "-0.5"},
    });
}

// A percent multiplies by 100 even where the product lies beyond the doubles.
TEST_P(JetExt, PercentOfTheLargestNumbers)
{
    checkInEveryLanguage({
        {"jet_format(1e308,'0%') = jet_format(1e308,'0') || '00%'", "1"},
        {"jet_format(-1.7976931348623157e308,'0.0%') = jet_format(-1.7976931348623157e308,'0') || '00.0%'",
         "1"},
        {"substr(jet_format(1e308,'#,##0%'),1,8)", "10,000,0"},
        {"length(jet_format(1e306,'0%'))", "310"}, // 309 digits, multiplied as ever
        {"jet_format(0.256,'0.0%')", "25.6%"},
    });
}

// Format rounds a number as it is written, in the shortest decimal text that
// reads back as it, and a half away from zero, as the program's display
// formats do: not the binary double (2.675 is stored as 2.67499999...), and
// not a half to the even neighbour, which is Round's rule.
TEST_P(JetExt, FormatRoundsTheDecimalHalfAwayFromZero)
{
    checkInEveryLanguage({
        {"jet_format(2.675,'0.00')", "2.68"},
        {"jet_format(0.125,'0.00')", "0.13"},
        {"jet_format(2.5,'0')", "3"},
        {"jet_format(-2.5,'0')", "-3"},
        {"jet_format(1.005,'0.00')", "1.01"},
        {"jet_format(1234.5,'#,##0')", "1,235"},
        {"jet_format(1.115,'Fixed')", "1.12"},
        {"jet_format(0.125,'Standard')", "0.13"},
        {"jet_format(0.000125,'Percent')", "0.01%"},
        {"jet_format(0.0125,'0.0%')", "1.3%"},
        {"jet_format(1.125,'0.00E+00')", "1.13E+00"},
        {"jet_format(-0.5,'0;(0)')", "(1)"},
        {"jet_format('2.675','0.00')", "2.68"},
        {"jet_format(99.995,'0.00')", "100.00"},
        {"jet_format(0.5,'#')", "1"},
        {"jet_format(0.4,'#')", ""},
        // Round itself keeps the even neighbour
        {"jet_round(2.5)", "2.0"},
        {"jet_round(0.125,2)", "0.12"},
    });
}

// Each number pattern gives the text the Jet engine writes: digits fill the
// placeholders from the right with literals between them, the first
// placeholder taking any more; a 0 writes a digit where # writes none.
TEST_P(JetExt, FormatWritesEveryNumberPattern)
{
    checkInEveryLanguage({
        // digits and literals mixed
        {"jet_format(1234567890,'(000) 000-0000')", "(123) 456-7890"},
        {"jet_format(4567890,'(###) ###-####')", "() 456-7890"},
        {"jet_format(4567890,'(000) 000-0000')", "(000) 456-7890"},
        {"jet_format(987654321,'0-0')", "98765432-1"},
        {"jet_format(20240301,'0000/00/00')", "2024/03/01"},
        {"jet_format(1234,'00:00')", "12:34"},
        {"jet_format(5,'0##')", "005"},
        // quoted texts and sections, a ';' inside quotes being no section's end
        {"jet_format(0,'0;-0;\"zero\"')", "zero"},
        {"jet_format(-3,'0;-0;\"zero\"')", "-3"},
        {"jet_format(12,'\"a;b\"0')", "a;b12"},
        {"jet_format(-12,'0;\"a;b\"0')", "a;b12"},
        {"jet_format(-5,'0;;\"z\"')", "-5"}, // an empty section is the first one
        {"jet_format(0,'0;;\"z\"')", "z"},
        {"jet_format(-5,'0;')", "-5"},
        {"jet_format(-0.001,'0.00;(0.00)')", "(0.00)"},
        {"jet_format(NULL,'0;-0;0;\"none\"')", "none"}, // the fourth section is NULL's
        {"jet_format(NULL,'0;-0;0')", "NULL"},
        // a backslash shows the character after it
        {"jet_format(5,'0\\%')", "5%"},
        {"jet_format(5,'\\$0.00')", "$5.00"},
        {"jet_format(5,'0\\\\')", "5\\"},
        {"jet_format(5,'0\\元')", "5元"},
        {"jet_format(-5,'$0.00')", "-$5.00"}, // the sign before everything
        {"jet_format(-12,'\"¥\"#,##0.00\" 元\"')", "-¥12.00 元"},
        // optional digits
        {"jet_format(0.5,'#.##')", ".5"},
        {"jet_format(3,'0.##')", "3."},
        {"jet_format(1.25,'0.0#')", "1.25"},
        {"jet_format(1,'0.0#')", "1.0"},
        {"jet_format(0,'#')", ""},
        {"jet_format(0,'#,##0')", "0"},
        {"jet_format(12.5,'.00')", "12.50"},
        // scientific
        {"jet_format(7,'0.00E+00')", "7.00E+00"},
        {"jet_format(12345,'0.00E+00')", "1.23E+04"},
        {"jet_format(12345,'00.00E+00')", "12.35E+03"},
        {"jet_format(99999,'0.00E+00')", "1.00E+05"},
        {"jet_format(0.5,'0.00E-00')", "5.00E-01"},
        {"jet_format(5,'0.00E-00')", "5.00E00"},
        {"jet_format(-5,'0.00e+00')", "-5.00e+00"},
        {"jet_format(0,'0.00E+00')", "0.00E+00"},
        {"jet_format(86000,'0.###E+0')", "8.6E+4"},
        {"jet_format(1e300,'0.0E+000')", "1.0E+300"},
        {"jet_format(1234.5,'Scientific')", "1.23E+03"},
        // commas after the last integer digit divide by a thousand each
        {"jet_format(100000000,'##0,,')", "100"},
        {"jet_format(1234567890,'#,##0,,')", "1,235"},
        {"jet_format(499,'0,')", "0"},
        {"jet_format(500,'0,')", "1"},
        // exact integers past 2^53, as CStr writes them
        {"jet_format(9223372036854775807,'0')", "9223372036854775807"},
        {"jet_format(-9223372036854775808,'#,##0')", "-9,223,372,036,854,775,808"},
        {"jet_format(9007199254740993,'0.00')", "9007199254740993.00"},
        {"jet_format('18446744073709551615','0')", "18446744073709551615"},
        {"jet_format(123456789012345678,'0%')", "12345678901234567800%"},
        {"jet_format(9223372036854775807,'0,')", "9223372036854776"},
        // a date is its serial number
        {"jet_format('2024-03-01 12:00:00','0.00')", "45352.50"},
        {"jet_format('1899-12-29 06:00:00','0.00')", "-1.25"},
        // the named words
        {"jet_format(0,'Yes/No')", "No"},
        {"jet_format(-2,'yes/no')", "Yes"},
        {"jet_format(0.0,'True/False')", "False"},
        {"jet_format(0.5,'On/Off')", "On"},
        {"jet_format('x','Yes/No')", "x"},
        // literals alone
        {"jet_format(5,'\"x\"')", "x"},
        {"jet_format(5,'-')", "-"},
    });
}

// The 12-hour markers set the clock and are written in the case the pattern
// writes them, the one before noon as its first half, the one from noon on as
// its second; the markers are found as they are written: in any case, never
// inside a literal.
TEST_P(JetExt, FormatWritesTheTwelveHourMarkersAsThePatternDoes)
{
    checkInEveryLanguage({
        {"jet_format('2026-01-01 15:00:00','h:nn AM/PM')", "3:00 PM"},
        {"jet_format('2026-01-01 09:00:00','h:nn AM/PM')", "9:00 AM"},
        {"jet_format('2026-01-01 00:30:00','hh:nn am/pm')", "12:30 am"},
        {"jet_format('2026-01-01 15:00:00','hh:nn am/pm')", "03:00 pm"},
        {"jet_format('2026-01-01 03:00:00','h A/P')", "3 A"},
        {"jet_format('2026-01-01 12:00:00','h A/P')", "12 P"},
        {"jet_format('2026-01-01 03:00:00','h a/p')", "3 a"},
        {"jet_format('2026-01-01 15:00:00','h a/p')", "3 p"},
        {"jet_format('2026-01-01 15:00:00','h AMPM')", "3 PM"},
        {"jet_format('2026-01-01 15:00:00','h AmPm')", "3 PM"},
        {"jet_format('2026-01-01 03:00:00','h ampm')", "3 AM"},
        // a marker inside a literal is text, and sets no 12-hour clock
        {"jet_format('2026-01-01 15:00:00','\"AM/PM\" h')", "AM/PM 15"},
        {"jet_format('2026-01-01 15:00:00','\\A\\M/\\P\\M h')", "AM/PM 15"},
        {"jet_format('2026-01-01 15:04:05','MEDIUM TIME')", "03:04 PM"},
        // the program's own month
        {"jet_format('2026-01-01 15:00:00','yyyy年mm月')", "2026年01月"},
        {"jet_format('1900-01-01 00:00:01','yyyy年mm月')", "1900年01月"},
        // the other date codes, each the longest it can be
        {"jet_format('2024-03-01 15:04:05','yyy')", "2461"}, // yy, then the day of the year
        {"jet_format('2024-03-01','ddddddd')", "2024年3月1日1"},
        {"jet_format('2024-03-01','ddddd')", "2024-03-01"},
        {"jet_format('2024-03-01','aaaa oooo')", "星期五 三月"},
        {"jet_format('2024-03-01 15:04:05','ttttt')", "15:04:05"},
        {"jet_format('2024-03-01 15:04:05','c')", "2024-03-01 15:04:05"},
        {"jet_format('2024-03-01','c')", "2024-03-01"},
        {"jet_format(0.25,'General Date')", "06:00:00"}, // day zero: the time alone
        {"jet_format('2024-03-01 10:05:07','mm:ss')", "05:07"},
        {"jet_format('2024-03-01 10:05:07','h \"h\" m')", "10 h 5"},
        {"jet_format('2024-03-01','mmmm d, yyyy')", "March 1, 2024"},
        {"jet_format('2024-03-01','yyyy.mm.dd')", "2024.03.01"},
        {"jet_format('2024-03-01','Mmm-YY')", "Mar-24"},
    });
}

// A pattern the Jet engine reads otherwise than as the text it shows is
// refused, never answered with another text: a letter of a code where it makes
// none, the text patterns, a point, exponent or comma out of place, an open
// quote or escape, more than four sections, and a pattern past 255
// characters, which is not cut short.
TEST_P(JetExt, FormatRefusesAPatternItCannotWriteAsTheEngineWould)
{
    checkInEveryLanguage({
        {"jet_format(5,'0 pcs')", "ERROR: Format: invalid pattern"},
        {"jet_format(5,'0 kg')", "5 kg"},
        {"jet_format(5,'0E0')", "ERROR: Format: invalid pattern"},
        {"jet_format(5,'0.0.0')", "ERROR: Format: invalid pattern"},
        {"jet_format(5,',0')", "ERROR: Format: invalid pattern"},
        {"jet_format(5,'0.0,0')", "ERROR: Format: invalid pattern"},
        {"jet_format(5,'.')", "ERROR: Format: invalid pattern"}, // a point, but no digit
        {"jet_format(0.5,'%')", "ERROR: Format: invalid pattern"},
        {"jet_format(5,'#0.0E+00')", "ERROR: Format: invalid pattern"},
        {"jet_format(5,'0.0E+')", "ERROR: Format: invalid pattern"},
        {"jet_format(5,'0;1;2;3;4')", "ERROR: Format: invalid pattern"},
        {"jet_format(5,';0')", "ERROR: Format: invalid pattern"},
        {"jet_format(NULL,'0;-0;0;0')", "ERROR: Format: invalid pattern"},
        {"jet_format(5,'\"abc')", "ERROR: Format: invalid pattern"},
        {"jet_format(5,'0\\')", "ERROR: Format: invalid pattern"},
        {"jet_format(5,'@@@')", "ERROR: Format: invalid pattern"},
        {"jet_format('abc','>')", "ERROR: Format: invalid pattern"},
        {"jet_format('2024-03-01','t')", "ERROR: Format: invalid pattern"},
        {"jet_format('2024-03-01','yyyy-mm-ddThh:nn')", "ERROR: Format: invalid pattern"},
        {"jet_format('2024-03-01','yyyy-mm-dd\"T\"hh:nn')", "2024-03-01T00:00"},
        {"jet_format('2024-03-01','p')", "ERROR: Format: invalid pattern"},
        {"jet_format('2024-03-01','a')", "ERROR: Format: invalid pattern"},
        {"jet_format('2024-03-01','yyyy%')", "ERROR: Format: invalid pattern"},
        {"jet_format(NULL,'t')", "ERROR: Format: invalid pattern"},
        {"jet_format(5, printf('%.255d', 0)) = printf('%.255d', 5)", "1"},
        {"jet_format(5, printf('%.256d', 0))", "ERROR: Format: pattern longer than 255 characters"},
        {"jet_format('2024-03-01', 'yyyy' || printf('%250s', '') || '年') = '2024' || printf('%250s', '') || "
         "'年'",
         "1"}, // 255 characters, more bytes
        {"jet_format('2024-03-01', 'yyyy' || printf('%251s', '') || '年')",
         "ERROR: Format: pattern longer than 255 characters"},
        // what no pattern can show is written as CStr writes it
        {"jet_format('abc','0.00')", "abc"},
        {"jet_format('abc','\"x\"')", "abc"},
    });
}

// An infinity, as a REAL overflow makes it, is no number any function
// answers for: an overflow, never passed on and never written "inf", also
// where a date is expected, as any number beyond the dates.
TEST_P(JetExt, AnInfinityIsAnOverflowToEveryFunction)
{
    checkInEveryLanguage({
        {"typeof(1e308*10)", "real"},
        {"jet_cdbl(1e308*10)", "ERROR: CDbl: overflow"},
        {"jet_cdbl(-1e308*10)", "ERROR: CDbl: overflow"},
        {"jet_int(1e308*10)", "ERROR: Int: overflow"},
        {"jet_fix(-1e308*10)", "ERROR: Fix: overflow"},
        {"jet_round(1e308*10,2)", "ERROR: Round: overflow"},
        {"jet_round(1,1e308*10)", "ERROR: Round: overflow"},
        {"jet_nz(1e308*10)", "ERROR: Nz: overflow"},
        {"jet_nz(NULL,1e308*10)", "ERROR: Nz: overflow"},
        {"jet_nz(1e308,0)", "1.0e+308"},
        {"jet_cstr(1e308*10)", "ERROR: CStr: overflow"},
        {"jet_str(1e308*10)", "ERROR: Str: overflow"},
        {"jet_format(1e308*10)", "ERROR: Format: overflow"},
        {"jet_format(1e308*10,'0.00')", "ERROR: Format: overflow"},
        {"jet_format(-1e308*10,'Standard')", "ERROR: Format: overflow"},
        {"jet_format(1e308*10,'yyyy')", "ERROR: Format: overflow"},
        {"jet_format(1e308*10,'General Number')", "ERROR: Format: overflow"},
        {"jet_clng(1e308*10)", "ERROR: CLng: overflow"},
        {"jet_val(1e308*10)", "ERROR: Val: overflow"},
        {"jet_sgn(-1e308*10)", "ERROR: Sgn: overflow"},
        {"jet_left('abc',1e308*10)", "ERROR: Left: overflow"},
        {"jet_dateadd('d',1e308*10,'2024-03-01')", "ERROR: DateAdd: overflow"},
        {"jet_dateserial(2024,1e308*10,1)", "ERROR: DateSerial: overflow"},
        {"jet_cdate(1e308*10)", "ERROR: CDate: overflow"},
        {"jet_year(-1e308*10)", "ERROR: Year: overflow"},
    });
}

// A negative serial number is a day before 1899-12-30 and, apart, the time of
// that day: its whole part cut toward zero is the day, the fraction's size the
// time, wherever a number is read as a date; and a date before day zero is
// written back as that serial.
TEST_P(JetExt, NegativeSerialsKeepTheTimeOfDayApart)
{
    checkInEveryLanguage({
        {"jet_cdate(-0.5)", "1899-12-30 12:00:00"},
        {"jet_cdate(-1.25)", "1899-12-29 06:00:00"},
        {"jet_cdate(-1)", "1899-12-29 00:00:00"},
        {"jet_cdate(-2.75)", "1899-12-28 18:00:00"},
        {"jet_cdate(-657434.5)", "0100-01-01 12:00:00"},
        {"jet_cdate(0.5)", "1899-12-30 12:00:00"},
        {"jet_cdate(1.25)", "1899-12-31 06:00:00"},
        {"jet_datevalue(-1.25)", "1899-12-29 00:00:00"},
        {"jet_year(-1.25) || '-' || jet_month(-1.25) || '-' || jet_day(-1.25)", "1899-12-29"},
        {"jet_hour(-1.25)", "6"},
        {"jet_minute(-0.0104166666666667)", "15"},
        {"jet_weekday(-1.25)", "6"},
        {"jet_datepart('h',-1.75)", "18"},
        {"jet_datediff('h',-1.25,0)", "18"},
        {"jet_dateadd('h',1,-1.25)", "1899-12-29 07:00:00"},
        {"jet_format(-0.5,'yyyy-mm-dd hh:nn')", "1899-12-30 12:00"},
        {"jet_format(-1.25,'General Date')", "1899-12-29 06:00:00"},
        {"jet_format('1899-12-28 18:00:00','0.00')", "-2.75"},
    });
}

// A 12-hour marker written in both small letters and capitals, which the
// engine does not describe, is written in capitals, as the program's lists
// show "Am/Pm"; in small letters only when the pattern writes it so.
TEST_P(JetExt, FormatWritesAMixedCaseTwelveHourMarkerInCapitals)
{
    checkInEveryLanguage({
        {"jet_format('2026-01-01 15:00:00','h:nn Am/Pm')", "3:00 PM"},
        {"jet_format('2026-01-01 09:00:00','h:nn Am/Pm')", "9:00 AM"},
        {"jet_format('2026-01-01 12:30:00','h:nn aM/pM')", "12:30 PM"},
        {"jet_format('2026-01-01 00:30:00','h:nn aM/pM')", "12:30 AM"},
        {"jet_format('2026-01-01 15:00:00','h:nn AM/pm')", "3:00 PM"},
        {"jet_format('2026-01-01 09:00:00','h:nn am/PM')", "9:00 AM"},
        {"jet_format('2026-01-01 15:00:00','h A/p')", "3 P"},
        {"jet_format('2026-01-01 03:00:00','h A/p')", "3 A"},
        {"jet_format('2026-01-01 15:00:00','h a/P')", "3 P"},
        {"jet_format('2026-01-01 03:00:00','h a/P')", "3 A"},
        {"jet_format('2026-01-01 15:00:00','hh:nn:ss Am/Pm')", "03:00:00 PM"},
    });
}

// "Currency" is the money format the program's lists show: the yuan sign
// before the figure, and the minus between them, the same in every language
// the process runs in.
TEST_P(JetExt, FormatWritesCurrencyAsTheProgramShowsMoney)
{
    checkInEveryLanguage({
        {"jet_format(-3456.789,'Currency')", "¥-3,456.79"},
        {"jet_format(3456.789,'Currency')", "¥3,456.79"},
        {"jet_format(1234567.891,'currency')", "¥1,234,567.89"},
        {"jet_format(0,'CURRENCY')", "¥0.00"},
        {"jet_format(0.005,'Currency')", "¥0.01"},
        {"jet_format(-12,'Currency')", "¥-12.00"},
        {"jet_format('-1234.5','Currency')", "¥-1,234.50"},
        {"jet_format(NULL,'Currency')", "NULL"},
        {"jet_format('abc','Currency')", "abc"},
        // the other named formats keep their own form
        {"jet_format(-3456.789,'Standard')", "-3,456.79"},
        {"jet_format(-3456.789,'Fixed')", "-3456.79"},
    });
}

// A number too large or too small for plain digits is written with a capital
// E, a sign and two digits at least, wherever a function writes it as CStr
// does.
TEST_P(JetExt, NumbersAreWrittenWithACapitalExponent)
{
    checkInEveryLanguage({
        {"jet_cstr(0.00001)", "1E-05"},
        {"jet_cstr(1e15)", "1E+15"},
        {"jet_cstr(-1.5e-300)", "-1.5E-300"},
        {"jet_cstr(123456789012345.0)", "123456789012345"},
        {"jet_cstr(0.0001)", "0.0001"},
        {"jet_str(1e-7)", " 1E-07"},
        {"jet_str(-2.5e16)", "-2.5E+16"},
        {"jet_format(1e20)", "1E+20"},
        {"jet_format(1e20,'General Number')", "1E+20"},
        {"jet_format(-1e-20,'')", "-1E-20"},
    });
}

// A year of two digits is one of the window the engine reads them in: 0 to 29
// are 2000 to 2029, 30 to 99 are 1930 to 1999; months and days out of range
// carry over from there.
TEST_P(JetExt, DateSerialReadsATwoDigitYearInItsWindow)
{
    checkInEveryLanguage({
        {"jet_dateserial(26,1,1)", "2026-01-01 00:00:00"},
        {"jet_dateserial(99,1,1)", "1999-01-01 00:00:00"},
        {"jet_dateserial(0,1,1)", "2000-01-01 00:00:00"},
        {"jet_dateserial(29,12,31)", "2029-12-31 00:00:00"},
        {"jet_dateserial(30,1,1)", "1930-01-01 00:00:00"},
        {"jet_dateserial(99,12,32)", "2000-01-01 00:00:00"},
        {"jet_dateserial(0,0,1)", "1999-12-01 00:00:00"},
        {"jet_dateserial(0,3,0)", "2000-02-29 00:00:00"},
        {"jet_dateserial('26',' 2 ','28')", "2026-02-28 00:00:00"},
        {"jet_dateserial(29.9,1,1)", "1930-01-01 00:00:00"}, // rounded first
        {"jet_dateserial(100,1,1)", "0100-01-01 00:00:00"},
        {"jet_dateserial(-1,1,1)", "ERROR: DateSerial: invalid procedure call or argument"},
    });
}

// Format writes a double in the 15 significant digits it holds, as CStr does,
// and zeros past them: not the 16th and 17th digits that only tell one double
// from its neighbour. Whole numbers of an INTEGER keep every digit.
TEST_P(JetExt, FormatWritesADoubleInTheFifteenDigitsItHolds)
{
    checkInEveryLanguage({
        {"jet_format(0.1 + 0.2,'0.00000000000000000')", "0.30000000000000000"},
        {"jet_format(-(0.1 + 0.2),'0.00000000000000000')", "-0.30000000000000000"},
        {"jet_format(0.1 + 0.2,'0.################')", "0.3"},
        {"jet_format('0.30000000000000004','0.00000000000000000')", "0.30000000000000000"},
        {"jet_format(18446744073709551616.0,'0')", "18446744073709600000"}, // 2^64
        {"jet_format(9007199254740993.0,'0')", "9007199254740990"},
        {"jet_format(1 / 3.0,'0.00000000000000000000')", "0.33333333333333300000"},
        {"jet_format(123456789.123456789,'#,##0.000000000')", "123,456,789.123457000"},
        {"jet_format(99999999999999.99,'0.00')", "100000000000000.00"},
        {"jet_format('2024-03-01 01:00:00','0.000000000000000')", "45352.041666666700000"},
        {"jet_format(0.1 + 0.2,'0.00E+00')", "3.00E-01"},
        {"jet_format(0.1 + 0.2,'0.00000000000000000E+00')", "3.00000000000000000E-01"},
        {"jet_format(9007199254740993,'0')", "9007199254740993"},
        {"jet_cstr(0.1 + 0.2)", "0.3"},
    });
}

// The functions of one number answer as the engine does: Log of a number not
// above 0 and Sqr of one below 0 are its "invalid procedure call or
// argument", text that is no number a type mismatch, an infinity and an
// answer beyond the doubles (Exp(710)) an overflow, never NULL, 0 nor an
// infinity passed on; NULL gives NULL. Abs gives a whole number for a whole
// one.
TEST_P(JetExt, MathFunctionsRefuseWhatTheyHaveNoAnswerFor)
{
    checkInEveryLanguage(
        {
            {"Log(0)", "ERROR: Log: invalid procedure call or argument"},
            {"Log(-1)", "ERROR: Log: invalid procedure call or argument"},
            {"Log('-0.5')", "ERROR: Log: invalid procedure call or argument"},
            {"Log('abc')", "ERROR: Log: type mismatch"},
            {"Log('inf')", "ERROR: Log: type mismatch"},
            {"Log(x'31')", "ERROR: Log: type mismatch"},
            {"Log(1e308*10)", "ERROR: Log: overflow"},
            {"Log(-1e308*10)", "ERROR: Log: overflow"},
            {"Log('1e400')", "ERROR: Log: overflow"},
            {"Log(NULL)", "NULL"},
            {"Log(1)", "0.0"},
            {"Log(' 1 ')", "0.0"},
            {"Round(Log(10),10)", "2.302585093"},
            {"Round(Log('2.5'),10)", "0.9162907319"},
            {"Sqr(-1)", "ERROR: Sqr: invalid procedure call or argument"},
            {"Sqr(-1e-300)", "ERROR: Sqr: invalid procedure call or argument"},
            {"Sqr('x')", "ERROR: Sqr: type mismatch"},
            {"Sqr(1e308*10)", "ERROR: Sqr: overflow"},
            {"Sqr(NULL)", "NULL"},
            {"Sqr(4)", "2.0"},
            {"Sqr('9')", "3.0"},
            {"Sqr(0)", "0.0"},
            {"Sqr(-0.0)", "0.0"},
            {"Atn('x')", "ERROR: Atn: type mismatch"},
            {"Atn(1e308*10)", "ERROR: Atn: overflow"},
            {"Atn(-1e308*10)", "ERROR: Atn: overflow"},
            {"Atn(NULL)", "NULL"},
            {"Atn(0)", "0.0"},
            {"Atn(-0.0)", "0.0"},
            {"Round(Atn(1) * 4,10)", "3.1415926536"},
            {"Round(Atn('-1e308'),10)", "-1.5707963268"},
            // e to a power beyond 709.782712893 is no double
            {"Exp(710)", "ERROR: Exp: overflow"},
            {"Exp('1e5')", "ERROR: Exp: overflow"},
            {"Exp(709.78) > 1e308", "1"},
            {"Exp('abc')", "ERROR: Exp: type mismatch"},
            {"Exp('2x')", "ERROR: Exp: type mismatch"},
            {"Exp(1e308*10)", "ERROR: Exp: overflow"},
            {"Exp(-1e308*10)", "ERROR: Exp: overflow"},
            {"Exp(NULL)", "NULL"},
            {"Exp(0)", "1.0"},
            {"Exp(-1000)", "0.0"},
            {"Round(Exp(1),10)", "2.7182818285"},
            {"Round(Exp(' 2 '),6)", "7.389056"},
            // of a whole number a whole number; the least 64-bit one has no
            // magnitude in 64 bits
            {"Abs(-5)", "5"},
            {"Abs(9223372036854775807)", "9223372036854775807"},
            {"Abs(-9223372036854775807)", "9223372036854775807"},
            {"Abs(-9223372036854775808)", "ERROR: Abs: overflow"},
            {"Abs(-2.5)", "2.5"},
            {"Abs(-0.0)", "0.0"},
            {"Abs('-3')", "3.0"},
            {"Abs('abc')", "ERROR: Abs: type mismatch"},
            {"Abs('3x')", "ERROR: Abs: type mismatch"},
            {"Abs('')", "ERROR: Abs: type mismatch"},
            {"Abs(x'31')", "ERROR: Abs: type mismatch"},
            {"Abs(-1e308*10)", "ERROR: Abs: overflow"},
            {"Abs('-1e400')", "ERROR: Abs: overflow"},
            {"Abs(NULL)", "NULL"},
            // angles in radians, of any finite number
            {"Sin(0)", "0.0"},
            {"Sin(-0.0)", "0.0"},
            {"Round(Sin(1),10)", "0.8414709848"},
            {"Round(Sin('-1'),10)", "-0.8414709848"},
            {"Sin('x')", "ERROR: Sin: type mismatch"},
            {"Sin(1e308*10)", "ERROR: Sin: overflow"},
            {"Sin('1e400')", "ERROR: Sin: overflow"},
            {"Sin(NULL)", "NULL"},
            {"Cos(0)", "1.0"},
            {"Round(Cos(1),10)", "0.5403023059"},
            {"Cos('x')", "ERROR: Cos: type mismatch"},
            {"Cos(-1e308*10)", "ERROR: Cos: overflow"},
            {"Cos(NULL)", "NULL"},
            {"Tan(0)", "0.0"},
            {"Round(Tan(1),10)", "1.5574077247"},
            {"Tan('x')", "ERROR: Tan: type mismatch"},
            {"Tan(1e308*10)", "ERROR: Tan: overflow"},
            {"Tan(NULL)", "NULL"},
        },
        Dialect::Jet);
}

// Chr takes the codes of a single-byte character set, 0 to 255, ChrW those of
// 16 bits, -32768 to 65535 (the negative ones as 65536 more); a code is
// rounded as CLng rounds. Any other code is the engine's invalid procedure
// call, as is half a surrogate pair, which no text holds alone; text that is
// no number a type mismatch, a code beyond 32 bits an overflow.
TEST_P(JetExt, ChrAndChrWTakeOnlyTheCodesOfTheirCharacterSets)
{
    checkInEveryLanguage(
        {
            {"Chr(65)", "A"},
            {"Chr(' 97 ')", "a"},
            {"Chr(65.5)", "B"}, // halves to the even code
            {"Chr(66.5)", "B"},
            {"Chr(65.7)", "B"},
            {"Asc(Chr(-0.5))", "0"},
            {"Chr(233)", "é"},
            {"Chr(255)", "ÿ"},
            {"Asc(Chr(0))", "0"},
            {"Len(Chr(0))", "1"},
            {"Chr(256)", "ERROR: Chr: invalid procedure call or argument"},
            {"Chr(255.5)", "ERROR: Chr: invalid procedure call or argument"},
            {"Chr(-1)", "ERROR: Chr: invalid procedure call or argument"},
            {"Chr(20013)", "ERROR: Chr: invalid procedure call or argument"},
            {"Chr('abc')", "ERROR: Chr: type mismatch"},
            {"Chr('')", "ERROR: Chr: type mismatch"},
            {"Chr(3e9)", "ERROR: Chr: overflow"},
            {"Chr(1e308*10)", "ERROR: Chr: overflow"},
            {"Chr(NULL)", "NULL"},
            {"ChrW(20013)", "中"},
            {"ChrW('65')", "A"},
            {"ChrW(65535)", "\xEF\xBF\xBF"},
            {"ChrW(-1)", "\xEF\xBF\xBF"},
            {"ChrW(-32768)", "\xE8\x80\x80"}, // U+8000
            {"ChrW(-21504)", "가"},           // U+AC00
            {"ChrW(44031.5)", "가"},
            {"ChrW(-32769)", "ERROR: ChrW: invalid procedure call or argument"},
            {"ChrW(65536)", "ERROR: ChrW: invalid procedure call or argument"},
            {"ChrW(55357)", "ERROR: ChrW: invalid procedure call or argument"}, // U+D83D
            {"ChrW(-8193)", "ERROR: ChrW: invalid procedure call or argument"}, // U+DFFF
            {"ChrW('x')", "ERROR: ChrW: type mismatch"},
            {"ChrW(2147483648)", "ERROR: ChrW: overflow"},
            {"ChrW(NULL)", "NULL"},
        },
        Dialect::Jet);
}

// Asc and AscW give the code of the first character in the 16 bits the
// engine's texts hold it in (a character beyond U+FFFF by the first half of
// its surrogate pair); an empty text has none and is the engine's invalid
// procedure call, never NULL. A number is read as CStr writes it.
TEST_P(JetExt, AscAndAscWRefuseAnEmptyText)
{
    checkInEveryLanguage(
        {
            {"Asc('')", "ERROR: Asc: invalid procedure call or argument"},
            {"AscW('')", "ERROR: AscW: invalid procedure call or argument"},
            {"Asc(Trim('   '))", "ERROR: Asc: invalid procedure call or argument"},
            {"Asc('Apple')", "65"},
            {"Asc('a')", "97"},
            {"AscW('中文')", "20013"},
            {"Asc('中文')", "20013"},
            {"AscW('😀')", "55357"},
            {"Asc(Chr(255))", "255"},
            {"AscW(ChrW(-1))", "65535"},
            {"Asc(12.5)", "49"},
            {"Asc(-1)", "45"},
            {"Asc(1e308*10)", "ERROR: Asc: overflow"},
            {"Asc(NULL)", "NULL"},
            {"AscW(NULL)", "NULL"},
        },
        Dialect::Jet);
}

// Hex writes a number, rounded to a whole one as CLng rounds, as the
// engine writes a Long: a negative one in its 32 bits of two's complement,
// and one beyond them is an overflow. A number in text is read as a number.
TEST_P(JetExt, HexWritesTheNumberAsALong)
{
    checkInEveryLanguage(
        {
            {"Hex(255)", "FF"},
            {"Hex(459)", "1CB"},
            {"Hex('255')", "FF"},
            {"Hex(0)", "0"},
            {"Hex(2.5)", "2"},
            {"Hex(3.5)", "4"},
            {"Hex(-1)", "FFFFFFFF"},
            {"Hex(2147483647)", "7FFFFFFF"},
            {"Hex(-2147483648)", "80000000"},
            {"Hex(2147483648)", "ERROR: Hex: overflow"},
            {"Hex(-2147483648.6)", "ERROR: Hex: overflow"},
            {"Hex(1e308*10)", "ERROR: Hex: overflow"},
            {"Hex('abc')", "ERROR: Hex: type mismatch"},
            {"Hex(NULL)", "NULL"},
        },
        Dialect::Jet);
}

// Where a text is expected a number is the text CStr writes for it (12, 1E+20),
// not SQLite's (12.0, 1.0e+20): Len(12.0) is 2. An infinity is an overflow.
// Texts keep their answers: Trim takes spaces alone, Replace compares bytes.
TEST_P(JetExt, TextFunctionsReadANumberAsCStrWritesIt)
{
    checkInEveryLanguage(
        {
            {"Len(12.0)", "2"},
            {"Len(-0.5)", "4"},
            {"Len(1e20)", "5"},
            {"Len(12)", "2"},
            {"Len('你好')", "2"},
            {"Len('')", "0"},
            {"Len(NULL)", "NULL"},
            {"Len(1e308*10)", "ERROR: Len: overflow"},
            {"Trim(12.0)", "12"},
            {"LTrim(-2.5)", "-2.5"},
            {"RTrim(1e20)", "1E+20"},
            {"UCase(1.5e-7)", "1.5E-07"},
            {"LCase(1e20)", "1e+20"},
            {"Replace(12.0,'2','x')", "1x"},
            {"Replace(100.0,0,'o')", "1oo"},
            {"Mid(12.0,2)", "2"},
            {"Left(0.5,3)", "0.5"},
            {"Right(12.0,2)", "12"},
            {"Right(1.5e20,3)", "+20"},
            {"InStr(12.0,'.')", "0"},
            {"InStr(1,1e20,'E',0)", "2"},
            {"Mid(-1e308*10,1)", "ERROR: Mid: overflow"},
            {"Replace('a','a',1e308*10)", "ERROR: Replace: overflow"},
            {"Trim('  a b  ')", "a b"},
            {"Trim(' \ta\t ')", "\ta\t"},
            {"LTrim('  a  ')", "a  "},
            {"RTrim('  a  ')", "  a"},
            {"Trim(NULL)", "NULL"},
            {"Replace('aBcb','b','x')", "aBcx"},
            {"Replace('abc','','x')", "abc"},
            {"Replace('abab','ab','')", ""},
            {"Replace('','a','b')", ""},
            {"Replace('aaa','aa','b')", "ba"},
            {"Replace('红茶(特级)','(','（')", "红茶（特级)"},
            {"Replace(NULL,'a','b')", "NULL"},
            {"Replace('a',NULL,'b')", "NULL"},
        },
        Dialect::Jet);
}

// UCase and LCase change every letter that has two cases, not ASCII alone
// (é, full-width Ａ, Greek), and alike in every language the process runs in:
// in Turkish too, i is I and I is i.
TEST_P(JetExt, UCaseAndLCaseChangeEveryLetter)
{
    checkInEveryLanguage(
        {
            {"UCase('tea')", "TEA"},
            {"UCase('ｔｅａ')", "ＴＥＡ"},
            {"UCase('café')", "CAFÉ"},
            {"UCase('αβγ')", "ΑΒΓ"},
            {"UCase('straße')", "STRAßE"},
            {"UCase('i')", "I"},
            {"UCase('红茶tea')", "红茶TEA"},
            {"LCase('ＴＥＡ')", "ｔｅａ"},
            {"LCase('CAFÉ')", "café"},
            {"LCase('I')", "i"},
            {"LCase('ΩMEGA')", "ωmega"},
            {"UCase(x'ff61')", "\xFF"
                               "A"}, // a byte that is no UTF-8 kept as it is
            {"UCase(NULL)", "NULL"},
            {"LCase(NULL)", "NULL"},
        },
        Dialect::Jet);
}

INSTANTIATE_TEST_SUITE_P(Module, JetExt, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<Module> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
