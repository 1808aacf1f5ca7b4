/*
 * Shows the data module's shared errand dataset in a grid and gives it five actions, which the
 * toolbar, the popup menu and the keyboard shortcuts all run. The actions are made in the
 * constructor's initialiser list, so they exist when the menus are filled from their pointers.
 * Commands take the dataset's current row as their subject and hand no id to the editor, so
 * whatever moves that row also changes what they act on. Adding is an append followed by the
 * ordinary edit.
 */
#include "register/TransportViewerUnit.h"

#include <vector>

#include <QCursor>
#include <QKeySequence>
#include <QToolBar>

#include "data/TransportDMUnit.h"
#include "editor/TransportErrandDetailUnit.h"
#include "host/ConsoleServices.h"
#include "host/ModalForm.h"
#include "options/TransportOptionsUnit.h"
#include "shell/TransportImages.h"
#include "shell/TransportResourceString.h"
#include "vehicles/VehicleUnit.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageDialogs.h"
#include "widgets/WindowGeometry.h"

namespace transport {
namespace {

struct ErrandColumn {
    // Used both to bind the grid column and to look the field up for its title, so it must name a
    // field of the errand dataset.
    const char *field;
    int width; // pixels at scale 1; -1 for the grid's default
};

// Left to right; the titles are the fields' display labels.
constexpr ErrandColumn kErrandColumns[] = {
    {"number", 60},       {"transporterranddate", -1},
    {"status", 72},       {"transportrelation", 140},
    {"vehicle", 80},      {"driver", 100},
    {"partnername", 100}, {"transporterpartnername", 100},
};

// Positions in the frame's images.
enum ErrandImage {
    kAddImage = 0,
    kEditImage = 1,
    kDeleteImage = 2,
    // Positions 3 and 4, open and print, are left out because this list has no such commands.
    kOptionsImage = 5,
    kVehicleImage = 6
};

// Asked anew on each call, because the data module lives only from module load to unload and a
// reference kept in a static could outlast it.
dataset::Query &TransportErrandZQ() { return TransportDM->TransportErrandZQ; }

} // namespace

TTransportViewerForm::TTransportViewerForm(QWidget *parent)
    : TCustomViewerForm(parent), TransportErrandAdd(ActionList.add(
                                     QStringLiteral("TransportErrandAdd"), QStringLiteral("Dodaj"),
                                     kAddImage, QKeySequence(Qt::CTRL | Qt::Key_Insert),
                                     [this](widgets::TAction &) { TransportErrandAddExecute(); })),
      TransportErrandEdit(
          ActionList.add(QStringLiteral("TransportErrandEdit"), QStringLiteral("Uredi"), kEditImage,
                         QKeySequence(Qt::CTRL | Qt::Key_Return),
                         [this](widgets::TAction &) { TransportErrandEditExecute(); })),
      TransportErrandDelete(
          ActionList.add(QStringLiteral("TransportErrandDelete"), QStringLiteral("Izbriši"),
                         kDeleteImage, QKeySequence(Qt::CTRL | Qt::Key_Delete),
                         [this](widgets::TAction &) { TransportErrandDeleteExecute(); })),
      TransportOptions(ActionList.add(QStringLiteral("TransportOptions"), QStringLiteral("Opcije"),
                                      kOptionsImage, QKeySequence(Qt::CTRL | Qt::Key_O),
                                      [this](widgets::TAction &) { TransportOptionsExecute(); })),
      ManageVehicle(ActionList.add(QStringLiteral("ManageVehicle"), QStringLiteral("Vozila"),
                                   kVehicleImage, QKeySequence(Qt::CTRL | Qt::Key_Z),
                                   [this](widgets::TAction &) { ManageVehicleExecute(); }))
{
    setObjectName(QStringLiteral("TransportViewerForm"));
    SetImages(TransportErrandImages());
    DBG->setDataSource(&TransportDM->TransportErrandDS);
    DBG->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) {
        DBGKeyDown(key, modifiers);
    };
    // Columns come before the remembered widths at the end, which need columns to lie on; setting
    // the columns again later would put the widths of the table back.
    CreateColumns();
    CreateMenus();
    korvel::GridSorter.AddGrid(DBG);
    // The widths the user gives the columns come back in every errand list, the picker's too.
    widgets::RememberColumnWidths(DBG, QStringLiteral("ErrandList"));
}

TTransportViewerForm::~TTransportViewerForm() = default;

