/*
 * Forwards calls for date choosers, options, grid sorting and errand reports to whichever services
 * object is installed. The free functions and the methods of both classes keep no state of their
 * own; they share one pointer and reach it through ConsoleServices(). A services object must
 * therefore be installed before the first of these calls, or the call throws.
 */
#include "host/ConsoleServices.h"

#include "dataset/Error.h"

namespace korvel {
namespace {
IConsoleServices *installed = nullptr;
}

IConsoleServices::~IConsoleServices() = default;

// Hands back the earlier object so that a caller can put it back later; null uninstalls. Nothing
// is deleted here.
IConsoleServices *SetConsoleServices(IConsoleServices *services)
{
    IConsoleServices *previous = installed;
    installed = services;
    return previous;
}

IConsoleServices &ConsoleServices()
{
    if (!installed)
        throw dataset::DatabaseError(dataset::ErrorCategory::State,
                                     "Usluge konzole nisu dostupne.");
    return *installed;
}

bool GetDate(dataset::TDateTime &date) { return ConsoleServices().GetDate(date); }
bool GetDateTime(dataset::TDateTime &value) { return ConsoleServices().GetDateTime(value); }
int ChangeOptions() { return ConsoleServices().ChangeOptions(); }

TGridSorter GridSorter;

void TGridSorter::AddGrid(widgets::TDBGrid *grid) { ConsoleServices().AddSortedGrid(grid); }

void TReportEngine::ExecuteTransportErrandErrandReport(dataset::Query &dataSet,
                                                       const std::string &caption,
                                                       const std::string &dateText,
                                                       const TErrandReportLists &lists)
{
    // Both reports share one service call; false selects the errand form, true the card.
    ConsoleServices().ExecuteErrandReport(dataSet, caption, dateText, false, lists);
}

void TReportEngine::ExecuteTransportErrandCardReport(dataset::Query &dataSet,
                                                     const std::string &caption,
                                                     const std::string &dateText,
                                                     const TErrandReportLists &lists)
{
    ConsoleServices().ExecuteErrandReport(dataSet, caption, dateText, true, lists);
}

} // namespace korvel
