#pragma once
// Modal forms free themselves when they close: the caller makes the form, shows it with
// ShowModalForm and reads what it needs right after; the form is deleted on the next turn of
// the event loop.

#include "host/host_export.h"

class QDialog;

namespace korvel {

// Shows the form modally and answers its result once it has closed. The form is then handed
// to deleteLater, so it (and anything it owns) is still there until control returns to the
// event loop; a form owned by another widget is freed the same way.
HOST_EXPORT int ShowModalForm(QDialog *form);

} // namespace korvel
