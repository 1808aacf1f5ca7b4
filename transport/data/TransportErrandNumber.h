#pragma once
// Proposing an errand number from the pattern of the module options: a running count of the
// errands of the period (year, month or day of the errand's date) written into the pattern's
// digit positions, then the date written into what is left of it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dataset/DateTime.h"

namespace transport {

// The period whose errands are counted, as dates "yyyy-mm-dd": from <= date < to.
struct TransportErrandNumberPeriod {
    std::string token; // "{g}", "{m}" or "{d}"
    std::string from, to;
};

// The period that the pattern asks for ("{g}" over "{m}" over "{d}", wherever they stand);
// none when the pattern has no counting token.
std::optional<TransportErrandNumberPeriod> TransportErrandNumberPeriodOf(std::string_view pattern,
                                                                         dataset::TDateTime date);

// The number for a pattern, its period's token, the count N (errands of the period plus one)
// and the errand's date.
std::string FormatTransportErrandNumber(std::string_view pattern, std::string_view token,
                                        std::int64_t count, dataset::TDateTime date);

} // namespace transport
