#pragma once
// Inside the library: a TDateTime as a day number and the milliseconds of that day, the one
// place that decides rounding and the valid range (years 1 to 9999).

#include <cstdint>
#include <string_view>

#include "dataset/DateTime.h"

namespace dataset {

// False for NaN, infinities and values outside 0001-01-01 .. 9999-12-31 23:59:59.999.
bool splitDateTime(TDateTime value, std::int64_t &day, std::int64_t &msOfDay);

// Dates as day numbers (the whole days of TDateTime) and moments as seconds since its day 0,
// the forms the dataset keeps them in.
// "yyyy-mm-dd" exactly, a real date.
bool isoDayNumber(std::string_view text, std::int64_t &day);
// "yyyy-mm-dd hh:nn:ss" exactly, a real moment.
bool isoSecondNumber(std::string_view text, std::int64_t &seconds);
// Writes "yyyy-mm-dd" (10 characters) and "yyyy-mm-dd hh:nn:ss" (19 characters).
void writeIsoDay(std::int64_t day, char *out);
void writeIsoSeconds(std::int64_t seconds, char *out);
// The TDateTime of a number of seconds, as encodeDateTime gives it.
TDateTime dateTimeOfSeconds(std::int64_t seconds);

} // namespace dataset
