/*
 * Marks the listed fields as required and checks them in the order given, first for a value and
 * then with the optional test. The first failure throws a DatabaseError with the field's label in
 * its message, so the fields after it are not looked at. TestDate and TestMoneyNoZero turn a
 * failed conversion into a plain false.
 */
#include "host/FieldValidation.h"

#include <cmath>

#include "dataset/Error.h"
#include "host/CommonResourceString.h"

namespace korvel {

TValidator::TValidator(const TFieldValidations &validations) : validations_(validations)
{
    for (const TFieldValidation &v : validations_)
        if (v.Field)
            v.Field->setRequired(true);
}

void TValidator::Validate(const dataset::Query &dataSet) const
{
    for (const TFieldValidation &v : validations_) {
        // Fields of other data sets are passed over, so one list of validations can cover several
        // data sets.
        if (!v.Field || &v.Field->dataSet() != &dataSet)
            continue;
        const std::string &label = v.Field->displayLabel();
        // An empty text counts as missing just like NULL, so Test is only run on a field that
        // holds something.
        if (v.Field->isNull() || v.Field->asString().empty())
            throw dataset::DatabaseError(dataset::ErrorCategory::Required,
                                         FormatText(v.RequiredMessage, {label}));
        if (v.Test && !v.Test(*v.Field))
            throw dataset::DatabaseError(
                dataset::ErrorCategory::Validation,
                FormatText(v.InvalidMessage, {label, v.Field->asString()}));
    }
}

bool TestDate(dataset::Field &field)
{
    if (field.isNull())
        return false;
    try {
        const dataset::DateParts d = dataset::decodeDateTime(field.asDateTime());
        // Both limits are included: 1899 fails and 1900 passes.
        return d.year >= 1900 && d.year <= 9999;
    } catch (const dataset::DatabaseError &) {
        return false;
    }
}

bool TestZeroLength(dataset::Field &field) { return !field.text().empty(); }

bool TestMoneyNoZero(dataset::Field &field)
{
    if (field.isNull())
        return false;
    try {
        const double v = field.asFloat();
        // Infinity and NaN fail as well as zero; a negative amount such as -5 passes.
        return std::isfinite(v) && v != 0;
    } catch (const dataset::DatabaseError &) {
        return false;
    }
}

} // namespace korvel
