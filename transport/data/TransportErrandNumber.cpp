/*
 * Turns a number pattern and a date into an errand number in two steps. The first finds the token
 * that counts and the span of dates to count over; the second takes the resulting count and writes
 * it, then the date, into the pattern. The counting itself lies with the caller, who must hand the
 * second step the token that the first one answered. No state is kept between the calls.
 */
#include "data/TransportErrandNumber.h"

#include "dataset/Format.h"

namespace transport {
namespace {

// Goes on behind the text just put in, so a replacement that contains the searched text is not
// replaced again; the searched text must not be empty.
void replaceAll(std::string &text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// While the pictures run, the markers stand as private-use characters, which neither picture
// reads: "{z}" would otherwise be read by the date picture as milliseconds. Afterwards every
// "{x}" and "{z}" of the text becomes "/" and ".", also one that the number picture wrote.
constexpr std::string_view kSlashMarker = "{x}";
constexpr std::string_view kDotMarker = "{z}";
constexpr std::string_view kSlashShield = "\xEE\x80\x80"; // U+E000
constexpr std::string_view kDotShield = "\xEE\x80\x81";   // U+E001

} // namespace

std::optional<TransportErrandNumberPeriod> TransportErrandNumberPeriodOf(std::string_view pattern,
                                                                         dataset::TDateTime date)
{
    const dataset::DateParts d = dataset::decodeDateTime(date);
    if (pattern.find("{g}") != std::string_view::npos)
        return TransportErrandNumberPeriod{
            "{g}", dataset::toIsoDate(dataset::encodeDate(d.year, 1, 1)),
            dataset::toIsoDate(dataset::encodeDate(d.year + 1, 1, 1))};
    if (pattern.find("{m}") != std::string_view::npos) {
        // December rolls into January: 2024-12-15 gives 2024-12-01 up to, not including,
        // 2025-01-01.
        const int nextYear = d.month == 12 ? d.year + 1 : d.year;
        const int nextMonth = d.month == 12 ? 1 : d.month + 1;
        return TransportErrandNumberPeriod{
            "{m}", dataset::toIsoDate(dataset::encodeDate(d.year, d.month, 1)),
            dataset::toIsoDate(dataset::encodeDate(nextYear, nextMonth, 1))};
    }
    if (pattern.find("{d}") != std::string_view::npos) {
        const dataset::TDateTime day = dataset::encodeDate(d.year, d.month, d.day);
        return TransportErrandNumberPeriod{"{d}", dataset::toIsoDate(day),
                                           dataset::toIsoDate(day + 1)};
    }
    return std::nullopt;
}

std::string FormatTransportErrandNumber(std::string_view pattern, std::string_view token,
                                        std::int64_t count, dataset::TDateTime date)
{
    // With "{g}{g}{g}{g}/yy", count 7 and a date in 2024 the text runs through "{g}{g}{g}{g}{x}yy"
    // and "0000{x}yy" and ends as "0007/24".
    std::string text(pattern);
    replaceAll(text, "/", kSlashMarker);
    replaceAll(text, ".", kDotMarker);
    replaceAll(text, token, "0");
    replaceAll(text, kSlashMarker, kSlashShield);
    replaceAll(text, kDotMarker, kDotShield);
    text = dataset::formatFloat(text, static_cast<double>(count));
    text = dataset::formatDateTime(text, date);
    replaceAll(text, kSlashShield, kSlashMarker);
    replaceAll(text, kDotShield, kDotMarker);
    replaceAll(text, kSlashMarker, "/");
    replaceAll(text, kDotMarker, ".");
    return text;
}

} // namespace transport
