/*
 * Connects the console to the module: the snap-in answers for its interfaces and passes each
 * request on to the vehicle register, the errand picker or the data module. The database is
 * reached late: calls that need it first run Connect, which goes through the viewer's Load and
 * costs almost nothing once the connection is open. The viewer and the navigator each make their
 * own frame and share no pointer here; they work together through the data module's errand
 * dataset.
 */
#include "shell/TransportSnapin.h"

#include <QPointer>

#include "data/TransportDMUnit.h"
#include "dataset/Connection.h"
#include "editor/TransportErrandDetailUnit.h"
#include "host/CommonResourceString.h"
#include "host/CustomDM.h"
#include "host/ModalForm.h"
#include "host/ModuleIntf.h"
#include "options/TransportOptionsTabUnit.h"
#include "register/GetTransportErrandUnit.h"
#include "register/TransportNavigatorUnit.h"
#include "register/TransportViewerUnit.h"
#include "shell/TransportImages.h"
#include "shell/TransportResourceString.h"
#include "vehicles/VehicleUnit.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageDialogs.h"

namespace transport {
namespace {
// The page in the console's options dialog, between CreateFrame and DestroyFrame.
QPointer<TTransportOptionTabFrame> OptionTab;
} // namespace

// ---- Snap-in -----------------------------------------------------------------------------

TTransportSnapin::TTransportSnapin(korvel::IConsole *console) : TAlsoImplements(console)
{
    // Takes the address of a member of the data module, which therefore has to exist before the
    // snap-in and outlive it.
    FDataSet = &TransportDM->TransportErrandZQ;
    FSnapinType = kTransportSnapinType;
    FName = _SNAPIN_NAME;
    FDescription = _SNAPIN_DESCR;
    FImage = TransportModuleImage();
    FViewer = new TTransportViewer(FConsole.get());
    FNavigator = new TTransportNavigator(FConsole.get());
}

TTransportSnapin::~TTransportSnapin()
{
    // Gives up the snap-in's own references only; an adapter that is still referenced elsewhere
    // lives on by its own count.
    FViewer.reset();
    FNavigator.reset();
}

bool TTransportSnapin::QueryInterface(const korvel::TGUID &iid, void **object)
{
    // Both adapters are made in the constructor, so these two ids can be answered before there is
    // a connection or a frame.
    if (iid == korvel::IViewer::IID)
        return FViewer.copyTo(object);
    if (iid == korvel::INavigable::IID)
        return FNavigator.copyTo(object);
    return TAlsoImplements::QueryInterface(iid, object);
}

void TTransportSnapin::Connect()
{
    FViewer->Load(nullptr);
    // Load can return normally without having connected, so the connection is checked after it.
    korvel::RequireConnection(TransportDM->ZConnection());
}

QWidget *TTransportSnapin::CreateFrame()
{
    auto *frame = new TTransportOptionTabFrame;
    // Noted before Connect can throw: when the frame is deleted in the handler below, the QPointer
    // becomes null by itself and no dangling page remains.
    OptionTab = frame;
    try {
        Connect();
        frame->OptionsToControls();
    } catch (...) {
        // The console owes no DestroyFrame for a page it never got.
        delete frame;
        throw;
    }
    return frame;
}

void TTransportSnapin::DestroyFrame()
{
    // If the page was already destroyed together with its parent dialog, the QPointer is null and
    // the delete does nothing.
    delete OptionTab.data();
    OptionTab = nullptr;
}

bool TTransportSnapin::CheckValues() { return true; }

void TTransportSnapin::Update()
{
    if (OptionTab)
        OptionTab->ControlsToOptions();
}

std::string TTransportSnapin::GetTabCaption() { return _SNAPIN_NAME; }

bool TTransportSnapin::GetVehicle(std::int32_t &id, std::string &areaNumber,
                                  std::string &numberArea, bool byId, bool onlyOurs)
{
    Connect();
    // The namespace is needed: inside the class the plain name finds the member functions and
    // hides the free ones.
    return transport::GetVehicle(id, areaNumber, numberArea, byId, onlyOurs);
}

bool TTransportSnapin::GetVehicle(korvel::TVehicleDesc &vehicle, bool byId, bool onlyOurs)
{
    Connect();
    return transport::GetVehicle(vehicle, byId, onlyOurs);
}

bool TTransportSnapin::GetTransportErrand(korvel::TTransportErrandDesc &errand)
{
    Connect();
    return TransportErrandGet(errand);
}

bool TTransportSnapin::GetTransportErrand(std::int32_t id, korvel::TTransportErrandDesc &errand)
{
    Connect();
    return TransportErrandGet(id, errand);
}

void TTransportSnapin::OpenTransportErrand(std::int32_t id)
{
    Connect();
    dataset::Query &q = TransportDM->TransportErrandZQ;
    if (q.active())
        q.close();
    // The statement is replaced only on a closed dataset, and the parameter is bound after the
    // statement that declares it.
    q.setSql(TTransportDM::TransportErrandSQL("WHERE te.transporterrandid = :transporterrandid"));
    q.setParam("transporterrandid", dataset::Value(std::int64_t{id}));
    q.open();
    q.first();
    // An id without an errand opens no editor, but by now the dataset holds the empty result in
    // place of the list's former rows.
    if (q.isEmpty())
        return;
    korvel::ShowModalForm(new TTransportErrandDetailForm);
}

std::string TTransportSnapin::GetTransportErrandNumber(dataset::TDateTime date)
{
    Connect();
    return TransportDM->GetTransportErrandNum(date);
}

// ---- Viewer ------------------------------------------------------------------------------

TTransportViewer::TTransportViewer(korvel::IConsole *console) : TCustomViewer(console)
{
    FViewerType = kTransportSnapinType;
}

void TTransportViewer::Load(korvel::ISnapin * /*snapin*/)
{
    const dataset::Connection *connection = TransportDM->ZConnection();
    // The usual case after the first service call; the options are not read again. A connection
    // that has closed since goes on below, is opened again and has its options reloaded.
    if (connection != nullptr && connection->connected())
        return;
    const auto security = korvel::GetSnapin<korvel::ISecurityModule>(Console());
    if (!security) {
        widgets::ShowError(
            korvel::FormatText(korvel::_CMN_NO_MODULE, {korvel::_CMN_MOD_SECURITY_NAME}));
        return;
    }
    // A data module that has a connection, closed or not, keeps it.
    if (connection == nullptr)
        TransportDM->SetZConnection(security->GetConnection());
    // Follows SetZConnection, so that the data module already holds the connection when it is
    // opened; LoadOptions comes last because it reads through it.
    security->Connect();
    TransportDM->LoadOptions();
}

void TTransportViewer::Show()
{
    TCustomViewer::Show();
    // The frame is asked for after the base's Show, when the pane is on screen.
    Console()->SetActiveGrid(Frame()->DBG);
}

void TTransportViewer::Hide()
{
    TCustomViewer::Hide();
    // Leaves the console without a pointer to the grid of a hidden pane.
    Console()->SetActiveGrid(nullptr);
}

korvel::TCustomViewerForm *TTransportViewer::InternalCreateFrame()
{
    return new TTransportViewerForm;
}

// ---- Navigator ---------------------------------------------------------------------------

TTransportNavigator::TTransportNavigator(korvel::IConsole *console) : TCustomNavigator(console) {}

korvel::TCustomNavigatorForm *TTransportNavigator::InternalCreateFrame()
{
    return new TTransportNavigatorForm;
}

} // namespace transport
