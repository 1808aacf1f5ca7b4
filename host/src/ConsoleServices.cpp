#include "host/ConsoleServices.h"

#include "dataset/Error.h"

namespace korvel {
namespace {
IConsoleServices *installed = nullptr;
}

IConsoleServices::~IConsoleServices() = default;

IConsoleServices *SetConsoleServices(IConsoleServices *services)
{
    IConsoleServices *previous = installed;
    installed = services;
    return previous;
}

IConsoleServices &ConsoleServices()
{
    if (!installed)
        throw dataset::DatabaseError(dataset::ErrorCategory::State, "Usluge konzole nisu dostupne.");
    return *installed;
}

bool GetDate(dataset::TDateTime &date) { return ConsoleServices().GetDate(date); }
bool GetDateTime(dataset::TDateTime &value) { return ConsoleServices().GetDateTime(value); }
int ChangeOptions() { return ConsoleServices().ChangeOptions(); }

TGridSorter GridSorter;

void TGridSorter::AddGrid(widgets::TDBGrid *grid) { ConsoleServices().AddSortedGrid(grid); }

void TReportEngine::ExecuteTransportErrandErrandReport(dataset::Query &dataSet, const std::string &caption,
                                                       const std::string &dateText)
{
    ConsoleServices().ExecuteErrandReport(dataSet, caption, dateText, false);
}

void TReportEngine::ExecuteTransportErrandCardReport(dataset::Query &dataSet, const std::string &caption,
                                                     const std::string &dateText)
{
    ConsoleServices().ExecuteErrandReport(dataSet, caption, dateText, true);
}

} // namespace korvel
