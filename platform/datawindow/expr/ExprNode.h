#pragma once

// The parsed form of an expression; private to the expression library.

#include "platform/runtime/Value.h"

#include <QString>

#include <memory>
#include <vector>

namespace pb
{
struct Builtin;
}

namespace pb::expr
{

enum class Kind {
    Literal,      // value
    Column,       // name (lower case), rowOffset
    ColumnNumber, // number, rowOffset
    Negate,       // kids[0]
    Not,          // kids[0]
    Binary,       // op, kids[0], kids[1]
    Like,         // kids[0] like kids[1]; negated
    In,           // kids[0] in (kids[1..]); negated
    Between,      // kids[0] between kids[1] and kids[2]; negated
    If,           // kids[0] ? kids[1] : kids[2]
    Case,         // kids[0] subject; arms; kids.back() is the else part when hasElse
    Call,         // name, kids = arguments
    Aggregate,    // name, kids[0] = argument, range, level, distinct (kids[1..] distinct keys)
};

enum class Op { Add, Sub, Mul, Div, Pow, Eq, Ne, Lt, Gt, Le, Ge, And, Or };

enum class Range { Default, All, Group, Page };

// One test of a case arm: `value`, `low to high` or `is <op> value`.
struct CaseTest {
    enum class Form { Equal, To, Is } form = Form::Equal;
    Op op = Op::Eq;
    std::unique_ptr<struct Node> a, b;
};

struct CaseArm {
    std::vector<CaseTest> tests;
    std::unique_ptr<struct Node> result;
};

struct Node {
    Kind kind = Kind::Literal;
    Op op = Op::Add;
    Value value;
    QString name;
    int number = 0;
    int rowOffset = 0;
    bool negated = false;
    Range range = Range::Default;
    int level = 0;
    bool distinct = false;
    bool hasElse = false;
    const Builtin *builtin = nullptr; // a call of one of the run time's built-ins
    // A built-in call written more than once with the same columns and
    // constants ("string(t,'...') >= a and string(t,'...') <= b"): all copies
    // point at the first, whose answer for a row is worked out once.
    const Node *repeated = nullptr;
    std::vector<std::unique_ptr<Node>> kids;
    std::vector<CaseArm> arms;
};

} // namespace pb::expr
