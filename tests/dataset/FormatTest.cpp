/*
 * Checks how numbers and moments are written from picture strings, mostly under the Serbian Latin
 * locale. Tables of picture, value and expected text feed parameterised tests, so each row runs
 * and is reported as a test of its own. A helper chains the number and the date formatter the way
 * a numbering pattern needs, which shows where their picture letters get in each other's way.
 * Further tests cover the limits: very long pictures, midnight, pictures that refer to each other,
 * and values outside the range of dates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "dataset/Format.h"

using namespace dataset;

namespace {

// Passed explicitly in nearly every call, so those results do not depend on the current locale,
// which one test below replaces for a while.
const FormatLocale &sr = serbianLatinLocale();

void replaceAll(std::string &text, std::string_view from, std::string_view to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty: it would be found at every
    // position and the loop would not end.
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// The errand number proposal around the two pictures, for a count already known: choose the
// counting token, protect '/' and '.', make digit positions, write the count, then the date
// (to which the markers are plain text), then restore the markers.
std::string proposeNumber(std::string pattern, int count, TDateTime date)
{
    std::string_view token;
    // The order of this list decides, not the place in the pattern: "{d}/{m}" counts with {m}, and
    // the {d} left over is later read as the day, giving "{5}/7".
    for (const std::string_view candidate : {"{g}", "{m}", "{d}"}) {
        if (pattern.find(candidate) != std::string::npos) {
            token = candidate;
            break;
        }
    }
    // Without a counting token there is no number to propose. The search is case-sensitive, so
    // "{G}{M}{D}/yy" ends here too.
    if (token.empty())
        return {};
    // Both characters mean something in a picture: the number formatter would take '.' as the
    // decimal point, and the date formatter would write the locale's date separator for '/'. They
    // have to be hidden before either of them runs.
    replaceAll(pattern, "/", "{x}");
    replaceAll(pattern, ".", "{z}");
    // Each token becomes one digit position, so "{g}{g}{g}{g}/yy" is now "0000{x}yy", and a count
    // of 42 makes it "0042{x}yy".
    replaceAll(pattern, token, "0");
    const std::string numbered = formatFloat(pattern, count, sr);

    std::string dated;
    std::size_t start = 0;
    while (start <= numbered.size()) {
        const std::size_t x = numbered.find("{x}", start);
        const std::size_t z = numbered.find("{z}", start);
        // npos is the largest size_t, so the minimum is the nearer marker, or npos when neither is
        // left.
        const std::size_t marker = std::min(x, z);
        // Formats only the piece between two markers. A marker inside the picture would be
        // damaged: the z of {z} stands for milliseconds and would turn it into {0}, which no
        // longer changes back into a dot. With no marker left, the length reaches past the end and
        // substr stops at the end of the text.
        dated += formatDateTime(numbered.substr(start, marker - start), date, sr);
        if (marker == std::string::npos)
            break;
        // Copies the marker unchanged; both markers are three characters long.
        dated += numbered.substr(marker, 3);
        start = marker + 3;
    }
    // A marker typed in the pattern itself is turned back as well, which is why "A{x}B{z}{d}{d}"
    // gives "A/B.05" for 5.
    replaceAll(dated, "{x}", "/");
    replaceAll(dated, "{z}", ".");
    return dated;
}

} // namespace

struct NumberingCase {
    const char *pattern;
    int count;
    // Digits and letters typed in the pattern take part in the formatting. The 0 in
    // "2024-{g}{g}{g}" is a fourth digit position, so 1234 gives "2124-234". The N in "PN-" is
    // read as minutes and becomes 0; the doubly quoted variant survives because the number
    // formatter removes the outer quotes and the date formatter the inner ones.
    const char *result;
};

// For 5 March 2024; the counts are one more than the errands of the period.
const NumberingCase numberingCases[] = {
    {"{g}{g}{g}{g}/yy", 42, "0042/24"},
    {"{g}{g}{g}{g}/yy", 12345, "12345/24"},
    {"{m}{m}{m}.mm.yyyy", 7, "007.03.2024"},
    {"{d}{d}{d}/dd.mm.yy", 3, "003/05.03.24"},
    {"{g}{g}{g}{g}-{m}", 42, "0042-{3}"},
    {"2024-{g}{g}{g}", 42, "2024-042"},
    {"2024-{g}{g}{g}", 1234, "2124-234"},
    {"PN-{g}{g}{g}/yy", 42, "P0-042/24"},
    {"\"'PN'\"-{g}{g}{g}/yy", 42, "PN-042/24"},
    {"PN/yy", 1, ""},
    {"{G}{M}{D}/yy", 1, ""},
    {"A{x}B{z}{d}{d}", 5, "A/B.05"},
    {"{d}/{m}", 7, "{5}/7"},
    {"{g}{g}/{g}{g}", 42, "00/42"},
};

// GoogleTest finds this overload through the type of its argument and uses it to show the
// parameter readably in the output.
void PrintTo(const NumberingCase &c, std::ostream *os) { *os << c.pattern << " N=" << c.count; }

class Numbering : public testing::TestWithParam<NumberingCase> {};

TEST_P(Numbering, ProposesTheNumberOfTheWorkedExample)
{
    const NumberingCase &c = GetParam();
    // encodeDate leaves the time at midnight, so a time letter in a pattern prints zero.
    EXPECT_EQ(proposeNumber(c.pattern, c.count, encodeDate(2024, 3, 5)), c.result)
        << c.pattern << " with " << c.count;
}

// A TEST_P runs nothing until it is instantiated; here every row of the table becomes one test.
INSTANTIATE_TEST_SUITE_P(Format, Numbering, testing::ValuesIn(numberingCases));

struct NumberCase {
    const char *picture;
    double value;
    const char *result;
};

// Rounding works on the short decimal form of a value: the double nearest to 1.005 lies slightly
// below it, yet "0.00" gives "1,01". The section is chosen after rounding, so -0.4 in
// "0;(0);'nula'" counts as zero. Surplus digits go in at the first digit position: "0-00" writes
// 12345 as "123-45". With an exponent, rounding can carry: 9.96 in "0.0E+00" becomes 10.0 and is
// written "1,0E+01".
const NumberCase numberCases[] = {
    // display formats, rounding half away from zero
    {"0.###", 1.23456, "1,235"},
    {"0.###", 2, "2"},
    {"0.00", 10, "10,00"},
    {"#,##0.00", 1234567.891, "1.234.567,89"},
    {"#,##0.00", -1234.5, "-1.234,50"},
    {"0", 2.5, "3"},
    {"0", -2.5, "-3"},
    {"0.00", 0.125, "0,13"},
    {"0.00", 1.005, "1,01"},
    {"0.00", 0.999, "1,00"},
    {"0.0#", 1.5, "1,5"},
    {"0.#0", 1.5, "1,50"},
    {"#.##", 0.5, ",5"},
    {"0.", 3.4, "3"},
    {"0.00", 1e20, "100000000000000000000,00"},
    {"0.00", 1e-20, "0,00"},
    // whole numbers: positions, zero fill, surplus digits, grouping
    {"0000", 42, "0042"},
    {"#", 0, ""},
    {"#0", 5, "5"},
    {"0#0", 5, "005"},
    {"##0#", 5, "05"},
    {"00", 12345, "12345"},
    {"0-00", 12345, "123-45"},
    {"0-00", 5, "0-05"},
    {",0000", 12345, "12.345"},
    {"0,000", 5, "0.005"},
    {"#,#", 1234567, "1.234.567"},
    {"x0y0z", 7, "x0y7z"},
    {"2024-000", 42, "2024-042"},
    {"abc", 42, "abc"},
    // exponent
    {"0.00E+00", 12345, "1,23E+04"},
    {"0.00E-00", 12345, "1,23E04"},
    {"0.00e-00", 0.00012345, "1,23e-04"},
    {"0.00E+00", 0.00012345, "1,23E-04"},
    {"00.0E+0", 12345, "12,3E+3"},
    {"0E+0", 0, "0E+0"},
    {"0.0E+00", 9.96, "1,0E+01"},
    {"0.##E+000", 1500, "1,5E+003"},
    {"0E+0", 1e300, "1E+300"},
    {"0E", 5, "5E"},
    // sections
    {"0;(0);'nula'", 5, "5"},
    {"0;(0);'nula'", -5, "(5)"},
    {"0;(0);'nula'", 0, "nula"},
    {"0;(0);'nula'", -0.4, "nula"},
    {"0;;'nula'", -5, "-5"},
    {"0.00;(0.00)", -0.001, "0,00"},
    {"0", -0.4, "0"},
    {"0;(0);'nula';ostatak", 0, "nula"},
    {"0;(0);", 0, "0"},
    {";(0)", 1.5, "1,5"},
    {";(0)", -1.5, "(2)"},
    // quoted and other text
    {"'#'0", 5, "#5"},
    {"\"E+\"0", 5, "E+5"},
    {"'a;b'0;x", 5, "a;b5"},
    {"'a;b'0;x", -5, "x"},
    {"0'abc", 5, "5abc"},
    {"0\"a;b", -5, "-5a;b"},
    {"'0'", 5, "0"},
    {"0 €", 5, "5 €"},
    {"č0ž", 5, "č5ž"},
    // general format
    {"", 1.5, "1,5"},
    {"", -0.25, "-0,25"},
    {"", 0, "0"},
    {"", 123456, "123456"},
    {"", 1e20, "1E20"},
    {"", 1.5e-7, "1,5E-7"},
    {"", 0.1 + 0.2, "0,3"},
    {"", std::numeric_limits<double>::quiet_NaN(), "NAN"},
    {"0.00", std::numeric_limits<double>::infinity(), "INF"},
    {"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
};

void PrintTo(const NumberCase &c, std::ostream *os) { *os << '"' << c.picture << "\" " << c.value; }

class NumberPicture : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberPicture, WritesTheValue)
{
    const NumberCase &c = GetParam();
    EXPECT_EQ(formatFloat(c.picture, c.value, sr), c.result)
        << '"' << c.picture << "\" with " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Format, NumberPicture, testing::ValuesIn(numberCases));

TEST(Format, LongNumberPicturesStayLinear)
{
    // No time is measured; the sizes are there so that work growing with the square of the length
    // would be felt. An unused # prints nothing, while an unused 0 is filled, hence the very
    // different results of the first two lines.
    EXPECT_EQ(formatFloat(std::string(10'000, '#') + "0", 42, sr), "42");
    EXPECT_EQ(formatFloat(std::string(10'000, '0'), 1, sr), std::string(9'999, '0') + "1");
    EXPECT_EQ(formatFloat("0." + std::string(400, '0'), 0.5, sr), "0,5" + std::string(399, '0'));
    // All sections are empty, so the value falls back to the general format.
    EXPECT_EQ(formatFloat(std::string(5'000, ';'), 1, sr), "1");
}

// The meaning of m depends on what precedes it: after an hour it is the minute, so "mm hh mm"
// gives "03 14 07". Quoted text in between keeps that link, but a bare letter breaks it: "hh'x'mm"
// gives "14x07" and "hhxmm" gives "14x03". An am/pm marker switches the hour to twelve-hour
// counting even when it stands before the hour.
struct DateCase {
    const char *picture;
    const char *result;
};

// For Tuesday 5 March 2024 at 14:07:09.045.
const DateCase dateCases[] = {
    {"dd.mm.yyyy hh:nn", "05.03.2024 14:07"},
    {"dd.mm.yyyy", "05.03.2024"},
    {"d.m.yy", "5.3.24"},
    {"YYYY-MM-DD", "2024-03-05"},
    {"Yy/mM/dD", "24.03.05"},
    {"y yyy yyyyy", "24 2024 2024"},
    {"hh:mm", "14:07"},
    {"h:m", "14:7"},
    {"mm hh mm", "03 14 07"},
    {"hh mmm", "14 mar"},
    {"hh'x'mm", "14x07"},
    {"hhxmm", "14x03"},
    {"mmm mmmm mmmmmm", "mar mart mart"},
    {"ddd dddd", "uto utorak"},
    {"ddddd", "5.3.2024"},
    {"dddddd ddddddd", "5. mart 2024. 5. mart 2024."},
    {"c", "5.3.2024 14:07:09"},
    {"", "5.3.2024 14:07:09"},
    {"t", "14:07"},
    {"tt", "14:07:09"},
    {"n nn s ss", "7 07 9 09"},
    {"z zz zzz zzzz", "45 45 045 045"},
    {"h am/pm", "2 pm"},
    {"hh AM/PM", "02 PM"},
    {"h Am/Pm", "2 Pm"},
    {"h a/p", "2 p"},
    {"h ampm", "2 PM"},
    {"am/pm h", "pm 2"},
    {"'am/pm' h", "am/pm 14"},
    {"aa h", "aa 14"},
    {"e ee g gg", "2024 2024 n. e. nove ere"},
    {"'dd' dd", "dd 05"},
    {"\"mm'\" mm", "mm' 03"},
    {"dd 'yy", "05 yy"},
    {"dd č ž", "05 č ž"},
    {"[dd] #1 {x}", "[05] #1 {x}"},
};

void PrintTo(const DateCase &c, std::ostream *os) { *os << '"' << c.picture << '"'; }

class DatePicture : public testing::TestWithParam<DateCase> {};

TEST_P(DatePicture, WritesTheMoment)
{
    const DateCase &c = GetParam();
    // Day, month, hour, minute, second and millisecond all differ, so a mixed-up part shows in the
    // result.
    const TDateTime moment = encodeDateTime({2024, 3, 5, 14, 7, 9, 45});
    EXPECT_EQ(formatDateTime(c.picture, moment, sr), c.result) << '"' << c.picture << '"';
}

INSTANTIATE_TEST_SUITE_P(Format, DatePicture, testing::ValuesIn(dateCases));

TEST(Format, MidnightAndTheTwelveHourClock)
{
    const TDateTime midnight = encodeDate(2024, 3, 5);
    // At exactly midnight "c" leaves the time out.
    EXPECT_EQ(formatDateTime("c", midnight, sr), "5.3.2024");
    EXPECT_EQ(formatDateTime("h:nn am/pm", midnight, sr), "12:00 am");
    // Half a day is added, which makes it noon; both noon and midnight show as 12 on the
    // twelve-hour clock.
    EXPECT_EQ(formatDateTime("h:nn a/p", midnight + 0.5, sr), "12:00 p");
    EXPECT_EQ(formatDateTime("h z zz zzz", midnight, sr), "0 0 00 000");
    // The fraction counts forward from midnight even for negative values: -1 is 29 December 1899,
    // one day before day zero, and .25 is six in the morning.
    EXPECT_EQ(formatDateTime("dd.mm.yyyy hh:nn:ss", -1.25, sr), "29.12.1899 06:00:00");
}

TEST(Format, SerbianMonthAndDayNames)
{
    const char *months[][2] = {
        {"jan", "januar"},    {"feb", "februar"}, {"mar", "mart"},     {"apr", "april"},
        {"maj", "maj"},       {"jun", "jun"},     {"jul", "jul"},      {"avg", "avgust"},
        {"sep", "septembar"}, {"okt", "oktobar"}, {"nov", "novembar"}, {"dec", "decembar"},
    };
    // Months count from 1 and the table from 0.
    for (int month = 1; month <= 12; ++month) {
        const TDateTime date = encodeDate(2024, month, 1);
        EXPECT_EQ(formatDateTime("mmm|mmmm", date, sr),
                  std::string(months[month - 1][0]) + '|' + months[month - 1][1]);
    }
    // 10 March 2024 was a Sunday.
    const char *days[][2] = {
        {"ned", "nedelja"},  {"pon", "ponedeljak"}, {"uto", "utorak"}, {"sre", "sreda"},
        {"čet", "četvrtak"}, {"pet", "petak"},      {"sub", "subota"},
    };
    for (int day = 0; day < 7; ++day) {
        // The table begins with Sunday, so the dates run from the 10th to the 16th.
        const TDateTime date = encodeDate(2024, 3, 10 + day);
        EXPECT_EQ(formatDateTime("ddd|dddd", date, sr),
                  std::string(days[day][0]) + '|' + days[day][1]);
    }
}

TEST(Format, SeparatorsAndNestedPicturesComeFromTheLocale)
{
    // Works on a copy, so the shared locale keeps its own separators.
    FormatLocale locale = sr;
    locale.dateSeparator = '-';
    locale.timeSeparator = '.';
    locale.decimalSeparator = '.';
    locale.thousandSeparator = ' ';
    locale.shortDateFormat = "yyyy/mm/dd";
    locale.longTimeFormat = "hh:nn:ss ampm";
    locale.timePmString = "popodne";
    const TDateTime moment = encodeDateTime({2024, 3, 5, 14, 7, 9, 0});
    EXPECT_EQ(formatDateTime("dd/mm hh:nn", moment, locale), "05-03 14.07");
    // "c" joins the short date and the long time with a blank, and the separators inside those two
    // pictures are replaced as well.
    EXPECT_EQ(formatDateTime("c", moment, locale), "2024-03-05 02.07.09 popodne");
    EXPECT_EQ(formatFloat("#,##0.00", 1234.5, locale), "1 234.50");

    // Pictures that name each other stop after two levels instead of looping.
    locale.shortDateFormat = "dd ddddd";
    // Each of the two permitted levels writes "05 " before naming the picture again; the third
    // writes nothing.
    EXPECT_EQ(formatDateTime("ddddd", moment, locale), "05 05 ");
    locale.shortDateFormat = "c";
    locale.longTimeFormat = "c";
    // The outer "c" gives one blank between its halves and the "c" in each half one more, three in
    // all.
    EXPECT_EQ(formatDateTime("c", moment, locale), "   ");

    setCurrentLocale(locale);
    EXPECT_EQ(formatFloat("0.0", 1.25), "1.3");
    // The current locale outlives this test, so it has to be put back for tests that rely on the
    // default.
    setCurrentLocale(serbianLatinLocale());
    EXPECT_EQ(formatFloat("0.0", 1.25), "1,3");
}

TEST(Format, ValuesThatAreNoDatePrintNothing)
{
    // -693594 and 2958466 lie one day outside the printable range, which runs from 1 January 0001
    // to 31 December 9999. NaN, the infinity and the huge values must be caught by the same check.
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300, -693594.0,
                               2958466.0, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(formatDateTime("dd.mm.yyyy", value, sr), "") << value;
    EXPECT_EQ(formatDateTime("dd.mm.yyyy", -693593.0, sr), "01.01.0001");
    // At this size a double moves in steps of about 40 microseconds, so the last millisecond is
    // stored only approximately. It must still print as .999 and not roll over into the year
    // 10000.
    EXPECT_EQ(formatDateTime("dd.mm.yyyy hh:nn:ss.zzz", 2958465 + 86'399'999 / 86'400'000.0, sr),
              "31.12.9999 23:59:59.999");
}
