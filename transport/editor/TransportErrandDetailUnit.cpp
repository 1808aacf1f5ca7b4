/*
 * Lets the user edit one transport errand, the current row of the module-wide errand dataset, with
 * its route items and products. The constructor binds the controls to the shared datasets of
 * TransportDM, so whoever opens the window must first put that dataset on the row to edit or into
 * insert. Input gathers in the datasets until a save writes the errand and then both lists in one
 * transaction. The errand's status, "a" for active or "z" for closed, decides which fields,
 * buttons and commands are open. Closing or reopening, adding or removing products and copying
 * into an invoice each save first, and go on only if that save succeeded.
 */
#include "editor/TransportErrandDetailUnit.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include "data/TransportDMUnit.h"
#include "data/TransportOptionKeys.h"
#include "dataset/Error.h"
#include "dataset/Format.h"
#include "dataset/Query.h"
#include "dataset/Statement.h"
#include "host/CommonResourceString.h"
#include "host/ConsoleServices.h"
#include "host/DBIniFile.h"
#include "host/ModuleIntf.h"
#include "shell/TransportRegistration.h"
#include "shell/TransportResourceString.h"
#include "ui_TransportErrandDetailUnit.h"
#include "vehicles/VehicleUnit.h"
#include "widgets/DBEdit.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/MessageDialogs.h"
#include "widgets/PickKeys.h"
#include "widgets/PopupMenu.h"
#include "widgets/WindowGeometry.h"

