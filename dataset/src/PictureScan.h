#pragma once
// Inside the library: what the number and the date picture read alike.

#include <string_view>

namespace dataset {

inline bool isQuote(char c) { return c == '\'' || c == '"'; }

// The position of the quote that closes the one at `open`; an unterminated quote runs to the
// end of the picture, so the size of the picture is returned then.
inline std::size_t closingQuote(std::string_view picture, std::size_t open)
{
    const std::size_t end = picture.find(picture[open], open + 1);
    return end == std::string_view::npos ? picture.size() : end;
}

// The text between the quote at `open` and its closing quote; `pos` moves past both.
inline std::string_view quotedText(std::string_view picture, std::size_t &pos)
{
    const std::size_t end = closingQuote(picture, pos);
    const std::string_view text = picture.substr(pos + 1, end - pos - 1);
    pos = end < picture.size() ? end + 1 : end;
    return text;
}

} // namespace dataset
