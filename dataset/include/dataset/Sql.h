#pragma once
// Small parsers over SQL text that the layer needs: named parameters and the base table.

#include <string>
#include <string_view>
#include <vector>

#include "dataset/dataset_export.h"

namespace dataset {

// SQL with every ":name" outside quotes and comments replaced by '?', and the names in order
// of appearance (a name used twice appears twice). "::" is left alone.
struct PositionalSql {
    std::string text;
    std::vector<std::string> names;
};
DATASET_EXPORT PositionalSql toPositional(std::string_view sql);

// The first table of the outermost FROM, without quotes; empty when there is none.
DATASET_EXPORT std::string baseTableOf(std::string_view sql);

} // namespace dataset
