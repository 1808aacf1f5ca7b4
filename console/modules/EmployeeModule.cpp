// The employee module: the chooser over table `employee`.

#include <QApplication>

#include "modules/ChooserDialog.h"
#include "modules/ConsoleModules.h"

namespace korvel::console {
namespace {

using dataset::FieldType;

// Each call builds a new dialog, so neither the typed search nor the current row carries over to
// the next one.
class TEmployeeModule final : public TInterfacedObject<IEmployeeModule> {
public:
    explicit TEmployeeModule(dataset::Connection &connection) : connection_(connection) {}

    bool GetEmployee(TEmployeeDesc &employee) override
    {
        TChooserDialog dialog(connection_, setup(), QApplication::activeWindow());
        if (!dialog.Execute())
            return false;
        // The query lives inside the dialog, so the fields are copied to the record before the
        // dialog goes out of scope.
        const dataset::Query &q = dialog.ChooserZQ();
        employee.EmployeeID = q.fieldByName("employeeid").asInteger();
        employee.FirstName = q.fieldByName("firstname").asString();
        employee.LastName = q.fieldByName("lastname").asString();
        return true;
    }

private:
    // The id is among the fields but not among the columns: GetEmployee reads it by name while the
    // user never sees it. Job title and phone are shown only. The joined name lets "ana pe" find
    // Ana Petrović, and COALESCE keeps employees with a missing name in the list. The widths add
    // up to 510, so the first name takes 120/510, a little under a quarter of the grid.
    static TChooserSetup setup()
    {
        return {QStringLiteral("Izbor zaposlenog"),
                "SELECT employeeid, firstname, lastname, jobtitle, phone FROM employee "
                "WHERE CONCAT(COALESCE(firstname, ''), ' ', COALESCE(lastname, '')) "
                "LIKE :search OR COALESCE(lastname, '') LIKE :search "
                "ORDER BY lastname, firstname, employeeid",
                {{"employeeid", FieldType::Integer64},
                 {"firstname", FieldType::String, 25, "Ime"},
                 {"lastname", FieldType::String, 25, "Prezime"},
                 {"jobtitle", FieldType::String, 50, "Radno mesto"},
                 {"phone", FieldType::String, 30, "Telefon"}},
                {{"firstname", 120}, {"lastname", 140}, {"jobtitle", 140}, {"phone", 110}}};
    }

    // Not owned; the connection must outlive the module.
    dataset::Connection &connection_;
};

} // namespace

IRef<IEmployeeModule> CreateEmployeeModule(dataset::Connection &connection)
{
    return IRef<IEmployeeModule>(new TEmployeeModule(connection));
}

} // namespace korvel::console
