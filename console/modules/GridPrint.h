#pragma once
// The print wizard: a grid's visible columns and rows as a table under a title and a header
// line, taken from the parameter text "title:...;header:...". Keys are matched without regard
// to case or surrounding blanks; unknown keys and pieces without a colon are ignored; a value
// runs to the next ';' and may hold further colons.

#include <string_view>

#include <QString>

#include "modules/ReportPrinting.h"

namespace widgets {
class TDBGrid;
}

namespace korvel::console {

struct TWizardParameters {
    QString title;
    QString header;
};

TWizardParameters ParseWizardParameters(std::string_view parameters);

// The page of the wizard for the grid as it shows now; landscape when the columns are wide.
TPrintDocument PrintWizardDocument(widgets::TDBGrid &grid, std::string_view parameters);

// The table written to a PDF file, without any window.
void WritePrintWizardPdf(widgets::TDBGrid &grid, std::string_view parameters,
                         const QString &fileName);

} // namespace korvel::console
