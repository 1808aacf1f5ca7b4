#pragma once
// Splits a fuzzer input into a value and a picture: one byte chooses how the next eight make
// the value, the rest is the picture.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace fuzz {

struct Input {
    double value = 0;
    std::string_view picture;
};

// Mode 0 takes the bits as they are (NaN, infinities, subnormals); the others give ordinary
// values: a whole number, a number with decimals, and one folded into `range` around `origin`.
inline bool readInput(const std::uint8_t *data, std::size_t size, double origin, double range,
                      Input &input)
{
    if (size < 9)
        return false;
    std::uint64_t bits = 0;
    std::memcpy(&bits, data + 1, sizeof bits);
    double raw = 0;
    std::memcpy(&raw, &bits, sizeof raw);
    const auto whole = static_cast<std::int64_t>(bits >> 1) * ((bits & 1) ? -1 : 1);
    switch (data[0] % 4) {
    case 0: input.value = raw; break;
    case 1: input.value = static_cast<double>(whole); break;
    case 2:
        input.value = static_cast<double>(whole % 100'000'000'000) / std::pow(10.0, data[0] % 13);
        break;
    default: input.value = std::isfinite(raw) ? origin + std::fmod(raw, range) : origin; break;
    }
    input.picture = std::string_view(reinterpret_cast<const char *>(data) + 9, size - 9);
    return true;
}

} // namespace fuzz
