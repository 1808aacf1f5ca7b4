#pragma once
// Inside the library: the weights that collateCompare compares, taken once per text, so that a
// sort compares numbers instead of decoding UTF-8 again in every comparison.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dataset::detail {

// Appends the primary weights of a UTF-8 text (digraphs and expansions resolved).
void appendCollationKey(std::string_view text, std::vector<std::uint16_t> &out);
// <0, 0, >0 exactly as collateCompare orders the two texts the keys were taken from.
int compareCollationKeys(std::span<const std::uint16_t> a, std::span<const std::uint16_t> b);

} // namespace dataset::detail
