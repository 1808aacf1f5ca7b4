/*
 * Fills the %s and %d placeholders of a message with texts in the order given; both take the next
 * text as it is.
 */
#include "host/CommonResourceString.h"

namespace korvel {

std::string FormatText(std::string_view format, std::initializer_list<std::string_view> values)
{
    std::string out;
    auto next = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char c = format[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (c == 's' || c == 'd') {
                // Without a value left the placeholder vanishes: "%s-%s" with "a" gives "a-".
                if (next != values.end())
                    out += *next++;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

} // namespace korvel
