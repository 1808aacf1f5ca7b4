#pragma once
// The text comparison that users see on both engines: case-insensitive, other accents ignored,
// but č, ć, š, đ, ž (and dž, lj, nj) are letters of their own, as in Serbian Latin
// (MariaDB's utf8mb4_croatian_ci). Trailing blanks are ignored, as MariaDB's PAD SPACE does.

#include <string_view>

#include "dataset/dataset_export.h"

namespace dataset {

inline constexpr const char *kCollationName = "KORVEL";

// <0, 0, >0 as a sorts before, equal to, after b. Input is UTF-8; invalid bytes compare as
// themselves.
DATASET_EXPORT int collateCompare(std::string_view a, std::string_view b);
// SQL LIKE with '%' and '_' (one character) as wildcards, no escape character, same folding.
DATASET_EXPORT bool collateLike(std::string_view text, std::string_view pattern);
// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates, or code points
// beyond U+10FFFF).
DATASET_EXPORT bool isValidUtf8(std::string_view text);
// Number of characters (code points) of a UTF-8 text.
DATASET_EXPORT std::size_t utf8Length(std::string_view text);
// The first characters (code points) of a UTF-8 text, at most that many.
DATASET_EXPORT std::string_view utf8Prefix(std::string_view text, std::size_t characters);

} // namespace dataset
