#pragma once
// Inside the library: what the parts of Query's implementation share.

#include <string>

#include "dataset/Error.h"
#include "dataset/Field.h"

namespace dataset::detail {

// A call that the dataset's state does not allow.
[[noreturn]] inline void stateError(const std::string &message)
{
    throw DatabaseError(ErrorCategory::State, message);
}

inline bool isText(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

} // namespace dataset::detail
