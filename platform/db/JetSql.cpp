/*
 * Rewrites a Jet statement as SQLite SQL in one walk over a flat token list, without building a
 * syntax tree. translateJet hands data definitions back untouched and gives other statements to a
 * Translator, which cuts the text into tokens and copies what it does not recognise. Parenthesised
 * groups and the arguments of mapped calls are translated by recursion, so a nested select keeps
 * its own row limit. functionMap is the shared table of renamed functions: the translator looks
 * names up in it, and jetExtensionFunctions derives from it the list of extension functions that
 * translated SQL can call.
 */
#include "platform/db/JetSql.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QTime>

namespace pb
{

namespace
{

// A piece of the statement with its text exactly as written, quotes, brackets and # marks
// included. Literals and bracketed names are single tokens, so code that looks for words, commas
// or parentheses cannot mistake their contents for SQL.
struct Tok {
    enum Kind { Space, Word, Number, Str, DqStr, DateLit, Bracket, Punct };
    Kind kind;
    QString text;
};

using Toks = QList<Tok>;

// Any character from U+0080 up counts, letter or not, but tokenize tests for spaces and digits
// first, so a no-break space still separates words.
bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

// ASCII digits and $ can continue a word but not start one: a2 is one word, while 2a is the number
// 2 followed by the word a.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
}

// Each character lands in exactly one token, so joining the texts gives the statement back; the
// translator relies on that to copy what it leaves alone. The order of the tests matters: a quote
// or a bracket swallows its contents before a # or a word inside could be seen. An unclosed quote
// or bracket runs to the end of the text instead of failing.
Toks tokenize(const QString &s)
{
    Toks t;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            t.append({Tok::Space, s.mid(start, i - start)});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                // A doubled quote is an escaped one and does not end the literal: 'it''s' is a
                // single token.
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            t.append({c == QLatin1Char('\'') ? Tok::Str : Tok::DqStr, s.mid(start, i - start)});
        } else if (c == QLatin1Char('#')) {
            // A # without a partner is plain punctuation. With one, everything up to the partner
            // is one token, and dateLiteral decides later whether it holds a date.
            const int close = s.indexOf(QLatin1Char('#'), i + 1);
            if (close < 0) {
                t.append({Tok::Punct, QString(c)});
                ++i;
            } else {
                t.append({Tok::DateLit, s.mid(i, close - i + 1)});
                i = close + 1;
            }
        } else if (c == QLatin1Char('[')) {
            const int close = s.indexOf(QLatin1Char(']'), i + 1);
            i = close < 0 ? n : close + 1;
            t.append({Tok::Bracket, s.mid(start, i - start)});
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                ++i;
            // The exponent is taken only when a digit follows it, with or without a sign: 1.5e-3
            // is one number, but in 2e+x the number is 2 and e starts a word.
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            t.append({Tok::Number, s.mid(start, i - start)});
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            t.append({Tok::Word, s.mid(start, i - start)});
        } else {
            ++i;
            t.append({Tok::Punct, QString(c)});
        }
    }
    return t;
}

bool isPunct(const Tok &k, char c)
{
    return k.kind == Tok::Punct && k.text.size() == 1 && k.text[0] == QLatin1Char(c);
}

