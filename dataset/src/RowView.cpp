#include "RowView.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "CollationKey.h"
#include "DateTimeSplit.h"

namespace dataset::detail {
namespace {

// --- sort keys -----------------------------------------------------------------------------
// Numbers, day numbers and seconds become unsigned numbers in the same order, null as 0 below
// all of them; a descending key is the complement, which puts null last, as the typed
// comparison does. A value that would encode as 0 (the smallest integer) or a NaN is left to
// the general comparison.

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

bool encodeInteger(std::int64_t v, std::uint64_t &key)
{
    key = static_cast<std::uint64_t>(v) ^ kSignBit;
    return key != 0;
}

bool encodeReal(double d, std::uint64_t &key)
{
    if (std::isnan(d))
        return false;
    if (d == 0)
        d = 0.0; // -0 equals 0
    const auto bits = std::bit_cast<std::uint64_t>(d);
    key = (bits & kSignBit) ? ~bits : bits | kSignBit;
    return true;
}

// The ordered key of a cell of an Integer, Real, Date or DateTime column; false when the cell
// has no such key (a date kept as text, for example).
bool orderedKey(const RowStore &store, RowId row, int column, std::uint64_t &key)
{
    const SlotKind kind = store.kind(column);
    if (const RowChange *change = store.change(row)) {
        const Value &v = change->values[static_cast<std::size_t>(column)];
        if (v.isNull()) {
            key = 0;
            return true;
        }
        std::int64_t number = 0;
        switch (kind) {
        case SlotKind::Integer: return v.isInt() && encodeInteger(v.asInt(), key);
        case SlotKind::Real: return v.isDouble() && encodeReal(v.asDouble(), key);
        case SlotKind::Date:
            return v.isText() && isoDayNumber(v.text(), number) && encodeInteger(number, key);
        case SlotKind::DateTime:
            return v.isText() && isoSecondNumber(v.text(), number) && encodeInteger(number, key);
        default: return false;
        }
    }
    switch (store.storedTag(row, column)) {
    case CellTag::Null: key = 0; return true;
    case CellTag::Int:
        return kind != SlotKind::Real && encodeInteger(store.storedInt(row, column), key);
    case CellTag::Real:
        return kind == SlotKind::Real && encodeReal(store.storedReal(row, column), key);
    case CellTag::Text: return false;
    }
    return false;
}

bool isOrderedKind(SlotKind kind)
{
    return kind == SlotKind::Integer || kind == SlotKind::Real || kind == SlotKind::Date ||
           kind == SlotKind::DateTime;
}

// The keys of one sort column over the rows to sort, in one of four forms.
struct SortColumn {
    enum class Form { Ordered, Bytes, Collated, General } form = Form::General;
    SortKey key;
    std::vector<std::uint64_t> ordered;  // Ordered: already in the key's direction
    std::vector<std::uint8_t> null;      // Bytes, Collated
    std::vector<std::string_view> bytes; // Bytes: flags, compared byte by byte
    std::vector<std::size_t> start;      // Collated: where each row's weights start
    std::vector<std::uint16_t> weights;
    std::vector<Value> values; // General

