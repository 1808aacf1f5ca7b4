/*
 * Runs the console's transport commands: each obtains a service interface from the console and
 * goes no further when that comes back null. The two pickers have the service fill a record, turn
 * it into caption and value rows and show those in a modal window; the other two commands hand the
 * interface over to a dialog of their own. ShowErrandRecord joins the same path at the row step,
 * for a record already at hand.
 */
#include "modules/TransportServices.h"

#include "dataset/Format.h"
#include "host/CommonResourceString.h"
#include "modules/ErrandByIdDialog.h"
#include "modules/ErrandNumberDialog.h"
#include "widgets/MessageDialogs.h"

namespace korvel::console {
namespace {

// The transport module's interface; null, after the console's message, when it is not loaded.
template <class Service>
IRef<Service> TransportService(IConsole &console)
{
    // The template argument selects the interface to ask for. Callers need only test the result,
    // since the user has been told by the time null is returned.
    IRef<Service> service = GetSnapin<Service>(&console);
    if (!service)
        widgets::ShowError(FormatText(_CMN_NO_MODULE, {_CMN_MOD_TRANSPORT_NAME}));
    return service;
}

QString text(const std::string &value) { return QString::fromStdString(value); }
QString number(std::int32_t value) { return QString::number(value); }

// Puts the code before its caption, so "a" becomes "a (caption)" with the active caption. Any code
// other than "a" or "z", an empty one included, is shown as it stands.
QString statusText(const std::string &code)
{
    const char *caption = code == "a"   ? _ERRAND_STATUS_ACTIVE_CAPTION
                          : code == "z" ? _ERRAND_STATUS_CLOSED_CAPTION
                                        : nullptr;
    return caption == nullptr ? text(code)
                              : QStringLiteral("%1 (%2)").arg(text(code), text(caption));
}

void ShowRecord(const QString &caption, const std::vector<TRecordRow> &rows, QWidget *parent)
{
    // exec() returns only once the window is closed, so the calling command waits here.
    TServiceRecordDialog dialog(caption, rows, parent);
    dialog.exec();
}

} // namespace

std::vector<TRecordRow> ErrandRecordRows(const TTransportErrandDesc &errand)
{
    // A zero date counts as not set and gives an empty value. Ids get no such treatment: a zero id
    // is shown as "0".
    const QString date =
        errand.TransportErrandDate == 0
            ? QString()
            : text(dataset::formatDateTime("dd.mm.yyyy", errand.TransportErrandDate));
    return {
        {QStringLiteral("Id putnog naloga"), number(errand.TransportErrandID)},
        {QStringLiteral("Id vozača"), number(errand.EmployeeID)},
        {QStringLiteral("Id vozila"), number(errand.VehicleID)},
        {QStringLiteral("Id disponenta"), number(errand.UserID)},
        {QStringLiteral("Datum"), date},
        {QStringLiteral("Broj"), text(errand.Number)},
        {QStringLiteral("Relacija prevoza"), text(errand.TransportRelation)},
        {QStringLiteral("Vozač"), text(errand.Driver)},
        {QStringLiteral("Vozilo"), text(errand.Vehicle)},
        {QStringLiteral("Disponent"), text(errand.Publisher)},
        {QStringLiteral("Status"), statusText(errand.Status)},
    };
}

std::vector<TRecordRow> VehicleRecordRows(const TVehicleDesc &vehicle)
{
    return {
        {QStringLiteral("Id vozila"), number(vehicle.VehicleID)},
        {QStringLiteral("Id vozača"), number(vehicle.EmployeeID)},
        {QStringLiteral("Id aktivnog putnog naloga"), number(vehicle.TransportErrandID)},
        {QStringLiteral("Registracija"), text(vehicle.AreaNumber)},
        {QStringLiteral("Registracija, broj prvi"), text(vehicle.NumberArea)},
        {QStringLiteral("Vozač"), text(vehicle.EmployeeName)},
    };
}

void ShowErrandRecord(const TTransportErrandDesc &errand, const QString &caption, QWidget *parent)
{
    ShowRecord(caption, ErrandRecordRows(errand), parent);
}

void PickTransportErrand(IConsole &console, QWidget *parent)
{
    const auto transport = TransportService<ITransportModule>(console);
    TTransportErrandDesc errand;
    // The null test has to come first, as it guards the call. When the picker returns false, the
    // errand is not read and no window opens.
    if (transport && transport->GetTransportErrand(errand))
        ShowErrandRecord(errand, QStringLiteral("Izabrani putni nalog"), parent);
}

void TransportErrandById(IConsole &console, QWidget *parent)
{
    if (auto transport = TransportService<ITransportModule>(console)) {
        // The reference is moved into the dialog, so transport must not be used after this line.
        TErrandByIdDialog dialog(std::move(transport), parent);
        dialog.exec();
    }
}

void ProposeTransportErrandNumber(IConsole &console, QWidget *parent)
{
    if (auto transport = TransportService<ITransportModule>(console)) {
        TErrandNumberDialog dialog(std::move(transport), parent);
        // The first number before the window: a module that cannot answer shows no window.
        dialog.ProposeNumber();
        dialog.exec();
    }
}

void PickTransportVehicle(IConsole &console, QWidget *parent)
{
    const auto vehicles = TransportService<IVehicleModule>(console);
    TVehicleDesc vehicle;
    if (vehicles && vehicles->GetVehicle(vehicle, false, true))
        ShowRecord(QStringLiteral("Izabrano vozilo"), VehicleRecordRows(vehicle), parent);
}

} // namespace korvel::console
