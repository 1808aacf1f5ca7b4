// The console's real services: the date dialogs, the choice question, the grid sorter and
// the report engine.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "modules/ConsoleModules.h"
#include "modules/DateDialog.h"
#include "modules/ErrandReport.h"
#include "widgets/DBGrid.h"

namespace korvel::console {
namespace {

class TConsoleServices final : public IConsoleServices {
public:
    bool GetDate(dataset::TDateTime &date) override { return ExecuteDateDialog(date, false); }
    bool GetDateTime(dataset::TDateTime &value) override { return ExecuteDateDialog(value, true); }

    // Answers 0 to choose again, 1 to clear and 2 to leave the value as it is.
    int ChangeOptions() override
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Izbor"),
                        QStringLiteral("Vrednost je već izabrana. Šta želite da uradite?"),
                        QMessageBox::NoButton, QApplication::activeWindow());
        QPushButton *again =
            box.addButton(QStringLiteral("&Izaberi ponovo"), QMessageBox::AcceptRole);
        QPushButton *clear = box.addButton(QStringLiteral("&Obriši"), QMessageBox::DestructiveRole);
        QPushButton *leave = box.addButton(QStringLiteral("O&stavi"), QMessageBox::RejectRole);
        box.setDefaultButton(again);
        // Esc and closing the window count as a click on this button, so both answer 2 and change
        // nothing.
        box.setEscapeButton(leave);
        box.exec();
        // The buttons are compared by pointer because the result of exec() is not meaningful for
        // custom buttons.
        return box.clickedButton() == again ? 0 : box.clickedButton() == clear ? 1 : 2;
    }

    void AddSortedGrid(widgets::TDBGrid *grid) override
    {
        if (grid)
            grid->setTitleSort(true);
    }

    void ExecuteErrandReport(dataset::Query &dataSet, const std::string &caption,
                             const std::string &dateText, bool card,
                             const TErrandReportLists &lists) override
    {
        // The report gets the address of the caller's dataset, not a query of its own, so the
        // dataset must stay alive while the report uses it.
        PreviewErrandReport({&dataSet, caption, dateText, card, lists.items, lists.products});
    }
};

} // namespace

std::unique_ptr<IConsoleServices> CreateConsoleServices()
{
    return std::make_unique<TConsoleServices>();
}

} // namespace korvel::console