    // <0, 0, >0 for the rows at positions a and b, in ascending order.
    int compare(std::size_t a, std::size_t b) const
    {
        switch (form) {
        case Form::Ordered: return ordered[a] < ordered[b] ? -1 : ordered[a] > ordered[b] ? 1 : 0;
        case Form::Bytes:
            if (null[a] || null[b])
                return int{null[b]} - int{null[a]};
            return bytes[a].compare(bytes[b]);
        case Form::Collated:
            if (null[a] || null[b])
                return int{null[b]} - int{null[a]};
            return compareCollationKeys({weights.data() + start[a], start[a + 1] - start[a]},
                                        {weights.data() + start[b], start[b + 1] - start[b]});
        case Form::General: return compareValues(values[a], values[b], key.field.type);
        }
        return 0;
    }
    bool flips() const { return key.descending && form != Form::Ordered; }
};

// The keys of every ordered column, row by row in one pass: a row's cells lie together, and
// the rows ahead are fetched while one is read. A column with a cell that has no ordered key
// is left to the other forms.
void takeOrdered(std::vector<SortColumn> &columns, const RowStore &store,
                 const std::vector<RowId> &rows)
{
    std::vector<SortColumn *> ordered;
    for (SortColumn &column : columns) {
        if (isOrderedKind(store.kind(column.key.field.index))) {
            column.ordered.resize(rows.size());
            ordered.push_back(&column);
        }
    }
    if (ordered.empty())
        return;
    constexpr std::size_t kAhead = 16;
    std::vector<bool> failed(ordered.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i + kAhead < rows.size())
            for (const SortColumn *column : ordered)
                store.prefetch(rows[i + kAhead], column->key.field.index);
        for (std::size_t k = 0; k < ordered.size(); ++k) {
            SortColumn &column = *ordered[k];
            std::uint64_t key = 0;
            if (failed[k] || !orderedKey(store, rows[i], column.key.field.index, key)) {
                failed[k] = true;
                continue;
            }
            column.ordered[i] = column.key.descending ? ~key : key;
        }
    }
    for (std::size_t k = 0; k < ordered.size(); ++k) {
        if (failed[k])
            ordered[k]->ordered.clear();
        else
            ordered[k]->form = SortColumn::Form::Ordered;
    }
}

// Texts of a text column: collation weights, or bytes for flags ('y'/'n' in byte order).
bool takeTexts(SortColumn &column, const RowStore &store, const std::vector<RowId> &rows)
{
    const int index = column.key.field.index;
    const FieldType type = column.key.field.type;
    const bool collated = type == FieldType::String || type == FieldType::Memo;
    if (store.kind(index) != SlotKind::Text || (!collated && type != FieldType::Boolean))
        return false;
    column.null.resize(rows.size());
    if (collated)
        column.start.reserve(rows.size() + 1);
    else
        column.bytes.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string_view text;
        if (!store.textView(rows[i], index, text))
            return false;
        const RowChange *change = store.change(rows[i]);
        column.null[i] = change ? change->values[static_cast<std::size_t>(index)].isNull()
                                : store.storedTag(rows[i], index) == CellTag::Null;
        if (collated) {
            column.start.push_back(column.weights.size());
            appendCollationKey(text, column.weights);
        } else {
            column.bytes[i] = text;
        }
    }
    if (collated)
        column.start.push_back(column.weights.size());
    column.form = collated ? SortColumn::Form::Collated : SortColumn::Form::Bytes;
    return true;
}

// A column that has no ordered keys: texts, else values compared by type.
void takeOthers(SortColumn &column, const RowStore &store, const std::vector<RowId> &rows)
{
    if (column.form == SortColumn::Form::Ordered || takeTexts(column, store, rows))
        return;
    const SortKey key = column.key;
    column = SortColumn();
    column.key = key;
    column.values.reserve(rows.size());
    for (const RowId row : rows)
        column.values.push_back(store.value(row, key.field.index));
}

// One or two ordered keys: the rows sort as small records, without reaching into columns.
template <std::size_t N>
void sortOrdered(std::vector<RowId> &rows, const std::vector<SortColumn> &columns)
{
    struct Entry {
        std::uint64_t key[N];
        RowId row;
    };
    std::vector<Entry> entries(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t k = 0; k < N; ++k)
            entries[i].key[k] = columns[k].ordered[i];
        entries[i].row = rows[i];
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        for (std::size_t k = 0; k < N; ++k) {
            if (a.key[k] != b.key[k])
                return a.key[k] < b.key[k];
        }
        return false;
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = entries[i].row;
}

// Sorts numbers by their bits from `low` up to `high`, 11 bits a pass; each pass keeps the
// order of equal digits, so numbers with equal such bits keep their order.
void radixSort(std::vector<std::uint64_t> &values, int low, int high)
{
    constexpr int kDigit = 11;
    std::vector<std::uint64_t> out(values.size());
    for (int shift = low; shift < high; shift += kDigit) {
        const std::uint64_t mask = (std::uint64_t{1} << std::min(kDigit, high - shift)) - 1;
        std::vector<std::size_t> at(std::size_t{1} << kDigit, 0);
        for (const std::uint64_t v : values)
            ++at[(v >> shift) & mask];
        std::size_t sum = 0;
        for (std::size_t &a : at)
            sum += std::exchange(a, sum);
        for (const std::uint64_t v : values)
            out[at[(v >> shift) & mask]++] = v;
        values.swap(out);
    }
}

