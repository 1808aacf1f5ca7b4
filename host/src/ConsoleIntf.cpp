/*
 * Gives each interface of the console its destructor, defined out of line here.
 */
#include "host/ConsoleIntf.h"

namespace korvel {

IConsole::~IConsole() = default;
ISnapin::~ISnapin() = default;
ISnapinFactory::~ISnapinFactory() = default;
IViewer::~IViewer() = default;
INavigable::~INavigable() = default;
IOptionsTab::~IOptionsTab() = default;

} // namespace korvel
