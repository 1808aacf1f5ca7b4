#pragma once
// Field checks that a data module applies before a row is stored: a list of entries, each
// naming a field, a test and the two messages (missing value, value that fails the test).

#include <functional>
#include <string>
#include <vector>

#include "dataset/Query.h"
#include "host/host_export.h"

namespace korvel {

using TFieldTest = std::function<bool(dataset::Field &)>;

struct TFieldValidation {
    dataset::Field *Field = nullptr;
    TFieldTest Test;             // empty: only the value's presence is checked
    std::string RequiredMessage; // a format with the field's label for "%s"
    std::string InvalidMessage;  // the same; a second "%s" takes the refused value
};
using TFieldValidations = std::vector<TFieldValidation>;

// Applies the entries of one dataset, in list order; the first that fails raises.
class HOST_EXPORT TValidator {
public:
    // Marks every entry's field as required.
    explicit TValidator(const TFieldValidations &validations);
    // Raises dataset::DatabaseError (Required or Validation) with the entry's message.
    void Validate(const dataset::Query &dataSet) const;

private:
    const TFieldValidations &validations_;
};

// The console's field tests: true when the value is acceptable.
HOST_EXPORT bool TestDate(dataset::Field &field);        // a real calendar date, years 1900 to 9999
HOST_EXPORT bool TestZeroLength(dataset::Field &field);  // the field's text is not empty
HOST_EXPORT bool TestMoneyNoZero(dataset::Field &field); // a number other than zero

} // namespace korvel
