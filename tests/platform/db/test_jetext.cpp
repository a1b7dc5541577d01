// The SQL function library on its own, loaded into a plain SQLite connection.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cctype>
#include <clocale>
#include <cwctype>
#include <ostream>
#include <string>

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

    // The value of one expression as text ("NULL" for null, "ERROR: ..." on failure).
    std::string eval(const char *expr)
    {
        const std::string sql = std::string("SELECT ") + expr;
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
    void check(std::initializer_list<Case> cases)
    {
        for (const Case &c : cases)
            EXPECT_EQ(eval(c.expr), c.result) << c.expr;
    }

    // The cases answered alike with the process in each of the languages
    // above: what the functions read and write is SQL text, which has one
    // decimal point and one case of each ASCII letter whatever the language.
    void checkInOtherLanguages(std::initializer_list<Case> cases)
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
            check(cases);
        }
    }

    // The cases answered alike in "C" and in each of the languages above.
    void checkInEveryLanguage(std::initializer_list<Case> cases)
    {
        check(cases);
        checkInOtherLanguages(cases);
    }

    sqlite3 *db = nullptr;
};

TEST_P(JetExt, FormatDates)
{
    check({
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
    check({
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
        // beyond the doubles: no digits to place
        {"jet_format(9e999,'#,##0.00')", "inf"},
        {"jet_format(-9e999,'0.00')", "-inf"},
        {"jet_format(-9e999,'0.00;(0.00)')", "(inf)"},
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
        {"jet_cstr(1.5e20)", "1.5e+20"}, {"jet_cdbl('1.25')", "1.25"},
        {"jet_cdbl(' -0.5 ')", "-0.5"},  {"jet_cdbl('1,25')", "ERROR: CDbl: type mismatch"},
        {"jet_clng('2.5')", "2"},        {"jet_clng(' 3.5 ')", "4"},
        {"jet_val('  12.5kg')", "12.5"}, {"jet_val('.5')", "0.5"},
        {"jet_val('1 2.5e1')", "125.0"}, {"jet_str(2.5)", " 2.5"},
        {"jet_str('-0.25')", "-0.25"},   {"jet_round('2.675',2)", "2.68"},
        {"jet_int('-2.5')", "-3.0"},     {"jet_fix('-2.5')", "-2.0"},
        {"jet_sgn('-0.5')", "-1"},       {"jet_dateadd('d','1.5','2024-03-01')", "2024-03-02 00:00:00"},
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
        {"jet_format(1234.5,'Currency')", "1,234.50"},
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
        {"jet_cdate('2024-02-30')", "NULL"},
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
        {"jet_year('garbage')", "NULL"},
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

// An argument beyond what its function can answer for gets NULL or the
// function's own error, never a value wrapped around: dates lie in the years
// 100 to 9999, whole numbers within 64 bits, and a count or position may be as
// large as 64 bits hold.
TEST_P(JetExt, ArgumentsBeyondTheirRangeAreRefused)
{
    check({
        // serial numbers beyond the dates
        {"jet_cdate(1e300)", "NULL"},
        {"jet_cdate(-1e300)", "NULL"},
        {"jet_cdate(9e999)", "NULL"},
        {"jet_cdate(2958466)", "NULL"}, // 10000-01-01
        {"jet_cdate(-657435)", "NULL"}, // 0099-12-31
        {"jet_year(1e20)", "NULL"},
        {"jet_format(1e300,'yyyy-mm-dd')", "1e+300"}, // no date: written as CStr writes it
        // text of a year before 100
        {"jet_cdate('0099-12-31')", "NULL"},
        {"jet_datediff('d','0099-12-31','2024-03-01')", "NULL"},
        // moved out of the dates
        {"jet_dateadd('d',-1,'0100-01-01')", "NULL"},
        {"jet_dateadd('d',1e17,'2024-03-01')", "NULL"},
        {"jet_dateadd('ww',1e17,'2024-03-01')", "NULL"},
        {"jet_dateadd('s',9223372036854775807,'2024-03-01')", "NULL"},
        {"jet_dateadd('yyyy',1e18,'2024-03-01')", "NULL"},
        {"jet_dateadd('m',-9e999,'2024-03-01')", "NULL"},
        {"jet_dateadd('d','nan','2024-03-01')", "ERROR: DateAdd: type mismatch"}, // no number
        {"jet_dateserial(9999,12,32)", "NULL"},
        {"jet_dateserial(2026,1,300000000000000)", "NULL"},
        {"jet_dateserial(2026,-9223372036854775808,1)", "NULL"},
        {"jet_dateserial(4294969322,1,1)", "NULL"}, // 2^32 years after 2026, not 2026
        // whole numbers beyond 64 bits
        {"jet_clng(1e300)", "ERROR: CLng: overflow"},
        {"jet_clng(-9e999)", "ERROR: CLng: overflow"},
        {"jet_clng(9223372036854775807.0)", "ERROR: CLng: overflow"}, // 2^63 as a double
        {"jet_clng(9223372036854775807)", "9223372036854775807"},
        {"jet_clng('nan')", "ERROR: CLng: type mismatch"},
        // counts beyond 32 bits taken whole
        {"jet_mid('abc',2,9223372036854775807)", "bc"},
        {"jet_round(2.675,4294967298)", "ERROR: Round: invalid argument"}, // not 2 decimals
        {"jet_instr(1,'abcABC','C',4294967296)", "3"},                     // not 0, binary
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
        {"jet_left('abcdef',' 2.9 ')", "ab"}, // cut toward zero, as a REAL count is
        {"jet_left('abc','1e400')", "ERROR: Left: overflow"},
        {"jet_right('abc','x')", "ERROR: Right: type mismatch"},
        {"jet_right('abc','2')", "bc"},
        {"jet_mid('abc','x')", "ERROR: Mid: type mismatch"},
        {"jet_mid('abc',1,'nan')", "ERROR: Mid: type mismatch"},
        {"jet_mid('abcdef','2','3')", "bcd"},
        {"jet_mid('abc',2,'9223372036854775807')", "bc"},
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

// Round answers the decimal rounding of its number, halves to the even
// neighbour, in the digits the number is written with: never beyond the
// doubles, and never with fewer digits than it has.
TEST_P(JetExt, RoundKeepsEveryDigit)
{
    checkInEveryLanguage({
        {"jet_round(1e300,9)", "1.0e+300"},
        {"jet_round(-1.7976931348623157e308,15)", "-1.79769313486232e+308"},
        {"jet_round(9e999,2)", "Inf"},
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

INSTANTIATE_TEST_SUITE_P(Module, JetExt, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<Module> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