bool isWord(const Tok &k, const char *w)
{
    return k.kind == Tok::Word && k.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

// Answers `e` when only spaces are left, so callers must compare with `e` before they read the
// token.
int nextNonSpace(const Toks &t, int i, int e)
{
    while (i < e && t[i].kind == Tok::Space)
        ++i;
    return i;
}

// Searches backwards and answers b - 1 when only spaces are left, so callers must check that the
// result is at least `b` before they read the token.
int prevNonSpace(const Toks &t, int i, int b)
{
    while (i >= b && t[i].kind == Tok::Space)
        --i;
    return i;
}

// Index of the ')' that closes the '(' at `open`, or `e` when there is none.
int matchParen(const Toks &t, int open, int e)
{
    // Counting starts at the opening parenthesis itself, so the depth returns to zero at its own
    // partner and not at that of a nested pair. Parentheses inside literals are not Punct tokens
    // and do not count.
    int depth = 0;
    for (int i = open; i < e; ++i) {
        if (isPunct(t[i], '('))
            ++depth;
        else if (isPunct(t[i], ')') && --depth == 0)
            return i;
    }
    return e;
}

// Takes the bare content, without quotes or escapes, and doubles each single quote: it's becomes
// 'it''s'. Text that is still escaped would come out escaped twice.
QString quoteText(const QString &content)
{
    QString c = content;
    c.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + c + QLatin1Char('\'');
}

// Bare content of a double-quoted token. The length adds one back when the closing quote is
// absent, so an unclosed token keeps its last character: "abc" and "abc without its end both give
// abc.
QString dqContent(const QString &raw)
{
    QString c = raw.mid(1, raw.size() - 2 + (raw.endsWith(QLatin1Char('"')) && raw.size() > 1 ? 0 : 1));
    c.replace(QLatin1String("\"\""), QLatin1String("\""));
    return c;
}

QString sqContent(const QString &raw)
{
    QString c = raw.mid(1, raw.size() - 2 + (raw.endsWith(QLatin1Char('\'')) && raw.size() > 1 ? 0 : 1));
    c.replace(QLatin1String("''"), QLatin1String("'"));
    return c;
}

// #...# as stored text, or empty when it is no date.
QString dateLiteral(const QString &raw)
{
    // Both # marks are present here, because the tokenizer makes a DateLit only from a closed
    // pair.
    const QString body = raw.mid(1, raw.size() - 2).trimmed();
    static const QRegularExpression ymd(
        QStringLiteral(R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:\s+(.*))?$)"));
    // With the year last, the month comes first: 3/1/2024 is the first of March. A month of 13 is
    // refused by the date check further down, not read as a day.
    static const QRegularExpression mdy(QStringLiteral(R"(^(\d{1,2})[-/](\d{1,2})[-/](\d{4})(?:\s+(.*))?$)"));
    static const QRegularExpression tm(
        QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?(?:\.\d+)?\s*(AM|PM|A|P)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    // Answers false for a time that does not exist, such as 25:00. Absent seconds count as zero,
    // and a fraction of a second is matched but dropped.
    auto parseTime = [](const QString &s, QTime &out) {
        const auto m = tm.match(s.trimmed());
        if (!m.hasMatch())
            return false;
        int h = m.captured(1).toInt();
        const int mi = m.captured(2).toInt();
        const int se = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        const QString ap = m.captured(4).toUpper();
        if (!ap.isEmpty()) {
            if (h < 1 || h > 12)
                return false;
            // The remainder turns 12 into 0 before the afternoon's 12 hours are added: 12 AM gives
            // 0, 12 PM gives 12 and 1 PM gives 13.
            h = (h % 12) + (ap.startsWith(QLatin1Char('P')) ? 12 : 0);
        }
        out = QTime(h, mi, se);
        return out.isValid();
    };
    QDate d;
    QString rest;
    if (auto m = ymd.match(body); m.hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        rest = m.captured(4);
    } else if (auto m2 = mdy.match(body); m2.hasMatch()) {
        d = QDate(m2.captured(3).toInt(), m2.captured(1).toInt(), m2.captured(2).toInt());
        rest = m2.captured(4);
    } else {
        // A time alone is stored without a date: #1:30 PM# becomes '13:30:00'.
        QTime t;
        if (parseTime(body, t))
            return quoteText(t.toString(QStringLiteral("HH:mm:ss")));
        return {};
    }
    // The years of a date in the SQL functions and the Jet engine: 100 to 9999
    // (four digits hold no more).
    if (!d.isValid() || d.year() < 100)
        return {};
    // Midnight stands unless a time follows the date. A rest that is no time rejects the whole
    // constant, so #2024-3-1 0:01:01# gives '2024-03-01 00:01:01' but a date followed by other
    // words gives nothing.
    QTime t(0, 0, 0);
    if (!rest.trimmed().isEmpty() && !parseTime(rest, t))
        return {};
    return quoteText(d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                     t.toString(QStringLiteral("HH:mm:ss")));
}

// Date and Time, which take no parentheses in Jet.
constexpr const char *kJetDate = "jet_date";
// Kept outside functionMap because these two names are replaced only when the call has no
// arguments; jetExtensionFunctions has to add them by hand.
constexpr const char *kJetTime = "jet_time";

// Jet functions and what they become. An empty target keeps the name.
const QHash<QString, QString> &functionMap()
{
    // Keys must be lower case, since the lookups use the lowered word. Several keys may share a
    // target, as cint and clng do. A new target that starts with jet_ also enters the list that
    // jetExtensionFunctions gives.
    static const QHash<QString, QString> m = {
        {QStringLiteral("format"), QStringLiteral("jet_format")},
        {QStringLiteral("mid"), QStringLiteral("jet_mid")},
        {QStringLiteral("left"), QStringLiteral("jet_left")},
        {QStringLiteral("right"), QStringLiteral("jet_right")},
        {QStringLiteral("instr"), QStringLiteral("jet_instr")},
        // Not SQLite's length, upper, lower, trim and replace: they read a REAL
        // as 12.0 where Jet reads 12, and upper and lower change ASCII letters alone.
        {QStringLiteral("len"), QStringLiteral("jet_len")},
        {QStringLiteral("ucase"), QStringLiteral("jet_ucase")},
        {QStringLiteral("lcase"), QStringLiteral("jet_lcase")},
        {QStringLiteral("trim"), QStringLiteral("jet_trim")},
        {QStringLiteral("ltrim"), QStringLiteral("jet_ltrim")},
        {QStringLiteral("rtrim"), QStringLiteral("jet_rtrim")},
        {QStringLiteral("replace"), QStringLiteral("jet_replace")},
        {QStringLiteral("cstr"), QStringLiteral("jet_cstr")},
        {QStringLiteral("clng"), QStringLiteral("jet_clng")},
        {QStringLiteral("cint"), QStringLiteral("jet_clng")},
        {QStringLiteral("cdbl"), QStringLiteral("jet_cdbl")},
        {QStringLiteral("csng"), QStringLiteral("jet_cdbl")},
        {QStringLiteral("ccur"), QStringLiteral("jet_cdbl")},
        {QStringLiteral("cdate"), QStringLiteral("jet_cdate")},
        {QStringLiteral("datevalue"), QStringLiteral("jet_datevalue")},
        {QStringLiteral("val"), QStringLiteral("jet_val")},
        {QStringLiteral("str"), QStringLiteral("jet_str")},
        {QStringLiteral("space"), QStringLiteral("jet_space")},
        {QStringLiteral("nz"), QStringLiteral("jet_nz")},
        {QStringLiteral("now"), QStringLiteral("jet_now")},
        {QStringLiteral("year"), QStringLiteral("jet_year")},
        {QStringLiteral("month"), QStringLiteral("jet_month")},
        {QStringLiteral("day"), QStringLiteral("jet_day")},
        {QStringLiteral("hour"), QStringLiteral("jet_hour")},
        {QStringLiteral("minute"), QStringLiteral("jet_minute")},
        {QStringLiteral("second"), QStringLiteral("jet_second")},
        {QStringLiteral("weekday"), QStringLiteral("jet_weekday")},
        {QStringLiteral("datediff"), QStringLiteral("jet_datediff")},
        {QStringLiteral("dateadd"), QStringLiteral("jet_dateadd")},
        {QStringLiteral("datepart"), QStringLiteral("jet_datepart")},
        {QStringLiteral("dateserial"), QStringLiteral("jet_dateserial")},
        {QStringLiteral("round"), QStringLiteral("jet_round")},
        {QStringLiteral("int"), QStringLiteral("jet_int")},
        {QStringLiteral("fix"), QStringLiteral("jet_fix")},
        {QStringLiteral("sgn"), QStringLiteral("jet_sgn")},
        // Not SQLite's char and unicode: they take any code and answer NULL for
        // an empty text where Jet raises an error.
        {QStringLiteral("chr"), QStringLiteral("jet_chr")},
        {QStringLiteral("chrw"), QStringLiteral("jet_chrw")},
        {QStringLiteral("asc"), QStringLiteral("jet_asc")},
        {QStringLiteral("ascw"), QStringLiteral("jet_ascw")},
        // Not SQLite's math functions, which answer NULL, 0 or an infinity
        // where Jet raises an error; nor its hex, which writes a text's bytes.
        {QStringLiteral("abs"), QStringLiteral("jet_abs")},
        {QStringLiteral("log"), QStringLiteral("jet_log")},
        {QStringLiteral("exp"), QStringLiteral("jet_exp")},
        {QStringLiteral("sqr"), QStringLiteral("jet_sqr")},
        {QStringLiteral("sin"), QStringLiteral("jet_sin")},
        {QStringLiteral("cos"), QStringLiteral("jet_cos")},
        {QStringLiteral("tan"), QStringLiteral("jet_tan")},
        {QStringLiteral("atn"), QStringLiteral("jet_atn")},
        {QStringLiteral("hex"), QStringLiteral("jet_hex")},
    };
    return m;
}

// A call in a form of SQLite's own that Jet's function of the same name has
// not: it keeps its name, for SQLite to answer, as SQLite's date('now') does.
// Trim(text, characters) and Log(base, number) are SQLite's alone.
bool sqliteOwnForm(const QString &lw, qsizetype arguments)
{
    // The count decides, not the name alone: Log(8) becomes jet_log(8), while Log(2, 8) stays a
    // call of log.
    static const QStringList twoArguments = {QStringLiteral("trim"), QStringLiteral("ltrim"),
                                             QStringLiteral("rtrim"), QStringLiteral("log")};
    return arguments == 2 && twoArguments.contains(lw);
}

// Holds the tokens of one statement and walks them by index ranges. translateRange handles a
// range, word the keywords and names in it, and function the mapped calls, whose arguments go back
// through translateRange. The tokens are not changed during the walk, so ranges may be read again
// by the recursion.
class Translator
{
public:
    explicit Translator(const QString &sql) : t_(tokenize(sql)) {}

    QString run() { return translateRange(0, int(t_.size())); }

private:
    // Translates the tokens [b, e): a sequence balanced in parentheses.
    QString translateRange(int b, int e)
    {
        // The limit belongs to this call alone. A select inside parentheses is translated by a
        // call of its own, so its LIMIT lands before its closing parenthesis and does not reach
        // the outer select.
        QString out;
        QString limit;
        for (int i = b; i < e;) {
            const Tok &k = t_[i];
            switch (k.kind) {
            case Tok::Punct:
                if (isPunct(k, '(')) {
                    // Without a partner, the group runs to the end of the range and no closing
                    // parenthesis is added, so the unbalanced text stays unbalanced for SQLite to
                    // reject.
                    const int j = matchParen(t_, i, e);
                    out += QLatin1Char('(') + translateRange(i + 1, j);
                    if (j < e)
                        out += QLatin1Char(')');
                    i = j + 1;
                    continue;
                }
                if (isPunct(k, '&'))
                    out += QLatin1String("||");
                else if (isPunct(k, '/'))
                    out += QLatin1String("* 1.0 /"); // Jet divides in floating point
                else if (isPunct(k, ';') && nextNonSpace(t_, i + 1, e) == e)
                    ; // a statement terminator the driver does not want
                else
                    out += k.text;
                ++i;
                continue;
            case Tok::DqStr: {
                // Double quotes mean a string in Jet but a name in SQLite, so the neighbours
                // decide. A dot before it, even across spaces, a dot directly after it, or the
                // word AS before it marks a name, which keeps its quotes. Anything else becomes a
                // single-quoted string: SELECT "a" AS "b" gives SELECT 'a' AS "b".
                const int p = prevNonSpace(t_, i - 1, b);
                const bool afterDot = p >= b && isPunct(t_[p], '.');
                const bool beforeDot = i + 1 < e && isPunct(t_[i + 1], '.');
                const bool afterAs = p >= b && isWord(t_[p], "as");
                if (afterDot || beforeDot || afterAs)
                    out += k.text; // a quoted name
                else
                    out += quoteText(dqContent(k.text));
                ++i;
                continue;
            }
            case Tok::DateLit: {
                // An empty answer means that the text between the marks is no date; the token is
                // then written back as it stood.
                const QString d = dateLiteral(k.text);
                out += d.isEmpty() ? k.text : d;
                ++i;
                continue;
            }
            case Tok::Word:
                i = word(i, e, out, limit);
                continue;
            default:
                out += k.text;
                ++i;
                continue;
            }
        }
        // TOP stands at the start of a select but LIMIT at its end, so the number waits until the
        // range is used up. Trailing spaces go first: SELECT TOP 3 x FROM t ; becomes SELECT x
        // FROM t LIMIT 3.
        if (!limit.isEmpty()) {
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            out += QLatin1String(" LIMIT ") + limit;
        }
        return out;
    }

    // Handles the word at i; answers the index after what it consumed.
    int word(int i, int e, QString &out, QString &limit)
    {
        // A name counts as a function only when a parenthesis follows, possibly after spaces, and
        // that parenthesis is closed within the range. A column called Year or Date is therefore
        // copied as a name. Calls are tested before keywords, and the index answered always lies
        // beyond `i`, which keeps the loop in translateRange moving.
        const Tok &k = t_[i];
        const QString lw = k.text.toLower();
        const int nx = nextNonSpace(t_, i + 1, e);
        if (nx < e && isPunct(t_[nx], '(')) {
            const int close = matchParen(t_, nx, e);
            if (close < e && isFunctionName(lw, nx, close))
                return function(lw, k.text, nx, close, out);
        }
        if (lw == QLatin1String("select")) {
            out += k.text;
            int j = i + 1;
            // `j` marks the first token not yet consumed, while `p` looks ahead past spaces. `j`
            // moves only once a modifier is recognised, so what is not recognised is left for the
            // main loop.
            int p = nextNonSpace(t_, j, e);
            if (p < e &&
                (isWord(t_[p], "distinct") || isWord(t_[p], "distinctrow") || isWord(t_[p], "all"))) {
                for (; j < p; ++j)
                    out += t_[j].text;
                out += isWord(t_[p], "distinctrow") ? QStringLiteral("DISTINCT") : t_[p].text;
                j = p + 1;
                p = nextNonSpace(t_, j, e);
            }
            if (p < e && isWord(t_[p], "top")) {
                const int num = nextNonSpace(t_, p + 1, e);
                // Without a number after it, TOP is not consumed and is copied like another name,
                // so a column called Top survives.
                if (num < e && t_[num].kind == Tok::Number) {
                    limit = t_[num].text;
                    j = num + 1;
                    const int pc = nextNonSpace(t_, j, e);
                    if (pc < e && isWord(t_[pc], "percent"))
                        j = pc + 1;
                }
            }
            return j;
        }
        if (lw == QLatin1String("like")) {
            out += k.text;
            const int p = nextNonSpace(t_, i + 1, e);
            // Only a literal directly after LIKE is changed. Another pattern, such as a column or
            // a call, is left to the main loop, with its wildcards as they are.
            if (p < e && (t_[p].kind == Tok::Str || t_[p].kind == Tok::DqStr)) {
                for (int j = i + 1; j < p; ++j)
                    out += t_[j].text;
                // The literal is unescaped, changed and escaped again, so quotes inside it
                // survive: "it's*" becomes 'it''s%'.
                QString pat = t_[p].kind == Tok::Str ? sqContent(t_[p].text) : dqContent(t_[p].text);
                pat.replace(QLatin1Char('*'), QLatin1Char('%'));
                pat.replace(QLatin1Char('?'), QLatin1Char('_'));
                out += quoteText(pat);
                return p + 1;
            }
            return i + 1;
        }
        // Words alone get here, so the text 'true' and the name [true] stay as written.
        if (lw == QLatin1String("true"))
            out += QLatin1Char('1');
        else if (lw == QLatin1String("false"))
            out += QLatin1Char('0');
        else if (lw == QLatin1String("mod"))
            out += QLatin1Char('%');
        else if (lw == QLatin1String("distinctrow"))
            out += QLatin1String("DISTINCT");
        else
            out += k.text;
        return i + 1;
    }

    // `open` and `close` are the call's own parentheses. The name must already be in lower case.
    bool isFunctionName(const QString &lw, int open, int close) const
    {
        if (lw == QLatin1String("isnull") || functionMap().contains(lw))
            return true;
        // Date() and Time() without arguments: Jet's today and now-time.
        if (lw == QLatin1String("date") || lw == QLatin1String("time"))
            return nextNonSpace(t_, open + 1, close) == close;
        return false;
    }

    // The arguments of a call between the parentheses at open and close, translated.
    QStringList arguments(int open, int close)
    {
        // Splits at commas outside nested parentheses and translates each piece on its own. For
        // Mid(f(a, b), 2) that makes two arguments, because the first comma is met at depth 1.
        QStringList args;
        int start = open + 1;
        int depth = 0;
        for (int i = open + 1; i <= close; ++i) {
            if (i == close || (depth == 0 && isPunct(t_[i], ','))) {
                const QString a = translateRange(start, i).trimmed();
                // A single empty piece means a call without arguments, so Now() gives an empty
                // list and not one empty argument. Empty pieces beside a comma are kept, which
                // preserves the argument count.
                if (!(i == close && args.isEmpty() && a.isEmpty()))
                    args << a;
                start = i + 1;
                continue;
            }
            if (isPunct(t_[i], '('))
                ++depth;
            else if (isPunct(t_[i], ')'))
                --depth;
        }
        return args;
    }

    // Writes the whole call and answers the index after its closing parenthesis. The argument
    // count is taken after splitting, since it decides between the Jet form and SQLite's own.
    int function(const QString &lw, const QString &name, int open, int close, QString &out)
    {
        const QStringList args = arguments(open, close);
        if (lw == QLatin1String("isnull") && args.size() == 1) {
            // The inner parentheses hold an argument that is an expression together, and the outer
            // ones make the test a single operand: IsNull(a & b) becomes ((a || b) IS NULL).
            out += QLatin1String("((") + args[0] + QLatin1String(") IS NULL)");
        } else if (lw == QLatin1String("date")) {
            out += QLatin1String(kJetDate) + QLatin1String("()");
        } else if (lw == QLatin1String("time")) {
            out += QLatin1String(kJetTime) + QLatin1String("()");
        } else {
            // An empty target keeps the name as the statement spells it. That covers SQLite's
            // two-argument forms and an IsNull with other than one argument, which has no entry in
            // the table.
            const QString target = sqliteOwnForm(lw, args.size()) ? QString() : functionMap().value(lw);
            out += (target.isEmpty() ? name : target) + QLatin1Char('(') + args.join(QLatin1Char(',')) +
                   QLatin1Char(')');
        }
        return close + 1;
    }

    Toks t_;
};

} // namespace

// Walking the hash yields the targets, not the Jet names. Shared targets are listed once, and
// sorting makes the order independent of the hash's own, which is not fixed.
QStringList jetExtensionFunctions()
{
    QStringList names = {QLatin1String(kJetDate), QLatin1String(kJetTime)};
    for (const QString &target : functionMap())
        if (target.startsWith(QLatin1String("jet_")) && !names.contains(target))
            names << target;
    names.sort();
    return names;
}

// The test looks at the first word alone, so a data definition passes through whole, with its
// double-quoted names and any closing semicolon unchanged.
QString translateJet(const QString &jetSql)
{
    // Table definitions are written for SQLite already, and their type names
    // (INT(11), ...) must not read as Jet functions.
    static const QRegularExpression ddl(QStringLiteral(R"(^\s*(create|alter|drop)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (ddl.match(jetSql).hasMatch())
        return jetSql;
    return Translator(jetSql).run();
}

} // namespace pb
