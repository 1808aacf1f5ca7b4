#include "app/Console.h"

#include <utility>

#include <QFileInfo>

#include "dataset/Error.h"
#include "host/CommonResourceString.h"
#include "modules/ConsoleModules.h"
#include "modules/PrintWizard.h"

namespace korvel::console {

namespace {

// The module in `slot`, made with `create` on the connection when it is still empty.
template <class T, class Create>
IRef<IInterface> made(IRef<T> &slot, TSecurityModule &security, Create create)
{
    if (!slot)
        slot = create(*security.GetConnection());
    return IRef<IInterface>(slot.get());
}

} // namespace

TConsole::TConsole(IRef<TSecurityModule> security, std::set<ConsoleModuleKind> without)
    : security_(std::move(security)), without_(std::move(without))
{}

TConsole::~TConsole() { UnloadModules(); }

void TConsole::ExecuteWizard(std::string_view name, std::string_view parameters)
{
    if (name != _CMN_PRINT_WIZ_NAME)
        throw dataset::DatabaseError(dataset::ErrorCategory::State,
                                     FormatText("Konzola nema čarobnjak \"%s\".", {name}));
    if (activeGrid_.isNull())
        throw dataset::DatabaseError(dataset::ErrorCategory::State,
                                     "Nema aktivne tabele za štampu.");
    RunPrintWizard(*activeGrid_, parameters);
}

IRef<IInterface> TConsole::consoleModule(const TGUID &iid)
{
    using K = ConsoleModuleKind;
    if (iid == ISecurityModule::IID)
        return present(K::Security) ? IRef<IInterface>(security_.get()) : nullptr;
    if ((iid == IEmployeeModule::IID && present(K::Employee)) ||
        (iid == IPartnerModule::IID && present(K::Partner)) ||
        (iid == IProductModule::IID && present(K::Product))) {
        if (!choosers_)
            choosers_ = IRef<TChooserModule>(new TChooserModule(*security_->GetConnection()));
        return IRef<IInterface>(static_cast<IEmployeeModule *>(choosers_.get()));
    }
    if (iid == IWarehouseModule::IID && present(K::Warehouse))
        return made(warehouse_, *security_, CreateWarehouseModule);
    if (iid == IDocumentModule::IID && present(K::Document))
        return made(document_, *security_, CreateDocumentModule);
    return nullptr;
}

bool TConsole::GetSnapin(const TGUID &iid, void **module)
{
    *module = nullptr;
    if (const IRef<IInterface> own = consoleModule(iid))
        return own->QueryInterface(iid, module);
    for (const auto &loaded : modules_)
        if (loaded->snapin() != nullptr && loaded->snapin()->QueryInterface(iid, module))
            return true;
    return false;
}

TLoadedModule &TConsole::LoadModule(const std::string &path)
{
    // A library is loaded once: a second load would hand out the same factory and snap-in,
    // and unloading either would take the code from under the other.
    const QString canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    for (const auto &loaded : modules_)
        if (!canonical.isEmpty() &&
            QFileInfo(QString::fromStdString(loaded->path())).canonicalFilePath() == canonical)
            throw ModuleLoadError(FormatText("Modul \"%s\" je već učitan.", {path}));
    modules_.push_back(TLoadedModule::Load(path, this));
    return *modules_.back();
}

void TConsole::UnloadModules()
{
    // A module's snap-in may still ask for the console's modules while it goes, so the
    // modules go first, and the grid they handed over with them.
    while (!modules_.empty()) {
        modules_.back()->Unload();
        modules_.pop_back();
    }
    activeGrid_.clear();
    document_.reset();
    warehouse_.reset();
    choosers_.reset();
}

} // namespace korvel::console
