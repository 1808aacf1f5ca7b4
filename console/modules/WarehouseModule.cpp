// The warehouse module: the chooser over table `warehouse`, starting on a given warehouse, and
// the lookup of one warehouse by its id.

#include <QApplication>

#include "dataset/Statement.h"
#include "modules/ChooserDialog.h"
#include "modules/ConsoleModules.h"

namespace korvel::console {
namespace {

using dataset::FieldType;

class TWarehouseModule final : public TInterfacedObject<IWarehouseModule> {
public:
    explicit TWarehouseModule(dataset::Connection &connection) : connection_(connection) {}

    bool GetWarehouse(std::int32_t &id, std::string &name, bool byId) override
    {
        if (byId) {
            dataset::Statement lookup(connection_,
                                      "SELECT name FROM warehouse WHERE warehouseid = :id");
            lookup.bind("id", dataset::Value(id)).open();
            if (lookup.eof())
                return false;
            name = lookup.value(0).asText();
            return true;
        }
        TChooserDialog dialog(connection_, setup(), QApplication::activeWindow());
        dialog.Preset("warehouseid", dataset::Value(id));
        if (!dialog.Execute())
            return false;
        const dataset::Query &q = dialog.ChooserZQ();
        id = q.fieldByName("warehouseid").asInteger();
        name = q.fieldByName("name").asString();
        return true;
    }

private:
    static TChooserSetup setup()
    {
        return {QStringLiteral("Izbor magacina"),
                "SELECT warehouseid, name, address, status FROM warehouse "
                "WHERE COALESCE(name, '') LIKE :search OR COALESCE(address, '') LIKE :search "
                "ORDER BY name, warehouseid",
                {{"warehouseid", FieldType::Integer64},
                 {"name", FieldType::String, 100, "Naziv"},
                 {"address", FieldType::String, 100, "Adresa"},
                 {"status", FieldType::String, 10, "Status"}},
                {{"name", 200}, {"address", 220}, {"status", 80}}};
    }

    dataset::Connection &connection_;
};

} // namespace

IRef<IWarehouseModule> CreateWarehouseModule(dataset::Connection &connection)
{
    return IRef<IWarehouseModule>(new TWarehouseModule(connection));
}

} // namespace korvel::console
