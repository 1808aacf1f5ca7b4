// The scripted console services that GUI suites install: answers in order, cancel when the script
// runs out, and a record of what the module asked for.

#include <gtest/gtest.h>

#include "dataset/Error.h"
#include "dataset/Query.h"
#include "support/ScriptedConsoleServices.h"
#include "widgets/DBGrid.h"

using testing_support::ScriptedConsoleServices;

namespace {

TEST(ScriptedConsoleServicesTest, AnswersInOrderAndCountsQuestionsBeyondTheScript)
{
    // The script holds three answers: a date, a cancelled date and one options result. The calls
    // below go past it on purpose.
    ScriptedConsoleServices services;
    const dataset::TDateTime day = dataset::encodeDate(2026, 3, 14);
    services.answerDate(day);
    services.cancelDate();
    services.answerChangeOptions(1);

    dataset::TDateTime date = 0;
    EXPECT_TRUE(korvel::GetDate(date));
    EXPECT_EQ(date, day);
    // The 5 differs from both the start value 0 and the scripted day, so a dialog that wrote to
    // its argument in spite of the cancel would show.
    date = 5;
    EXPECT_FALSE(korvel::GetDate(date));
    EXPECT_EQ(date, 5) << "a cancelled dialog leaves the value";
    EXPECT_FALSE(korvel::GetDate(date));
    // Each call is recorded with the value passed in, unscripted calls too: 0 first, then 5 twice,
    // because neither cancel changed the variable.
    EXPECT_EQ(services.datesAsked, (std::vector<dataset::TDateTime>{0, 5, 5}));

    EXPECT_EQ(korvel::ChangeOptions(), 1);
    EXPECT_EQ(korvel::ChangeOptions(), 2) << "unscripted: leave as it is";
    EXPECT_FALSE(korvel::GetDateTime(date));
    // The three are the third GetDate, the second ChangeOptions and the GetDateTime.
    EXPECT_EQ(services.unexpected, 3);
}

TEST(ScriptedConsoleServicesTest, RecordsGridsAndReportsAndUninstallsItself)
{
    {
        // The inner block ends the services' life before the last GetDate, which must then find
        // nothing installed.
        ScriptedConsoleServices services;
        widgets::TDBGrid grid;
        dataset::Query errands;
        korvel::GridSorter.AddGrid(&grid);
        korvel::TReportEngine().ExecuteTransportErrandCardReport(errands, "Karton", "14.03.2026");
        ASSERT_EQ(services.sortedGrids, std::vector<widgets::TDBGrid *>{&grid});
        ASSERT_EQ(services.reports.size(), 1u);
        EXPECT_EQ(services.reports[0].dataSet, &errands);
        EXPECT_EQ(services.reports[0].caption, "Karton");
        EXPECT_EQ(services.reports[0].dateText, "14.03.2026");
        EXPECT_TRUE(services.reports[0].card);
    }
    dataset::TDateTime date = 0;
    EXPECT_THROW(korvel::GetDate(date), dataset::DatabaseError) << "none installed afterwards";
}

} // namespace
