#pragma once
// Inside the library: packs the rows of a cursor as RowStore keeps them (a typed 8-byte slot per
// cell and two tag bits per cell, in blocks of rows; texts in chunks beside them), on whatever
// thread reads the cursor. What it has packed is handed to the store in batches; blocks and
// chunks are shared, so that the packer goes on filling the last of them while the store
// already reads the rows before.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "dataset/Connection.h"
#include "dataset/FieldType.h"

namespace dataset::detail {

// How a column's cells are kept.
enum class SlotKind : std::uint8_t {
    Integer,  // int64
    Real,     // double
    Date,     // day number; a text that is no ISO date is kept as text
    DateTime, // seconds since day 0; likewise
    Text,     // text, cut to the field's size in characters
    Natural,  // whatever kind the engine gives (fields made from the result)
};

enum class CellTag : std::uint8_t { Null = 0, Int = 1, Real = 2, Text = 3 };

// How the cells of a field of that type are kept; `natural` for fields made from the result.
SlotKind slotKindOf(FieldType type, bool natural = false);
// Whether two column names are the same, letters compared without their case.
bool sameName(std::string_view a, std::string_view b);

// Where a column of the store is read from.
struct ColumnPlan {
    int cursorColumn = 0;
    SlotKind kind = SlotKind::Text;
    int size = 0; // characters a Text column keeps; 0 keeps all
};

inline constexpr std::size_t kBlockShift = 10;
inline constexpr std::size_t kBlockRows = std::size_t{1} << kBlockShift; // rows per block

// The layout of a packed row.
struct RowLayout {
    explicit RowLayout(std::vector<ColumnPlan> plan = {});
    std::vector<ColumnPlan> plan;
    std::size_t tagOffset = 0; // where a row's tag bits start
    std::size_t tagBytes = 0;
    std::size_t stride = 0; // bytes of one packed row
};

// A block of packed rows, and a chunk of their texts: shared by the store and the packer, which
// may still be filling it.
using Block = std::shared_ptr<std::byte[]>;
using Chunk = std::shared_ptr<std::byte[]>;

// What the packer made since it last handed rows over.
struct RowBatch {
    std::vector<Block> blocks; // blocks begun since (the last one may still be filling)
    std::vector<Chunk> chunks; // text chunks begun since
    std::size_t rows = 0;      // rows packed in all, up to the end of this batch
};

class RowPacker {
public:
    explicit RowPacker(const RowLayout &layout);
    ~RowPacker();
    RowPacker(const RowPacker &) = delete;
    RowPacker &operator=(const RowPacker &) = delete;

    // Packs the cursor's current row after the others.
    void pack(const Cursor &cursor);
    std::size_t rows() const { return rows_; }
    // The blocks and chunks begun since the last call, with the rows packed so far.
    RowBatch take();

private:
    class Memory;
    class Arena;
    std::byte *nextRow();

    const RowLayout &layout_;
    std::unique_ptr<Memory> memory_;
    std::vector<int> columns_;   // where each cell is read from
    std::vector<CellWant> want_; // and as what
    std::vector<CellRef> cells_; // the row being packed
    std::unique_ptr<Arena> arena_;
    std::vector<Block> newBlocks_;
    Block block_; // the block being filled, held also once handed over
    std::size_t inBlock_ = kBlockRows;
    std::size_t rows_ = 0;
};

} // namespace dataset::detail
