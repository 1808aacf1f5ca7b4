#pragma once
// Inside the library: values that one engine would store and the other refuse are refused by
// both drivers before they are bound, in the same words.

#include "dataset/Value.h"

namespace dataset::detail {

// Throws DatabaseError (Validation) for a real that is not finite or a text that is not UTF-8.
void checkBindable(const Value &value);

} // namespace dataset::detail
