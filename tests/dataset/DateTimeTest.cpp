/*
 * Checks the conversions between calendar parts, ISO texts and day numbers, where day 0 is
 * 1899-12-30 and the fraction is the time of day. A table of known dates is taken through
 * encoding, decoding and the weekday, and a fine grid of times is decoded and encoded back to
 * catch rounding that spills into an impossible time. Further tables hold what must be refused:
 * the calculating functions throw a DatabaseError, while the ISO parsers return an empty optional.
 * The tests share the known-date table and one comparison helper, and do not depend on each
 * other's order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dataset/DateTime.h"
#include "dataset/Error.h"

using namespace dataset;

namespace {

struct KnownDate {
    DateParts parts;
    // Whole days from 1899-12-30 plus the time as a fraction: 18:00 is 0.75, so 2024-03-05 18:00
    // is 45356.75.
    TDateTime value;
    // Runs from 1 for Sunday to 7 for Saturday; day 0 was a Saturday, hence 7.
    int weekday;
};

// Day numbers and weekdays checked against an independent calendar.
const KnownDate knownDates[] = {
    {{1899, 12, 30}, 0.0, 7},       {{1899, 12, 31}, 1.0, 1},
    {{1900, 1, 1}, 2.0, 2},         {{2024, 3, 5}, 45356.0, 3},
    {{2024, 3, 5, 12}, 45356.5, 3}, {{2024, 3, 5, 18, 0, 0, 0}, 45356.75, 3},
    {{1899, 12, 29, 6}, -1.25, 6}, // before day 0 the fraction's magnitude is the time
    {{1899, 12, 24}, -6.0, 1},      {{1, 1, 1}, -693593.0, 2},
    {{9999, 12, 31}, 2958465.0, 6},
};

// Compares field by field with non-fatal checks, so a failure names each part that differs. Parts
// left out of an expected value are compared as the defaults of DateParts.
void expectParts(const DateParts &actual, const DateParts &expected)
{
    EXPECT_EQ(actual.year, expected.year);
    EXPECT_EQ(actual.month, expected.month);
    EXPECT_EQ(actual.day, expected.day);
    EXPECT_EQ(actual.hour, expected.hour);
    EXPECT_EQ(actual.minute, expected.minute);
    EXPECT_EQ(actual.second, expected.second);
    EXPECT_EQ(actual.msec, expected.msec);
}

} // namespace

TEST(DateTime, EncodesAndDecodesKnownDates)
{
    for (const KnownDate &known : knownDates) {
        SCOPED_TRACE(known.value);
        // Both directions are checked from the same row, so an error that encoding and decoding
        // share cannot cancel itself out.
        EXPECT_DOUBLE_EQ(encodeDateTime(known.parts), known.value);
        expectParts(decodeDateTime(known.value), known.parts);
        EXPECT_EQ(dayOfWeek(known.value), known.weekday);
    }
}

TEST(DateTime, MillisecondRoundingCarriesInsteadOfOverflowing)
{
    const TDateTime day = encodeDate(2024, 12, 31);
    // Just below midnight rounds into the next day, not to 24:00:00 or 23:59:59.1000.
    expectParts(decodeDateTime(day + (86'400'000 - 0.3) / 86'400'000.0), {2025, 1, 1});
    // 59,999.6 ms rounds to 60,000 ms, which must carry through the seconds into minute 1 and not
    // show as second 60.
    expectParts(decodeDateTime(day + (59'999.6) / 86'400'000.0), {2024, 12, 31, 0, 1, 0, 0});
    // Day -1 is 1899-12-29 and the fraction's magnitude is its time, so just below midnight rounds
    // forward to day 0, although the number itself lies close to -2.
    expectParts(decodeDateTime(-1 - (86'400'000 - 0.3) / 86'400'000.0), {1899, 12, 30});

    // Every time of a day on a fine grid, a little off the millisecond boundaries, decodes to a
    // real time and encodes back within half a millisecond.
    for (const TDateTime base : {45356.0, -45356.0, 2958465.0}) {
        // 200,000 steps put the times 432 ms apart, and the added 0 to 6e-9 of a day shifts them
        // by up to about 0.52 ms. The last step stays some 432 ms short of midnight, so no value
        // leaves its base day, not even on 9999-12-31.
        for (int step = 0; step < 200'000; ++step) {
            const double fraction = step / 200'000.0 + 1e-9 * (step % 7);
            // Before day 0 the time is added to the magnitude, so it has to be subtracted: 06:00
            // on day -45356 is -45356.25.
            const TDateTime value = base < 0 ? base - fraction : base + fraction;
            const DateParts p = decodeDateTime(value);
            ASSERT_LE(p.hour, 23);
            ASSERT_LE(p.minute, 59);
            ASSERT_LE(p.second, 59);
            ASSERT_LE(p.msec, 999);
            // Rounding to a millisecond may move the value by half of one; the extra 0.01 ms
            // leaves room for floating-point error.
            ASSERT_NEAR(encodeDateTime(p), value, 0.51 / 86'400'000.0) << value;
        }
    }
}

TEST(DateTime, ValidatesCalendarDates)
{
    struct Case {
        int year, month, day;
        bool valid;
    };
    // The century rule is covered both ways: 1900 is divisible by 100 but not by 400 and has no 29
    // February, 2000 has one. Years outside 1 to 9999 are refused.
    const Case cases[] = {
        {2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {2024, 4, 30, true},  {2024, 4, 31, false}, {2024, 12, 31, true}, {2024, 13, 1, false},
        {2024, 0, 1, false},  {2024, 1, 0, false},  {0, 1, 1, false},     {1, 1, 1, true},
        {9999, 12, 31, true}, {10000, 1, 1, false}, {-1, 1, 1, false},    {2024, 1, 32, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << '-' << c.month << '-' << c.day);
        EXPECT_EQ(isValidDate(c.year, c.month, c.day), c.valid);
        if (c.valid) {
            EXPECT_NO_THROW(encodeDate(c.year, c.month, c.day));
        } else {
            try {
                encodeDate(c.year, c.month, c.day);
                // Without this line an encodeDate that accepts the bad date would pass unnoticed,
                // since the category is checked only in the handler.
                ADD_FAILURE() << "impossible date accepted";
            } catch (const DatabaseError &e) {
                EXPECT_EQ(e.category(), ErrorCategory::Validation);
            }
        }
    }
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(2100, 2), 28);
    EXPECT_EQ(daysInMonth(2024, 4), 30);
    EXPECT_EQ(daysInMonth(2024, 12), 31);
    // A month that does not exist has no days; it gives 0 and does not throw.
    EXPECT_EQ(daysInMonth(2024, 13), 0);
}

TEST(DateTime, RejectsImpossibleTimesAndValues)
{
    const DateParts badTimes[] = {
        {2024, 3, 5, 24}, {2024, 3, 5, 0, 60}, {2024, 3, 5, 0, 0, 60}, {2024, 3, 5, 0, 0, 0, 1000},
        {2024, 3, 5, -1},
    };
    for (const DateParts &p : badTimes)
        EXPECT_THROW(encodeDateTime(p), DatabaseError);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The range ends are tested one day outside: 0001-01-01 is -693593 and 9999-12-31 is 2958465.
    // NaN needs its own case because comparisons with it are false, so a plain range test may let
    // it through.
    for (const double value : {nan, 1e300, -1e300, -693594.0, 2958466.0, 2958465.9999999999,
                               std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(decodeDateTime(value), DatabaseError);
        EXPECT_THROW(toIsoDate(value), DatabaseError);
        EXPECT_THROW(dayOfWeek(value), DatabaseError);
    }
}

TEST(DateTime, ParsesOnlyRealIsoDates)
{
    struct Case {
        const char *text;
        bool date;       // accepted by parseIsoDate
        bool dateTime;   // accepted by parseIsoDateTime
        const char *iso; // what toIsoDateTime gives back
    };
    const Case cases[] = {
        {"2024-03-05", true, true, "2024-03-05 00:00:00"},
        {"2024-02-29", true, true, "2024-02-29 00:00:00"},
        {"0001-01-01", true, true, "0001-01-01 00:00:00"},
        {"9999-12-31", true, true, "9999-12-31 00:00:00"},
        {"1899-12-29", true, true, "1899-12-29 00:00:00"},
        {"2024-03-05 14:07", false, true, "2024-03-05 14:07:00"},
        {"2024-03-05 14:07:09", false, true, "2024-03-05 14:07:09"},
        {"1899-12-29 06:00:00", false, true, "1899-12-29 06:00:00"},
        {"2024-03-05 23:59:59", false, true, "2024-03-05 23:59:59"},
        {"2023-02-29", false, false, ""},
        {"2024-02-30", false, false, ""},
        {"2024-13-01", false, false, ""},
        {"2024-00-10", false, false, ""},
        {"2024-04-31", false, false, ""},
        {"0000-01-01", false, false, ""},
        {"2024-3-5", false, false, ""},
        {"24-03-05", false, false, ""},
        {"2024/03/05", false, false, ""},
        {"2024-03-05x", false, false, ""},
        {" 2024-03-05", false, false, ""},
        {"2024-03-05 ", false, false, ""},
        {"2024-03-05T14:07:09", false, false, ""},
        {"2024-03-05 24:00:00", false, false, ""},
        {"2024-03-05 12:60", false, false, ""},
        {"2024-03-05 12:00:60", false, false, ""},
        {"2024-03-05 12:00:", false, false, ""},
        {"2024-03-05 12:00:00.5", false, false, ""},
        {"2024-03-05 1:00", false, false, ""},
        {"2024-0a-05", false, false, ""},
        {"", false, false, ""},
        {"garbage", false, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // parseIsoDate takes a date alone and refuses a text with a time, while parseIsoDateTime
        // takes both and reads a missing time as midnight.
        const auto date = parseIsoDate(c.text);
        EXPECT_EQ(date.has_value(), c.date);
        if (date) {
            EXPECT_EQ(toIsoDate(*date), c.text);
        }
        const auto dateTime = parseIsoDateTime(c.text);
        // Fatal on a mismatch, so the checks below run only for rows whose iso column is filled
        // in.
        ASSERT_EQ(dateTime.has_value(), c.dateTime);
        if (dateTime) {
            EXPECT_EQ(toIsoDateTime(*dateTime), c.iso);
            EXPECT_EQ(toIsoDate(*dateTime), std::string(c.iso, 10));
        }
    }
    // 1899-12-29 is day -1, and 06:00 adds 0.25 to the magnitude, giving -1.25 and not -0.75.
    EXPECT_DOUBLE_EQ(*parseIsoDateTime("1899-12-29 06:00"), -1.25);
}

TEST(DateTime, TodayIsTheDateOfNow)
{
    // now() is taken between two calls of today(), so its value must lie from the first date up to
    // the end of the second.
    const TDateTime before = today();
    const TDateTime moment = now();
    const TDateTime after = today();
    EXPECT_EQ(before, std::floor(before));
    EXPECT_EQ(after, std::floor(after));
    // Allows for the clock passing midnight between the calls.
    EXPECT_GE(moment, before);
    EXPECT_LT(moment, after + 1);
    EXPECT_GT(before, encodeDate(2020, 1, 1));
}
