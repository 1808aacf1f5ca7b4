#pragma once
// What the print wizard prints: a grid's columns and rows as a table under a title and a header
// line. The wizard starts from the parameter text "title:...;header:..." that a module hands
// to IConsole::ExecuteWizard: keys are matched without regard to case or surrounding blanks;
// unknown keys and pieces without a colon are ignored; a value runs to the next ';' and may
// hold further colons.

#include <string_view>
#include <vector>

#include <QPageLayout>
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

// What is printed, as the user chose it in the wizard.
struct TGridPrint {
    QString title;
    QString header;
    bool currentRowOnly = false;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<int> columns; // the grid's columns printed, left to right
};

// The choices the wizard starts with: the title and header of the parameter text, every row,
// every visible column, and landscape when those are wider than a portrait page.
TGridPrint DefaultGridPrint(const widgets::TDBGrid &grid, std::string_view parameters);

// Whether the chosen columns, with every row's text, are wider than a portrait page holds in
// the largest print.
bool WiderThanPortrait(const widgets::TDBGrid &grid, const std::vector<int> &columns);

// The page of the grid as it shows now, its title row repeated on every page. Each column is
// as wide as its texts need, so that no number, date or word is broken over two lines: a table
// wider than its page is printed smaller, down to a size still easy to read, and one still
// wider goes on in further bands of columns below it, each row of a band numbered ("Rb.") so
// that the bands' rows can be matched.
TPrintDocument GridPrintDocument(const widgets::TDBGrid &grid, const TGridPrint &print);

// The table with the wizard's first choices, written to a PDF file without any window.
void WritePrintWizardPdf(const widgets::TDBGrid &grid, std::string_view parameters,
                         const QString &fileName);

} // namespace korvel::console
