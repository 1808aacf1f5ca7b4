#pragma once
// The print wizard: the user chooses, page by page, what to print of a grid (every row or the
// current one), the title and header line, portrait or landscape, and which of the grid's
// columns; finishing ("&Pregled") shows the print preview, which prints or saves a PDF.

#include <memory>
#include <string_view>

#include <QWizard>

#include "modules/GridPrint.h"

namespace Ui {
class TPrintWizard;
}

namespace widgets {
class TDBGrid;
}

namespace korvel::console {

class TPrintWizard : public QWizard {
    Q_OBJECT
public:
    // Pages in their order.
    enum Page { RowsPage, TitlePage, OrientationPage, ColumnsPage };

    // Starts from `start`: its title, header, orientation and columns; a grid without a current
    // row offers every row only.
    TPrintWizard(const widgets::TDBGrid &grid, const TGridPrint &start, QWidget *parent = nullptr);
    ~TPrintWizard() override;

    // What the user chose.
    TGridPrint Choice() const;

    // The columns page refuses to go on without a column, with a message.
    bool validateCurrentPage() override;

private:
    void CheckAllColumns(bool checked);

    std::unique_ptr<Ui::TPrintWizard> ui_;
};

// Runs the wizard on the grid from the parameter text ("title:...;header:..."), then the print
// preview of what was chosen; nothing when the wizard is cancelled. A grid whose rows still come
// in (a load in the background) gets all of them first.
void RunPrintWizard(const widgets::TDBGrid &grid, std::string_view parameters);

} // namespace korvel::console
