#pragma once
// The console's own modules over the console database (warehouses, documents, the user chooser
// of the security module; the employee, partner and product choosers are TChooserModule), its
// modal services (date dialogs, the "choose again / clear / leave" question, the grid sorter,
// the report engine); its print wizard is TPrintWizard.

#include <memory>

#include <QString>

#include "dataset/Connection.h"
#include "host/ConsoleServices.h"
#include "host/ModuleIntf.h"

namespace korvel::console {

IRef<IWarehouseModule> CreateWarehouseModule(dataset::Connection &connection);
IRef<IDocumentModule> CreateDocumentModule(dataset::Connection &connection);

// The user chooser that the security module's SelectUser shows (and, with its own caption, the
// sign-in): true and the record filled when the user picked one.
bool ChooseUser(dataset::Connection &connection, TUserDesc &user,
                const QString &caption = QStringLiteral("Izbor korisnika"));

// The real dialogs behind the console's services; the console installs them at start-up.
std::unique_ptr<IConsoleServices> CreateConsoleServices();

} // namespace korvel::console
