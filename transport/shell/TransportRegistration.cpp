#include "shell/TransportRegistration.h"

namespace transport {

korvel::IRef<korvel::IConsole> GlobalConsole;

} // namespace transport
