#pragma once
// The vehicle register: every vehicle in a grid in which the vehicles are edited, with an
// ownership filter and printing. The same form is the vehicle picker, and the unit looks a
// vehicle up by its id without any form. The form works on the data module's VehicleZQ,
// which writes each posted row at once.

#include <cstdint>
#include <memory>
#include <string>

#include <QDialog>

#include "host/VehicleIntf.h"
#include "widgets/ApplicationEvents.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace Ui {
class VehicleForm;
}

namespace widgets {
class TDBGrid;
class TDBNavigator;
struct GridCoord;
} // namespace widgets

namespace transport {

// Shows the register modally, with Print; returns when it has closed.
void VehicleManage();

// With ByID the vehicle whose VehicleID the record holds is looked up without a form (every
// vehicle, whatever filter a picker left). Without, the user picks in the register, which first
// lists only the firm's own vehicles when OnlyOurs is true, its current row the record's
// vehicle when it holds one that the list shows. True when a vehicle was found or picked and
// the record is filled; false leaves the record as it was.
bool GetVehicle(korvel::TVehicleDesc &vehicle, bool ByID, bool OnlyOurs);
// The same, answering the vehicle's id and its two registration texts (area first, then number
// first); on false the three are untouched. `id` is the vehicle looked up (ByID) or the one the
// picker starts on (0: none).
bool GetVehicle(std::int32_t &id, std::string &areaNumber, std::string &numberArea, bool ByID,
                bool OnlyOurs);

class TVehicleForm : public QDialog {
    Q_OBJECT
public:
    // Reopens the vehicle dataset (every vehicle, from the database's current rows) and sets
    // up the grid over it, with Print, OK hidden and "Sva vozila" chosen.
    explicit TVehicleForm(QWidget *parent = nullptr);
    ~TVehicleForm() override;

    // Closes unless the grid's pending edit is refused when it is posted first; the refusal
    // has then been shown and the form stays open with the user's input. The picker's Cancel
    // (Esc, the close box) drops the pending edit instead.
    void done(int result) override;

private:
    std::unique_ptr<Ui::VehicleForm> ui;

public:
    QWidget *const TopPanel;
    widgets::TDBNavigator *const DBNavigator;
    QGroupBox *const VehicleTypeGB;
    QRadioButton *const AllRB;
    QRadioButton *const OurRB;
    QRadioButton *const ForeignRB;
    widgets::TDBGrid *const VehicleDBG;
    QWidget *const BottomPanel;
    QPushButton *const OKButton;
    QPushButton *const CloseButton;
    QPushButton *const PrintButton;
    widgets::TApplicationEvents ApplicationEvents;

    // True once the user accepted a row with OK.
    bool FSelected = false;

    // The ownership filter of the radio buttons, on the rows already loaded.
    void AllRBClick();
    void OurRBClick();
    void ForeignRBClick();

private:
    void FormCreate();
    void CreateColumns();
    void OKButtonClick();
    void CloseButtonClick();
    void PrintButtonClick();
    void VehicleDBGDblClick(widgets::GridCoord at);
    void VehicleDBGKeyPress(QChar &key);
    void VehicleDBGKeyDown(int &key, Qt::KeyboardModifiers shift);
    void VehicleDBGEditButtonClick();
    bool ApplicationEventsMessage(QObject *receiver, QEvent *event);

    // Filters the loaded rows by the condition (empty: every row), the grid frozen meanwhile.
    // A refused switch (the pending edit could not be posted) chooses the radio button of
    // the filter that stays.
    void SetOwnershipFilter(const std::string &condition);
    void ShowOwnershipChoice();
    // Whether the current cell takes no typing: the ownership, the dates, and the driver's
    // name of a vehicle whose driver is an employee.
    bool CellLocked() const;
    // Posts the grid's pending edit (an unchanged new row is dropped); false when refused.
    bool PostPendingEdit();
    // Drops the grid's pending edit: the row's unposted changes and an open cell's text.
    void CancelPendingEdit();
};

} // namespace transport