void TTransportViewerForm::CreateColumns()
{
    // The titles are the fields' labels also before the dataset first opens.
    std::vector<widgets::TColumn> columns;
    for (const ErrandColumn &column : kErrandColumns) {
        // The reference holds only until the next emplace_back, which may move the vector's
        // elements, so each column is filled completely within its own pass.
        widgets::TColumn &c = columns.emplace_back();
        c.fieldName = column.field;
        c.width = column.width;
        c.title =
            QString::fromStdString(TransportErrandZQ().fieldByName(column.field).displayLabel());
    }
    DBG->setColumns(std::move(columns));
}

void TTransportViewerForm::CreateMenus()
{
    // After the base's own buttons.
    ActionTB->addAction(TransportErrandAdd->qaction());
    ActionTB->addAction(TransportErrandEdit->qaction());
    ActionTB->addAction(TransportErrandDelete->qaction());
    ActionTB->addSeparator();
    ActionTB->addAction(ManageVehicle->qaction());
    ActionTB->addSeparator();
    ActionTB->addAction(TransportOptions->qaction());

    PopupMenu.addAction(TransportErrandAdd);
    PopupMenu.addAction(TransportErrandEdit);
    PopupMenu.addAction(TransportErrandDelete);
    PopupMenu.addSeparator();
    PopupMenu.addAction(ManageVehicle);
    PopupMenu.addSeparator();
    PopupMenu.addAction(TransportOptions);
    PopupMenu.addSeparator();
    // Offered in the popup menu only; the action is the base's, not one of the five made here.
    PopupMenu.addAction(ColumnsVisibility);
}

bool TTransportViewerForm::HasErrands() const
{
    const dataset::Query &q = TransportErrandZQ();
    // The order matters: a closed dataset is answered by the first test and is not asked for its
    // rows.
    return q.active() && !q.isEmpty();
}

void TTransportViewerForm::TransportErrandAddExecute()
{
    dataset::Query &q = TransportErrandZQ();
    if (!q.active())
        q.open();
    // The new row has to exist before the editor is called, since TransportErrandEditExecute
    // returns at once on a list without rows.
    q.append();
    TransportErrandEditExecute();
}

void TTransportViewerForm::TransportErrandEditExecute()
{
    if (!HasErrands())
        return;
    korvel::ShowModalForm(new TTransportErrandDetailForm(this));
    // A saved errand (a new one, or one given another date) goes to its place in the list's
    // order, and stays the current row.
    dataset::Query &q = TransportErrandZQ();
    // Setting the same sort fields again makes the dataset sort anew. A row still being edited or
    // inserted is left alone, and an unsorted list has no order to restore.
    if (q.state() == dataset::DataSetState::Browse && !q.sortedFields().empty())
        q.setSortedFields(q.sortedFields());
}

void TTransportViewerForm::TransportErrandDeleteExecute()
{
    if (!HasErrands())
        return;
    dataset::Query &q = TransportErrandZQ();
    // Status "z" marks a closed errand. The test comes before deleteRecord, so the user is not
    // asked to confirm a deletion that would be refused.
    if (q.fieldByName("status").asString() == "z") {
        widgets::ShowWarning(_TRAN_CANT_DEL_WRN);
        return;
    }
    // The data module's delete rule asks the console's confirmation; the schema deletes the
    // errand's route items and products with it.
    q.deleteRecord();
}

void TTransportViewerForm::TransportOptionsExecute()
{
    korvel::ShowModalForm(new TTransportOptionsForm(this));
}

void TTransportViewerForm::ManageVehicleExecute() { VehicleManage(); }

void TTransportViewerForm::DBGKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    // The keypad's Enter arrives with KeypadModifier set; masking it out leaves no modifier, so it
    // passes. Ctrl+Return keeps ControlModifier and returns here, as it is the shortcut of the
    // edit action.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) ||
        (modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return;
    // The key is passed by reference; zero tells the grid that it has been used.
    key = 0;
    TransportErrandEditExecute();
}

void TTransportViewerForm::DBGDblClick()
{
    TCustomViewerForm::DBGDblClick();
    // The handler gets no coordinates, so the row is worked out from the present cursor position.
    // Row 0 is the title row, where a click sorts.
    const widgets::GridCoord at = DBG->mouseCoord(DBG->mapFromGlobal(QCursor::pos()));
    if (at.row != 0)
        TransportErrandEditExecute();
}

} // namespace transport
