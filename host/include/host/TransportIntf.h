#pragma once
// The transport module's services to the console's other modules: pick an errand, read one by
// id, open one in the editor, propose an errand number. Asked for through IConsole::GetSnapin.
// Each service first connects the module to the console's database. When the console cannot
// give it a connection the service raises the connection error (a dataset::DatabaseError);
// a missing security module has then been named in the console's message.

#include <cstdint>
#include <string>

#include "dataset/DateTime.h"
#include "host/Interface.h"
#include "host/ShortString.h"

namespace korvel {

// One transport errand, as the module hands it to other modules. Fields in this order; each
// text holds at most the width of the errand column it comes from. Null ids give 0, null
// texts the empty text.
struct TTransportErrandDesc {
    std::int32_t TransportErrandID = 0;
    std::int32_t EmployeeID = 0; // the driver
    std::int32_t VehicleID = 0;
    std::int32_t UserID = 0;                    // the dispatcher
    dataset::TDateTime TransportErrandDate = 0; // a date: no time of day
    TShortString<30> Number;
    TShortString<255> TransportRelation;
    TShortString<51> Driver;     // first name, one blank, last name
    TShortString<16> Vehicle;    // registration area, one blank, registration number
    TShortString<101> Publisher; // the dispatcher's first name, one blank, last name
    TShortString<1> Status;      // "a" active, "z" closed

    friend bool operator==(const TTransportErrandDesc &, const TTransportErrandDesc &) = default;
};

class HOST_EXPORT ITransportModule : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{3EEC9F51-01E0-49E1-BEA8-2C17EAF2E295}");

    // Lets the user pick an errand; true with the record filled when one was accepted, false
    // (record untouched) when the dialog was cancelled.
    virtual bool GetTransportErrand(TTransportErrandDesc &errand) = 0;
    // Reads the errand with that key without a window; false (record untouched) when none has it.
    virtual bool GetTransportErrand(std::int32_t id, TTransportErrandDesc &errand) = 0;
    // Opens the errand with that key in the module's editor and returns when the editor has
    // closed. The module's errand list then holds that errand alone; for a key that no errand
    // has it holds none, and nothing else happens.
    virtual void OpenTransportErrand(std::int32_t id) = 0;
    // The number that the next errand of that date would get; proposed, not reserved.
    virtual std::string GetTransportErrandNumber(dataset::TDateTime date) = 0;

protected:
    ~ITransportModule() override;
};

} // namespace korvel
