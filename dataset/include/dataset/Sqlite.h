#pragma once
// The embedded SQLite driver. It adds what the MySQL dialect of the module needs (CONCAT with
// MySQL's NULL rule), the Serbian-aware collation and LIKE of Collation.h, and foreign keys.

#include <memory>
#include <string>

#include "dataset/Connection.h"

namespace dataset {

// path: a file name, or ":memory:".
DATASET_EXPORT std::unique_ptr<Connection> createSqliteConnection(const std::string &path);

} // namespace dataset
