/*
 * Converts between TDateTime, calendar parts, whole day or second counts, and ISO or typed date
 * text. A TDateTime holds the day in its integer part and the time in the magnitude of its
 * fraction, also for negative values, so splitting and joining treat days before day 0 specially.
 * splitDateTime is the gate for reading such a value, and encodeDateTime the one for building it
 * from parts; both keep to the years 1 to 9999. The second counts are plain linear numbers
 * instead, and need floor division before day 0.
 */
#include "dataset/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "DateTimeSplit.h"
#include "dataset/Error.h"

namespace dataset {

namespace {

using namespace std::chrono;

// 30 December 1899, day 0 of TDateTime, counted from 1 January 1970.
constexpr std::int64_t epochOffset = -25569;
constexpr std::int64_t msPerDay = 86'400'000;
constexpr std::int64_t firstDay = -693593; // 0001-01-01
constexpr std::int64_t lastDay = 2958465;  // 9999-12-31

// Expects a date already checked with isValidDate. 1970-01-01 is 0 days from the Unix epoch and
// gives 25569.
std::int64_t dayNumber(int year, int month, int day)
{
    const sys_days date{std::chrono::year{year} / static_cast<unsigned>(month) /
                        static_cast<unsigned>(day)};
    return date.time_since_epoch().count() - epochOffset;
}

[[noreturn]] void throwNotADate()
{
    throw DatabaseError(ErrorCategory::Validation,
                        "Vrednost nije datum između 0001-01-01 i 9999-12-31.");
}

// Reads exactly `count` digits at `pos`, advancing it; -1 when they are not all digits.
int readNumber(std::string_view text, std::size_t &pos, std::size_t count)
{
    // The subtraction is unsigned, so pos must not lie beyond the end of the text. On failure pos
    // stays where it was.
    if (text.size() - pos < count)
        return -1;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return value;
}

bool readChar(std::string_view text, std::size_t &pos, char expected)
{
    if (pos >= text.size() || text[pos] != expected)
        return false;
    ++pos;
    return true;
}

// "yyyy-mm-dd" at the start of the text; leaves pos after it.
std::optional<DateParts> readDate(std::string_view text, std::size_t &pos)
{
    DateParts parts;
    parts.year = readNumber(text, pos, 4);
    if (parts.year < 0 || !readChar(text, pos, '-'))
        return std::nullopt;
    parts.month = readNumber(text, pos, 2);
    if (parts.month < 0 || !readChar(text, pos, '-'))
        return std::nullopt;
    parts.day = readNumber(text, pos, 2);
    // A failed read leaves -1 in parts.day, which isValidDate refuses along with days such as 30
    // February.
    if (!isValidDate(parts.year, parts.month, parts.day))
        return std::nullopt;
    return parts;
}

// "hh:nn" or "hh:nn:ss" filling the time of `parts`; false unless it runs to the end.
bool readTime(std::string_view text, std::size_t &pos, DateParts &parts)
{
    parts.hour = readNumber(text, pos, 2);
    if (parts.hour < 0 || !readChar(text, pos, ':'))
        return false;
    parts.minute = readNumber(text, pos, 2);
    if (parts.minute < 0)
        return false;
    // Without a second colon parts.second keeps its earlier value; with one, two digits must
    // follow, so "12:30:5" gives -1 and fails the check below.
    if (readChar(text, pos, ':'))
        parts.second = readNumber(text, pos, 2);
    return pos == text.size() && parts.hour <= 23 && parts.minute <= 59 && parts.second >= 0 &&
           parts.second <= 59;
}

// One or two digits at pos, up to the next dot; -1 when there are none or more.
int readDayOrMonth(std::string_view text, std::size_t &pos)
{
    // The dot itself is left for the caller to consume. In "5.3.2024" the first call finds the dot
    // at 1 and reads one digit.
    const std::size_t dot = text.find('.', pos);
    const std::size_t count = dot == std::string_view::npos ? 0 : dot - pos;
    return count == 1 || count == 2 ? readNumber(text, pos, count) : -1;
}

} // namespace

bool splitDateTime(TDateTime value, std::int64_t &day, std::int64_t &msOfDay)
{
    // The range test comes first so that the conversions below cannot overflow.
    if (!std::isfinite(value) || value <= double(firstDay - 1) || value >= double(lastDay + 1))
        return false;
    // modf gives both parts the sign of the value: -1.25 splits into day -1 and fraction -0.25,
    // whose magnitude is 21,600,000 ms, so it means 06:00 on 29 December 1899. This is also why
    // the range test lets values down to just above firstDay - 1 through: they are times on the
    // first day.
    double whole = 0;
    const double fraction = std::modf(value, &whole);
    day = static_cast<std::int64_t>(whole);
    msOfDay = std::llround(std::fabs(fraction) * double(msPerDay));
    // A time that rounds up to midnight belongs to the next day, never to 24:00:00.
    if (msOfDay >= msPerDay) {
        msOfDay = 0;
        ++day;
    }
    // Tested again because rounding up to midnight on 9999-12-31 moves the day past lastDay. The
    // outputs may have been written even when the answer is false.
    return day >= firstDay && day <= lastDay;
}

namespace {

constexpr std::int64_t secondsPerDay = 86'400;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division truncates toward zero, so one is taken off when the signs differ and a
    // remainder is left: -1 / 86400 gives 0, but the second before day 0 belongs to day -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

void writeDigits(char *out, int value, int count)
{
    // Fills from the right with leading zeros and writes no terminator; digits beyond count are
    // dropped, so the value must be non-negative and fit.
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
}

} // namespace

// Every date cell of a loaded result passes here: digits and the calendar are checked by hand
// and the day counted with the civil-calendar formula, without the general parser.
bool isoDayNumber(std::string_view text, std::int64_t &day)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    int digits[8];
    for (std::size_t i = 0, d = 0; i < 10; ++i) {
        if (i == 4 || i == 7)
            continue;
        const int c = text[i] - '0';
        if (c < 0 || c > 9)
            return false;
        digits[d++] = c;
    }
    int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int dayOfMonth = digits[6] * 10 + digits[7];
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Four digits cannot exceed 9999, so only year 0 needs refusing. The month is tested before it
    // indexes kDays. February gains a day in 2000 but not in 1900.
    if (year < 1 || month < 1 || month > 12 || dayOfMonth < 1 ||
        dayOfMonth > kDays[month - 1] + (month == 2 && leap))
        return false;
    // Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
    year -= month <= 2;
    const std::int64_t era = year / 400; // years from 1 on: never negative
    const std::int64_t yearOfEra = year - era * 400;
    // Months count from March, so the leap day falls at the end of the counted year and needs no
    // special case: 1 March gives 0, and 1 January gives 306.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + dayOfMonth - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days. For 1970-01-01 the counted year is 1969: era 4,
    // dayOfEra 135080, so 584388 + 135080 - 719468 is 0, and taking off epochOffset gives 25569.
    day = era * 146097 + dayOfEra - 719468 - epochOffset;
    return true;
}

