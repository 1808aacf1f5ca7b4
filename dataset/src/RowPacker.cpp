#include "RowPacker.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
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

SlotKind slotKindOf(FieldType type, bool natural)
{
    if (natural)
        return SlotKind::Natural;
    switch (type) {
    case FieldType::Integer16:
    case FieldType::Integer32:
    case FieldType::Integer64: return SlotKind::Integer;
    case FieldType::Float: return SlotKind::Real;
    case FieldType::Date: return SlotKind::Date;
    case FieldType::DateTime: return SlotKind::DateTime;
    default: return SlotKind::Text;
    }
}

bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Where blocks and text chunks come from. The first few come from the ordinary heap; a large
// result takes slabs of 2 MB aligned to their size, which the system may back with huge pages
// (a hundred thousand errands fault in some forty pages then instead of twenty thousand), and
// which a helper thread maps and has the system clear while the rows before are packed.
class RowPacker::Memory {
public:
    Memory() = default;
    ~Memory()
    {
        if (!helper_.joinable())
            return;
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_one();
        helper_.join();
    }
    Memory(const Memory &) = delete;
    Memory &operator=(const Memory &) = delete;

    std::shared_ptr<std::byte[]> take(std::size_t bytes)
    {
        given_ += bytes;
        if (given_ <= kOrdinary || bytes > kSlab)
            return std::make_shared_for_overwrite<std::byte[]>(bytes);
        bytes = (bytes + 63) / 64 * 64;
        // Blocks and text chunks are carved from slabs of their own: mixed, a block that no
        // longer fits behind the chunks left the rest of its slab unused, written and held.
        Carving &carving = bytes <= kChunk ? texts_ : blocks_;
        if (!carving.slab || carving.used + bytes > kSlab) {
            carving.slab = nextSlab();
            carving.used = 0;
        }
        std::shared_ptr<std::byte[]> piece(carving.slab, carving.slab.get() + carving.used);
        carving.used += bytes;
        return piece;
    }

private:
    static constexpr std::size_t kSlab = std::size_t{2} << 20;
    static constexpr std::size_t kOrdinary = std::size_t{4} << 20;

    // The slab the helper made ready, else one made now; the helper then makes the next.
    std::shared_ptr<std::byte[]> nextSlab()
    {
        if (!helper_.joinable())
            helper_ = std::thread([this] { prepare(); });
        std::shared_ptr<std::byte[]> slab;
        {
            const std::lock_guard lock(mutex_);
            slab = std::move(ready_);
            ready_.reset();
            wanted_ = true;
        }
        changed_.notify_one();
        return slab ? slab : newSlab();
    }

    void prepare()
    {
        pthread_setname_np(pthread_self(), "korvel-slabs");
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || wanted_; });
                if (stop_)
                    return;
                wanted_ = false;
            }
            auto slab = newSlab();
            // Every page written once: the system maps and clears them here.
            for (std::size_t at = 0; at < kSlab; at += 4096)
                slab[at] = std::byte{0};
            const std::lock_guard lock(mutex_);
            ready_ = std::move(slab);
        }
    }

    static std::shared_ptr<std::byte[]> newSlab()
    {
        // Twice the size, then what lies outside the aligned middle goes back.
        void *mapped =
            ::mmap(nullptr, 2 * kSlab, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        auto *at = static_cast<std::byte *>(mapped);
        const auto misaligned = reinterpret_cast<std::uintptr_t>(at) % kSlab;
        std::byte *slab = at + (misaligned ? kSlab - misaligned : 0);
        if (slab > at)
            ::munmap(at, static_cast<std::size_t>(slab - at));
        if (std::byte *end = slab + kSlab; end < at + 2 * kSlab)
            ::munmap(end, static_cast<std::size_t>(at + 2 * kSlab - end));
        ::madvise(slab, kSlab, MADV_HUGEPAGE);
        return std::shared_ptr<std::byte[]>(slab, [](std::byte *p) { ::munmap(p, kSlab); });
    }

    // A slab being carved, and how much of it is given out.
    struct Carving {
        std::shared_ptr<std::byte[]> slab;
        std::size_t used = 0;
    };
    Carving blocks_, texts_;
    std::size_t given_ = 0;
    std::thread helper_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<std::byte[]> ready_;
    bool wanted_ = false, stop_ = false;
};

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
    explicit Arena(Memory &memory) : memory_(memory) {}

    const char *put(std::string_view text)
    {
        const std::size_t need = lengthBytes(text.size()) + text.size();
        char *at;
        if (need > kOwnChunk) {
            Chunk own = std::make_shared_for_overwrite<std::byte[]>(need);
            at = reinterpret_cast<char *>(own.get());
            newChunks_.push_back(std::move(own));
        } else {
            if (need > left_) {
                current_ = memory_.take(kChunk);
                next_ = reinterpret_cast<char *>(current_.get());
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
    Memory &memory_;
    std::vector<Chunk> newChunks_;
    Chunk current_; // held while it fills, also once handed over
    char *next_ = nullptr;
    std::size_t left_ = 0;
};

RowPacker::RowPacker(const RowLayout &layout)
    : layout_(layout), memory_(std::make_unique<Memory>()), cells_(layout.plan.size()),
      arena_(std::make_unique<Arena>(*memory_))
{
    for (const ColumnPlan &p : layout_.plan) {
        columns_.push_back(p.cursorColumn);
        want_.push_back(wantOf(p.kind));
    }
}

RowPacker::~RowPacker() = default;

std::byte *RowPacker::nextRow()
{
    if (inBlock_ == kBlockRows) {
        block_ = memory_->take(kBlockRows * layout_.stride);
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
    cursor.cells(columns_, want_, cells_.data());
    for (int c = 0; c < n; ++c) {
        const ColumnPlan &p = layout_.plan[static_cast<std::size_t>(c)];
        const CellRef &cell = cells_[static_cast<std::size_t>(c)];
        if (cell.kind == CellRef::Kind::Null)
            continue;
        std::string_view text = cell.kind == CellRef::Kind::Text ? cell.text : std::string_view();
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
