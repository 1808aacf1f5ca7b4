#include "dataset/Format.h"

namespace dataset {

namespace {

FormatLocale makeSerbianLatin()
{
    return FormatLocale{
        .shortMonthNames = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "avg", "sep", "okt",
                            "nov", "dec"},
        .longMonthNames = {"januar", "februar", "mart", "april", "maj", "jun", "jul", "avgust",
                           "septembar", "oktobar", "novembar", "decembar"},
        .shortDayNames = {"ned", "pon", "uto", "sre", "čet", "pet", "sub"},
        .longDayNames = {"nedelja", "ponedeljak", "utorak", "sreda", "četvrtak", "petak", "subota"},
        .shortDateFormat = "d.m.yyyy",
        .longDateFormat = "d. mmmm yyyy.",
        .shortTimeFormat = "h:nn",
        .longTimeFormat = "h:nn:ss",
        // The console shows the 24-hour clock; these only fill the "ampm" marker of a picture.
        .timeAmString = "AM",
        .timePmString = "PM",
        .dateSeparator = '.',
        .timeSeparator = ':',
        .decimalSeparator = ',',
        .thousandSeparator = '.',
    };
}

FormatLocale &current()
{
    static FormatLocale locale = serbianLatinLocale();
    return locale;
}

} // namespace

const FormatLocale &serbianLatinLocale()
{
    static const FormatLocale locale = makeSerbianLatin();
    return locale;
}

const FormatLocale &currentLocale() { return current(); }

// Meant for start-up: formatting on other threads reads the same object without a lock.
void setCurrentLocale(const FormatLocale &locale) { current() = locale; }

} // namespace dataset
