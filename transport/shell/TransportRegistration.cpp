/*
 * Owns the module's long-lived objects: start-up creates the data module and then the factory, and
 * shut-down lets them go in reverse, since the snap-in points into the data module.
 */
#include "shell/TransportRegistration.h"

#include <utility>

#include "data/TransportDMUnit.h"
#include "shell/TransportSnapin.h"

namespace transport {

korvel::IRef<korvel::IConsole> GlobalConsole;

namespace {
// The module's own reference to its factory, between start-up and shut-down.
korvel::ISnapinFactory *Factory = nullptr;
} // namespace

korvel::IRef<korvel::ISnapin> TTransportSnapinFactory::CreateSnapin(korvel::IConsole *console)
{
    korvel::IRef<korvel::ISnapin> snapin = KeepSnapin<TTransportSnapin>(console);
    GlobalConsole = console;
    return snapin;
}

void TransportModuleStartUp()
{
    TransportDM = new TTransportDM;
    Factory = new TTransportSnapinFactory;
    Factory->AddRef();
}

void TransportModuleShutDown()
{
    // The pointer is cleared before Release() runs, so code reached from the release already finds
    // no factory.
    if (Factory != nullptr)
        std::exchange(Factory, nullptr)->Release();
    GlobalConsole = nullptr;
    delete std::exchange(TransportDM, nullptr);
}

korvel::ISnapinFactory *TransportSnapinFactory()
{
    if (Factory != nullptr)
        Factory->AddRef();
    return Factory;
}

} // namespace transport