namespace transport {
namespace {

using dataset::DataSetState;
using widgets::TAction;

// A save refused because the stored errand was closed after this editor read it as active.
constexpr const char *_ERRAND_CLOSED_MEANWHILE_WRN =
    "Putni nalog je u međuvremenu zatvoren; ne zna se ko ga je zatvorio. Izmene nisu sačuvane "
    "i ostaju kako ste ih uneli.\n\nDa li da se status putnog naloga ponovo učita iz baze "
    "podataka? Izmene onoga što zatvoren putni nalog ne dozvoljava tada se odbacuju.";
// What a closed errand leaves open: what is filled in after the trip.
const std::set<std::string> kOpenOnClosedErrand = {"status",           "comment",
                                                   "description",      "rloadingstartdate",
                                                   "rloadingenddate",  "runloadingstartdate",
                                                   "runloadingenddate"};
// The editor's caption, also named in the comment of an invoice copied from the errand.
constexpr const char *kCaption = "Putni nalog";
// A typed date that is not one: the text and the field's label.
constexpr const char *_ERRAND_DATE_INVALID = "\"%s\" nije ispravan datum (polje \"%s\"). Datum se "
                                             "upisuje u obliku dd.mm.gggg, na primer 05.03.2024.";
// A proposal that another workstation took meanwhile: the number the errand was stored under.
constexpr const char *_ERRAND_NUMBER_TAKEN =
    "Broj \"%s\" je u međuvremenu dobio drugi putni nalog; ovaj putni nalog je sačuvan pod brojem "
    "\"%s\".";

// Before a second copy into an invoice: the invoices already made from the errand.
constexpr const char *_INV_COPIED_BEFORE_ONE = "Od ovog putnog naloga je već napravljen račun %s.";
// The plural form of the sentence above, chosen by ConfirmAnotherInvoice when more than one
// invoice exists; %s then takes the whole list of numbers.
constexpr const char *_INV_COPIED_BEFORE_MANY =
    "Od ovog putnog naloga su već napravljeni računi %s.";
// Appended to either sentence above, hence the blank line it starts with.
constexpr const char *_INV_COPY_AGAIN = "\n\nDa li da se napravi još jedan račun?";
// After "Novi Račun je kreiran.": the new invoice's number.
constexpr const char *_INV_NUMBER = "\nBroj računa: %s";

// Index of the status bar panel that WriteStatus fills. Panels count from 0 in the order the
// constructor adds them: 0 is the " Status:" label, 1 the caption.
constexpr int kStatusCaptionPanel = 1;

// A width the layout gives (in pixels at scale 1), widened where the window's font needs more
// room for the text the control shows.
int widthFor(const QWidget *control, int width, const QString &sample, int padding)
{
    // With a layout width of 100, a sample text 95 pixels wide and a padding of 12 the answer is
    // 107; with a text of 80 pixels it stays 100.
    return std::max(width, control->fontMetrics().horizontalAdvance(sample) + padding);
}

// True while the current row holds input that has not been posted. For the lists this is separate
// from updatesPending, which concerns rows already posted but not yet written to the database.
bool editing(const dataset::Query &q)
{
    return q.state() == DataSetState::Edit || q.state() == DataSetState::Insert;
}

// The key of the current errand row. A new errand has one only after PostTransportErrand has
// written it into the row, so code that needs a stored errand must save first or check for the
// insert state.
std::int64_t errandKey()
{
    return TransportDM->TransportErrandZQ.fieldByName("transporterrandid").asLargeInt();
}

// Gives every row of a detail list that is not linked to an errand (key null or 0) the key of
// the edited errand, then writes the list's pending changes, inside the save's transaction.
// Afterwards the first row is the current one.
void ApplyErrandDetails(dataset::Query &details)
{
    // The errand must already be posted here: rows entered under a new errand have no key to link
    // them until then. Filling comes before applyUpdates, otherwise those rows would be written
    // without their errand.
    details.fillUnset(details.fieldByName("transporterrandid"), dataset::Value(errandKey()));
    details.first();
    details.applyUpdates();
}

// Puts the errand row into edit when it is browsing (a new or edited row keeps its state) and
// answers it, for a picker or date button about to write into it.
dataset::Query &EditErrand()
{
    // Callers fetch the row through here only after the user has confirmed a choice, so a
    // cancelled dialog does not turn an untouched errand into an edited one.
    dataset::Query &errand = TransportDM->TransportErrandZQ;
    if (errand.state() == DataSetState::Browse)
        errand.edit();
    return errand;
}

// Lets the user choose in one of the console's modules. False when the user cancelled, or when
// the console has no such module, which the error names.
template <class Module, class Desc>
bool ChooseInModule(const char *moduleName, bool (Module::*chooser)(Desc &), Desc &chosen)
{
    // The reference is held in a local until the chooser returns, so the module stays referenced
    // while its dialog is open.
    const korvel::IRef<Module> module = korvel::GetSnapin<Module>(GlobalConsole.get());
    if (!module) {
        widgets::ShowError(korvel::FormatText(korvel::_CMN_NO_MODULE, {moduleName}));
        return false;
    }
    // The chooser is passed as a pointer to a member function, so one template serves the
    // employee, user, partner and product modules. The description goes in with the current key,
    // where the caller sets one, and comes back with the choice.
    return (module.get()->*chooser)(chosen);
}

// A date typed into a header field, in the form the field shows: day and month of one or two
// digits and a four-digit year, separated by dots (a trailing dot allowed); empty clears the
// date. Anything else is refused with the form to use, and the field keeps its value.
void SetTypedDate(dataset::Field &field, std::string_view text)
{
    // Runs as the onSetText handler of the date fields, that is, when text is written into them;
    // dates chosen in a dialog are set with setDateTime instead.
    const std::string typed(text);
    // Text of nothing but blanks and tabs counts as empty and clears the date instead of being
    // refused.
    if (typed.find_first_not_of(" \t") == std::string::npos) {
        field.clear();
        return;
    }
    if (const auto date = dataset::parseTypedDate(typed)) {
        field.setDateTime(*date);
        return;
    }
    // Thrown before anything is written to the field, which is why it keeps its value. The message
    // quotes the text as typed and names the field by its label.
    throw dataset::DatabaseError(
        dataset::ErrorCategory::Validation,
        korvel::FormatText(_ERRAND_DATE_INVALID, {typed, field.displayLabel()}));
}

// "1\n2" and "1\r2\r\n" both give "1\r\n2\r\n": every line, the last one included, ends with
// CR LF; an empty text stays empty.
std::string LinesEndedByCrLf(std::string_view text)
{
    // Traced for "a\r\n\r\nb": "a" is taken and the pair skipped, the empty second line gives a
    // bare CR LF, then "b" is found without an end and closes the loop. The result is
    // "a\r\n\r\nb\r\n".
    std::string lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        lines.append(text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                      : end - start));
        lines += "\r\n";
        // The last line had no line end of its own; it has just been given one, and nothing is
        // left to read.
        if (end == std::string_view::npos)
            break;
        // A CR LF pair counts as one line end, so it is skipped as two characters; a lone CR or LF
        // as one. At the very end of the text compare looks only at the characters that are left,
        // so a final lone CR is unequal to the pair and steps by one.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

} // namespace

// The order of the steps matters. Controls are bound and lists, actions and buttons built before
// FormCreate opens the detail lists and applies the locks, because those act on the finished
// controls. CreateActions must also come before CreateBottomButtons, which hangs the status menu
// on its button.
TTransportErrandDetailForm::TTransportErrandDetailForm(QWidget *owner)
    : TCustomDetailForm(owner), ui(std::make_unique<Ui::TransportErrandDetailForm>())
{
    ui->setupUi(GeneralTS);
    setWindowTitle(QString::fromUtf8(kCaption));
    // The window's size, within the screen (with its frame) on a small one: the header then
    // scrolls.
    widgets::FitToScreen(this, QSize(816, 644));
    ui->Splitter->setStretchFactor(1, 1);
    ui->Splitter->setSizes({377, 1});

    dataset::DataSource *errand = &TransportDM->TransportErrandDS;
    // Each control shows and edits one column of the current errand row. The names shown for
    // vehicle, driver and partners are columns of their own beside the keys, so a picker has to
    // write both.
    widgets::bindControls({
        {ui->NumberDBE, errand, "number"},
        {ui->DateDBE, errand, "transporterranddate"},
        {ui->PublisherDBE, errand, "username"},
        {ui->VehicleDBE, errand, "vehicle"},
        {ui->AdditionalVehicleDBE, errand, "additionalvehicle"},
        {ui->DriverDBE, errand, "driver"},
        {ui->PartnerDBE, errand, "partnername"},
        {ui->ContactPersonDBE, errand, "contactperson"},
        {ui->PriceDBE, errand, "price"},
        {ui->PartnerNumberDBE, errand, "partnernumber"},
        {ui->StartCounterDBE, errand, "additionalstartcounter"},
        {ui->EndCounterDBE, errand, "additionalendcounter"},
        {ui->TransporterDBE, errand, "transporterpartnername"},
        {ui->TransporterContactPersonDBE, errand, "transportercontactperson"},
        {ui->TransporterPriceDBE, errand, "transporterprice"},
        {ui->ContractedDateDBE, errand, "contracteddate"},
        {ui->TransportRelationDBE, errand, "transportrelation"},
        {ui->Transporter2DBE, errand, "transporter2partnername"},
        {ui->Transporter2ContactPersonDBE, errand, "transporter2contactperson"},
        {ui->Transporter2PriceDBE, errand, "transporter2price"},
        {ui->LDBMemo, errand, "loadingplace"},
        {ui->LSDateDBE, errand, "loadingstartdate"},
        {ui->LEDateDBE, errand, "loadingenddate"},
        {ui->UDBMemo, errand, "unloadingplace"},
        {ui->USDateDBE, errand, "unloadingstartdate"},
        {ui->UEDateDBE, errand, "unloadingenddate"},
        {ui->ExpCustomsDBE, errand, "exportcustoms"},
        {ui->BorderCrossDBE, errand, "bordercrossing"},
        {ui->ImpCustomsDBE, errand, "importcustoms"},
        {ui->GoodsDBE, errand, "goods"},
        {ui->QuantityDBE, errand, "quantity"},
        {ui->WeightDBE, errand, "weight"},
        {ui->PaymentDBE, errand, "payment"},
        {ui->CommentDBE, errand, "comment"},
        {ui->RLSDateDBE, errand, "rloadingstartdate"},
        {ui->RLEDateDBE, errand, "rloadingenddate"},
        {ui->RUSDateDBE, errand, "runloadingstartdate"},
        {ui->RUEDateDBE, errand, "runloadingenddate"},
    });
    ui->LDBMemo->setScrollBars(widgets::ScrollBars::Both);
    ui->UDBMemo->setScrollBars(widgets::ScrollBars::Both);

    const QString statusText = QStringLiteral(" Status:");
    // Only the label panel is measured against the font. Adding a panel before the caption panel
    // would shift the index in kStatusCaptionPanel.
    ui->StatusBar->addPanel(widthFor(ui->StatusBar, 40, statusText, 8), statusText);
    ui->StatusBar->addPanel(80);
    ui->StatusBar->addPanel(50);

    CreateLists();
    CreateActions();
    CreateBottomButtons();
    SetUpDateFields();
    ActionList.attachTo(this);
    // Runs last of the set-up: it may write the proposed number into the row, which the bound
    // number field then shows.
    FormCreate();
    ui->NumberDBE->setFocus();
}

// Defined here, where the Ui class is complete, because std::unique_ptr needs the complete type to
// delete it.
TTransportErrandDetailForm::~TTransportErrandDetailForm() = default;

// Sets up the two detail grids, the navigator of the route items and the popup menu that moves
// products. The grids are only attached to their data sources here; the queries behind them are
// opened later, in FormCreate.
void TTransportErrandDetailForm::CreateLists()
{
    widgets::TDBGrid *items = ui->TransportErrandItemDBG;
    items->addColumn("counterstatus", 80);
    items->addColumn("place", 124);
    // The sample is a full date and time, so both time columns are wide enough for such a value in
    // the grid's font even where that needs more than 100 pixels.
    const int timeWidth = widthFor(items, 100, QStringLiteral("00.00.0000 00:00"), 12);
    items->addColumn("starttime", timeWidth).ellipsis = true;
    items->addColumn("endtime", timeWidth).ellipsis = true;
    items->setDataSource(&TransportDM->TransportErrandItemDS);
    items->onEditButtonClick = [this] { TransportErrandItemDBGEditButtonClick(); };

    widgets::TDBNavigator *navigator = ui->TransportErrandItemDBN;
    using widgets::NavButton;
    // Route items are inserted and deleted directly through these buttons, unlike products, which
    // have commands of their own. SetActivity disables the whole navigator on a closed errand.
    navigator->setVisibleButtons({NavButton::First, NavButton::Prior, NavButton::Next,
                                  NavButton::Last, NavButton::Insert, NavButton::Delete,
                                  NavButton::Post, NavButton::Cancel});
    navigator->setFlat(true);
    navigator->setConfirmDelete(false);
    navigator->setDataSource(&TransportDM->TransportErrandItemDS);

    widgets::TDBGrid *products = ui->TransportErrandProductDBG;
    widgets::TColumn &name = products->addColumn("productname", 132);
    // The name belongs to the product chosen and is written together with productid when a product
    // is added. Typing over it would leave a name that no longer fits the key.
    name.readOnly = true;
    products->addColumn("quantity", 72);
    products->addColumn("price", 90);
    products->setDataSource(&TransportDM->TransportErrandProductDS);

    // The form is the menu's parent, so Qt deletes the menu with the window.
    TransErrandProdPM = new widgets::TPopupMenu(this);
    TransErrandProdPM->setObjectName(QStringLiteral("TransErrandProdPM"));
    QAction *up = TransErrandProdPM->addAction(QStringLiteral("Na gore"));
    up->setObjectName(QStringLiteral("Moveup1"));
    // An exception must not leave a slot called by Qt, so this handler and the other clicked and
    // triggered handlers here run inside RunGuarded.
    connect(up, &QAction::triggered, this,
            [this] { widgets::RunGuarded([this] { Moveup1Click(); }); });
    QAction *down = TransErrandProdPM->addAction(QStringLiteral("Na dole"));
    down->setObjectName(QStringLiteral("Movedown1"));
    connect(down, &QAction::triggered, this,
            [this] { widgets::RunGuarded([this] { Movedown1Click(); }); });
    TransErrandProdPM->attachTo(products);
}

// Builds the commands and ties their availability to the errand's status. An action's onUpdate
// asks ErrandStatus each time it runs, so the commands follow a status change without being told
// of it.
void TTransportErrandDetailForm::CreateActions()
{
    using Command = void (TTransportErrandDetailForm::*)();
    // The commands that change the errand's parties or products: available while it is active.
    const auto statusBound = [this](const char *name, const char *caption, Command run) {
        TAction *a = ActionList.add(QString::fromLatin1(name), QString::fromUtf8(caption));
        // The member function pointer is copied into the lambda, since the action outlives this
        // method and its parameters.
        a->onExecute = [this, run](TAction &) { (this->*run)(); };
        // An inactive dataset gives an empty status, which also disables the command.
        a->onUpdate = [this](TAction &self) { self.setEnabled(ErrandStatus() == "a"); };
        return a;
    };
    // Its "..." button, or F4 and Alt+Down on the field or the button, picks; Delete there
    // clears what the pick writes.
    const auto picker = [this, &statusBound](const char *name, Command run, QLineEdit *field,
                                             QPushButton *button,
                                             std::initializer_list<const char *> written) {
        TAction *pick = statusBound(name, "Izaberi...", run);
        pick->connectButton(button, TAction::ButtonCaption::Own);
        // The column names are copied into a vector because the array behind an initializer_list
        // lives only until the call to picker ends, while this callback is kept for as long as the
        // keys work. The names themselves are string literals and may be kept as pointers.
        widgets::SetPickKeys(
            {field, button}, [pick] { pick->execute(); },
            [this, pick, columns = std::vector<const char *>(written)] {
                ClearPick(*pick, columns);
            });
    };
    using Form = TTransportErrandDetailForm;
    // The list at the end of each picker call must name every column that its command writes. A
    // column missing there would survive Delete, for example a driver's name left without its
    // employeeid.
    picker("TransportErrandDriver", &Form::TransportErrandDriverExecute, ui->DriverDBE,
           ui->DriverButton, {"employeeid", "driver"});
    picker("TransportErrandVehicle", &Form::TransportErrandVehicleExecute, ui->VehicleDBE,
           ui->VehicleButton, {"vehicleid", "vehicle"});
    picker("TransportErrandAdditionalVehicle", &Form::TransportErrandAdditionalVehicleExecute,
           ui->AdditionalVehicleDBE, ui->AdditionalVehicleButton,
           {"additionalvehicleid", "additionalvehicle"});
    picker("TransportErrandUser", &Form::TransportErrandUserExecute, ui->PublisherDBE,
           ui->PublisherButton, {"userid", "username"});
    // The contact person is in the list because PickPartner overwrites it too; clearing the
    // partner therefore also clears a contact person typed by hand.
    picker("TransportErrandPartner", &Form::TransportErrandPartnerExecute, ui->PartnerDBE,
           ui->PartnerButton, {"partnerid", "partnername", "contactperson"});
    picker("TransportErrandTransporterPartner", &Form::TransportErrandTransporterPartnerExecute,
           ui->TransporterDBE, ui->TransporterButton,
           {"transporterpartnerid", "transporterpartnername", "transportercontactperson"});
    picker("TransportErrandTransporter2Partner", &Form::TransportErrandTransporter2PartnerExecute,
           ui->Transporter2DBE, ui->Button1,
           {"transporter2partnerid", "transporter2partnername", "transporter2contactperson"});
    TAction *add =
        statusBound("TransportErrandProductAdd", "Dodaj", &Form::TransportErrandProductAddExecute);
    add->connectButton(ui->AddProductButton);
    TAction *remove = statusBound("TransportErrandProductRemove", "Izbaci",
                                  &Form::TransportErrandProductRemoveExecute);
    remove->connectButton(ui->RemoveProductButton);
    // A product row is made and removed only as "Dodaj" and "Izbaci" do it, also by the keys.
    ui->TransportErrandProductDBG->setRowCommands(add, remove);

    TAction *active = ActionList.add(QStringLiteral("StatusActive"), QStringLiteral("Aktivan"));
    active->onExecute = [this](TAction &) { SetTransportErrandStatus("a"); };
    // The mirror of the closing command, which is bound to status "a": of the two menu entries,
    // the one that would change the status is enabled and the other is not.
    active->onUpdate = [this](TAction &self) { self.setEnabled(ErrandStatus() == "z"); };
    TAction *closed = statusBound("StatusClosed", "Zatvoren", &Form::StatusClosedExecute);
    StatusPM = new widgets::TPopupMenu(this);
    StatusPM->setObjectName(QStringLiteral("StatusPM"));
    StatusPM->addAction(active);
    StatusPM->addAction(closed);
    // Refreshes the actions just before the menu opens, so that its entries match the status at
    // that moment.
    connect(StatusPM, &QMenu::aboutToShow, this, [] { widgets::UpdateActions(); });
}

// Creates the buttons along the bottom edge and wires their clicks. StatusPM has to exist already.
void TTransportErrandDetailForm::CreateBottomButtons()
{
    const auto button = [this](const char *name, const char *caption, BottomSide side) {
        auto *b = new QPushButton(QString::fromUtf8(caption), BottomPanel);
        b->setObjectName(QString::fromLatin1(name));
        AddBottomButton(b, side);
        return b;
    };
    CopyButton = button("CopyButton", "Kopiraj u Račun", BottomSide::Left);
    PrintCardButton = button("PrintCardButton", "Š&tampaj kart.", BottomSide::Right);
    PrintCardButton->hide();
    PrintButton = button("PrintButton", "Š&tampaj", BottomSide::Right);
    // The status menu drops down under the button, which draws its small triangle.
    StatusButton = button("StatusButton", "&Status", BottomSide::Right);
    // setMenu does not take ownership of the menu; it stays a child of the form.
    StatusButton->setMenu(StatusPM);
    connect(CopyButton, &QPushButton::clicked, this,
            [this] { widgets::RunGuarded([this] { CopyButtonClick(); }); });
    connect(PrintButton, &QPushButton::clicked, this,
            [this] { widgets::RunGuarded([this] { PrintButtonClick(); }); });
    connect(PrintCardButton, &QPushButton::clicked, this,
            [this] { widgets::RunGuarded([this] { PrintCardButtonClick(); }); });
}

// Gives each date field its typed-text rule, its dialog button and its pick keys, all driven by
// one table, so a new date field needs only a row here, plus an entry in SetActivity if a closed
// errand is to lock it.
void TTransportErrandDetailForm::SetUpDateFields()
{
    // Each "from" button also sets its "to" date; each "to" button only its own.
    const struct {
        // toColumn is null where the button sets only its own date. For the others, picking
        // 05.03.2024 as the loading start also writes 05.03.2024 as the loading end.
        widgets::TDBEdit *edit;
        QPushButton *button;
        const char *column;
        const char *toColumn;
    } dates[] = {
        {ui->DateDBE, ui->DateButton, "transporterranddate", nullptr},
        {ui->ContractedDateDBE, ui->ContractedDateButton, "contracteddate", nullptr},
        {ui->LSDateDBE, ui->LSDateButton, "loadingstartdate", "loadingenddate"},
        {ui->LEDateDBE, ui->LEDateButton, "loadingenddate", nullptr},
        {ui->USDateDBE, ui->USDateButton, "unloadingstartdate", "unloadingenddate"},
        {ui->UEDateDBE, ui->UEDateButton, "unloadingenddate", nullptr},
        {ui->RLSDateDBE, ui->RLSDateButton, "rloadingstartdate", "rloadingenddate"},
        {ui->RLEDateDBE, ui->RLEDateButton, "rloadingenddate", nullptr},
        {ui->RUSDateDBE, ui->RUSDateButton, "runloadingstartdate", "runloadingenddate"},
        {ui->RUEDateDBE, ui->RUEDateButton, "runloadingenddate", nullptr},
    };
    dataset::Query &errand = TransportDM->TransportErrandZQ;
    for (const auto &date : dates) {
        // The base width is 0, so the minimum comes from the font alone: ten characters of a full
        // date plus 14 pixels.
        date.edit->setMinimumWidth(widthFor(date.edit, 0, QStringLiteral("00.00.0000"), 14));
        // The handler is set on a field of the shared dataset, which outlives this window.
        // SetTypedDate is a free function that captures nothing, so it stays valid after the form
        // is gone.
        errand.fieldByName(date.column).onSetText = SetTypedDate;
        // A date typed into the field goes in first, so that the dialog starts on it.
        connect(date.button, &QPushButton::clicked, this,
                [this, edit = date.edit, column = date.column, to = date.toColumn] {
                    widgets::RunGuarded([this, edit, column, to] {
                        // Writing the typed text can throw when it is not a date; DateButtonClick
                        // is then skipped and no dialog opens.
                        edit->updateRecord();
                        DateButtonClick(column, to);
                    });
                });
        // The button is skipped by Tab: F4 and Alt+Down in the field press it, while it is
        // enabled.
        widgets::SetPickKeys({date.edit}, [button = date.button] {
            // On a closed errand SetActivity disables the buttons of the locked dates, so this
            // test also keeps the keys from changing them.
            if (button->isEnabled())
                button->click();
        });
    }
}

// --- opening, saving, discarding -------------------------------------------------------------

void TTransportErrandDetailForm::FormCreate()
{
    // Prepares the data for showing: proposes a number for a new errand, opens both lists for the
    // row and applies the status. It relies on the dataset already standing on the right row.
    dataset::Query &errand = TransportDM->TransportErrandZQ;
    if (errand.state() == DataSetState::Insert) {
        dataset::Field &date = errand.fieldByName("transporterranddate");
        // The proposal is remembered besides being written into the row. The save compares the two
        // to tell an untouched proposal, which may be replaced when another errand takes the
        // number, from a number the user typed.
        FProposedNumber = TransportDM->GetTransportErrandNum(date.asDateTime());
        errand.fieldByName("number").setString(FProposedNumber);
    }
    TransportErrandItemsOpen();
    TransportErrandProductsOpen();
    WriteStatus();
    // Only the route items are registered with the sorter. The order of the products is data of
    // its own, kept in their sort column and changed by moving rows.
    korvel::GridSorter.AddGrid(ui->TransportErrandItemDBG);
    SetActivity();
}

// A list can hold changes in two places: in the row being typed and in posted rows waiting for
// applyUpdates. Both are checked, otherwise a half-typed route item would not count as a change.
bool TTransportErrandDetailForm::ChangesPending()
{
    const dataset::Query &items = TransportDM->TransportErrandItemZQ;
    const dataset::Query &products = TransportDM->TransportErrandProductZQ;
    return editing(TransportDM->TransportErrandZQ) || editing(items) || items.updatesPending() ||
           editing(products) || products.updatesPending();
}

// Writes the errand first and the lists after it, since new rows of the lists need the errand's
// key. An errand that is merely browsing is not posted, but pending changes of its lists are still
// written.
void TTransportErrandDetailForm::CustomApplyExecute()
{
    dataset::Query &errand = TransportDM->TransportErrandZQ;
    std::string stored;
    bool closedMeanwhile = false;
    bool storedBefore = false;
    // The transaction may run this more than once after a conflict, so it sets its flags anew at
    // the start of each run instead of trusting what an undone run left behind.
    const auto save = [&] {
        // Checked inside the transaction and before anything is written, so that a refused save
        // leaves no part behind. The flag tells the catch block below why the save was broken off.
        closedMeanwhile = ClosedMeanwhile();
        if (closedMeanwhile)
            dataset::abortOperation();
        stored.clear();
        storedBefore = false;
        if (errand.state() == DataSetState::Insert && FNewErrandSaveTried) {
            // An earlier save that failed may have stored the errand all the same, with its items
            // and products: the save goes on from the errand stored.
            const auto found = TransportDM->TakeStoredNewTransportErrand(FProposedNumber);
            // When the errand is found, its row is now in edit with the user's input, so the test
            // below posts it as a change. When it is not, the row is still in insert and is posted
            // as new.
            storedBefore = found.has_value();
            stored = found.value_or("");
        }
        if (errand.state() == DataSetState::Edit) {
            errand.post();
        } else if (errand.state() == DataSetState::Insert) {
            // Set before the attempt, not after it: if the post or the commit fails, the next save
            // must know that the errand may already be in the database.
            FNewErrandSaveTried = true;
            stored = PostTransportErrand();
        }
        // Items and products went in with the errand in the same transaction. Applying the pending
        // rows again would insert them a second time.
        if (!storedBefore) {
            TransportErrandItemsApply();
            TransportErrandProductsApply();
        }
    };
    try {
        // All of it or nothing. A rollback puts the datasets back as they were before (a new
        // errand in insert again, without its key), from where a conflict runs it again.
        dataset::runTransaction(korvel::RequireConnection(TransportDM->ZConnection()),
                                [&](dataset::Transaction &) { save(); });
    } catch (const dataset::DatabaseError &) {
        if (closedMeanwhile)
            ReloadStatusOnRequest();
        // Passed on whatever the user answered, so that the caller treats the save as failed.
        throw;
    }
    if (storedBefore) {
        // The lists show what was stored with the errand.
        TransportErrandItemsOpen();
        TransportErrandProductsOpen();
    }
    // Filled only when the errand was stored under a number other than the proposal. Shown after
    // the transaction has ended, so the message neither holds it open nor appears for a run that
    // was undone.
    if (!stored.empty())
        widgets::ShowInformation(
            korvel::FormatText(_ERRAND_NUMBER_TAKEN, {FProposedNumber, stored}));
}

// Inserts the errand and then puts the key the database gave it into the row, where errandKey
// finds it for the lists. Answers what PostNewTransportErrand answers: the number stored when it
// differs from the proposal, else empty.
std::string TTransportErrandDetailForm::PostTransportErrand()
{
    dataset::Query &errand = TransportDM->TransportErrandZQ;
    std::string stored = TransportDM->PostNewTransportErrand(FProposedNumber);
    errand.edit();
    // The key must be fetched before anything else is inserted, because it is that of the last
    // insert. The route items and products therefore have to wait until this method is done.
    errand.fieldByName("transporterrandid").setInteger(TransportDM->GetLastInsertID());
    errand.post();
    return stored;
}

bool TTransportErrandDetailForm::ClosedMeanwhile() const
{
    const dataset::Query &errand = TransportDM->TransportErrandZQ;
    // A new errand has no stored status to compare with.
    if (errand.state() == DataSetState::Insert)
        return false;
    // Both the value now and the value read are tested. Closing the errand here gives "z" now, and
    // reopening one gives "z" as the old value; neither is stopped. Only "a" read, "a" now and "z"
    // in the database means that it was closed elsewhere.
    const dataset::Field &status = errand.fieldByName("status");
    // Read as active and not closed by this save, but stored as closed.
    return status.asString() == "a" && status.oldValue().asText() == "a" &&
           TransportDM->GetTransportErrandStatus(errandKey()) == "z";
}

// Offers to bring the editor in line with an errand that was closed elsewhere. After No everything
// stays as typed, and the next save is refused again as long as the stored status is closed.
void TTransportErrandDetailForm::ReloadStatusOnRequest()
{
    // Yes drops what the closed errand locks: No is the default.
    if (widgets::MessageDlg(_ERRAND_CLOSED_MEANWHILE_WRN, widgets::MsgType::Warning,
                            widgets::MsgButtons::YesNo,
                            widgets::MsgDefault::No) != widgets::MsgResult::Yes)
        return;
    // Closed now: what it locks goes back to what is stored, since no save may write it, and
    // what it leaves open keeps the input.
    TransportDM->TakeStoredTransportErrand(errandKey(), kOpenOnClosedErrand);
    dataset::Query &errand = TransportDM->TransportErrandZQ;
    // The status is among the columns kept by the call above, so it still reads "a" at this point
    // and has to be taken over separately. Without this the editor would stay unlocked and each
    // save would be refused again.
    errand.takeStoredValue(errand.fieldByName("status"),
                           dataset::Value(TransportDM->GetTransportErrandStatus(errandKey())));
    // Route items are locked on a closed errand, so their unsaved changes go as well.
    TransportDM->TransportErrandItemZQ.cancelUpdates();
    WriteStatus();
    SetActivity();
}

// Drops the input in the errand row and in both lists. The datasets are shared and outlive the
// window, so changes left in them would still be there after it closes.
void TTransportErrandDetailForm::DiscardChanges()
{
    TransportDM->TransportErrandZQ.cancel();
    for (dataset::Query *list :
         {&TransportDM->TransportErrandItemZQ, &TransportDM->TransportErrandProductZQ})
        if (list->active())
            list->cancelUpdates();
}

// The changes are dropped before the dialog closes with a rejected result.
void TTransportErrandDetailForm::CustomCancelExecute()
{
    DiscardChanges();
    reject();
}

// --- status and locks ------------------------------------------------------------------------

std::string TTransportErrandDetailForm::ErrandStatus() const
{
    const dataset::Query &errand = TransportDM->TransportErrandZQ;
    return errand.active() ? errand.fieldByName("status").asString() : std::string();
}

// A status other than "a" or "z" leaves the panel's text as it is.
void TTransportErrandDetailForm::WriteStatus()
{
    const std::string status = ErrandStatus();
    if (status == "a")
        ui->StatusBar->setPanelText(kStatusCaptionPanel,
                                    QString::fromUtf8(korvel::_ERRAND_STATUS_ACTIVE_CAPTION));
    else if (status == "z")
        ui->StatusBar->setPanelText(kStatusCaptionPanel,
                                    QString::fromUtf8(korvel::_ERRAND_STATUS_CLOSED_CAPTION));
}

// Locks or unlocks the input to fit the status, in both directions, so a reopened errand becomes
// editable again. The commands are not handled here: pickers and product commands follow the
// status through their own onUpdate.
void TTransportErrandDetailForm::SetActivity()
{
    const std::string status = ErrandStatus();
    if (status != "a" && status != "z")
        return;
    const bool locked = status == "z";
    // The four dates whose columns start with "r" and the comment are left out on purpose:
    // kOpenOnClosedErrand names them as open after closing. That set and this list have to be
    // changed together.
    const std::initializer_list<QLineEdit *> edits = {ui->NumberDBE,
                                                      ui->DateDBE,
                                                      ui->TransportRelationDBE,
                                                      ui->StartCounterDBE,
                                                      ui->EndCounterDBE,
                                                      ui->LSDateDBE,
                                                      ui->LEDateDBE,
                                                      ui->USDateDBE,
                                                      ui->UEDateDBE,
                                                      ui->ContactPersonDBE,
                                                      ui->PartnerNumberDBE,
                                                      ui->TransporterContactPersonDBE,
                                                      ui->ContractedDateDBE,
                                                      ui->Transporter2ContactPersonDBE,
                                                      ui->ExpCustomsDBE,
                                                      ui->BorderCrossDBE,
                                                      ui->ImpCustomsDBE,
                                                      ui->GoodsDBE,
                                                      ui->QuantityDBE,
                                                      ui->WeightDBE,
                                                      ui->PriceDBE,
                                                      ui->TransporterPriceDBE,
                                                      ui->Transporter2PriceDBE,
                                                      ui->PaymentDBE};
    for (QLineEdit *edit : edits)
        edit->setReadOnly(locked);
    ui->LDBMemo->setReadOnly(locked);
    ui->UDBMemo->setReadOnly(locked);
    // The buttons of the "r" dates are missing here for the same reason as their fields above.
    // Disabling the others also switches off their pick keys.
    const std::initializer_list<QWidget *> buttons = {
        ui->DateButton,   ui->LSDateButton,         ui->LEDateButton,          ui->USDateButton,
        ui->UEDateButton, ui->ContractedDateButton, ui->TransportErrandItemDBN};
    for (QWidget *button : buttons)
        button->setEnabled(!locked);
    ui->TransportErrandItemDBG->setReadOnly(locked);
}

void TTransportErrandDetailForm::StatusClosedExecute() { SetTransportErrandStatus("z"); }

// Saves twice: first the pending input under the old status, then the new status alone. The first
// save is also where a closing made meanwhile on another workstation is noticed, as the row still
// reads "a" at that point.
void TTransportErrandDetailForm::SetTransportErrandStatus(const std::string &code)
{
    // A failed save has shown its error; the status stays as it was.
    if (!RunApply())
        return;
    dataset::Query &errand = TransportDM->TransportErrandZQ;
    // After the first save the row is normally browsing and has to be put into edit before its
    // status can be written.
    if (errand.state() == DataSetState::Browse)
        errand.edit();
    errand.fieldByName("status").setString(code);
    if (!RunApply())
        return;
    // The caption and the locks change only once the new status is stored.
    WriteStatus();
    SetActivity();
}

// --- route items -----------------------------------------------------------------------------

void TTransportErrandDetailForm::TransportErrandItemsOpen()
{
    const dataset::Query &errand = TransportDM->TransportErrandZQ;
    // A new errand has no key to select items by, so the list is opened for -1 instead.
    const std::int64_t key = errand.state() == DataSetState::Insert ? -1 : errandKey();
    dataset::Query &items = TransportDM->TransportErrandItemZQ;
    // Closed and opened again so that the query runs with the new key.
    items.close();
    items.setParam("IDTransportErrand", dataset::Value(key));
    items.open();
    items.first();
}

void TTransportErrandDetailForm::TransportErrandItemsApply()
{
    ApplyErrandDetails(TransportDM->TransportErrandItemZQ);
}

// Opens the date and time dialog for the two time columns of the route items. Nothing happens on
// an errand that is not active or in another column.
void TTransportErrandDetailForm::TransportErrandItemDBGEditButtonClick()
{
    if (!ErrandStatus().starts_with('a'))
        return;
    dataset::Field *column = ui->TransportErrandItemDBG->selectedField();
    if (!column || (column->fieldName() != "starttime" && column->fieldName() != "endtime"))
        return;
    // The dialog starts on the cell's date and time (an empty cell: now).
    dataset::TDateTime chosen = column->isNull() ? 0 : column->asDateTime();
    if (!korvel::GetDateTime(chosen))
        return;
    dataset::Query &items = TransportDM->TransportErrandItemZQ;
    // Put into edit only after the dialog was confirmed; a row being inserted keeps its state.
    if (items.state() == DataSetState::Browse)
        items.edit();
    column->setDateTime(chosen);
}

// --- products --------------------------------------------------------------------------------

void TTransportErrandDetailForm::TransportErrandProductsOpen()
{
    dataset::Query &products = TransportDM->TransportErrandProductZQ;
    products.close();
    products.setParam("idtransporterrand", dataset::Value(errandKey()));
    // Rows are shown by their sort number. CanMoveTransportErrandProduct requires this setting,
    // since moving a row means nothing in a list without an order.
    products.setSortedFields("sort");
    products.open();
}

void TTransportErrandDetailForm::TransportErrandProductsApply()
{
    ApplyErrandDetails(TransportDM->TransportErrandProductZQ);
}

// Appends a product chosen in the product module, with quantity 1 and the module's price. The
// errand is saved first so that it has a key to link the row to; cancelling the chooser afterwards
// does not undo that save.
void TTransportErrandDetailForm::TransportErrandProductAddExecute()
{
    if (!RunApply())
        return;
    korvel::TProductDesc product;
    if (!ChooseInModule(korvel::_CMN_MOD_PRODUCT_NAME, &korvel::IProductModule::GetProduct,
                        product))
        return;
    dataset::Query &products = TransportDM->TransportErrandProductZQ;
    // Counted before the append, so that the new row cannot be included: with three products in
    // the list the new one gets sort 4.
    const int before = products.recordCount();
    products.append();
    products.fieldByName("productid").setInteger(product.ProductID);
    products.fieldByName("transporterrandid").setInteger(errandKey());
    products.fieldByName("quantity").setFloat(1);
    products.fieldByName("price").setFloat(product.Price);
    products.fieldByName("sort").setInteger(before + 1);
    products.fieldByName("productname").setString(product.Name.str());
    // Posts into the list only. The row reaches the database with the next save, and until then
    // ChangesPending reports it.
    products.post();
}

void TTransportErrandDetailForm::TransportErrandProductRemoveExecute()
{
    dataset::Query &products = TransportDM->TransportErrandProductZQ;
    if (products.isEmpty())
        return;
    // Taken before the save, because saving can move the list to its first row. The bookmark leads
    // back to the row the user meant.
    const dataset::Bookmark noted = products.bookmark();
    if (!RunApply())
        return;
    // An untouched new row that the save dropped is gone; nothing else is removed instead.
    if (!products.bookmarkValid(noted))
        return;
    products.gotoBookmark(noted);
    if (!widgets::ConfirmDestructive(korvel::_CMN_DELETE_PROMT))
        return;
    // Like an added row, the deletion stays pending in the list until the next save.
    products.deleteRecord();
}

void TTransportErrandDetailForm::Moveup1Click()
{
    if (CanMoveTransportErrandProduct(true))
        MoveTransportErrandProduct(true);
}

void TTransportErrandDetailForm::Movedown1Click()
{
    if (CanMoveTransportErrandProduct(false))
        MoveTransportErrandProduct(false);
}

// Only the ends of the list, a sort order, a row not being typed in and an active errand are
// checked. bof and eof may still be false on the first or last row, so MoveTransportErrandProduct
// tests again whether the row really changed.
bool TTransportErrandDetailForm::CanMoveTransportErrandProduct(bool up) const
{
    const dataset::Query &products = TransportDM->TransportErrandProductZQ;
    return products.active() && !products.sortedFields().empty() &&
           !(up ? products.bof() : products.eof()) && products.state() == DataSetState::Browse &&
           ErrandStatus() == "a";
}

// Swaps the sort numbers of the current product and its neighbour. Moving a product with sort 2
// down past one with sort 3 first gives the neighbour 2, then the product 3. Both changes stay
// pending until the next save.
void TTransportErrandDetailForm::MoveTransportErrandProduct(bool up)
{
    dataset::Query &products = TransportDM->TransportErrandProductZQ;
    const dataset::Bookmark moved = products.bookmark();
    {
        // Keeps the controls from following the cursor and showing the moment when both rows have
        // the same number; it lasts until the end of this block.
        dataset::ControlsDisabled off(products);
        // The field always reads and writes the current row, so the same reference serves both
        // products as the cursor moves.
        dataset::Field &sort = products.fieldByName("sort");
        const std::int32_t own = sort.asInteger();
        const int at = products.currentRow();
        if (up)
            products.prior();
        else
            products.next();
        // No change of row means that there was no neighbour on that side, and nothing is swapped.
        if (products.currentRow() != at) {
            const std::int32_t neighbours = sort.asInteger();
            products.edit();
            sort.setInteger(own);
            products.post();
            products.gotoBookmark(moved);
            products.edit();
            sort.setInteger(neighbours);
            products.post();
            // The order is cleared and set again so that the rows are sorted anew by the swapped
            // numbers.
            products.setSortedFields("");
            products.setSortedFields("sort");
        }
        // Leaves the cursor on the product that was moved, so the command can be repeated to carry
        // it further; also reached when nothing was swapped.
        products.gotoBookmark(moved);
    }
}

// --- pickers and date buttons ----------------------------------------------------------------

void TTransportErrandDetailForm::ClearPick(widgets::TAction &pick,
                                           const std::vector<const char *> &columns)
{
    // Cleared where it could be picked: on an active errand.
    pick.update();
    // Delete reaches this callback directly and not through the action, so the action's enabled
    // state has to be asked here.
    if (!pick.enabled())
        return;
    const dataset::Query &errand = TransportDM->TransportErrandZQ;
    // When all the columns are empty already, the row is left alone; putting it into edit would
    // report a change that was never made.
    if (std::all_of(columns.begin(), columns.end(),
                    [&errand](const char *c) { return errand.fieldByName(c).isNull(); }))
        return;
    dataset::Query &edited = EditErrand();
    for (const char *column : columns)
        edited.fieldByName(column).clear();
}

void TTransportErrandDetailForm::TransportErrandDriverExecute()
{
    // The chooser starts on the driver the errand has.
    korvel::TEmployeeDesc employee;
    employee.EmployeeID = TransportDM->TransportErrandZQ.fieldByName("employeeid").asInteger();
    // On a cancelled choice the errand row has not been touched yet.
    if (!ChooseInModule(korvel::_CMN_MOD_HR_RES_NAME, &korvel::IEmployeeModule::GetEmployee,
                        employee))
        return;
    dataset::Query &errand = EditErrand();
    errand.fieldByName("employeeid").setInteger(employee.EmployeeID);
    // Stored as text beside the key, first name before last name, so the field can show the driver
    // without the employee module.
    errand.fieldByName("driver").setString(employee.FirstName.str() + " " +
                                           employee.LastName.str());
}

void TTransportErrandDetailForm::TransportErrandUserExecute()
{
    korvel::TUserDesc user;
    // The chooser starts on the publisher the errand has, as with the driver.
    user.UserID = TransportDM->TransportErrandZQ.fieldByName("userid").asInteger();
    if (!ChooseInModule(korvel::_CMN_MOD_SECURITY_NAME, &korvel::ISecurityModule::SelectUser, user))
        return;
    dataset::Query &errand = EditErrand();
    errand.fieldByName("userid").setInteger(user.UserID);
    errand.fieldByName("username").setString(user.FirstName.str() + " " + user.LastName.str());
}

void TTransportErrandDetailForm::TransportErrandPartnerExecute()
{
    PickPartner("partnerid", "partnername", "contactperson");
}

void TTransportErrandDetailForm::TransportErrandTransporterPartnerExecute()
{
    PickPartner("transporterpartnerid", "transporterpartnername", "transportercontactperson");
}

void TTransportErrandDetailForm::TransportErrandTransporter2PartnerExecute()
{
    PickPartner("transporter2partnerid", "transporter2partnername", "transporter2contactperson");
}

// Shared by the client and both transporters, which differ only in the three columns they write.
void TTransportErrandDetailForm::PickPartner(const char *keyColumn, const char *nameColumn,
                                             const char *contactColumn)
{
    korvel::TPartnerDesc partner;
    partner.PartnerID = TransportDM->TransportErrandZQ.fieldByName(keyColumn).asInteger();
    if (!ChooseInModule(korvel::_CMN_MOD_PARTNER_NAME, &korvel::IPartnerModule::GetPartner,
                        partner))
        return;
    dataset::Query &errand = EditErrand();
    errand.fieldByName(keyColumn).setInteger(partner.PartnerID);
    errand.fieldByName(nameColumn).setString(partner.Name.str());
    // The partner's contact person replaces what the field held, also when the partner has none.
    errand.fieldByName(contactColumn).setString(partner.ContactPerson.str());
}

void TTransportErrandDetailForm::TransportErrandVehicleExecute() { PickVehicle(false); }

void TTransportErrandDetailForm::TransportErrandAdditionalVehicleExecute() { PickVehicle(true); }

void TTransportErrandDetailForm::PickVehicle(bool additional)
{
    // The register opens on the firm's own vehicles, on the errand's vehicle when it is one of
    // them; only the id and the two registration texts come back, so the errand's driver
    // stays as it is.
    std::int32_t id =
        TransportDM->TransportErrandZQ.fieldByName(additional ? "additionalvehicleid" : "vehicleid")
            .asInteger();
    std::string areaNumber;
    std::string numberArea;
    if (!GetVehicle(id, areaNumber, numberArea, false, true))
        return;
    dataset::Query &errand = EditErrand();
    // The two fields hold different forms of the registration: the vehicle takes areaNumber, the
    // additional vehicle numberArea. Exchanging them would change how stored errands read.
    if (additional) {
        errand.fieldByName("additionalvehicleid").setInteger(id);
        errand.fieldByName("additionalvehicle").setString(numberArea);
    } else {
        errand.fieldByName("vehicleid").setInteger(id);
        errand.fieldByName("vehicle").setString(areaNumber);
    }
}

void TTransportErrandDetailForm::DateButtonClick(const char *column, const char *toColumn)
{
    // The dialog starts on the field's date (an empty field: today).
    const dataset::Field &shown = TransportDM->TransportErrandZQ.fieldByName(column);
    dataset::TDateTime chosen = shown.isNull() ? 0 : shown.asDateTime();
    if (!korvel::GetDate(chosen))
        return;
    dataset::Query &errand = EditErrand();
    errand.fieldByName(column).setDateTime(chosen);
    // The end date is overwritten even when it already held another date.
    if (toColumn)
        errand.fieldByName(toColumn).setDateTime(chosen);
}

// --- printing --------------------------------------------------------------------------------

void TTransportErrandDetailForm::PrintButtonClick()
{
    PrintTransportErrand(_TRANS_ERRAND_CAPTION, false);
}

void TTransportErrandDetailForm::PrintCardButtonClick()
{
    PrintTransportErrand(_TRANS_ERRAND_CARD_CAPTION, true);
}

// Prints from the current row, including unsaved input; nothing is saved first. The title is
// followed by the errand's number.
void TTransportErrandDetailForm::PrintTransportErrand(const char *title, bool card)
{
    dataset::Query &errand = TransportDM->TransportErrandZQ;
    // Only a null description is filled from the options. This puts the errand into edit, so
    // printing can leave a change to be saved; a closed errand allows it, since description is
    // among its open columns.
    if (errand.fieldByName("description").isNull())
        LoadErrandDescription();
    korvel::TReportEngine engine;
    const dataset::Field &date = errand.fieldByName("transporterranddate");
    const std::string dateText =
        date.isNull() ? std::string() : dataset::formatDateTime("dd.mm.yyyy", date.asDateTime());
    const std::string caption = std::string(title) + " " + errand.fieldByName("number").asString();
    // The lists as the editor holds them, so that unsaved items and products print too.
    const korvel::TErrandReportLists lists{&TransportDM->TransportErrandItemZQ,
                                           &TransportDM->TransportErrandProductZQ};
    if (card)
        engine.ExecuteTransportErrandCardReport(errand, caption, dateText, lists);
    else
        engine.ExecuteTransportErrandErrandReport(errand, caption, dateText, lists);
}

void TTransportErrandDetailForm::LoadErrandDescription()
{
    // The default text is read from the settings store at each call, so a changed option applies
    // to the next errand that still has no description.
    const korvel::TDBIniFile settings(korvel::RequireConnection(TransportDM->ZConnection()));
    // An option that was never set gives an empty text, and it stays empty, without a line end.
    const std::string text = LinesEndedByCrLf(settings.ReadString(
        kTransportErrandSection, kTransportErrandDescKey, kDefaultTransportErrandDesc));
    dataset::Query &errand = TransportDM->TransportErrandZQ;
    if (!editing(errand))
        errand.edit();
    errand.fieldByName("description").setString(text);
}

// --- copy into an invoice --------------------------------------------------------------------

bool TTransportErrandDetailForm::ConfirmAnotherInvoice()
{
    // An unsaved errand cannot have been copied yet, and it has no key to look invoices up by.
    if (TransportDM->TransportErrandZQ.state() == DataSetState::Insert)
        return true;
    const auto invoices = TransportDM->GetTransportErrandInvoices(errandKey());
    if (invoices.empty())
        return true;
    std::string numbers;
    // The separator goes before each number but the first: "A" and "B" become "A, B".
    for (const auto &invoice : invoices)
        numbers += (numbers.empty() ? "" : ", ") + invoice.number;
    const char *made = invoices.size() == 1 ? _INV_COPIED_BEFORE_ONE : _INV_COPIED_BEFORE_MANY;
    return widgets::MessageDlg(korvel::FormatText(made, {numbers}) + _INV_COPY_AGAIN,
                               widgets::MsgType::Confirmation, widgets::MsgButtons::YesNo,
                               widgets::MsgDefault::No) == widgets::MsgResult::Yes;
}

// The question comes before the save, and the second test runs only after a yes, so answering No
// leaves the errand unsaved. The primary warehouse and the primary currency are then looked up;
// without either, no invoice is made.
void TTransportErrandDetailForm::CopyButtonClick()
{
    if (!ConfirmAnotherInvoice() || !RunApply())
        return;
    dataset::Connection &connection = korvel::RequireConnection(TransportDM->ZConnection());
    std::int32_t warehouseId = 0;
    {
        // With several primary warehouses the one with the lowest key is taken.
        dataset::Statement primary(
            connection,
            "SELECT warehouseid FROM warehouse WHERE status = 'primary' ORDER BY warehouseid");
        primary.open();
        if (primary.eof())
            return;
        warehouseId = static_cast<std::int32_t>(primary.value(0).asInt());
    }
    if (const auto warehouses = korvel::GetSnapin<korvel::IWarehouseModule>(GlobalConsole.get())) {
        // The chooser gets a copy, so a cancelled dialog leaves the primary warehouse in place;
        // cancelling there does not stop the copying.
        std::int32_t chosen = warehouseId;
        std::string name;
        if (warehouses->GetWarehouse(chosen, name, false))
            warehouseId = chosen;
    } else {
        // Without the warehouse module the user is told so, and the invoice is made for the
        // primary warehouse.
        widgets::ShowError(
            korvel::FormatText(korvel::_CMN_NO_MODULE, {korvel::_CMN_MOD_WAREHOUSE_NAME}));
    }
    std::string currency;
    {
        dataset::Statement primary(
            connection, "SELECT code FROM currency WHERE status = 'primary' ORDER BY code");
        primary.open();
        if (primary.eof())
            return;
        currency = primary.value(0).asText();
    }
    const dataset::Query &errand = TransportDM->TransportErrandZQ;
    CreateDocument(errand.fieldByName("partnerid").asInteger(), warehouseId, currency);
}

// Has TransportDM write the invoice and then reports its number. Always answers true: a failure
// leaves as an exception.
bool TTransportErrandDetailForm::CreateDocument(std::int32_t PartnerID, std::int32_t WarehouseID,
                                                const std::string &CurrencyCode)
{
    const dataset::Query &errand = TransportDM->TransportErrandZQ;
    const std::string comment =
        korvel::FormatText(korvel::_AUTO_CREATED_DESC,
                           {std::string(kCaption) + " " + errand.fieldByName("number").asString()});
    const dataset::TDateTime date = errand.fieldByName("transporterranddate").asDateTime();
    // The number is passed as a function, not as a value, because the transaction may be run again
    // after a conflict and must then take a fresh number. The lambda's references are valid since
    // it is used only during this call.
    const std::int64_t document = TransportDM->CreateTransportErrandDocument(
        comment, PartnerID, WarehouseID, CurrencyCode,
        [&] { return GetDocumentNumber("R", "n", date, WarehouseID); });
    std::string copied = _INV_COPIED;
    // The call answers only the key, so the number is looked up among the errand's invoices. Were
    // it not found, the message would simply appear without a number.
    for (const auto &invoice : TransportDM->GetTransportErrandInvoices(errandKey()))
        if (invoice.id == document)
            copied += korvel::FormatText(_INV_NUMBER, {invoice.number});
    widgets::ShowInformation(copied);
    return true;
}

std::string TTransportErrandDetailForm::GetDocumentNumber(const std::string &DocumentType,
                                                          const std::string &SecondCode,
                                                          dataset::TDateTime Date,
                                                          std::int32_t WarehouseID)
{
    const auto documents = korvel::GetSnapin<korvel::IDocumentModule>(GlobalConsole.get());
    // Throws instead of showing a message as ChooseInModule does: this runs while the invoice is
    // being written, and the exception undoes the whole transaction, so no invoice is left without
    // a number.
    if (!documents)
        throw dataset::DatabaseError(
            dataset::ErrorCategory::State,
            korvel::FormatText(korvel::_CMN_NO_MODULE, {korvel::_CMN_MOD_DOCUMENT_NAME}));
    return documents->GetNewDocumentNumber(DocumentType, SecondCode, Date, WarehouseID);
}

} // namespace transport
