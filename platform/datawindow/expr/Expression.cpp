/*
 * Turns the text of an expression into a tree of nodes once, so that it can then be checked,
 * inspected and evaluated for a row without reading the text again. Expression::parse runs a
 * recursive-descent parser that reads one token at a time. It then links repeated built-in calls
 * and hands the tree to an Expression as const. The grammar functions share the current token and
 * a single error, and a null node or a set error makes the whole parse fail. Evaluation goes to
 * evaluateTree, while validate, columnNames and hasAggregate each walk the tree.
 */
#include "platform/datawindow/expr/Expression.h"

#include "platform/runtime/Builtins.h"

#include "platform/datawindow/expr/ExprEval.h"
#include "platform/datawindow/expr/ExprNode.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace pb
{

using expr::Kind;
using expr::Node;
using expr::Op;
using expr::Range;
using NodePtr = std::unique_ptr<Node>;

namespace
{

// A default-made token is an End token, which next() relies on when the text runs out.
struct Token {
    enum class Type { End, Number, String, Ident, Symbol } type = Type::End;
    QString text; // identifier (as written), symbol, or the unescaped string
    // Filled only for Number tokens; a sign is not part of it, because the lexer gives "-" as a
    // symbol of its own.
    double number = 0;
    // Counted from zero in the source text; fail() adds one for the message.
    int pos = 0;
};

bool isIdentStart(QChar c)
{
    // "#" starts an identifier so that "#12" arrives as one token, which parsePrimary then turns
    // into a column number.
    return c.isLetter() || c == u'_' || c == u'$' || c == u'#';
}
bool isIdentPart(QChar c)
{
    // "-" is not accepted, so "a-b" is a subtraction and not a name.
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Function names with the number of arguments they take. Aggregates, `if`
// and `case` are parsed on their own.
struct Arity {
    // Both limits are inclusive; {3, 3} means exactly three arguments.
    int min;
    int max;
};

// The functions only expressions have (the rest are the run time's built-ins),
// with the number of arguments they take.
const QHash<QString, Arity> &expressionFunctions()
{
    // The keys must be in lower case, because parsePrimary lowers a function's name before
    // parseCall looks it up.
    static const QHash<QString, Arity> table = {
        {QStringLiteral("rgb"), {3, 3}},        {QStringLiteral("getrow"), {0, 0}},
        {QStringLiteral("currentrow"), {0, 0}}, {QStringLiteral("rowcount"), {0, 0}},
        {QStringLiteral("isrownew"), {0, 0}},   {QStringLiteral("isrowmodified"), {0, 0}},
    };
    return table;
}

// parseCall tests these names before it looks for a built-in, so a built-in with one of these
// names is not reached from an expression. "max" and "min" belong here too, although with a comma
// after the first argument they become plain calls.
const QSet<QString> &aggregateNames()
{
    static const QSet<QString> names = {
        QStringLiteral("sum"),
        QStringLiteral("count"),
        QStringLiteral("avg"),
        QStringLiteral("max"),
        QStringLiteral("min"),
        QStringLiteral("cumulativesum"),
        QStringLiteral("first"),
        QStringLiteral("last"),
        QStringLiteral("median"),
        QStringLiteral("percent"),
        QStringLiteral("cumulativepercent"),
    };
    return names;
}

// Each grammar function expects its first token to be in tok_ already and, on success, leaves tok_
// on the first token it did not use. On failure it returns null, and error_ holds the reason.
class Parser
{
public:
    explicit Parser(const QString &text) : s_(text) {}

    NodePtr parseAll()
    {
        next();
        NodePtr n = parseExpr();
        if (failed())
            return nullptr;
        // A complete expression may still be followed by text that no rule took: "a b" parses "a"
        // and then fails here on "b".
        if (tok_.type != Token::Type::End) {
            fail(QStringLiteral("unexpected \"%1\"").arg(tok_.text));
            return nullptr;
        }
        return n;
    }

    bool failed() const { return !error_.isEmpty(); }
    QString error() const { return error_; }

private:
    // A reference, not a copy: the text must outlive the parser.
    const QString &s_;
    // Index of the first character after tok_. next() starts reading here, so whoever restores
    // tok_ must restore this with it, as peek() does.
    int i_ = 0;
    Token tok_;
    // Empty means that nothing has failed, so each message given to fail() must have text.
    QString error_;

    void fail(const QString &msg)
    {
        // The first failure wins, so callers may report their own complaint on the way out without
        // hiding the cause. The position is that of the current token, which can lie beyond the
        // culprit: for an unknown "foo(x)" the "(" is already consumed, and the message says
        // position 5, the "x".
        if (error_.isEmpty())
            error_ = QStringLiteral("%1 at position %2").arg(msg).arg(tok_.pos + 1);
    }

    // ---- lexer ----------------------------------------------------------
    void next()
    {
        while (i_ < s_.size() && s_[i_].isSpace())
            ++i_;
        tok_ = Token();
        tok_.pos = i_;
        // The End token keeps the length of the text as its position, so "a +" is reported as
        // ending too early at position 4.
        if (i_ >= s_.size())
            return;
        const QChar c = s_[i_];
        // A dot starts a number only when a digit follows, as in ".5"; any other dot ends up as an
        // unexpected character.
        if (c.isDigit() || (c == u'.' && i_ + 1 < s_.size() && s_[i_ + 1].isDigit())) {
            lexNumber();
            return;
        }
        if (c == u'\'' || c == u'"') {
            lexString(c);
            return;
        }
        if (isIdentStart(c)) {
            int start = i_;
            ++i_;
            while (i_ < s_.size() && isIdentPart(s_[i_]))
                ++i_;
            tok_.type = Token::Type::Ident;
            tok_.text = s_.mid(start, i_ - start);
            return;
        }
        tok_.type = Token::Type::Symbol;
        // Pairs are tried before single characters, or "<=" would come out as "<" and "=". "!=" is
        // stored as "<>", so that the parser knows only one spelling of it.
        const QString two = s_.mid(i_, 2);
        if (two == u"<>" || two == u"<=" || two == u">=" || two == u"!=") {
            tok_.text = two == u"!=" ? QStringLiteral("<>") : two;
            i_ += 2;
            return;
        }
        static const QString singles = QStringLiteral("()[],+-*/^=<>");
        if (singles.contains(c)) {
            tok_.text = QString(c);
            ++i_;
            return;
        }
        tok_.text = QString(c);
        ++i_;
        // next() returns nothing, so a bad character shows only in error_. That is why the grammar
        // functions test failed() even when they hold a good node.
        fail(QStringLiteral("unexpected character \"%1\"").arg(c));
    }

    void lexNumber()
    {
        int start = i_;
        while (i_ < s_.size() && s_[i_].isDigit())
            ++i_;
        if (i_ < s_.size() && s_[i_] == u'.') {
            ++i_;
            while (i_ < s_.size() && s_[i_].isDigit())
                ++i_;
        }
        // An exponent only when digits follow, so "2e" stays a number and a name.
        if (i_ < s_.size() && (s_[i_] == u'e' || s_[i_] == u'E')) {
            // Looks ahead with j and moves i_ only once a digit is found. For "1.5e-3" j steps
            // over "e" and "-" to the "3", and the number is 0.0015.
            int j = i_ + 1;
            if (j < s_.size() && (s_[j] == u'+' || s_[j] == u'-'))
                ++j;
            if (j < s_.size() && s_[j].isDigit()) {
                i_ = j;
                while (i_ < s_.size() && s_[i_].isDigit())
                    ++i_;
            }
        }
        tok_.type = Token::Type::Number;
        tok_.text = s_.mid(start, i_ - start);
        tok_.number = tok_.text.toDouble();
    }

    void lexString(QChar quote)
    {
        // Steps over the opening quote. The other kind of quote may stand inside unescaped, but a
        // doubled quote is no escape: 'it''s' gives two string tokens, and the second is then
        // unexpected.
        ++i_;
        QString out;
        while (i_ < s_.size()) {
            QChar c = s_[i_];
            if (c == quote) {
                ++i_;
                tok_.type = Token::Type::String;
                tok_.text = out;
                return;
            }
            if (c == u'~' && i_ + 1 < s_.size()) {
                i_ += 1;
                out += unescape();
                continue;
            }
            out += c;
            ++i_;
        }
        // The token's position is still that of the opening quote, so the message points to where
        // the string began and not to the end of the text.
        fail(QStringLiteral("unterminated string"));
    }

    // Reads one escape after the tilde; i_ is on the character after it.
    QString unescape()
    {
        const QChar c = s_[i_];
        // The letter's case does not matter: ~N and ~n both give a line feed.
        switch (c.toLower().unicode()) {
        case 'n':
            ++i_;
            return QStringLiteral("\n");
        case 't':
            ++i_;
            return QStringLiteral("\t");
        case 'r':
            ++i_;
            return QStringLiteral("\r");
        case 'f':
            ++i_;
            return QStringLiteral("\f");
        case 'v':
            ++i_;
            return QStringLiteral("\v");
        case 'b':
            ++i_;
            return QStringLiteral("\b");
        case 'h': {
            // ~hXX: a character by two hexadecimal digits
            bool ok = false;
            const int v = s_.mid(i_ + 1, 2).toInt(&ok, 16);
            // The length is checked as well, since mid() returns fewer characters near the end of
            // the text. For ~h41 the value is 65, "A", and i_ moves past the "h" and both digits.
            // A malformed escape falls through to the end and yields the plain letter.
            if (ok && s_.mid(i_ + 1, 2).size() == 2) {
                i_ += 3;
                return QString(QChar(v));
            }
            break;
        }
        // ~oXXX: a character by three octal digits, so ~o101 is 65, "A".
        case 'o': {
            bool ok = false;
            const int v = s_.mid(i_ + 1, 3).toInt(&ok, 8);
            if (ok && s_.mid(i_ + 1, 3).size() == 3) {
                i_ += 4;
                return QString(QChar(v));
            }
            break;
        }
        default:
            break;
        }
        if (c.isDigit()) {
            // ~ddd: a character by three decimal digits
            const QString digits = s_.mid(i_, 3);
            // All three digits are needed: ~065 gives "A", while ~6 followed by a letter gives
            // just "6".
            bool ok = digits.size() == 3 && digits[1].isDigit() && digits[2].isDigit();
            if (ok) {
                i_ += 3;
                return QString(QChar(digits.toInt()));
            }
        }
        ++i_;
        return QString(c); // ~' ~" ~~ and any other character stand for themselves
    }

    // ---- helpers --------------------------------------------------------
    bool isSymbol(const char *sym) const
    {
        return tok_.type == Token::Type::Symbol && tok_.text == QLatin1String(sym);
    }
    bool isKeyword(const char *kw) const
    {
        return tok_.type == Token::Type::Ident &&
               tok_.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    // Looks at the token after the current one without consuming anything.
    Token peek()
    {
        // The error is saved with the position and the token, because reading ahead can hit a bad
        // character. That failure must count only when the token is really consumed.
        const int saveI = i_;
        const Token saveTok = tok_;
        const QString saveErr = error_;
        next();
        Token t = tok_;
        i_ = saveI;
        tok_ = saveTok;
        error_ = saveErr;
        return t;
    }
    bool expect(const char *sym)
    {
        if (!isSymbol(sym)) {
            fail(tok_.type == Token::Type::End ? QStringLiteral("expected \"%1\" before the end").arg(sym)
                                               : QStringLiteral("expected \"%1\"").arg(sym));
            return false;
        }
        // Reading the following token may fail, and the result is still true: it says only that
        // the symbol was there. Callers further up notice the error through failed().
        next();
        return true;
    }

    static NodePtr make(Kind k)
    {
        auto n = std::make_unique<Node>();
        n->kind = k;
        return n;
    }
    static NodePtr binary(Op op, NodePtr a, NodePtr b)
    {
        auto n = make(Kind::Binary);
        n->op = op;
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(b));
        return n;
    }

    // ---- grammar --------------------------------------------------------
    // Lowest to highest: NOT; AND/OR (equal, left to right); relational;
    // LIKE/IN/BETWEEN; + -; * /; ^; unary minus; primaries.
    NodePtr parseExpr()
    {
        if (failed())
            return nullptr;
        // "not" takes in everything after it up to a closing bracket, comma or other stop: "not a
        // = 1 and b = 2" negates the whole of "a = 1 and b = 2".
        if (isKeyword("not")) {
            next();
            auto n = make(Kind::Not);
            NodePtr operand = parseExpr();
            if (!operand)
                return nullptr;
            n->kids.push_back(std::move(operand));
            return n;
        }
        return parseAndOr();
    }

    NodePtr parseAndOr()
    {
        NodePtr left = parseRelational();
        while (left && !failed() && (isKeyword("and") || isKeyword("or"))) {
            // "and" and "or" have the same rank and group from the left, so "true or true and
            // false" is "(true or true) and false", which is false.
            const Op op = isKeyword("and") ? Op::And : Op::Or;
            next();
            // A "not" on the right goes back to the lowest level and takes the rest: "a and not b
            // or c" becomes "a and (not (b or c))".
            NodePtr right = isKeyword("not") ? parseExpr() : parseRelational();
            if (!right)
                return nullptr;
            left = binary(op, std::move(left), std::move(right));
        }
        // The loop can also stop because the token after a complete operand was unreadable, as in
        // "a ?". The tree built so far is dropped then, so that no caller takes it for a success.
        return failed() ? nullptr : std::move(left);
    }

    bool relationalOp(Op *op)
    {
        // Only recognises the operator; the caller must consume it. *op is left untouched when the
        // result is false.
        if (tok_.type != Token::Type::Symbol)
            return false;
        static const QHash<QString, Op> ops = {
            {QStringLiteral("="), Op::Eq}, {QStringLiteral("<>"), Op::Ne}, {QStringLiteral("<"), Op::Lt},
            {QStringLiteral(">"), Op::Gt}, {QStringLiteral("<="), Op::Le}, {QStringLiteral(">="), Op::Ge}};
        auto it = ops.find(tok_.text);
        if (it == ops.end())
            return false;
        *op = it.value();
        return true;
    }

    NodePtr parseRelational()
    {
        NodePtr left = parseSqlCondition();
        while (left && !failed()) {
            Op op;
            if (relationalOp(&op)) {
                next();
            } else if (isKeyword("not") && peek().text == u"=") {
                // "a not = b" is another way to write "a <> b". The first call drops "not", the
                // second "=".
                next();
                next();
                op = Op::Ne;
            } else {
                break;
            }
            NodePtr right = parseSqlCondition();
            if (!right)
                return nullptr;
            left = binary(op, std::move(left), std::move(right));
        }
        return failed() ? nullptr : std::move(left);
    }

    NodePtr parseSqlCondition()
    {
        // The operands are read at the additive level, so "a + 1 in (2, 3)" tests the sum.
        NodePtr left = parseAdditive();
        if (!left || failed())
            return nullptr;
        bool negated = false;
        if (isKeyword("not")) {
            // A "not" after an operand belongs here only when like, in or between follows.
            // Otherwise it is left unread, so that parseRelational can still see "not =".
            const Token t = peek();
            const QString w = t.text.toLower();
            if (t.type == Token::Type::Ident && (w == u"like" || w == u"in" || w == u"between")) {
                negated = true;
                next();
            } else {
                return left;
            }
        }
        if (isKeyword("like")) {
            next();
            auto n = make(Kind::Like);
            n->negated = negated;
            n->kids.push_back(std::move(left));
            NodePtr pattern = parseAdditive();
            if (!pattern)
                return nullptr;
            n->kids.push_back(std::move(pattern));
            return n;
        }
        if (isKeyword("in")) {
            next();
            if (!expect("("))
                return nullptr;
            auto n = make(Kind::In);
            n->negated = negated;
            n->kids.push_back(std::move(left));
            // parseList wants at least one expression, so "a in ()" is an error.
            if (!parseList(n.get()) || !expect(")"))
                return nullptr;
            return n;
        }
        if (isKeyword("between")) {
            next();
            auto n = make(Kind::Between);
            n->negated = negated;
            n->kids.push_back(std::move(left));
            // The bounds must not be read with parseExpr, which would take the separating "and" as
            // a logical operator. In "x between 1 and 5 and y" the bounds are 1 and 5, and the
            // second "and" is left for parseAndOr.
            NodePtr low = parseAdditive();
            if (!low)
                return nullptr;
            if (!isKeyword("and")) {
                fail(QStringLiteral("expected \"and\" in between"));
                return nullptr;
            }
            next();
            NodePtr high = parseAdditive();
            if (!high)
                return nullptr;
            n->kids.push_back(std::move(low));
            n->kids.push_back(std::move(high));
            return n;
        }
        return left;
    }

    // One left-associative level of binary operators: `ops` pairs each symbol
    // with its operator, `operand` parses the next tighter level.
    NodePtr parseBinaryLevel(std::initializer_list<std::pair<const char *, Op>> ops,
                             NodePtr (Parser::*operand)())
    {
        auto match = [&]() -> const Op * {
            for (const auto &o : ops)
                if (isSymbol(o.first))
                    return &o.second;
            return nullptr;
        };
        NodePtr left = (this->*operand)();
        // Each result becomes the left operand of the next operator, so "10 - 4 - 3" is built as
        // "(10 - 4) - 3" and gives 3, not 9.
        while (left && !failed()) {
            const Op *op = match();
            if (!op)
                break;
            const Op found = *op;
            next();
            NodePtr right = (this->*operand)();
            if (!right)
                return nullptr;
            left = binary(found, std::move(left), std::move(right));
        }
        return failed() ? nullptr : std::move(left);
    }

    NodePtr parseAdditive()
    {
        return parseBinaryLevel({{"+", Op::Add}, {"-", Op::Sub}}, &Parser::parseMultiplicative);
    }

    NodePtr parseMultiplicative()
    {
        return parseBinaryLevel({{"*", Op::Mul}, {"/", Op::Div}}, &Parser::parsePower);
    }

    NodePtr parsePower()
    {
        NodePtr left = parseUnary();
        // Powers group from the left as well: "2^3^2" is "(2^3)^2", 64. As the operands come from
        // parseUnary, a minus binds tighter than "^": "-2^2" is "(-2)^2", 4, and "2^-1" needs no
        // parentheses.
        while (left && !failed() && isSymbol("^")) {
            next();
            NodePtr right = parseUnary();
            if (!right)
                return nullptr;
            left = binary(Op::Pow, std::move(left), std::move(right));
        }
        return failed() ? nullptr : std::move(left);
    }

    NodePtr parseUnary()
    {
        if (isSymbol("-")) {
            next();
            NodePtr operand = parseUnary();
            if (!operand)
                return nullptr;
            // A minus before a numeric constant is folded into the constant. Besides saving a
            // node, this lets simpleCallKey treat an argument such as -2 as a constant.
            if (operand->kind == Kind::Literal && operand->value.isNumber()) {
                operand->value = Value(-operand->value.toDouble());
                return operand;
            }
            auto n = make(Kind::Negate);
            n->kids.push_back(std::move(operand));
            return n;
        }
        if (isSymbol("+")) {
            next();
            return parseUnary();
        }
        return parsePrimary();
    }

    NodePtr parsePrimary()
    {
        if (failed())
            return nullptr;
        switch (tok_.type) {
        case Token::Type::End:
            fail(QStringLiteral("unexpected end of expression"));
            return nullptr;
        case Token::Type::Number: {
            auto n = make(Kind::Literal);
            n->value = Value(tok_.number);
            next();
            return n;
        }
        case Token::Type::String: {
            auto n = make(Kind::Literal);
            n->value = Value(tok_.text);
            next();
            return n;
        }
        case Token::Type::Symbol:
            if (isSymbol("(")) {
                next();
                // Parentheses leave no node of their own; only the shape of the tree records them.
                NodePtr inner = parseExpr();
                if (!inner || !expect(")"))
                    return nullptr;
                return inner;
            }
            fail(QStringLiteral("unexpected \"%1\"").arg(tok_.text));
            return nullptr;
        case Token::Type::Ident:
            break;
        }
        const QString word = tok_.text;
        const QString lower = word.toLower();
        static const QSet<QString> reserved = {
            QStringLiteral("and"),  QStringLiteral("or"),      QStringLiteral("like"),
            QStringLiteral("in"),   QStringLiteral("between"), QStringLiteral("when"),
            QStringLiteral("then"), QStringLiteral("else"),    QStringLiteral("for"),
        };
        // These words cannot be column names. Refusing them here turns a missing operand, as in "a
        // + and b", into a clear message at the word itself.
        if (reserved.contains(lower)) {
            fail(QStringLiteral("unexpected \"%1\"").arg(word));
            return nullptr;
        }
        next();
        // What follows decides what the word is: with "(" after it, even across spaces, it is a
        // function, otherwise a constant or a column. So "if" and "sum" can still be column names.
        if (isSymbol("("))
            return parseCall(lower);
        if (lower == u"true" || lower == u"false") {
            auto n = make(Kind::Literal);
            n->value = Value(lower == u"true");
            return n;
        }
        NodePtr n;
        if (lower.size() > 1 && lower[0] == u'#' && isAllDigits(lower.mid(1))) {
            n = make(Kind::ColumnNumber);
            n->number = lower.mid(1).toInt();
        } else {
            // Names are kept in lower case, so column names in the text match without regard to
            // case.
            n = make(Kind::Column);
            n->name = lower;
        }
        if (isSymbol("[")) {
            // A relative row: amount[-1] is the amount of the row before.
            next();
            int sign = 1;
            if (isSymbol("-") || isSymbol("+")) {
                sign = isSymbol("-") ? -1 : 1;
                next();
            }
            if (tok_.type != Token::Type::Number) {
                fail(QStringLiteral("expected a row offset"));
                return nullptr;
            }
            // The offset must be a literal number; amount[n] is refused. The cap at 1.0e9 comes
            // before the cast because a larger double may not fit an int. A fraction is cut off,
            // so [-1.9] gives -1.
            n->rowOffset = sign * int(std::min(tok_.number, 1.0e9));
            next();
            if (!expect("]"))
                return nullptr;
        }
        return n;
    }

    static bool isAllDigits(const QString &s)
    {
        if (s.isEmpty())
            return false;
        for (QChar c : s)
            if (!c.isDigit())
                return false;
        return true;
    }

    // Current token is "(" after a function name.
    NodePtr parseCall(const QString &name)
    {
        next(); // (
        if (name == u"if") {
            auto n = make(Kind::If);
            if (!parseArgs(n.get()))
                return nullptr;
            // Counted after parsing, so that an error inside an argument is reported first.
            if (n->kids.size() != 3) {
                fail(QStringLiteral("if takes 3 arguments"));
                return nullptr;
            }
            return n;
        }
        if (name == u"case")
            return parseCase();
        if (aggregateNames().contains(name))
            return parseAggregate(name);
        auto n = make(Kind::Call);
        n->name = name;
        // The engine's own functions come before built-ins of the same name. Their builtin pointer
        // stays null and the number of their arguments is not checked here.
        const bool engine = Expression::engineFunctions().contains(name);
        n->builtin = engine ? nullptr : findBuiltin(name);
        const auto own = expressionFunctions().constFind(name);
        if (!engine && !n->builtin && own == expressionFunctions().cend()) {
            fail(QStringLiteral("unknown function \"%1\"").arg(name));
            return nullptr;
        }
        if (!parseArgs(n.get()))
            return nullptr;
        if (!engine) {
            // A built-in's own limits are used when there is one; the table of expression
            // functions serves for the rest. Reading own.value() is sound here because the test
            // above has returned for names found in neither place.
            const Arity a = n->builtin ? Arity{n->builtin->minArgs, n->builtin->maxArgs} : own.value();
            const int count = int(n->kids.size());
            if (count < a.min || count > a.max) {
                fail(QStringLiteral("wrong number of arguments for %1").arg(name));
                return nullptr;
            }
        }
        return n;
    }

    // Arguments up to and including the closing parenthesis.
    bool parseArgs(Node *n)
    {
        // The empty list is handled here because parseList needs at least one expression.
        if (isSymbol(")")) {
            next();
            return true;
        }
        return parseList(n) && expect(")");
    }

    // One or more expressions separated by commas, appended to the node's kids.
    bool parseList(Node *n)
    {
        // After a comma another expression must follow, so "f(1,)" fails on the ")".
        for (;;) {
            NodePtr e = parseExpr();
            if (!e)
                return false;
            n->kids.push_back(std::move(e));
            if (!isSymbol(","))
                return true;
            next();
        }
    }

    NodePtr parseAggregate(const QString &name)
    {
        NodePtr arg = parseExpr();
        if (!arg)
            return nullptr;
        // The comma decides: "max(a)" runs over rows, "max(a, b)" is a call with two or more
        // arguments. Its builtin pointer stays null, so such calls are never linked as repeated.
        if ((name == u"max" || name == u"min") && isSymbol(",")) {
            // max(a, b) compares its arguments instead of rows
            auto n = make(Kind::Call);
            n->name = name;
            n->kids.push_back(std::move(arg));
            next();
            if (!parseList(n.get()) || !expect(")"))
                return nullptr;
            return n;
        }
        auto n = make(Kind::Aggregate);
        n->name = name;
        n->kids.push_back(std::move(arg));
        if (isKeyword("for")) {
            next();
            // A crosstab's range is every row it shows: all rows.
            if (isKeyword("all") || isKeyword("crosstab")) {
                n->range = Range::All;
                next();
            } else if (isKeyword("graph") || isKeyword("object")) {
                n->range = Range::Object;
                next();
            } else if (isKeyword("page")) {
                n->range = Range::Page;
                next();
            } else if (isKeyword("group")) {
                next();
                // The range is checked before the cast to int, and level 0 is refused. A fraction
                // passes and is cut off: 2.5 becomes level 2.
                if (tok_.type != Token::Type::Number || tok_.number < 1 || tok_.number > 1000) {
                    fail(QStringLiteral("expected a group level"));
                    return nullptr;
                }
                n->range = Range::Group;
                n->level = int(tok_.number);
                next();
            } else {
                fail(QStringLiteral("expected all, group or page after for"));
                return nullptr;
            }
        }
        if (isKeyword("distinct")) {
            next();
            // The keys go behind the argument in kids: "sum(a for all distinct b)" holds a and b.
            // Without keys, as in "count(a distinct)", only the flag is set.
            n->distinct = true;
            if (!isSymbol(")") && !parseList(n.get()))
                return nullptr;
        }
        if (!expect(")"))
            return nullptr;
        return n;
    }

    // case ( subject when tests then result ... [else result] )
    NodePtr parseCase()
    {
        // For "case(n when 1, 5 to 9 then 'a' when is > 20 then 'b' else 'c')" kids holds n and
        // 'c'. The first arm has the tests 1 and 5 to 9, the second has the test "> 20".
        auto n = make(Kind::Case);
        NodePtr subject = parseExpr();
        if (!subject)
            return nullptr;
        n->kids.push_back(std::move(subject));
        if (!isKeyword("when")) {
            fail(QStringLiteral("expected \"when\""));
            return nullptr;
        }
        while (isKeyword("when")) {
            next();
            expr::CaseArm arm;
            // One pass for each test of the arm; tests separated by commas share the result after
            // "then".
            for (;;) {
                expr::CaseTest test;
                if (isKeyword("is")) {
                    next();
                    Op op;
                    if (!relationalOp(&op)) {
                        fail(QStringLiteral("expected a comparison after \"is\""));
                        return nullptr;
                    }
                    next();
                    test.form = expr::CaseTest::Form::Is;
                    test.op = op;
                    test.a = parseAdditive();
                    if (!test.a)
                        return nullptr;
                } else {
                    test.a = parseExpr();
                    if (!test.a)
                        return nullptr;
                    // "to" is no operator, so parseExpr stops in front of it and the lower bound
                    // ends there.
                    if (isKeyword("to")) {
                        next();
                        test.form = expr::CaseTest::Form::To;
                        test.b = parseExpr();
                        if (!test.b)
                            return nullptr;
                    }
                }
                arm.tests.push_back(std::move(test));
                if (isSymbol(",")) {
                    next();
                    continue;
                }
                break;
            }
            if (!isKeyword("then")) {
                fail(QStringLiteral("expected \"then\""));
                return nullptr;
            }
            next();
            arm.result = parseExpr();
            if (!arm.result)
                return nullptr;
            n->arms.push_back(std::move(arm));
        }
        if (isKeyword("else")) {
            next();
            NodePtr other = parseExpr();
            if (!other)
                return nullptr;
            n->kids.push_back(std::move(other));
            // Needed because kids.back() is the subject when there is no else part.
            n->hasElse = true;
        }
        if (!expect(")"))
            return nullptr;
        return n;
    }
};

// Visits a node before its children. The arms of a case need their own loop because their nodes
// are not in kids, and the null check covers tests without a second value. Links through
// Node::repeated are not followed, so each node is visited once.
void walk(const Node *n, const std::function<void(const Node &)> &f)
{
    if (!n)
        return;
    f(*n);
    for (const auto &k : n->kids)
        walk(k.get(), f);
    for (const auto &arm : n->arms) {
        for (const auto &t : arm.tests) {
            walk(t.a.get(), f);
            walk(t.b.get(), f);
        }
        walk(arm.result.get(), f);
    }
}

} // namespace

// The text of a call whose arguments are only columns of the row and
// constants, as a key for finding the same call again; empty for others.
QString simpleCallKey(const Node &n)
{
    // Calls without arguments are left out too, so two such calls are never merged into one
    // answer.
    if (n.kind != Kind::Call || !n.builtin || n.kids.empty())
        return QString();
    // The key of string(t, 'x') is the name, then "c:t" and an "l:" part with the type and text of
    // the constant, each closed by a separator. The type keeps the number 1 apart from the text
    // '1'.
    QString key = n.name + u'(';
    for (const auto &k : n.kids) {
        if (k->kind == Kind::Column && k->rowOffset == 0)
            key += QStringLiteral("c:") + k->name;
        else if (k->kind == Kind::Literal)
            key += QStringLiteral("l:%1:").arg(int(k->value.type())) + k->value.toString();
        else
            return QString();
        key += QChar(0x1f);
    }
    return key;
}

// Collects in tree order, children before arms, so the else part of a case comes before its arms
// and the first entry need not be the first copy in the text. For "upper(trim(a))" only the inner
// call has a key.
void collectCalls(Node *n, QHash<QString, QList<Node *>> &calls)
{
    if (!n)
        return;
    const QString key = simpleCallKey(*n);
    if (!key.isEmpty())
        calls[key].append(n);
    for (auto &k : n->kids)
        collectCalls(k.get(), calls);
    for (expr::CaseArm &arm : n->arms) {
        for (expr::CaseTest &t : arm.tests) {
            collectCalls(t.a.get(), calls);
            collectCalls(t.b.get(), calls);
        }
        collectCalls(arm.result.get(), calls);
    }
}

// Links the copies of a call written more than once (see Node::repeated).
void markRepeatedCalls(Node *root)
{
    // The first copy is linked to itself as well, so a non-null pointer means "one of several" and
    // not "a later copy". The pointers are raw and point into the same tree: a node that is linked
    // to must live as long as the tree does.
    QHash<QString, QList<Node *>> calls;
    collectCalls(root, calls);
    for (const QList<Node *> &same : std::as_const(calls))
        if (same.size() > 1)
            for (Node *n : same)
                n->repeated = same.first();
}

// Takes ownership of the tree. Moving the root pointer leaves the nodes where they are, so the
// links set by markRepeatedCalls stay valid.
struct ExprBuilder {
    static std::shared_ptr<const Expression> build(const QString &text, std::unique_ptr<Node> root)
    {
        std::shared_ptr<Expression> e(new Expression());
        e->text_ = text;
        e->root_ = std::move(root);
        return e;
    }
    static const Node *root(const Expression &e) { return e.root_.get(); }
};

// Defaulted here, where Node is a complete type, which an owning pointer such as std::unique_ptr
// needs in order to delete the tree.
Expression::~Expression() = default;

std::shared_ptr<const Expression> Expression::parse(const QString &text, QString *error)
{
    // Blank text gets a message of its own, without a position. Every failure returns null, and
    // the error parameter may be null.
    if (text.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("empty expression");
        return nullptr;
    }
    Parser p(text);
    NodePtr root = p.parseAll();
    if (!root) {
        if (error)
            *error = p.error();
        return nullptr;
    }
    if (error)
        error->clear();
    markRepeatedCalls(root.get());
    return ExprBuilder::build(text, std::move(root));
}

const QStringList &Expression::engineFunctions()
{
    // Lower case, like the other tables of names. parseCall accepts these without checking their
    // arguments.
    static const QStringList names = {
        QStringLiteral("describe"),        QStringLiteral("lookupdisplay"),
        QStringLiteral("rowheight"),       QStringLiteral("page"),
        QStringLiteral("pagecount"),       QStringLiteral("pageacross"),
        QStringLiteral("pagecountacross"), QStringLiteral("gettext"),
        QStringLiteral("bitmap"),          QStringLiteral("isselected"),
        QStringLiteral("getchild"),
    };
    return names;
}

ExprResult Expression::evaluate(const ExprContext &ctx, int row) const
{
    // The root is not checked, because parse builds an Expression only from a tree that is not
    // null.
    return expr::evaluateTree(*root_, ctx, row);
}

bool Expression::validate(const ExprContext &ctx, QString *error) const
{
    QString problem;
    walk(root_.get(), [&](const Node &n) {
        // The walk cannot be stopped, so once a problem is found the remaining nodes are skipped
        // and the first one is reported.
        if (!problem.isEmpty())
            return;
        Value v;
        // Asks for offset 0 even for a column such as amount[-1], since only the column's
        // existence matters; the value read is thrown away. Columns inside aggregates and case
        // arms are checked too.
        if (n.kind == Kind::Column && !ctx.columnValue(n.name, 0, &v))
            problem = QStringLiteral("unknown column \"%1\"").arg(n.name);
        else if (n.kind == Kind::ColumnNumber && !ctx.columnValue(n.number, 0, &v))
            problem = QStringLiteral("no column #%1").arg(n.number);
    });
    if (error)
        *error = problem;
    return problem.isEmpty();
}

QStringList Expression::columnNames() const
{
    QStringList names;
    walk(root_.get(), [&](const Node &n) {
        // Names come in the order of the walk, without duplicates. Columns written by number, such
        // as #3, are not listed, while amount[-1] counts as amount.
        if (n.kind == Kind::Column && !names.contains(n.name))
            names << n.name;
    });
    return names;
}

bool Expression::hasAggregate() const
{
    bool found = false;
    // "max(a, b)" is a call and does not count, "max(a)" does.
    walk(root_.get(), [&](const Node &n) { found = found || n.kind == Kind::Aggregate; });
    return found;
}

bool Expression::isColumnReference(QString *name) const
{
    // "(amount)" and "amount[0]" pass, as neither leaves a trace in the tree; "amount[-1]" and
    // "#3" do not. The name is left untouched when the answer is false.
    if (root_->kind != Kind::Column || root_->rowOffset != 0)
        return false;
    if (name)
        *name = root_->name;
    return true;
}

bool evaluateCondition(const Expression &e, const ExprContext &ctx, int row, QString *error)
{
    const ExprResult r = e.evaluate(ctx, row);
    if (error)
        *error = r.ok ? QString() : r.error;
    // A failed evaluation and a null result both count as false. Only the error tells them apart:
    // it is empty for null.
    if (!r.ok || r.value.isNull())
        return false;
    return expr::truthOf(r.value);
}

} // namespace pb
