/*
 * Brings a module library up in steps, from library to factory to snap-in to its optional panes,
 * and takes it down in reverse. Whatever Load has obtained is held by the TLoadedModule from the
 * start, so a failure at any step is undone by its destructor through Unload.
 */
#include "app/LoadedModule.h"

#include <exception>

#include "host/CommonResourceString.h"
#include "host/SnapinEntry.h"

namespace korvel::console {

// library_ is built from path_, so path_ must stay declared before it.
TLoadedModule::TLoadedModule(std::string path)
    : path_(std::move(path)), library_(QString::fromStdString(path_))
{}

TLoadedModule::~TLoadedModule() { Unload(); }

std::unique_ptr<TLoadedModule> TLoadedModule::Load(const std::string &path, IConsole *console)
{
    std::unique_ptr<TLoadedModule> module(new TLoadedModule(path));
    QLibrary &library = module->library_;
    if (!library.load())
        throw ModuleLoadError(FormatText("Modul \"%s\" se ne može učitati: %s",
                                         {path, library.errorString().toStdString()}));
    auto *entry = reinterpret_cast<GetSnapinFactoryFunction *>(library.resolve(SnapinEntryName));
    if (entry == nullptr)
        throw ModuleLoadError(FormatText(
            "Biblioteka \"%s\" nije modul konzole: nema funkciju GetSnapinFactory.", {path}));
    try {
        module->factory_ = IRef<ISnapinFactory>::adopt(entry());
        if (!module->factory_)
            throw ModuleLoadError(
                FormatText("Modul \"%s\" nije dao fabriku svog dodatka.", {path}));
        module->snapin_ = module->factory_->CreateSnapin(console);
        if (!module->snapin_)
            throw ModuleLoadError(FormatText("Modul \"%s\" nije napravio svoj dodatak.", {path}));
        module->viewer_ = module->snapin_.query<IViewer>();
        module->navigator_ = module->snapin_.query<INavigable>();
    } catch (const ModuleLoadError &) {
        // ModuleLoadError is itself a std::exception; without this handler the next one would wrap
        // its message a second time.
        throw;
    } catch (const std::exception &e) {
        throw ModuleLoadError(
            FormatText("Modul \"%s\" se nije pokrenuo: %s", {path, std::string(e.what())}));
    } catch (...) {
        throw ModuleLoadError(FormatText("Modul \"%s\" se nije pokrenuo.", {path}));
    }
    return module;
}

void TLoadedModule::trackFrame(QWidget *frame)
{
    for (const QPointer<QWidget> &known : frames_)
        if (known == frame)
            return;
    frames_.emplace_back(frame);
}

void TLoadedModule::ReleaseReferences()
{
    viewer_.reset();
    navigator_.reset();
    snapin_.reset();
    factory_.reset();
    // A frame destroyed elsewhere has left its QPointer null, and deleting null does nothing.
    for (QPointer<QWidget> &frame : frames_)
        delete frame.data();
    frames_.clear();
}

void TLoadedModule::Unload()
{
    // The objects' destructors are code inside the library, so they must run before it is
    // unloaded. A repeated call finds nothing left to do.
    ReleaseReferences();
    if (library_.isLoaded())
        library_.unload();
}

} // namespace korvel::console
