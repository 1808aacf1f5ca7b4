/*
 * Limits a text to maxChars by taking its prefix with the UTF-8 helper of the collation code.
 */
#include "host/ShortString.h"

#include "dataset/Collation.h"

namespace korvel {

std::string_view CutToLength(std::string_view text, std::size_t maxChars) noexcept
{
    return dataset::utf8Prefix(text, maxChars);
}

} // namespace korvel
