/*
 * Serves as both the vehicle register and the vehicle picker, with one dialog over the data
 * module's shared vehicle dataset. The free functions at the end choose the role by showing or
 * hiding the OK button, and the dialog's handlers read the role back from that button. A pick is
 * not returned by the dialog itself: it leaves the dataset on the chosen row and sets FSelected,
 * and the caller then reads the row. The dataset's filter and position are shared state, so each
 * entry point sets the filter it needs. Cell edits go straight into the dataset and are posted or
 * cancelled when the dialog closes.
 */
#include "vehicles/VehicleUnit.h"

#include <algorithm>

#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QRadioButton>

#include "data/TransportDMUnit.h"
#include "dataset/Field.h"
#include "dataset/Query.h"
#include "host/CommonResourceString.h"
#include "host/ConsoleServices.h"
#include "host/ModalForm.h"
#include "host/ModuleIntf.h"
#include "shell/TransportRegistration.h"
#include "ui_VehicleUnit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/MessageDialogs.h"
#include "widgets/WindowGeometry.h"

namespace transport {
namespace {

// The grid's columns in order; the handlers test the positions below.
struct VehicleColumn {
    // Must name a field of the vehicle dataset, since the width is computed from that field's type
    // and label.
    const char *field;
    int width; // pixels at scale 1; 0 for the standard width of its field
    // Gives the cell a button, which VehicleDBGEditButtonClick answers for the three dates and the
    // driver.
    bool ellipsis = false;
};

constexpr VehicleColumn kVehicleColumns[] = {
    {"our", 0},
    {"registrationarea", 72},
    {"registrationnumber", 100},
    {"employeename", 100, true},
    {"vehiclebrandtype", 112},
    {"registrationdate", 0, true},
    {"mass", 60},
    {"tonnage", 60},
    {"volume", 60},
    {"chassisnumber", 120},
    {"enginepower", 68},
    {"enginevolume", 80},
    {"yearmanufactured", 0},
    {"assurance", 80},
    {"assurancedate", 0, true},
    {"lastservicenumber", 0},
    {"lastservicedate", 0, true},
    {"officialowner", 80},
    {"monthlyrefund", 0},
    {"duerefund", 0},
    {"medicalcertificate", 80},
};

// Zero-based positions in kVehicleColumns, which have to move with it. A column inserted before
// "mass", for example, leaves 0, 3 and 5 right but shifts "assurancedate" from 14 to 15 and
// "lastservicedate" from 16 to 17.
constexpr int kOurColumn = 0;
constexpr int kDriverColumn = 3;
constexpr int kRegistrationDateColumn = 5;
constexpr int kAssuranceDateColumn = 14;
constexpr int kLastServiceDateColumn = 16;

// The conditions of the three ownership choices.
constexpr const char *kAllCondition = "";
// The text serves as a key too: ShowOwnershipChoice compares the dataset's filter with these
// strings to find the matching radio button.
constexpr const char *kOurCondition = "our = 'y'";
constexpr const char *kForeignCondition = "our = 'n'";

dataset::Query &VehicleZQ() { return TransportDM->VehicleZQ; }

bool IsDateColumn(int column)
{
    return column == kRegistrationDateColumn || column == kAssuranceDateColumn ||
           column == kLastServiceDateColumn;
}

// Keys that change a cell's text without typing a printable character: Backspace and the
// clipboard's paste and cut. A locked cell refuses them as it refuses letters.
bool IsTypedControlKey(int key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Backspace)
        return true;
    // The keypad flag is dropped so that Shift+Insert typed on the keypad compares equal to the
    // platform's Shift+Insert binding. Other modifiers stay and must match exactly.
    const QKeySequence pressed(QKeyCombination(shift & ~Qt::KeypadModifier, Qt::Key(key)));
    // Copy is not in the list, because it leaves the cell as it is and may be used in a locked
    // one.
    for (const auto standard : {QKeySequence::Paste, QKeySequence::Cut})
        if (QKeySequence::keyBindings(standard).contains(pressed))
            return true;
    return false;
}

// Characters that a standard column shows, by the kind of its field.
int DisplayWidth(const dataset::Field &field)
{
    switch (field.dataType()) {
    case dataset::FieldType::String: return field.size();
    // Six characters hold -32768, and the eleven of the next case hold -2147483648, the longest
    // values of their types.
    case dataset::FieldType::Integer16: return 6;
    case dataset::FieldType::Integer32: return 11;
    case dataset::FieldType::Integer64: return 15;
    case dataset::FieldType::Boolean: return 5;
    default: return 10; // dates and reals
    }
}

// The widths are the designer's for the form's font, Tahoma 8 pt, whose digits are 6 pixels
// wide: another font scales them by its digit width, as the grid counts a standard column in
// digits. A standard column also makes room for its cell button, and no column is so narrow
// that its title is cut.
constexpr int kDesignDigitWidth = 6;

// Works out a column's width in pixels for the font in use. A given width is scaled by the digit
// width and rounded to the nearest pixel: 100 with digits 7 pixels wide gives (700 + 3) / 6 = 117,
// and with 6 pixel digits it stays 100. A date column with 7 pixel digits and a 20 pixel button
// gets 10 * 7 + 4 + 20 = 94. The title's width is the lower limit in both cases.
int ColumnWidth(const widgets::TDBGrid &grid, const dataset::Field &field,
                const VehicleColumn &column)
{
    const QHeaderView &header = *grid.horizontalHeader();
    const QFontMetrics metrics = header.fontMetrics();
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    const int margin =
        2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header) + 6;
    const int title =
        metrics.horizontalAdvance(QString::fromStdString(field.displayLabel())) + margin;
    // The button is as wide as a row is high, but at most 20 pixels. Only standard columns add it;
    // a given width is taken as it stands.
    const int button =
        column.ellipsis ? std::min(grid.verticalHeader()->defaultSectionSize(), 20) : 0;
    const int given = column.width > 0
                          ? (column.width * digit + kDesignDigitWidth / 2) / kDesignDigitWidth
                          : DisplayWidth(field) * digit + 4 + button;
    return std::max(given, title);
}

