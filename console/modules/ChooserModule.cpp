#include "modules/ChooserModule.h"

#include <QApplication>

namespace korvel::console {
namespace {

using dataset::FieldType;

// `user` is a plain identifier on both engines; quoted it would be a string on MariaDB.
const TChooserSetup kChoosers[] = {
    {QStringLiteral("Izbor zaposlenog"),
     "SELECT employeeid, firstname, lastname, jobtitle, phone FROM employee "
     "WHERE CONCAT(COALESCE(firstname, ''), ' ', COALESCE(lastname, '')) "
     "LIKE :search OR COALESCE(lastname, '') LIKE :search "
     "ORDER BY lastname, firstname, employeeid",
     {{"employeeid", FieldType::Integer64},
      {"firstname", FieldType::String, 25, "Ime"},
      {"lastname", FieldType::String, 25, "Prezime"},
      {"jobtitle", FieldType::String, 50, "Radno mesto"},
      {"phone", FieldType::String, 30, "Telefon"}},
     {{"firstname", 120}, {"lastname", 140}, {"jobtitle", 140}, {"phone", 110}},
     QStringLiteral("ime, prezime")},
    {QStringLiteral("Izbor partnera"),
     "SELECT partnerid, name, contactperson, city, taxnumber FROM partner "
     "WHERE COALESCE(name, '') LIKE :search OR COALESCE(contactperson, '') "
     "LIKE :search OR COALESCE(city, '') LIKE :search "
     "ORDER BY name, partnerid",
     {{"partnerid", FieldType::Integer64},
      {"name", FieldType::String, 100, "Naziv"},
      {"contactperson", FieldType::String, 50, "Kontakt osoba"},
      {"city", FieldType::String, 50, "Mesto"},
      {"taxnumber", FieldType::String, 20, "PIB"}},
     {{"name", 200}, {"contactperson", 140}, {"city", 110}, {"taxnumber", 90}},
     QStringLiteral("naziv, kontakt osoba, mesto")},
    {QStringLiteral("Izbor proizvoda"),
     "SELECT productid, name, price, unit FROM product "
     "WHERE COALESCE(name, '') LIKE :search ORDER BY name, productid",
     {{"productid", FieldType::Integer64},
      {"name", FieldType::String, 100, "Naziv"},
      {"price", FieldType::Float, 0, "Cena", false, "#,##0.00"},
      {"unit", FieldType::String, 10, "Jed. mere"}},
     {{"name", 260}, {"price", 100}, {"unit", 80}},
     QStringLiteral("naziv")},
    {QStringLiteral("Izbor magacina"),
     "SELECT warehouseid, name, address, status FROM warehouse "
     "WHERE COALESCE(name, '') LIKE :search OR COALESCE(address, '') LIKE :search "
     "ORDER BY name, warehouseid",
     {{"warehouseid", FieldType::Integer64},
      {"name", FieldType::String, 100, "Naziv"},
      {"address", FieldType::String, 100, "Adresa"},
      {"status", FieldType::String, 10, "Status"}},
     {{"name", 200}, {"address", 220}, {"status", 80}},
     QStringLiteral("naziv, adresa"),
     {{"status", {{"primary", "Glavni"}, {"active", "Aktivan"}}}}},
    {QStringLiteral("Izbor korisnika"),
     "SELECT userid, username, firstname, lastname FROM user "
     "WHERE COALESCE(active, 'y') = 'y' AND (COALESCE(username, '') LIKE :search "
     "OR CONCAT(COALESCE(firstname, ''), ' ', COALESCE(lastname, '')) LIKE :search "
     "OR COALESCE(lastname, '') LIKE :search) "
     "ORDER BY lastname, firstname, userid",
     {{"userid", FieldType::Integer64},
      {"username", FieldType::String, 30, "Korisničko ime"},
      {"firstname", FieldType::String, 50, "Ime"},
      {"lastname", FieldType::String, 50, "Prezime"}},
     {{"username", 130}, {"firstname", 130}, {"lastname", 150}},
     QStringLiteral("korisničko ime, ime, prezime")},
};

} // namespace

std::string_view StartingOn(std::string_view keyField, std::int32_t id)
{
    return id != 0 ? keyField : std::string_view();
}

// The kind's number is the index into kChoosers, so the table's rows must stand in the order of
// TChooserKind: Employee is 0 and takes the first row, User is 4 and takes the last. A new kind
// needs its row at the same position, because the index is not checked against the table's size.
const TChooserSetup &ChooserSetup(TChooserKind kind)
{
    return kChoosers[static_cast<std::size_t>(kind)];
}

bool RunChooser(dataset::Connection &connection, TChooserKind kind,
                const std::function<void(const dataset::Query &)> &fill,
                std::string_view presetField, const dataset::Value &preset, const QString &caption)
{
    // A copy, because the table is constant and shared by later calls; a caption given here must
    // hold for this one window only.
    TChooserSetup setup = ChooserSetup(kind);
    if (!caption.isEmpty())
        setup.caption = caption;
    TChooserDialog dialog(connection, setup, QApplication::activeWindow());
    // Execute blocks until the window closes, so the row has to be preset before it. With an empty
    // field name the preset value is ignored and the first row stays current.
    if (!presetField.empty())
        dialog.Preset(presetField, preset);
    if (!dialog.Execute())
        return false;
    // The dataset belongs to the dialog, a local of this function, so the callback must copy out
    // what it needs; a reference kept to the query would dangle after the return.
    fill(dialog.ChooserZQ());
    return true;
}

bool TChooserModule::GetEmployee(TEmployeeDesc &employee)
{
    return RunChooser(
        connection_, TChooserKind::Employee,
        [&employee](const dataset::Query &q) {
            employee.EmployeeID = q.fieldByName("employeeid").asInteger();
            employee.FirstName = q.fieldByName("firstname").asString();
            employee.LastName = q.fieldByName("lastname").asString();
        },
        StartingOn("employeeid", employee.EmployeeID), dataset::Value(employee.EmployeeID));
}

bool TChooserModule::GetPartner(TPartnerDesc &partner)
{
    return RunChooser(
        connection_, TChooserKind::Partner,
        [&partner](const dataset::Query &q) {
            partner.Name = q.fieldByName("name").asString();
            partner.PartnerID = q.fieldByName("partnerid").asInteger();
            partner.ContactPerson = q.fieldByName("contactperson").asString();
        },
        StartingOn("partnerid", partner.PartnerID), dataset::Value(partner.PartnerID));
}

bool TChooserModule::GetProduct(TProductDesc &product)
{
    // Field names must match those in the product row of the table; the unit is shown in the grid
    // and not copied.
    return RunChooser(connection_, TChooserKind::Product, [&product](const dataset::Query &q) {
        product.ProductID = q.fieldByName("productid").asInteger();
        product.Name = q.fieldByName("name").asString();
        product.Price = q.fieldByName("price").asFloat();
    });
}

} // namespace korvel::console
