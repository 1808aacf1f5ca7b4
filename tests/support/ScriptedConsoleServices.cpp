/*
 * Replaces the console services for as long as the object lives and answers dialogs from queues
 * filled by the test. A request that finds its queue empty is refused or given a fixed result, and
 * raises a shared counter of unexpected requests.
 */
#include "support/ScriptedConsoleServices.h"

namespace testing_support {
namespace {

// Takes the next answer of a dialog: true and the value when it confirms.
bool nextAnswer(std::deque<std::optional<dataset::TDateTime>> &answers, dataset::TDateTime &value,
                int &unexpected)
{
    // A queued empty optional also returns false, but as a scripted cancel it isn't counted as
    // unexpected.
    if (answers.empty()) {
        ++unexpected;
        return false;
    }
    const std::optional<dataset::TDateTime> answer = answers.front();
    answers.pop_front();
    if (!answer)
        return false;
    value = *answer;
    return true;
}

} // namespace

ScriptedConsoleServices::ScriptedConsoleServices() : previous_(korvel::SetConsoleServices(this)) {}

// Puts back the services found at construction, so nested instances must end in reverse order.
ScriptedConsoleServices::~ScriptedConsoleServices() { korvel::SetConsoleServices(previous_); }

bool ScriptedConsoleServices::GetDate(dataset::TDateTime &date)
{
    // Logged first, because a confirmed answer overwrites the date the caller proposed.
    datesAsked.push_back(date);
    return nextAnswer(dates_, date, unexpected);
}

bool ScriptedConsoleServices::GetDateTime(dataset::TDateTime &value)
{
    dateTimesAsked.push_back(value);
    return nextAnswer(dateTimes_, value, unexpected);
}

int ScriptedConsoleServices::ChangeOptions()
{
    ++changeOptionsCalls;
    if (changeOptions_.empty()) {
        ++unexpected;
        return 2;
    }
    const int answer = changeOptions_.front();
    changeOptions_.pop_front();
    return answer;
}

void ScriptedConsoleServices::ExecuteErrandReport(dataset::Query &dataSet,
                                                  const std::string &caption,
                                                  const std::string &dateText, bool card,
                                                  const korvel::TErrandReportLists &lists)
{
    // Keeps the query's address, which is valid only while the caller's query exists.
    reports.push_back({&dataSet, caption, dateText, card, lists});
}

} // namespace testing_support
