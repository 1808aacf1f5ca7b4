#pragma once
// Inside the library: the rows of a dataset. The rows as read are packed, one record per row
// with a typed 8-byte slot per cell (integers, reals, dates as day numbers, date-times as
// seconds, texts as a pointer into the store's text chunks) and two tag bits per cell (null, or
// which kind the slot holds), in blocks of rows (RowPacker.h); they come in all at once or in
// batches while the dataset is in use. An edited, deleted or new row keeps its cells beside the
// stored ones (RowChange), so that the stored cells stay the originals.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "RowPacker.h"
#include "dataset/Connection.h"
#include "dataset/DateTime.h"
#include "dataset/Value.h"

namespace dataset::detail {

using RowId = std::uint32_t;

enum class RowOp : std::uint8_t { None, Inserted, Modified, Deleted };

// The cells of a row that differ from the stored ones, or of a new row.
struct RowChange {
    std::vector<Value> values;   // the row's cells now
    std::vector<Value> original; // while a cached change is pending: the cells before it
    std::vector<bool> assigned;  // the columns a new row set (written by its insert)
    RowOp op = RowOp::None;
    bool posted = true; // false for a new row never posted
};

class RowStore {
public:
    RowStore();
    ~RowStore();
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // Reads every row of the cursor into an empty store.
    void load(Cursor &cursor, std::vector<ColumnPlan> plan);
    // Empties the store for rows of that layout, which come in batches (append), as packed
    // elsewhere; trim() once the last has come.
    void begin(RowLayout layout);
    void append(RowBatch batch);
    void trim();
    void clear();

    int columnCount() const { return static_cast<int>(layout_.plan.size()); }
    std::size_t storedCount() const { return stored_; }

    // --- the rows, in reading order: stored rows still there, then new rows as added -------
    template <class F>
    void forEachRow(F &&f) const
    {
        for (RowId id = 0; id < stored_; ++id)
            if (marks_[id] != kRemoved)
                f(id);
        for (const RowId id : added_)
            f(id);
    }
    bool exists(RowId row) const;
    // A new row with the given cells; it is not posted yet.
    RowId addRow(std::vector<Value> values);
    void remove(RowId row);

    // --- cells -------------------------------------------------------------------------------
    Value value(RowId row, int column) const;
    std::vector<Value> values(RowId row) const;
    // The cell's text without a copy when it is a stored or changed text; false otherwise.
    bool textView(RowId row, int column, std::string_view &text) const;
    // The stored cell (a changed row's changes do not count). Tag and slot.
    CellTag storedTag(RowId row, int column) const;
    std::int64_t storedInt(RowId row, int column) const;
    double storedReal(RowId row, int column) const;
    std::string_view storedText(RowId row, int column) const;
    SlotKind kind(int column) const { return layout_.plan[static_cast<std::size_t>(column)].kind; }
    // Asks the processor to fetch a stored cell that will be read soon (a pass over many rows).
    void prefetch(RowId row, int column) const
    {
        if (row < stored_)
            __builtin_prefetch(rowOf(row) + static_cast<std::size_t>(column) * 8);
    }

    // --- changes beside the stored cells ------------------------------------------------------
    const RowChange *change(RowId row) const;
    // The row's change record, made from its stored cells when it has none yet.
    RowChange &changeOf(RowId row);
    // Calls f(id, change) for every row that has a change, in reading order (which is the
    // order of ids: stored rows first, then new rows as added).
    template <class F>
    void forEachChange(F &&f)
    {
        std::vector<std::pair<RowId, RowChange *>> changed;
        changed.reserve(changes_.size());
        for (auto &[id, change] : changes_)
            changed.emplace_back(id, &change);
        std::sort(changed.begin(), changed.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[id, change] : changed)
            f(id, *change);
    }
    bool anyPending() const;

    // --- a row as it is now, to be put back as it was ------------------------------------------
    struct RowState {
        bool present = false;  // the row exists (stored and not removed, or added)
        std::uint8_t mark = 0; // a stored row's mark
        std::optional<RowChange> change;
    };
    RowState rowState(RowId row) const;
    // A new row before it was added: putting it back removes the row.
    static RowState absentRow() { return {}; }
    void restoreRow(RowId row, RowState state);

private:
    static constexpr std::uint8_t kAsRead = 0, kChanged = 1, kRemoved = 2;
    // New rows are numbered apart from the rows read, which may still be coming in.
    static constexpr RowId kFirstNewRow = RowId{1} << 31;

    const std::byte *rowOf(RowId row) const;
    RowChange *findChange(RowId row);
    const RowChange *findChange(RowId row) const;
    Value storedValue(RowId row, int column) const;

    RowLayout layout_;
    std::vector<Block> blocks_;
    std::vector<Chunk> chunks_; // the texts of the rows read
    RowId stored_ = 0;

    std::vector<std::uint8_t> marks_; // per stored row: as read, changed, removed
    std::vector<RowId> added_;        // new rows in the order added
    RowId nextNew_ = kFirstNewRow;
    std::unordered_map<RowId, RowChange> changes_;
};

} // namespace dataset::detail
