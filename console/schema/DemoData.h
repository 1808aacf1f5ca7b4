#pragma once
// The demo data set that a first run on an empty database installs: users, drivers,
// partners, products, vehicles and two years of transport errands, always the same rows.

#include "dataset/Connection.h"

namespace korvel {

// Fills an empty console schema in one transaction; nothing is written if a row fails.
void installDemoData(dataset::Connection &connection);

} // namespace korvel
