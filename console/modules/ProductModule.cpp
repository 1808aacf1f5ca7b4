// The product module: the chooser over table `product`, with the price the errand takes over.

#include <QApplication>

#include "modules/ChooserDialog.h"
#include "modules/ConsoleModules.h"

namespace korvel::console {
namespace {

using dataset::FieldType;

// Works over a connection it does not own, which must stay alive as long as the module does.
class TProductModule final : public TInterfacedObject<IProductModule> {
public:
    explicit TProductModule(dataset::Connection &connection) : connection_(connection) {}

    bool GetProduct(TProductDesc &product) override
    {
        // A cancelled dialog returns false before any member of product is written.
        TChooserDialog dialog(connection_, setup(), QApplication::activeWindow());
        if (!dialog.Execute())
            return false;
        // Read while the dialog still exists, since the dataset is reached through it. The unit is
        // shown to help the choice but is not handed back.
        const dataset::Query &q = dialog.ChooserZQ();
        product.ProductID = q.fieldByName("productid").asInteger();
        product.Name = q.fieldByName("name").asString();
        product.Price = q.fieldByName("price").asFloat();
        return true;
    }

private:
    static TChooserSetup setup()
    {
        // Searches by name alone, and COALESCE makes a null name count as an empty one. The price
        // is formatted for display, while GetProduct takes the number itself from the field.
        // Products of the same name are ordered by productid.
        return {QStringLiteral("Izbor proizvoda"),
                "SELECT productid, name, price, unit FROM product "
                "WHERE COALESCE(name, '') LIKE :search ORDER BY name, productid",
                {{"productid", FieldType::Integer64},
                 {"name", FieldType::String, 100, "Naziv"},
                 {"price", FieldType::Float, 0, "Cena", false, "#,##0.00"},
                 {"unit", FieldType::String, 10, "Jed. mere"}},
                {{"name", 260}, {"price", 100}, {"unit", 80}}};
    }

    dataset::Connection &connection_;
};

} // namespace

// The new object goes straight into the IRef, through which the caller holds it.
IRef<IProductModule> CreateProductModule(dataset::Connection &connection)
{
    return IRef<IProductModule>(new TProductModule(connection));
}

} // namespace korvel::console
