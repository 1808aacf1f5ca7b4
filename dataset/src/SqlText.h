#pragma once
// Helpers over SQL text and cell text that both drivers share. Not part of the layer's
// interface; the two parsers of SQL text are exported for the fuzz targets alone.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/Value.h"

namespace dataset::detail {

// ASCII case-insensitive equality, as SQL keywords and column names compare.
bool equalsNoCase(std::string_view a, std::string_view b);

// The values given do not match the '?' placeholders of a statement.
[[noreturn]] void throwParameterCount(std::size_t expected, std::size_t given);

// A double as MySQL prints it in text: shortest digits that read back the same, plain
// notation for moderate magnitudes, "1e20" style beyond them.
std::string formatDouble(double value);

// Lenient cell conversions: an integer text, else a real text rounded, else 0.
std::int64_t textToInt(std::string_view text);
double textToDouble(std::string_view text);

// A column default as the engine reports it: a quoted string ('' doubled; with
// backslashEscapes also \\, \', \n ...), a number or NULL. Anything else is an expression: null.
DATASET_EXPORT Value parseDefaultLiteral(std::string_view text, bool backslashEscapes);

// SQL with `escapeClause` (" ESCAPE ...") appended to the pattern of every LIKE that has none.
DATASET_EXPORT std::string withLikeEscape(std::string_view sql, std::string_view escapeClause);

// What a dataset needs of its SQL text, from one pass over it: the positional text with the
// engine's LIKE escape put in, the parameter names in order, and the base table.
struct QueryText {
    std::string text;
    std::vector<std::string> names;
    std::string baseTable;
};
QueryText analyzeQuery(std::string_view sql, std::string_view likeEscape);

} // namespace dataset::detail
