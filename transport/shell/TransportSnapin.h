#pragma once
// The module's snap-in and the two adapters of its tab. The snap-in tells the console the
// module's name, description, icon, data set and type, holds the viewer (the errand list) and
// the navigator (the errand search), and offers the module's services: its page in the
// console's options dialog, the errand picker, reading and opening an errand, the proposed
// errand number and the vehicle picker. Every service first connects the module to the database
// through the viewer's Load; without a connection it raises the console's connection error.

#include <cstdint>
#include <string>

#include "host/CustomNavigator.h"
#include "host/CustomSnapin.h"
#include "host/CustomViewer.h"
#include "host/TransportIntf.h"
#include "host/VehicleIntf.h"

namespace transport {

// The number of the module's kind, which the snap-in and its viewer report.
inline constexpr std::int32_t kTransportSnapinType = 2019;

class TTransportSnapin final
    : public korvel::TAlsoImplements<korvel::TCustomSnapin, korvel::IOptionsTab,
                                     korvel::IVehicleModule, korvel::ITransportModule> {
public:
    // Touches no database and no window; the data module exists from module load.
    explicit TTransportSnapin(korvel::IConsole *console);
    ~TTransportSnapin() override;

    // IViewer and INavigable are the adapters' own, with their own reference counts; the other
    // interfaces share the snap-in's.
    bool QueryInterface(const korvel::TGUID &iid, void **object) override;

    // IOptionsTab: the options page in the console's options dialog.
    QWidget *CreateFrame() override;
    void DestroyFrame() override;
    // The page accepts any input.
    bool CheckValues() override;
    // Stores the page on the connection that CreateFrame made.
    void Update() override;
    std::string GetTabCaption() override;

    // IVehicleModule: both forms are the vehicle register's picker and lookup.
    bool GetVehicle(std::int32_t &id, std::string &areaNumber, std::string &numberArea, bool byId,
                    bool onlyOurs) override;
    bool GetVehicle(korvel::TVehicleDesc &vehicle, bool byId, bool onlyOurs) override;

    // ITransportModule: the errand picker and the reading by id, the editor on one errand (the
    // errand dataset, and so the tab's list, then holds that errand alone), and the number the
    // next errand of a date would get.
    bool GetTransportErrand(korvel::TTransportErrandDesc &errand) override;
    bool GetTransportErrand(std::int32_t id, korvel::TTransportErrandDesc &errand) override;
    void OpenTransportErrand(std::int32_t id) override;
    std::string GetTransportErrandNumber(dataset::TDateTime date) override;

private:
    // The connect step of every service: the viewer's Load. A module left without connection
    // (the console has no security module, which Load has said) raises the console's
    // connection error, so that no service goes on as if it had read the database.
    void Connect();

    korvel::IRef<korvel::IViewer> FViewer;
    korvel::IRef<korvel::INavigable> FNavigator;
};

// The pane of the tab that holds the errand list; its Load connects the module to the database.
class TTransportViewer final : public korvel::TCustomViewer {
public:
    explicit TTransportViewer(korvel::IConsole *console);

    // Connects the module to the console's database and reads its options, unless its
    // connection is open already. Without the console's security module it says so in an
    // error box and the module stays without connection. `snapin` is not used.
    void Load(korvel::ISnapin *snapin) override;
    // The base's Show, then the list's grid becomes the console's active grid.
    void Show() override;
    // The base's Hide, then the console has no active grid.
    void Hide() override;

protected:
    korvel::TCustomViewerForm *InternalCreateFrame() override;
};

// The pane of the tab that holds the errand search.
class TTransportNavigator final : public korvel::TCustomNavigator {
public:
    explicit TTransportNavigator(korvel::IConsole *console);

protected:
    korvel::TCustomNavigatorForm *InternalCreateFrame() override;
};

} // namespace transport
