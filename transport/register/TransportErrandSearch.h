#pragma once
// The statement of the errand search from what its keys hold, apart from the search frame that
// shows them: one condition per filled key in a fixed order, every typed value a bound
// parameter, and the dates as a user types them or as the date dialog writes them.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "host/SearchSQL.h"

namespace transport {

// The text of each search key's cell (UTF-8) by the key's name ("number", "datefrom", ...); a key
// counts as filled when its text is not empty, and a key that is not there is empty.
using TransportErrandSearchCells = std::map<std::string, std::string, std::less<>>;

// The errand query with the conditions of the filled keys, newest first (date, then id, both
// descending; an errand without a date last, as the dataset's sort puts it). `vehicleId` is the
// vehicle picked for the key "vehicle" (0 for none): the search uses it, not the cell's text.
// `numberWidth` is the errand number's width in characters, which bounds the range that lets the
// number's index serve its prefix. A date key that holds no date raises an error that names the
// key.
korvel::TSearchSQL TransportErrandSearchSQL(const TransportErrandSearchCells &cells,
                                            std::int32_t vehicleId, int numberWidth);

// A date as a user types it ("dd.mm.yyyy", also with one-digit day or month and a final dot)
// or as the date dialog writes it ("yyyy-mm-dd"), blanks around it ignored, as "yyyy-mm-dd";
// empty when the text is no date of the calendar.
std::string SearchDateText(const std::string &text);

} // namespace transport
