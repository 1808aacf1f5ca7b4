#pragma once
// The module's snap-in and the two adapters of its tab. The snap-in tells the console the
// module's name, description, icon, data set and type, holds the viewer (the errand list) and
// the navigator (the errand search), and offers the module's services: its page in the
// console's options dialog and the vehicle picker. Every service first connects the module to
// the database through the viewer's Load.

#include <cstdint>
#include <string>

#include "host/CustomNavigator.h"
#include "host/CustomSnapin.h"
#include "host/CustomViewer.h"
#include "host/VehicleIntf.h"

namespace transport {

// The number of the module's kind, which the snap-in and its viewer report.
inline constexpr std::int32_t kTransportSnapinType = 2019;

class TTransportSnapin final
    : public korvel::TAlsoImplements<korvel::TCustomSnapin, korvel::IOptionsTab, korvel::IVehicleModule> {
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

private:
    // The connect step of every service: the viewer's Load.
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
