#include "RowPacker.h"

#include <cstring>
#include <utility>

#include "DateTimeSplit.h"
#include "RowCells.h"
#include "dataset/Collation.h"

namespace dataset::detail {
namespace {

constexpr std::size_t kChunk = 64 * 1024;     // bytes per arena chunk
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

RowLayout::RowLayout(std::vector<ColumnPlan> columns) : plan(std::move(columns))
{
    const std::size_t n = plan.size();
    tagBytes = (n * 2 + 7) / 8;
    tagOffset = n * 8;
    stride = (tagOffset + tagBytes + 7) / 8 * 8;
}

// Texts, each as its length (7 bits a byte, low bits first) followed by its bytes, in chunks
// that never move, so that a slot can point at its text (see readText).
class RowPacker::Arena {
public:
    const char *put(std::string_view text)
    {
        const std::size_t need = lengthBytes(text.size()) + text.size();
        char *at;
        if (need > kOwnChunk) {
            Chunk own = std::make_shared_for_overwrite<char[]>(need);
            at = own.get();
            newChunks_.push_back(std::move(own));
        } else {
            if (need > left_) {
                current_ = std::make_shared_for_overwrite<char[]>(kChunk);
                next_ = current_.get();
                left_ = kChunk;
                newChunks_.push_back(current_);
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

    std::vector<Chunk> take() { return std::exchange(newChunks_, {}); }

private:
    std::vector<Chunk> newChunks_;
    Chunk current_; // held while it fills, also once handed over
    char *next_ = nullptr;
    std::size_t left_ = 0;
};

RowPacker::RowPacker(const RowLayout &layout) : layout_(layout), arena_(std::make_unique<Arena>())
{
    for (const ColumnPlan &p : layout_.plan)
        want_.push_back(wantOf(p.kind));
}

RowPacker::~RowPacker() = default;

std::byte *RowPacker::nextRow()
{
    if (inBlock_ == kBlockRows) {
        block_ = std::make_shared_for_overwrite<std::byte[]>(kBlockRows * layout_.stride);
        newBlocks_.push_back(block_);
        inBlock_ = 0;
    }
    return block_.get() + inBlock_++ * layout_.stride;
}

void RowPacker::pack(const Cursor &cursor)
{
    std::byte *row = nextRow();
    const std::size_t tagOffset = layout_.tagOffset;
    std::memset(row + tagOffset, 0, layout_.tagBytes);
    const int n = static_cast<int>(layout_.plan.size());
    for (int c = 0; c < n; ++c) {
        const ColumnPlan &p = layout_.plan[static_cast<std::size_t>(c)];
        const CellRef cell = cursor.cell(p.cursorColumn, want_[static_cast<std::size_t>(c)]);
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
                setTag(row, tagOffset, c, CellTag::Int);
                continue;
            }
            break;
        case SlotKind::DateTime: {
            if (text.size() == 10 && isoDayNumber(text, number)) {
                writeSlot(row, c, number * 86'400);
                setTag(row, tagOffset, c, CellTag::Int);
                continue;
            }
            if (text.size() >= 19 && isoSecondNumber(text.substr(0, 19), number)) {
                writeSlot(row, c, number);
                setTag(row, tagOffset, c, CellTag::Int);
                continue;
            }
            if (text.size() == 10) {
                char padded[19];
                std::memcpy(padded, text.data(), 10);
                std::memcpy(padded + 10, " 00:00:00", 9);
                writeSlot(row, c, arena_->put({padded, 19}));
                setTag(row, tagOffset, c, CellTag::Text);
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
            setTag(row, tagOffset, c, CellTag::Int);
            break;
        case CellRef::Kind::Real:
            writeSlot(row, c, cell.d);
            setTag(row, tagOffset, c, CellTag::Real);
            break;
        default: writeSlot(row, c, arena_->put(text)); setTag(row, tagOffset, c, CellTag::Text);
        }
    }
    ++rows_;
}

RowBatch RowPacker::take()
{
    RowBatch batch;
    batch.blocks = std::exchange(newBlocks_, {});
    batch.chunks = arena_->take();
    batch.rows = rows_;
    return batch;
}

} // namespace dataset::detail
