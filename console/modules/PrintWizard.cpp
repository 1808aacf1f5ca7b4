/*
 * Turns a grid into a set of print choices and hands them to the preview. The constructor reads
 * the grid once, filling the form's widgets from it and from the starting choices; after that the
 * widgets alone hold the state, and the wizard keeps no reference to the grid. Choice reads them
 * back into a TGridPrint, both for the check on the columns page and, once the wizard is accepted,
 * for building the printed document.
 */
#include "modules/PrintWizard.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include "dataset/Query.h"
#include "ui_PrintWizard.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageDialogs.h"
#include "widgets/WindowGeometry.h"

namespace korvel::console {
namespace {

// Holds the grid's column index on each list item. Hidden columns get no item, so an item's place
// in the list can differ from its column.
constexpr int kColumnRole = Qt::UserRole;

} // namespace

TPrintWizard::TPrintWizard(const widgets::TDBGrid &grid, const TGridPrint &start, QWidget *parent)
    : QWizard(parent), ui_(std::make_unique<Ui::TPrintWizard>())
{
    ui_->setupUi(this);
    widgets::FitToScreen(this, size());
    setButtonText(BackButton, QStringLiteral("< &Nazad"));
    setButtonText(NextButton, QStringLiteral("&Dalje >"));
    setButtonText(FinishButton, QStringLiteral("&Pregled"));
    setButtonText(CancelButton, QStringLiteral("&Otkaži"));

    const dataset::Query *q = grid.dataSet();
    const int rows = grid.model()->rowCount();
    ui_->AllRowsRB->setText(QStringLiteral("&Svi redovi tabele (%1)").arg(rows));
    ui_->CurrentRowRB->setEnabled(q != nullptr && q->currentRow() >= 0 && rows > 0);
    // Asking for the current row is honoured only where that choice is enabled; otherwise the next
    // line falls back to all rows.
    ui_->CurrentRowRB->setChecked(start.currentRowOnly && ui_->CurrentRowRB->isEnabled());
    ui_->AllRowsRB->setChecked(!ui_->CurrentRowRB->isChecked());

    ui_->TitleE->setText(start.title);
    ui_->HeaderE->setText(start.header);
    ui_->LandscapeRB->setChecked(start.orientation == QPageLayout::Landscape);
    ui_->PortraitRB->setChecked(start.orientation != QPageLayout::Landscape);

    // Every column the grid shows, checked when the start prints it.
    const QAbstractItemModel *model = grid.model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid.isColumnHidden(c))
            continue;
        // The list given as parent owns the item and deletes it.
        auto *item = new QListWidgetItem(
            model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), ui_->ColumnsLB);
        item->setData(kColumnRole, c);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        const bool printed =
            std::find(start.columns.begin(), start.columns.end(), c) != start.columns.end();
        item->setCheckState(printed ? Qt::Checked : Qt::Unchecked);
    }
    connect(ui_->AllColumnsButton, &QPushButton::clicked, this, [this] { CheckAllColumns(true); });
    connect(ui_->NoColumnsButton, &QPushButton::clicked, this, [this] { CheckAllColumns(false); });
}

// Defined here, where the Ui class is complete, because the unique_ptr must be able to delete it.
TPrintWizard::~TPrintWizard() = default;

TGridPrint TPrintWizard::Choice() const
{
    TGridPrint choice;
    choice.title = ui_->TitleE->text().trimmed();
    choice.header = ui_->HeaderE->text().trimmed();
    choice.currentRowOnly = ui_->CurrentRowRB->isChecked();
    choice.orientation =
        ui_->LandscapeRB->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    // The list was filled in ascending grid order, so the columns come out that way too: with
    // column 1 hidden and 2 unchecked out of 0 to 3, the result is {0, 3}.
    for (int i = 0; i < ui_->ColumnsLB->count(); ++i) {
        const QListWidgetItem *item = ui_->ColumnsLB->item(i);
        if (item->checkState() == Qt::Checked)
            choice.columns.push_back(item->data(kColumnRole).toInt());
    }
    return choice;
}

bool TPrintWizard::validateCurrentPage()
{
    // The other pages go straight to the base class, so an empty selection does not hold the user
    // there.
    if (currentId() == ColumnsPage && Choice().columns.empty()) {
        widgets::ShowWarning("Označite bar jednu kolonu koja se štampa.");
        ui_->ColumnsLB->setFocus();
        return false;
    }
    return QWizard::validateCurrentPage();
}

void TPrintWizard::CheckAllColumns(bool checked)
{
    for (int i = 0; i < ui_->ColumnsLB->count(); ++i)
        ui_->ColumnsLB->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void RunPrintWizard(const widgets::TDBGrid &grid, std::string_view parameters)
{
    // The table is printed whole: rows still coming in come first.
    if (dataset::Query *rows = grid.dataSet())
        rows->finishLoad();
    // Built only after the load, since the default orientation measures the rows' texts and the
    // constructor shows their count.
    TPrintWizard wizard(grid, DefaultGridPrint(grid, parameters), QApplication::activeWindow());
    if (wizard.exec() == QDialog::Accepted)
        ShowPrintPreview(GridPrintDocument(grid, wizard.Choice()));
}

} // namespace korvel::console
