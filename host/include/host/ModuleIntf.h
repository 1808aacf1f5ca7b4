#pragma once
// The console's own modules that a snap-in asks for through IConsole::GetSnapin: security (the
// database connection and the users), employees, partners, products, warehouses, documents.
// A chooser shows the module's selection window, starting on the entry whose id the record it
// is given holds (none when it is 0), fills the record and answers true when the user chose an
// entry, false (record untouched) when the user cancelled.

#include <cstdint>
#include <string>
#include <string_view>

#include "dataset/DateTime.h"
#include "host/Interface.h"
#include "host/Records.h"

namespace dataset {
class Connection;
}

namespace korvel {

class HOST_EXPORT ISecurityModule : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{3495C3AC-F17F-440C-8571-96AAA091CAF2}");

    // The console's database connection, shared by every module; owned by the security module.
    virtual dataset::Connection *GetConnection() = 0;
    // Opens the connection if it is closed; true when it is open afterwards.
    virtual bool Connect() = 0;
    // With `byId`: fills the record of the user whose UserID it holds. Without: fills it with a
    // user of the module's choosing (the one signed in). False when there is no such user.
    virtual bool FindUser(TUserDesc &user, bool byId) = 0;
    // The user chooser.
    virtual bool SelectUser(TUserDesc &user) = 0;

protected:
    ~ISecurityModule() override;
};

class HOST_EXPORT IEmployeeModule : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{8324FD38-EC88-40D3-9412-6D0DEFFDAB99}");

    // The employee chooser.
    virtual bool GetEmployee(TEmployeeDesc &employee) = 0;

protected:
    ~IEmployeeModule() override;
};

class HOST_EXPORT IPartnerModule : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{4C48317F-19A9-439E-BC43-E5F13DB4962C}");

    // The partner chooser.
    virtual bool GetPartner(TPartnerDesc &partner) = 0;

protected:
    ~IPartnerModule() override;
};

class HOST_EXPORT IProductModule : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{0C33E181-9974-44A7-86FB-422B454F6ED8}");

    // The product chooser.
    virtual bool GetProduct(TProductDesc &product) = 0;

protected:
    ~IProductModule() override;
};

class HOST_EXPORT IWarehouseModule : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{AB67CF11-68E8-4231-95E5-96D5A1D9F173}");

    // With `byId`: looks up the warehouse whose id is given, without a window. Without: the
    // warehouse chooser, starting on the given id. On true `id` and `name` hold the warehouse;
    // on false both are untouched.
    virtual bool GetWarehouse(std::int32_t &id, std::string &name, bool byId) = 0;

protected:
    ~IWarehouseModule() override;
};

class HOST_EXPORT IDocumentModule : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{F0D1EC42-35DC-4A4C-A783-CBC6F7FFD556}");

    // The number that the next document of that type, second code, date and warehouse gets.
    virtual std::string GetNewDocumentNumber(std::string_view documentType,
                                             std::string_view secondCode, dataset::TDateTime date,
                                             std::int32_t warehouseId) = 0;

protected:
    ~IDocumentModule() override;
};

} // namespace korvel
