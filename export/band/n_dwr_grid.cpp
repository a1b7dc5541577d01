/*
 * Collects the coordinates that cut one axis and answers questions about them by index, position
 * or value. Adding searches with the tolerance first, so a near coordinate yields an existing
 * index; only a miss appends to il_splitter and rebuilds il_splitter_ind_ord. Both lists then hold
 * il_split_count entries, and the lookups rely on this when they turn a 1-based number into an
 * element. The span queries translate indices into positions and subtract those.
 */
#include "export/band/n_dwr_grid.h"

#include <cmath>
#include <cstdlib>

int32_t n_dwr_grid::of_find_split(int32_t al_val) const
{
    // The first split by index wins, even when a later one lies nearer: the
    // splits' indices are what callers keep, so an old index stays the answer.
    for (int32_t i = 0; i < il_split_count; ++i) {
        // Subtracted in 64 bits, since two int32 values can lie further apart than an int32 holds.
        const int64_t diff = std::llabs(int64_t(il_splitter[size_t(i)]) - al_val);
        // The bound is exclusive: with a tolerance of 15, a split at 100 takes 114 but not 115.
        // With a tolerance of 0 not even an equal value matches.
        if (diff < ii_round_ratio)
            return i + 1;
    }
    return -1;
}

int32_t n_dwr_grid::of_add_split(int32_t al_val)
{
    // A hit changes nothing: after 100, adding 110 answers the index of 100 and the value 110 is
    // not stored.
    const int32_t found = of_find_split(al_val);
    if (found >= 1)
        return found;

    ++il_split_count;
    il_splitter.push_back(al_val);
    const int32_t newIndex = il_split_count;

    // Insert before the first strictly greater value, so that equal values
    // (only possible with no tolerance) keep the order they came in.
    std::vector<int32_t> order;
    order.reserve(size_t(il_split_count));
    bool placed = false;
    // With values 0 and 300 stored as 1 and 2, adding 120 as index 3 copies 1, puts 3 before 2
    // because 300 is greater, and ends with 1, 3, 2.
    for (int32_t ind : il_splitter_ind_ord) {
        if (!placed && il_splitter[size_t(ind - 1)] > al_val) {
            order.push_back(newIndex);
            placed = true;
        }
        order.push_back(ind);
    }
    if (!placed)
        order.push_back(newIndex);
    il_splitter_ind_ord = std::move(order);
    return newIndex;
}

void n_dwr_grid::of_add_splits(const std::vector<int32_t> &al_val, int32_t al_base)
{
    // The order of the input counts: with a tolerance of 15, 100 then 110 leaves 100, the reverse
    // leaves 110.
    for (int32_t v : al_val)
        of_add_split(int32_t(int64_t(v) + al_base));
}

QString n_dwr_grid::of_debug_get_values_string() const
{
    QString text;
    for (int32_t ind : il_splitter_ind_ord)
        text += QLatin1Char(' ') + QString::number(il_splitter[size_t(ind - 1)]);
    return text;
}

int32_t n_dwr_grid::of_find_max_split() const
{
    int32_t best = -1;
    for (int32_t i = 0; i < il_split_count; ++i)
        if (best < 0 || il_splitter[size_t(i)] > il_splitter[size_t(best - 1)])
            best = i + 1;
    return best;
}

int32_t n_dwr_grid::of_find_min_split() const
{
    int32_t best = -1;
    for (int32_t i = 0; i < il_split_count; ++i)
        if (best < 0 || il_splitter[size_t(i)] < il_splitter[size_t(best - 1)])
            best = i + 1;
    return best;
}

int32_t n_dwr_grid::of_get_col_width(int32_t al_col) const
{
    // Splits bound one interval fewer than their number: 0, 120 and 300 give widths 120 and 180,
    // and column 3 gives -1.
    if (al_col <= 0 || al_col >= il_split_count)
        return -1;
    return of_get_split_value(of_get_split_ind_ord(al_col + 1)) -
           of_get_split_value(of_get_split_ind_ord(al_col));
}

void n_dwr_grid::positionsOf(int32_t startInd, int32_t stopInd, int32_t &startPos, int32_t &stopPos) const
{
    startPos = 0;
    stopPos = 0;
    // Two separate tests, as both indices may name the same split.
    for (int32_t p = 1; p <= il_split_count; ++p) {
        const int32_t ind = il_splitter_ind_ord[size_t(p - 1)];
        if (ind == startInd)
            startPos = p;
        if (ind == stopInd)
            stopPos = p;
    }
}

int n_dwr_grid::of_get_pos(int32_t al_start_ind, int32_t al_stop_ind, int32_t &al_pos,
                           int16_t &ai_merge_cnt) const
{
    int32_t startPos, stopPos;
    positionsOf(al_start_ind, al_stop_ind, startPos, stopPos);
    if (startPos == 0 || stopPos == 0 || startPos > stopPos)
        return -1;
    al_pos = startPos;
    // Positions 2 and 5 cover three intervals, so the count beyond the first is 2;
    // of_get_splits_between answers 3 for the same pair.
    ai_merge_cnt = int16_t(stopPos - startPos - 1);
    return 1;
}

int16_t n_dwr_grid::of_get_splits_between(int32_t al_split_ind_from, int32_t al_split_ind_to) const
{
    int32_t startPos, stopPos;
    positionsOf(al_split_ind_from, al_split_ind_to, startPos, stopPos);
    if (startPos == 0 || stopPos == 0 || startPos > stopPos)
        return -1;
    return int16_t(stopPos - startPos);
}

int16_t n_dwr_grid::of_get_split_count() const
{
    return int16_t(il_split_count);
}

int32_t n_dwr_grid::of_get_split_ind_ord(int32_t al_split_ord_index) const
{
    if (al_split_ord_index < 1 || al_split_ord_index > il_split_count)
        return 0;
    return il_splitter_ind_ord[size_t(al_split_ord_index - 1)];
}

int32_t n_dwr_grid::of_get_split_pos(int32_t al_split_index) const
{
    for (int32_t p = 1; p <= il_split_count; ++p)
        if (il_splitter_ind_ord[size_t(p - 1)] == al_split_index)
            return p;
    return 0;
}

int32_t n_dwr_grid::of_get_split_value(int32_t al_split_index) const
{
    if (al_split_index < 1 || al_split_index > il_split_count)
        return 0;
    return il_splitter[size_t(al_split_index - 1)];
}

void n_dwr_grid::of_get_split_values(std::vector<int32_t> &al_val) const
{
    al_val = il_splitter;
}

int n_dwr_grid::of_get_split_values(std::vector<int32_t> &al_val, int32_t al_base) const
{
    al_val.clear();
    // Dropped values close up, so the places in al_val need not match split indices: 0, 300, 120
    // with base 100 gives 200, 20.
    for (int32_t v : il_splitter)
        if (v >= al_base)
            al_val.push_back(int32_t(int64_t(v) - al_base));
    return int(al_val.size());
}

int16_t scaledRoundRatio(int16_t ai_round_init_ratio, double ad_conv)
{
    // 15 times 0.35 is 5.25 and gives 5. A positive factor below 1/15 gives 0, with which
    // of_find_split matches nothing.
    return int16_t(std::trunc(ai_round_init_ratio * ad_conv));
}
