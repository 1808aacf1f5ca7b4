#pragma once
// The transport module's vehicle register as a service to other modules: pick a vehicle, or
// look one up by id. Asked for through IConsole::GetSnapin.

#include <cstdint>
#include <string>

#include "host/Interface.h"
#include "host/ShortString.h"

namespace korvel {

// One vehicle, fields in this order. The two registration texts join area (up to 5) and number
// (up to 20) with one blank, in the two orders.
struct TVehicleDesc {
    std::int32_t VehicleID = 0;
    std::int32_t EmployeeID = 0;        // the regular driver; 0 when none
    std::int32_t TransportErrandID = 0; // the latest active errand; 0 when none
    TShortString<26> AreaNumber;        // area, one blank, number
    TShortString<26> NumberArea;        // number, one blank, area
    TShortString<50> EmployeeName;

    friend bool operator==(const TVehicleDesc &, const TVehicleDesc &) = default;
};

// In both forms `byId` true looks up the vehicle whose id is passed in, without a window; false
// lets the user pick in the register, listing only the firm's own vehicles first when
// `onlyOurs` is true. True when a vehicle was found or picked; on false the outputs are
// untouched.
class HOST_EXPORT IVehicleModule : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{A77EBA0D-4E9C-44F0-8538-B3EDF46A3E60}");

    // On true: the vehicle's id and its two registration texts. Without byId the picker starts
    // on the vehicle `id` names, when it names one (not 0).
    virtual bool GetVehicle(std::int32_t &id, std::string &areaNumber, std::string &numberArea,
                            bool byId, bool onlyOurs) = 0;
    // On true: the whole record. Without byId the picker starts on the record's VehicleID.
    virtual bool GetVehicle(TVehicleDesc &vehicle, bool byId, bool onlyOurs) = 0;

protected:
    ~IVehicleModule() override;
};

} // namespace korvel
