#pragma once
// The module's entry: its snap-in factory, the console that created the snap-in (which code
// outside the snap-in asks for other modules: pickers, the user lookup, the document module),
// and what the library does when it is loaded and unloaded.

#include "host/ConsoleIntf.h"
#include "host/CustomSnapinFactory.h"

namespace transport {

// The console of the last CreateSnapin; null until the first one and after unload.
extern korvel::IRef<korvel::IConsole> GlobalConsole;

class TTransportSnapinFactory final : public korvel::TCustomSnapinFactory {
public:
    // The module's one snap-in, made by the first call with that console; every call that
    // answers makes `console` the GlobalConsole, after the snap-in exists.
    korvel::IRef<korvel::ISnapin> CreateSnapin(korvel::IConsole *console) override;
};

// Module load: the data module, without connection, then the factory. No database access and
// no window.
void TransportModuleStartUp();
// Module unload, the reverse: the factory reference (and with it the snap-in, unless the
// console still holds it) and GlobalConsole go, then the data module.
void TransportModuleShutDown();
// The module's one factory with a reference added for the caller; null outside start-up and
// shut-down.
korvel::ISnapinFactory *TransportSnapinFactory();

} // namespace transport
