#pragma once
// Inside the library: a TDateTime as a day number and the milliseconds of that day, the one
// place that decides rounding and the valid range (years 1 to 9999).

#include <cstdint>

#include "dataset/DateTime.h"

namespace dataset {

// False for NaN, infinities and values outside 0001-01-01 .. 9999-12-31 23:59:59.999.
bool splitDateTime(TDateTime value, std::int64_t &day, std::int64_t &msOfDay);

} // namespace dataset
