#include "RowStore.h"

#include <algorithm>
#include <cstring>

#include "DateTimeSplit.h"
#include "dataset/Collation.h"

namespace dataset::detail {
namespace {

constexpr std::size_t kBlockShift = 10;
constexpr std::size_t kBlockRows = std::size_t{1} << kBlockShift; // rows per block
constexpr std::size_t kChunk = 64 * 1024;                         // bytes per arena chunk
constexpr std::size_t kOwnChunk = kChunk / 4; // a text this long gets a chunk of its own

std::size_t lengthBytes(std::size_t n)
{
    std::size_t bytes = 1;
    for (; n >= 0x80; n >>= 7)
        ++bytes;
    return bytes;
}

CellWant wantOf(SlotKind kind)
{
    switch (kind) {
    case SlotKind::Integer: return CellWant::Int;
    case SlotKind::Real: return CellWant::Real;
    case SlotKind::Natural: return CellWant::Natural;
    default: return CellWant::Text;
    }
}

} // namespace

// Texts, each as its length (7 bits a byte, low bits first) followed by its bytes, in chunks
// that never move, so that a slot can point at its text.
class RowStore::Arena {
public:
    const char *put(std::string_view text)
    {
        const std::size_t need = lengthBytes(text.size()) + text.size();
        char *at;
        if (need > kOwnChunk) {
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(need));
            at = chunks_.back().get();
        } else {
            if (need > left_) {
                chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
                next_ = chunks_.back().get();
                left_ = kChunk;
            }
            at = next_;
            next_ += need;
            left_ -= need;
        }
        char *p = at;
        for (std::size_t n = text.size();; n >>= 7) {
            if (n < 0x80) {
                *p++ = static_cast<char>(n);
                break;
            }
            *p++ = static_cast<char>((n & 0x7F) | 0x80);
        }
        if (!text.empty())
            std::memcpy(p, text.data(), text.size());
        return at;
    }

    static std::string_view get(const char *at)
    {
        std::size_t n = 0;
        int shift = 0;
        auto byte = static_cast<unsigned char>(*at++);
        for (; byte & 0x80; byte = static_cast<unsigned char>(*at++), shift += 7)
            n |= std::size_t{byte & 0x7Fu} << shift;
        n |= std::size_t{byte} << shift;
        return {at, n};
    }

private:
    std::vector<std::unique_ptr<char[]>> chunks_;
    char *next_ = nullptr;
    std::size_t left_ = 0;
};

namespace {

// The two tag bits of a cell live after the slots of its row.
inline CellTag tagAt(const std::byte *row, std::size_t tagOffset, int column)
{
    const auto c = static_cast<std::size_t>(column);
    return static_cast<CellTag>((std::to_integer<unsigned>(row[tagOffset + c / 4]) >> (c % 4 * 2)) &
                                3u);
}

inline void setTag(std::byte *row, std::size_t tagOffset, int column, CellTag tag)
{
    const auto c = static_cast<std::size_t>(column);
    row[tagOffset + c / 4] |=
        std::byte{static_cast<unsigned char>(static_cast<unsigned>(tag) << (c % 4 * 2))};
}

inline const std::byte *slotAt(const std::byte *row, int column)
{
    return row + static_cast<std::size_t>(column) * 8;
}

template <class T>
inline T readSlot(const std::byte *row, int column)
{
    T v;
    std::memcpy(&v, slotAt(row, column), sizeof v);
    return v;
}

template <class T>
inline void writeSlot(std::byte *row, int column, T v)
{
    std::memcpy(row + static_cast<std::size_t>(column) * 8, &v, sizeof v);
}

} // namespace

RowStore::RowStore() : arena_(std::make_unique<Arena>()) {}
RowStore::~RowStore() = default;

void RowStore::clear()
{
    kinds_.clear();
    blocks_.clear();
    arena_ = std::make_unique<Arena>();
    stored_ = 0;
    marks_.clear();
    added_.clear();
    nextNew_ = 0;
    changes_.clear();
}

