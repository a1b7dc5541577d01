// Filter, sort and find over the primary buffer, and the groups of sorted rows.
#include "platform/datawindow/DwEngine.h"

#include <algorithm>

#include "platform/datawindow/DwContext.h"

namespace pb
{

using namespace dw;

// Stores the filter without moving rows; that happens in applyFilter. The text is parsed and then
// validated against the context first, so a -1 leaves the previous filter in force. Blank text is
// accepted and means no filter.
int DwEngine::SetFilter(const QString &text)
{
    if (!model_)
        return -1;
    if (!text.trimmed().isEmpty()) {
        QString err;
        auto e = expression(text, &err);
        if (!e)
            return -1;
        DwContext ctx(this, &data_->buffer(DwBuffer::Primary));
        if (!e->validate(ctx, &err))
            return -1;
    }
    filter_ = text;
    return 1;
}

// Rebuilds both buffers from their union, so rows hidden by an earlier filter get another chance.
// With keepOrder and an empty filter buffer the present order, such as that of a sort, is kept.
void DwEngine::applyFilter(bool keepOrder)
{
    auto &prim = data_->buffer(DwBuffer::Primary);
    auto &filt = data_->buffer(DwBuffer::Filter);
    std::vector<int> all;
    all.reserve(prim.size() + filt.size());
    all.insert(all.end(), prim.begin(), prim.end());
    all.insert(all.end(), filt.begin(), filt.end());
    // Rows that come back from the filter buffer take their places in the
    // order the rows were read or added, not at the end of the list. Both
    // buffers are mostly in that order already (a filter keeps it): then one
    // merge does.
    if (!keepOrder || !filt.empty()) {
        // The boundary between the two former buffers, which is why the primary rows must be
        // inserted first. Primary {0, 2, 5} and filtered {1, 3} give {0, 2, 5, 1, 3}, and the
        // merge makes {0, 1, 2, 3, 5}. A sorted primary buffer is usually out of order here and
        // takes the full sort.
        const auto middle = all.begin() + std::ptrdiff_t(prim.size());
        if (std::is_sorted(all.begin(), middle) && std::is_sorted(middle, all.end()))
            std::inplace_merge(all.begin(), middle, all.end());
        else
            std::sort(all.begin(), all.end());
    }
    std::vector<int> pass, fail;
    if (filter_.trimmed().isEmpty()) {
        pass = std::move(all);
    } else {
        auto e = expression(filter_);
        if (!e) {
            // A stored filter that does not parse lets all rows through.
            pass = std::move(all);
        } else {
            pass.reserve(all.size());
            // The context runs over the combined list, so row numbers in the filter are positions
            // in all, counted from 1. The list must stay unchanged until the loop ends.
            DwContext ctx(this, &all);
            for (size_t k = 0; k < all.size(); ++k) {
                if (evaluateCondition(*e, ctx, int(k + 1)))
                    pass.push_back(all[k]);
                else
                    fail.push_back(all[k]);
            }
        }
    }
    prim = std::move(pass);
    filt = std::move(fail);
    data_->touch();
    // The current row is a position. If it lies past the end, or was 0 while rows now exist, it
    // goes to row 1; with no rows left it becomes 0. Current row 8 with 5 rows left becomes 1,
    // while 3 stays 3.
    if (currentRow_ > long(prim.size()) || (currentRow_ == 0 && !prim.empty()))
        currentRow_ = prim.empty() ? 0 : 1;
}

int DwEngine::Filter()
{
    if (!model_)
        return -1;
    // Must be read before applyFilter, which refills the filter buffer. If it held rows,
    // applyFilter has put the list back in row order, and the sort has to be applied again.
    bool hadFiltered = FilteredCount() > 0;
    applyFilter(true);
    // The qualified name runs this class's Sort even where a derived class overrides it.
    if (hadFiltered && !sort_.trimmed().isEmpty())
        DwEngine::Sort();
    return 1;
}

// Parsing here is just a check: the keys are dropped and Sort parses the stored text again. A spec
// that fails leaves the old one in place.
int DwEngine::SetSort(const QString &spec)
{
    if (!model_)
        return -1;
    QList<SortKey> keys;
    if (!parseSortSpec(spec, &keys))
        return -1;
    sort_ = spec;
    return 1;
}

bool DwEngine::sortRows(std::vector<int> &rows, const QList<SortKey> &keys, QString *error)
{
    Q_UNUSED(error);
    if (keys.isEmpty() || rows.size() < 2)
        return true;
    // Every key is evaluated once per row, then rows are ordered by the stored keys.
    const size_t n = rows.size();
    std::vector<std::vector<Value>> vals(size_t(keys.size()));
    // The context refers to rows itself, so the list may not be reordered until the keys of all
    // rows are evaluated. That is why the result is built in a separate vector.
    DwContext ctx(this, &rows);
    for (int k = 0; k < keys.size(); ++k) {
        auto &col = vals[size_t(k)];
        col.resize(n);
        QString name;
        // A key that is a plain column is read straight from the data; other keys, and names that
        // match no column, go through evaluate.
        int c = keys[k].expr->isColumnReference(&name) ? model_->columnIndex(name) : -1;
        for (size_t r = 0; r < n; ++r) {
            if (c >= 0) {
                col[r] = data_->get(rows[r], c);
            } else {
                ExprResult res = keys[k].expr->evaluate(ctx, int(r + 1));
                // A failed evaluation leaves the default Value as the key, and the sort goes on.
                if (res.ok)
                    col[r] = res.value;
            }
        }
    }
    // idx holds positions in rows, since vals is indexed by position and not by row id. With rows
    // {7, 3, 9} and a sorted idx of {2, 0, 1}, the result is {9, 7, 3}.
    std::vector<int> idx(n);
    for (size_t r = 0; r < n; ++r)
        idx[r] = int(r);
    // The first key that differs decides, and a descending key turns the comparison round. Rows
    // equal in all keys return false both ways and keep their earlier order, thanks to the stable
    // sort.
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
        for (int k = 0; k < keys.size(); ++k) {
            int c = compareValues(vals[size_t(k)][size_t(a)], vals[size_t(k)][size_t(b)]);
            if (c != 0)
                return keys[k].ascending ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<int> out(n);
    for (size_t r = 0; r < n; ++r)
        out[r] = rows[size_t(idx[r])];
    rows = std::move(out);
    return true;
}

int DwEngine::Sort()
{
    if (!model_)
        return -1;
    QList<SortKey> keys;
    if (!parseSortSpec(sort_, &keys))
        return -1;
    sortRows(data_->buffer(DwBuffer::Primary), keys, nullptr);
    data_->touch();
    return 1;
}

// Returns the first matching row, 0 if none matches, -1 without a model or a valid expression, and
// -5 for a negative bound. A start beyond the end searches backwards.
long DwEngine::Find(const QString &text, long startRow, long endRow)
{
    if (!model_)
        return -1;
    auto e = expression(text);
    if (!e)
        return -1;
    long n = RowCount();
    if (startRow < 0 || endRow < 0)
        return -5;
    if (n == 0)
        return 0;
    DwContext ctx(this, &data_->buffer(DwBuffer::Primary));
    if (startRow <= endRow) {
        if (startRow < 1)
            startRow = 1;
        // A start past the last row is not pulled back in this direction: with 10 rows, 12 to 15
        // becomes 12 to 10 and finds nothing.
        endRow = std::min(endRow, n);
        for (long r = startRow; r <= endRow; ++r)
            if (evaluateCondition(*e, ctx, int(r)))
                return r;
    } else {
        // Backwards, both bounds are clamped: with 10 rows, a search from 20 to 0 runs from 10
        // down to 1.
        startRow = std::min(startRow, n);
        for (long r = startRow; r >= std::max(endRow, 1L); --r)
            if (evaluateCondition(*e, ctx, int(r)))
                return r;
    }
    return 0;
}

// ---- groups ----

const std::vector<int> &DwEngine::groupStarts(int level)
{
    // Cached starts hold for one data version; a new version drops those of all levels. The
    // reference returned below points into this cache, so it must not be kept across a change of
    // the data.
    if (groupVersion_ != data_->version()) {
        groupStarts_.clear();
        groupVersion_ = data_->version();
    }
    auto it = groupStarts_.find(level);
    if (it != groupStarts_.end())
        return it->second;
    std::vector<int> starts;
    const auto &prim = data_->buffer(DwBuffer::Primary);
    // The values that decide a level are those of its own group and all outer ones.
    QList<int> cols;
    QList<std::shared_ptr<const Expression>> exprs;
    for (const auto &g : model_->groups) {
        if (g.level > level)
            continue;
        for (const QString &b : g.by) {
            int c = model_->columnIndex(b);
            // cols and exprs grow together and share the index k: a group value that names no
            // column has -1 in cols and its parsed expression, or null, in exprs.
            cols << c;
            exprs << (c < 0 ? expression(b) : nullptr);
        }
    }
    DwContext ctx(this, &prim);
    auto valueAt = [&](int k, size_t r) -> Value {
        if (cols[k] >= 0)
            return data_->get(prim[r], cols[k]);
        if (exprs[k]) {
            ExprResult res = exprs[k]->evaluate(ctx, int(r + 1));
            return res.ok ? res.value : Value();
        }
        return Value();
    };
    // Neighbouring rows are compared, so the rows must already be sorted by the group values.
    // Values A, A, B, B, A give starts 1, 3 and 5, with A counted as two groups. An empty buffer
    // gives no starts.
    for (size_t r = 0; r < prim.size(); ++r) {
        if (r == 0) {
            starts.push_back(1);
            continue;
        }
        for (int k = 0; k < cols.size(); ++k) {
            Value a = valueAt(k, r - 1), b = valueAt(k, r);
            if (a.isNull() != b.isNull() || compareValues(a, b) != 0) {
                starts.push_back(int(r + 1));
                // One changed value is enough; going on could enter the same row twice.
                break;
            }
        }
    }
    return groupStarts_.emplace(level, std::move(starts)).first->second;
}

// Computes nothing itself: it drops the cached starts and aggregates, and groupStarts rebuilds a
// level when next asked.
int DwEngine::GroupCalc()
{
    if (!model_)
        return -1;
    groupStarts_.clear();
    aggCache_.clear();
    data_->touch();
    return 1;
}

long DwEngine::FindGroupChange(long row, int level)
{
    if (!model_ || level < 1 || !model_->group(level))
        return -1;
    if (row < 1)
        row = 1;
    if (row > RowCount())
        return 0;
    const auto &starts = groupStarts(level);
    // The starts are ascending, which the binary search needs. A row that itself begins a group is
    // its own answer: with starts {1, 4, 9}, row 4 gives 4, row 5 gives 9 and row 10 gives 0. To
    // step on, a caller passes the last result plus 1.
    auto it = std::lower_bound(starts.begin(), starts.end(), int(row));
    return it == starts.end() ? 0 : *it;
}

} // namespace pb
