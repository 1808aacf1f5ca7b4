#include "host/ShortString.h"

namespace korvel {

std::string_view CutToLength(std::string_view text, std::size_t maxChars) noexcept
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool startsCharacter = (byte & 0xC0) != 0x80;
        if (startsCharacter && chars++ == maxChars)
            return text.substr(0, i);
    }
    return text;
}

} // namespace korvel
