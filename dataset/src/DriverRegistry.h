#pragma once
// Inside the library: each driver's statement texts, for sqlDriver().

#include "dataset/SqlDriver.h"

namespace dataset::detail {

const SqlDriver &sqliteSqlDriver();
const SqlDriver &mariaDbSqlDriver();

} // namespace dataset::detail
