/*
 * Runs a dialog to its end, schedules its deletion and returns its result, so the form must have
 * been allocated with new.
 */
#include "host/ModalForm.h"

#include <QDialog>

namespace korvel {

int ShowModalForm(QDialog *form)
{
    const int result = form->exec();
    form->deleteLater();
    return result;
}

} // namespace korvel