bool RowStore::load(Cursor &cursor, std::vector<ColumnPlan> plan,
                    const std::function<bool(std::size_t)> &progress, std::size_t step)
{
    clear();
    const int n = static_cast<int>(plan.size());
    std::vector<CellWant> want;
    for (const ColumnPlan &p : plan) {
        kinds_.push_back(p.kind);
        want.push_back(wantOf(p.kind));
    }
    const std::size_t tagBytes = (static_cast<std::size_t>(n) * 2 + 7) / 8;
    tagOffset_ = static_cast<std::size_t>(n) * 8;
    stride_ = (tagOffset_ + tagBytes + 7) / 8 * 8;

    std::size_t inBlock = kBlockRows;
    while (cursor.next()) {
        if (inBlock == kBlockRows) {
            blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockRows * stride_));
            inBlock = 0;
        }
        std::byte *row = blocks_.back().get() + inBlock * stride_;
        std::memset(row + tagOffset_, 0, tagBytes);
        for (int c = 0; c < n; ++c) {
            const ColumnPlan &p = plan[static_cast<std::size_t>(c)];
            const CellRef cell = cursor.cell(p.cursorColumn, want[static_cast<std::size_t>(c)]);
            if (cell.kind == CellRef::Kind::Null)
                continue;
            std::string_view text = cell.text;
            std::int64_t number = 0;
            switch (p.kind) {
            case SlotKind::Date:
                // As the field shows it: the date part of whatever the engine wrote.
                text = text.substr(0, 10);
                if (isoDayNumber(text, number)) {
                    writeSlot(row, c, number);
                    setTag(row, tagOffset_, c, CellTag::Int);
                    continue;
                }
                break;
            case SlotKind::DateTime: {
                if (text.size() == 10 && isoDayNumber(text, number)) {
                    writeSlot(row, c, number * 86'400);
                    setTag(row, tagOffset_, c, CellTag::Int);
                    continue;
                }
                if (text.size() >= 19 && isoSecondNumber(text.substr(0, 19), number)) {
                    writeSlot(row, c, number);
                    setTag(row, tagOffset_, c, CellTag::Int);
                    continue;
                }
                if (text.size() == 10) {
                    char padded[19];
                    std::memcpy(padded, text.data(), 10);
                    std::memcpy(padded + 10, " 00:00:00", 9);
                    writeSlot(row, c, arena_->put({padded, 19}));
                    setTag(row, tagOffset_, c, CellTag::Text);
                    continue;
                }
                text = text.substr(0, 19);
                break;
            }
            case SlotKind::Text:
                // A display column longer than its field is cut to the field's width; a text
                // of no more bytes than that has no more characters either.
                if (p.size > 0 && text.size() > static_cast<std::size_t>(p.size))
                    text = utf8Prefix(text, static_cast<std::size_t>(p.size));
                break;
            default: break;
            }
            switch (cell.kind) {
            case CellRef::Kind::Int:
                writeSlot(row, c, cell.i);
                setTag(row, tagOffset_, c, CellTag::Int);
                break;
            case CellRef::Kind::Real:
                writeSlot(row, c, cell.d);
                setTag(row, tagOffset_, c, CellTag::Real);
                break;
            default:
                writeSlot(row, c, arena_->put(text));
                setTag(row, tagOffset_, c, CellTag::Text);
            }
        }
        ++inBlock;
        ++stored_;
        if (progress && step > 0 && stored_ % step == 0 && !progress(stored_))
            return false;
    }
    // The last block gives back the rows it did not fill.
    if (!blocks_.empty() && inBlock < kBlockRows) {
        auto exact = std::make_unique_for_overwrite<std::byte[]>(std::max<std::size_t>(inBlock, 1) *
                                                                 stride_);
        std::memcpy(exact.get(), blocks_.back().get(), inBlock * stride_);
        blocks_.back() = std::move(exact);
    }
    marks_.assign(stored_, kAsRead);
    nextNew_ = stored_;
    if (progress && step > 0 && stored_ % step != 0)
        progress(stored_);
    return true;
}

const std::byte *RowStore::rowOf(RowId row) const
{
    return blocks_[row >> kBlockShift].get() + (row & (kBlockRows - 1)) * stride_;
}

CellTag RowStore::storedTag(RowId row, int column) const
{
    return tagAt(rowOf(row), tagOffset_, column);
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
    return Arena::get(readSlot<const char *>(rowOf(row), column));
}

Value RowStore::storedValue(RowId row, int column) const
{
    const std::byte *r = rowOf(row);
    switch (tagAt(r, tagOffset_, column)) {
    case CellTag::Null: return {};
    case CellTag::Real: return readSlot<double>(r, column);
    case CellTag::Text: return Arena::get(readSlot<const char *>(r, column));
    case CellTag::Int: break;
    }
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
    out.reserve(kinds_.size());
    for (int column = 0; column < columnCount(); ++column)
        out.push_back(storedValue(row, column));
    return out;
}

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
    return std::any_of(changes_.begin(), changes_.end(),
                       [](const auto &entry) { return entry.second.op != RowOp::None; });
}

} // namespace dataset::detail
