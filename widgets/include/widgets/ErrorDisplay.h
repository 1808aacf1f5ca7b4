#pragma once
// The one place where errors raised by commands and event handlers are shown. Qt must not
// see an exception leave an event handler, so every action's execute and every hook of the
// controls runs through RunGuarded.

#include <functional>

#include "widgets/widgets_export.h"

namespace widgets {

// Shows the error being handled; call only inside a catch block. A dataset::DatabaseError of
// category Abort is silent; other dataset errors and standard exceptions show their message
// in an error box (MessageDlg); anything else shows a general message.
WIDGETS_EXPORT void HandleException();

// Runs one step of a command or handler. Answers false when it raised an error, which has
// then been shown; the state stays as the failed step left it.
WIDGETS_EXPORT bool RunGuarded(const std::function<void()> &step);

} // namespace widgets
