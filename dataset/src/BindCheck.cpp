/*
 * Throws a Validation error for a real that is NaN or infinite and for text that is not valid
 * UTF-8; null and integers meet neither test and pass through untouched.
 */
#include "BindCheck.h"

#include <cmath>

#include "dataset/Collation.h"
#include "dataset/Error.h"

namespace dataset::detail {

void checkBindable(const Value &value)
{
    if (value.isDouble() && !std::isfinite(value.asDouble()))
        throw DatabaseError(ErrorCategory::Validation,
                            "Vrednost nije konačan broj i ne može se upisati u bazu podataka.");
    if (value.isText() && !isValidUtf8(value.text()))
        throw DatabaseError(
            ErrorCategory::Validation,
            "Tekst sadrži neispravne znakove (nije UTF-8) i ne može se upisati u bazu podataka.");
}

} // namespace dataset::detail
