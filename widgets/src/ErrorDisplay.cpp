/*
 * Runs a step and turns whatever it throws into a message and a false result.
 */
#include "widgets/ErrorDisplay.h"

#include <exception>

#include "dataset/Error.h"
#include "widgets/MessageDialogs.h"

namespace widgets {

void HandleException()
{
    try {
        // Rethrows the exception being handled, so this may be called only from within a catch
        // block; elsewhere it ends the program.
        throw;
    } catch (const dataset::DatabaseError &e) {
        // An abort stops the step silently.
        if (e.category() != dataset::ErrorCategory::Abort)
            ShowError(e.what());
    } catch (const std::exception &e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Došlo je do neočekivane greške.");
    }
}

bool RunGuarded(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (...) {
        HandleException();
        return false;
    }
}

} // namespace widgets
