/*
 * Converts the held variant to an integer, a double or text by switching on its index: 1 is an
 * integer, 2 a double, and index 0 gives zero or empty text. Stored text is trimmed before it is
 * read as a number and must be one from end to end; otherwise both numeric conversions throw a
 * validation error through notANumber.
 */
#include "dataset/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "dataset/Error.h"
#include "dataset/Text.h"

namespace dataset {
namespace {

[[noreturn]] void notANumber(std::string_view s)
{
    throw DatabaseError(ErrorCategory::Validation,
                        "Vrednost \"" + std::string(s) + "\" nije broj.");
}

} // namespace

std::int64_t Value::asInt() const
{
    switch (v_.index()) {
    case 0: return 0;
    case 1: return std::get<1>(v_);
    case 2: return static_cast<std::int64_t>(std::llround(std::get<2>(v_)));
    default: {
        const std::string_view s = trimmed(std::get<3>(v_));
        std::int64_t out = 0;
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // Integers are tried first because a double cannot hold every 64-bit value exactly. The
        // pointer check refuses trailing characters, as in "12kg".
        if (ec == std::errc() && ptr == s.data() + s.size())
            return out;
        // "2.5" stops the integer parse at the point, is read whole here and rounds to 3.
        double d = 0;
        const auto [ptr2, ec2] = std::from_chars(s.data(), s.data() + s.size(), d);
        if (ec2 == std::errc() && ptr2 == s.data() + s.size())
            return static_cast<std::int64_t>(std::llround(d));
        notANumber(s);
    }
    }
}

double Value::asDouble() const
{
    switch (v_.index()) {
    case 0: return 0;
    case 1: return static_cast<double>(std::get<1>(v_));
    case 2: return std::get<2>(v_);
    default: {
        const std::string_view s = trimmed(std::get<3>(v_));
        double d = 0;
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        if (ec == std::errc() && ptr == s.data() + s.size())
            return d;
        notANumber(s);
    }
    }
}

std::string Value::asText() const
{
    switch (v_.index()) {
    case 0: return {};
    case 1: return std::to_string(std::get<1>(v_));
    case 2: {
        // Shortest text that reads back as the same double.
        char buf[64];
        const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, std::get<2>(v_));
        return std::string(buf, ec == std::errc() ? ptr : buf);
    }
    default: return std::get<3>(v_);
    }
}

} // namespace dataset
