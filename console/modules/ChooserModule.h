#pragma once
// The console's choosers over its database: one selection window each for employees, partners,
// products, warehouses and users, which differ only in their row of the chooser table (caption,
// what the search box searches, query, fields and columns). The employee, partner and product
// modules are one module class, TChooserModule; the warehouse module and the security module's
// user chooser use their rows too.

#include <functional>

#include "dataset/Connection.h"
#include "host/ModuleIntf.h"
#include "modules/ChooserDialog.h"

namespace korvel::console {

enum class TChooserKind { Employee, Partner, Product, Warehouse, User };

// The chooser's row of the table.
const TChooserSetup &ChooserSetup(TChooserKind kind);

// Shows the chooser of that kind over the connection, its current row first put on the row
// whose `presetField` holds `preset` (when a field is named). On a row accepted, `fill` reads
// it from the chooser's dataset and the answer is true; on cancel nothing is read. A caption
// given replaces the table's.
bool RunChooser(dataset::Connection &connection, TChooserKind kind,
                const std::function<void(const dataset::Query &)> &fill,
                std::string_view presetField = {}, const dataset::Value &preset = {},
                const QString &caption = {});

// The field a chooser starts on for a record's id: the key field, or none for the id 0.
std::string_view StartingOn(std::string_view keyField, std::int32_t id);

// The employee, partner and product modules: each chooser fills its record from the chosen row
// and leaves it untouched when the user cancels.
class TChooserModule final
    : public TInterfacedObject<IEmployeeModule, IPartnerModule, IProductModule> {
public:
    explicit TChooserModule(dataset::Connection &connection) : connection_(connection) {}

    bool GetEmployee(TEmployeeDesc &employee) override;
    bool GetPartner(TPartnerDesc &partner) override;
    bool GetProduct(TProductDesc &product) override;

private:
    dataset::Connection &connection_;
};

} // namespace korvel::console
