#pragma once
// Read-only fields look read-only: a field that takes no typing is drawn on the button face of
// its palette, as on the desktop, and keeps following its palette afterwards (a dark or
// high-contrast theme, a new palette of its window), never the colours of the moment it was set.

#include "widgets/widgets_export.h"

class QWidget;

namespace widgets {

// Gives the field the read-only look, or takes it away (its own background again).
WIDGETS_EXPORT void SetReadOnlyLook(QWidget *field, bool readOnly);
// Whether the field has the read-only look.
WIDGETS_EXPORT bool HasReadOnlyLook(const QWidget *field);

} // namespace widgets
