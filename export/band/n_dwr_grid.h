#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The coordinates at which one axis of a layout is cut into sheet rows or
// columns. Coordinates closer than the tolerance to an existing split are
// that split, so edges that nearly line up share one sheet row or column.
//
// Two numberings: an index is the order in which a split was added (1, 2,
// 3 ...; it never changes), a position its rank by value (1 = smallest).
// Splits are never removed; a grid only grows.
class n_dwr_grid
{
public:
    // Split values by index (element i-1 is split i).
    std::vector<int32_t> il_splitter;
    // Indices by position: element p-1 is the index of the p-th smallest split.
    std::vector<int32_t> il_splitter_ind_ord;
    // Tolerance for a layout in 4GL layout units; creators scale it to their
    // own units into ii_round_ratio before adding splits.
    int16_t ii_round_init_ratio = 15;
    // Tolerance in force, in the units of the values.
    int16_t ii_round_ratio = 15;
    int32_t il_split_count = 0;

    // The index of the split that al_val falls on, adding a new split when
    // none lies closer than the tolerance.
    int32_t of_add_split(int32_t al_val);
    // Adds each value plus al_base, in order.
    void of_add_splits(const std::vector<int32_t> &al_val, int32_t al_base);
    // The values in ascending order, each after one blank (" 0 120 300").
    QString of_debug_get_values_string() const;
    // Index of the largest / smallest split (the earliest of equal ones); -1 when empty.
    int32_t of_find_max_split() const;
    int32_t of_find_min_split() const;
    // Index of the first split, by index, closer to al_val than the tolerance; -1 when none.
    int32_t of_find_split(int32_t al_val) const;
    // Width of interval al_col (between positions al_col and al_col + 1); -1 when there is no such interval.
    int32_t of_get_col_width(int32_t al_col) const;
    // For a span from split al_start_ind to split al_stop_ind: its first
    // position and how many intervals it covers beyond the first (-1 when
    // both are the same split). 1, or -1 with the outputs untouched when
    // either split is unknown or the stop lies before the start.
    int of_get_pos(int32_t al_start_ind, int32_t al_stop_ind, int32_t &al_pos, int16_t &ai_merge_cnt) const;
    int16_t of_get_split_count() const;
    // Index of the split at position al_split_ord_index; 0 outside 1..il_split_count.
    int32_t of_get_split_ind_ord(int32_t al_split_ord_index) const;
    // Position of split al_split_index; 0 when there is no such split.
    int32_t of_get_split_pos(int32_t al_split_index) const;
    // Value of split al_split_index; 0 outside 1..il_split_count.
    int32_t of_get_split_value(int32_t al_split_index) const;
    // All values, by index.
    void of_get_split_values(std::vector<int32_t> &al_val) const;
    // The values not below al_base, less al_base, by index; answers how many.
    int of_get_split_values(std::vector<int32_t> &al_val, int32_t al_base) const;
    // Intervals from split al_split_ind_from to al_split_ind_to; -1 when
    // either is unknown or the second lies before the first.
    int16_t of_get_splits_between(int32_t al_split_ind_from, int32_t al_split_ind_to) const;

private:
    // Positions of two splits (0 for an unknown index).
    void positionsOf(int32_t startInd, int32_t stopInd, int32_t &startPos, int32_t &stopPos) const;
};

// The tolerance for a layout in other units: the layout-unit tolerance times
// the units' horizontal factor (n_dwr_sub::of_get_conv_x), truncated toward zero.
int16_t scaledRoundRatio(int16_t ai_round_init_ratio, double ad_conv);