// Ordered keys whose ranges, together with the rows' positions, fit in 64 bits: each row
// becomes one number (keys above, position below), so that sorting the key bits of these
// numbers stably is the stable sort by the keys. Null (0 ascending, all ones descending) takes
// the place just below or above the column's other keys. False when they do not fit.
bool sortPacked(std::vector<RowId> &rows, const std::vector<SortColumn> &columns)
{
    const std::size_t n = rows.size();
    struct Range {
        std::uint64_t null, low = ~std::uint64_t{0}, high = 0;
        int width = 0;
    };
    std::vector<Range> ranges(columns.size());
    const int positionBits = std::bit_width(n);
    int bits = positionBits;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        Range &r = ranges[k];
        r.null = columns[k].key.descending ? ~std::uint64_t{0} : 0;
        for (const std::uint64_t v : columns[k].ordered) {
            if (v != r.null) {
                r.low = std::min(r.low, v);
                r.high = std::max(r.high, v);
            }
        }
        if (r.low > r.high) // all null
            r.low = r.high = 0;
        r.width = std::bit_width(r.high - r.low + 1);
        bits += r.width;
    }
    if (bits > 64)
        return false;
    std::vector<std::uint64_t> packed(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const Range &r = ranges[k];
            const std::uint64_t key = columns[k].ordered[i];
            const std::uint64_t rank = key == r.null
                                           ? (columns[k].key.descending ? r.high - r.low + 1 : 0)
                                           : key - r.low + (columns[k].key.descending ? 0 : 1);
            v = (v << r.width) | rank;
        }
        packed[i] = (v << positionBits) | i;
    }
    // Positions are in order already: a stable sort of the key bits alone will do.
    if (n > 4096)
        radixSort(packed, positionBits, bits);
    else
        std::sort(packed.begin(), packed.end());
    const std::uint64_t position = (std::uint64_t{1} << positionBits) - 1;
    std::vector<RowId> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = rows[packed[i] & position];
    rows = std::move(sorted);
    return true;
}

void sortRows(std::vector<RowId> &rows, const RowStore &store, const std::vector<SortKey> &keys)
{
    std::vector<SortColumn> columns(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k)
        columns[k].key = keys[k];
    takeOrdered(columns, store, rows);
    for (SortColumn &column : columns)
        takeOthers(column, store, rows);
    const bool allOrdered = std::all_of(columns.begin(), columns.end(), [](const SortColumn &c) {
        return c.form == SortColumn::Form::Ordered;
    });
    if (allOrdered && sortPacked(rows, columns))
        return;
    if (allOrdered && columns.size() == 1)
        return sortOrdered<1>(rows, columns);
    if (allOrdered && columns.size() == 2)
        return sortOrdered<2>(rows, columns);

    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&columns](std::uint32_t a, std::uint32_t b) {
        for (const SortColumn &column : columns) {
            const int c = column.compare(a, b);
            if (c != 0)
                return column.flips() ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<RowId> sorted(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sorted[i] = rows[order[i]];
    rows = std::move(sorted);
}

} // namespace

int compareRows(const RowStore &store, const std::vector<SortKey> &keys, RowId a, RowId b)
{
    for (const SortKey &key : keys) {
        const int column = key.field.index;
        int c;
        std::uint64_t x = 0, y = 0;
        if (isOrderedKind(store.kind(column)) && orderedKey(store, a, column, x) &&
            orderedKey(store, b, column, y))
            c = x < y ? -1 : x > y ? 1 : 0;
        else
            c = compareValues(store.value(a, column), store.value(b, column), key.field.type);
        if (c != 0)
            return key.descending ? -c : c;
    }
    return 0;
}

void RowView::rebuild(const RowStore &store, const Filter *filter, const std::vector<SortKey> &sort)
{
    rows_.clear();
    rows_.reserve(store.storedCount());
    store.forEachRow([&](RowId id) {
        const RowChange *change = store.change(id);
        if (change && change->op == RowOp::Deleted)
            return;
        // A new row shows until it is posted, whatever the filter says.
        if (filter && (!change || change->posted) && !filter->matches(StoreRow(store, id)))
            return;
        rows_.push_back(id);
    });
    if (!sort.empty())
        sortRows(rows_, store, sort);
}

int RowView::find(RowId row) const
{
    const auto it = std::find(rows_.begin(), rows_.end(), row);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void RowView::insert(int position, RowId row) { rows_.insert(rows_.begin() + position, row); }

void RowView::erase(int position) { rows_.erase(rows_.begin() + position); }

} // namespace dataset::detail