// The record from the vehicle dataset's current row.
void FillVehicleDesc(korvel::TVehicleDesc &vehicle)
{
    // Reads whatever row is current, so callers must first have located or picked a vehicle.
    const dataset::Query &q = VehicleZQ();
    const std::string area = q.fieldByName("registrationarea").asString();
    const std::string number = q.fieldByName("registrationnumber").asString();
    vehicle.VehicleID = q.fieldByName("vehicleid").asInteger();
    vehicle.EmployeeID = q.fieldByName("employeeid").asInteger();
    // Looked up by the id filled in just above, so VehicleID has to be set first.
    vehicle.TransportErrandID = TransportDM->GetActiveVehicleTransportErrandID(vehicle.VehicleID);
    // The same plate in both orders: area "AB" and number "123" give "AB 123" here and "123 AB"
    // below.
    vehicle.AreaNumber = area + " " + number;
    vehicle.NumberArea = number + " " + area;
    vehicle.EmployeeName = q.fieldByName("employeename").asString();
}

// Lets the widgets be built inside the constructor's initialiser list, so that the members after
// ui can take their pointers from it.
std::unique_ptr<Ui::VehicleForm> SetUp(QDialog *form)
{
    auto ui = std::make_unique<Ui::VehicleForm>();
    ui->setupUi(form);
    return ui;
}

} // namespace

