#pragma once
// Small text helpers that the layer and the modules above share.

#include <string_view>

#include "dataset/dataset_export.h"

namespace dataset {

// The text without leading and trailing blanks: the space and every control character, as the
// console's trim knows them.
DATASET_EXPORT std::string_view trimmed(std::string_view text);

} // namespace dataset
