#pragma once
// Number and date pictures, as the console's run-time library applies them, and the locale
// they read names and formats from (Serbian Latin by default, from our own table).

#include <string>
#include <string_view>

#include "dataset/DateTime.h"

namespace dataset {

struct FormatLocale {
    std::string shortMonthNames[12];
    std::string longMonthNames[12];
    std::string shortDayNames[7]; // Sunday first
    std::string longDayNames[7];
    std::string shortDateFormat; // a date picture, e.g. "d.m.yyyy"
    std::string longDateFormat;
    std::string shortTimeFormat;
    std::string longTimeFormat;
    std::string timeAmString, timePmString;
    char dateSeparator = '.';
    char timeSeparator = ':';
    char decimalSeparator = ',';
    char thousandSeparator = '.';
};

DATASET_EXPORT const FormatLocale &serbianLatinLocale();
// The locale the console formats with; Serbian Latin unless the console sets another.
DATASET_EXPORT const FormatLocale &currentLocale();
DATASET_EXPORT void setCurrentLocale(const FormatLocale &locale);

// Writes a number into a picture such as "0.###", "#,##0.00", "0000", "0.00E+00", with
// sections separated by ';' (positive;negative;zero).
DATASET_EXPORT std::string formatFloat(std::string_view picture, double value,
                                       const FormatLocale &locale = currentLocale());
// Writes a date-time into a picture such as "dd.mm.yyyy hh:nn" (tokens case-insensitive).
DATASET_EXPORT std::string formatDateTime(std::string_view picture, TDateTime value,
                                          const FormatLocale &locale = currentLocale());

} // namespace dataset
