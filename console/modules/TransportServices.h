#pragma once
// The console's own commands that use the transport module's services as any other module of
// the console would: each asks the console for the module's interface by its identifier
// (GetSnapin), calls the service and shows what came back. Without the transport module a
// command says that the module is missing. Errors of a service reach the caller.

#include <vector>

#include <QString>

#include "host/ConsoleIntf.h"
#include "host/TransportIntf.h"
#include "host/VehicleIntf.h"
#include "modules/ServiceRecordDialog.h"

class QWidget;

namespace korvel::console {

// The errand picker; the accepted errand's record is shown.
void PickTransportErrand(IConsole &console, QWidget *parent);
// The window for one errand by its id: its record, or the module's editor on it.
void TransportErrandById(IConsole &console, QWidget *parent);
// The window with the number proposed for a new errand of a date.
void ProposeTransportErrandNumber(IConsole &console, QWidget *parent);
// The vehicle picker, listing the firm's own vehicles first; the picked vehicle's record is
// shown.
void PickTransportVehicle(IConsole &console, QWidget *parent);

// The rows in which a record is shown, in the record's order of fields.
std::vector<TRecordRow> ErrandRecordRows(const TTransportErrandDesc &errand);
std::vector<TRecordRow> VehicleRecordRows(const TVehicleDesc &vehicle);

// Shows an errand's record modally, under that caption.
void ShowErrandRecord(const TTransportErrandDesc &errand, const QString &caption, QWidget *parent);

} // namespace korvel::console
