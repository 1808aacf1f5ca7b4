#pragma once
// Inside the library: the cells of a packed row (see RowPacker.h). Each cell has an 8-byte slot
// (an integer, a real, or a pointer to its text: the text's length, 7 bits a byte, low bits
// first, then its bytes); the two tag bits of each cell follow the row's slots.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "RowPacker.h"

namespace dataset::detail {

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

template <class T>
inline T readSlot(const std::byte *row, int column)
{
    T v;
    std::memcpy(&v, row + static_cast<std::size_t>(column) * 8, sizeof v);
    return v;
}

template <class T>
inline void writeSlot(std::byte *row, int column, T v)
{
    std::memcpy(row + static_cast<std::size_t>(column) * 8, &v, sizeof v);
}

// The text a slot points at.
inline std::string_view readText(const char *at)
{
    std::size_t n = 0;
    int shift = 0;
    auto byte = static_cast<unsigned char>(*at++);
    for (; byte & 0x80; byte = static_cast<unsigned char>(*at++), shift += 7)
        n |= std::size_t{byte & 0x7Fu} << shift;
    n |= std::size_t{byte} << shift;
    return {at, n};
}

} // namespace dataset::detail
