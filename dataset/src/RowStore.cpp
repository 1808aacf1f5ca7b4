/*
 * Keeps a result's rows as packed blocks that stay as they were read, and lays edits over them. A
 * row id below stored_ is the row's position in the blocks, with a mark saying whether it is as
 * read, changed or removed; higher ids are rows added here and live only in changes_. Reads ask
 * findChange first and fall back to the packed slots. begin must set the layout before a packer is
 * built on it, append then takes its batches, and trim comes last.
 */
#include "RowStore.h"

#include <algorithm>
#include <cstring>

#include "DateTimeSplit.h"
#include "RowCells.h"

namespace dataset::detail {

RowStore::RowStore() = default;
RowStore::~RowStore() = default;

void RowStore::clear()
{
    layout_ = RowLayout();
    blocks_.clear();
    chunks_.clear();
    stored_ = 0;
    marks_.clear();
    added_.clear();
    nextNew_ = kFirstNewRow;
    changes_.clear();
}

void RowStore::begin(RowLayout layout)
{
    clear();
    layout_ = std::move(layout);
}

// A batch may bring no block and still add rows: after 200 rows, one ending at 700 only fills the
// first block further.
void RowStore::append(RowBatch batch)
{
    for (Block &block : batch.blocks)
        blocks_.push_back(std::move(block));
    for (Chunk &chunk : batch.chunks)
        chunks_.push_back(std::move(chunk));
    // batch.rows is a running total, so it is assigned, not added; rows beyond it may still be
    // being written and must not be read.
    stored_ = static_cast<RowId>(batch.rows);
    marks_.resize(stored_, kAsRead);
}

// Call only after the last batch, since a packer would go on writing to the block replaced here.
// Texts stay valid because slots point into chunks_, not into the block.
void RowStore::trim()
{
    // The last block gives back the rows it did not fill.
    if (blocks_.empty())
        return;
    // With 2500 rows in three blocks the last holds 2500 - 2 * 1024 = 452.
    const std::size_t inBlock = stored_ - (blocks_.size() - 1) * kBlockRows;
    if (inBlock == kBlockRows)
        return;
    Block exact = std::make_shared_for_overwrite<std::byte[]>(std::max<std::size_t>(inBlock, 1) *
                                                              layout_.stride);
    std::memcpy(exact.get(), blocks_.back().get(), inBlock * layout_.stride);
    blocks_.back() = std::move(exact);
}

void RowStore::load(Cursor &cursor, std::vector<ColumnPlan> plan)
{
    begin(RowLayout(std::move(plan)));
    RowPacker packer(layout_);
    while (cursor.next())
        packer.pack(cursor);
    append(packer.take());
    trim();
}

const std::byte *RowStore::rowOf(RowId row) const
{
    // Row 2500 is row 452 of block 2. The id must be below stored_.
    return blocks_[row >> kBlockShift].get() + (row & (kBlockRows - 1)) * layout_.stride;
}

CellTag RowStore::storedTag(RowId row, int column) const
{
    return tagAt(rowOf(row), layout_.tagOffset, column);
}
std::int64_t RowStore::storedInt(RowId row, int column) const
{
    return readSlot<std::int64_t>(rowOf(row), column);
}
double RowStore::storedReal(RowId row, int column) const
{
    return readSlot<double>(rowOf(row), column);
}

std::string_view RowStore::storedText(RowId row, int column) const
{
    return readText(readSlot<const char *>(rowOf(row), column));
}

Value RowStore::storedValue(RowId row, int column) const
{
    const std::byte *r = rowOf(row);
    switch (tagAt(r, layout_.tagOffset, column)) {
    case CellTag::Null: return {};
    case CellTag::Real: return readSlot<double>(r, column);
    case CellTag::Text: return readText(readSlot<const char *>(r, column));
    case CellTag::Int: break;
    }
    // An Int tag in a date column means a day or second number, written back as ISO text here; a
    // date that could not be parsed was tagged Text and has returned above.
    const auto number = readSlot<std::int64_t>(r, column);
    char text[19];
    switch (kind(column)) {
    case SlotKind::Date: writeIsoDay(number, text); return std::string_view(text, 10);
    case SlotKind::DateTime: writeIsoSeconds(number, text); return std::string_view(text, 19);
    default: return number;
    }
}

bool RowStore::exists(RowId row) const
{
    return row < stored_ ? marks_[row] != kRemoved : changes_.count(row) != 0;
}

RowId RowStore::addRow(std::vector<Value> values)
{
    const RowId id = nextNew_++;
    RowChange &c = changes_[id];
    c.values = std::move(values);
    c.posted = false;
    added_.push_back(id);
    return id;
}

void RowStore::remove(RowId row)
{
    // The packed row stays in place, so the ids of the rows after it do not shift.
    if (row < stored_)
        marks_[row] = kRemoved;
    else
        std::erase(added_, row);
    changes_.erase(row);
}

Value RowStore::value(RowId row, int column) const
{
    if (const RowChange *c = findChange(row))
        return c->values[static_cast<std::size_t>(column)];
    return storedValue(row, column);
}

std::vector<Value> RowStore::values(RowId row) const
{
    if (const RowChange *c = findChange(row))
        return c->values;
    std::vector<Value> out;
    out.reserve(layout_.plan.size());
    for (int column = 0; column < columnCount(); ++column)
        out.push_back(storedValue(row, column));
    return out;
}

// False means the cell is not held as text, as with a parsed date, and must be read through value;
// null gives true and an empty view.
bool RowStore::textView(RowId row, int column, std::string_view &text) const
{
    if (const RowChange *c = findChange(row)) {
        const Value &v = c->values[static_cast<std::size_t>(column)];
        if (!v.isNull() && !v.isText())
            return false;
        text = v.isNull() ? std::string_view() : std::string_view(v.text());
        return true;
    }
    switch (storedTag(row, column)) {
    case CellTag::Null: text = {}; return true;
    case CellTag::Text: text = storedText(row, column); return true;
    default: return false;
    }
}

RowChange *RowStore::findChange(RowId row)
{
    // Spares unedited rows the lookup in changes_.
    if (row < stored_ && marks_[row] == kAsRead)
        return nullptr;
    const auto it = changes_.find(row);
    return it == changes_.end() ? nullptr : &it->second;
}

const RowChange *RowStore::findChange(RowId row) const
{
    return const_cast<RowStore *>(this)->findChange(row);
}

const RowChange *RowStore::change(RowId row) const { return findChange(row); }

RowChange &RowStore::changeOf(RowId row)
{
    if (RowChange *c = findChange(row))
        return *c;
    RowChange &c = changes_[row];
    // Copied while the mark still says as read: marked first, values would find the new, empty
    // entry and return that.
    c.values = values(row);
    marks_[row] = kChanged;
    return c;
}

RowStore::RowState RowStore::rowState(RowId row) const
{
    RowState state;
    state.present = exists(row);
    if (row < stored_)
        state.mark = marks_[row];
    if (const RowChange *c = findChange(row))
        state.change = *c;
    return state;
}

void RowStore::restoreRow(RowId row, RowState state)
{
    if (row < stored_) {
        marks_[row] = state.mark;
    } else {
        // Ids are handed out in rising order, so added_ is sorted and a restored row returns to
        // its old place.
        const auto at = std::lower_bound(added_.begin(), added_.end(), row);
        const bool listed = at != added_.end() && *at == row;
        if (state.present && !listed)
            added_.insert(at, row);
        else if (!state.present && listed)
            added_.erase(at);
    }
    if (state.change)
        changes_[row] = std::move(*state.change);
    else
        changes_.erase(row);
}

bool RowStore::anyPending() const
{
    // An entry alone is not pending, its op must be set; remove drops the entry, so a removed row
    // does not count.
    return std::any_of(changes_.begin(), changes_.end(),
                       [](const auto &entry) { return entry.second.op != RowOp::None; });
}

} // namespace dataset::detail
