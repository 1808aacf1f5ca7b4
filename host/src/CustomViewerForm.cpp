/*
 * Shows records in a read-only grid with a tool bar and a context menu, and lets the user hide
 * columns. Hidden columns are remembered by field name; SetColumnVisible changes that set together
 * with the grid, and ApplyHiddenColumns lays it on again after the model is reset or gains
 * columns. The column menu toggles through SetColumnVisible, so its guard for the last column
 * holds there too.
 */
#include "host/CustomViewerForm.h"

#include <QAbstractItemModel>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>

#include "ui_CustomViewerForm.h"
#include "widgets/DBGrid.h"

namespace korvel {
namespace {

std::unique_ptr<Ui::CustomViewerForm> setUp(QWidget *form)
{
    auto ui = std::make_unique<Ui::CustomViewerForm>();
    ui->setupUi(form);
    return ui;
}

} // namespace

TCustomViewerForm::TCustomViewerForm(QWidget *parent)
    : QWidget(parent), ui(setUp(this)), ActionTB(ui->ActionTB), DBG(ui->DBG), ActionList(this),
      PopupMenu(this), ColumnsVisibility(ActionList.add(QStringLiteral("ColumnsVisibility"),
                                                        QStringLiteral("Kolone")))
{
    setFocusProxy(DBG);
    DBG->setReadOnly(true);
    // Nothing is typed in the list's cells: Tab and Shift+Tab leave it instead of walking them.
    DBG->setTabKeyNavigation(false);
    // The last column takes the width that the others leave free.
    DBG->horizontalHeader()->setStretchLastSection(true);
    DBG->onDblClick = [this](widgets::GridCoord) { DBGDblClick(); };
    ColumnsVisibility->qaction()->setToolTip(QStringLiteral("Prikaz i skrivanje kolona"));
    ColumnsVisibility->onExecute = [this](widgets::TAction &) { ColumnsVisibilityExecute(); };
    ActionTB->addAction(ColumnsVisibility->qaction());
    ActionTB->addSeparator();
    PopupMenu.attachTo(DBG);

    // The header forgets hidden sections whenever the grid's model is reset (a reopen, new
    // columns), so the hidden set is kept by field name and laid on again.
    QAbstractItemModel *model = DBG->model();
    connect(model, &QAbstractItemModel::modelReset, this, &TCustomViewerForm::ApplyHiddenColumns);
    connect(model, &QAbstractItemModel::columnsInserted, this,
            &TCustomViewerForm::ApplyHiddenColumns);
}

TCustomViewerForm::~TCustomViewerForm() = default;

void TCustomViewerForm::EnableCommands()
{
    ActionList.attachTo(this);
    for (widgets::TAction *action : ActionList.actions())
        action->setEnabled(true);
}

void TCustomViewerForm::DBGDblClick() {}

void TCustomViewerForm::SetImages(QList<QIcon> images)
{
    ImageList = std::move(images);
    ActionList.setImages(ImageList);
}

std::string TCustomViewerForm::ColumnKey(int column) const { return DBG->column(column).fieldName; }

bool TCustomViewerForm::ColumnVisible(int column) const { return !DBG->isColumnHidden(column); }

void TCustomViewerForm::SetColumnVisible(int column, bool visible)
{
    // A column out of range, or one already in the wanted state, changes nothing; the menu's
    // toggle handler relies on this to come to rest.
    if (column < 0 || column >= DBG->columnCount() || ColumnVisible(column) == visible)
        return;
    if (!visible) {
        // With three columns and two of them hidden, shown is 1, so hiding the third is refused
        // and the grid keeps a column.
        int shown = 0;
        for (int c = 0; c < DBG->columnCount(); ++c)
            shown += ColumnVisible(c) ? 1 : 0;
        if (shown <= 1)
            return;
        FHiddenColumns.insert(ColumnKey(column));
    } else {
        FHiddenColumns.erase(ColumnKey(column));
    }
    DBG->setColumnHidden(column, !visible);
}

void TCustomViewerForm::ApplyHiddenColumns()
{
    // Sets both states, so a column whose name is not in the set is shown again.
    for (int c = 0; c < DBG->columnCount(); ++c)
        DBG->setColumnHidden(c, FHiddenColumns.contains(ColumnKey(c)));
}

void TCustomViewerForm::ColumnsVisibilityExecute()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ColumnsVisibilityMenu"));
    // popup() returns at once, so the menu lives on the heap and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAbstractItemModel *model = DBG->model();
    for (int c = 0; c < DBG->columnCount(); ++c) {
        QAction *check = menu->addAction(model->headerData(c, Qt::Horizontal).toString());
        check->setCheckable(true);
        check->setChecked(ColumnVisible(c));
        // Unchecking the last column is refused, and setChecked(true) then fires toggled once
        // more; that call finds the column already visible and stops.
        connect(check, &QAction::toggled, this, [this, c, check](bool visible) {
            SetColumnVisible(c, visible);
            check->setChecked(ColumnVisible(c)); // the last visible column stays checked
        });
    }
    menu->popup(QCursor::pos());
}

} // namespace korvel