TVehicleForm::TVehicleForm(QWidget *parent)
    : QDialog(parent), ui(SetUp(this)), TopPanel(ui->TopPanel), DBNavigator(ui->DBNavigator),
      VehicleTypeGB(ui->VehicleTypeGB), AllRB(ui->AllRB), OurRB(ui->OurRB),
      ForeignRB(ui->ForeignRB), VehicleDBG(ui->VehicleDBG), BottomPanel(ui->BottomPanel),
      OKButton(ui->OKButton), CloseButton(ui->CloseButton), PrintButton(ui->PrintButton),
      ApplicationEvents(this)
{
    // Resizable, so that more of the 21 columns show; it starts in the designer's size, or in
    // what the screen has on a small one.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    widgets::FitToScreen(this, size());

    DBNavigator->setVisibleButtons({widgets::NavButton::First, widgets::NavButton::Prior,
                                    widgets::NavButton::Next, widgets::NavButton::Last,
                                    widgets::NavButton::Insert, widgets::NavButton::Delete,
                                    widgets::NavButton::Post, widgets::NavButton::Cancel});
    DBNavigator->setFlat(true);
    // The data module's CommonBeforeDelete asks before a vehicle is deleted.
    DBNavigator->setConfirmDelete(false);
    DBNavigator->setDataSource(&TransportDM->VehicleDS);
    // Hidden OK means the register's role, which is the default; GetVehicle shows the button for a
    // pick.
    OKButton->hide();

    VehicleDBG->setConfirmDelete(false);
    VehicleDBG->onDblClick = [this](widgets::GridCoord at) { VehicleDBGDblClick(at); };
    VehicleDBG->onKeyPress = [this](QChar &key) { VehicleDBGKeyPress(key); };
    VehicleDBG->onKeyDown = [this](int &key, Qt::KeyboardModifiers shift) {
        VehicleDBGKeyDown(key, shift);
    };
    VehicleDBG->onEditButtonClick = [this] { VehicleDBGEditButtonClick(); };
    ApplicationEvents.onMessage = [this](QObject *receiver, QEvent *event) {
        return ApplicationEventsMessage(receiver, event);
    };

    // An exception must not escape from a slot into Qt's event loop, so the OK and print handlers
    // run guarded. The radio buttons' handlers get the same protection inside SetOwnershipFilter.
    connect(OKButton, &QPushButton::clicked, this,
            [this] { widgets::RunGuarded([this] { OKButtonClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
    connect(PrintButton, &QPushButton::clicked, this,
            [this] { widgets::RunGuarded([this] { PrintButtonClick(); }); });
    // The signal is clicked and not toggled: setChecked does not emit clicked, so
    // ShowOwnershipChoice can move the mark without starting another filter change. For the same
    // reason code that checks a button has to call its handler itself.
    connect(AllRB, &QRadioButton::clicked, this, [this] { AllRBClick(); });
    connect(OurRB, &QRadioButton::clicked, this, [this] { OurRBClick(); });
    connect(ForeignRB, &QRadioButton::clicked, this, [this] { ForeignRBClick(); });

    FormCreate();
    VehicleDBG->setFocus();
}

TVehicleForm::~TVehicleForm() = default;

void TVehicleForm::FormCreate()
{
    dataset::Query &q = VehicleZQ();
    // Closing first makes the open read the vehicles again, even if an earlier lookup left the
    // dataset open.
    q.close();
    q.open();
    CreateColumns();
    // Set after CreateColumns, which replaces the whole column set and would drop the list. Typing
    // is refused in this column, so its value is chosen from these two entries.
    VehicleDBG->column(kOurColumn).pickList = {QString::fromUtf8(korvel::_YES_CAP),
                                               QString::fromUtf8(korvel::_NO_CAP)};
    korvel::GridSorter.AddGrid(VehicleDBG);
}

void TVehicleForm::CreateColumns()
{
    const dataset::Query &q = VehicleZQ();
    std::vector<widgets::TColumn> columns;
    for (const VehicleColumn &c : kVehicleColumns) {
        widgets::TColumn column;
        column.fieldName = c.field;
        column.width = ColumnWidth(*VehicleDBG, q.fieldByName(c.field), c);
        column.ellipsis = c.ellipsis;
        columns.push_back(std::move(column));
    }
    VehicleDBG->setColumns(std::move(columns));
    VehicleDBG->setDataSource(&TransportDM->VehicleDS);
}

// accept and reject both end here, and with reject also Esc and the window's close button. When a
// pending edit cannot be posted, the function returns without the base's done, and the dialog
// stays open with the edit still in it. isVisibleTo asks whether the button would show within this
// dialog, so the role can be told even while the dialog itself is not on screen.
void TVehicleForm::done(int result)
{
    // Whoever cancels a pick gives up what was typed with it; the register keeps every edit.
    if (result == Rejected && OKButton->isVisibleTo(this))
        CancelPendingEdit();
    else if (!PostPendingEdit())
        return;
    QDialog::done(result);
}

bool TVehicleForm::PostPendingEdit()
{
    // The cell editor's text has to reach its field before the row is settled; in the reverse
    // order the last typed cell would be missing from the post.
    if (!VehicleDBG->commitEditor())
        return false;
    // Returns false when the post raises an error, which keeps done and OKButtonClick from going
    // on.
    return widgets::RunGuarded([] { VehicleZQ().checkBrowseMode(); });
}

void TVehicleForm::CancelPendingEdit()
{
    // The grid's cell editor goes with the row's changes that the typing began.
    widgets::RunGuarded([] { VehicleZQ().cancel(); });
}

void TVehicleForm::OKButtonClick()
{
    // The row is posted before it counts as picked, and a list emptied by the filter offers
    // nothing to pick; in both cases the dialog stays open.
    if (!PostPendingEdit() || VehicleZQ().isEmpty())
        return;
    // Set nowhere else in this code, so GetVehicle can tell a pick from every other way of
    // closing. accept runs done, whose own post then finds nothing pending.
    FSelected = true;
    accept();
}

// Closing is a rejection in both roles; done decides by the OK button whether that cancels the
// edit or keeps it.
void TVehicleForm::CloseButtonClick() { reject(); }

void TVehicleForm::VehicleDBGDblClick(widgets::GridCoord /*at*/)
{
    // A double click picks the row only in the picker; in the register it does nothing here.
    if (OKButton->isVisibleTo(this))
        OKButtonClick();
}

void TVehicleForm::AllRBClick() { SetOwnershipFilter(kAllCondition); }
void TVehicleForm::OurRBClick() { SetOwnershipFilter(kOurCondition); }
void TVehicleForm::ForeignRBClick() { SetOwnershipFilter(kForeignCondition); }

void TVehicleForm::SetOwnershipFilter(const std::string &condition)
{
    dataset::Query &q = VehicleZQ();
    // Holds the bound controls still while the filter is switched off, changed and switched on.
    // RunGuarded keeps an error from leaving early, so the matching enableControls is reached in
    // every case.
    q.disableControls();
    const bool switched = widgets::RunGuarded([&] {
        q.setFiltered(false);
        q.setFilter(condition);
        q.setFiltered(true);
    });
    q.enableControls();
    // The clicked button is already checked at this point; after a failure the mark goes back to
    // the filter that the dataset really has.
    if (!switched)
        ShowOwnershipChoice();
}

void TVehicleForm::ShowOwnershipChoice()
{
    const dataset::Query &q = VehicleZQ();
    // A filter that is switched off counts as the choice of all vehicles, whatever text it still
    // holds; an unknown condition also falls to AllRB.
    const std::string condition = q.filtered() ? q.filter() : kAllCondition;
    QRadioButton *shown = condition == kOurCondition       ? OurRB
                          : condition == kForeignCondition ? ForeignRB
                                                           : AllRB;
    shown->setChecked(true);
}

// Tells whether typing into the current cell is refused. The ownership and date cells get their
// values from a list or a dialog. The driver's cell is locked while an employee is linked, because
// a typed name would no longer agree with employeeid: an id of 17 locks it, while 0 leaves the
// name free to type.
bool TVehicleForm::CellLocked() const
{
    const int column = VehicleDBG->selectedIndex();
    if (column == kOurColumn || IsDateColumn(column))
        return true;
    const dataset::Query &q = VehicleZQ();
    return column == kDriverColumn && q.active() && q.fieldByName("employeeid").asLargeInt() > 0;
}

void TVehicleForm::VehicleDBGKeyPress(QChar &key)
{
    // The null character tells the grid that the key is used up, so no cell editor opens on it.
    if (CellLocked())
        key = QChar();
}

void TVehicleForm::VehicleDBGKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (!CellLocked())
        return;
    // Ctrl+Delete keeps its grid meaning: it deletes the vehicle.
    const bool ctrlAlone = (shift & ~Qt::KeypadModifier) == Qt::ControlModifier;
    // Plain Delete would empty the cell and is refused like typing. Keys outside this test, such
    // as the arrows and copy, still reach the grid in a locked cell.
    if ((key == Qt::Key_Delete && !ctrlAlone) || IsTypedControlKey(key, shift))
        key = 0;
}

void TVehicleForm::VehicleDBGEditButtonClick()
{
    dataset::Query &q = VehicleZQ();
    const int column = VehicleDBG->selectedIndex();
    if (IsDateColumn(column)) {
        dataset::Field &date = *VehicleDBG->columnField(column);
        dataset::TDateTime chosen = date.asDateTime();
        // Cancelling returns before the row is put into edit state, so it stays untouched.
        if (!korvel::GetDate(chosen))
            return;
        // Only a browsed row needs edit; one already being edited or inserted keeps its state and
        // its other changes.
        if (q.state() == dataset::DataSetState::Browse)
            q.edit();
        date.setDateTime(chosen);
    } else if (column == kDriverColumn) {
        // The employee chooser belongs to another module of the console; without it the driver
        // cannot be linked, only typed where the cell is not locked.
        const auto employees = korvel::GetSnapin<korvel::IEmployeeModule>(GlobalConsole.get());
        if (!employees) {
            widgets::ShowError(
                korvel::FormatText(korvel::_CMN_NO_MODULE, {korvel::_CMN_MOD_HR_RES_NAME}));
            return;
        }
        // The chooser starts on the vehicle's driver, when an employee drives it.
        korvel::TEmployeeDesc employee;
        employee.EmployeeID = q.fieldByName("employeeid").asInteger();
        if (!employees->GetEmployee(employee))
            return;
        if (q.state() == dataset::DataSetState::Browse)
            q.edit();
        dataset::Field &name = q.fieldByName("employeename");
        // Id and name are written together, since the id decides whether the name may be typed
        // over.
        q.fieldByName("employeeid").setInteger(employee.EmployeeID);
        // A first and a last name of full width are one character longer than the column.
        name.setString(korvel::CutToLength(employee.FirstName.str() + " " + employee.LastName.str(),
                                           static_cast<std::size_t>(name.size())));
    }
}

void TVehicleForm::PrintButtonClick()
{
    const QRadioButton *choice = AllRB->isChecked()   ? AllRB
                                 : OurRB->isChecked() ? OurRB
                                                      : ForeignRB;
    // Builds one string of key and value pairs: title T, group box G and choice C give
    // "title:T;header:G - C".
    const std::string parameters = "title:" + windowTitle().toStdString() +
                                   ";header:" + VehicleTypeGB->title().toStdString() + " - " +
                                   choice->text().toStdString();
    // Needs a console in GlobalConsole, so a snap-in must have been created before printing.
    korvel::IConsole &console = *GlobalConsole;
    // The print wizard works on the console's active grid, so this grid takes that place for the
    // call. The former one is put back on success and on an error alike; otherwise the console
    // would keep a pointer to the grid of a closed dialog.
    widgets::TDBGrid *const previous = console.GetActiveGrid();
    console.SetActiveGrid(VehicleDBG);
    try {
        console.ExecuteWizard(korvel::_CMN_PRINT_WIZ_NAME, parameters);
    } catch (...) {
        console.SetActiveGrid(previous);
        throw;
    }
    console.SetActiveGrid(previous);
}

bool TVehicleForm::ApplicationEventsMessage(QObject *receiver, QEvent *event)
{
    // Each notch of the wheel moves the grid one row, as the arrow keys do.
    return widgets::wheelToArrowKeys(receiver, event);
}

void VehicleManage()
{
    auto *form = new TVehicleForm;
    form->PrintButton->show();
    form->OKButton->hide();
    form->CloseButton->setText(QString::fromUtf8(korvel::_CMN_CAPTION_CLOSE));
    form->AllRB->setChecked(true);
    // Called by hand because setChecked alone does not run the click handler, and a filter from an
    // earlier use could still be on.
    form->AllRBClick();
    korvel::ShowModalForm(form);
}

// Fills the record either by lookup or by the user's pick. With ByID no window opens, VehicleID is
// the key and OnlyOurs is ignored. Otherwise OnlyOurs sets just the starting filter, as the other
// radio buttons are not disabled here. On false the record is left as it came in.
bool GetVehicle(korvel::TVehicleDesc &vehicle, bool ByID, bool OnlyOurs)
{
    if (ByID) {
        dataset::Query &q = VehicleZQ();
        q.close();
        // Drops a filter left by the dialog, which could hide the wanted vehicle from locate.
        q.setFilter("");
        q.setFiltered(false);
        q.open();
        if (!q.locate("vehicleid", dataset::Value(vehicle.VehicleID)))
            return false;
        FillVehicleDesc(vehicle);
        return true;
    }
    auto *form = new TVehicleForm;
    form->PrintButton->hide();
    form->OKButton->show();
    form->CloseButton->setText(QString::fromUtf8(korvel::_CMN_CAPTION_CANCEL));
    if (OnlyOurs) {
        form->OurRB->setChecked(true);
        form->OurRBClick();
    } else {
        form->AllRB->setChecked(true);
        form->AllRBClick();
    }
    // Comes after the filter, since changing the filter can move the current row. Id 0 means no
    // starting vehicle; one that the filter hides is not found, and the result is ignored.
    if (vehicle.VehicleID != 0)
        VehicleZQ().locate("vehicleid", dataset::Value(vehicle.VehicleID));
    korvel::ShowModalForm(form);
    if (!form->FSelected)
        return false;
    // The dialog has left the dataset on the picked row, and nothing may move it before this read.
    FillVehicleDesc(vehicle);
    return true;
}

bool GetVehicle(std::int32_t &id, std::string &areaNumber, std::string &numberArea, bool ByID,
                bool OnlyOurs)
{
    korvel::TVehicleDesc vehicle;
    // Only the id goes in; the two plate texts are pure results.
    vehicle.VehicleID = id;
    if (!GetVehicle(vehicle, ByID, OnlyOurs))
        return false;
    // The caller's variables are written only after success, so a cancelled pick or an unknown id
    // keeps their old values.
    id = vehicle.VehicleID;
    areaNumber = vehicle.AreaNumber;
    numberArea = vehicle.NumberArea;
    return true;
}

} // namespace transport
