#pragma once
// The console's modal services that modules call: the date and date-time dialogs, the
// "choose again / clear / leave" question, the grid sorter and the report engine. Each goes
// through one seam: the console installs its real dialogs at start-up, tests install scripted
// answers (ScriptedConsoleServices) and see what was asked.

#include <string>
#include <string_view>

#include "dataset/DateTime.h"
#include "host/host_export.h"

namespace dataset {
class Query;
}
namespace widgets {
class TDBGrid;
}

namespace korvel {

// The route items and products that an errand report prints, as the form that prints them holds
// them, unsaved changes included. A list that is null or closed is read from the database by
// the errand's key instead (a new errand then has none).
struct TErrandReportLists {
    dataset::Query *items = nullptr;
    dataset::Query *products = nullptr;
};

class HOST_EXPORT IConsoleServices {
public:
    virtual ~IConsoleServices();
    // Date dialog: true and the chosen date (midnight) when confirmed; `date` is untouched
    // otherwise. A value of 0 in `date` lets the dialog start on today.
    virtual bool GetDate(dataset::TDateTime &date) = 0;
    // Date-and-time dialog, as GetDate.
    virtual bool GetDateTime(dataset::TDateTime &value) = 0;
    // What to do with a filled choice: 0 choose again, 1 clear, anything else leave it.
    virtual int ChangeOptions() = 0;
    // A click on a column title of the grid sorts its dataset by that column; again, descending;
    // a third time, back to the order it had before (TDBGrid::setTitleSort).
    virtual void AddSortedGrid(widgets::TDBGrid *grid) = 0;
    // Lays out one page from the dataset's current errand and the given lists under the caption
    // and date text, shown in a print preview that prints or saves a PDF. `card` picks the
    // dispatcher's card.
    virtual void ExecuteErrandReport(dataset::Query &dataSet, const std::string &caption,
                                     const std::string &dateText, bool card,
                                     const TErrandReportLists &lists) = 0;
};

// Installs the services (nullptr: none); answers the ones installed before.
HOST_EXPORT IConsoleServices *SetConsoleServices(IConsoleServices *services);
// The installed services; throws dataset::DatabaseError (State) when none is installed.
HOST_EXPORT IConsoleServices &ConsoleServices();

HOST_EXPORT bool GetDate(dataset::TDateTime &date);
HOST_EXPORT bool GetDateTime(dataset::TDateTime &value);
HOST_EXPORT int ChangeOptions();

// The console's grid sorter, as modules call it: GridSorter.AddGrid(grid).
struct HOST_EXPORT TGridSorter {
    void AddGrid(widgets::TDBGrid *grid);
};
HOST_EXPORT extern TGridSorter GridSorter;

// The report engine, created for one print and freed after it. Each report prints the
// dataset's current errand, unsaved changes included, with the lists given (see
// TErrandReportLists).
class HOST_EXPORT TReportEngine {
public:
    void ExecuteTransportErrandErrandReport(dataset::Query &dataSet, const std::string &caption,
                                            const std::string &dateText,
                                            const TErrandReportLists &lists = {});
    void ExecuteTransportErrandCardReport(dataset::Query &dataSet, const std::string &caption,
                                          const std::string &dateText,
                                          const TErrandReportLists &lists = {});
};

} // namespace korvel
