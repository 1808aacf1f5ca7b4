#pragma once
// One module library loaded into the console: the library, its snap-in factory, its snap-in
// and the two panes of its tab. The console holds every reference into the module here, so
// that it can release all of them before the library's code goes away.

#include <memory>
#include <stdexcept>
#include <string>

#include <QLibrary>
#include <QPointer>
#include <QWidget>

#include "host/ConsoleIntf.h"

namespace korvel::console {

// A library that cannot be used as a module; the message is for the user.
class ModuleLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TLoadedModule {
public:
    // Loads the library, resolves GetSnapinFactory, calls it and asks the factory for the
    // snap-in with `console`. Throws ModuleLoadError with a message naming the library; the
    // library is unloaded again then.
    static std::unique_ptr<TLoadedModule> Load(const std::string &path, IConsole *console);

    ~TLoadedModule(); // Unload()
    TLoadedModule(const TLoadedModule &) = delete;
    TLoadedModule &operator=(const TLoadedModule &) = delete;

    const std::string &path() const { return path_; }
    ISnapin *snapin() const { return snapin_.get(); }
    IViewer *viewer() const { return viewer_.get(); }          // null when the snap-in has none
    INavigable *navigator() const { return navigator_.get(); } // null when the snap-in has none
    bool loaded() const { return library_.isLoaded(); }

    // The module's frames that the console docked into its panes; a frame still alive when
    // the references are released is freed by ReleaseReferences, while the code still exists.
    void trackFrame(QWidget *frame);

    // Releases the viewer, the navigator, the snap-in and the factory, in this order, and frees
    // what is left of the frames. The library stays loaded.
    void ReleaseReferences();
    // ReleaseReferences, then unloads the library.
    void Unload();

private:
    explicit TLoadedModule(std::string path);

    std::string path_;
    QLibrary library_;
    IRef<ISnapinFactory> factory_;
    IRef<ISnapin> snapin_;
    IRef<IViewer> viewer_;
    IRef<INavigable> navigator_;
    std::vector<QPointer<QWidget>> frames_;
};

} // namespace korvel::console
