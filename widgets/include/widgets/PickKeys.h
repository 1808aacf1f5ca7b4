#pragma once
// The keys of a field whose value is picked in a window of its own, as a desktop's drop-down
// field has them: F4 and Alt+Down open the picker, Delete and Backspace clear what was picked.

#include <functional>
#include <initializer_list>

#include "widgets/widgets_export.h"

class QKeyEvent;
class QWidget;

namespace widgets {

// F4 alone, or Alt with the Down arrow: the key that opens a field's drop-down.
WIDGETS_EXPORT bool isDropDownKey(const QKeyEvent *event);

// The controls of one picked field (the field and its "..." button, which the keyboard
// reaches) take the keys: `open` on F4 and Alt+Down, `clear` (when given) on Delete and
// Backspace. Each runs guarded, as a command does; other keys go their way.
WIDGETS_EXPORT void SetPickKeys(std::initializer_list<QWidget *> controls,
                                const std::function<void()> &open,
                                const std::function<void()> &clear = {});

} // namespace widgets
