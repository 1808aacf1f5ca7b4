// Any text as a filter expression and as a sort specification: compiling either succeeds or is
// refused with a validation error; a compiled filter decides every row, and "NOT (expression)"
// decides each row the other way. The input is also a row's text, so that LIKE and the
// comparisons see texts the fuzzer chose, and the text order must be antisymmetric.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataset/Collation.h"
#include "dataset/Error.h"
#include "dataset/Filter.h"

namespace {

using dataset::FieldRef;
using dataset::FieldType;
using dataset::Value;
using Row = std::vector<Value>;

// One field of every type, in row order.
constexpr std::pair<std::string_view, FieldType> kFields[] = {
    {"flag", FieldType::Boolean},  {"small", FieldType::Integer16}, {"count", FieldType::Integer32},
    {"big", FieldType::Integer64}, {"weight", FieldType::Float},    {"name", FieldType::String},
    {"note", FieldType::Memo},     {"day", FieldType::Date},        {"moment", FieldType::DateTime},
};

std::optional<FieldRef> resolve(std::string_view name)
{
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        if (kFields[i].first == name)
            return FieldRef{static_cast<int>(i), kFields[i].second};
    return std::nullopt;
}

// Nulls, edge numbers, Serbian and broken UTF-8 text, and the fuzzer's own text in every field.
std::vector<Row> rowsWith(std::string_view input)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    const Value own{std::string(input)};
    return {
        Row(std::size(kFields)),
        {"y", 7, 1500, std::int64_t{12345678901}, 2.5, "Čačak", "dž lj nj", "2024-03-01",
         "2024-03-01 08:30:00"},
        {"n", -32768, lowest, highest, -inf, "O'Brien %_", "\xff\xc4", "0001-01-01", ""},
        {"", 0, 0, 0, std::nan(""), "", "ČĆŠĐŽ", "9999-12-31", "9999-12-31 23:59:59"},
        {own, own, own, own, own, own, own, own, own},
    };
}

// The compiled filter, or nullopt with the message when it was refused as it should be;
// anything else that escapes stops the fuzzer.
std::optional<dataset::Filter> compiled(std::string_view expression, std::string &refusal)
{
    try {
        return dataset::Filter::compile(expression, resolve);
    } catch (const dataset::DatabaseError &e) {
        if (e.category() != dataset::ErrorCategory::Validation || e.message().empty())
            std::abort();
        refusal = e.message();
        return std::nullopt;
    }
}

int sign(int c) { return (c > 0) - (c < 0); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::string refusal;
    const bool blank = input.find_first_not_of(" \t\r\n") == std::string_view::npos;
    // A blank expression is the empty filter, which matches everything and has no negation.
    if (const std::optional<dataset::Filter> filter = compiled(input, refusal); filter && !blank) {
        const std::optional<dataset::Filter> negated =
            compiled("NOT (" + std::string(input) + ")", refusal);
        // Refused only when the parentheses go one level past the nesting limit.
        if (!negated && refusal.find("previše ugnježden") == std::string::npos)
            std::abort();
        for (const Row &row : rowsWith(input)) {
            const bool match = filter->matches(row);
            if (negated && negated->matches(row) == match)
                std::abort();
        }
    }

    for (std::string_view other : {"", "Čačak", "cacak", "dž", "\xc4"}) {
        if (sign(dataset::collateCompare(input, other)) !=
            -sign(dataset::collateCompare(other, input)))
            std::abort();
    }
    if (dataset::collateCompare(input, input) != 0 || !dataset::collateLike(input, "%"))
        std::abort();

    try {
        dataset::parseSortSpec(input, resolve);
    } catch (const dataset::DatabaseError &e) {
        if (e.category() != dataset::ErrorCategory::Validation)
            std::abort();
    }
    return 0;
}