bool isoSecondNumber(std::string_view text, std::int64_t &seconds)
{
    std::size_t pos = 0;
    if (text.size() != 19)
        return false;
    auto parts = readDate(text, pos);
    if (!parts || !readChar(text, pos, ' ') || !readTime(text, pos, *parts) || pos != 19)
        return false;
    // Counts on evenly across day 0, unlike a TDateTime. "1970-01-01 00:00:01" gives 25569 * 86400
    // + 1 = 2209161601.
    seconds = dayNumber(parts->year, parts->month, parts->day) * secondsPerDay +
              (parts->hour * 60 + parts->minute) * 60 + parts->second;
    return true;
}

void writeIsoDay(std::int64_t day, char *out)
{
    // Writes exactly 10 characters without a terminator; the caller provides the room and a day
    // whose year has at most four digits.
    const year_month_day date{sys_days{days{day + epochOffset}}};
    writeDigits(out, static_cast<int>(date.year()), 4);
    out[4] = '-';
    writeDigits(out + 5, static_cast<int>(static_cast<unsigned>(date.month())), 2);
    out[7] = '-';
    writeDigits(out + 8, static_cast<int>(static_cast<unsigned>(date.day())), 2);
}

void writeIsoSeconds(std::int64_t seconds, char *out)
{
    // Flooring keeps rest between 0 and 86399: -1 gives day -1 and rest 86399, written as
    // 1899-12-29 23:59:59. The output is 19 characters, again unterminated.
    const std::int64_t day = floorDiv(seconds, secondsPerDay);
    const auto rest = static_cast<int>(seconds - day * secondsPerDay);
    writeIsoDay(day, out);
    out[10] = ' ';
    writeDigits(out + 11, rest / 3600, 2);
    out[13] = ':';
    writeDigits(out + 14, rest / 60 % 60, 2);
    out[16] = ':';
    writeDigits(out + 17, rest % 60, 2);
}

