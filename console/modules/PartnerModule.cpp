// The partner module: the chooser over table `partner`.

#include <QApplication>

#include "modules/ChooserDialog.h"
#include "modules/ConsoleModules.h"

namespace korvel::console {
namespace {

using dataset::FieldType;

// Keeps a reference to the connection, which must therefore outlive the module.
class TPartnerModule final : public TInterfacedObject<IPartnerModule> {
public:
    explicit TPartnerModule(dataset::Connection &connection) : connection_(connection) {}

    bool GetPartner(TPartnerDesc &partner) override
    {
        // The dialog is created anew for each call. When it is cancelled, partner is left
        // untouched.
        TChooserDialog dialog(connection_, setup(), QApplication::activeWindow());
        if (!dialog.Execute())
            return false;
        // The query is reached through the dialog, so the values are taken over before the dialog
        // is destroyed on return.
        const dataset::Query &q = dialog.ChooserZQ();
        partner.Name = q.fieldByName("name").asString();
        partner.PartnerID = q.fieldByName("partnerid").asInteger();
        partner.ContactPerson = q.fieldByName("contactperson").asString();
        return true;
    }

private:
    static TChooserSetup setup()
    {
        // COALESCE lets a partner whose three searched columns are all null still match a pattern
        // of "%". The field list follows the select list; partnerid is absent from the displayed
        // columns but is needed by GetPartner. Sorting by partnerid as well keeps partners of the
        // same name in a fixed order.
        return {QStringLiteral("Izbor partnera"),
                "SELECT partnerid, name, contactperson, city, taxnumber FROM partner "
                "WHERE COALESCE(name, '') LIKE :search OR COALESCE(contactperson, '') "
                "LIKE :search OR COALESCE(city, '') LIKE :search "
                "ORDER BY name, partnerid",
                {{"partnerid", FieldType::Integer64},
                 {"name", FieldType::String, 100, "Naziv"},
                 {"contactperson", FieldType::String, 50, "Kontakt osoba"},
                 {"city", FieldType::String, 50, "Mesto"},
                 {"taxnumber", FieldType::String, 20, "PIB"}},
                {{"name", 200}, {"contactperson", 140}, {"city", 110}, {"taxnumber", 90}}};
    }

    dataset::Connection &connection_;
};

} // namespace

// Callers get the interface alone, as the class is local to this unit.
IRef<IPartnerModule> CreatePartnerModule(dataset::Connection &connection)
{
    return IRef<IPartnerModule>(new TPartnerModule(connection));
}

} // namespace korvel::console
