#pragma once
// The console's own modules over the console database (employees, partners, products,
// warehouses, documents, and the user chooser of the security module), its modal services
// (date dialogs, the "choose again / clear / leave" question, the grid sorter, the report
// engine) and its print wizard.

#include <memory>
#include <string_view>

#include <QString>

#include "dataset/Connection.h"
#include "host/ConsoleServices.h"
#include "host/ModuleIntf.h"

namespace widgets {
class TDBGrid;
}

namespace korvel::console {

IRef<IEmployeeModule> CreateEmployeeModule(dataset::Connection &connection);
IRef<IPartnerModule> CreatePartnerModule(dataset::Connection &connection);
IRef<IProductModule> CreateProductModule(dataset::Connection &connection);
IRef<IWarehouseModule> CreateWarehouseModule(dataset::Connection &connection);
IRef<IDocumentModule> CreateDocumentModule(dataset::Connection &connection);

// The user chooser that the security module's SelectUser shows (and, with its own caption, the
// sign-in): true and the record filled when the user picked one.
bool ChooseUser(dataset::Connection &connection, TUserDesc &user,
                const QString &caption = QStringLiteral("Izbor korisnika"));

// The real dialogs behind the console's services; the console installs them at start-up.
std::unique_ptr<IConsoleServices> CreateConsoleServices();

// The print wizard: prints the grid's visible columns and rows as a table under the title and
// header of the parameter text ("title:...;header:..."), in a print preview that prints or
// saves a PDF.
void RunPrintWizard(widgets::TDBGrid *grid, std::string_view parameters);

} // namespace korvel::console
