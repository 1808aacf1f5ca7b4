// The warehouse module: the chooser over table `warehouse`, starting on a given warehouse, and
// the lookup of one warehouse by its id.

#include "dataset/Statement.h"
#include "modules/ChooserModule.h"
#include "modules/ConsoleModules.h"

namespace korvel::console {
namespace {

class TWarehouseModule final : public TInterfacedObject<IWarehouseModule> {
public:
    explicit TWarehouseModule(dataset::Connection &connection) : connection_(connection) {}

    // id is both input and output. With byId it is the key to look up and stays unchanged;
    // otherwise it is the chooser's starting value, and the callback overwrites it with the chosen
    // row's id.
    bool GetWarehouse(std::int32_t &id, std::string &name, bool byId) override
    {
        if (byId) {
            dataset::Statement lookup(connection_,
                                      "SELECT name FROM warehouse WHERE warehouseid = :id");
            lookup.bind("id", dataset::Value(id)).open();
            // An unknown id returns false and leaves name as the caller had it.
            if (lookup.eof())
                return false;
            name = lookup.value(0).asText();
            return true;
        }
        return RunChooser(
            connection_, TChooserKind::Warehouse,
            [&id, &name](const dataset::Query &q) {
                id = q.fieldByName("warehouseid").asInteger();
                name = q.fieldByName("name").asString();
            },
            "warehouseid", dataset::Value(id));
    }

private:
    // Held by reference and not owned, so the connection must outlive the module and every IRef
    // that keeps the module alive.
    dataset::Connection &connection_;
};

} // namespace

IRef<IWarehouseModule> CreateWarehouseModule(dataset::Connection &connection)
{
    return IRef<IWarehouseModule>(new TWarehouseModule(connection));
}

} // namespace korvel::console
