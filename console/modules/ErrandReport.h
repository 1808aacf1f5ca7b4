#pragma once
// The report engine's two errand reports: the transport errand ("Nalog za transport") with
// every header field, the description, the route items and the products, and the dispatcher's
// card, a shorter page with the route but without prices. Both are read from the errand
// dataset's current row, unsaved changes included.

#include <string>

#include <QString>

#include "modules/ReportPrinting.h"

namespace dataset {
class Query;
}

namespace korvel::console {

struct TErrandReportInput {
    dataset::Query *errand = nullptr; // open, standing on the errand
    std::string caption;              // the title line, as the module builds it
    std::string dateText;             // the errand's date as the module formats it
    bool card = false;                // the dispatcher's card instead of the errand
    // The errand's route items and products as the editor holds them. When one is null or
    // closed, its rows are read from the database by the errand's key (none for a new errand).
    dataset::Query *items = nullptr;
    dataset::Query *products = nullptr;
};

// The page of the report.
TPrintDocument ErrandReportDocument(const TErrandReportInput &input);

// The report in a print preview that prints or saves a PDF.
void PreviewErrandReport(const TErrandReportInput &input);

// The report written to a PDF file, without any window.
void WriteErrandReportPdf(const TErrandReportInput &input, const QString &fileName);

} // namespace korvel::console
