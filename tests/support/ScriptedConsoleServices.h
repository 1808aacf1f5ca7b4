#pragma once
// The console's modal services for tests: the date dialogs and the "choose again / clear /
// leave" question answer from a script, and every request is kept. Installs itself for its
// lifetime. A question with no scripted answer left is cancelled (ChangeOptions: leave, 2)
// and counted as unexpected.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/ConsoleServices.h"

namespace testing_support {

class ScriptedConsoleServices : public korvel::IConsoleServices {
public:
    struct Report {
        dataset::Query *dataSet;
        std::string caption;
        std::string dateText;
        bool card;
        korvel::TErrandReportLists lists;
    };

    ScriptedConsoleServices();
    ~ScriptedConsoleServices() override;
    ScriptedConsoleServices(const ScriptedConsoleServices &) = delete;
    ScriptedConsoleServices &operator=(const ScriptedConsoleServices &) = delete;

    // The next date dialog confirms this value, or is cancelled.
    void answerDate(dataset::TDateTime value) { dates_.emplace_back(value); }
    void cancelDate() { dates_.emplace_back(std::nullopt); }
    void answerDateTime(dataset::TDateTime value) { dateTimes_.emplace_back(value); }
    void cancelDateTime() { dateTimes_.emplace_back(std::nullopt); }
    void answerChangeOptions(int answer) { changeOptions_.push_back(answer); }

    bool GetDate(dataset::TDateTime &date) override;
    bool GetDateTime(dataset::TDateTime &value) override;
    int ChangeOptions() override;
    void AddSortedGrid(widgets::TDBGrid *grid) override { sortedGrids.push_back(grid); }
    void ExecuteErrandReport(dataset::Query &dataSet, const std::string &caption,
                             const std::string &dateText, bool card,
                             const korvel::TErrandReportLists &lists) override;

    std::vector<dataset::TDateTime> datesAsked;     // the value each GetDate started from
    std::vector<dataset::TDateTime> dateTimesAsked; // the same for GetDateTime
    int changeOptionsCalls = 0;
    std::vector<widgets::TDBGrid *> sortedGrids;
    std::vector<Report> reports;
    int unexpected = 0;

private:
    std::deque<std::optional<dataset::TDateTime>> dates_;
    std::deque<std::optional<dataset::TDateTime>> dateTimes_;
    std::deque<int> changeOptions_;
    korvel::IConsoleServices *previous_;
};

} // namespace testing_support
