/*
 * Works out a parsed expression tree for one row. evaluateTree() makes a short-lived Evaluator,
 * whose eval() walks the nodes recursively and asks the ExprContext for column values, row ranges
 * and engine functions. The first failure is remembered and makes the rest of the walk return
 * null, so callers up the tree need not pass errors on. compareValues() sets the one ordering that
 * the relational operators, in, between, case, max and min rest on. Aggregate answers are kept by
 * the context, while repeated calls are remembered only inside the Evaluator.
 */
#include "platform/datawindow/expr/ExprEval.h"

#include "platform/runtime/Builtins.h"
#include "platform/runtime/DisplayFormat.h"

#include <QDateTime>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <functional>

namespace pb
{

namespace
{

// Blanks around the number are allowed, empty text is no number, and `out` is written only on
// success, so a caller's preset value survives a failure.
bool parseNumber(const QString &text, double *out)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (ok && out)
        *out = d;
    return ok;
}

// Whole numbers from doubles without overflow: out-of-range values are clamped
// (and NaN gives 0), so a wild argument cannot make undefined behaviour.
int clampInt(double d)
{
    if (std::isnan(d))
        return 0;
    // Both limits fit a 32-bit int, which keeps the cast defined. The fraction is cut toward zero:
    // 2.9 gives 2.
    return int(std::clamp(d, -2.0e9, 2.0e9));
}

// Strings compare with case and leading blanks significant, trailing blanks not.
int compareText(QStringView a, QStringView b)
{
    auto chopped = [](QStringView s) {
        qsizetype n = s.size();
        while (n > 0 && s[n - 1] == u' ')
            --n;
        return s.left(n);
    };
    // The result is brought to -1, 0 or 1, so "ab" against "ab  " gives 0 while " ab" against "ab"
    // does not.
    const int c = chopped(a).compare(chopped(b), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Needs only operator< of T; two values of which neither is less count as equal.
template <typename T> int cmp(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Puts any temporal value on one scale, so that mixed types can be compared: a date becomes its
// midnight, a time a moment of 1 January 1900. compareValues() uses the same day for a time read
// from text; the two must agree, or equal times would differ.
QDateTime asDateTime(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Date:
        return wallClock(v.toDate(), QTime(0, 0));
    case Value::Type::Time:
        return wallClock(QDate(1900, 1, 1), v.toTime());
    default:
        return v.toDateTime();
    }
}

// Date-times compare as the clock reads them, date first, then time: never
// through a zone, where an hour skipped by summer time is no valid moment and
// an hour repeated is two.
int compareWallClock(const QDateTime &a, const QDateTime &b)
{
    const int c = cmp(a.date(), b.date());
    return c != 0 ? c : cmp(a.time(), b.time());
}

bool isTemporal(const Value &v)
{
    return v.type() == Value::Type::Date || v.type() == Value::Type::Time ||
           v.type() == Value::Type::DateTime;
}

} // namespace

// Gives a negative, zero or positive order for any two values. Null sorts before everything and
// equals null, which suits ordering; the expression operators test for null before they call this.
// The type pairs are tried from the most exact to the loosest, and what fits none of them is
// compared as text.
int compareValues(const Value &a, const Value &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() ? (b.isNull() ? 0 : -1) : 1;
    const auto ta = a.type(), tb = b.type();
    const bool numA = ta == Value::Type::Number || ta == Value::Type::Boolean;
    const bool numB = tb == Value::Type::Number || tb == Value::Type::Boolean;
    if (numA && numB)
        return cmp(a.toDouble(), b.toDouble());
    if (ta == Value::Type::String && tb == Value::Type::String)
        return compareText(a.toString(), b.toString());
    if ((numA && tb == Value::Type::String) || (numB && ta == Value::Type::String)) {
        // "pname = '12'" on a number column compares the numbers.
        double x = 0, y = 0;
        // Only a side that is text is parsed; a side that is already a number leaves x or y
        // unused. 12 against "12" is thus equal, while 12 against "abc" falls through to a
        // comparison of the texts.
        const bool okA = numA || parseNumber(a.toString(), &x);
        const bool okB = numB || parseNumber(b.toString(), &y);
        if (okA && okB)
            return cmp(numA ? a.toDouble() : x, numB ? b.toDouble() : y);
        return compareText(a.toString(), b.toString());
    }
    if (isTemporal(a) && isTemporal(b)) {
        // Two times need no date. Every other pair goes through date-times, so a date equals a
        // date-time only when that stands at midnight.
        if (ta == Value::Type::Time && tb == Value::Type::Time)
            return cmp(a.toTime(), b.toTime());
        return compareWallClock(asDateTime(a), asDateTime(b));
    }
    if (isTemporal(a) || isTemporal(b)) {
        // A date against text: read the text as a date when it is one.
        const Value &t = isTemporal(a) ? a : b;
        const Value &s = isTemporal(a) ? b : a;
        if (s.type() == Value::Type::String) {
            QDateTime other;
            if (t.type() == Value::Type::Time) {
                const QTime tm = s.toTime();
                if (tm.isValid())
                    other = wallClock(QDate(1900, 1, 1), tm);
            } else {
                other = s.toDateTime();
            }
            if (other.isValid()) {
                const int c = compareWallClock(asDateTime(t), other);
                // The comparison was made with the temporal value on the left; when it was really
                // the right operand, the sign is turned back.
                return isTemporal(a) ? c : -c;
            }
        }
        return compareText(a.toString(), b.toString());
    }
    return compareText(a.toString(), b.toString());
}

namespace expr
{

// The truth of a condition's value: booleans, numbers and strings follow Value::toBool(), and
// every other type, dates and times among them, counts as false.
bool truthOf(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Boolean:
    case Value::Type::Number:
    case Value::Type::String:
        return v.toBool();
    default:
        return false;
    }
}

namespace
{

// Matches the whole text against a LIKE pattern, % for any run and _ for one character, with case
// significant. "abcbd" against "a%bd": after "a" the % takes nothing, "b" fits but "c" is not "d",
// so the % is widened until the last "bd" fits.
bool likeMatch(QStringView s, QStringView p)
{
    // Iterative match with backtracking on the last %. A % of the pattern is
    // always the wildcard, also where the text has a % of its own.
    int si = 0, pi = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == u'%') {
            // Remembers where the % stands and where its run of text begins; at first the run is
            // empty.
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && (p[pi] == u'_' || p[pi] == s[si])) {
            ++si;
            ++pi;
        } else if (starP >= 0) {
            // A mismatch lets the last % swallow one more character and tries the rest of the
            // pattern again. Going back to an earlier % is not needed, since the last one can take
            // up any difference.
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // The text is used up: what is left of the pattern may only be % signs, which match nothing as
    // well.
    while (pi < p.size() && p[pi] == u'%')
        ++pi;
    return pi == p.size();
}

// Builds the text under which compute() recognises a value, or a group of values, it has met
// before. The type is part of it, so the number 1 and the text "1" stay distinct, and a separator
// after each value keeps neighbours from running together.
QString distinctKey(const QList<Value> &vals)
{
    QString k;
    for (const Value &v : vals) {
        k += QString::number(int(v.type()));
        k += u':';
        k += v.type() == Value::Type::Number ? numberToString(v.toDouble()) : v.toString();
        k += QChar(0x1f);
    }
    return k;
}

// Holds the state of one evaluation: the error, and the answers that can be used again within it.
// The same object serves several rows when an aggregate walks its range, so whatever is remembered
// must carry its row.
class Evaluator
{
public:
    Evaluator(const ExprContext &ctx) : ctx_(ctx) {}

    bool failed = false;
    QString error;

    // Keeps the first message, the one nearest the cause; later calls change nothing. The null
    // returned lets a caller write "return fail(...)".
    Value fail(const QString &msg)
    {
        if (!failed) {
            failed = true;
            error = msg;
        }
        return Value();
    }

    // Works out one node for one row. After a failure it returns null at once, and a caller may
    // still build some value from that null; evaluateTree() throws it away, so a node has to test
    // `failed` only where going on would be wrong or wasteful.
    Value eval(const Node &n, int row)
    {
        if (failed)
            return Value();
        switch (n.kind) {
        case Kind::Literal:
            return n.value;
        case Kind::Column: {
            // The offset moves the read to a neighbouring row: -1 at row 5 reads row 4. Whether
            // that row exists is for the context to say.
            Value v;
            if (!ctx_.columnValue(n.name, row + n.rowOffset, &v))
                return fail(QStringLiteral("unknown column \"%1\"").arg(n.name));
            return v;
        }
        case Kind::ColumnNumber: {
            Value v;
            if (!ctx_.columnValue(n.number, row + n.rowOffset, &v))
                return fail(QStringLiteral("no column #%1").arg(n.number));
            return v;
        }
        case Kind::Negate: {
            const Value v = eval(*n.kids[0], row);
            if (v.isNull() || failed)
                return Value();
            // A decimal is negated as a decimal, so that it does not lose its exactness on the way
            // through a double.
            if (v.isDecimal())
                return Value(-*v.toDecimal());
            double d;
            if (!number(v, &d))
                return fail(QStringLiteral("a number was expected"));
            return Value(-d);
        }
        case Kind::Not: {
            const Value v = eval(*n.kids[0], row);
            return Value(!truthOf(v));
        }
        case Kind::Binary:
            return binary(n, row);
        case Kind::Like: {
            const Value s = eval(*n.kids[0], row);
            const Value p = eval(*n.kids[1], row);
            // A null operand gives false before the negation is looked at, so "not like" is false
            // for null too. In and between keep the same rule for their subject.
            if (s.isNull() || p.isNull())
                return Value(false);
            const bool m = likeMatch(s.toString(), p.toString());
            return Value(n.negated ? !m : m);
        }
        case Kind::In: {
            const Value s = eval(*n.kids[0], row);
            if (s.isNull())
                return Value(false);
            bool found = false;
            // The items start at kid 1, since kid 0 is the subject. The loop stops at the first
            // hit, and null items are passed over: 3 not in (1, null) is true.
            for (size_t i = 1; i < n.kids.size() && !found; ++i) {
                const Value item = eval(*n.kids[i], row);
                found = !item.isNull() && compareValues(s, item) == 0;
            }
            return Value(n.negated ? !found : found);
        }
        case Kind::Between: {
            const Value s = eval(*n.kids[0], row);
            const Value lo = eval(*n.kids[1], row);
            const Value hi = eval(*n.kids[2], row);
            if (s.isNull() || lo.isNull() || hi.isNull())
                return Value(false);
            // Both ends belong to the range, so 5 between 5 and 9 is true.
            const bool in = compareValues(s, lo) >= 0 && compareValues(s, hi) <= 0;
            return Value(n.negated ? !in : in);
        }
        case Kind::If: {
            const Value c = eval(*n.kids[0], row);
            // Only the chosen branch is evaluated, so an error in the other one cannot fail the
            // expression.
            return eval(truthOf(c) ? *n.kids[1] : *n.kids[2], row);
        }
        case Kind::Case:
            return caseOf(n, row);
        case Kind::Call:
            return call(n, row);
        case Kind::Aggregate:
            return aggregate(n, row);
        }
        return Value();
    }

private:
    // Held by reference: the context must outlive the evaluator.
    const ExprContext &ctx_;
    // Answers of repeated calls (Node::repeated) already worked out, by row.
    struct Repeat {
        const Node *node;
        int row;
        Value value;
    };
    QVarLengthArray<Repeat, 4> repeats_;
    // The text quickCompare drew last for a string() call, and for which row.
    struct Drawn {
        const Node *node = nullptr;
        int row = 0;
        // A text that does not fit here is not cut short; the comparison then takes the general
        // road with a string of its own.
        char16_t text[64];
        qsizetype len = 0;
    } drawn_;

    // Reads a value as a double for arithmetic and sums: numbers, booleans, and text that parses
    // as a number. Other types give false, and the caller decides whether that is an error.
    static bool number(const Value &v, double *out)
    {
        switch (v.type()) {
        case Value::Type::Number:
        case Value::Type::Boolean:
            *out = v.toDouble();
            return true;
        case Value::Type::String:
            return parseNumber(v.toString(), out);
        default:
            return false;
        }
    }

    bool relational(Op op, const Value &a, const Value &b)
    {
        if (a.isNull() || b.isNull())
            return false; // a comparison with null is false, whatever the operator
        return holds(op, compareValues(a, b));
    }

    static bool isRelational(Op op)
    {
        return op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Gt || op == Op::Le || op == Op::Ge;
    }

    // Turns the sign of a comparison into the operator's answer. relational() and quickCompare()
    // both end here, which keeps the two roads in agreement.
    static bool holds(Op op, int c)
    {
        switch (op) {
        case Op::Eq:
            return c == 0;
        case Op::Ne:
            return c != 0;
        case Op::Lt:
            return c < 0;
        case Op::Gt:
            return c > 0;
        case Op::Le:
            return c <= 0;
        case Op::Ge:
            return c >= 0;
        default:
            return false;
        }
    }

    // A stored column or string(<date-time column>, '<format>') compared with a
    // constant, the form of nearly every filter clause: the item is compared where
    // it lies, without a Value or a string made for each row. The answer is
    // relational()'s; false (no answer) for every other form, which then takes
    // the general road.
    bool quickCompare(const Node &n, int row, bool *answer)
    {
        const Node *item = n.kids[0].get(), *constant = n.kids[1].get();
        bool flipped = false;
        if (constant->kind != Kind::Literal) {
            // With the constant on the left the sides are swapped, and the sign is turned back at
            // the end: for "5 < x" with x = 8, comparing 8 with 5 gives 1, turned to -1, and Lt
            // holds.
            std::swap(item, constant);
            flipped = true;
        }
        if (constant->kind != Kind::Literal)
            return false;
        const Value &k = constant->value;
        int c;
        if (item->kind == Kind::Column) {
            ExprContext::Item it;
            if (!ctx_.columnItem(item->name, row + item->rowOffset, &it))
                return false;
            // The same rule as in relational(): null on either side answers false, also for "not
            // equal".
            if (it.kind == ExprContext::Item::Kind::Null || k.isNull()) {
                *answer = false;
                return true;
            }
            // Only like kinds are compared here. A number against text needs the parsing in
            // compareValues(), so it is left to the general road.
            if (it.kind == ExprContext::Item::Kind::Text && k.isString())
                c = compareText(it.text, k.stringView());
            else if (it.kind == ExprContext::Item::Kind::Number && k.isNumber())
                c = cmp(it.number, k.toDouble());
            else
                return false;
        } else if (item->kind == Kind::Call && k.isString()) {
            // The same call met again in this row (a range: "x >= a and x <= b")
            // reuses its text.
            const Node *key = item->repeated ? item->repeated : item;
            if (drawn_.node != key || drawn_.row != row) {
                // The buffer is about to be overwritten. Forgetting its owner first means a failed
                // drawing cannot leave half a text that a later call takes for its own.
                drawn_.node = nullptr;
                const qsizetype len = dateTimeTextInto(*item, row, drawn_.text, qsizetype(std::size(drawn_.text)));
                if (len <= 0) // an empty drawing may stand for null: the general road decides
                    return false;
                drawn_.node = key;
                drawn_.row = row;
                drawn_.len = len;
            }
            c = compareText(QStringView(drawn_.text, drawn_.len), k.stringView());
        } else {
            return false;
        }
        *answer = holds(n.op, flipped ? -c : c);
        return true;
    }

    // An operand's value; a literal's without copying it (a filter compares
    // every row with the same few constants).
    const Value &operand(const Node &k, int row, Value &slot)
    {
        if (k.kind == Kind::Literal)
            return k.value;
        slot = eval(k, row);
        return slot;
    }

    Value binary(const Node &n, int row)
    {
        // These two come before the operands are evaluated, since the right side may not be wanted
        // at all.
        if (n.op == Op::And || n.op == Op::Or) {
            const bool a = truthOf(eval(*n.kids[0], row));
            if (failed)
                return Value();
            // Short-circuit so the other side's errors do not matter when unneeded.
            if (n.op == Op::And && !a)
                return Value(false);
            if (n.op == Op::Or && a)
                return Value(true);
            const bool b = truthOf(eval(*n.kids[1], row));
            return failed ? Value() : Value(b);
        }
        if (isRelational(n.op)) {
            bool answer;
            if (quickCompare(n, row, &answer))
                return Value(answer);
        }
        Value slotA, slotB;
        const Value &a = operand(*n.kids[0], row, slotA);
        const Value &b = operand(*n.kids[1], row, slotB);
        if (failed)
            return Value();
        switch (n.op) {
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge:
            return Value(relational(n.op, a, b));
        default:
            break;
        }
        if (a.isNull() || b.isNull())
            return Value();
        // One string operand is enough to make + join texts, while the other operators read
        // strings as numbers: '5' + '3' gives '53', but '5' - '3' gives 2.
        if (n.op == Op::Add && (a.isString() || b.isString()))
            return Value(a.toString() + b.toString());
        // Powers are left out and go through doubles below, as decimalArithmetic() has no case for
        // them.
        if ((a.isDecimal() || b.isDecimal()) && a.isNumber() && b.isNumber() && n.op != Op::Pow)
            return decimalArithmetic(n.op, *a.toDecimal(), *b.toDecimal());
        double x, y;
        if (!number(a, &x) || !number(b, &y))
            return fail(QStringLiteral("a number was expected"));
        switch (n.op) {
        case Op::Add:
            return Value(x + y);
        case Op::Sub:
            return Value(x - y);
        case Op::Mul:
            return Value(x * y);
        case Op::Div:
            if (y == 0)
                return Value(); // nothing to show rather than a wrong figure
            return Value(x / y);
        case Op::Pow: {
            const double r = std::pow(x, y);
            // A power without a finite result, such as a negative number raised to 0.5, gives null
            // and not an error.
            return std::isfinite(r) ? Value(r) : Value();
        }
        default:
            return Value();
        }
    }

    // A decimal item worked with a number: exact, as the 4GL works decimals.
    static Value decimalArithmetic(Op op, const Decimal &x, const Decimal &y)
    {
        switch (op) {
        case Op::Add:
            return Value(x + y);
        case Op::Sub:
            return Value(x - y);
        case Op::Mul:
            return Value(x * y);
        case Op::Div:
            return Value(Decimal::divide(x, y)); // null for a zero divisor
        default:
            return Value();
        }
    }

    // Evaluates the subject once, then tries the tests in order and returns the result of the
    // first arm that hits; later tests and the other results are not evaluated. All forms go
    // through relational(), so a null subject hits nothing and falls to the else.
    Value caseOf(const Node &n, int row)
    {
        const Value subject = eval(*n.kids[0], row);
        if (failed)
            return Value();
        for (const CaseArm &arm : n.arms) {
            for (const CaseTest &t : arm.tests) {
                bool hit = false;
                const Value a = eval(*t.a, row);
                switch (t.form) {
                case CaseTest::Form::Equal:
                    hit = relational(Op::Eq, subject, a);
                    break;
                case CaseTest::Form::To: {
                    const Value b = eval(*t.b, row);
                    hit = relational(Op::Ge, subject, a) && relational(Op::Le, subject, b);
                    break;
                }
                case CaseTest::Form::Is:
                    hit = relational(t.op, subject, a);
                    break;
                }
                if (failed)
                    return Value();
                if (hit)
                    return eval(*arm.result, row);
            }
        }
        // The else result, when there is one, is the last kid; without it the answer is null.
        return n.hasElse ? eval(*n.kids.back(), row) : Value();
    }

    // ---- functions -----------------------------------------------------
    // string(<date-time column>, '<format>'): the text drawn straight from the
    // stored date and time, the same text the built-in draws from the value.
    bool dateTimeText(const Node &n, int row, Value *out)
    {
        // Looked up once and compared as a pointer, which spares a comparison of names on every
        // call.
        static const Builtin *const kString = findBuiltin(u"string");
        if (n.builtin != kString || n.kids.size() != 2 || n.kids[0]->kind != Kind::Column
            || n.kids[1]->kind != Kind::Literal || !n.kids[1]->value.isString())
            return false;
        // An empty format is left to the built-in, as is every call that is not exactly a column
        // and a constant text.
        const QString format = n.kids[1]->value.toString();
        if (format.isEmpty())
            return false;
        QDate d;
        QTime t;
        if (!ctx_.columnDateTime(n.kids[0]->name, row + n.kids[0]->rowOffset, &d, &t))
            return false;
        // A null string from the formatter becomes a null Value, which is not the same as an empty
        // text.
        const QString text = formatDateTimeParts(d, t, *ParsedFormat::of(format)).text;
        *out = text.isNull() ? Value() : Value(text);
        return true;
    }

    // dateTimeText's text drawn into `buf`: its length, or -1 when this call is
    // not of that form, the item is missing or the text does not fit.
    qsizetype dateTimeTextInto(const Node &n, int row, char16_t *buf, qsizetype capacity)
    {
        static const Builtin *const kString = findBuiltin(u"string");
        if (n.builtin != kString || n.kids.size() != 2 || n.kids[0]->kind != Kind::Column
            || n.kids[1]->kind != Kind::Literal || !n.kids[1]->value.isString())
            return -1;
        const QStringView format = n.kids[1]->value.stringView();
        if (format.isEmpty())
            return -1;
        QDate d;
        QTime t;
        if (!ctx_.columnDateTime(n.kids[0]->name, row + n.kids[0]->rowOffset, &d, &t))
            return -1;
        return drawDateTimeInto(d, t, *ParsedFormat::of(n.kids[1]->value.toString()), buf, capacity);
    }

    // Looks for the function in a fixed order: run-time built-ins, facts about the row, engine
    // functions of the context, then max, min and rgb. A name found in none of them is an error.
    Value call(const Node &n, int row)
    {
        const QString &f = n.name;
        // The run time's built-ins, found once when the expression was read.
        if (n.builtin) {
            if (n.repeated) {
                // Both the node and the row must match: inside an aggregate the same call is met
                // again for other rows, where its answer differs.
                for (const Repeat &r : repeats_)
                    if (r.node == n.repeated && r.row == row)
                        return r.value;
            }
            Value out;
            if (!dateTimeText(n, row, &out)) {
                QVarLengthArray<Value, 4> args;
                for (const auto &k : n.kids) {
                    args.append(eval(*k, row));
                    if (failed)
                        return Value();
                }
                out = n.builtin->call(args.constData(), int(args.size()));
            }
            if (n.repeated) {
                if (repeats_.size() >= 8) // aggregates move on from row to row
                    repeats_.clear();
                // Stored under the shared node and not under this one, so that the other calls of
                // the same form find it.
                repeats_.append({n.repeated, row, out});
            }
            return out;
        }
        // Functions of the row rather than of their arguments.
        if (f == u"getrow")
            return Value(row);
        if (f == u"currentrow")
            return Value(ctx_.currentRow());
        if (f == u"rowcount")
            return Value(ctx_.rowCount());
        if (f == u"isrownew")
            return Value(ctx_.isRowNew(row));
        if (f == u"isrowmodified")
            return Value(ctx_.isRowModified(row));

        // From here on the arguments are needed; the first that fails ends the call.
        QVarLengthArray<Value, 4> args;
        for (const auto &k : n.kids) {
            args.append(eval(*k, row));
            if (failed)
                return Value();
        }
        if (Expression::engineFunctions().contains(f)) {
            ExprCall c;
            c.name = f;
            c.args = QList<Value>(args.cbegin(), args.cend());
            c.row = row;
            for (const auto &k : n.kids)
                c.argNames << (k->kind == Kind::Column ? k->name : QString());
            Value out;
            QString err;
            // Two kinds of failure: false means the context does not offer the function at all, a
            // filled `err` that it ran and went wrong.
            if (!ctx_.callFunction(c, &out, &err))
                return fail(QStringLiteral("function %1 is not available here").arg(f));
            if (!err.isEmpty())
                return fail(err);
            return out;
        }
        if (f == u"max" || f == u"min") {
            // max(a, b, ...): nulls are passed over
            Value best;
            for (const Value &v : args) {
                if (v.isNull())
                    continue;
                // A null `best` means no value has been seen yet. When all arguments are null it
                // stays so, and the call returns null.
                if (best.isNull() || (f == u"max" ? compareValues(v, best) > 0 : compareValues(v, best) < 0))
                    best = v;
            }
            return best;
        }
        if (f == u"rgb") {
            for (const Value &v : args)
                if (v.isNull())
                    return Value();
            double r, g, b;
            if (!number(args[0], &r) || !number(args[1], &g) || !number(args[2], &b))
                return fail(QStringLiteral("rgb needs numbers"));
            // Red is the lowest byte: 255, 128, 0 gives 255 + 256 * 128 = 33023. The sum is made
            // in doubles, as the clamped parts could overflow an int once multiplied.
            return Value(double(clampInt(r)) + 256.0 * clampInt(g) + 65536.0 * clampInt(b));
        }
        return fail(QStringLiteral("unknown function \"%1\"").arg(f));
    }

    // ---- aggregates ----------------------------------------------------
    RowRange rangeOf(const Node &n, int row) const
    {
        RowRange r;
        switch (n.range) {
        case Range::Default:
            r = ctx_.defaultAggregateRange(row);
            break;
        case Range::All:
            r = {1, ctx_.rowCount()};
            break;
        case Range::Group:
            r = ctx_.groupRange(n.level, row);
            break;
        case Range::Page:
            r = ctx_.pageRange(row);
            break;
        case Range::Object:
            r = ctx_.objectRange(row);
            break;
        }
        // Cuts the range to the rows that exist. With no rows, first ends up greater than last,
        // which the loop in compute() takes as an empty range.
        r.first = std::max(r.first, 1);
        r.last = std::min(r.last, ctx_.rowCount());
        return r;
    }

    // For these four over() yields a plain sum, from which aggregate() makes the running or
    // percent figure.
    static bool sumLike(const QString &f)
    {
        return f == u"sum" || f == u"cumulativesum" || f == u"percent" || f == u"cumulativepercent";
    }

    // The sum (for sum-like aggregates) or the aggregate over [first, last].
    Value over(const Node &n, const QString &f, int first, int last)
    {
        // The key holds the node's address and the rows, not the data: an answer kept after the
        // tree is gone or the rows have changed would be wrong.
        const AggregateKey key{&n, first, last};
        Value cached;
        if (ctx_.cachedAggregate(key, &cached))
            return cached;
        Value result = compute(n, f, first, last);
        // A failed computation is not stored, or its null would later pass for a real answer.
        if (!failed)
            ctx_.storeAggregate(key, result);
        return result;
    }

    Value compute(const Node &n, const QString &f, int first, int last)
    {
        // Distinct sums are kept out, because a finished sum no longer tells which keys it has
        // counted. With 2, 3, 4 asked for row by row, row 3 adds 4 to the remembered 5 and does
        // not read rows 1 and 2 again.
        if (sumLike(f) && !n.distinct && last > first) {
            // A running sum builds on the sum of the rows before, when remembered.
            Value before;
            if (ctx_.cachedAggregate(AggregateKey{&n, first, last - 1}, &before)) {
                const Value v = eval(*n.kids[0], last);
                if (failed)
                    return Value();
                // The result stays decimal only while both parts are; a null adds nothing.
                if (before.isDecimal() && (v.isNull() || v.isDecimal()))
                    return v.isNull() ? before : Value(*before.toDecimal() + *v.toDecimal());
                double d;
                return Value(before.toDouble() + (!v.isNull() && number(v, &d) ? d : 0.0));
            }
        }
        QSet<QString> seen;
        double sum = 0;
        // Decimal items (money, quantities) are summed exactly, as long as all are.
        Decimal exactSum;
        bool exact = true;
        int count = 0;
        Value best, firstValue, lastValue;
        QList<double> numbers;
        for (int r = first; r <= last; ++r) {
            const Value v = eval(*n.kids[0], r);
            if (failed)
                return Value();
            // Taken before nulls are passed over, so first() and last() return null when that
            // row's item is null.
            if (r == first)
                firstValue = v;
            lastValue = v;
            if (v.isNull())
                continue;
            // Extra kids, when given, form the key in place of the value. Summing 10, 10, 5
            // distinct by orders 7, 7, 8 gives 15: the second row repeats key 7 and is skipped.
            if (n.distinct) {
                QList<Value> keyValues;
                if (n.kids.size() > 1) {
                    for (size_t k = 1; k < n.kids.size(); ++k)
                        keyValues << eval(*n.kids[k], r);
                } else {
                    keyValues << v;
                }
                if (failed)
                    return Value();
                const QString key = distinctKey(keyValues);
                if (seen.contains(key))
                    continue;
                seen.insert(key);
            }
            // Counts the rows that got this far: not null and, for a distinct aggregate, not met
            // before. This is also the divisor of avg.
            ++count;
            if (f == u"max" || f == u"min") {
                if (best.isNull() || (f == u"max" ? compareValues(v, best) > 0 : compareValues(v, best) < 0))
                    best = v;
                continue;
            }
            if (f == u"count" || f == u"first" || f == u"last")
                continue;
            double d;
            if (!number(v, &d))
                return fail(QStringLiteral("%1 needs numbers").arg(f));
            sum += d;
            // One item that is not decimal ends the exact sum for the whole range. The double sum
            // is kept alongside from the start, so it is complete when needed.
            if (exact && v.isDecimal())
                exactSum += *v.toDecimal();
            else
                exact = false;
            numbers << d;
        }
        if (f == u"count")
            return Value(count);
        if (f == u"max" || f == u"min")
            return best;
        if (f == u"first")
            return last >= first ? firstValue : Value();
        if (f == u"last")
            return last >= first ? lastValue : Value();
        if (f == u"avg") {
            // Without any counted value the average is null, which also avoids a division by zero.
            if (count && exact)
                return Value(Decimal::divide(exactSum, Decimal(count)));
            return count ? Value(sum / count) : Value();
        }
        if (f == u"median") {
            if (numbers.isEmpty())
                return Value();
            std::sort(numbers.begin(), numbers.end());
            const int m = int(numbers.size());
            // An odd count has a middle value; an even one takes the mean of the two in the
            // middle: 1, 3, 5, 9 gives (3 + 5) / 2 = 4.
            return Value(m % 2 ? numbers[m / 2] : (numbers[m / 2 - 1] + numbers[m / 2]) / 2);
        }
        // A range with no values sums to 0, not to null.
        if (exact && count > 0)
            return Value(exactSum);
        return Value(sum); // sum and the sums behind the running and percent forms
    }

    // Finds the rows and turns sums into the figure asked for. With 2, 3, 5 in the range, row 2
    // has the cumulative sum 5, the cumulative percent 5 / 10 = 0.5 and the percent 3 / 10 = 0.3;
    // shares are fractions of 1.
    Value aggregate(const Node &n, int row)
    {
        const QString &f = n.name;
        const RowRange r = rangeOf(n, row);
        if (f == u"cumulativesum" || f == u"cumulativepercent") {
            if (row < r.first)
                return Value(0);
            // A row past the end of the range gets the whole sum.
            const Value running = over(n, f, r.first, std::min(row, r.last));
            if (f == u"cumulativesum" || failed)
                return running;
            // At the last row this is the same key as the running sum, so the remembered answer
            // serves for both.
            const Value total = over(n, f, r.first, r.last);
            if (failed || total.toDouble() == 0)
                return Value();
            return Value(running.toDouble() / total.toDouble());
        }
        if (f == u"percent") {
            const Value total = over(n, f, r.first, r.last);
            const Value v = eval(*n.kids[0], row);
            double d;
            // A share of nothing has no meaning: a zero total gives null, as does a null item.
            if (failed || v.isNull() || !number(v, &d) || total.toDouble() == 0)
                return Value();
            return Value(d / total.toDouble());
        }
        return over(n, f, r.first, r.last);
    }
};

} // namespace

// The way in for one expression and one row. Each call starts with a fresh Evaluator, so neither
// an error nor a remembered answer inside it reaches the next call; only what the context keeps
// carries over.
ExprResult evaluateTree(const Node &root, const ExprContext &ctx, int row)
{
    Evaluator e(ctx);
    ExprResult r;
    r.value = e.eval(root, row);
    if (e.failed) {
        r.ok = false;
        r.error = e.error;
        // Drops whatever the walk built after the failure, so a failed result always carries null.
        r.value = Value();
    }
    return r;
}

} // namespace expr
} // namespace pb
