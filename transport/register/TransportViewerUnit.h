#pragma once
// The errand list: the grid of the data module's errand dataset with the commands to add, edit
// and delete an errand and to open the vehicle register and the module's options. The list
// holds no data of its own and never re-reads: a search, or opening one errand, decides what
// the dataset holds. Its titles sort it (the console's grid sorter); the widths given to its
// columns are kept in the user's settings. Its controls are those of the console's list frame; the
// columns and commands are set up here.

#include "host/CustomViewerForm.h"

namespace widgets {
class TAction;
}

namespace transport {

class TTransportViewerForm : public korvel::TCustomViewerForm {
    Q_OBJECT
public:
    explicit TTransportViewerForm(QWidget *parent = nullptr);
    ~TTransportViewerForm() override;

    widgets::TAction *const TransportErrandAdd;
    widgets::TAction *const TransportErrandEdit;
    widgets::TAction *const TransportErrandDelete;
    widgets::TAction *const TransportOptions;
    widgets::TAction *const ManageVehicle;

    // A new errand row (the dataset opened first if it is closed), then the editor on it.
    void TransportErrandAddExecute();
    // The editor on the current errand; nothing on a closed or empty list. The errand saved,
    // the list's sort is laid on again, so that it stands at its place.
    void TransportErrandEditExecute();
    // Deletes the current errand after the console's confirmation, its route items and
    // products with it; a closed errand is refused with a warning. Nothing on a closed or
    // empty list.
    void TransportErrandDeleteExecute();
    // The module's options dialog.
    void TransportOptionsExecute();
    // The vehicle register.
    void ManageVehicleExecute();

protected:
    // The base's double click, then Edit, unless the click was on the title row.
    void DBGDblClick() override;
    // Enter (also the keypad's) in the list runs Edit, as a double click on a row does.
    void DBGKeyDown(int &key, Qt::KeyboardModifiers modifiers);

private:
    void CreateColumns();
    void CreateMenus();
    // Whether the errand dataset is open and has rows.
    bool HasErrands() const;
};

} // namespace transport
