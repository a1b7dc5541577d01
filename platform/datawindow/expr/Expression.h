#pragma once

#include "platform/runtime/Value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace pb
{

// A range of rows, both ends included, 1-based. An empty range has last < first.
struct RowRange {
    int first = 1;
    int last = 0;
};

// Identifies one aggregate over one range of rows, so an engine may remember its
// result between evaluations. `node` is stable for the life of the parsed
// expression; `first`/`last` are the rows the aggregate covered (for a running
// aggregate like cumulativesum, `last` is the row being evaluated).
struct AggregateKey {
    const void *node = nullptr;
    int first = 0;
    int last = 0;
    bool operator==(const AggregateKey &o) const
    {
        return node == o.node && first == o.first && last == o.last;
    }
};

inline size_t qHash(const AggregateKey &k, size_t seed = 0)
{
    return ::qHash(reinterpret_cast<quintptr>(k.node), seed) ^ ::qHash(k.first, seed * 31 + 7) ^
           ::qHash(k.last, seed * 17 + 3);
}

// A call of a function only the engine can answer (describe, lookupdisplay,
// rowheight, page, pagecount, ...).
struct ExprCall {
    QString name;         // lower case, as written
    QList<Value> args;    // the evaluated arguments
    QStringList argNames; // for each argument that is a bare column name, that name; else ""
    int row = 0;          // the row being evaluated
};

// What an expression sees of the DataWindow it belongs to. The engine implements
// it; tests use a small in-memory one. Rows are 1-based. Every method is const
// because evaluation never changes the data; a cache may be kept in `mutable`.
class ExprContext
{
public:
    virtual ~ExprContext() = default;

    // The value of a column or computed field `name` (matched without regard to
    // case) in `row`. False when there is no such name. A row outside 1..rowCount()
    // gives true with a null value.
    virtual bool columnValue(const QString &name, int row, Value *out) const = 0;
    // The same for a column written by number (`#3`); false when there is no column n.
    virtual bool columnValue(int number, int row, Value *out) const = 0;
    // The date and time of a stored date-time column `name` in `row`, read without
    // making a QDateTime (whose local-time conversion is the dear part of a
    // per-row `string(paytime, '...')`). False when `name` is no such column, or
    // the row or item is missing (then columnValue answers).
    virtual bool columnDateTime(const QString & /*name*/, int /*row*/, QDate * /*date*/, QTime * /*time*/) const
    {
        return false;
    }

    // A stored item of column `name` in `row` as it lies, without a Value: its kind
    // and, for text, a view of the stored characters (valid while the rows do not
    // change). What it stands for is the Value columnValue gives. False when
    // `name` is no stored column (then columnValue answers).
    struct Item {
        enum class Kind { Null, Number, Text, Other };
        Kind kind = Kind::Other;
        double number = 0;
        QStringView text;
    };
    virtual bool columnItem(const QString & /*name*/, int /*row*/, Item * /*out*/) const { return false; }

    virtual int rowCount() const = 0;
    virtual int currentRow() const { return 0; }
    virtual bool isRowNew(int /*row*/) const { return false; }
    // True when the row has been changed since retrieval.
    virtual bool isRowModified(int /*row*/) const { return false; }

    // The rows of the level-`level` group that holds `row`. The default treats the
    // whole buffer as one group.
    virtual RowRange groupRange(int /*level*/, int /*row*/) const { return {1, rowCount()}; }
    // The rows on the page that holds `row`; the default is every row.
    virtual RowRange pageRange(int /*row*/) const { return {1, rowCount()}; }
    // The rows an aggregate written without `for ...` covers (the engine may answer
    // the group of the band the computed field sits in); the default is every row.
    virtual RowRange defaultAggregateRange(int /*row*/) const { return {1, rowCount()}; }
    // The rows an aggregate written `for graph` or `for object` covers: those of
    // the Rows option of the object being evaluated; the default is every row.
    virtual RowRange objectRange(int /*row*/) const { return {1, rowCount()}; }

    // Functions only the engine can answer (see Expression::engineFunctions()).
    // Return false when the function is not known here. Otherwise return true with
    // the result in *out, or with *error set when the call failed.
    virtual bool callFunction(const ExprCall & /*call*/, Value * /*out*/, QString * /*error*/) const
    {
        return false;
    }

    // Optional cache of aggregate results. An engine that caches must forget every
    // entry when the rows, their order, the filter or any value change.
    virtual bool cachedAggregate(const AggregateKey & /*key*/, Value * /*out*/) const { return false; }
    virtual void storeAggregate(const AggregateKey & /*key*/, const Value & /*value*/) const {}
};

// The outcome of one evaluation: `ok` false means the expression could not be
// evaluated (unknown column, wrong argument, ...); the engine shows "!" then.
struct ExprResult {
    Value value;
    bool ok = true;
    QString error;
};

namespace expr
{
struct Node;
}

// A DataWindow expression, parsed once and evaluated many times for any row.
// Immutable after parsing, so one parsed expression may be shared freely.
class Expression
{
public:
    // Parses `text`. On a syntax error or an unknown function returns null and sets
    // *error (when given) to a message. Never throws.
    static std::shared_ptr<const Expression> parse(const QString &text, QString *error = nullptr);

    ~Expression();
    Expression(const Expression &) = delete;
    Expression &operator=(const Expression &) = delete;

    // Evaluates for `row` (1-based; 0 is allowed for expressions that use no row).
    ExprResult evaluate(const ExprContext &ctx, int row) const;

    // Checks every column name against the context (using row 0), so a bad name is
    // reported once when the expression is set rather than on every row.
    bool validate(const ExprContext &ctx, QString *error = nullptr) const;

    // The text it was parsed from.
    const QString &text() const { return text_; }
    // The column or computed-field names it reads, lower case, each once.
    QStringList columnNames() const;
    // True when it holds an aggregate (sum, count, ..., cumulativesum).
    bool hasAggregate() const;
    // True when it is a single column reference; *name receives it (lower case).
    bool isColumnReference(QString *name = nullptr) const;

    // The functions the evaluator leaves to ExprContext::callFunction.
    static const QStringList &engineFunctions();

private:
    Expression() = default;
    QString text_;
    std::unique_ptr<expr::Node> root_;
    friend struct ExprBuilder;
};

// A filter or find condition: true only when it evaluates to true; null, false
// or an error count as false (an error is reported through *error when given).
bool evaluateCondition(const Expression &e, const ExprContext &ctx, int row, QString *error = nullptr);

// One key of a sort order text such as "amount D, #3 A, upper(name) a".
struct SortKey {
    std::shared_ptr<const Expression> expr;
    bool ascending = true;
};

// Parses a sort order text. Keys are separated by commas; each is an
// expression followed by an optional A or D (any case; A when missing). An empty
// text gives no keys. Returns false and sets *error on a bad key.
bool parseSortSpec(const QString &sortText, QList<SortKey> *keys, QString *error = nullptr);

// Compares two values the way sorting and comparisons do: null before anything,
// numbers by value, strings by text (case-sensitive), dates/times by time.
// A number and a string compare as numbers when the string holds a number.
// Returns <0, 0, >0.
int compareValues(const Value &a, const Value &b);

// Compares two rows by sort keys; errors in a key compare as null.
int compareRows(const QList<SortKey> &keys, const ExprContext &ctx, int rowA, int rowB);

} // namespace pb
