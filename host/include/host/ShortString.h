#pragma once
// Text of a bounded length, as the console's records carry it between modules: UTF-8, at most
// N characters (code points). Whatever is assigned is cut to that length at a character
// boundary, so a record never holds more than its field's documented width.

#include <cstddef>
#include <string>
#include <string_view>

#include "host/host_export.h"

namespace korvel {

// The first `maxChars` characters of a UTF-8 text (all of it when it is shorter). A byte that is
// not a continuation byte starts a character, so a cut never splits a sequence.
HOST_EXPORT std::string_view CutToLength(std::string_view text, std::size_t maxChars) noexcept;

template <std::size_t N>
class TShortString {
public:
    static constexpr std::size_t MaxLength = N;

    TShortString() = default;
    TShortString(std::string_view text) : text_(CutToLength(text, N)) {}
    TShortString(const char *text) : TShortString(std::string_view(text)) {}
    TShortString(const std::string &text) : TShortString(std::string_view(text)) {}
    template <std::size_t M>
    TShortString(const TShortString<M> &other) : TShortString(other.str())
    {}

    TShortString &operator=(std::string_view text)
    {
        text_ = CutToLength(text, N);
        return *this;
    }
    TShortString &operator=(const char *text) { return *this = std::string_view(text); }
    TShortString &operator=(const std::string &text) { return *this = std::string_view(text); }
    template <std::size_t M>
    TShortString &operator=(const TShortString<M> &other)
    {
        return *this = other.str();
    }

    const std::string &str() const noexcept { return text_; }
    operator const std::string &() const noexcept { return text_; }
    operator std::string_view() const noexcept { return text_; }
    bool empty() const noexcept { return text_.empty(); }

    friend bool operator==(const TShortString &a, std::string_view b) noexcept
    {
        return a.text_ == b;
    }
    template <std::size_t M>
    friend bool operator==(const TShortString &a, const TShortString<M> &b) noexcept
    {
        return a.str() == b.str();
    }

private:
    std::string text_;
};

} // namespace korvel
