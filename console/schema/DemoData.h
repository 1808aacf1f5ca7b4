#pragma once
// The demo data set that a first run on an empty database installs: users, drivers,
// partners, products, vehicles and two years of transport errands, always the same rows.

#include <string>
#include <string_view>

#include "dataset/Connection.h"

namespace korvel {

// Fills an empty console schema in one transaction; nothing is written if a row fails.
void installDemoData(dataset::Connection &connection);

// The transport module's errand query: every errand column and the seven display columns
// over the module's outer joins, followed by `condition` ("WHERE ...", or empty for all).
std::string errandQuery(std::string_view condition);

} // namespace korvel