TDateTime dateTimeOfSeconds(std::int64_t seconds)
{
    const std::int64_t day = floorDiv(seconds, secondsPerDay);
    const double time = double((seconds - day * secondsPerDay) * 1000) / double(msPerDay);
    // Before day 0 the time is subtracted to fit the TDateTime form: -1 second becomes about
    // -1.99999, not -0.00001.
    return day >= 0 ? double(day) + time : double(day) - time;
}

bool isValidDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    return day <= daysInMonth(year, month);
}

int daysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    // The calendar resolves the last day by itself, leap years included: 29 for February 2024, 28
    // for 2023.
    const year_month_day_last last{std::chrono::year{year} /
                                   std::chrono::month{static_cast<unsigned>(month)} /
                                   std::chrono::last};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

TDateTime encodeDateTime(const DateParts &parts)
{
    if (!isValidDate(parts.year, parts.month, parts.day)) {
        char text[64];
        std::snprintf(text, sizeof text, "Datum %d-%02d-%02d ne postoji.", parts.year, parts.month,
                      parts.day);
        throw DatabaseError(ErrorCategory::Validation, text);
    }
    if (parts.hour < 0 || parts.hour > 23 || parts.minute < 0 || parts.minute > 59 ||
        parts.second < 0 || parts.second > 59 || parts.msec < 0 || parts.msec > 999) {
        char text[80];
        std::snprintf(text, sizeof text, "Vreme %02d:%02d:%02d.%03d ne postoji.", parts.hour,
                      parts.minute, parts.second, parts.msec);
        throw DatabaseError(ErrorCategory::Validation, text);
    }
    const auto day = double(dayNumber(parts.year, parts.month, parts.day));
    // The millisecond sum is at most 86,399,999 and fits an int. With 06:00 the time is 0.25, so
    // day -1 gives -1.25 and day 0 gives 0.25.
    const double time =
        double(((parts.hour * 60 + parts.minute) * 60 + parts.second) * 1000 + parts.msec) /
        double(msPerDay);
    // Before day 0 the integer part is still the day and the fraction's magnitude the time.
    return day >= 0 ? day + time : day - time;
}

TDateTime encodeDate(int year, int month, int day)
{
    return encodeDateTime(DateParts{year, month, day, 0, 0, 0, 0});
}

