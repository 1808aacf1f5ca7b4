#pragma once
// The errand editor: the modal window in which one errand is created or changed. It edits the
// current row of the data module's errand dataset with its route items and products, saves
// them in a fixed order (the errand row, then the items, then the products), shows and changes
// the errand's status and locks what a closed errand may no longer change.
//
// Callers make a new editor for the current errand row and show it with korvel::ShowModalForm;
// whether the errand is new follows from that dataset's state (insert).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dataset/DateTime.h"
#include "host/CustomDetailForm.h"

class QPushButton;

namespace dataset {
class Query;
}

namespace widgets {
class TAction;
class TPopupMenu;
} // namespace widgets

namespace Ui {
class TransportErrandDetailForm;
}

namespace transport {

class TTransportErrandDetailForm : public korvel::TCustomDetailForm {
    Q_OBJECT
public:
    // Opens on the current row of TransportDM->TransportErrandZQ: proposes the number of a new
    // errand, opens its items and products, shows the status and applies its locks. Errors of
    // the opening (a lost connection) reach the caller.
    explicit TTransportErrandDetailForm(QWidget *owner = nullptr);
    ~TTransportErrandDetailForm() override;

protected:
    // Something is unsaved: the errand row, the item list or the product list is being
    // edited, or one of the lists holds changes not yet written.
    bool ChangesPending() override;
    // The save, in one transaction: the errand row (a new one is inserted and takes its key),
    // then the items, then the products. A failing step stops it and nothing is written; the
    // rows keep the user's input. An errand that another workstation closed after this editor
    // read it as active is not saved; the user is asked whether to take its status.
    void CustomApplyExecute() override;
    // Drops everything pending and closes without the question.
    void CustomCancelExecute() override;
    // Cancels the errand row's edit or insertion and drops the lists' pending changes.
    void DiscardChanges() override;

    // Shows the status caption in the status bar.
    void WriteStatus();
    // Locks what a closed errand may not change, or unlocks it for an active one.
    virtual void SetActivity();
    // Saves what is pending, sets the status to the code and saves it at once.
    void SetTransportErrandStatus(const std::string &code);

    // Opens the item list of the errand (a new errand has none yet).
    void TransportErrandItemsOpen();
    // Links the unlinked items to the errand and writes the item list (inside the save).
    void TransportErrandItemsApply();
    // Opens the product list of the errand, ordered by its place in the list.
    void TransportErrandProductsOpen();
    // Links the unlinked products to the errand and writes the product list (inside the save).
    void TransportErrandProductsApply();

    // Fills the errand's description with the default description of the module's options,
    // each line ended by CR LF, and leaves it pending in the errand row.
    void LoadErrandDescription();
    // Writes a new invoice for the errand, one line per errand product still in the product
    // table, under the document module's next number, in one transaction; then says so. True
    // when it was written; a refusal raises an error and leaves no document.
    bool CreateDocument(std::int32_t PartnerID, std::int32_t WarehouseID,
                        const std::string &CurrencyCode);
    // The document module's next number for the type, second code, date and warehouse; raises
    // an error when the console has no document module.
    std::string GetDocumentNumber(const std::string &DocumentType, const std::string &SecondCode,
                                  dataset::TDateTime Date, std::int32_t WarehouseID);

private:
    void FormCreate();
    void CreateActions();
    void CreateBottomButtons();
    void CreateLists();
    void SetUpDateFields();
    // Inserts a new errand row and gives it the key the database chose. An untouched proposal
    // that another workstation stored meanwhile gives way to the next free number, which it
    // answers (empty when the proposal was stored) for the user to be told.
    std::string PostTransportErrand();
    // True when the errand, read as active and not being closed by this save, is stored as
    // closed: another workstation closed it after this editor read it.
    bool ClosedMeanwhile() const;
    // Says that the errand was closed meanwhile and, when the user wants it, takes the stored
    // status into the row and locks what a closed errand locks.
    void ReloadStatusOnRequest();
    std::string ErrandStatus() const;
    void StatusClosedExecute();

    void TransportErrandItemDBGEditButtonClick();
    void TransportErrandProductAddExecute();
    void TransportErrandProductRemoveExecute();
    void Moveup1Click();
    void Movedown1Click();
    bool CanMoveTransportErrandProduct(bool up) const;
    void MoveTransportErrandProduct(bool up);

    // The header's pickers, date buttons, printing and the copy into an invoice.
    void TransportErrandDriverExecute();
    void TransportErrandUserExecute();
    void TransportErrandPartnerExecute();
    void TransportErrandTransporterPartnerExecute();
    void TransportErrandTransporter2PartnerExecute();
    void TransportErrandVehicleExecute();
    void TransportErrandAdditionalVehicleExecute();
    // Delete on a picked field: empties the columns its pick writes, while the pick is
    // available (the errand is active) and something was picked.
    void ClearPick(widgets::TAction &pick, const std::vector<const char *> &columns);
    // Writes a partner the user chose into the key, name and contact person columns.
    void PickPartner(const char *keyColumn, const char *nameColumn, const char *contactColumn);
    // Writes a vehicle the user chose among the firm's own into the key and display column.
    void PickVehicle(bool additional);
    // A date button: the chosen date into the column, and into the "to" column of a "from"
    // button (null for the others).
    void DateButtonClick(const char *column, const char *toColumn);
    void PrintButtonClick();
    void PrintCardButtonClick();
    // Prints the errand or the dispatcher's card as the editor shows it, unsaved changes
    // included; a null description first gets the default one.
    void PrintTransportErrand(const char *title, bool card);
    void CopyButtonClick();
    // Before a copy of an errand that invoices were made from already: asks, naming them,
    // whether to make another one (No the default). True when there are none or the user
    // wants another.
    bool ConfirmAnotherInvoice();

    std::unique_ptr<Ui::TransportErrandDetailForm> ui;
    // The number proposed when the editor opened on a new errand.
    std::string FProposedNumber;
    // A save of the new errand has been tried: the next one first looks whether it was stored.
    bool FNewErrandSaveTried = false;
    QPushButton *CopyButton = nullptr;
    QPushButton *PrintCardButton = nullptr;
    QPushButton *PrintButton = nullptr;
    QPushButton *StatusButton = nullptr;
    widgets::TPopupMenu *StatusPM = nullptr;
    widgets::TPopupMenu *TransErrandProdPM = nullptr;
};

} // namespace transport
