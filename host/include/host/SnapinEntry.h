#pragma once
// The one function a module library exports, by the plain name "GetSnapinFactory": the console
// resolves it after loading the library and calls it once. It answers the module's snap-in
// factory with one reference added for the caller, which the console adopts and releases
// before it unloads the library. A module defines it as
//
//     KORVEL_SNAPIN_ENTRY korvel::ISnapinFactory *GetSnapinFactory() { ... }

#include "host/ConsoleIntf.h"

#define KORVEL_SNAPIN_ENTRY extern "C" __attribute__((visibility("default")))

namespace korvel {

inline constexpr const char *SnapinEntryName = "GetSnapinFactory";

extern "C" {
using GetSnapinFactoryFunction = ISnapinFactory *();
}

} // namespace korvel
