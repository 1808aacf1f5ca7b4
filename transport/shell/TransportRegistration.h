#pragma once
// Module-wide references: the console that created the snap-in, which code outside the snap-in
// asks for other modules (pickers, the user lookup, the document module).

#include "host/ConsoleIntf.h"

namespace transport {

extern korvel::IRef<korvel::IConsole> GlobalConsole;

} // namespace transport
