// libtransport.so: the entry point that the console resolves, and the library's start-up and
// shut-down, which run when the console loads and unloads it. Shut-down runs as the library's
// destructor function, before its static objects (GlobalConsole among them) are destroyed;
// start-up may run before the other units' static objects are made, and uses none of them.

#include "host/SnapinEntry.h"
#include "shell/TransportRegistration.h"

namespace {

__attribute__((constructor)) void TransportLibraryLoad() { transport::TransportModuleStartUp(); }

__attribute__((destructor)) void TransportLibraryUnload() { transport::TransportModuleShutDown(); }

} // namespace

KORVEL_SNAPIN_ENTRY korvel::ISnapinFactory *GetSnapinFactory()
{
    return transport::TransportSnapinFactory();
}
