// The console's real services: the date dialogs, the choice question, the grid sorter and
// the report engine.

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>

#include "dataset/Field.h"
#include "dataset/Query.h"
#include "modules/ConsoleModules.h"
#include "modules/DateDialog.h"
#include "modules/ErrandReport.h"
#include "widgets/DBGrid.h"
#include "widgets/ErrorDisplay.h"

namespace korvel::console {
namespace {

// A click on a column title sorts by that column; a second click on it, descending.
void sortByTitle(widgets::TDBGrid &grid, int section)
{
    // A grid without a dataset, or a section with no field behind it, has nothing to sort by, and
    // the click is ignored.
    dataset::Query *q = grid.dataSet();
    const dataset::Field *field = grid.columnField(section);
    if (!q || !field)
        return;
    const std::string &name = field->fieldName();
    // Only the bare field name counts as sorted ascending, so clicks alternate: with "name" in
    // force a click gives "name DESC", and the next one, no longer equal to "name", gives "name"
    // again. Another column starts ascending.
    const bool descending = q->sortedFields() == name;
    widgets::RunGuarded([&] {
        q->checkBrowseMode();
        q->setSortedFields(descending ? name + " DESC" : name);
        // Set last, so that an exception from the steps before leaves the arrow on the order still
        // in force.
        grid.horizontalHeader()->setSortIndicator(section, descending ? Qt::DescendingOrder
                                                                      : Qt::AscendingOrder);
    });
}

// Holds no state of its own: the dialogs live for one call, and the mark of a sorted grid is kept
// on the grid itself.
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
        // Registered once: a form that registers its grid again gets no second handler.
        static const char *const kSorted = "korvelSortedGrid";
        if (!grid || grid->property(kSorted).toBool())
            return;
        grid->setProperty(kSorted, true);
        QHeaderView *header = grid->horizontalHeader();
        // A header sends sectionClicked only while its sections are clickable.
        header->setSectionsClickable(true);
        header->setSortIndicatorShown(true);
        // Section -1 means no column, so no arrow appears until the first click sorts.
        header->setSortIndicator(-1, Qt::AscendingOrder);
        // The grid is the connection's context object, so the handler goes with it and the
        // captured pointer is not used after the grid is destroyed.
        QObject::connect(header, &QHeaderView::sectionClicked, grid,
                         [grid](int section) { sortByTitle(*grid, section); });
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
