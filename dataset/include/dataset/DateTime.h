#pragma once
// The console's date type: a double counting days since 30 December 1899, the fraction being
// the time of day. Conversions to and from the text forms the database uses.

#include <optional>
#include <string>
#include <string_view>

#include "dataset/dataset_export.h"

namespace dataset {

using TDateTime = double;

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

DATASET_EXPORT bool isValidDate(int year, int month, int day);
DATASET_EXPORT int daysInMonth(int year, int month);
// Throws DatabaseError (Validation) on an impossible date or time.
DATASET_EXPORT TDateTime encodeDateTime(const DateParts &parts);
DATASET_EXPORT TDateTime encodeDate(int year, int month, int day);
DATASET_EXPORT DateParts decodeDateTime(TDateTime value);
DATASET_EXPORT int dayOfWeek(TDateTime value); // 1 = Sunday ... 7 = Saturday

// "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss" (seconds optional when parsing, as is a time part
// after a date). nullopt on anything that is not a real date.
DATASET_EXPORT std::optional<TDateTime> parseIsoDate(std::string_view text);
DATASET_EXPORT std::optional<TDateTime> parseIsoDateTime(std::string_view text);
// A date as a user types it: day and month of one or two digits and a four-digit year,
// separated by dots, maybe with a final dot, blanks around it ignored ("5.3.2024",
// " 05.03.2024. "). nullopt on anything else and on a day the calendar does not have.
DATASET_EXPORT std::optional<TDateTime> parseTypedDate(std::string_view text);
DATASET_EXPORT std::string toIsoDate(TDateTime value);
DATASET_EXPORT std::string toIsoDateTime(TDateTime value);

DATASET_EXPORT TDateTime now();   // local time
DATASET_EXPORT TDateTime today(); // local date at midnight

} // namespace dataset
