#pragma once
// The console as its modules see it (IConsole): the wizards, the active grid, and the modules
// a module asks for: the console's own ones (security and five choosers over the database),
// each of which can be switched off, and the interfaces of every loaded snap-in.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QPointer>

#include "app/ConsoleSettings.h"
#include "app/LoadedModule.h"
#include "host/ConsoleIntf.h"
#include "host/ModuleIntf.h"
#include "modules/ChooserModule.h"
#include "security/SecurityModule.h"
#include "widgets/DBGrid.h"

namespace korvel::console {

class TConsole final : public TInterfacedObject<IConsole> {
public:
    // The security module owns the connection; `without` names the modules GetSnapin does not
    // answer. The other console modules are made when first asked for.
    TConsole(IRef<TSecurityModule> security, std::set<ConsoleModuleKind> without);
    ~TConsole() override;

    // Runs the print wizard on the active grid when `name` is _CMN_PRINT_WIZ_NAME, starting
    // from the parameter text ("title:...;header:..."); any other name is an error.
    void ExecuteWizard(std::string_view name, std::string_view parameters) override;
    widgets::TDBGrid *GetActiveGrid() override { return activeGrid_.data(); }
    bool GetSnapin(const TGUID &iid, void **module) override;
    void SetActiveGrid(widgets::TDBGrid *grid) override { activeGrid_ = grid; }

    TSecurityModule &security() { return *security_; }

    // Loads a module library (TLoadedModule::Load with this console) and keeps it; throws
    // ModuleLoadError, also for a library that is loaded already.
    TLoadedModule &LoadModule(const std::string &path);
    const std::vector<std::unique_ptr<TLoadedModule>> &modules() const { return modules_; }
    // Unloads every module, the last loaded first, and then releases the console's own modules
    // (which use the connection) so that only the security module and the connection remain.
    void UnloadModules();

private:
    bool present(ConsoleModuleKind kind) const { return !without_.contains(kind); }
    // The console module answering `iid`, made on first use; null when off or not one of them.
    IRef<IInterface> consoleModule(const TGUID &iid);

    IRef<TSecurityModule> security_;
    std::set<ConsoleModuleKind> without_;
    IRef<TChooserModule> choosers_; // employees, partners, products
    IRef<IWarehouseModule> warehouse_;
    IRef<IDocumentModule> document_;
    QPointer<widgets::TDBGrid> activeGrid_;
    std::vector<std::unique_ptr<TLoadedModule>> modules_;
};

} // namespace korvel::console
