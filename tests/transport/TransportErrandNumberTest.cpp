// Proposing errand numbers from a pattern, the count of the period and the errand's date.

#include <gtest/gtest.h>

#include "data/TransportErrandNumber.h"

using namespace transport;

namespace {

struct NumberCase {
    const char *pattern;
    std::int64_t existing; // errands already in the period
    const char *expected;
};

void PrintTo(const NumberCase &c, std::ostream *os) { *os << c.pattern << " with " << c.existing; }

// 5 March 2024; every count below is the number of errands already in the chosen period.
class WorkedExamples : public ::testing::TestWithParam<NumberCase> {};

TEST_P(WorkedExamples, GiveTheNumberOfTheTable)
{
    const NumberCase &c = GetParam();
    const dataset::TDateTime date = dataset::encodeDate(2024, 3, 5);
    const auto period = TransportErrandNumberPeriodOf(c.pattern, date);
    if (!period) {
        EXPECT_STREQ(c.expected, "");
        return;
    }
    EXPECT_EQ(FormatTransportErrandNumber(c.pattern, period->token, c.existing + 1, date),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkedExamples,
    ::testing::Values(
        NumberCase{"{g}{g}{g}{g}/yy", 41, "0042/24"},
        NumberCase{"{g}{g}{g}{g}/yy", 12344, "12345/24"},
        NumberCase{"{m}{m}{m}.mm.yyyy", 6, "007.03.2024"},
        NumberCase{"{d}{d}{d}/dd.mm.yy", 2, "003/05.03.24"},
        NumberCase{"{g}{g}{g}{g}-{m}", 41, "0042-{3}"},
        NumberCase{"2024-{g}{g}{g}", 41, "2024-042"},
        NumberCase{"2024-{g}{g}{g}", 1233, "2124-234"},
        NumberCase{"PN-{g}{g}{g}/yy", 41, "P0-042/24"},
        NumberCase{"\"'PN'\"-{g}{g}{g}/yy", 41, "PN-042/24"}, NumberCase{"PN/yy", 0, ""},
        // Tokens in capitals are no tokens; markers typed into the pattern are restored.
        NumberCase{"{G}{M}{D}", 0, ""}, NumberCase{"{g}{g}{x}yy{z}mm", 4, "05/24.03"},
        // Separators alone, and a count that outgrows its positions.
        NumberCase{"{d}//..", 0, "1//.."}, NumberCase{"{m}/yy", 99, "100/24"},
        // A marker that the number picture itself writes is restored as well.
        NumberCase{"{g}{'x'}", 0, "1/"}, NumberCase{"{'x'}{m}{m}/yy", 0, "/01/24"}));

TEST(TransportErrandNumberPeriod, BoundsOfYearMonthAndDay)
{
    struct Case {
        const char *pattern;
        int y, m, d;
        const char *from, *to;
    } cases[] = {
        {"{g}{m}{d}", 2024, 12, 31, "2024-01-01", "2025-01-01"}, // {g} wins wherever it stands
        {"{d}{m}", 2024, 12, 31, "2024-12-01", "2025-01-01"},    // December runs into January
        {"{m}", 2024, 2, 29, "2024-02-01", "2024-03-01"},
        {"{d}", 2024, 2, 29, "2024-02-29", "2024-03-01"},
        {"{d}", 2023, 12, 31, "2023-12-31", "2024-01-01"},
    };
    for (const Case &c : cases) {
        const auto p = TransportErrandNumberPeriodOf(c.pattern, dataset::encodeDate(c.y, c.m, c.d));
        ASSERT_TRUE(p) << c.pattern;
        EXPECT_EQ(p->from, c.from) << c.pattern;
        EXPECT_EQ(p->to, c.to) << c.pattern;
    }
}

TEST(TransportErrandNumber, BadPatternsGiveADefinedResult)
{
    const dataset::TDateTime date = dataset::encodeDate(2024, 3, 5);
    // An unterminated quote and a very long pattern still give a number and never crash.
    EXPECT_FALSE(FormatTransportErrandNumber("'{g}", "{g}", 7, date).empty());
    std::string longPattern(5000, '#');
    longPattern += "{g}";
    EXPECT_EQ(FormatTransportErrandNumber(longPattern, "{g}", 7, date), "7");
}

} // namespace