DateParts decodeDateTime(TDateTime value)
{
    std::int64_t day = 0, ms = 0;
    if (!splitDateTime(value, day, ms))
        throwNotADate();
    const year_month_day date{sys_days{days{day + epochOffset}}};
    DateParts parts;
    parts.year = static_cast<int>(date.year());
    parts.month = static_cast<int>(static_cast<unsigned>(date.month()));
    parts.day = static_cast<int>(static_cast<unsigned>(date.day()));
    // For 45,296,789 ms these lines give 789, 56, 34 and 12, that is 12:34:56.789. The hour needs
    // no remainder because splitDateTime keeps ms below a full day.
    parts.msec = static_cast<int>(ms % 1000);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.minute = static_cast<int>(ms / 60'000 % 60);
    parts.hour = static_cast<int>(ms / 3'600'000);
    return parts;
}

int dayOfWeek(TDateTime value)
{
    std::int64_t day = 0, ms = 0;
    if (!splitDateTime(value, day, ms))
        throwNotADate();
    // Day 0 was a Saturday.
    const auto rest = static_cast<int>(((day % 7) + 7) % 7);
    // Sunday is 1 and Saturday 7: day 0 has rest 0 and gives 7, day 1 gives 1. The double
    // remainder above keeps rest non-negative, so day -1 has rest 6 and gives 6, a Friday.
    return (rest + 6) % 7 + 1;
}

std::optional<TDateTime> parseIsoDate(std::string_view text)
{
    std::size_t pos = 0;
    const auto parts = readDate(text, pos);
    // The date must fill the whole text; one followed by a time is refused here and belongs to
    // parseIsoDateTime.
    if (!parts || pos != text.size())
        return std::nullopt;
    return encodeDateTime(*parts);
}

std::optional<TDateTime> parseIsoDateTime(std::string_view text)
{
    std::size_t pos = 0;
    auto parts = readDate(text, pos);
    if (!parts)
        return std::nullopt;
    // The time is optional, but once anything follows the date it must be one space and a complete
    // time.
    if (pos != text.size() && !(readChar(text, pos, ' ') && readTime(text, pos, *parts)))
        return std::nullopt;
    return encodeDateTime(*parts);
}

std::optional<TDateTime> parseTypedDate(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    // For blank or empty text the search gives npos, and min turns that into removing everything.
    text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
    // When nothing is left, npos + 1 wraps to 0 and the suffix removed has length 0.
    text.remove_suffix(text.size() - std::min(text.find_last_not_of(kBlanks) + 1, text.size()));
    // One closing dot is allowed, as in "5.3.2024."; blanks between the parts are not.
    if (text.ends_with('.'))
        text.remove_suffix(1);
    std::size_t pos = 0;
    const int day = readDayOrMonth(text, pos);
    if (day < 0 || !readChar(text, pos, '.'))
        return std::nullopt;
    const int month = readDayOrMonth(text, pos);
    if (month < 0 || !readChar(text, pos, '.'))
        return std::nullopt;
    // The year needs exactly four digits, so "5.3.24" is refused, not completed with a century.
    const int year = readNumber(text, pos, 4);
    if (year < 0 || pos != text.size() || !isValidDate(year, month, day))
        return std::nullopt;
    return encodeDate(year, month, day);
}

std::string toIsoDate(TDateTime value)
{
    const DateParts p = decodeDateTime(value);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
    return text;
}

std::string toIsoDateTime(TDateTime value)
{
    const DateParts p = decodeDateTime(value);
    char text[32];
    // Milliseconds are cut off, not rounded, so 23:59:59.999 stays on its own day.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    return text;
}

TDateTime now()
{
    const auto stamp = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(stamp);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = duration_cast<milliseconds>(stamp.time_since_epoch()).count() % 1000;
    // tm_year counts from 1900 and tm_mon from 0. A leap second can give tm_sec 60, which
    // encodeDateTime would refuse, hence the limit of 59.
    return encodeDateTime(DateParts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                    local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                                    static_cast<int>(ms < 0 ? ms + 1000 : ms)});
}

TDateTime today()
{
    // Taken from now(), so the day follows local time, and encoded again with a zero time to give
    // a whole number.
    const DateParts p = decodeDateTime(now());
    return encodeDate(p.year, p.month, p.day);
}

} // namespace dataset
