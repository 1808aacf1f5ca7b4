#pragma once
// Inside the library: the visible rows of a dataset in their order. A rebuild takes every row
// of the store that passes the filter (new rows never posted always do) and, when sort keys
// are given, sorts them stably by keys taken once per sort: integers, day numbers and seconds
// as ordered numbers, texts as the collation's weights.

#include <vector>

#include "RowStore.h"
#include "dataset/Filter.h"

namespace dataset::detail {

// A row of the store as the filter reads it.
class StoreRow final : public FilterRow {
public:
    StoreRow(const RowStore &store, RowId row) : store_(store), row_(row) {}
    Value cell(int index) const override { return store_.value(row_, index); }

private:
    const RowStore &store_;
    RowId row_;
};

// <0, 0 or >0 as row a comes before, with or after row b in the order of the keys.
int compareRows(const RowStore &store, const std::vector<SortKey> &keys, RowId a, RowId b);

class RowView {
public:
    void rebuild(const RowStore &store, const Filter *filter, const std::vector<SortKey> &sort);
    void clear() { rows_.clear(); }

    int size() const { return static_cast<int>(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    RowId operator[](int position) const { return rows_[static_cast<std::size_t>(position)]; }
    // The position of a row, or -1 when it is not visible.
    int find(RowId row) const;
    void insert(int position, RowId row);
    void erase(int position);
    void push_back(RowId row) { rows_.push_back(row); }

private:
    std::vector<RowId> rows_;
};

} // namespace dataset::detail
